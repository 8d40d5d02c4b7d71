// Runs driven through DBInterface as the connection module drives them: SetOutlookUser,
// Connect, a run method, Disconnect, with the real item module registered and created by its
// class id, over a task folder of the emulated store linked to a table of each driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "dbi_helpers.h"
#include "linked_tasks_fixture.h"
#include "com/comruntime.h"
#include "crypto/velmcrypto.h"
#include "framework/core/foldersection.h"
#include "framework/core/storedpassword.h"
#include "framework/core/utilities.h"
#include "framework/data/odbcobject.h"
#include "support/folderlink_writer.h"
#include "support/itemhold_sink.h"
#include "ledgerlane/dbinterface.h"
#include "ledgerlane/progressdlg.h"
#include "ledgerlane/runwindows.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "outlook/outlook.h"
#include "platform/outlook/outlook_fixture.h"
#include "support/com_server.h"
#include "support/db_backend_test.h"
#include "support/scoped_home.h"
#include "support/window_driver.h"

namespace {

namespace ol = orv::outlook;
using oltest::Obj;

class DBInterfaceRuns : public dbitest::LinkedTasksTest {
protected:
    DBInterfaceRuns() : LinkedTasksTest("dbiruns") {}
    void SetUp() override {
        LinkedTasksTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_log = std::filesystem::path(m_home->path()) / "logs";
        std::filesystem::create_directories(m_log);
        m_app->WriteProfileString(L"Settings", L"LogDirectory", m_log.wstring().c_str());
        m_object = dbitest::NewDBInterface();
        ASSERT_NE(m_object, nullptr);
        m_dbi = m_object;
    }
    void TearDown() override {
        if (m_object) m_object->Release();
        m_object = nullptr;
        LinkedTasksTest::TearDown();
    }

    HRESULT ConnectFolder() { return dbitest::ConnectAsJane(m_dbi, m_folder.get()); }
    // Save all through IDispatch, as a late-bound caller makes it.
    HRESULT SaveByDispatch() {
        VARIANT args[2];
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        args[0].vt = VT_BOOL;
        args[0].boolVal = VARIANT_FALSE;
        args[1].vt = VT_DISPATCH;
        args[1].pdispVal = m_folder.get();
        DISPPARAMS params{args, nullptr, 2, 0};
        return m_dbi->Invoke(DISPID_DBI_SAVE, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }
    std::vector<std::wstring> Subjects() { return dbitest::FolderSubjects(m_folder); }
    std::vector<std::wstring> Titles() { return dbitest::TaskTitles(m_db); }
    std::string LogText() { return dbitest::LogDirectoryText(m_log); }

    std::filesystem::path m_log;
    CComObject<CDBInterface>* m_object = nullptr;
    IDBInterface* m_dbi = nullptr;
};

// Load all, an item of each side, Store all and a second run: both sides end equal, nothing
// is duplicated, and the run log holds the run's messages but never the password.
TEST_P(DBInterfaceRuns, LoadAndStoreThroughTheObjectEndWithBothSidesEqual) {
    ASSERT_EQ(ConnectFolder(), S_OK) << orv::WideToUtf8(orvtest::ErrorDescription());
    EXPECT_EQ(m_dbi->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE, nullptr), S_OK)
        << orv::WideToUtf8(orvtest::ErrorDescription());
    EXPECT_EQ(m_dbi->Disconnect(), S_OK);
    EXPECT_EQ(Subjects(), (std::vector<std::wstring>{L"First row", L"Second row"}));

    Obj item = m_folder.obj(L"Items").obj(L"Add", {_variant_t(LONG(ol::olTaskItem))});
    ASSERT_EQ(S_OK, item.put(L"Subject", L"From Outlook"));
    ASSERT_EQ(S_OK, item.call(L"Save"));
    ASSERT_EQ(ConnectFolder(), S_OK);
    EXPECT_EQ(SaveByDispatch(), S_OK) << orv::WideToUtf8(orvtest::ErrorDescription());
    EXPECT_EQ(m_dbi->Disconnect(), S_OK);

    // A second run of each: nothing new on either side.
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    ASSERT_EQ(ConnectFolder(), S_OK);
    EXPECT_EQ(m_dbi->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE, &missing), S_OK);
    EXPECT_EQ(m_dbi->Save(m_folder.get(), VARIANT_FALSE), S_OK);
    EXPECT_EQ(m_dbi->Disconnect(), S_OK);
    const std::vector<std::wstring> expected{L"First row", L"From Outlook", L"Second row"};
    EXPECT_EQ(Subjects(), expected);
    EXPECT_EQ(Titles(), expected);

    const std::string log = LogText();
    // No error on the way: the folder owner's store is read from the folder the run was given
    // (this profile is not the default one).
    EXPECT_EQ(log.find("ERROR:"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO:"), std::string::npos);
    EXPECT_NE(log.find("Loading all items from database..."), std::string::npos) << log;
    EXPECT_NE(log.find("Disconnecting from database"), std::string::npos) << log;
    if (!Password().IsEmpty()) { EXPECT_EQ(log.find(orv::WideToUtf8(Password().GetString())), std::string::npos); }
    // The progress window's thread received the run's messages.
    const auto received = runwindows::Received(runwindows::Kind::Progress);
    EXPECT_FALSE(received.empty()) << runwindows::Exists(runwindows::Kind::Progress);
}

// The per-item runs: an edited item stored by entry id through IDispatch (its VARIANT passed
// by reference), a new row loaded by its key; the deletion list is not passed on while the
// folder's option 6 is off, so the row of an item named there stays.
TEST_P(DBInterfaceRuns, StoresItemsByEntryIdAndLoadsRowsByKey) {
    ASSERT_EQ(ConnectFolder(), S_OK);
    ASSERT_EQ(m_dbi->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE, nullptr), S_OK);
    ASSERT_EQ(m_dbi->Disconnect(), S_OK);
    Obj first = m_folder.obj(L"Items").obj(L"Find", {L"[Subject] = 'First row'"});
    ASSERT_TRUE(first.get());
    ASSERT_EQ(S_OK, first.put(L"Subject", L"First row, edited"));
    ASSERT_EQ(S_OK, first.call(L"Save"));
    CStringArray ids;
    ids.Add(first.text(L"EntryID").c_str());
    VARIANT list;
    VariantInit(&list);
    StringArrayToVariant(ids, &list);

    ASSERT_EQ(ConnectFolder(), S_OK);
    VARIANT args[3];
    for (VARIANT& a : args) VariantInit(&a);
    args[0].vt = VT_VARIANT | VT_BYREF;  // the deletions
    args[0].pvarVal = &list;
    args[1].vt = VT_VARIANT | VT_BYREF;  // the items to store
    args[1].pvarVal = &list;
    args[2].vt = VT_DISPATCH;
    args[2].pdispVal = m_folder.get();
    DISPPARAMS params{args, nullptr, 3, 0};
    EXPECT_EQ(m_dbi->Invoke(DISPID_DBI_SAVEPERITEM, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              S_OK)
        << orv::WideToUtf8(orvtest::ErrorDescription());
    EXPECT_EQ(m_dbi->Disconnect(), S_OK);
    VariantClear(&list);
    EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"First row, edited", L"Second row"}));

    Exec(L"INSERT INTO tasks VALUES (7, 'From the database')");
    CStringArray keys;
    keys.Add(L"7");
    VARIANT keyList, missing;
    VariantInit(&keyList);
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    StringArrayToVariant(keys, &keyList);
    BSTR format = SysAllocString(L"id");
    ASSERT_EQ(ConnectFolder(), S_OK);
    EXPECT_EQ(m_dbi->LoadDBChanges(m_folder.get(), &format, &keyList, &missing), S_OK)
        << orv::WideToUtf8(orvtest::ErrorDescription());
    EXPECT_EQ(m_dbi->Disconnect(), S_OK);
    SysFreeString(format);
    VariantClear(&keyList);
    EXPECT_EQ(Subjects(), (std::vector<std::wstring>{L"First row, edited", L"From the database", L"Second row"}));
}

// A link with a data source but no table is not linked: S_FALSE, nothing logged.
TEST_P(DBInterfaceRuns, AFolderWithoutTableIsNotLinkedAndLogsNothing) {
    m_app->WriteProfileString(GetFolderSection(m_entryId.c_str()), L"Table", L"");
    EXPECT_EQ(ConnectFolder(), S_FALSE);
    EXPECT_EQ(m_object->GetItemType(), -1);
    EXPECT_EQ(m_dbi->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE, nullptr), E_FAIL);
    EXPECT_EQ(orvtest::ErrorDescription(), L"No connection to the database object.");
    EXPECT_EQ(m_dbi->Load(nullptr, VARIANT_FALSE, VARIANT_FALSE, nullptr), E_INVALIDARG);
    EXPECT_EQ(orvtest::ErrorDescription(), L"Invalid argument(s) used to Interface call.");
    EXPECT_EQ(LogText().find("Folder:"), std::string::npos) << LogText();
    EXPECT_EQ(LogText().find("Connecting"), std::string::npos) << LogText();
    EXPECT_TRUE(Subjects().empty());
}

// CancelAll during a run: the next event of the item module is answered E_ABORT, and "User Abort" is logged once as a warning. Without a run it changes
// nothing.
TEST_P(DBInterfaceRuns, CancelAllStopsTheRunAtItsNextEvent) {
    EXPECT_EQ(m_dbi->CancelAll(), S_OK);  // no run: nothing
    ASSERT_EQ(ConnectFolder(), S_OK);
    EXPECT_EQ(m_dbi->CancelAll(), S_OK);
    // The item module's next progress event (as its sink passes it on) is told to stop.
    EXPECT_TRUE(m_object->ReportPosition(1, nullptr));
    EXPECT_EQ(m_dbi->CancelAll(), S_OK);
    EXPECT_EQ(m_dbi->Disconnect(), S_OK);
    EXPECT_TRUE(Subjects().empty());
    const std::string log = LogText();
    std::size_t count = 0;
    for (std::size_t at = log.find("WARNING:"); at != std::string::npos; at = log.find("WARNING:", at + 1))
        if (log.compare(at + 26, 11, "User Abort\n") == 0 ||
            (log.compare(at + 26, 11, "User Abort") == 0 && at + 36 == log.size()))
            ++count;
    EXPECT_EQ(count, 1u) << log;
    EXPECT_FALSE(runwindows::Received(runwindows::Kind::Progress).empty());
    // The window's own thread changed its button and noted the interruption.
    for (int i = 0; i < 100 && runwindows::ButtonText() != L"&Close"; ++i) Sleep(10);
    bool noted = false;
    for (int i = 0; i < 100 && !noted; ++i) {
        for (const auto& [text, status] : runwindows::Shown(runwindows::Kind::Progress))
            noted = noted || (text == L"Interrupted by user" && status == 1);
        if (!noted) Sleep(10);
    }
    EXPECT_TRUE(noted);
}

// CancelAll between Connect and a run is not the run's: the run's start drops it, also when
// the window's thread takes the cancel's change of its button only after the run has started
// (here it is held in the Cancel button's question until the run's start is sent to it).
TEST_P(DBInterfaceRuns, ACancelGivenBeforeARunNeverReachesIt) {
    Exec(L"INSERT INTO tasks VALUES (7, 'From the database')");
    ASSERT_EQ(ConnectFolder(), S_OK);
    const HWND window = runwindows::Handle(runwindows::Kind::Progress);
    ASSERT_NE(window, nullptr);
    std::atomic<bool> asking{false};
    orv::MessageBoxSink::SetHandler([&](const orv::MessageBoxRecord&) {
        asking = true;
        for (int i = 0; i < 3000 && !(HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE); ++i)
            ::MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        return IDNO;
    });
    ASSERT_TRUE(::PostMessageW(window, WM_COMMAND, MAKEWPARAM(CProgressDialog::kIdCancel, BN_CLICKED), 0));
    for (int i = 0; i < 3000 && !asking; ++i) Sleep(10);
    ASSERT_TRUE(asking);
    EXPECT_EQ(m_dbi->CancelAll(), S_OK);

    CStringArray keys;
    keys.Add(L"7");
    VARIANT keyList, missing;
    VariantInit(&keyList);
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    StringArrayToVariant(keys, &keyList);
    BSTR format = SysAllocString(L"id");
    EXPECT_EQ(m_dbi->LoadDBChanges(m_folder.get(), &format, &keyList, &missing), S_OK)
        << orv::WideToUtf8(orvtest::ErrorDescription());
    EXPECT_EQ(m_dbi->Disconnect(), S_OK);
    orv::MessageBoxSink::SetHandler(nullptr);
    SysFreeString(format);
    VariantClear(&keyList);
    EXPECT_EQ(Subjects(), (std::vector<std::wstring>{L"From the database"}));
    EXPECT_EQ(LogText().find("User Abort"), std::string::npos) << LogText();
}

// A delete that the link asks to confirm (delete Outlook items and database rows on, neither
// confirmation blocked) happens only on a yes: the row of an item deleted in Outlook
// (SavePerItem's deletions, as the change queue passes them) and the item of a row deleted in
// the database (LoadDBChanges' deleted keys), each answered yes and no through the check list,
// and with nobody there to ask, which keeps the item or row and says so in the run log.
TEST_P(DBInterfaceRuns, ADeleteToConfirmHappensOnlyOnAYes) {
    m_app->WriteProfileString(GetFolderSection(m_entryId.c_str()), L"Options", L"0,0,0,1,0,1,1,0,,0");
    enum class Answer { Yes, No, Nobody };
    const struct {
        const char* name;
        bool rowOfADeletedItem;  // else the item of a deleted row
        Answer answer;
    } cases[] = {
        {"row of a deleted item, yes", true, Answer::Yes},
        {"row of a deleted item, no", true, Answer::No},
        {"row of a deleted item, nobody asked", true, Answer::Nobody},
        {"item of a deleted row, yes", false, Answer::Yes},
        {"item of a deleted row, no", false, Answer::No},
        {"item of a deleted row, nobody asked", false, Answer::Nobody},
    };
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    BSTR format = SysAllocString(L"id");
    int id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        const std::wstring title = L"Case " + std::to_wstring(id);
        Exec(CString(L"INSERT INTO tasks VALUES (") + std::to_wstring(id).c_str() + L", '" + title.c_str() + L"')");
        CStringArray keys;
        keys.Add(std::to_wstring(id).c_str());
        VARIANT keyList;
        VariantInit(&keyList);
        StringArrayToVariant(keys, &keyList);
        ASSERT_EQ(ConnectFolder(), S_OK);
        ASSERT_EQ(m_dbi->LoadDBChanges(m_folder.get(), &format, &keyList, &missing), S_OK);
        ASSERT_EQ(m_dbi->Disconnect(), S_OK);
        const auto subjects = Subjects();
        ASSERT_NE(std::find(subjects.begin(), subjects.end(), title), subjects.end());
        const std::string logBefore = LogText();

        std::vector<std::wstring> asked;
        std::unique_ptr<orvtest::WindowDriver::ModalAnswer> person;
        if (c.answer != Answer::Nobody)
            person = std::make_unique<orvtest::WindowDriver::ModalAnswer>([&](HWND dialog) {
                CString caption;
                CWnd::FromHandle(dialog)->GetWindowText(caption);
                asked.emplace_back(caption.GetString());
                orvtest::WindowDriver::Click(orvtest::WindowDriver::Find(dialog, c.answer == Answer::Yes ? IDOK : IDCANCEL));
            });
        ASSERT_EQ(ConnectFolder(), S_OK);
        if (c.rowOfADeletedItem) {
            Obj item = m_folder.obj(L"Items").obj(L"Find", {(L"[Subject] = '" + title + L"'").c_str()});
            ASSERT_TRUE(item.get());
            CStringArray ids;
            ids.Add(item.text(L"EntryID").c_str());
            ASSERT_EQ(S_OK, item.call(L"Delete"));
            VARIANT deleted;
            VariantInit(&deleted);
            StringArrayToVariant(ids, &deleted);
            EXPECT_EQ(m_dbi->SavePerItem(m_folder.get(), &missing, &deleted), S_OK)
                << orv::WideToUtf8(orvtest::ErrorDescription());
            VariantClear(&deleted);
        } else {
            Exec(CString(L"DELETE FROM tasks WHERE id = ") + std::to_wstring(id).c_str());
            EXPECT_EQ(m_dbi->LoadDBChanges(m_folder.get(), &format, &missing, &keyList), S_OK)
                << orv::WideToUtf8(orvtest::ErrorDescription());
        }
        EXPECT_EQ(m_dbi->Disconnect(), S_OK);
        person.reset();
        VariantClear(&keyList);

        const bool gone = c.answer == Answer::Yes;
        const auto side = c.rowOfADeletedItem ? Titles() : Subjects();
        EXPECT_EQ(std::find(side.begin(), side.end(), title) == side.end(), gone);
        const std::wstring question = c.rowOfADeletedItem ? L"Delete Database Items" : L"Delete Outlook Items";
        EXPECT_EQ(asked, c.answer == Answer::Nobody ? std::vector<std::wstring>{} : std::vector<std::wstring>{question});
        const std::string nobody = "Nobody was asked \"" + orv::WideToUtf8(question) + "\" (1 item(s)): every item is kept.";
        const auto count = [&](const std::string& text) {
            std::size_t n = 0;
            for (std::size_t at = text.find(nobody); at != std::string::npos; at = text.find(nobody, at + 1)) ++n;
            return n;
        };
        const std::string log = LogText();
        EXPECT_EQ(count(log) - count(logBefore), c.answer == Answer::Nobody ? 1u : 0u) << log;
    }
    SysFreeString(format);
}

ORV_DB_SUITE(DBInterfaceRuns);

}  // namespace
