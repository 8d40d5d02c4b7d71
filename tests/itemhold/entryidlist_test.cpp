// The run's change lists: every text comes back as it was added, in order, while an entry id
// costs about its binary size.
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
