// Load all on every driver: the folder scan keys each item by its stored key (the filtered
// scan through the Outlook filter), the delete-all option empties the folder first, the row
// count and cursor settings, and new items that carry their row's key from their first save.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "afx/winapp.h"
#include "framework/core/adminoptions.h"
#include "itemhold/primkeyarray.h"
#include "itemhold/sessiondata.h"
#include "run_fixture.h"

namespace {

using itemhold::CDispatchArray;
using itemhold::CPrimKeyArray;
using itemhold::CPrimKeyRecord;
using orvtest::RunItem;

using itemhold::kOptNoPrivate;
using itemhold::kOptDelOutlookItem;
using itemhold::kOptBlockDeleteConfirm;
using itemhold::kOptDeleteAllBeforeLoadAll;
constexpr LONG kPrivate = 2;

class LoadAllRun : public orvtest::RunTest {
protected:
    // A scan of the folder into a new key array over the link's key column.
    std::unique_ptr<CPrimKeyArray> Scan(BOOL noDeleteAll, HRESULT expected = S_OK) {
        auto keys = std::make_unique<CPrimKeyArray>(nullptr, m_folder.get(), m_folder.text(L"StoreID").c_str(),
                                                    m_entryId.c_str());
        keys->SetKeyNames(L"id");
        CDispatchArray deleteList(m_object->m_pNameSpace, m_object->m_vStoreId);
        EXPECT_EQ(m_object->ScanFolderItems(Folder(), *keys, deleteList, noDeleteAll), expected)
            << orv::WideToUtf8(ErrorDescription());
        return keys;
    }
    static CPrimKeyRecord* Find(CPrimKeyArray& keys, const wchar_t* value) {
        CStringArray names, values;
        names.Add(L"id");
        values.Add(value);
        return keys.MakeKey(names, values);
    }
    void SetOutlookFilter(const wchar_t* filter) {
        BSTR text = SysAllocString(filter);
        ASSERT_EQ(m_object->SetOutlookFilter(&text), S_OK);
        SysFreeString(text);
    }
    // The subjects of the folder's items, sorted.
    std::vector<std::wstring> Subjects() {
        std::vector<std::wstring> subjects;
        for (const RunItem& item : Items()) subjects.push_back(item.subject);
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    }
};

TEST_P(LoadAllRun, TheScanKeysEachItemByItsStoredKeyAndEntersUnfitKeysOnlyUnderDelOutlookItem) {
    AddItem(L"A", L"id", L"1");
    const std::wstring b = AddItem(L"B", L"id", L"2");
    const std::wstring c = AddItem(L"C");  // no stored key: never matched, never deleted
    AddItem(L"D", L"id", L"1");      // repeats A's key
    AddItem(L"E", L"other", L"5");   // a key of other columns
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());

    for (bool delOutlookItem : {false, true}) {
        SCOPED_TRACE(delOutlookItem ? "DELOUTLOOK_ITEM on" : "off");
        if (delOutlookItem)
            SetOptions({kOptDelOutlookItem});
        else
            SetOptions({});
        auto keys = Scan(FALSE);
        // Off: A, B and E (its own key text, which no row makes); on: D too, under a key no row
        // makes, so that it stays unmatched.
        EXPECT_EQ(keys->GetCount(), delOutlookItem ? 4 : 3);
        CPrimKeyRecord* first = Find(*keys, L"1");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->m_mark, 0);
        CPrimKeyRecord* second = Find(*keys, L"2");
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(std::wstring(second->EntryID().GetString()), b);
        EXPECT_EQ(Find(*keys, L"3"), nullptr);
        for (POSITION pos = keys->GetStartPosition(); pos;) {
            CString key;
            void* record = nullptr;
            keys->GetNextAssoc(pos, key, record);
            EXPECT_NE(std::wstring(static_cast<CPrimKeyRecord*>(record)->EntryID().GetString()), c);
        }
    }
    EXPECT_EQ(Items().size(), 5u);
    EXPECT_TRUE(Messages(kError).empty());
}

// An item whose key properties hold empty texts (a store whose insert was refused left them
// so) never had a row: a Load all that deletes the items whose row is gone keeps it, and
// deletes the item whose row is gone.
TEST_P(LoadAllRun, AnItemWithAKeyOfEmptyTextsIsNotTakenForOneWhoseRowIsGone) {
    AddRow(2, L"B");
    AddItem(L"E", L"", L"");
    AddItem(L"A", L"id", L"1");  // row 1 is gone
    AddItem(L"B", L"id", L"2");
    ASSERT_EQ(ConnectObject({kOptDelOutlookItem, kOptBlockDeleteConfirm}), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE), S_OK) << Joined(Messages(kError));
    EXPECT_EQ(Subjects(), (std::vector<std::wstring>{L"B", L"E"}));
}

TEST_P(LoadAllRun, TheFilteredScanKeysOnlyTheItemsOfTheOutlookFilter) {
    const std::wstring a = AddItem(L"A", L"id", L"1");
    AddItem(L"B", L"id", L"2");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({});
    SetOutlookFilter(L"[Subject] = 'A'");
    auto keys = Scan(FALSE);
    EXPECT_EQ(keys->GetCount(), 1);
    ASSERT_NE(Find(*keys, L"1"), nullptr);
    EXPECT_EQ(std::wstring(Find(*keys, L"1")->EntryID().GetString()), a);
    EXPECT_TRUE(Has(Messages(kInfo), L"Using Outlook Filter:[Subject] = 'A'"));
}

TEST_P(LoadAllRun, DeleteAllBeforeLoadAllEmptiesTheFolderButKeepsPrivateItemsUnderNoPrivate) {
    for (bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered scan" : "contents table");
        if (filtered) { ASSERT_NO_FATAL_FAILURE(UseFolder(orvtest::olrun::olTaskItem, L"Filtered")); }
        AddItem(L"A", L"id", L"1");
        AddItem(L"B");
        AddItem(L"Secret", L"id", L"3", kPrivate);
        m_sink.calls.clear();
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        if (filtered) SetOutlookFilter(L"[Subject] <> 'none'");
        SetOptions({kOptDeleteAllBeforeLoadAll, kOptBlockDeleteConfirm, kOptNoPrivate});

        // The database-change loads never delete all.
        EXPECT_EQ(Scan(TRUE)->GetCount(), 1);
        EXPECT_EQ(Items().size(), 3u);

        auto keys = Scan(FALSE);
        EXPECT_EQ(keys->GetCount(), 0);
        ASSERT_EQ(Items().size(), 1u);
        EXPECT_EQ(Items()[0].subject, L"Secret");
        EXPECT_TRUE(Has(StatusTexts(), L"2 Outlook Items deleted"));
        EXPECT_TRUE(Has(Messages(kWarning), L"Item not loaded because it is private:Secret"));
        EXPECT_TRUE(m_object->Disconnect() == S_OK);
    }
}

// Under NOPRIVATE an item the scan cannot open, or whose privacy it cannot read, is left alone
// and reported: never deleted, and its row does not take it for missing and make a second item;
// through the folder's contents and through an Outlook filter.
TEST_P(LoadAllRun, UnderNoPrivateAnItemTheScanCannotOpenOrReadIsLeftAloneAndGetsNoSecondItem) {
    struct Failure {
        const char* what;
        const wchar_t* member;  // the call that fails once (the first of the run)
        bool filtered;
    } failures[] = {
        {"cannot be opened", L"GetItemFromID", false},
        {"its privacy cannot be read", L"Sensitivity", false},
        {"its privacy cannot be read, filtered", L"Sensitivity", true},
    };
    struct Case {
        const char* what;
        std::initializer_list<int> options;
        const wchar_t* key;  // the item's, row 1 is there
        std::map<std::wstring, std::wstring> after;
    } cases[] = {
        {"its row loads into it", {kOptNoPrivate}, L"1", {{L"1", L"row one"}}},
        {"without a row it is not deleted", {kOptNoPrivate, kOptDelOutlookItem, kOptBlockDeleteConfirm}, L"9",
         {{L"1", L"row one"}, {L"9", L"unread"}}},
        {"delete all first keeps it", {kOptNoPrivate, kOptDeleteAllBeforeLoadAll, kOptBlockDeleteConfirm}, L"1",
         {{L"1", L"row one"}}},
    };
    int folders = 0;
    for (const Failure& failure : failures) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(failure.what) + ": " + c.what);
            ASSERT_NO_FATAL_FAILURE(UseFolder(orvtest::olrun::olTaskItem, (L"Unread" + std::to_wstring(++folders)).c_str()));
            Exec(L"DELETE FROM runs");
            AddRow(1, L"row one");
            AddItem(L"unread", L"id", c.key);
            ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
            if (failure.filtered) SetOutlookFilter(L"[Subject] <> 'none'");
            SetOptions(c.options);
            m_sink.calls.clear();
            // The scan's open of the item, or its read of the item's privacy, fails (the first of
            // the run).
            ASSERT_EQ(orvtest::olrun::test::FailNextCall(m_outlook.get(), failure.member, E_FAIL), S_OK);
            m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE);
            EXPECT_EQ(ItemsByKey(), c.after);
            const auto warnings = Messages(kWarning);
            EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                                    [](const std::wstring& w) { return w.rfind(L"Can't read item ", 0) == 0; }))
                << Joined(warnings);
            m_object->Disconnect();
        }
    }
}

TEST_P(LoadAllRun, DeleteAllAskedAndRefusedDeletesNothing) {
    AddItem(L"A", L"id", L"1");
    AddItem(L"B", L"id", L"2");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({kOptDeleteAllBeforeLoadAll});
    m_sink.m_yesNoAnswer = 7;  // No
    auto keys = Scan(FALSE);
    EXPECT_EQ(keys->GetCount(), 2);
    EXPECT_EQ(Items().size(), 2u);
    EXPECT_TRUE(Has(Messages(kWarning), L"No Outlook Items deleted"));
}

TEST_P(LoadAllRun, ACancelDuringTheScanEndsIt) {
    AddItem(L"A", L"id", L"1");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({});
    m_sink.Answer({E_ABORT});
    Scan(FALSE, E_ABORT);
    EXPECT_TRUE(m_object->IsCancelled());
}

TEST_P(LoadAllRun, ABlockedRowCountTakesOneHundredThousandAndAForcedCursorWritesTheRowsetSizeBack) {
    orvtest::FolderLinkWriter::AdminOption(L"BlockCountSQLStmt", 1);
    orvtest::FolderLinkWriter::AdminOption(L"ForceDBCursor", 1);
    orvtest::FolderLinkWriter::AdminOption(L"RowsetSize", 0);
    AddRow(1, L"first");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({});
    m_object->LoadAll(Folder());
    const auto ranges = ProgressRanges();
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), 100000), ranges.end());
    EXPECT_TRUE(Has(Messages(kWarning), L"Can't determinate the record count:Blocked in Advanced Admin options"));
    EXPECT_EQ(AfxGetApp()->GetProfileInt(GetAdminOptionsSection(), L"RowsetSize", -1), 20u);
}

TEST_P(LoadAllRun, TheRowCountAndAnUnsetCursorOptionWhenNothingIsBlocked) {
    AddRow(1, L"first");
    AddRow(2, L"second");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({});
    m_object->LoadAll(Folder());
    const auto ranges = ProgressRanges();
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), 2), ranges.end());
    EXPECT_TRUE(Has(StatusTexts(), L"Getting number of rows in the database."));
    EXPECT_TRUE(Has(StatusTexts(), L"Loading items"));
    // The unset option is written back as 0.
    EXPECT_EQ(AfxGetApp()->GetProfileInt(GetAdminOptionsSection(), L"ForceDBCursor", -1), 0u);
}

// A mail folder's new items are posts of class "IPM.Note", saved at once: they carry their
// row's key from that first save on, so a second run finds them instead of making more.
TEST_P(LoadAllRun, ANewItemCarriesItsRowsKeyFromItsFirstSaveSoARunAgainMakesNoSecond) {
    ASSERT_NO_FATAL_FAILURE(UseFolder(orvtest::olrun::olMailItem, L"Mail"));
    AddRow(1, L"first");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({});
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        m_object->LoadAll(Folder());
        const auto items = Items();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].keyNames, L"id");
        EXPECT_EQ(items[0].keyValues, L"1");
        oltest::Obj item = m_folder.obj(L"Items").obj(L"Item", {1L});
        EXPECT_EQ(item.text(L"MessageClass"), L"IPM.Note");
    }
}

ORV_DB_SUITE(LoadAllRun);

}  // namespace
