// CHashTable: a set of texts with exact keys and the order in which they were added.
#include <gtest/gtest.h>

#include "framework/data/hashtable.h"

namespace {

TEST(HashTable, SetOfExactTexts) {
    CHashTable set;
    EXPECT_EQ(set.GetHashTableSize(), 17u);
    EXPECT_FALSE(set.Contains(L"A"));
    EXPECT_TRUE(set.Add(L"T1"));
    EXPECT_TRUE(set.Add(L"t1"));
    EXPECT_TRUE(set.Add(L"T10"));
    EXPECT_FALSE(set.Add(L"T1"));  // once only
    EXPECT_TRUE(set.Contains(L"T1"));
    EXPECT_TRUE(set.Contains(L"t1"));
    EXPECT_FALSE(set.Contains(L"T"));
    EXPECT_FALSE(set.Contains(L"T1 "));
    ASSERT_EQ(set.GetKeys().GetSize(), 3);
    EXPECT_STREQ(set.GetKeys()[0], L"T1");
    EXPECT_STREQ(set.GetKeys()[2], L"T10");

    // entries set through the map are members but not keys
    set[L"X"] = 1;
    EXPECT_TRUE(set.Contains(L"X"));
    EXPECT_EQ(set.GetKeys().GetSize(), 3);

    set.RemoveAll();
    EXPECT_FALSE(set.Contains(L"T1"));
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(set.GetKeys().GetSize(), 0);
    EXPECT_TRUE(set.Add(L"T1"));
    EXPECT_EQ(set.GetHashTableSize(), 17u);

    CHashTable other(31, 4);
    EXPECT_EQ(other.GetHashTableSize(), 31u);
}

}  // namespace
