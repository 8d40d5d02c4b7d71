#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/collections.h"

namespace {

// Runs f and reports whether it threw the invalid-argument exception (deleted afterwards).
bool ThrowsInvalidArg(const std::function<void()>& f) {
    try {
        f();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return false;
}

template <class MAP, class KEY, class VALUE>
std::vector<KEY> Keys(const MAP& map) {
    std::vector<KEY> keys;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        KEY k{};
        VALUE v{};
        map.GetNextAssoc(pos, k, v);
        keys.push_back(k);
    }
    return keys;
}

}  // namespace

// ---------------------------------------------------------------- arrays

TEST(CArrayTest, BasicOperationsKeepOrderAndValues) {
    CArray<int, int> a;
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetUpperBound(), -1);
    EXPECT_EQ(a.Add(1), 0);
    EXPECT_EQ(a.Add(2), 1);
    a.InsertAt(1, 9, 3);  // 1 9 9 9 2
    ASSERT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[3], 9);
    EXPECT_EQ(a[4], 2);
    a.RemoveAt(1, 2);  // 1 9 2
    ASSERT_EQ(a.GetCount(), 3);
    EXPECT_EQ(a.GetAt(1), 9);
    a.SetAtGrow(5, 7);  // 1 9 2 0 0 7
    ASSERT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[3], 0);
    EXPECT_EQ(a[5], 7);
    a.ElementAt(0) = 42;
    EXPECT_EQ(a.GetData()[0], 42);
    a.InsertAt(8, 5);  // beyond the end: grows, gap value-initialised
    ASSERT_EQ(a.GetSize(), 9);
    EXPECT_EQ(a[6], 0);
    EXPECT_EQ(a[8], 5);

    CArray<int, int> b;
    b.Add(100);
    EXPECT_EQ(b.Append(a), 1);
    EXPECT_EQ(b.GetSize(), 10);
    EXPECT_EQ(b[1], 42);
    b.InsertAt(0, &b);  // inserting an array into itself doubles it
    EXPECT_EQ(b.GetSize(), 20);
    EXPECT_EQ(b[10], 100);
    b.Copy(a);
    EXPECT_EQ(b.GetSize(), a.GetSize());
    b.SetSize(2, 16);
    EXPECT_EQ(b.GetSize(), 2);
    b.RemoveAll();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetData(), nullptr);
}

TEST(CArrayTest, AddOfOwnElementSurvivesGrowth) {
    CStringArray a;
    a.Add(L"first");
    for (int i = 0; i < 100; ++i) a.Add(a[0]);  // the argument lives in the array
    EXPECT_EQ(a.GetSize(), 101);
    EXPECT_EQ(a[100], L"first");
    a.InsertAt(0, a[50], 2);
    EXPECT_EQ(a[1], L"first");
}

TEST(CArrayTest, OutOfRangeThrowsInvalidArgument) {
    CStringArray a;
    a.Add(L"x");
    a.Add(L"y");
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"GetAt(-1)", [&] { a.GetAt(-1); }},
        {"GetAt(size)", [&] { a.GetAt(2); }},
        {"operator[] size", [&] { (void)a[2]; }},
        {"ElementAt(5)", [&] { a.ElementAt(5); }},
        {"SetAt(2)", [&] { a.SetAt(2, L"z"); }},
        {"SetSize(-1)", [&] { a.SetSize(-1); }},
        {"SetAtGrow(-1)", [&] { a.SetAtGrow(-1, L"z"); }},
        {"InsertAt(-1)", [&] { a.InsertAt(-1, L"z"); }},
        {"RemoveAt(-1)", [&] { a.RemoveAt(-1); }},
        {"RemoveAt(2)", [&] { a.RemoveAt(2); }},
        {"RemoveAt(1, 2)", [&] { a.RemoveAt(1, 2); }},
        {"RemoveAt(0, -1)", [&] { a.RemoveAt(0, -1); }},
    };
    for (const auto& [name, f] : cases) EXPECT_TRUE(ThrowsInvalidArg(f)) << name;
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[1], L"y");
    const CStringArray& c = a;
    EXPECT_TRUE(ThrowsInvalidArg([&] { (void)c[7]; }));
}

TEST(CArrayTest, NamedArraysHaveTheirRuntimeClassAndElementTypes) {
    CWordArray w;
    w.Add(0xFFFF);
    EXPECT_EQ(w[0], 0xFFFF);
    CDWordArray d;
    d.Add(0xFFFFFFFFu);
    EXPECT_EQ(d[0], 0xFFFFFFFFu);
    CByteArray b;
    b.SetSize(3);
    EXPECT_EQ(b[2], 0);
    CUIntArray u;
    u.Add(7);
    CPtrArray p;
    p.Add(&u);
    EXPECT_EQ(p[0], &u);
    CObArray o;
    o.Add(&w);
    EXPECT_TRUE(o[0]->IsKindOf(RUNTIME_CLASS(CWordArray)));
    EXPECT_STREQ(w.GetRuntimeClass()->m_lpszClassName, "CWordArray");
    EXPECT_STREQ(RUNTIME_CLASS(CStringArray)->m_lpszClassName, "CStringArray");
    EXPECT_TRUE(o.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(o.IsKindOf(RUNTIME_CLASS(CPtrArray)));
}

// ---------------------------------------------------------------- lists

TEST(CListTest, PositionsWalkAndEditTheList) {
    CStringList l;
    EXPECT_EQ(l.GetHeadPosition(), nullptr);
    l.AddTail(L"b");
    l.AddHead(L"a");
    POSITION posC = l.AddTail(L"c");
    l.InsertBefore(posC, L"b2");
    l.InsertAfter(posC, L"d");
    ASSERT_EQ(l.GetCount(), 5);

    std::vector<std::wstring> forward;
    for (POSITION pos = l.GetHeadPosition(); pos != nullptr;) forward.push_back(l.GetNext(pos).GetString());
    EXPECT_EQ(forward, (std::vector<std::wstring>{L"a", L"b", L"b2", L"c", L"d"}));
    std::vector<std::wstring> backward;
    for (POSITION pos = l.GetTailPosition(); pos != nullptr;) backward.push_back(l.GetPrev(pos).GetString());
    EXPECT_EQ(backward, (std::vector<std::wstring>{L"d", L"c", L"b2", L"b", L"a"}));

    POSITION found = l.Find(L"b2");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(l.GetAt(found), L"b2");
    l.SetAt(found, L"B");
    EXPECT_EQ(l.Find(L"b2"), nullptr);
    EXPECT_EQ(l.Find(L"a", l.GetHeadPosition()), nullptr);  // search starts after the head
    EXPECT_EQ(l.GetAt(l.FindIndex(2)), L"B");
    EXPECT_EQ(l.FindIndex(5), nullptr);
    EXPECT_EQ(l.FindIndex(-1), nullptr);
    l.RemoveAt(found);
    EXPECT_EQ(l.RemoveHead(), L"a");
    EXPECT_EQ(l.RemoveTail(), L"d");
    EXPECT_EQ(l.GetHead(), L"b");
    EXPECT_EQ(l.GetTail(), L"c");
    l.RemoveAll();
    EXPECT_TRUE(l.IsEmpty());
}

TEST(CListTest, EmptyListAndNullPositionThrowInvalidArgument) {
    CPtrList l;
    int x = 0;
    POSITION null = nullptr;
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.GetHead(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.GetTail(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.RemoveHead(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.RemoveTail(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.GetNext(null); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.GetPrev(null); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.GetAt(nullptr); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.RemoveAt(nullptr); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.SetAt(nullptr, &x); }));
    // NULL means head / tail for the insertions.
    l.InsertBefore(nullptr, &x);
    l.InsertAfter(nullptr, nullptr);
    EXPECT_EQ(l.GetHead(), &x);
    EXPECT_EQ(l.GetTail(), nullptr);
    CObList o;
    CStringArray element;
    o.AddTail(&element);
    EXPECT_EQ(o.Find(&element), o.GetHeadPosition());
    EXPECT_TRUE(ThrowsInvalidArg([&] { o.AddTail(&o); }));  // a list appended to itself
}

// ---------------------------------------------------------------- maps

// 16-bit keys: bucket = (16807 * k) % 17, i.e. 11k mod 17. Buckets of the keys used:
// 17 -> 0, 34 -> 0, 51 -> 0, 5 -> 4, 2 -> 5, 4 -> 10, 1 -> 11, 18 -> 11, 3 -> 16.
TEST(CMapTest, WordKeysIterateByBucketNewestFirst) {
    CMap<WORD, WORD, CString, LPCTSTR> m;
    EXPECT_FALSE(m.IsHashTableAllocated());
    for (WORD k : {1, 2, 3, 4, 5, 17, 34, 18}) m[k] = CString(std::to_wstring(k).c_str());
    EXPECT_TRUE(m.IsHashTableAllocated());
    EXPECT_EQ(m.GetHashTableSize(), 17u);
    EXPECT_EQ((Keys<decltype(m), WORD, CString>(m)), (std::vector<WORD>{34, 17, 5, 2, 4, 18, 1, 3}));

    EXPECT_TRUE(m.RemoveKey(17));
    EXPECT_FALSE(m.RemoveKey(17));
    m.SetAt(51, L"51");
    EXPECT_EQ((Keys<decltype(m), WORD, CString>(m)), (std::vector<WORD>{51, 34, 5, 2, 4, 18, 1, 3}));
    m.SetAt(17, L"again");
    m.SetAt(34, L"replaced");  // replacing keeps the entry's place
    EXPECT_EQ((Keys<decltype(m), WORD, CString>(m)), (std::vector<WORD>{17, 51, 34, 5, 2, 4, 18, 1, 3}));
    CString v;
    EXPECT_TRUE(m.Lookup(34, v));
    EXPECT_EQ(v, L"replaced");
    EXPECT_FALSE(m.Lookup(99, v));
}

// Text keys: h = h*33 + c over UTF-16 units. "" -> 0, "ab" -> 1, "a" -> 12, "b" -> 13,
// "c" -> 14, "A" -> 14, "ba" -> 16, U+1F600 (units D83D DE00) -> 13.
TEST(CMapTest, TextKeysIterateByBucketNewestFirst) {
    CMapStringToString m;
    for (const wchar_t* k : {L"c", L"A", L"a", L"b", L"ab", L"ba", L""}) m.SetAt(k, k);
    EXPECT_EQ((Keys<CMapStringToString, CString, CString>(m)),
              (std::vector<CString>{L"", L"ab", L"a", L"b", L"A", L"c", L"ba"}));
    m.SetAt(L"\U0001F600", L"smile");  // same bucket as "b", newer
    EXPECT_EQ((Keys<CMapStringToString, CString, CString>(m)),
              (std::vector<CString>{L"", L"ab", L"a", L"\U0001F600", L"b", L"A", L"c", L"ba"}));
    EXPECT_TRUE(m.RemoveKey(L"A"));
    EXPECT_FALSE(m.RemoveKey(L"a "));  // keys compare exactly
    EXPECT_EQ((Keys<CMapStringToString, CString, CString>(m)),
              (std::vector<CString>{L"", L"ab", L"a", L"\U0001F600", L"b", L"c", L"ba"}));
    CString v;
    EXPECT_TRUE(m.Lookup(L"\U0001F600", v));
    EXPECT_EQ(v, L"smile");
    EXPECT_FALSE(m.Lookup(L"C", v));
}

TEST(CMapTest, HashFunctionsMatchTheFrameworkFormulas) {
    EXPECT_EQ(HashKey<WORD>(1), 16807u);
    EXPECT_EQ(HashKey<WORD>(65535), 16807u * 65535u);
    // Above 127772 the generator step applies: 200000 = 127773 + 72227.
    EXPECT_EQ(HashKey<DWORD>(200000), 16807u * 72227u - 2836u);
    EXPECT_EQ(HashKey<int>(-1), static_cast<UINT>(2147483647 - 16807));
    EXPECT_EQ(HashKey<LPCTSTR>(L"ab"), 97u * 33u + 98u);
    EXPECT_EQ(HashKey<LPCTSTR>(L"\U0001F600"), 0xD83Du * 33u + 0xDE00u);
    EXPECT_EQ(HashKey<LPCSTR>("\xE9"), static_cast<UINT>(-23));  // bytes hash as signed chars
}

TEST(CMapTest, SubscriptInsertsEmptyValueAndRemoveAllFrees) {
    CMap<WORD, WORD, WORD, WORD> m;
    EXPECT_EQ(m[5], 0);
    EXPECT_EQ(m.GetCount(), 1);
    CMapStringToOb ob;
    EXPECT_EQ(ob[L"k"], nullptr);
    CMapStringToString ss;
    EXPECT_TRUE(ss[L"k"].IsEmpty());

    CMap<WORD, WORD, CString, LPCTSTR> big;
    for (WORD k = 0; k < 10; ++k) big[k] = L"v";
    EXPECT_EQ(big.GetBlockCount(), 1);  // entries come in blocks of 10
    big[10] = L"v";
    EXPECT_EQ(big.GetBlockCount(), 2);
    big.RemoveAll();
    EXPECT_EQ(big.GetCount(), 0);
    EXPECT_FALSE(big.IsHashTableAllocated());
    EXPECT_EQ(big.GetBlockCount(), 0);
    EXPECT_EQ(big.GetStartPosition(), nullptr);

    // Removing the last entry frees everything too; the table size is kept.
    CMapWordToPtr w;
    w.InitHashTable(7);
    EXPECT_TRUE(w.IsHashTableAllocated());
    w[3] = &w;
    EXPECT_TRUE(w.RemoveKey(3));
    EXPECT_FALSE(w.IsHashTableAllocated());
    EXPECT_EQ(w.GetBlockCount(), 0);
    w[3] = nullptr;
    EXPECT_EQ(w.GetHashTableSize(), 7u);
    EXPECT_TRUE(ThrowsInvalidArg([&] { w.InitHashTable(31); }));  // not while it holds entries
}

// A map filled with many entries is sized first: a prime table a quarter above the count,
// allocated at the first insertion; never smaller than it is, never while it holds entries.
TEST(CMapTest, ExpectCountSizesAnEmptyMapForItsEntries) {
    EXPECT_EQ(HashTableSizeFor(0), 17u);
    EXPECT_EQ(HashTableSizeFor(-5), 17u);
    for (INT_PTR n : {1, 100, 10000, 100000}) {
        const UINT size = HashTableSizeFor(n);
        EXPECT_GE(size, static_cast<UINT>(n + n / 4)) << n;
        for (UINT d = 2; d * d <= size; ++d) EXPECT_NE(size % d, 0u) << n;
    }
    CMapStringToString keys;
    keys.ExpectCount(10000);
    EXPECT_EQ(keys.GetHashTableSize(), HashTableSizeFor(10000));
    EXPECT_FALSE(keys.IsHashTableAllocated());
    keys.ExpectCount(10);  // never smaller
    EXPECT_EQ(keys.GetHashTableSize(), HashTableSizeFor(10000));
    keys[L"a"] = L"1";
    keys.ExpectCount(50000);  // not while it holds entries
    EXPECT_EQ(keys.GetHashTableSize(), HashTableSizeFor(10000));
    keys.RemoveAll();
    keys.ExpectCount(50000);
    EXPECT_EQ(keys.GetHashTableSize(), HashTableSizeFor(50000));
}

TEST(CMapTest, OtherTableSizeAndFreeListReuse) {
    CMap<int, int, int, int> m(4);
    m.InitHashTable(3, FALSE);
    EXPECT_FALSE(m.IsHashTableAllocated());
    for (int k = 0; k < 12; ++k) m[k] = k * 10;
    EXPECT_EQ(m.GetBlockCount(), 3);
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(m.RemoveKey(k));
    for (int k = 100; k < 106; ++k) m[k] = k;  // reuses the freed entries
    EXPECT_EQ(m.GetBlockCount(), 3);
    // Buckets of a 3-bucket table: 16807 % 3 = 1, so bucket = k % 3.
    std::vector<int> keys = Keys<decltype(m), int, int>(m);
    ASSERT_EQ(keys.size(), 12u);
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_LE(keys[i - 1] % 3, keys[i] % 3);
    const auto* pair = m.PLookup(104);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->value, 104);
    int seen = 0;
    for (const auto* p = m.PGetFirstAssoc(); p != nullptr; p = m.PGetNextAssoc(p)) ++seen;
    EXPECT_EQ(seen, 12);
    POSITION null = nullptr;
    int k = 0, v = 0;
    EXPECT_TRUE(ThrowsInvalidArg([&] { m.GetNextAssoc(null, k, v); }));

    // A freed entry is taken before the rest of a block, and a block is used up before the next.
    CMap<int, int, int, int> part(4);
    for (int key = 0; key < 6; ++key) part[key] = key;
    EXPECT_EQ(part.GetBlockCount(), 2);
    EXPECT_TRUE(part.RemoveKey(2));
    for (int key = 10; key < 13; ++key) part[key] = key;
    EXPECT_EQ(part.GetBlockCount(), 2);
    part[13] = 13;
    EXPECT_EQ(part.GetBlockCount(), 3);
    EXPECT_EQ(part.GetCount(), 9);
    for (int key : {0, 1, 3, 4, 5, 10, 11, 12, 13}) EXPECT_EQ(part.PLookup(key)->value, key);
}

TEST(CMapTest, NamedMapsHaveTheirKeyAndValueTypes) {
    CMapWordToOb wo;
    CMapStringToPtr sp;
    CMapPtrToPtr pp;
    CMapPtrToWord pw;
    wo[1] = &sp;
    sp[L"x"] = &pp;
    pp[&wo] = &pw;
    pw[&pp] = 9;
    CObject* o = nullptr;
    EXPECT_TRUE(wo.Lookup(1, o));
    EXPECT_EQ(o, &sp);
    void* p = nullptr;
    EXPECT_TRUE(pp.Lookup(&wo, p));
    EXPECT_EQ(p, &pw);
    WORD w = 0;
    EXPECT_TRUE(pw.Lookup(&pp, w));
    EXPECT_EQ(w, 9);
    EXPECT_STREQ(wo.GetRuntimeClass()->m_lpszClassName, "CMapWordToOb");
    EXPECT_STREQ(sp.GetRuntimeClass()->m_lpszClassName, "CMapStringToPtr");
}
