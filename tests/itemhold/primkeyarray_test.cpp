// Finding a row's item by its primary key: key texts from the items' own properties, from a
// key file and from the scan cache; what is read and what never is.
#include "itemhold/primkeyarray.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "framework/core/ovapp.h"
#include "framework/core/strhelpers.h"
#include "framework/outlook/mapiinit.h"
#include "framework/outlook/mapiinit_fixture.h"
#include "framework/outlook/olversion.h"
#include "itemhold/mapiitems.h"
#include "support/scoped_home.h"
#include "support/test_env.h"

namespace itemholdtest {
namespace {

using olkmapitest::Obj;

CStringArray Split(const wchar_t* text) {
    CStringArray items;
    SplitString(text, items, L"\t");
    return items;
}

// The entry id of the record found for a row, "-" when none.
std::wstring Found(itemhold::CPrimKeyArray& keys, const wchar_t* names, const wchar_t* values) {
    itemhold::CPrimKeyRecord* record = keys.MakeKey(Split(names), Split(values));
    return record ? std::wstring(record->EntryID().GetString()) : L"-";
}

TEST(PrimKeyArray, RowsFindItemsByKeyText) {
    struct Case {
        const wchar_t* columns;
        const wchar_t* itemNames;
        const wchar_t* itemValues;
        const wchar_t* rowNames;
        const wchar_t* rowValues;
        bool found;
    } cases[] = {
        {L"ID", L"ID", L"7", L"ID", L"7", true},
        {L"ID", L"ID", L"7", L"id", L"7", false},  // the key texts differ in case
        {L"ID", L"ID", L"7", L"ID", L"8", false},
        {L"ID", L"ID", L"abc", L"ID", L"ABC", false},
        {L"A\tB", L"A\tB", L"1\t2", L"A\tB", L"1\t2", true},
        {L"A\tB", L"B\tA", L"2\t1", L"A\tB", L"1\t2", true},  // stored in another order
        {L"A\tB", L"A\tB", L"1\t2", L"B\tA", L"2\t1", true},
        {L"A\tB", L"b\ta", L"2\t1", L"A\tB", L"1\t2", false},  // ordered, but the names keep their case
        {L"A\tB", L"a\tb", L"1\t2", L"a\tb", L"1\t2", true},
        {L"A\tB", L"A\tB", L"1\t2", L"A\tC", L"1\t2", false},  // not the key columns
        {L"A\tB", L"A\tB", L"1\t2", L"A", L"1", false},
        {L"A\tB\tC", L"C\tA\tB", L"3\t1\t2", L"B\tC\tA", L"2\t3\t1", true},
    };
    for (const Case& c : cases) {
        itemhold::CPrimKeyArray keys(nullptr, nullptr, L"", L"00AB");
        keys.SetKeyNames(c.columns);
        ASSERT_TRUE(keys.AddKey(c.itemNames, c.itemValues, L"E1", FALSE, FALSE)) << CStringA(c.itemNames).GetString();
        EXPECT_EQ(c.found ? L"E1" : L"-", Found(keys, c.rowNames, c.rowValues))
            << CStringA(c.columns).GetString() << " / " << CStringA(c.rowNames).GetString();
    }
}

// A folder's worth of keys: sized before the first key, every key still found; sizing again
// once keys are in changes nothing.
TEST(PrimKeyArray, AFolderOfKeysSizedBeforehandFindsEveryOne) {
    itemhold::CPrimKeyArray keys(nullptr, nullptr, L"", L"00AB");
    keys.SetKeyNames(L"ID");
    constexpr LONG kItems = 5000;
    keys.ExpectItems(kItems);
    EXPECT_GT(keys.GetHashTableSize(), static_cast<UINT>(kItems));
    for (LONG i = 1; i <= kItems; ++i) {
        const CString value = std::to_wstring(i).c_str();
        ASSERT_TRUE(keys.AddKey(L"ID", value, L"E" + value, FALSE, FALSE));
    }
    keys.ExpectItems(2 * kItems);
    EXPECT_EQ(kItems, keys.GetCount());
    for (LONG i = 1; i <= kItems; i += 499)
        EXPECT_EQ(L"E" + std::to_wstring(i), Found(keys, L"ID", std::to_wstring(i).c_str()));
    EXPECT_EQ(L"-", Found(keys, L"ID", L"0"));
}

TEST(PrimKeyArray, KeyTextsOfOneAndSeveralColumns) {
    itemhold::CPrimKeyArray one(nullptr, nullptr, L"", L"00AB");
    one.SetKeyNames(L"ID");
    ASSERT_TRUE(one.AddKey(L"ID", L"42", L"E1", FALSE, FALSE));
    void* record = nullptr;
    EXPECT_TRUE(one.Lookup(L"ID42", record));
    itemhold::CPrimKeyArray two(nullptr, nullptr, L"", L"00AB");
    two.SetKeyNames(L"ID\tRegion");
    ASSERT_TRUE(two.AddKey(L"Region\tID", L"N\t7", L"E1", FALSE, FALSE));
    EXPECT_TRUE(two.Lookup(L"ID\tRegion7\tN", record));
    EXPECT_EQ(1, two.GetCount());
    EXPECT_EQ(0, static_cast<itemhold::CPrimKeyRecord*>(record)->m_mark);
}

TEST(PrimKeyArray, KeysThatDoNotFitOrRepeatAreRefusedOrPutAside) {
    struct Case {
        const wchar_t* names;
        const wchar_t* values;
    } misfits[] = {
        {L"ID\tRegion", L"7"},            // counts differ
        {L"", L""},                       // nothing stored
        {L"ID", L"7"},                    // fewer than the key columns
        {L"ID\tCountry", L"7\tN"},        // not the key columns
        {L"ID\tID", L"8\tN"},             // one key column twice, the other not at all
        {L"Region\tRegion", L"8\tN"},
        {L"ID\tRegion", L"7\tN"},         // the key of the first item again
    };
    itemhold::CPrimKeyArray refusing(nullptr, nullptr, L"", L"00AB");
    refusing.SetKeyNames(L"ID\tRegion");
    ASSERT_TRUE(refusing.AddKey(L"ID\tRegion", L"7\tN", L"E0", FALSE, FALSE));
    for (const Case& c : misfits) EXPECT_FALSE(refusing.AddKey(c.names, c.values, L"E9", FALSE, FALSE));
    EXPECT_EQ(1, refusing.GetCount());
    CString names, values;
    EXPECT_FALSE(refusing.LookupKeys(L"E9", names, values));  // refused items are not cached either

    // Allowed: each goes under a placeholder text no row makes; the first item keeps its key.
    itemhold::CPrimKeyArray keeping(nullptr, nullptr, L"", L"00AB");
    keeping.SetKeyNames(L"ID\tRegion");
    ASSERT_TRUE(keeping.AddKey(L"ID\tRegion", L"7\tN", L"E0", TRUE, FALSE));
    int n = 1;
    for (const Case& c : misfits) {
        CString placeholder;
        placeholder.Format(L"HWPRIMNAMES%d $\t", n);
        const CString entry = CString(L"E") + std::to_wstring(n).c_str();
        ASSERT_TRUE(keeping.AddKey(c.names, c.values, entry, TRUE, FALSE));
        void* record = nullptr;
        ASSERT_TRUE(keeping.Lookup(placeholder, record)) << CStringA(placeholder).GetString();
        EXPECT_STREQ(entry, static_cast<itemhold::CPrimKeyRecord*>(record)->EntryID());
        ++n;
    }
    EXPECT_EQ(L"E0", Found(keeping, L"ID\tRegion", L"7\tN"));
}

TEST(PrimKeyArray, AddedKeysAreCachedUnlessTheyCameFromTheCache) {
    itemhold::CPrimKeyArray keys(nullptr, nullptr, L"", L"00AB");
    keys.SetKeyNames(L"ID\tRegion");
    ASSERT_TRUE(keys.AddKey(L"Region\tID", L"N\t7", L"E1", FALSE, FALSE));
    ASSERT_TRUE(keys.AddKey(L"ID\tRegion", L"8\tS", L"E2", FALSE, TRUE));
    CString names = L"-", values = L"-";
    ASSERT_TRUE(keys.LookupKeys(L"E1", names, values));
    EXPECT_STREQ(L"Region\tID", names);  // as the item holds them
    EXPECT_STREQ(L"N\t7", values);
    names = values = L"-";
    EXPECT_FALSE(keys.LookupKeys(L"E2", names, values));
    EXPECT_FALSE(keys.LookupKeys(L"e1", names, values));
    EXPECT_STREQ(L"-", names);
    EXPECT_STREQ(L"-", values);
    // A later item of the same entry id replaces the cached texts.
    ASSERT_TRUE(keys.AddKey(L"ID\tRegion", L"9\tW", L"E1", FALSE, FALSE));
    ASSERT_TRUE(keys.LookupKeys(L"E1", names, values));
    EXPECT_STREQ(L"9\tW", values);
}

// The record keeps an entry id in one byte per character only when that loses nothing.
TEST(PrimKeyArray, RecordsGiveBackTheEntryIdAsItWasAdded) {
    itemhold::CPrimKeyArray keys(nullptr, nullptr, L"", L"00AB");
    keys.SetKeyNames(L"ID");
    // (hex of whole bytes is kept as its bytes: lower case, odd lengths and other text as given)
    const wchar_t* ids[] = {L"00FF10AB", L"", L"E\u00e9\u4e2d", L"A\U0001F600", L"00ff10ab", L"0AB",
                            L"00FF10Ab", L"00FG", L"0123456789ABCDEF"};
    const int count = static_cast<int>(std::size(ids));
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(keys.AddKey(L"ID", std::to_wstring(i).c_str(), ids[i], FALSE, TRUE));
    for (int i = 0; i < count; ++i) EXPECT_EQ(Found(keys, L"ID", std::to_wstring(i).c_str()), ids[i]) << i;
}

// Over the emulated store: the scan of a folder through the item module's CMAPIItems.
// Each test has a home of its own: the settings it writes (ScanCache) and its files are gone
// with it.
class PrimKeyScanTest : public olkmapitest::MapiFolderTest {
protected:
    PrimKeyScanTest() : MapiFolderTest(L"ItemholdKeysTest") {}
    void SetUp() override {
        m_home = std::make_unique<orvtest::ScopedHome>("primkeyscan");
        MapiFolderTest::SetUp();
    }
    void TearDown() override {
        MapiFolderTest::TearDown();
        m_home.reset();
    }
    // A new contacts folder with one saved contact per key; the keys are stored on the items
    // (names, values) unless names is null. Entry ids in `ids`.
    Obj KeyedFolder(const std::vector<std::pair<const wchar_t*, const wchar_t*>>& keys, std::vector<std::wstring>& ids) {
        Obj folder = ContactsFolder(static_cast<int>(keys.size()), &ids);
        itemhold::CMAPIItems items;
        items.AllocItems(folder.get(), TRUE);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!keys[i].first) continue;
            for (ULONG r = 0; r < items.GetRowCount(); ++r) {
                CString id;
                if (items.GetRowEntryIDText(r, id) && id == ids[i].c_str()) {
                    EXPECT_TRUE(items.SetRowKeys(r, keys[i].first, keys[i].second));
                }
            }
        }
        return folder;
    }
    std::unique_ptr<itemhold::CPrimKeyArray> NewArray(const Obj& folder, const CMapEntry2KeyCache* keyFile = nullptr) {
        return std::make_unique<itemhold::CPrimKeyArray>(keyFile, folder.get(), folder.text(L"StoreID").c_str(),
                                                         folder.text(L"EntryID").c_str());
    }
    // Scans the folder as a load does: every row's keys (through the array as scan cache).
    void Scan(const Obj& folder, itemhold::CPrimKeyArray& keys, int* fromCacheCount = nullptr) {
        itemhold::CMAPIItems items;
        items.AllocItems(folder.get(), TRUE);
        for (ULONG r = 0; r < items.GetRowCount(); ++r) {
            CString id, names, values;
            BOOL fromCache = FALSE;
            if (!items.GetRowKeys(r, id, names, values, &keys, &fromCache)) continue;
            if (fromCache && fromCacheCount) ++*fromCacheCount;
            keys.AddKey(names, values, id, FALSE, fromCache);
        }
    }
    // Writes a key-cache file with the given entries (entry id -> names, values).
    void WriteKeyFile(const CString& path, const std::vector<std::tuple<std::wstring, const wchar_t*, const wchar_t*>>& entries) {
        CMapEntry2KeyCache file;
        file.SetKeyFileName(path);
        for (const auto& [id, names, values] : entries) {
            CPrimKeyCache entry(names, values, L"");
            file.SetAt(id.c_str(), entry);
        }
        ASSERT_TRUE(file.Write()) << CStringA(file.GetErrorText()).GetString();
        file.SetKeyFileName(L"");
    }
    void SetScanCache(int value) { m_app->WriteProfileInt(L"Settings", L"ScanCache", value); }
    static std::string Bytes(const CString& path) {
        std::ifstream in(std::string(CStringA(path).GetString()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::unique_ptr<orvtest::ScopedHome> m_home;
};

TEST_F(PrimKeyScanTest, ItemsFoundByTheKeysTheyCarry) {
    std::vector<std::wstring> ids;
    Obj folder = KeyedFolder({{L"ID\tRegion", L"7\tN"}, {L"Region\tID", L"S\t8"}, {nullptr, nullptr}}, ids);
    auto keys = NewArray(folder);
    keys->SetKeyNames(L"ID\tRegion");
    Scan(folder, *keys);
    EXPECT_EQ(2, keys->GetCount());
    EXPECT_EQ(ids[0], Found(*keys, L"ID\tRegion", L"7\tN"));
    EXPECT_EQ(ids[1], Found(*keys, L"Region\tID", L"S\t8"));
    EXPECT_EQ(L"-", Found(*keys, L"ID\tRegion", L"7\tn"));
    EXPECT_EQ(L"-", Found(*keys, L"id\tregion", L"7\tN"));
    EXPECT_TRUE(keys->GetScanCacheFile().IsEmpty());  // ScanCache is off
}

TEST_F(PrimKeyScanTest, ScanCacheAnswersForTheItemsItKnows) {
    std::vector<std::wstring> ids;
    Obj folder = KeyedFolder({{L"ID", L"7"}, {nullptr, nullptr}}, ids);
    const CString file = itemhold::CPrimKeyArray::ScanCacheFileName(folder.text(L"EntryID").c_str());
    ASSERT_FALSE(file.IsEmpty());
    // The cache knows the second item (its properties carry nothing) and holds an old key of
    // the first one: the cache wins for both.
    WriteKeyFile(file, {{ids[0], L"ID", L"5"}, {ids[1], L"ID", L"6"}});
    const std::string before = Bytes(file);
    SetScanCache(1);
    {
        auto keys = NewArray(folder);
        EXPECT_STREQ(file, keys->GetScanCacheFile());
        keys->SetKeyNames(L"ID");
        int fromCache = 0;
        Scan(folder, *keys, &fromCache);
        EXPECT_EQ(2, fromCache);
        EXPECT_EQ(ids[0], Found(*keys, L"ID", L"5"));
        EXPECT_EQ(ids[1], Found(*keys, L"ID", L"6"));
        EXPECT_EQ(L"-", Found(*keys, L"ID", L"7"));
        // Items the cache does not know are added in memory only.
        ASSERT_TRUE(keys->AddKey(L"ID", L"99", L"FFEE", FALSE, FALSE));
    }
    EXPECT_EQ(before, Bytes(file));  // never written
}

TEST_F(PrimKeyScanTest, ScanCacheIsNotReadWhenOffOrWithAKeyFile) {
    std::vector<std::wstring> ids;
    Obj folder = KeyedFolder({{L"ID", L"7"}}, ids);
    const CString scanFile = itemhold::CPrimKeyArray::ScanCacheFileName(folder.text(L"EntryID").c_str());
    WriteKeyFile(scanFile, {{ids[0], L"ID", L"5"}});

    // ScanCache not 1.
    for (int setting : {0, 2}) {
        SetScanCache(setting);
        auto keys = NewArray(folder);
        keys->SetKeyNames(L"ID");
        CString names, values;
        EXPECT_FALSE(keys->LookupKeys(ids[0].c_str(), names, values)) << setting;
        Scan(folder, *keys);
        EXPECT_EQ(ids[0], Found(*keys, L"ID", L"7")) << setting;
    }

    // A key file attached: its entries are the link's keys; the scan cache stays unread.
    SetScanCache(1);
    orvtest::TempDir dir("keys");
    const CString keyPath = CString((dir.str() + "/link.ov").c_str());
    WriteKeyFile(keyPath, {{ids[0], L"ID", L"8"}});
    CMapEntry2KeyCache keyFile;
    keyFile.SetKeyFileName(keyPath);
    ASSERT_TRUE(keyFile.Read(TRUE));
    auto keys = NewArray(folder, &keyFile);
    keys->SetKeyNames(L"ID");
    EXPECT_TRUE(keys->GetScanCacheFile().IsEmpty());
    CString names, values;
    EXPECT_FALSE(keys->LookupKeys(ids[0].c_str(), names, values));
    // The session enters the key file's entries as they are, not into the scan cache.
    CPrimKeyCache entry;
    ASSERT_TRUE(keyFile.Lookup(ids[0].c_str(), entry));
    ASSERT_TRUE(keys->AddKey(entry.m_strKeyNames, entry.m_strKeyValues, ids[0].c_str(), FALSE, TRUE));
    EXPECT_EQ(ids[0], Found(*keys, L"ID", L"8"));
    EXPECT_EQ(L"-", Found(*keys, L"ID", L"5"));
    EXPECT_FALSE(keys->LookupKeys(ids[0].c_str(), names, values));
}

TEST_F(PrimKeyScanTest, MissingScanCacheIsNotCreated) {
    std::vector<std::wstring> ids;
    Obj folder = KeyedFolder({{L"ID", L"7"}}, ids);
    const CString file = itemhold::CPrimKeyArray::ScanCacheFileName(folder.text(L"EntryID").c_str());
    SetScanCache(1);
    {
        auto keys = NewArray(folder);
        keys->SetKeyNames(L"ID");
        Scan(folder, *keys);
        EXPECT_EQ(ids[0], Found(*keys, L"ID", L"7"));
        CString names, values;
        ASSERT_TRUE(keys->LookupKeys(ids[0].c_str(), names, values));  // entered by the scan
    }
    EXPECT_FALSE(std::filesystem::exists(std::string(CStringA(file).GetString())));
    EXPECT_FALSE(std::filesystem::exists(std::string(CStringA(file + L"T").GetString())));
}

TEST(PrimKeyArrayFile, OnlyHexEntryIdsNameAScanCacheFile) {
    const CString file = itemhold::CPrimKeyArray::ScanCacheFileName(L"00AbCD");
    ASSERT_GE(file.GetLength(), 10);
    EXPECT_STREQ(L"00AbCD.ov", file.Right(9));
    for (const wchar_t* bad : {L"", L"../00AB", L"00AB/..", L"00 AB"})
        EXPECT_TRUE(itemhold::CPrimKeyArray::ScanCacheFileName(bad).IsEmpty()) << CStringA(bad).GetString();
    EXPECT_TRUE(itemhold::CPrimKeyArray::ScanCacheFileName(nullptr).IsEmpty());
}

}  // namespace
}  // namespace itemholdtest
