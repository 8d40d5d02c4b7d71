// The run driver on a connected object, on every driver: the link's start statement runs before
// the items and its failure fails the run with the key file still written; a cancelled
// after-save warning ends a store run before the statement; MAPI that could not be initialised
// is reported at Connect, which goes on; the items open in an inspector at Connect, and the
// ones the load refreshed shown again at Disconnect.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/outlook/keycache.h"
#include "itemhold/dynrecord.h"
#include "run_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace ol = orv::outlook;
using oltest::Obj;

using orvtest::kWarning;
using orvtest::kError;
const std::wstring kStartStatus = L"Executing Start SQL statement";

// The folder "Linked" linked to the table tasks, whose end statement leaves the folder's name in run_log.
class RunDriverDb : public orvtest::RunTest {
protected:
    void LinkFolder() override {
        ASSERT_NO_FATAL_FAILURE(LinkTasks(L"id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50)"));
        LogTo(L"EndSQLCmd", L"{OUTLOOK_FOLDER_NAME}");
    }
    // A saved task item of a folder with a subject.
    Obj SavedItem(const Obj& folder, const wchar_t* subject) {
        Obj item = folder.obj(L"Items").obj(L"Add", {LONG(ol::olTaskItem)});
        EXPECT_EQ(S_OK, item.put(L"Subject", subject));
        EXPECT_EQ(S_OK, item.call(L"Save"));
        return item;
    }
    void Select(const std::vector<Obj>& items) {
        std::vector<IDispatch*> raw;
        for (const Obj& item : items) raw.push_back(item.get());
        ASSERT_EQ(S_OK, ol::test::SetSelection(m_outlook.get(), raw));
    }
    std::vector<std::wstring> Statuses() const {
        std::vector<std::wstring> texts;
        for (const auto& call : m_sink.calls)
            if (call.id == DISPID_EVENT_SETSTATUSMESSAGE) texts.push_back(call.args[0].text);
        return texts;
    }
    // The index of the first event that is the status text or a message of the text; -1 if none.
    int IndexOf(const std::wstring& text) const {
        for (std::size_t i = 0; i < m_sink.calls.size(); ++i) {
            const auto& call = m_sink.calls[i];
            if ((call.id == DISPID_EVENT_SETSTATUSMESSAGE && call.args[0].text == text) ||
                (call.id == DISPID_EVENT_SETMESSAGE && call.args[1].text == text))
                return static_cast<int>(i);
        }
        return -1;
    }
    itemhold::CDynamicPersistentObject* Record() {
        return dynamic_cast<itemhold::CDynamicPersistentObject*>(m_object->GetConnection().GetRecord());
    }
    LONG OpenInspectors() { return m_outlook.obj(L"Inspectors").get(L"Count").value.lVal; }
    void CloseInspectors() {
        while (OpenInspectors() > 0) m_outlook.obj(L"Inspectors").obj(L"Item", {1}).call(L"Close", {1});
    }
};

TEST_P(RunDriverDb, TheStartStatementRunsFirstAndItsFailureFailsTheRunWithTheKeyFileWritten) {
    const std::wstring keyFile = UseKeyFile(L"run_keys.ov");
    m_link->Text(L"StartSQLCmd", L"INSERT INTO run_log VALUES ('start')");
    Select({});
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());

    m_sink.calls.clear();
    EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_log"), CString(L"1"));
    ASSERT_GE(IndexOf(kStartStatus), 0);
    EXPECT_LT(IndexOf(kStartStatus), IndexOf(L"No Outlook Items selected"));

    // A statement that fails: the run fails after the driver's error, the items are not walked,
    // and the keys changed meanwhile are written.
    Record()->SetStartCommand(L"INSERT INTO orv_no_such_table VALUES (1)");
    BOOL changed = FALSE;
    ASSERT_TRUE(m_object->GetKeyStorage().SetItemKeys(L"00AA", L"id", L"7", changed, L"subject"));
    const auto sizeBefore = fs::file_size(keyFile);
    m_sink.calls.clear();
    EXPECT_EQ(m_object->Save(m_folder.get(), VARIANT_TRUE), E_FAIL);
    EXPECT_EQ(ErrorDescription(), L"Start SQL Statement failed");
    const auto errors = Messages(kError);
    ASSERT_GE(errors.size(), 2u);  // the driver's text, then the run's
    EXPECT_EQ(errors.back(), L"Start SQL Statement failed");
    EXPECT_EQ(IndexOf(L"No Outlook Items selected"), -1);
    EXPECT_GT(fs::file_size(keyFile), sizeBefore);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_log"), CString(L"1"));
    EXPECT_EQ(m_object->Disconnect(), S_OK);
    fs::remove_all(fs::path(keyFile).parent_path());
}

TEST_P(RunDriverDb, ACancelAtTheStartStatementsStatusFailsTheRun) {
    m_link->Text(L"StartSQLCmd", L"INSERT INTO run_log VALUES ('start')");
    Select({});
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    m_sink.calls.clear();
    m_sink.Answer({E_ABORT});
    EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_TRUE, VARIANT_FALSE), E_FAIL);
    EXPECT_EQ(Statuses(), std::vector<std::wstring>{kStartStatus});
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_log"), CString(L"0"));
    // The object stays cancelled: the next run ends at its first report.
    m_sink.calls.clear();
    EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_TRUE, VARIANT_FALSE), E_ABORT);
    EXPECT_EQ(m_sink.calls.size(), 1u);
}

TEST_P(RunDriverDb, TheAfterSaveWarningComesBeforeTheStartStatementAndItsCancelLeavesTheDatabaseAlone) {
    const std::wstring warning =
        L"\"Delete after save\" option is enabled!. Outlook Items will be deleted after save!";
    m_link->Number(L"DeleteAfterSave", 1);
    m_link->Text(L"StartSQLCmd", L"INSERT INTO run_log VALUES ('start')");
    Select({});
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        m_sink.calls.clear();
        if (cancel) m_sink.Answer({E_ABORT});
        EXPECT_EQ(m_object->Save(m_folder.get(), VARIANT_TRUE), cancel ? E_ABORT : S_OK);
        ASSERT_FALSE(m_sink.calls.empty());
        EXPECT_EQ(IndexOf(warning), 0);
        if (cancel) {
            EXPECT_EQ(m_sink.calls.size(), 1u);
            EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_log"), CString(L"0"));
        } else {
            EXPECT_EQ(IndexOf(kStartStatus), 1);
            EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_log"), CString(L"1"));
        }
        EXPECT_EQ(m_object->Disconnect(), S_OK);
    }
}

TEST_P(RunDriverDb, MapiThatCouldNotBeInitialisedIsReportedAndConnectGoesOn) {
    m_object->GetMapiInit().Uninitialize();
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(Messages(kError), std::vector<std::wstring>{L"Unkown error: MAPIInitialize"});
    EXPECT_NE(m_object->GetConnection().GetRecord(), nullptr);
    EXPECT_EQ(m_object->Disconnect(), S_OK);
}

TEST_P(RunDriverDb, ConnectNotesTheLinkedFolderItemsOpenInAnInspectorUnlessBlocked) {
    Obj inbox = m_ns.obj(L"GetDefaultFolder", {LONG(ol::olFolderInbox)});
    Obj open = SavedItem(m_folder, L"open");
    Obj closed = SavedItem(m_folder, L"closed");
    Obj elsewhere = SavedItem(inbox, L"elsewhere");
    Obj unsaved = m_folder.obj(L"Items").obj(L"Add", {LONG(ol::olTaskItem)});
    for (const Obj* item : {&open, &elsewhere, &unsaved})
        ASSERT_EQ(S_OK, ol::test::OpenInspector(m_outlook.get(), item->get()));

    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    CMapStringToString& openItems = m_object->GetOpenItems();
    ASSERT_EQ(openItems.GetCount(), 1);
    CString value = L"unset";
    EXPECT_TRUE(openItems.Lookup(open.text(L"EntryID").c_str(), value));
    EXPECT_TRUE(value.IsEmpty());
    // Nothing was refreshed: Disconnect leaves the inspectors as they are and forgets the items.
    EXPECT_EQ(m_object->Disconnect(), S_OK);
    EXPECT_EQ(OpenInspectors(), 3);
    EXPECT_EQ(openItems.GetCount(), 0);

    orvtest::FolderLinkWriter::AdminOption(L"BlockInspectorRefresh", 1);
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(m_object->GetOpenItems().GetCount(), 0);
    EXPECT_EQ(m_object->Disconnect(), S_OK);
    orvtest::FolderLinkWriter::AdminOption(L"BlockInspectorRefresh", 0);
    CloseInspectors();
}

TEST_P(RunDriverDb, DisconnectShowsTheRefreshedItemsAgainAndDisplaysTheItemWhenTheInspectorFails) {
    Obj refreshed = SavedItem(m_folder, L"refreshed");
    Obj untouched = SavedItem(m_folder, L"untouched");
    const std::wstring refreshedId = refreshed.text(L"EntryID");
    for (bool failInspector : {false, true}) {
        SCOPED_TRACE(failInspector);
        for (const Obj* item : {&refreshed, &untouched})
            ASSERT_EQ(S_OK, ol::test::OpenInspector(m_outlook.get(), item->get()));
        m_sink.calls.clear();
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        ASSERT_EQ(m_object->GetOpenItems().GetCount(), 2);
        // What the load does to an item open in an inspector: the inspector is closed and the
        // entry takes the EntryID.
        m_object->GetOpenItems().SetAt(refreshedId.c_str(), refreshedId.c_str());
        CloseInspectors();
        if (failInspector) { ASSERT_EQ(S_OK, ol::test::FailNextCall(m_outlook.get(), L"GetInspector", E_FAIL)); }

        EXPECT_EQ(m_object->Disconnect(), S_OK);
        ASSERT_EQ(OpenInspectors(), 1);
        EXPECT_EQ(m_outlook.obj(L"Inspectors").obj(L"Item", {1}).obj(L"CurrentItem").text(L"EntryID"), refreshedId);
        const auto warnings = Messages(kWarning);
        if (failInspector) {
            EXPECT_EQ(warnings, std::vector<std::wstring>{L"Can't reopen inspector, Retry"});
        } else {
            EXPECT_TRUE(warnings.empty());
        }
        EXPECT_EQ(m_object->GetOpenItems().GetCount(), 0);
        CloseInspectors();
    }
}

ORV_DB_SUITE(RunDriverDb);

}  // namespace
