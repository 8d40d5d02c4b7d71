// The keys a Store all inserted: a key is in the set once added, whatever its characters, and
// a set of a large folder's keys holds about their bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "itemhold/keytextset.h"

namespace {

using itemhold::CKeyTextSet;

TEST(KeyTextSetTest, HoldsWhatWasAddedAndNothingElse) {
    const std::vector<std::wstring> added = {L"id=1", L"id=10", L"", L"name=\u00e9t\u00e9\tcity=\u65e5",
                                             L"id=1 ", std::wstring(300, L'k')};
    const std::vector<std::wstring> absent = {L"id=2", L"ID=1", L"id=", L"name=ete\tcity=\u65e5",
                                              std::wstring(299, L'k')};
    CKeyTextSet set;
    for (const auto& key : absent) EXPECT_FALSE(set.Contains(CString(key.c_str())));
    for (const auto& key : added) set.Insert(CString(key.c_str()));
    set.Insert(L"id=1");  // again: still one
    EXPECT_EQ(set.GetSize(), added.size());
    for (const auto& key : added) EXPECT_TRUE(set.Contains(CString(key.c_str())));
    for (const auto& key : absent) EXPECT_FALSE(set.Contains(CString(key.c_str())));
    set.RemoveAll();
    EXPECT_EQ(set.GetSize(), 0u);
    EXPECT_EQ(set.HeldBytes(), 0u);
    EXPECT_FALSE(set.Contains(L"id=1"));
}

// Beyond the room reserved the set grows and keeps every key; 100,000 keys of a folder take a
// few dozen bytes each at most, where a map of texts took about 120.
TEST(KeyTextSetTest, GrowsBeyondItsRoomAndKeepsAFoldersKeysInAboutTheirBytes) {
    constexpr int kKeys = 100000;
    CKeyTextSet set;
    set.Reserve(1000);
    for (int i = 0; i < kKeys; ++i) set.Insert(CString((L"id=" + std::to_wstring(i * 3)).c_str()));
    EXPECT_EQ(set.GetSize(), static_cast<std::size_t>(kKeys));
    for (int i = 0; i < kKeys * 3; i += 7)
        EXPECT_EQ(set.Contains(CString((L"id=" + std::to_wstring(i)).c_str())), i % 3 == 0) << i;
    EXPECT_LE(set.HeldBytes(), static_cast<std::size_t>(kKeys) * 40);
}

}  // namespace
