// Load all from end to end on every driver: the rows of the table become the folder's items, a
// second run changes nothing and makes no second item, a row removed from the table takes its
// item along only under DELOUTLOOK_ITEM, and a run whose rows could not be read deletes nothing.
#include <gtest/gtest.h>

#include "run_fixture.h"

namespace {

using itemhold::kOptDelOutlookItem;
using itemhold::kOptBlockDeleteConfirm;

using Keyed = std::map<std::wstring, std::wstring>;

class LoadAllEndToEnd : public orvtest::RunTest {
protected:
    HRESULT LoadAll() {
        m_sink.calls.clear();
        const HRESULT hr = m_object->LoadAll(Folder());
        for (const auto& text : Messages(kError)) ADD_FAILURE() << orv::WideToUtf8(text);
        return hr;
    }
    std::wstring Summary() const {
        for (const auto& text : Messages(kInfo))
            if (text.rfind(L"->Successfully loaded ", 0) == 0) return text;
        return L"";
    }
};

TEST_P(LoadAllEndToEnd, RowsBecomeItemsAndARunAgainChangesNothingAndMakesNoSecondItem) {
    AddRow(1, L"first");
    AddRow(2, L"second");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({});
    ASSERT_EQ(LoadAll(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}, {L"2", L"second"}}));
    EXPECT_EQ(Summary(), L"->Successfully loaded 2 items(0 updated, 2 inserted, 0 unchanged, 0 conflict(s))");
    EXPECT_TRUE(Has(Messages(kInfo), L"Summary:"));

    ASSERT_EQ(LoadAll(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}, {L"2", L"second"}}));
    EXPECT_EQ(Summary(), L"->Successfully loaded 2 items(0 updated, 0 inserted, 2 unchanged, 0 conflict(s))");

    Exec(L"UPDATE runs SET title = 'changed' WHERE id = 2");
    AddRow(3, L"third");
    ASSERT_EQ(LoadAll(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}, {L"2", L"changed"}, {L"3", L"third"}}));
    EXPECT_EQ(Summary(), L"->Successfully loaded 3 items(1 updated, 1 inserted, 1 unchanged, 0 conflict(s))");
    EXPECT_TRUE(Has(StatusTexts(), L"Updated: changed"));
    EXPECT_TRUE(Has(StatusTexts(), L"Inserted: third"));
}

TEST_P(LoadAllEndToEnd, ARemovedRowDeletesItsItemOnlyUnderDelOutlookItemAndUnkeyedItemsStay) {
    AddRow(1, L"first");
    AddRow(2, L"second");
    AddItem(L"by hand");
    AddItem(L"twin", L"id", L"1");  // repeats the key of row 1's item
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({});
    ASSERT_EQ(LoadAll(), S_OK) << orv::WideToUtf8(ErrorDescription());
    Exec(L"DELETE FROM runs WHERE id = 2");

    ASSERT_EQ(LoadAll(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(ItemsByKey().size(), 3u);
    EXPECT_EQ(ItemsByKey()[L"2"], L"second");

    SetOptions({kOptDelOutlookItem, kOptBlockDeleteConfirm});
    ASSERT_EQ(LoadAll(), S_OK) << orv::WideToUtf8(ErrorDescription());
    // Row 2's item goes; the item without a key stays; of the two items with key 1 one is
    // the row's and the other never matches, so it goes.
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"", L"by hand"}, {L"1", L"first"}}));
}

TEST_P(LoadAllEndToEnd, ASelectThatFailsShowsNoSummaryAndDeletesNothing) {
    AddItem(L"kept", L"id", L"7");
    AddRow(1, L"first");
    BSTR filter = SysAllocString(L"no_such_column = 1");
    VARIANT_BOOL ignore = VARIANT_FALSE;
    ASSERT_EQ(m_object->SetWhereFilter(&filter, &ignore, &ignore), S_OK);
    SysFreeString(filter);
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({kOptDelOutlookItem, kOptBlockDeleteConfirm});
    m_sink.calls.clear();
    EXPECT_NE(m_object->LoadAll(Folder()), S_OK);
    EXPECT_FALSE(Messages(kError).empty());
    EXPECT_EQ(Summary(), L"");
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"7", L"kept"}}));
}

TEST_P(LoadAllEndToEnd, WithConflictHandlingTheSelectRunsOnASecondConnectionThatIsClosedAfterwards) {
    m_link->Text(L"ConflictResolution", L"1,0,0");
    AddRow(1, L"first");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({});
    ASSERT_EQ(LoadAll(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}}));
    EXPECT_FALSE(Has(Messages(kWarning), L"Can't create second connection:"));
    for (const auto& text : Messages(kWarning))
        EXPECT_EQ(text.find(L"Can't create second connection:"), std::wstring::npos) << orv::WideToUtf8(text);
    ASSERT_EQ(LoadAll(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(ItemsByKey().size(), 1u);
}

TEST_P(LoadAllEndToEnd, AMailFoldersRowsBecomePostsOfClassNote) {
    ASSERT_NO_FATAL_FAILURE(UseFolder(orvtest::olrun::olMailItem, L"Mail"));
    AddRow(1, L"first");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({});
    ASSERT_EQ(LoadAll(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}}));
    oltest::Obj item = m_folder.obj(L"Items").obj(L"Item", {1L});
    EXPECT_EQ(item.text(L"MessageClass"), L"IPM.Note");
    ASSERT_EQ(LoadAll(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}}));
}

// A row whose item cannot be opened fails the run wherever it comes among the rows: the run
// ends with a failure and no success summary, and the other rows are loaded all the same.
TEST_P(LoadAllEndToEnd, ARowThatFailedFailsTheRunWhereverItComesAndTheOtherRowsStillLoad) {
    struct Case {
        const char* what;
        const wchar_t* linkedKey;  // the key of the one item there before the run (its open fails)
        Keyed after;
    } cases[] = {
        {"the first row fails", L"1", {{L"1", L"stale"}, {L"2", L"second"}}},
        {"the last row fails", L"2", {{L"1", L"first"}, {L"2", L"stale"}}},
    };
    int folders = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(UseFolder(orvtest::olrun::olTaskItem, (L"Rows" + std::to_wstring(++folders)).c_str()));
        Exec(L"DELETE FROM runs");
        AddRow(1, L"first");
        AddRow(2, L"second");
        AddItem(L"stale", L"id", c.linkedKey);
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        SetOptions({});
        m_sink.calls.clear();
        // The one open of an existing item the run makes fails.
        ASSERT_EQ(orvtest::olrun::test::FailNextCall(m_outlook.get(), L"GetItemFromID", E_FAIL), S_OK);
        EXPECT_TRUE(FAILED(m_object->LoadAll(Folder())));
        EXPECT_EQ(Summary(), L"");
        EXPECT_FALSE(Messages(kError).empty());
        EXPECT_EQ(ItemsByKey(), c.after);
        m_object->Disconnect();
    }
}

// A sink that cancels the run when a status text comes.
class CancellingSink : public orvtest::RecordingSink {
public:
    explicit CancellingSink(std::wstring at) : m_at(std::move(at)) {}
    STDMETHOD(Invoke)(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* info, UINT* error) override {
        const HRESULT hr = RecordingSink::Invoke(id, iid, lcid, flags, params, result, info, error);
        const auto& call = calls.back();
        if (id == DISPID_EVENT_SETSTATUSMESSAGE && !call.args.empty() && call.args[0].text == m_at) return E_ABORT;
        return hr;
    }

private:
    std::wstring m_at;
};

TEST_P(LoadAllEndToEnd, ACancelAmongTheRowsShowsNoSummaryDeletesNothingAndTheNextRunCompletesIt) {
    AddItem(L"old", L"id", L"9");  // its row is gone
    AddRow(1, L"first");
    AddRow(2, L"second");
    AddRow(3, L"third");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({kOptDelOutlookItem, kOptBlockDeleteConfirm});
    CancellingSink cancelling(L"Inserted: second");
    const DWORD cookie = orvtest::AdviseSink(m_object->GetUnknown(), cancelling);
    ASSERT_NE(cookie, 0u);
    EXPECT_EQ(m_object->LoadAll(Folder()), E_ABORT);
    AtlUnadvise(m_object->GetUnknown(), DIID__IItemholdEvents, cookie);
    for (const auto& call : cancelling.calls)
        if (call.id == DISPID_EVENT_SETMESSAGE && call.args.size() == 2) {
            EXPECT_EQ(call.args[1].text.rfind(L"->Successfully loaded", 0), std::wstring::npos);
        }
    // The item of the cancelled row goes again; nothing else is deleted.
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}, {L"9", L"old"}}));

    // The next run (after a new Connect) completes what the first left.
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({kOptDelOutlookItem, kOptBlockDeleteConfirm});
    ASSERT_EQ(LoadAll(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}, {L"2", L"second"}, {L"3", L"third"}}));
}

ORV_DB_SUITE(LoadAllEndToEnd);

}  // namespace
