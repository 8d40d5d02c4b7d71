#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core_test_util.h"
#include "framework/core/records.h"

namespace {

// A linked record that counts its deletions.
class CCountedRecord : public CMapWordToString {
public:
    explicit CCountedRecord(int& deletions) : m_deletions(deletions) {}
    ~CCountedRecord() override { ++m_deletions; }

private:
    int& m_deletions;
};

CMapWordToString Record(std::initializer_list<std::pair<WORD, const wchar_t*>> entries) {
    CMapWordToString r;
    for (const auto& [k, v] : entries) r.SetAt(k, v);
    return r;
}

std::vector<WORD> KeysInOrder(const CMapWordToString& r) {
    std::vector<WORD> keys;
    POSITION pos = r.GetStartPosition();
    while (pos) {
        WORD k = 0;
        CString v;
        r.GetNextAssoc(pos, k, v);
        keys.push_back(k);
    }
    return keys;
}

}  // namespace

TEST(Records, HasNoValues) {
    CMapWordToString r;
    EXPECT_TRUE(r.HasNoValues());
    r[1] = L"";
    r[2] = L"";
    EXPECT_TRUE(r.HasNoValues());
    r[3] = L"x";
    EXPECT_FALSE(r.HasNoValues());
    r[3] = L"";
    EXPECT_TRUE(r.HasNoValues());

    CMapWordToWord ids;
    EXPECT_TRUE(ids.HasNoValues());
    ids.SetAt(5, 0);
    EXPECT_FALSE(ids.HasNoValues());  // an entry exists, although 0 is the empty value
    EXPECT_TRUE(ids.IsEmptyValue(0));
    EXPECT_FALSE(ids.IsEmptyValue(7));

    CMapStringToLong columns;
    EXPECT_TRUE(columns.HasNoValues());
    columns.SetAt(L"Name", 0);
    EXPECT_FALSE(columns.HasNoValues());

    // The plain template with text values: empty text is the empty value.
    CMapEx<WORD, WORD, CString, LPCTSTR> plain;
    plain[4] = L"";
    EXPECT_TRUE(plain.HasNoValues());
    plain[4] = L" ";
    EXPECT_FALSE(plain.HasNoValues());

    // Called through the base: the override is used.
    CMapEx<WORD, WORD, WORD, WORD>& base = ids;
    EXPECT_FALSE(base.HasNoValues());
}

TEST(Records, SubscriptInsertsAndIterationFollowsTheBuckets) {
    CMapWordToString r;
    EXPECT_FALSE(r.IsHashTableAllocated());
    const CString v = r[7];
    EXPECT_EQ(v, L"");
    EXPECT_EQ(r.GetCount(), 1);
    EXPECT_EQ(r.GetHashTableSize(), 17u);
    // (16807 * k) % 17: keys 1, 2 and 18 fall into buckets 11, 5 and 11.
    r.RemoveAll();
    r[1] = L"a";
    r[2] = L"b";
    r[18] = L"c";
    EXPECT_EQ(KeysInOrder(r), (std::vector<WORD>{2, 18, 1}));
}

TEST(Records, IsEqual) {
    EXPECT_TRUE(Record({{1, L"a"}}).IsEqual(Record({{1, L"a"}})));
    EXPECT_FALSE(Record({{1, L"a"}}).IsEqual(Record({{1, L"A"}})));
    EXPECT_FALSE(Record({{1, L"a"}}).IsEqual(Record({{1, L"a"}, {2, L""}})));
    EXPECT_FALSE(Record({{1, L"a"}, {2, L""}}).IsEqual(Record({{1, L"a"}})));
    EXPECT_FALSE(Record({{1, L"a"}}).IsEqual(Record({{2, L"a"}})));
    EXPECT_TRUE(Record({}).IsEqual(Record({})));
    EXPECT_TRUE(Record({{1, L"x"}, {2, L"y"}, {300, L"z"}}).IsEqual(Record({{300, L"z"}, {2, L"y"}, {1, L"x"}})));
    // Links are not compared.
    CMapWordToString linked = Record({{1, L"a"}});
    linked.SetLinkedObject(new CMapWordToString);
    EXPECT_TRUE(linked.IsEqual(Record({{1, L"a"}})));
}

TEST(Records, CopyReplacesEntriesAndDeletesTheTargetsOwnLink) {
    int deletions = 0;
    CMapWordToString target = Record({{1, L"old"}, {9, L"gone"}});
    target.SetLinkedObject(new CCountedRecord(deletions));

    CMapWordToString source = Record({{1, L"new"}, {2, L"two"}});
    int sourceDeletions = 0;
    source.SetLinkedObject(new CCountedRecord(sourceDeletions));

    target.Copy(source);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(target.GetLinkedObject(), nullptr);  // the source's link is not copied
    EXPECT_TRUE(target.IsEqual(source));
    EXPECT_NE(source.GetLinkedObject(), nullptr);

    // Copy from an empty record empties the target and deletes its link.
    int third = 0;
    target.SetLinkedObject(new CCountedRecord(third));
    target.Copy(CMapWordToString());
    EXPECT_EQ(target.GetCount(), 0);
    EXPECT_EQ(third, 1);
    EXPECT_EQ(target.GetLinkedObject(), nullptr);

    // Copying a record onto itself keeps it.
    source.Copy(source);
    EXPECT_EQ(source.GetCount(), 2);
    EXPECT_EQ(sourceDeletions, 0);
}

TEST(Records, RemoveAllAndDestructionDeleteTheLinkOnce) {
    int deletions = 0;
    {
        CMapWordToString r = Record({{1, L"a"}});
        auto* chained = new CCountedRecord(deletions);
        chained->SetAt(2, L"b");
        r.SetLinkedObject(chained);
        ASSERT_EQ(r.GetLinkedRecord(), chained);
        EXPECT_EQ((*r.GetLinkedRecord())[2], L"b");
        // RemoveAll through the base class pointer is the virtual one.
        CMapEx<WORD, WORD, CString, LPCTSTR>* base = &r;
        base->RemoveAll();
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(r.GetLinkedObject(), nullptr);
        EXPECT_EQ(r.GetCount(), 0);
        r.SetLinkedObject(new CCountedRecord(deletions));
        r.SetLinkedObject(new CCountedRecord(deletions));  // replacing lets the first go
        EXPECT_EQ(deletions, 2);
    }
    EXPECT_EQ(deletions, 3);
}

TEST(Records, CopiedRecordsShareTheLinkAndTheLastHolderDeletesIt) {
    int deletions = 0;
    auto* source = new CMapWordToString(Record({{1, L"row"}}));
    auto* chained = new CCountedRecord(deletions);
    chained->SetAt(5, L"foreign");
    source->SetLinkedObject(chained);

    CMapWordToString built(*source);  // built from another record
    CMapWordToString assigned;
    int ownDeletions = 0;
    assigned.SetLinkedObject(new CCountedRecord(ownDeletions));
    assigned = *source;  // assigned from another record
    EXPECT_EQ(ownDeletions, 1);
    EXPECT_TRUE(built.IsEqual(*source));
    EXPECT_TRUE(assigned.IsEqual(*source));
    EXPECT_EQ(built.GetLinkedObject(), chained);
    EXPECT_EQ(assigned.GetLinkedObject(), chained);

    delete source;  // the copies still reach the linked record
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ((*built.GetLinkedRecord())[5], L"foreign");
    built.RemoveAll();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(assigned.GetLinkedRecord()->GetCount(), 1);
    assigned.FreeLinkedObject();
    EXPECT_EQ(deletions, 1);

    // Self-assignment keeps entries and link.
    CMapWordToString self = Record({{3, L"c"}});
    int selfDeletions = 0;
    self.SetLinkedObject(new CCountedRecord(selfDeletions));
    CMapWordToString& alias = self;
    self = alias;
    EXPECT_EQ(self.GetCount(), 1);
    EXPECT_EQ(selfDeletions, 0);
    EXPECT_NE(self.GetLinkedObject(), nullptr);
}

TEST(Records, RuntimeClassNames) {
    CMapWordToString r;
    CMapWordToWord w;
    CMapStringToLong l;
    EXPECT_STREQ(r.GetRuntimeClass()->m_lpszClassName, "CMapWordToString");
    EXPECT_STREQ(w.GetRuntimeClass()->m_lpszClassName, "CMapWordToWord");
    EXPECT_STREQ(l.GetRuntimeClass()->m_lpszClassName, "CMapStringToLong");
    EXPECT_TRUE(r.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_EQ(RUNTIME_CLASS(CMapWordToString)->m_pBaseClass, RUNTIME_CLASS(CObject));
    EXPECT_EQ(RUNTIME_CLASS(CMapWordToString)->m_pfnCreateObject, nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CMapWordToWord)->m_wSchema, 0xFFFFu);
}
