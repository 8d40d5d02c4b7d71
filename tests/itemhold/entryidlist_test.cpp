// The run's change lists: every text comes back as it was added, in order, while an entry id
// costs about its binary size, and an entry id of the same store as the one before it only the
// bytes where the two differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "itemhold/entryidlist.h"

namespace {

using itemhold::CEntryIdList;

std::vector<std::wstring> EntryIdListTexts(const CEntryIdList& list) {
    CStringArray texts;
    texts.Add(L"left over");
    list.GetAll(texts);
    std::vector<std::wstring> out;
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) out.emplace_back(texts[i].GetString());
    return out;
}

// A hex entry id of `bytes` bytes, numbered.
CString EntryIdListHexId(int bytes, int number) {
    CString text;
    for (int i = 0; i < bytes; ++i) {
        CString pair;
        pair.Format(L"%02X", ((number >> (8 * (i % 4))) ^ i) & 0xFF);
        text += pair;
    }
    return text;
}

TEST(EntryIdListTest, GivesBackEveryTextAsAddedInOrder) {
    const std::vector<std::wstring> texts = {
        std::wstring(EntryIdListHexId(45, 7).GetString()),  // an entry id
        L"00FF10",
        L"00ff10",            // lower-case digits stay lower-case
        L"ABC",               // an odd count of digits
        L"",                  // an empty text
        L"not hex \u00e9\u4e2d",  // any other text
        std::wstring(EntryIdListHexId(300, 1).GetString()),  // longer than one length byte holds
    };
    CEntryIdList list;
    for (const auto& t : texts) {
        list.Add(CString(t.c_str()));
        EXPECT_EQ(std::wstring(list.GetLast().GetString()), t);
    }
    EXPECT_EQ(list.GetSize(), static_cast<INT_PTR>(texts.size()));
    EXPECT_EQ(EntryIdListTexts(list), texts);
}

// An entry id as a store makes them: 37 bytes of flags, provider and store, then the item's
// number in 8 bytes, low byte first.
CString EntryIdListStoreId(int store, unsigned long long number) {
    CString text;
    for (int i = 0; i < 37; ++i) {
        CString pair;
        pair.Format(L"%02X", (i < 4 ? 0 : store * 31 + i) & 0xFF);
        text += pair;
    }
    for (int i = 0; i < 8; ++i) {
        CString pair;
        pair.Format(L"%02X", static_cast<unsigned>((number >> (8 * i)) & 0xFF));
        text += pair;
    }
    return text;
}

// Each hex text is kept as where it differs from the hex text before it: texts that share a
// head, a tail, both, all of it or nothing with it, longer or shorter, with other texts between.
TEST(EntryIdListTest, GivesBackHexTextsToldAgainstTheOneBefore) {
    const std::vector<std::wstring> texts = {
        L"AABBCCDD", L"AABBCCDD",  // the same again
        L"AABB", L"AABBCCDDEE",    // shorter, then longer with the same head
        L"00BBCCDDEE", L"00EE",    // the same tail, a head and a tail that would overlap
        L"EE", L"EEEE", L"EEEEEE", L"EE",
        L"other text", L"EE00",    // told against the last hex text, not the text between
        std::wstring(EntryIdListStoreId(1, 255).GetString()),
        std::wstring(EntryIdListStoreId(1, 256).GetString()),   // a carry into the next byte
        std::wstring(EntryIdListStoreId(2, 256).GetString()),   // another store, the same number
        std::wstring(EntryIdListStoreId(1, 0xFFFFFFFFFFFFFFFFull).GetString()),
        L"12",
    };
    CEntryIdList list;
    for (const auto& t : texts) {
        list.Add(CString(t.c_str()));
        EXPECT_EQ(std::wstring(list.GetLast().GetString()), t);
    }
    EXPECT_EQ(EntryIdListTexts(list), texts);
}

// A run that adds every item of a large folder: the entry ids of one store cost a few bytes
// each (with the list's spare room), where the text of one takes 90 characters.
TEST(EntryIdListTest, KeepsEntryIdsOfOneStoreInAFewBytesEach) {
    constexpr int kItems = 100000;
    CEntryIdList list;
    for (int i = 0; i < kItems; ++i) list.Add(EntryIdListStoreId(3, 1000 + static_cast<unsigned long long>(i) * 7));
    EXPECT_LE(list.HeldBytes(), static_cast<std::size_t>(kItems) * 8 * 2);
    const std::vector<std::wstring> texts = EntryIdListTexts(list);
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(kItems));
    EXPECT_EQ(texts[0], std::wstring(EntryIdListStoreId(3, 1000).GetString()));
    EXPECT_EQ(texts[54321], std::wstring(EntryIdListStoreId(3, 1000 + 54321ull * 7).GetString()));
    EXPECT_EQ(texts.back(), std::wstring(EntryIdListStoreId(3, 1000 + (kItems - 1ull) * 7).GetString()));
}

TEST(EntryIdListTest, EmptyListGivesNoTextAndRemoveAllEmptiesIt) {
    CEntryIdList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(list.GetLast().IsEmpty());
    EXPECT_TRUE(EntryIdListTexts(list).empty());
    list.Add(L"0102");
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.HeldBytes(), 0u);
    EXPECT_TRUE(EntryIdListTexts(list).empty());
}

// A run over a large folder logs an entry id per item: the list holds about its bytes, not a
// text object per entry (45 bytes an entry id; at most twice that with the list's spare room).
TEST(EntryIdListTest, KeepsAnEntryIdInAboutItsBinarySize) {
    constexpr int kItems = 10000;
    CEntryIdList list;
    for (int i = 0; i < kItems; ++i) list.Add(EntryIdListHexId(45, i));
    EXPECT_LE(list.HeldBytes(), static_cast<std::size_t>(kItems) * 47 * 2);
    const std::vector<std::wstring> texts = EntryIdListTexts(list);
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(kItems));
    EXPECT_EQ(texts[1234], std::wstring(EntryIdListHexId(45, 1234).GetString()));
}

}  // namespace
