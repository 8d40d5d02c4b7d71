// The Itemhold object bound to a folder link on every driver: Connect reads the stored link of
// an emulated folder, connects through ODBC, builds the field links, the key file and the
// table record; GetOutlookFields lists the links in groups of seven; Disconnect writes the
// key file back, runs the end statement (not after an error) and reports the summary; the
// failures reach the caller with their text and leave no connection open.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/data/fieldinfo.h"
#include "framework/outlook/keycache.h"
#include "itemhold/dynrecord.h"
#include "run_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace ol = orv::outlook;
using itemhold::CDB_FieldLink;
using oltest::Obj;
using orvtest::FolderLinkWriter;

using orvtest::kInfo;
using orvtest::kError;

// The folder "Linked" linked to the table tasks, whose end statement leaves the folder's name in run_log.
class ItemholdConnect : public orvtest::RunTest {
protected:
    void LinkFolder() override {
        ASSERT_NO_FATAL_FAILURE(LinkTasks(L"id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50)"));
        LogTo(L"EndSQLCmd", L"{OUTLOOK_FOLDER_NAME}");
    }
};

TEST_P(ItemholdConnect, ConnectBuildsTheRecordAndDisconnectRunsTheEndStatementAndReportsTheSummary) {
    m_link->Text(L"UnicodePrefix", L"N");
    m_link->Text(L"UnicodePostfix", L" COLLATE x");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    ASSERT_FALSE(m_sink.calls.empty());
    EXPECT_EQ(m_sink.calls.front().id, DISPID_EVENT_SETSTATUSMESSAGE);
    for (const auto& text : Messages(kError)) ADD_FAILURE() << orv::WideToUtf8(text);

    auto* record = dynamic_cast<itemhold::CDynamicPersistentObject*>(m_object->GetConnection().GetRecord());
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->FindFieldByName(L"title"), nullptr);
    EXPECT_NE(record->FindFieldByName(L"id"), nullptr);
    // The placeholders of the statements hold the linked folder's values.
    EXPECT_EQ(record->GetEndCommand(), CString(L"INSERT INTO run_log VALUES ('Linked')"));
    // The link's Unicode literal prefix and postfix reach the record.
    CString prefix, postfix;
    record->GetLiteralAffixes(prefix, postfix);
    EXPECT_EQ(prefix, CString(L"N"));
    EXPECT_EQ(postfix, CString(L" COLLATE x"));
    // Only linked fields stay after a Connect.
    for (INT_PTR i = 0; i < m_object->GetFieldLinks().GetSize(); ++i)
        EXPECT_FALSE(m_object->GetFieldLinks().GetLink(i)->m_columnName.IsEmpty());


    EXPECT_EQ(m_object->Disconnect(), S_OK);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_log"), CString(L"1"));
    EXPECT_EQ(Scalar(L"SELECT note FROM run_log"), CString(L"Linked"));
    const auto info = Messages(kInfo);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].rfind(L"Disconnected from database. Time Elapsed:0 min. ", 0), 0u) << orv::WideToUtf8(info[0]);
    EXPECT_NE(info[0].find(L" Items:0"), std::wstring::npos);
    EXPECT_EQ(info[0].find(L"Items/second"), std::wstring::npos);
    EXPECT_EQ(m_object->GetConnection().GetSQLObject(), nullptr);
}

TEST_P(ItemholdConnect, TheEndStatementIsSkippedAfterAnErrorOrACancelButTheSummaryComes) {
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "error");
        m_sink.calls.clear();
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        if (cancel) {
            m_sink.Answer({E_ABORT});
            EXPECT_FALSE(m_object->ShowWarning(L"stop"));
        } else {
            m_object->ShowError(L"a failed row");
        }
        EXPECT_EQ(m_object->Disconnect(), S_OK);
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_log"), CString(L"0"));
        if (!cancel) {
            EXPECT_EQ(Messages(kInfo).size(), 1u);
        }
    }
}

TEST_P(ItemholdConnect, AtMessageLevelFiveNothingIsRaised) {
    ASSERT_EQ(ConnectObject(5), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(m_object->Disconnect(), S_OK);
    EXPECT_TRUE(m_sink.calls.empty());
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_log"), CString(L"1"));
}

TEST_P(ItemholdConnect, AKeyFileIsAnnouncedAndWrittenBackAtDisconnect) {
    const std::wstring keyFile = UseKeyFile();
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    const auto info = Messages(kInfo);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0], L"Using file storage:" + keyFile);
    const CDB_FieldLink* modified = m_object->GetFieldLinks().FindByOutlookField(L"LastModificationTime");
    if (modified) {
        EXPECT_EQ(modified->m_trackWrites, 0);
    }

    BOOL changed = FALSE;
    ASSERT_TRUE(m_object->GetKeyStorage().SetItemKeys(L"00AA", L"id", L"7", changed, L"subject"));
    const auto sizeBefore = fs::file_size(keyFile);
    EXPECT_EQ(m_object->Disconnect(), S_OK);
    EXPECT_GT(fs::file_size(keyFile), sizeBefore);
    EXPECT_EQ(m_object->GetKeyStorage().GetCache(), nullptr);
    fs::remove_all(fs::path(keyFile).parent_path());
}

TEST_P(ItemholdConnect, FailuresReachTheCallerWithTheirTextAndLeaveNoConnection) {
    struct Case {
        const char* name;
        // (the link, the folder's entry id and store id)
        std::function<void(FolderLinkWriter&, const std::wstring&, const std::wstring&)> prepare;
        CString dataSource;  // empty: the test's
        CString table;
        HRESULT hr;
        std::wstring text;  // expected start of the error text; empty: any text
    };
    const std::vector<Case> cases = {
        {"no link", [](FolderLinkWriter& link, const std::wstring&, const std::wstring&) { link.Text(L"MandatoryKey", L""); }, L"", L"tasks", E_FAIL,
         L"There is no information about the link beteen this folder and a database table."},
        {"bad data source", nullptr, L"orv_no_such_source", L"tasks", E_FAIL, L""},
        {"missing table", nullptr, L"", L"orv_no_such_table", E_FAIL, L""},
        {"move to itself",
         [](FolderLinkWriter& link, const std::wstring& entry, const std::wstring& store) {
             link.Text(L"MoveAfterSaveFolderId", entry.c_str());
             link.Text(L"MoveAfterSaveStoreId", store.c_str());
         },
         L"", L"tasks", E_FAIL, L"Invalid MoveTo Folder,can't move items to itself"},
        {"move to a missing folder",
         [](FolderLinkWriter& link, const std::wstring&, const std::wstring& store) {
             link.Text(L"MoveAfterSaveFolderId", L"00FF00FF");
             link.Text(L"MoveAfterSaveStoreId", store.c_str());
             link.Text(L"MoveAfterSaveFolderPath", L"\\\\Gone");
         },
         L"", L"tasks", E_FAIL, L"Invalid MoveTo Folder \\\\Gone.  Fix:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare) c.prepare(*m_link, m_entryId, m_folder.text(L"StoreID"));
        m_sink.calls.clear();
        const HRESULT hr = ConnectObject(0, c.dataSource.IsEmpty() ? Dsn() : c.dataSource, c.table, m_folder.get());
        EXPECT_EQ(hr, c.hr);
        const std::wstring description = ErrorDescription();
        EXPECT_FALSE(description.empty());
        if (!c.text.empty()) {
            EXPECT_EQ(description.rfind(c.text, 0), 0u) << orv::WideToUtf8(description);
        }
        const auto errors = Messages(kError);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), description);
        EXPECT_EQ(m_object->GetConnection().GetRecord(), nullptr);
        EXPECT_EQ(m_object->GetConnection().GetSQLObject(), nullptr);
        // The summary still comes, and no end statement runs after the failure.
        m_sink.calls.clear();
        EXPECT_EQ(m_object->Disconnect(), S_OK);
        EXPECT_EQ(Messages(kInfo).size(), 1u);
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_log"), CString(L"0"));
        // Back to a good link for the next case.
        m_link->Text(L"MandatoryKey", L"id");
        m_link->Text(L"MoveAfterSaveFolderId", L"");
    }
}

TEST_P(ItemholdConnect, TheMoveTargetIsOpenedUnlessItemsAreDeletedAfterSave) {
    Obj target = m_ns.obj(L"GetDefaultFolder", {LONG(ol::olFolderTasks)});
    struct Case {
        const char* name;
        bool deleteAfterSave;
        bool targetIsLinkedFolder;
        bool moveFolderKept;
    };
    const Case cases[] = {
        {"another folder", false, false, true},
        {"delete after save ignores even the folder itself", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Obj& folder = c.targetIsLinkedFolder ? m_folder : target;
        m_link->Number(L"DeleteAfterSave", c.deleteAfterSave ? 1 : 0);
        m_link->Text(L"MoveAfterSaveFolderId", folder.text(L"EntryID").c_str());
        m_link->Text(L"MoveAfterSaveStoreId", folder.text(L"StoreID").c_str());
        m_link->Text(L"MoveAfterSaveFolderPath", L"\\\\Tasks");
        m_sink.calls.clear();
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        EXPECT_TRUE(Messages(kError).empty());
        EXPECT_EQ(m_object->m_deleteAfterSave, c.deleteAfterSave ? TRUE : FALSE);
        EXPECT_EQ(m_object->m_pMoveAfterSaveFolder != nullptr, c.moveFolderKept);
        EXPECT_EQ(m_object->Disconnect(), S_OK);
        EXPECT_EQ(m_object->m_pMoveAfterSaveFolder, nullptr);
    }
}

// An attachment link on the parent's connection: the attachment record is made, connected and
// keyed by the attachment number and the parent column; whatever keeps it from being made is
// reported and the run goes on without attachments, with no attachment record left behind.
TEST_P(ItemholdConnect, TheAttachmentRecordIsMadeOrTheRunGoesOnWithoutAttachments) {
    struct Case {
        const wchar_t* name;
        bool createTable;
        bool numberLinked;
        const wchar_t* parentColumn;
        const wchar_t* error;  // start of the error text, empty when the record is made
    } cases[] = {
        {L"no number column", true, false, L"id", L"Attachment nr is not linked to a database field."},
        {L"made", true, true, L"id", L""},
        {L"no table", false, true, L"id", L"Can't connect attachments database, error:"},
        {L"unknown parent column", true, true, L"nothing", L"Can't connect attachments database, error:"},
    };
    Exec(L"CREATE TABLE task_files (task_id INTEGER NOT NULL, att_nr INTEGER NOT NULL, file_name VARCHAR(200))");
    // The cases run in this order on one link: the number column, once linked, stays linked.
    FolderLinkWriter attachments((m_entryId + L"\\Attachments").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.name));
        m_sink.calls.clear();
        const std::wstring table = c.createTable ? L"task_files" : L"task_files_missing";
        attachments.Link(Dsn(), table.c_str());
        attachments.Number(L"AttachmentSupport", 1);
        if (c.numberLinked) attachments.Field(L"Attachment number", L"att_nr", 4, 4, 1, 0);
        attachments.Field(L"Attachment filename", L"file_name", 12, 200);
        attachments.KeyColumn(L"task_id", 4, 4, 1, 1);
        AfxGetApp()->WriteProfileString(attachments.SubSection(L"ParentMappings"), L"task_id", c.parentColumn);

        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        auto* record = dynamic_cast<itemhold::CDynamicPersistentObject*>(m_object->GetConnection().GetRecord());
        ASSERT_NE(record, nullptr);
        auto* child = record->GetAttachmentRecord();
        const auto errors = Messages(kError);
        const auto warnings = Messages(kWarning);
        if (!*c.error) {
            for (const auto& text : errors) ADD_FAILURE() << orv::WideToUtf8(text);
            EXPECT_TRUE(m_object->GetConnection().GetAttachments());
            ASSERT_NE(child, nullptr);
            EXPECT_NE(child->GetSQLObject(), nullptr);
            auto* number = child->FindFieldByName(L"att_nr");
            ASSERT_NE(number, nullptr);
            EXPECT_TRUE(number->IsPrimaryKey());
            auto* parent = child->FindFieldByName(L"task_id");
            ASSERT_NE(parent, nullptr);
            EXPECT_EQ(parent->GetForeignTableId(), record->GetDefinitionId());
            EXPECT_EQ(parent->GetForeignColumnId(), record->FindFieldByName(L"id")->GetColumnId());
            EXPECT_TRUE(warnings.empty());
        } else {
            EXPECT_FALSE(m_object->GetConnection().GetAttachments());
            EXPECT_EQ(child, nullptr);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << orv::WideToUtf8(errors[0]);
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0], L"Attachment support ignored");
        }
        EXPECT_EQ(m_object->Disconnect(), S_OK);
    }
}

TEST_P(ItemholdConnect, ANullFolderIdIsRefusedBeforeTheRunStarts) {
    BSTR none = nullptr;
    EXPECT_EQ(m_object->Connect(m_folder.get(), nullptr, &none, &none, &none, &none, 0), E_INVALIDARG);
    EXPECT_EQ(ErrorDescription(), L"No folder ID specified.");
    EXPECT_FALSE(m_object->IsConnected());
    m_sink.calls.clear();
    EXPECT_EQ(m_object->Disconnect(), S_OK);
    EXPECT_TRUE(m_sink.calls.empty());
}

TEST_P(ItemholdConnect, GetOutlookFieldsListsEveryFieldInGroupsOfSeven) {
    m_link->Field(L"Body", L"title", 12, 50, 0, 0, L"[UTC_DB_VALUES]");
    m_link->Number(L"ANSISQL", 0);
    BSTR id = SysAllocString(m_entryId.c_str());
    BSTR source = SysAllocString(Dsn());
    BSTR table = SysAllocString(L"tasks");
    VARIANT fields;
    VariantInit(&fields);
    VARIANT_BOOL ansi = VARIANT_TRUE;
    ASSERT_EQ(m_object->GetOutlookFields(&id, &fields, &source, &table, &ansi, m_folder.get()), S_OK);
    EXPECT_EQ(ansi, VARIANT_FALSE);
    ASSERT_EQ(fields.vt, VT_ARRAY | VT_BSTR);
    LONG upper = -1;
    SafeArrayGetUBound(fields.parray, 1, &upper);
    const LONG count = upper + 1;
    EXPECT_EQ(count % 7, 0);
    // Unmapped fields are listed too.
    EXPECT_GT(count / 7, 2);
    std::vector<std::wstring> subject, body;
    for (LONG i = 0; i < count; i += 7) {
        BSTR name = nullptr;
        SafeArrayGetElement(fields.parray, &i, &name);
        std::vector<std::wstring>* target =
            name && std::wstring(name) == L"Subject" ? &subject : name && std::wstring(name) == L"Body" ? &body : nullptr;
        SysFreeString(name);
        if (!target) continue;
        for (LONG j = i; j < i + 7; ++j) {
            BSTR entry = nullptr;
            SafeArrayGetElement(fields.parray, &j, &entry);
            target->push_back(entry ? entry : L"");
            SysFreeString(entry);
        }
    }
    ASSERT_EQ(subject.size(), 7u);
    EXPECT_EQ(subject[2], L"title");
    EXPECT_EQ(subject[3], L"12");
    EXPECT_EQ(subject[4], L"50");
    ASSERT_EQ(body.size(), 7u);
    EXPECT_EQ(body[5], L"[UTC_DB_VALUES]");
    VariantClear(&fields);

    VARIANT_BOOL* noAnsi = nullptr;
    EXPECT_EQ(m_object->GetOutlookFields(&id, &fields, &source, &table, noAnsi, m_folder.get()), E_INVALIDARG);
    EXPECT_EQ(ErrorDescription(), L"Invalid argument(s) used to Interface call.");
    for (BSTR b : {id, source, table}) SysFreeString(b);
}

// A column the link names but the table no longer has fails the Connect on every driver (SQLite3
// reads a double-quoted name that matches no column as a text): nothing is loaded.
TEST_P(ItemholdConnect, ALinkedColumnTheTableNoLongerHasFailsTheConnect) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const wchar_t* column;
    };
    const std::vector<Case> cases = {
        {"dropped", [this] { m_link->Field(L"Body", L"notes", 12, 200); }, L"notes"},
        {"renamed", [this] { Exec(L"ALTER TABLE tasks RENAME COLUMN title TO heading"); }, L"title"},
    };
    AddRow(1, L"first");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        m_sink.calls.clear();
        EXPECT_EQ(ConnectObject(), E_FAIL);
        const std::wstring description = ErrorDescription();
        EXPECT_NE(description.find(c.column), std::wstring::npos) << orv::WideToUtf8(description);
        const auto errors = Messages(kError);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), description);
        EXPECT_EQ(m_object->GetConnection().GetRecord(), nullptr);
        EXPECT_NE(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE), S_OK);
        EXPECT_EQ(ItemCount(), 0);
        m_object->Disconnect();
    }
}

// A WHERE filter of blanks only is emptied with its error text and the run goes on without it.
TEST_P(ItemholdConnect, AFilterOfBlanksOnlyIsEmptiedAndReportedAndTheRunGoesOn) {
    AddRow(1, L"first");
    AddRow(2, L"second");
    BSTR where = SysAllocString(L" \t\r\n ");
    ASSERT_EQ(m_object->SetWhereFilter(&where, nullptr, nullptr), S_OK);
    SysFreeString(where);
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(Messages(kError), std::vector<std::wstring>{L"Syntax error filter expresion! Check filter expresion"});
    EXPECT_TRUE(m_object->GetConnection().GetWhereFilter().IsEmpty());
    ASSERT_NE(m_object->GetConnection().GetRecord(), nullptr);
    EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE), S_OK);
    EXPECT_EQ(ItemCount(), 2);
}

// A query time-out of five minutes and more is kept as given and reaches the link's statements.
TEST_P(ItemholdConnect, ALongQueryTimeoutReachesTheStatementsAsGiven) {
    for (const wchar_t* seconds : {L"300", L"3600"}) {
        SCOPED_TRACE(orv::WideToUtf8(seconds));
        ASSERT_EQ(orvtest::ApplySettings(*m_object, {}, seconds), S_OK);
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        auto* record = m_object->GetConnection().GetRecord();
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->GetSQLObject(), nullptr);
        EXPECT_EQ(record->GetSQLObject()->GetQueryTimeout(), static_cast<int>(wcstol(seconds, nullptr, 10)));
        EXPECT_EQ(m_object->Disconnect(), S_OK);
    }
}

ORV_DB_SUITE(ItemholdConnect);

}  // namespace
