// Two places on every driver where a run used to leave the folder and the table out of step:
// - an item without a stored key whose key fields find an existing row with the item's very
//   values is stored as "unchanged", and the row's key still goes onto the item (item
//   properties or key file), so that the next Load all updates that item instead of making a
//   second one for the row;
// - the delete-all pass of Load all runs only once the link's query is open: a filter the
//   database refuses fails the run with the driver's text and every item stays;
// - a run of a link whose runs are held by another (here: another thread holding the link's
//   lock, as another process would) ends at once with a message and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "framework/outlook/keycache.h"
#include "itemhold/runpoints.h"
#include "run_fixture.h"
#include "support/test_env.h"

namespace {

using Keyed = std::map<std::wstring, std::wstring>;

using itemhold::kOptBlockDeleteConfirm;
using itemhold::kOptDeleteAllBeforeLoadAll;

class RunWindows : public orvtest::RunTest {
protected:
    // A new folder and object for one case; with keyFile the link keeps its keys in a key file.
    void FreshFolder(const wchar_t* name, bool keyFile) {
        ASSERT_NO_FATAL_FAILURE(UseFolder(orvtest::olrun::olTaskItem, name));
        // The key column is also the item's Mileage field: an item without a stored key is
        // matched to its row by it.
        m_link->Field(L"Mileage", L"id", 4, 4, 1, 1);
        m_keyFile.clear();
        if (keyFile) {
            const std::wstring file = (orvtest::TestRoot() / (orv::WideToUtf8(name) + "_" + m_profile + ".ov")).wstring();
            m_link->Number(L"PrimKeyStoreType", 1);
            m_link->Text(L"PrimKeyFile", file.c_str());
            m_keyFile = file;
        }
        m_sink.calls.clear();
    }
    oltest::Obj AddTask(const wchar_t* subject, const wchar_t* mileage) {
        oltest::Obj item = m_folder.obj(L"Items").obj(L"Add");
        EXPECT_EQ(S_OK, item.put(L"Subject", subject));
        EXPECT_EQ(S_OK, item.put(L"Mileage", mileage));
        EXPECT_EQ(S_OK, item.call(L"Save"));
        return item;
    }
    // The item's stored key as the link keeps it: "names=values", "" without one.
    std::wstring StoredKey(const std::wstring& entryId, bool keyFile) {
        if (keyFile) {
            CMapEntry2KeyCache* cache = m_object->GetKeyStorage().GetCache();
            CPrimKeyCache entry;
            if (!cache || !cache->Lookup(entryId.c_str(), entry)) return L"";
            return std::wstring(entry.m_strKeyNames.GetString()) + L"=" + entry.m_strKeyValues.GetString();
        }
        for (const orvtest::RunItem& item : Items())
            if (item.entryId == entryId) return item.keyNames.empty() ? L"" : item.keyNames + L"=" + item.keyValues;
        return L"";
    }
    void SetWhereFilter(const wchar_t* text) {
        BSTR filter = SysAllocString(text);
        VARIANT_BOOL ignore = VARIANT_FALSE;
        ASSERT_EQ(m_object->SetWhereFilter(&filter, &ignore, &ignore), S_OK);
        SysFreeString(filter);
    }
    void SetOutlookFilter(const wchar_t* text) {
        BSTR filter = SysAllocString(text);
        ASSERT_EQ(m_object->SetOutlookFilter(&filter), S_OK);
        SysFreeString(filter);
    }
    size_t YesNoQuestions() const {
        size_t count = 0;
        for (const auto& call : m_sink.calls)
            if (call.id == DISPID_EVENT_YESNODLG) ++count;
        return count;
    }
    std::wstring m_keyFile;  // the key file of the case ("" for keys on the items)
    static std::string Joined(const std::vector<std::wstring>& texts) {
        std::wstring all;
        for (const auto& text : texts) all += text + L" | ";
        return orv::WideToUtf8(all);
    }
};

TEST_P(RunWindows, AnUnchangedRowFoundByTheItemsKeyFieldsLinksTheItemSoLoadAllMakesNoSecondItem) {
    struct Case {
        bool storeAll;
        bool keyFile;
    };
    int n = 0;
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.storeAll ? "Store all" : "Store item") + (c.keyFile ? ", key file" : ", on item"));
        Exec(L"DELETE FROM runs");
        AddRow(5, L"same");
        ASSERT_NO_FATAL_FAILURE(FreshFolder((L"Unchanged" + std::to_wstring(++n)).c_str(), c.keyFile));
        oltest::Obj task = AddTask(L"same", L"5");
        const std::wstring entryId = task.text(L"EntryID");
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        SetOptions({});
        ASSERT_EQ(StoredKey(entryId, c.keyFile), L"");

        const HRESULT stored = c.storeAll ? m_object->StoreAll(Folder()) : m_object->StoreItem(task.get(), FALSE);
        ASSERT_EQ(stored, S_OK) << Joined(Messages(kError));
        // The row kept its values: nothing was written to it, and the item now carries its key.
        EXPECT_TRUE(Has(StatusTexts(), L"Updated: same  (unchanged)")) << Joined(StatusTexts());
        EXPECT_TRUE(Messages(kError).empty()) << Joined(Messages(kError));
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM runs"), CString(L"1"));
        EXPECT_EQ(StoredKey(entryId, c.keyFile), L"id=5");

        // Stored again: the item holds the key, nothing changes.
        m_sink.calls.clear();
        ASSERT_EQ(m_object->StoreItem(task.get(), FALSE), S_OK) << Joined(Messages(kError));
        EXPECT_EQ(StoredKey(entryId, c.keyFile), L"id=5");

        m_sink.calls.clear();
        ASSERT_EQ(m_object->LoadAll(Folder()), S_OK) << Joined(Messages(kError));
        const auto items = Items();
        ASSERT_EQ(items.size(), 1u) << Joined(StatusTexts());
        EXPECT_EQ(items[0].entryId, entryId);
        EXPECT_EQ(items[0].subject, L"same");
        EXPECT_EQ(StoredKey(entryId, c.keyFile), L"id=5");
        EXPECT_FALSE(Has(StatusTexts(), L"Inserted: same")) << Joined(StatusTexts());
        EXPECT_EQ(m_object->Disconnect(), S_OK);
    }
}

TEST_P(RunWindows, LoadAllDeletesAllItemsOnlyOnceTheQueryIsOpen) {
    struct Case {
        bool outlookFilter;  // the scan through the restricted Items collection
        bool refused;        // a filter the database refuses
        bool asked;          // the question asked (else the confirmation is blocked)
    };
    int n = 0;
    for (const Case& c : {Case{false, true, false}, Case{true, true, false}, Case{false, true, true},
                          Case{false, false, false}, Case{true, false, false}, Case{false, false, true}}) {
        SCOPED_TRACE(std::string(c.outlookFilter ? "filtered scan" : "contents table") +
                     (c.refused ? ", refused filter" : ", good filter") + (c.asked ? ", asked" : ", not asked"));
        Exec(L"DELETE FROM runs");
        AddRow(1, L"first");
        AddRow(2, L"second");
        ASSERT_NO_FATAL_FAILURE(FreshFolder((L"DeleteAll" + std::to_wstring(++n)).c_str(), false));
        AddItem(L"old first", L"id", L"1");
        AddItem(L"by hand");
        SetWhereFilter(c.refused ? L"no_such_column = 1" : L"id > 0");
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        if (c.outlookFilter) SetOutlookFilter(L"[Subject] <> 'none'");
        if (c.asked)
            SetOptions({kOptDeleteAllBeforeLoadAll});
        else
            SetOptions({kOptDeleteAllBeforeLoadAll, kOptBlockDeleteConfirm});
        m_sink.calls.clear();

        const HRESULT hr = m_object->LoadAll(Folder());
        if (c.refused) {
            EXPECT_TRUE(FAILED(hr));
            EXPECT_NE(hr, E_ABORT);
            // The driver's text names the column it refused; nothing was asked or deleted.
            bool named = false;
            for (const auto& text : Messages(kError))
                if (text.find(L"no_such_column") != std::wstring::npos) named = true;
            EXPECT_TRUE(named) << Joined(Messages(kError));
            EXPECT_EQ(YesNoQuestions(), 0u);
            EXPECT_EQ(ItemsByKey(), (Keyed{{L"", L"by hand"}, {L"1", L"old first"}}));
            for (const auto& text : StatusTexts()) EXPECT_EQ(text.find(L"Outlook Items deleted"), std::wstring::npos);
        } else {
            EXPECT_EQ(hr, S_OK) << Joined(Messages(kError));
            EXPECT_EQ(YesNoQuestions(), c.asked ? 1u : 0u);
            EXPECT_TRUE(Has(StatusTexts(), L"2 Outlook Items deleted")) << Joined(StatusTexts());
            EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}, {L"2", L"second"}}));
            // The rows' progress runs over the row count again after the pass.
            ASSERT_FALSE(ProgressRanges().empty());
            EXPECT_EQ(ProgressRanges().back(), 2);
        }
        EXPECT_EQ(m_object->Disconnect(), S_OK);
    }
}

TEST_P(RunWindows, ARunOfALinkWhoseRunsAreHeldEndsAtOnceAndWritesNothing) {
    AddRow(1, L"row one");
    ASSERT_NO_FATAL_FAILURE(FreshFolder(L"Held", false));
    AddTask(L"item one", L"7");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({});

    // Another holder of the link's lock (a mutex belongs to its thread, as to another process).
    const std::wstring linkId = m_folder.text(L"EntryID");
    std::promise<void> taken, done;
    std::thread holder([&] {
        itemhold::CLinkRunLock lock;
        EXPECT_TRUE(lock.TryTake(linkId.c_str()));
        taken.set_value();
        done.get_future().wait();
    });
    taken.get_future().wait();

    const HRESULT refused = HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION);
    VARIANT none;
    VariantInit(&none);
    VARIANT keys;
    VariantInit(&keys);
    CStringArray keyTexts;
    keyTexts.Add(L"1");
    StringArrayToVariant(keyTexts, &keys);
    BSTR format = SysAllocString(L"id");
    m_sink.calls.clear();
    EXPECT_EQ(m_object->Load(Folder(), VARIANT_FALSE, VARIANT_FALSE), refused);
    EXPECT_EQ(m_object->Save(Folder(), VARIANT_FALSE), refused);
    EXPECT_EQ(m_object->LoadDBChanges(Folder(), &format, &keys, &none), refused);
    VARIANT ids;
    VariantInit(&ids);
    CStringArray idTexts;
    for (const orvtest::RunItem& item : Items()) idTexts.Add(item.entryId.c_str());
    StringArrayToVariant(idTexts, &ids);
    EXPECT_EQ(m_object->SavePerItem(Folder(), &ids, &none), refused);
    EXPECT_EQ(m_object->LoadPerItem(Folder(), &ids, VARIANT_FALSE), refused);
    SysFreeString(format);
    VariantClear(&keys);
    VariantClear(&ids);
    done.set_value();
    holder.join();

    const auto errors = Messages(kError);
    EXPECT_EQ(errors.size(), 5u) << Joined(errors);
    for (const auto& text : errors)
        EXPECT_EQ(text, L"Another synchronisation of this folder is running. This run has stopped and changed "
                        L"nothing; run it again when the other one has ended.");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM runs"), CString(L"1"));
    const auto items = Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].subject, L"item one");
    EXPECT_EQ(items[0].keyNames, L"");

    // Once the other run has ended the link runs again.
    m_sink.calls.clear();
    EXPECT_EQ(m_object->Load(Folder(), VARIANT_FALSE, VARIANT_FALSE), S_OK) << Joined(Messages(kError));
    EXPECT_EQ(m_object->Disconnect(), S_OK);
}

// A run of a link with a key file reads the keys another run wrote into the file since the
// object connected (a scheduled run beside a run by hand, in another process): it makes no
// second item for a row whose item the other run linked.
TEST_P(RunWindows, ARunReadsTheKeysAnotherRunOfTheLinkWroteSinceItsConnect) {
    AddRow(1, L"one");
    AddRow(2, L"two");
    ASSERT_NO_FATAL_FAILURE(FreshFolder(L"Written", true));
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({});
    // The other run: the item of row 1, its key written into the file.
    const std::wstring entryId = AddTask(L"one", L"1").text(L"EntryID");
    {
        CMapEntry2KeyCache other;
        BOOL opened = FALSE;
        CString error;
        ASSERT_TRUE(other.OpenKeyFileByName(m_keyFile.c_str(), FALSE, opened, error, TRUE))
            << orv::WideToUtf8(error.GetString());
        CPrimKeyCache entry(L"id", L"1", L"one");
        other.SetAt(entryId.c_str(), entry);
        ASSERT_TRUE(other.Close()) << orv::WideToUtf8(other.GetErrorText().GetString());
    }

    EXPECT_EQ(m_object->Load(Folder(), VARIANT_FALSE, VARIANT_FALSE), S_OK) << Joined(Messages(kError));
    EXPECT_EQ(Items().size(), 2u) << Joined(StatusTexts());
    EXPECT_EQ(StoredKey(entryId, true), L"id=1");
    EXPECT_EQ(m_object->Disconnect(), S_OK);
}

ORV_DB_SUITE(RunWindows);

}  // namespace
