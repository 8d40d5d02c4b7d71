// The change loads and the per-item store from end to end on every driver: LoadDBChanges with
// rows inserted, updated and deleted, LoadPerItem over the items it is given, and SavePerItem's
// stores and row deletes. Every case looks at both sides afterwards (the rows of the table, the
// items of the folder with their keys, on the item or in the key file) and runs a second time
// after a new Connect, which must change nothing and make nothing twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/core/utilities.h"
#include "framework/outlook/keycache.h"
#include "mapi/mapiguid.h"
#include "run_fixture.h"

namespace {

using Keyed = std::map<std::wstring, std::wstring>;
using Texts = std::vector<std::wstring>;
using TextSet = std::set<std::wstring>;
using itemhold::kOptBlockDbDeleteConfirm;
using itemhold::kOptBlockDeleteConfirm;
using itemhold::kOptDelDbRecord;
using itemhold::kOptDelOutlookItem;

// Where a link keeps its items' keys.
enum class KeyPlace { OnItems, InKeyFile };

class ChangeLoads : public orvtest::RunTest {
protected:
    void TearDown() override {
        RunTest::TearDown();
        if (!m_keyDir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_keyDir, ignored);
        }
    }

    // The link keeps its keys as asked (before ConnectObject).
    void UseKeys(KeyPlace keys) {
        if (keys == KeyPlace::OnItems) return;
        m_keyDir = std::filesystem::temp_directory_path() / ("orv_changeloads_" + m_profile);
        std::filesystem::create_directories(m_keyDir);
        m_link->Number(L"PrimKeyStoreType", 1);
        m_link->Text(L"PrimKeyFile", (m_keyDir / L"keys.ov").wstring().c_str());
    }
    bool KeyFile() const { return !m_keyDir.empty(); }

    HRESULT Connect(std::initializer_list<int> options) {
        const HRESULT hr = ConnectObject();
        if (hr == S_OK) SetOptions(options);
        return hr;
    }

    // A saved item carrying the key the way the link keeps keys (a key file needs a Connect).
    std::wstring AddKeyedItem(const wchar_t* subject, const wchar_t* key) {
        if (!KeyFile()) return AddItem(subject, L"id", key);
        const std::wstring entryId = AddItem(subject);
        BOOL changed = FALSE;
        EXPECT_TRUE(m_object->GetKeyStorage().SetItemKeys(entryId.c_str(), L"id", key, changed, subject));
        return entryId;
    }
    // Key value -> subjects (joined by ",") of the folder's items, the unkeyed ones under "".
    Keyed KeyedItems() {
        Keyed byKey;
        for (const orvtest::RunItem& item : Items()) {
            std::wstring key = item.keyValues;
            if (KeyFile()) {
                EXPECT_TRUE(item.keyValues.empty()) << "a key on an item of a key-file link";
                CPrimKeyCache entry;
                CMapEntry2KeyCache* cache = m_object->GetKeyStorage().GetCache();
                key = cache && cache->Lookup(item.entryId.c_str(), entry) ? entry.m_strKeyValues.GetString() : L"";
            }
            std::wstring& subjects = byKey[key];
            subjects += subjects.empty() ? item.subject : L"," + item.subject;
        }
        return byKey;
    }
    std::wstring EntryIdOf(const std::wstring& subject) {
        for (const orvtest::RunItem& item : Items())
            if (item.subject == subject) return item.entryId;
        return L"";
    }
    // id -> title of the table's rows.
    Keyed Rows() {
        Keyed rows;
        EXPECT_TRUE(m_db.ExecDirect(L"SELECT id, title FROM runs ORDER BY id"));
        while (m_db.FetchNext()) {
            CString id, title;
            m_db.GetColumnText(1, id, DBFT_VARCHAR);
            m_db.GetColumnText(2, title, DBFT_VARCHAR);
            rows[id.GetString()] = title.GetString();
        }
        m_db.CloseStatement();
        return rows;
    }

    static _variant_t TextArray(const Texts& texts) {
        CStringArray items;
        for (const auto& text : texts) items.Add(text.c_str());
        _variant_t array;
        StringArrayToVariant(items, &array);
        return array;
    }
    HRESULT LoadChanges(const Texts& load, const Texts& deleted) {
        m_sink.calls.clear();
        BSTR format = SysAllocString(L"id");
        _variant_t toLoad = TextArray(load), toDelete = TextArray(deleted);
        const HRESULT hr = m_object->LoadDBChanges(m_folder.get(), &format, &toLoad, &toDelete);
        SysFreeString(format);
        return hr;
    }
    HRESULT LoadItems(const Texts& entryIds, VARIANT_BOOL ignoreNotLinked) {
        m_sink.calls.clear();
        _variant_t ids = TextArray(entryIds);
        return m_object->LoadPerItem(m_folder.get(), &ids, ignoreNotLinked);
    }
    HRESULT SaveItems(const Texts& save, const Texts& deleted) {
        m_sink.calls.clear();
        _variant_t toSave = TextArray(save), toDelete = TextArray(deleted);
        return m_object->SavePerItem(m_folder.get(), &toSave, &toDelete);
    }

    // The change lists of the object, as sets.
    struct Changes {
        TextSet changed, deleted, added;
    };
    Changes ChangeLists() {
        VARIANT lists[3];
        for (VARIANT& list : lists) VariantInit(&list);
        EXPECT_EQ(m_object->GetChanges(&lists[0], &lists[1], &lists[2]), S_OK);
        TextSet sets[3];
        for (int i = 0; i < 3; ++i) {
            CStringArray texts;
            EXPECT_TRUE(itemhold::CItemhold::ReadOptionalTexts(&lists[i], texts));
            for (INT_PTR t = 0; t < texts.GetSize(); ++t) sets[i].insert(texts[t].GetString());
            VariantClear(&lists[i]);
        }
        return {sets[0], sets[1], sets[2]};
    }
    // Disconnects; the number of items the run counted, as its summary gives it (-1: none).
    int CountedItems() {
        m_sink.calls.clear();
        EXPECT_EQ(m_object->Disconnect(), S_OK);
        for (const auto& text : Messages(kInfo)) {
            const auto at = text.find(L"Items:");
            if (text.rfind(L"Disconnected from database.", 0) == 0 && at != std::wstring::npos)
                return std::stoi(text.substr(at + 6));
        }
        return -1;
    }
    void ExpectNoErrors() {
        for (const auto& text : Messages(kError)) ADD_FAILURE() << orv::WideToUtf8(text);
    }
    // The status texts that begin with one of the prefixes, in order.
    Texts StatusesOf(std::initializer_list<const wchar_t*> prefixes) const {
        Texts found;
        for (const auto& text : StatusTexts())
            for (const wchar_t* prefix : prefixes)
                if (text.rfind(prefix, 0) == 0) {
                    found.push_back(text);
                    break;
                }
        return found;
    }

    // LoadDBChanges over rows inserted, updated and deleted, the link keeping its keys as asked.
    void LoadChangedRows(KeyPlace keys);
    // SavePerItem over changed, unchanged and new items.
    void StoreChangedItems(KeyPlace keys);

    std::filesystem::path m_keyDir;
};

// ---- LoadDBChanges ------------------------------------------------------------------------------

void ChangeLoads::LoadChangedRows(KeyPlace keys) {
    UseKeys(keys);
    AddRow(1, L"first");
    AddRow(2, L"second");
    AddRow(3, L"third");
    AddRow(5, L"written again");
    ASSERT_EQ(Connect({kOptDelOutlookItem, kOptBlockDeleteConfirm}), S_OK) << orv::WideToUtf8(ErrorDescription());
    const std::wstring one = AddKeyedItem(L"old first", L"1");
    AddKeyedItem(L"second", L"2");
    const std::wstring four = AddKeyedItem(L"fourth", L"4");   // its row is gone
    const std::wstring five = AddKeyedItem(L"fifth", L"5");    // reported deleted, but its row is back
    AddItem(L"by hand");                                        // no key: no change touches it
    const Keyed rows{{L"1", L"first"}, {L"2", L"second"}, {L"3", L"third"}, {L"5", L"written again"}};

    ASSERT_EQ(LoadChanges({L"1", L"2", L"3", L"2"}, {L"4", L"5", L"6"}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    const Keyed items{{L"", L"by hand"}, {L"1", L"first"}, {L"2", L"second"}, {L"3", L"third"}, {L"5", L"written again"}};
    EXPECT_EQ(KeyedItems(), items);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(StatusesOf({L"Updated: ", L"Inserted: ", L"Deleted: "}),
              (Texts{L"Updated: first", L"Updated: second (unchanged)", L"Inserted: third", L"Updated: written again",
                     L"Deleted: fourth"}));
    EXPECT_EQ(Messages(kWarning),
              Texts{L"Outlook item not found. Record  (key value: 6) not deleted from the folder."});
    EXPECT_TRUE(Has(Messages(kInfo), L"Outlook items deleted:1"));
    const std::wstring three = EntryIdOf(L"third");
    const Changes changes = ChangeLists();
    EXPECT_EQ(changes.changed, (TextSet{one, three, five}));
    EXPECT_EQ(changes.deleted, TextSet{four});
    EXPECT_EQ(changes.added, TextSet{three});
    // Six keys (the repeated one once) and one item deleted.
    EXPECT_EQ(CountedItems(), 7);

    // Again, on the keys written back: nothing changes, nothing is made twice.
    ASSERT_EQ(Connect({kOptDelOutlookItem, kOptBlockDeleteConfirm}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ASSERT_EQ(LoadChanges({L"1", L"2", L"3"}, {L"4", L"5", L"6"}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(KeyedItems(), items);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(StatusesOf({L"Updated: ", L"Inserted: ", L"Deleted: "}),
              (Texts{L"Updated: first (unchanged)", L"Updated: second (unchanged)", L"Updated: third (unchanged)",
                     L"Updated: written again (unchanged)"}));
    EXPECT_EQ(Messages(kWarning),
              (Texts{L"Outlook item not found. Record  (key value: 4) not deleted from the folder.",
                     L"Outlook item not found. Record  (key value: 6) not deleted from the folder."}));
    const Changes again = ChangeLists();
    EXPECT_TRUE(again.changed.empty() && again.deleted.empty() && again.added.empty());
    EXPECT_EQ(CountedItems(), 6);
}

TEST_P(ChangeLoads, ChangedRowsLoadIntoTheirItemsWithKeysOnTheItems) { LoadChangedRows(KeyPlace::OnItems); }
TEST_P(ChangeLoads, ChangedRowsLoadIntoTheirItemsWithKeysInAKeyFile) { LoadChangedRows(KeyPlace::InKeyFile); }

// Without DELOUTLOOK_ITEM a deleted row's item stays; a row that cannot be looked up leaves its
// item alone with an error naming the key.
TEST_P(ChangeLoads, ADeletedRowTakesItsItemOnlyWhenTheRowIsDefinitelyGone) {
    ASSERT_EQ(Connect({}), S_OK) << orv::WideToUtf8(ErrorDescription());
    AddItem(L"first", L"id", L"1");
    ASSERT_EQ(LoadChanges({}, {L"1"}), S_OK);
    ExpectNoErrors();
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}}));

    SetOptions({kOptDelOutlookItem, kOptBlockDeleteConfirm});
    Exec(L"ALTER TABLE runs RENAME TO runs_away");
    // The failed look-up fails the call, so that the caller loads the change again.
    EXPECT_EQ(LoadChanges({}, {L"1"}), E_FAIL);
    Exec(L"ALTER TABLE runs_away RENAME TO runs");
    const Texts errors = Messages(kError);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind(L"The row of the key 1 could not be read; its Outlook item is left alone", 0), 0u)
        << orv::WideToUtf8(errors[0]);
    EXPECT_NE(errors[1].find(L"The row of a changed key could not be loaded"), std::wstring::npos)
        << orv::WideToUtf8(errors[1]);
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}}));

    // Now the look-up answers: no row, so the item goes.
    ASSERT_EQ(LoadChanges({}, {L"1"}), S_OK);
    ExpectNoErrors();
    EXPECT_TRUE(Items().empty());
    EXPECT_TRUE(Rows().empty());
}

// ---- the attachments of deleted items ----------------------------------------------------------

// An item deleted because its row is gone takes the attachment rows of its key and their
// extracted files along; an item whose row is only outside the filter leaves both alone.
TEST_P(ChangeLoads, ADeletedItemTakesTheAttachmentRowsAndFilesOfAGoneRowAlong) {
    Exec(L"CREATE TABLE run_files (task_id INTEGER NOT NULL, att_nr INTEGER NOT NULL, file_name VARCHAR(200), "
         L"PRIMARY KEY (task_id, att_nr))");
    const std::filesystem::path files = std::filesystem::temp_directory_path() / ("orv_changeloads_files_" + m_profile);
    std::filesystem::create_directories(files);
    struct RemoveAtEnd {
        std::filesystem::path path;
        ~RemoveAtEnd() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeFiles{files};
    orvtest::FolderLinkWriter attachments((m_entryId + L"\\Attachments").c_str());
    attachments.Link(Dsn(), L"run_files");
    attachments.Number(L"AttachmentSupport", 1);
    attachments.Field(L"Attachment number", L"att_nr", 4, 4, 1, 0);
    attachments.Field(L"Attachment filename", L"file_name", 12, 200);
    attachments.KeyColumn(L"task_id", 4, 4, 1, 1);
    AfxGetApp()->WriteProfileString(attachments.SubSection(L"ParentMappings"), L"task_id", L"id");
    attachments.Text(L"ExtractionFullPath", files.wstring().c_str());
    attachments.Number(L"ExtractionEnabled", 1);
    attachments.Number(L"DeleteExtractedFiles", 1);
    AddRow(1, L"first");
    AddRow(3, L"third");
    for (const wchar_t* row : {L"1, 0, 'c.txt'", L"2, 0, 'a.txt'", L"2, 1, 'b.txt'", L"3, 0, 'd.txt'"})
        Exec(CString(L"INSERT INTO run_files (task_id, att_nr, file_name) VALUES (") + row + L")");
    for (const char* name : {"1_0_c.txt", "2_0_a.txt", "2_1_b.txt", "3_0_d.txt"})
        std::ofstream(files / name) << "extracted";
    auto fileRows = [&]() {
        Texts rows;
        EXPECT_TRUE(m_db.ExecDirect(L"SELECT task_id, att_nr FROM run_files ORDER BY task_id, att_nr"));
        while (m_db.FetchNext()) {
            CString id, number;
            m_db.GetColumnText(1, id, DBFT_VARCHAR);
            m_db.GetColumnText(2, number, DBFT_VARCHAR);
            rows.push_back(std::wstring(id.GetString()) + L"/" + number.GetString());
        }
        m_db.CloseStatement();
        return rows;
    };
    auto fileNames = [&]() {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(files)) names.insert(entry.path().filename().string());
        return names;
    };

    ASSERT_EQ(Connect({kOptDelOutlookItem, kOptBlockDeleteConfirm}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ASSERT_TRUE(m_object->GetConnection().GetAttachments()) << orv::WideToUtf8(Messages(kError).empty() ? L"" : Messages(kError)[0]);
    AddItem(L"first", L"id", L"1");
    AddItem(L"second", L"id", L"2");
    const std::wstring three = AddItem(L"third", L"id", L"3");
    ASSERT_EQ(LoadChanges({}, {L"2"}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}, {L"3", L"third"}}));
    EXPECT_EQ(fileRows(), (Texts{L"1/0", L"3/0"}));
    EXPECT_EQ(fileNames(), (std::set<std::string>{"1_0_c.txt", "3_0_d.txt"}));
    EXPECT_EQ(StatusesOf({L"Deleted: "}), Texts{L"Deleted: second(2 extracted file(s) deleted, 0 read only)"});
    // Again: no item of the key is left, nothing else goes.
    ASSERT_EQ(LoadChanges({}, {L"2"}), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}, {L"3", L"third"}}));
    EXPECT_EQ(fileRows(), (Texts{L"1/0", L"3/0"}));
    EXPECT_EQ(m_object->Disconnect(), S_OK);

    // Row 3 outside the filter: its item goes, its attachment rows and files stay with the row.
    BSTR filter = SysAllocString(L"id <> 3");
    VARIANT_BOOL ignore = VARIANT_FALSE;
    ASSERT_EQ(m_object->SetWhereFilter(&filter, &ignore, &ignore), S_OK);
    SysFreeString(filter);
    ASSERT_EQ(Connect({kOptDelOutlookItem, kOptBlockDeleteConfirm}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ASSERT_EQ(LoadItems({three}, VARIANT_TRUE), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}}));
    EXPECT_EQ(Rows(), (Keyed{{L"1", L"first"}, {L"3", L"third"}}));
    EXPECT_EQ(fileRows(), (Texts{L"1/0", L"3/0"}));
    EXPECT_EQ(fileNames(), (std::set<std::string>{"1_0_c.txt", "3_0_d.txt"}));
    EXPECT_EQ(StatusesOf({L"Deleted: "}), Texts{L"Deleted: third"});
}

// ---- LoadPerItem --------------------------------------------------------------------------------

TEST_P(ChangeLoads, LoadPerItemLoadsOnlyTheGivenItemsAndDeletesThoseWhoseRowIsGone) {
    AddRow(1, L"first");
    AddRow(2, L"second");
    ASSERT_EQ(Connect({kOptDelOutlookItem, kOptBlockDeleteConfirm}), S_OK) << orv::WideToUtf8(ErrorDescription());
    const std::wstring one = AddItem(L"old first", L"id", L"1");
    const std::wstring two = AddItem(L"second", L"id", L"2");
    const std::wstring nine = AddItem(L"ninth", L"id", L"9");
    const std::wstring hand = AddItem(L"by hand");
    AddItem(L"not given", L"id", L"2");
    const Keyed rows{{L"1", L"first"}, {L"2", L"second"}};

    ASSERT_EQ(LoadItems({one, two, nine, hand}, VARIANT_TRUE), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(Messages(kError), Texts{L"Failed to load: ninth"});
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"", L"by hand"}, {L"1", L"first"}, {L"2", L"second,not given"}}));
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(StatusesOf({L"Updated: ", L"Inserted: ", L"Deleted: "}),
              (Texts{L"Updated: first", L"Updated: second (unchanged)", L"Deleted: ninth"}));
    EXPECT_TRUE(Has(Messages(kInfo), L"Outlook items deleted:1"));
    const Changes changes = ChangeLists();
    EXPECT_EQ(changes.changed, TextSet{one});
    EXPECT_EQ(changes.deleted, TextSet{nine});
    EXPECT_TRUE(changes.added.empty());
    // Four items reached the load (the unlinked one too) and one was deleted.
    EXPECT_EQ(CountedItems(), 5);

    ASSERT_EQ(Connect({kOptDelOutlookItem, kOptBlockDeleteConfirm}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ASSERT_EQ(LoadItems({one, two, hand}, VARIANT_FALSE), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"", L"by hand"}, {L"1", L"first"}, {L"2", L"second,not given"}}));
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(StatusesOf({L"Updated: ", L"Inserted: ", L"Deleted: "}),
              (Texts{L"Updated: first (unchanged)", L"Updated: second (unchanged)"}));
    // Asked to say so, the unlinked item is named.
    const Texts warnings = Messages(kWarning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(L"by hand is not linked to a database record.", 0), 0u) << orv::WideToUtf8(warnings[0]);
    EXPECT_EQ(CountedItems(), 3);
}

// ---- SavePerItem: the store loop ----------------------------------------------------------------

void ChangeLoads::StoreChangedItems(KeyPlace keys) {
    UseKeys(keys);
    AfxGetApp()->WriteProfileString(m_link->SubSection(L"MandatoryKey"), L"id",
                                    L"4\t4\t1\t1\tSELECT COALESCE(MAX(id),0)+1 FROM runs");
    AddRow(1, L"first");
    AddRow(2, L"second");
    ASSERT_EQ(Connect({}), S_OK) << orv::WideToUtf8(ErrorDescription());
    const std::wstring one = AddKeyedItem(L"first changed", L"1");
    const std::wstring two = AddKeyedItem(L"second", L"2");
    const std::wstring fresh = AddItem(L"new one");
    const Keyed both{{L"1", L"first changed"}, {L"2", L"second"}, {L"3", L"new one"}};

    ASSERT_EQ(SaveItems({one, two, fresh}, {}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(Rows(), both);
    EXPECT_EQ(KeyedItems(), both);
    EXPECT_EQ(StatusesOf({L"Updated: ", L"Inserted: "}),
              (Texts{L"Updated: first changed", L"Updated: second  (unchanged)", L"Inserted: new one"}));
    EXPECT_EQ(CountedItems(), 3);

    ASSERT_EQ(Connect({}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ASSERT_EQ(SaveItems({one, two, fresh}, {}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(Rows(), both);
    EXPECT_EQ(KeyedItems(), both);
    EXPECT_EQ(StatusesOf({L"Updated: ", L"Inserted: "}),
              (Texts{L"Updated: first changed  (unchanged)", L"Updated: second  (unchanged)",
                     L"Updated: new one  (unchanged)"}));
    EXPECT_EQ(CountedItems(), 3);
}

TEST_P(ChangeLoads, SavePerItemStoresChangedAndNewItemsWithKeysOnTheItems) { StoreChangedItems(KeyPlace::OnItems); }
TEST_P(ChangeLoads, SavePerItemStoresChangedAndNewItemsWithKeysInAKeyFile) { StoreChangedItems(KeyPlace::InKeyFile); }

// ---- SavePerItem: the rows of deleted items -----------------------------------------------------

// The hand-off values change tracking leaves for a deleted item of a link with keys on items.
void HandOff(const std::wstring& entryId, const wchar_t* names, const wchar_t* values, const wchar_t* subject) {
    const CString section = CString(L"Temp\\") + entryId.c_str();
    AfxGetApp()->WriteProfileString(section, L"HWPRIMNAMES", names);
    AfxGetApp()->WriteProfileString(section, L"HWPRIMVALUES", values);
    AfxGetApp()->WriteProfileString(section, L"Subject", subject);
}

TEST_P(ChangeLoads, DeletedItemsDeleteTheirRowsByTheKeyOfTheItemOrOfTheHandOff) {
    for (int id = 1; id <= 5; ++id) AddRow(id, (L"row " + std::to_wstring(id)).c_str());
    ASSERT_EQ(Connect({kOptDelDbRecord, kOptBlockDbDeleteConfirm}), S_OK) << orv::WideToUtf8(ErrorDescription());
    // Still in the folder, or in the bin after a delete: the item's own key tells its row.
    const std::wstring kept = AddItem(L"row 1", L"id", L"1");
    const std::wstring binned = AddItem(L"row 3", L"id", L"3");
    ASSERT_EQ(m_folder.obj(L"Items").obj(L"Item", {2L}).call(L"Delete"), S_OK);
    HandOff(binned, L"id", L"3", L"row 3 (tracked)");
    // Gone for good: only the hand-off values tell its key.
    const std::wstring gone = L"00000000AABBCC04";
    HandOff(gone, L"id", L"4", L"row 4 (tracked)");
    // A hand-off of a row that is not there.
    const std::wstring stale = L"00000000AABBCC07";
    HandOff(stale, L"id", L"7", L"row 7");
    const Keyed left{{L"2", L"row 2"}, {L"5", L"row 5"}};

    ASSERT_EQ(SaveItems({}, {kept, binned, gone, stale}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(Rows(), left);
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"row 1"}}));  // SavePerItem deletes rows, never items
    EXPECT_EQ(StatusesOf({L"Deleted:"}), (Texts{L"Deleted:row 1", L"Deleted:row 3", L"Deleted:row 4 (tracked)"}));
    EXPECT_EQ(Messages(kWarning), Texts{L"Record not found. Item row 7 not deleted from the database."});
    EXPECT_EQ(Messages(kInfo).back(), L"Records deleted:3");
    EXPECT_EQ(CountedItems(), 3);

    ASSERT_EQ(Connect({kOptDelDbRecord, kOptBlockDbDeleteConfirm}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ASSERT_EQ(SaveItems({}, {kept, binned, gone, stale}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(Rows(), left);
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"row 1"}}));
    EXPECT_EQ(Messages(kWarning).size(), 4u);
    EXPECT_EQ(Messages(kInfo).back(), L"Records deleted:0");
    EXPECT_EQ(CountedItems(), 0);
}

TEST_P(ChangeLoads, DeletedItemsOfAKeyFileLinkDeleteTheirRowsAndLeaveTheFile) {
    UseKeys(KeyPlace::InKeyFile);
    for (int id = 1; id <= 3; ++id) AddRow(id, (L"row " + std::to_wstring(id)).c_str());
    ASSERT_EQ(Connect({kOptDelDbRecord, kOptBlockDbDeleteConfirm}), S_OK) << orv::WideToUtf8(ErrorDescription());
    const std::wstring one = AddKeyedItem(L"row 1", L"1");
    const std::wstring two = AddKeyedItem(L"row 2", L"2");
    ASSERT_EQ(m_folder.obj(L"Items").obj(L"Item", {1L}).call(L"Delete"), S_OK);
    // A key-file link takes no key from the hand-off values.
    HandOff(two, L"id", L"3", L"row 3");

    ASSERT_EQ(SaveItems({}, {one, two}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(Rows(), (Keyed{{L"3", L"row 3"}}));
    EXPECT_EQ(KeyedItems(), (Keyed{{L"", L"row 2"}}));  // its key left the file with its row
    EXPECT_EQ(StatusesOf({L"Deleted:"}), (Texts{L"Deleted:row 1", L"Deleted:row 2"}));
    EXPECT_EQ(CountedItems(), 2);

    // The key file was written without them: a repeat finds no key and deletes nothing.
    ASSERT_EQ(Connect({kOptDelDbRecord, kOptBlockDbDeleteConfirm}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ASSERT_EQ(SaveItems({}, {one, two}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(Rows(), (Keyed{{L"3", L"row 3"}}));
    EXPECT_EQ(Messages(kWarning), Texts{L"No database records deleted"});
    EXPECT_EQ(CountedItems(), 0);
}

// ---- SavePerItem: a meeting Outlook deleted and made again --------------------------------------

// Gives the item the meeting's global object id.
void SetGlobalObjectId(oltest::Obj& item, itemhold::CItemhold* object, const std::vector<BYTE>& goid) {
    itemhold::COutlookItemWrapper wrapper(object);
    item.get()->AddRef();
    wrapper.AttachDispatch(item.get(), TRUE);
    ASSERT_TRUE(wrapper.OpenMapiObject());
    IMAPIProp* message = wrapper.GetMapiMessage();
    GUID meetingSet = PSETID_Meeting;
    MAPINAMEID name{&meetingSet, MNID_ID, {}};
    name.Kind.lID = 3;
    LPMAPINAMEID names[1] = {&name};
    LPSPropTagArray tags = nullptr;
    ASSERT_EQ(S_OK, message->GetIDsFromNames(1, names, MAPI_CREATE, &tags));
    SPropValue value{};
    value.ulPropTag = CHANGE_PROP_TYPE(tags->aulPropTag[0], PT_BINARY);
    MAPIFreeBuffer(tags);
    std::vector<BYTE> bytes = goid;
    value.Value.bin.cb = static_cast<ULONG>(bytes.size());
    value.Value.bin.lpb = bytes.data();
    ASSERT_EQ(S_OK, message->SetProps(1, &value, nullptr));
    wrapper.SetMapiChanged();
    wrapper.CommitMapiObject(TRUE);
}

TEST_P(ChangeLoads, AMeetingOutlookMadeAgainKeepsItsRowAndTheDeleteOfTheOldOneIsIgnored) {
    ASSERT_NO_FATAL_FAILURE(UseFolder(orvtest::olrun::olAppointmentItem, L"Meetings"));
    AddRow(1, L"Meeting");
    ASSERT_EQ(Connect({kOptDelDbRecord, kOptBlockDbDeleteConfirm}), S_OK) << orv::WideToUtf8(ErrorDescription());
    const std::vector<BYTE> goid{4, 0, 0, 0, 0x82, 0, 0xE0, 0, 0x74, 0xC5, 7, 7, 7};
    // The meeting as it was loaded: its key on the item and in the registry copy.
    const std::wstring old = AddItem(L"Meeting", L"id", L"1");
    const CString copy = itemhold::CItemhold::GetAppointmentGlobalIdName(m_entryId.c_str(), L"040000008200E00074C5070707");
    AfxGetApp()->WriteProfileString(copy, L"HWPRIMNAMES", L"id");
    AfxGetApp()->WriteProfileString(copy, L"HWPRIMVALUES", L"1");
    // Outlook's update: the old meeting deleted, a new one of the same meeting made.
    ASSERT_EQ(m_folder.obj(L"Items").obj(L"Item", {1L}).call(L"Delete"), S_OK);
    HandOff(old, L"id", L"1", L"Meeting");
    oltest::Obj made = m_folder.obj(L"Items").obj(L"Add");
    ASSERT_EQ(made.put(L"Subject", L"Meeting moved"), S_OK);
    ASSERT_EQ(made.put(L"MeetingStatus", _variant_t(3L)), S_OK);  // received
    ASSERT_EQ(made.call(L"Save"), S_OK);
    ASSERT_NO_FATAL_FAILURE(SetGlobalObjectId(made, m_object, goid));
    const std::wstring fresh = made.text(L"EntryID");

    ASSERT_EQ(SaveItems({fresh}, {old}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(Rows(), (Keyed{{L"1", L"Meeting moved"}}));
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"Meeting moved"}}));
    EXPECT_EQ(Messages(kWarning),
              Texts{L"Meeting Meeting re-inserted by Outlook. Ignoring meeting request delete."});
    EXPECT_EQ(StatusesOf({L"Deleted:"}), Texts{});
    EXPECT_EQ(CountedItems(), 1);

    ASSERT_EQ(Connect({kOptDelDbRecord, kOptBlockDbDeleteConfirm}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ASSERT_EQ(SaveItems({fresh}, {}), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(Rows(), (Keyed{{L"1", L"Meeting moved"}}));
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"Meeting moved"}}));
    EXPECT_EQ(StatusesOf({L"Updated: ", L"Inserted: "}), Texts{L"Updated: Meeting moved  (unchanged)"});
}

ORV_DB_SUITE(ChangeLoads);

}  // namespace
