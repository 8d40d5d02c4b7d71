// One row loaded into its item on every driver: the item's key finds the row, the linked
// columns are written into the item and the outcome reported; an item whose row is not there
// goes on the delete list, while a row that could not be read (a driver error) leaves the item
// alone; new items take their key; changed items are sent under "SubmitAfterUpdate"; an item
// open in an inspector is loaded again; a meeting's key is copied to the registry when asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/utilities.h"
#include "itemhold/runpoints.h"
#include "mapi/mapiguid.h"
#include "mapi/mapiutil.h"
#include "run_fixture.h"

namespace {

using itemhold::CDispatchArray;
using itemhold::CItemhold;
using itemhold::COutlookItemWrapper;
using oltest::Obj;

// The folder "Linked" linked to the table tasks (id key, title, modified), and row 1.
class ItemholdLoadRecord : public orvtest::RunTest {
protected:
    void LinkFolder() override {
        ASSERT_NO_FATAL_FAILURE(
            LinkTasks(CString(L"id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50), modified ") + TimestampType()));
    }
    void SetUp() override {
        RunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Exec(L"INSERT INTO tasks (id, title) VALUES (1, 'from the row')");
    }
    // The item's key as the object reads it ("" when it has none).
    std::wstring KeyOf(const Obj& item) {
        COutlookItemWrapper wrapper(m_object);
        item.get()->AddRef();
        wrapper.AttachDispatch(item.get());
        CString names, values;
        if (!m_object->ReadItemKeys(&wrapper, names, values)) return L"";
        return std::wstring(names.GetString()) + L"=" + values.GetString();
    }
    // LoadRecordIntoItem over a reference of the item (the call takes it over).
    HRESULT Load(const Obj& item, CDispatchArray* deleteList = nullptr, BOOL skipConflicts = FALSE,
                 BOOL ignoreNotLinked = FALSE) {
        item.get()->AddRef();
        return m_object->LoadRecordIntoItem(item.get(), deleteList, skipConflicts, ignoreNotLinked);
    }
    // A delete list over the session's namespace and the folder's store.
    std::unique_ptr<CDispatchArray> NewDeleteList() {
        _variant_t storeId(m_folder.text(L"StoreID").c_str());
        return std::make_unique<CDispatchArray>(m_ns.get(), storeId);
    }
    static std::vector<std::wstring> Texts(std::initializer_list<const wchar_t*> texts) {
        return std::vector<std::wstring>(texts.begin(), texts.end());
    }
};

TEST_P(ItemholdLoadRecord, TheRowIsWrittenIntoTheItemAndReportedUpdatedThenUnchanged) {
    ASSERT_EQ(ConnectObject(), S_OK);
    Obj task = NewItem(L"first");
    ASSERT_NO_FATAL_FAILURE(LinkItem(task, L"id", L"1"));
    m_sink.calls.clear();
    EXPECT_EQ(Load(task), S_OK);
    EXPECT_EQ(Reopen(task).text(L"Subject"), L"from the row");
    EXPECT_EQ(Statuses(), Texts({L"Updated: from the row"}));
    EXPECT_TRUE(Messages(kWarning).empty());
    EXPECT_TRUE(Messages(kError).empty());

    m_sink.calls.clear();
    EXPECT_EQ(Load(task), S_OK);
    EXPECT_EQ(Statuses(), Texts({L"Updated: from the row (unchanged)"}));
}

// Without a usable key the item is not linked (2028), or passed over silently when asked.
TEST_P(ItemholdLoadRecord, AnItemWithoutAUsableKeyIsNotLinked) {
    struct Case {
        const char* name;
        const wchar_t* names;  // null: no key on the item
        const wchar_t* values;
        BOOL ignoreNotLinked;
        bool warned;
    };
    const Case cases[] = {
        {"no key", nullptr, nullptr, FALSE, true},
        {"no key, ignored", nullptr, nullptr, TRUE, false},
        {"only unknown columns", L"nothing\tother", L"1\t2", FALSE, true},
        {"a value the key column cannot hold", L"id\tnothing", L"abc\t1", FALSE, true},
        {"lists of different lengths", L"id", L"1\t2", FALSE, true},
    };
    ASSERT_EQ(ConnectObject(), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Obj task = NewItem(L"first");
        if (c.names) { ASSERT_NO_FATAL_FAILURE(LinkItem(task, c.names, c.values)); }
        m_sink.calls.clear();
        EXPECT_EQ(Load(task, nullptr, FALSE, c.ignoreNotLinked), S_OK);
        EXPECT_EQ(Reopen(task).text(L"Subject"), L"first");
        if (c.warned) {
            EXPECT_EQ(Messages(kWarning), Texts({L"first is not linked to a database record. Hit \"Store item\" to "
                                                 L"insert the item to the database."}));
        } else {
            EXPECT_TRUE(m_sink.calls.empty());
        }
    }
    // A cancel of the warning ends the caller's run.
    Obj task = NewItem(L"first");
    m_sink.Answer({E_ABORT});
    EXPECT_EQ(Load(task), E_ABORT);
}

// Only a row that is definitely not there puts the item on the delete list; a row that could
// not be read is reported with the driver's text and the item is left alone.
TEST_P(ItemholdLoadRecord, OnlyAMissingRowPutsTheItemOnTheDeleteList) {
    struct Case {
        const char* name;
        const wchar_t* filter;  // the link's WHERE filter
        bool dropTable;
        bool listed;
    };
    const Case cases[] = {
        {"no row of the key", L"", false, true},
        {"the row outside the filter", L"title = 'elsewhere'", false, true},
        {"a filter the driver refuses", L"no_such_column = 1", false, false},
        {"the table gone", L"", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BSTR filter = SysAllocString(c.filter);
        VARIANT_BOOL no = VARIANT_FALSE;
        ASSERT_EQ(m_object->SetWhereFilter(&filter, &no, &no), S_OK);
        SysFreeString(filter);
        ASSERT_EQ(ConnectObject(), S_OK);
        Obj task = NewItem(L"first");
        ASSERT_NO_FATAL_FAILURE(LinkItem(task, L"id", c.filter[0] ? L"1" : L"42"));
        if (c.dropTable) Exec(L"DROP TABLE tasks");
        auto list = NewDeleteList();
        m_sink.calls.clear();
        EXPECT_EQ(Load(task, list.get()), S_OK);
        EXPECT_EQ(Messages(kError), Texts({L"Failed to load: first"}));
        const auto warnings = Messages(kWarning);
        ASSERT_EQ(warnings.size(), 1u);
        if (c.listed) {
            EXPECT_EQ(warnings[0], L"No data found in database");
            ASSERT_EQ(list->GetSize(), 1);
            EXPECT_EQ(std::wstring(list->GetEntryID(0).GetString()), task.text(L"EntryID"));
        } else {
            EXPECT_FALSE(warnings[0].empty());
            EXPECT_NE(warnings[0], L"No data found in database");
            EXPECT_EQ(list->GetSize(), 0);
        }
        EXPECT_EQ(Reopen(task).text(L"Subject"), L"first");
        EXPECT_EQ(m_object->Disconnect(), S_OK);
    }
}

TEST_P(ItemholdLoadRecord, APrivateItemIsNotLoadedUnderTheNoPrivateOption) {
    VARIANT settings;
    VariantInit(&settings);
    CStringArray values;
    values.Add(L"1");
    StringArrayToVariant(values, &settings);
    ASSERT_EQ(m_object->SetSettings(&settings), S_OK);
    VariantClear(&settings);
    ASSERT_EQ(ConnectObject(), S_OK);
    Obj task = NewItem(L"first");
    ASSERT_EQ(task.put(L"Sensitivity", LONG(2)), S_OK);
    ASSERT_EQ(task.call(L"Save"), S_OK);
    ASSERT_NO_FATAL_FAILURE(LinkItem(task, L"id", L"1"));
    m_sink.calls.clear();
    EXPECT_EQ(Load(task), S_OK);
    EXPECT_EQ(Messages(kWarning), Texts({L"Item not loaded because it is private:first"}));
    EXPECT_EQ(Reopen(task).text(L"Subject"), L"first");
}

TEST_P(ItemholdLoadRecord, TheNullItemIsRefused) {
    ASSERT_EQ(ConnectObject(), S_OK);
    m_sink.calls.clear();
    EXPECT_EQ(m_object->LoadRecordIntoItem(nullptr, nullptr, FALSE, FALSE), E_INVALIDARG);
    EXPECT_EQ(Messages(kError), Texts({L"No handle to the item is available."}));
}

// A new item made for a row takes the row and its key, is reported inserted, and is sent under
// "SubmitAfterUpdate" (not "SubmitAfterInsert"); an unchanged item is never sent.
TEST_P(ItemholdLoadRecord, ANewItemTakesItsKeyAndChangedItemsAreSentAfterUpdate) {
    const std::wstring failed =
        L" ->>Error sending item(SubmitAfterUpdate option=ON):Outlook:There must be at least one name in the To, Cc, or "
        L"Bcc box.";
    struct Case {
        const char* name;
        int submitAfterInsert;
        int submitAfterUpdate;
        bool sent;
    };
    const Case cases[] = {
        {"after insert only", 1, 0, false},
        {"after update", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_link->Number(L"SubmitAfterInsert", c.submitAfterInsert);
        m_link->Number(L"SubmitAfterUpdate", c.submitAfterUpdate);
        ASSERT_EQ(ConnectObject(), S_OK);
        Obj task = NewItem(L"new");
        CStringArray names, values;
        names.Add(L"id");
        values.Add(L"1");
        m_sink.calls.clear();
        task.get()->AddRef();
        EXPECT_EQ(m_object->LoadRecordIntoItem(task.get(), nullptr, FALSE, FALSE, &names, &values), S_OK);
        EXPECT_EQ(KeyOf(task), L"id=1");
        EXPECT_EQ(Reopen(task).text(L"Subject"), L"from the row");
        const auto statuses = Statuses();
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses[0], L"Inserted: from the row");
        EXPECT_EQ(Messages(kWarning), c.sent ? Texts({failed.c_str()}) : Texts({}));

        // The item loaded again is unchanged and not sent.
        m_sink.calls.clear();
        EXPECT_EQ(Load(task), S_OK);
        EXPECT_EQ(Statuses(), Texts({L"Updated: from the row (unchanged)"}));
        EXPECT_TRUE(Messages(kWarning).empty());
        EXPECT_EQ(m_object->Disconnect(), S_OK);
    }
}

// A new item made for a row that left before it was read: nothing is made and nothing lost,
// and the run says so once, naming the row's key rather than failing an item without a name.
TEST_P(ItemholdLoadRecord, ANewItemForARowThatLeftIsNotMadeAndSaidOnce) {
    ASSERT_EQ(ConnectObject(), S_OK);
    const LONG before = ItemCount();
    Obj fresh = m_folder.obj(L"Items").obj(L"Add");  // never saved, as a run makes it
    CStringArray names, values;
    names.Add(L"id");
    values.Add(L"42");
    m_sink.calls.clear();
    fresh.get()->AddRef();
    EXPECT_EQ(m_object->LoadRecordIntoItem(fresh.get(), nullptr, TRUE, TRUE, &names, &values), S_OK);
    EXPECT_TRUE(Messages(kError).empty());
    EXPECT_EQ(Messages(kWarning), Texts({L"The row of the key 42 is gone; no Outlook item was made for it."}));
    EXPECT_EQ(ItemCount(), before);
}

TEST_P(ItemholdLoadRecord, AChangedItemWithARecipientIsSent) {
    m_link->Number(L"SubmitAfterUpdate", 1);
    ASSERT_EQ(ConnectObject(), S_OK);
    Obj task = NewItem(L"first");
    ASSERT_TRUE(task.obj(L"Recipients").obj(L"Add", {L"someone@example.com"}));
    ASSERT_EQ(task.call(L"Save"), S_OK);
    ASSERT_NO_FATAL_FAILURE(LinkItem(task, L"id", L"1"));
    m_sink.calls.clear();
    EXPECT_EQ(Load(task), S_OK);
    EXPECT_EQ(Statuses(), Texts({L"Updated: from the row", L" ->>Item has been sent(SubmitAfterUpdate option=ON)"}));
    EXPECT_TRUE(Messages(kWarning).empty());
}

// With the debug option every field the load changed adds one trace naming the field.
TEST_P(ItemholdLoadRecord, TheDebugOptionTracesEveryChangedField) {
    orvtest::FolderLinkWriter::AdminOption(L"DEBUG", 1);
    ASSERT_EQ(ConnectObject(), S_OK);
    Obj task = NewItem(L"first");
    ASSERT_NO_FATAL_FAILURE(LinkItem(task, L"id", L"1"));
    m_sink.calls.clear();
    EXPECT_EQ(Load(task), S_OK);
    const auto warnings = Messages(kWarning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(L"from the row:Trace: Field \"Subject\" differs[", 0), 0u)
        << orv::WideToUtf8(warnings[0]);
    EXPECT_FALSE(itemhold::CDB_FieldLink::IsComparisonTraceOn());
    m_sink.calls.clear();
    EXPECT_EQ(Load(task), S_OK);
    EXPECT_TRUE(Messages(kWarning).empty());
}

// An item open in an inspector at Connect is closed there without saving, loaded again and
// noted for Disconnect to show again.
TEST_P(ItemholdLoadRecord, AnItemOpenInAnInspectorIsReloadedAndNoted) {
    Obj task = NewItem(L"first");
    ASSERT_EQ(orv::outlook::test::OpenInspector(m_outlook.get(), task.get()), S_OK);
    ASSERT_EQ(ConnectObject(), S_OK);
    const CString entryId = task.text(L"EntryID").c_str();
    CString noted;
    ASSERT_TRUE(m_object->GetOpenItems().Lookup(entryId, noted));
    EXPECT_TRUE(noted.IsEmpty());
    ASSERT_NO_FATAL_FAILURE(LinkItem(task, L"id", L"1"));
    m_sink.calls.clear();
    EXPECT_EQ(Load(task), S_OK);
    EXPECT_EQ(Statuses(), Texts({L"Item: first open in a dialog. Refreshing data", L"Updated: from the row"}));
    EXPECT_EQ(m_outlook.obj(L"Inspectors").get(L"Count").value.lVal, 0);
    ASSERT_TRUE(m_object->GetOpenItems().Lookup(entryId, noted));
    EXPECT_EQ(noted, entryId);
    EXPECT_EQ(Reopen(task).text(L"Subject"), L"from the row");
}

// The item is saved with the row before its key is written: a run stopped between the two
// leaves an item that a repeated load finds again by its row.
CItemhold* g_object = nullptr;
IDispatch* g_item = nullptr;
std::vector<std::string> g_points;
std::vector<bool> g_keyed;

void RecordPoint(const char* point) {
    g_points.push_back(point);
    COutlookItemWrapper wrapper(g_object);
    g_item->AddRef();
    wrapper.AttachDispatch(g_item);
    CString names, values;
    g_keyed.push_back(g_object->ReadItemKeys(&wrapper, names, values) && !names.IsEmpty());
}

TEST_P(ItemholdLoadRecord, TheItemIsSavedBeforeItsKeyIsWritten) {
    ASSERT_EQ(ConnectObject(), S_OK);
    Obj task = NewItem(L"new");
    g_object = m_object;
    g_item = task.get();
    g_points.clear();
    g_keyed.clear();
    itemhold::SetRunPointHook(RecordPoint);
    CStringArray names, values;
    names.Add(L"id");
    values.Add(L"1");
    task.get()->AddRef();
    const HRESULT hr = m_object->LoadRecordIntoItem(task.get(), nullptr, FALSE, FALSE, &names, &values);
    // The key alone: no values, no point.
    COutlookItemWrapper wrapper(m_object);
    task.get()->AddRef();
    wrapper.AttachDispatch(task.get());
    int changed = -1;
    const HRESULT keyOnly = m_object->WriteRecordToItem(nullptr, nullptr, wrapper, &changed, 1, &names, &values, FALSE);
    itemhold::SetRunPointHook(nullptr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(keyOnly, S_OK);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(g_points, (std::vector<std::string>{"item-saved", "item-key-written"}));
    EXPECT_EQ(g_keyed, (std::vector<bool>{false, true}));
    EXPECT_EQ(Reopen(task).text(L"Subject"), L"from the row");
    EXPECT_EQ(KeyOf(task), L"id=1");
}

// With the meeting-copy flag the key also goes to the registry under the meeting's global
// object id; an item without one gets no copy.
TEST_P(ItemholdLoadRecord, AMeetingKeyIsCopiedToTheRegistryWhenAsked) {
    ASSERT_EQ(ConnectObject(), S_OK);
    Obj meeting = NewItem(L"meeting");
    Obj plain = NewItem(L"plain");
    COutlookItemWrapper wrapper(m_object);
    meeting.get()->AddRef();
    wrapper.AttachDispatch(meeting.get());
    ASSERT_TRUE(wrapper.OpenMapiObject());
    IMessage* message = wrapper.GetMapiMessage();
    GUID set = PSETID_Meeting;
    MAPINAMEID id{&set, MNID_ID, {}};
    id.Kind.lID = 3;
    LPMAPINAMEID ids[] = {&id};
    LPSPropTagArray tags = nullptr;
    ASSERT_EQ(message->GetIDsFromNames(1, ids, MAPI_CREATE, &tags), S_OK);
    BYTE goid[] = {4, 0, 0, 0, 0x82, 0, 0xE0, 0, 0x74, 0xC5, 0xB7, 0x10, 0xAB};
    SPropValue value{};
    value.ulPropTag = CHANGE_PROP_TYPE(tags->aulPropTag[0], PT_BINARY);
    MAPIFreeBuffer(tags);
    value.Value.bin.cb = sizeof(goid);
    value.Value.bin.lpb = goid;
    ASSERT_EQ(message->SetProps(1, &value, nullptr), S_OK);
    wrapper.SetMapiChanged();
    wrapper.CommitMapiObject(TRUE);

    CString globalId;
    ASSERT_TRUE(itemhold::GetGlobalObjectIdText(&wrapper, globalId));
    EXPECT_EQ(std::wstring(globalId.GetString()), L"040000008200E00074C5B710AB");
    CStringArray names, values;
    names.Add(L"id");
    values.Add(L"7");
    int changed = 0;
    ASSERT_EQ(m_object->WriteRecordToItem(nullptr, nullptr, wrapper, &changed, 1, &names, &values, TRUE), S_OK);
    EXPECT_EQ(changed, 1);
    const CString section =
        CItemhold::GetAppointmentGlobalIdName(m_entryId.c_str(), L"040000008200E00074C5B710AB");
    EXPECT_EQ(AfxGetApp()->GetProfileString(section, L"HWPRIMNAMES", L"-"), CString(L"id"));
    EXPECT_EQ(AfxGetApp()->GetProfileString(section, L"HWPRIMVALUES", L"-"), CString(L"7"));
    EXPECT_EQ(KeyOf(meeting), L"id=7");

    COutlookItemWrapper other(m_object);
    plain.get()->AddRef();
    other.AttachDispatch(plain.get());
    EXPECT_FALSE(CItemhold::StoreMeetingKeysInRegistry(&other, L"id", L"8"));
    // Without the flag no copy is made.
    values[0] = L"9";
    ASSERT_EQ(m_object->WriteRecordToItem(nullptr, nullptr, wrapper, &changed, 1, &names, &values, FALSE), S_OK);
    EXPECT_EQ(AfxGetApp()->GetProfileString(section, L"HWPRIMVALUES", L"-"), CString(L"7"));
    EXPECT_EQ(KeyOf(meeting), L"id=9");
}

// The conflict rules run before the row is written, unless the caller skips them.
TEST_P(ItemholdLoadRecord, TheConflictRulesRunUnlessSkipped) {
    LinkModificationTime(L"1,0,0");
    Exec(L"UPDATE tasks SET modified = '2001-02-03 04:05:06' WHERE id = 1");
    ASSERT_EQ(ConnectObject(), S_OK);
    Obj task = NewItem(L"first");
    ASSERT_NO_FATAL_FAILURE(LinkItem(task, L"id", L"1"));
    m_sink.calls.clear();
    EXPECT_EQ(Load(task), S_OK);
    EXPECT_EQ(Messages(kWarning), Texts({L"ModificationTime Conflict Item first: Ignoring item"}));
    EXPECT_EQ(Reopen(task).text(L"Subject"), L"first");
    m_sink.calls.clear();
    EXPECT_EQ(Load(task, nullptr, TRUE), S_OK);
    EXPECT_EQ(Reopen(task).text(L"Subject"), L"from the row");
}

// The row's attachment rows come into the item's attachments after its fields; a load that
// changes no attachment says nothing of them.
TEST_P(ItemholdLoadRecord, TheRowsAttachmentsAreLoadedAndReported) {
    Exec(L"CREATE TABLE task_files (task_id INTEGER NOT NULL, att_nr INTEGER NOT NULL, file_name VARCHAR(100))");
    Exec(L"INSERT INTO task_files VALUES (1, 1, 'a.txt')");
    orvtest::FolderLinkWriter attachments((m_entryId + L"\\Attachments").c_str());
    attachments.Link(Dsn(), L"task_files");
    attachments.Number(L"AttachmentSupport", 1);
    attachments.Field(L"Attachment number", L"att_nr", 4, 4, 1, 0);
    attachments.Field(L"Attachment filename", L"file_name", 12, 100);
    attachments.KeyColumn(L"task_id", 4, 4, 1, 1);
    AfxGetApp()->WriteProfileString(attachments.SubSection(L"ParentMappings"), L"task_id", L"id");
    ASSERT_EQ(ConnectObject(), S_OK);
    ASSERT_TRUE(m_object->GetConnection().GetAttachments());
    Obj task = NewItem(L"first");
    ASSERT_NO_FATAL_FAILURE(LinkItem(task, L"id", L"1"));
    m_sink.calls.clear();
    EXPECT_EQ(Load(task), S_OK);
    for (const auto& text : Messages(kError)) ADD_FAILURE() << orv::WideToUtf8(text);
    EXPECT_EQ(Statuses(), Texts({L"Updated: from the row",
                                 L" ->>Attachments loaded from Database (1 new, 0 updated, 0 deleted)"}));
    EXPECT_EQ(Reopen(task).obj(L"Attachments").get(L"Count").value.lVal, 1);
    m_sink.calls.clear();
    EXPECT_EQ(Load(task), S_OK);
    EXPECT_EQ(Statuses(), Texts({L"Updated: from the row (unchanged)"}));
}

ORV_DB_SUITE(ItemholdLoadRecord);

}  // namespace
