// Tables: column sets, restrictions, sort orders, cursor moves, hierarchy tables, and
// table and object notifications within one process.
#include <cstring>
#include <functional>
#include <thread>

#include "platform/mapi/mapi_fixture.h"

namespace {
using namespace mapitest;

class TableTest : public MapiTest {
protected:
    void SetUp() override {
        MapiTest::SetUp();
        OpenFolder(Folder::Contacts, folder);
        struct Item {
            const wchar_t* subject;
            LONG importance;
            LONG flags;
            const char* category;
        } items[] = {{L"Alpha", 1, 0x1, "work"}, {L"bravo", 2, 0x3, "home"}, {L"Charlie", 0, 0x0, nullptr},
                     {L"delta", 2, 0x5, "Work"}, {L"Echo alpha", 1, 0x4, "work-home"}};
        for (const auto& it : items) {
            std::vector<SPropValue> v(2);
            v[0].ulPropTag = PR_IMPORTANCE;
            v[0].Value.l = it.importance;
            v[1].ulPropTag = PROP_TAG(PT_LONG, 0x6601);
            v[1].Value.l = it.flags;
            if (it.category) {
                SPropValue c{};
                c.ulPropTag = PR_LOCATION_A;
                c.Value.lpszA = const_cast<LPSTR>(it.category);
                v.push_back(c);
            }
            ids.push_back(AddMessage(folder.get(), it.subject, v));
        }
        ASSERT_EQ(S_OK, folder->GetContentsTable(MAPI_UNICODE, table.put()));
    }
    void TearDown() override {
        table.reset();
        folder.reset();
        MapiTest::TearDown();
    }
    // Subjects of all rows from the current position (columns set here).
    std::vector<std::wstring> Subjects() {
        SizedSPropTagArray(2, cols) = {2, {PR_SUBJECT_W, PR_ENTRYID}};
        EXPECT_EQ(S_OK, table->SetColumns(LPSPropTagArrayOf(cols), 0));
        LPSRowSet rows = nullptr;
        EXPECT_EQ(S_OK, table->QueryRows(100, 0, &rows));
        std::vector<std::wstring> out;
        for (ULONG i = 0; rows && i < rows->cRows; ++i) out.push_back(rows->aRow[i].lpProps[0].Value.lpszW);
        FreeProws(rows);
        return out;
    }
    // A recording sink advised on the table, whose rows show instance key, entry id and subject.
    RecordingSink* AdviseOnSubjects(ULONG_PTR& conn) {
        SizedSPropTagArray(3, cols) = {3, {PR_INSTANCE_KEY, PR_ENTRYID, PR_SUBJECT_W}};
        EXPECT_EQ(S_OK, table->SetColumns(LPSPropTagArrayOf(cols), 0));
        auto* sink = new RecordingSink;
        EXPECT_EQ(S_OK, table->Advise(fnevTableModified, sink, &conn));
        return sink;
    }
    Ptr<IMAPIFolder> folder;
    Ptr<IMAPITable> table;
    std::vector<std::vector<BYTE>> ids;
};

using Names = std::vector<std::wstring>;

TEST_F(TableTest, ColumnsComeInTheOrderSetWithMissingOnesAsErrors) {
    SizedSPropTagArray(4, cols) = {4, {PR_INSTANCE_KEY, PR_LONGTERM_ENTRYID_FROM_TABLE, PR_LAST_MODIFICATION_TIME, PR_BODY_W}};
    ASSERT_EQ(S_OK, table->SetColumns(LPSPropTagArrayOf(cols), 0));
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, table->QueryRows(2, 0, &rows));
    ASSERT_EQ(2u, rows->cRows);
    const SRow& r = rows->aRow[0];
    ASSERT_EQ(4u, r.cValues);
    EXPECT_EQ(PR_INSTANCE_KEY, r.lpProps[0].ulPropTag);
    EXPECT_EQ(PR_LONGTERM_ENTRYID_FROM_TABLE, r.lpProps[1].ulPropTag);
    EXPECT_EQ(ids[0], Bin(r.lpProps[1]));
    EXPECT_EQ(PR_LAST_MODIFICATION_TIME, r.lpProps[2].ulPropTag);
    EXPECT_EQ(PROP_TAG(PT_ERROR, PROP_ID(PR_BODY_W)), r.lpProps[3].ulPropTag);
    EXPECT_NE(Bin(rows->aRow[0].lpProps[0]), Bin(rows->aRow[1].lpProps[0]));
    FreeProws(rows);
    LPSPropTagArray q = nullptr;
    ASSERT_EQ(S_OK, table->QueryColumns(0, &q));
    EXPECT_EQ(4u, q->cValues);
    EXPECT_EQ(PR_BODY_W, q->aulPropTag[3]);
    MAPIFreeBuffer(q);
    // The rest of the rows, then nothing more.
    ASSERT_EQ(S_OK, table->QueryRows(10, 0, &rows));
    EXPECT_EQ(3u, rows->cRows);
    FreeProws(rows);
    ASSERT_EQ(S_OK, table->QueryRows(10, 0, &rows));
    EXPECT_EQ(0u, rows->cRows);
    FreeProws(rows);
}

TEST_F(TableTest, RestrictionsSelectTheExpectedRows) {
    wchar_t alpha[] = L"ALPHA", al[] = L"Al", work[] = L"work";
    char workA[] = "work";
    auto prop = [](ULONG tag, auto set) {
        SPropValue v{};
        v.ulPropTag = tag;
        set(v.Value);
        return v;
    };
    SPropValue imp2 = prop(PR_IMPORTANCE, [](_PV& v) { v.l = 2; });
    SPropValue imp1 = prop(PR_IMPORTANCE, [](_PV& v) { v.l = 1; });
    SPropValue subjAlpha = prop(PR_SUBJECT_W, [&](_PV& v) { v.lpszW = alpha; });
    SPropValue subjAl = prop(PR_SUBJECT_W, [&](_PV& v) { v.lpszW = al; });
    SPropValue locWork = prop(PR_LOCATION_W, [&](_PV& v) { v.lpszW = work; });
    SPropValue locWorkA = prop(PR_LOCATION_A, [&](_PV& v) { v.lpszA = workA; });

    auto res = [](ULONG rt) {
        SRestriction r{};
        r.rt = rt;
        return r;
    };
    SRestriction eq2 = res(RES_PROPERTY);
    eq2.res.resProperty = {RELOP_EQ, PR_IMPORTANCE, &imp2};
    SRestriction ge1 = res(RES_PROPERTY);
    ge1.res.resProperty = {RELOP_GE, PR_IMPORTANCE, &imp1};
    SRestriction lt2 = res(RES_PROPERTY);
    lt2.res.resProperty = {RELOP_LT, PR_IMPORTANCE, &imp2};
    SRestriction ne2 = res(RES_PROPERTY);
    ne2.res.resProperty = {RELOP_NE, PR_IMPORTANCE, &imp2};
    SRestriction subjEqCase = res(RES_PROPERTY);
    subjEqCase.res.resProperty = {RELOP_EQ, PR_SUBJECT_W, &subjAlpha};
    SRestriction substrIc = res(RES_CONTENT);
    substrIc.res.resContent = {FL_SUBSTRING | FL_IGNORECASE, PR_SUBJECT_W, &subjAlpha};
    SRestriction substr = res(RES_CONTENT);
    substr.res.resContent = {FL_SUBSTRING, PR_SUBJECT_W, &subjAlpha};
    SRestriction prefix = res(RES_CONTENT);
    prefix.res.resContent = {FL_PREFIX, PR_SUBJECT_W, &subjAl};
    SRestriction full = res(RES_CONTENT);
    full.res.resContent = {FL_FULLSTRING | FL_IGNORECASE, PR_LOCATION_W, &locWork};
    SRestriction fullA = res(RES_CONTENT);
    fullA.res.resContent = {FL_FULLSTRING, PR_LOCATION_A, &locWorkA};
    SRestriction exists = res(RES_EXIST);
    exists.res.resExist = {0, PR_LOCATION_W, 0};
    SRestriction bitSet = res(RES_BITMASK);
    bitSet.res.resBitMask = {BMR_NEZ, PROP_TAG(PT_LONG, 0x6601), 0x4};
    SRestriction bitClear = res(RES_BITMASK);
    bitClear.res.resBitMask = {BMR_EQZ, PROP_TAG(PT_LONG, 0x6601), 0x1};
    SRestriction andParts[2] = {ge1, exists};
    SRestriction both = res(RES_AND);
    both.res.resAnd = {2, andParts};
    SRestriction orParts[2] = {eq2, prefix};
    SRestriction either = res(RES_OR);
    either.res.resOr = {2, orParts};
    SRestriction notExists = res(RES_NOT);
    notExists.res.resNot = {0, &exists};

    struct Case {
        const char* what;
        SRestriction* r;
        Names want;
    } cases[] = {
        {"importance = 2", &eq2, {L"bravo", L"delta"}},
        {"importance >= 1", &ge1, {L"Alpha", L"bravo", L"delta", L"Echo alpha"}},
        {"importance < 2", &lt2, {L"Alpha", L"Charlie", L"Echo alpha"}},
        {"importance <> 2", &ne2, {L"Alpha", L"Charlie", L"Echo alpha"}},
        {"subject = ALPHA (case-insensitive)", &subjEqCase, {L"Alpha"}},
        {"substring, ignore case", &substrIc, {L"Alpha", L"Echo alpha"}},
        {"substring, exact case", &substr, {}},
        {"prefix", &prefix, {L"Alpha"}},
        {"full string, ignore case", &full, {L"Alpha", L"delta"}},
        {"full string, 8-bit", &fullA, {L"Alpha"}},
        {"exists", &exists, {L"Alpha", L"bravo", L"delta", L"Echo alpha"}},
        {"bit 4 set", &bitSet, {L"delta", L"Echo alpha"}},
        {"bit 1 clear", &bitClear, {L"Charlie", L"Echo alpha"}},
        {"and", &both, {L"Alpha", L"bravo", L"delta", L"Echo alpha"}},
        {"or", &either, {L"Alpha", L"bravo", L"delta"}},
        {"not", &notExists, {L"Charlie"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(S_OK, table->Restrict(c.r, 0));
        ULONG count = 0;
        ASSERT_EQ(S_OK, table->GetRowCount(0, &count));
        EXPECT_EQ(c.want.size(), count);
        EXPECT_EQ(c.want, Subjects());
    }
    ASSERT_EQ(S_OK, table->Restrict(nullptr, 0));
    EXPECT_EQ(5u, Subjects().size());
    SRestriction broken = res(RES_PROPERTY);
    broken.res.resProperty = {RELOP_EQ, PR_IMPORTANCE, nullptr};
    EXPECT_EQ(MAPI_E_TOO_COMPLEX, table->Restrict(&broken, 0));
}

TEST_F(TableTest, SortOrdersAscendingDescendingAndOnSeveralColumns) {
    struct Case {
        const char* what;
        std::vector<SSortOrder> sort;
        Names want;
    } cases[] = {
        {"subject ascending (case-insensitive)", {{PR_SUBJECT_W, TABLE_SORT_ASCEND}},
         {L"Alpha", L"bravo", L"Charlie", L"delta", L"Echo alpha"}},
        {"subject descending", {{PR_SUBJECT_W, TABLE_SORT_DESCEND}},
         {L"Echo alpha", L"delta", L"Charlie", L"bravo", L"Alpha"}},
        {"importance descending, then subject", {{PR_IMPORTANCE, TABLE_SORT_DESCEND}, {PR_SUBJECT_W, TABLE_SORT_ASCEND}},
         {L"bravo", L"delta", L"Alpha", L"Echo alpha", L"Charlie"}},
        {"missing values first", {{PR_LOCATION_W, TABLE_SORT_ASCEND}, {PR_SUBJECT_W, TABLE_SORT_DESCEND}},
         {L"Charlie", L"bravo", L"delta", L"Alpha", L"Echo alpha"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> mem(CbNewSSortOrderSet(c.sort.size()));
        auto* set = reinterpret_cast<LPSSortOrderSet>(mem.data());
        set->cSorts = static_cast<ULONG>(c.sort.size());
        set->cCategories = 0;
        set->cExpanded = 0;
        std::copy(c.sort.begin(), c.sort.end(), set->aSort);
        ASSERT_EQ(S_OK, table->SortTable(set, 0));
        EXPECT_EQ(c.want, Subjects());
    }
}

TEST_F(TableTest, SeekFindAndQueryMoveTheCursor) {
    SSortOrderSet sort{1, 0, 0, {{PR_SUBJECT_W, TABLE_SORT_ASCEND}}};
    ASSERT_EQ(S_OK, table->SortTable(&sort, 0));
    LONG sought = 0;
    ASSERT_EQ(S_OK, table->SeekRow(BOOKMARK_BEGINNING, 3, &sought));
    EXPECT_EQ(3, sought);
    EXPECT_EQ((Names{L"delta", L"Echo alpha"}), Subjects());
    ASSERT_EQ(S_OK, table->SeekRow(BOOKMARK_END, -2, &sought));
    EXPECT_EQ(-2, sought);
    EXPECT_EQ((Names{L"delta", L"Echo alpha"}), Subjects());
    ASSERT_EQ(S_OK, table->SeekRow(BOOKMARK_CURRENT, -10, &sought));
    EXPECT_EQ(-5, sought);  // stops at the beginning
    ASSERT_EQ(S_OK, table->SeekRow(BOOKMARK_BEGINNING, 99, &sought));
    EXPECT_EQ(5, sought);
    wchar_t c[] = L"Charlie";
    SPropValue v{};
    v.ulPropTag = PR_SUBJECT_W;
    v.Value.lpszW = c;
    SRestriction r{};
    r.rt = RES_PROPERTY;
    r.res.resProperty = {RELOP_EQ, PR_SUBJECT_W, &v};
    ASSERT_EQ(S_OK, table->FindRow(&r, BOOKMARK_BEGINNING, 0));
    EXPECT_EQ((Names{L"Charlie", L"delta", L"Echo alpha"}), Subjects());
    EXPECT_EQ(MAPI_E_NOT_FOUND, table->FindRow(&r, BOOKMARK_CURRENT, 0));
    ASSERT_EQ(S_OK, table->FindRow(&r, BOOKMARK_END, DIR_BACKWARD));
    // TBL_NOADVANCE leaves the cursor where it is.
    SizedSPropTagArray(1, cols) = {1, {PR_SUBJECT_W}};
    ASSERT_EQ(S_OK, table->SetColumns(LPSPropTagArrayOf(cols), 0));
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, table->QueryRows(1, TBL_NOADVANCE, &rows));
    EXPECT_STREQ(L"Charlie", rows->aRow[0].lpProps[0].Value.lpszW);
    FreeProws(rows);
    ASSERT_EQ(S_OK, table->QueryRows(1, 0, &rows));
    EXPECT_STREQ(L"Charlie", rows->aRow[0].lpProps[0].Value.lpszW);
    FreeProws(rows);
}

TEST_F(TableTest, RowsFollowTheStoreBetweenReadsAndTheCursorKeepsItsRow) {
    // No advise sink: the table still shows what the store holds when it is read.
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, table->QueryRows(2, 0, &rows));  // the cursor is now on Charlie
    FreeProws(rows);
    std::vector<BYTE> foxtrot = AddMessage(folder.get(), L"Foxtrot");
    ULONG count = 0;
    ASSERT_EQ(S_OK, table->GetRowCount(0, &count));
    EXPECT_EQ(6u, count);
    // A row before the cursor goes; the cursor stays on its row.
    SBinary bin{static_cast<ULONG>(ids[0].size()), ids[0].data()};
    ENTRYLIST list{1, &bin};
    ASSERT_EQ(S_OK, folder->DeleteMessages(&list, 0, nullptr, 0));
    ULONG row = 0, num = 0, den = 0;
    ASSERT_EQ(S_OK, table->QueryPosition(&row, &num, &den));
    EXPECT_EQ(1u, row);
    EXPECT_EQ((Names{L"Charlie", L"delta", L"Echo alpha", L"Foxtrot"}), Subjects());
    // A change made through another session of the profile shows in the next read.
    Ptr<IMAPISession> other;
    ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_profile, other.put()));
    Ptr<IMessage> m;
    ULONG type = 0;
    ASSERT_EQ(S_OK, other->OpenEntry(static_cast<ULONG>(foxtrot.size()), reinterpret_cast<LPENTRYID>(foxtrot.data()),
                                     nullptr, MAPI_MODIFY, &type, m.unk()));
    SPropValue s{};
    s.ulPropTag = PR_SUBJECT_W;
    s.Value.lpszW = const_cast<LPWSTR>(L"Golf");
    ASSERT_EQ(S_OK, HrSetOneProp(m.get(), &s));
    ASSERT_EQ(S_OK, m->SaveChanges(0));
    m.reset();
    other->Logoff(0, 0, 0);
    LONG moved = 0;
    ASSERT_EQ(S_OK, table->SeekRow(BOOKMARK_END, -1, &moved));
    EXPECT_EQ(-1, moved);
    EXPECT_EQ(Names{L"Golf"}, Subjects());
}

// A table whose rows were never read counts them and gives its first few rows without
// reading the others; the cursor then goes on as on a table that read all its rows first.
TEST_F(TableTest, AnUnreadTableCountsAndGivesItsFirstRowsLikeOneThatReadThemAll) {
    SizedSPropTagArray(1, cols) = {1, {PR_SUBJECT_W}};
    // The subjects of the next `count` rows.
    auto next = [&](IMAPITable* t, LONG count) {
        LPSRowSet rows = nullptr;
        EXPECT_EQ(S_OK, t->QueryRows(count, 0, &rows));
        Names out;
        for (ULONG i = 0; rows && i < rows->cRows; ++i) out.push_back(rows->aRow[i].lpProps[0].Value.lpszW);
        FreeProws(rows);
        return out;
    };
    auto firstTwo = [&](IMAPITable* t) {
        EXPECT_EQ(S_OK, t->SetColumns(LPSPropTagArrayOf(cols), 0));
        EXPECT_EQ(S_OK, t->SeekRow(BOOKMARK_BEGINNING, 0, nullptr));
        return next(t, 2);
    };
    auto rest = [&](IMAPITable* t) { return next(t, 100); };
    auto remove = [&](size_t index) {
        SBinary bin{static_cast<ULONG>(ids[index].size()), ids[index].data()};
        ENTRYLIST list{1, &bin};
        ASSERT_EQ(S_OK, folder->DeleteMessages(&list, 0, nullptr, 0));
    };
    ULONG count = 0;
    ASSERT_EQ(S_OK, table->GetRowCount(0, &count));
    EXPECT_EQ(5u, count);
    AddMessage(folder.get(), L"Foxtrot");
    ASSERT_EQ(S_OK, table->GetRowCount(0, &count));
    EXPECT_EQ(6u, count);
    // Changes between the first rows and the rest, one after the other (by id: Alpha, bravo,
    // Charlie, delta, Echo alpha, Foxtrot).
    struct Case {
        const char* name;
        std::function<void()> change;
        Names rest;
    } cases[] = {
        {"nothing", [] {}, {L"Charlie", L"delta", L"Echo alpha", L"Foxtrot"}},
        {"a row before the cursor deleted", [&] { remove(0); }, {L"Charlie", L"delta", L"Echo alpha", L"Foxtrot"}},
        {"the cursor's row deleted", [&] { remove(2); }, {L"delta", L"Echo alpha", L"Foxtrot"}},
        {"a row added", [&] { AddMessage(folder.get(), L"Golf"); }, {L"Echo alpha", L"Foxtrot", L"Golf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<IMAPITable> unread, read;
        ASSERT_EQ(S_OK, folder->GetContentsTable(MAPI_UNICODE, unread.put()));
        ASSERT_EQ(S_OK, folder->GetContentsTable(MAPI_UNICODE, read.put()));
        ULONG row = 0, num = 0, den = 0;
        ASSERT_EQ(S_OK, read->QueryPosition(&row, &num, &den));  // reads all rows
        const Names first = firstTwo(unread.get());
        EXPECT_EQ(first, firstTwo(read.get()));
        c.change();
        const Names after = rest(unread.get());
        EXPECT_EQ(c.rest, after);
        EXPECT_EQ(after, rest(read.get()));
        ULONG readCount = 0;
        EXPECT_EQ(S_OK, unread->GetRowCount(0, &count));
        EXPECT_EQ(S_OK, read->GetRowCount(0, &readCount));
        EXPECT_EQ(readCount, count);
    }
    // The first row of a sorted table is the first in its order.
    Ptr<IMAPITable> sorted;
    ASSERT_EQ(S_OK, folder->GetContentsTable(MAPI_UNICODE, sorted.put()));
    SSortOrderSet sort{1, 0, 0, {{PR_SUBJECT_W, TABLE_SORT_DESCEND}}};
    ASSERT_EQ(S_OK, sorted->SortTable(&sort, 0));
    EXPECT_EQ((Names{L"Golf", L"Foxtrot"}), firstTwo(sorted.get()));
}

// A table read forward page by page reads each page from the store as it is then; whatever
// else it is asked after some pages (a change in between, positions, seeks, a sort order, a
// restriction) it answers as a table that read all its rows at first.
TEST_F(TableTest, ATableReadInPagesAnswersLikeOneThatReadAllItsRows) {
    // Each case in a folder of its own, of these items (in the order of their ids).
    Ptr<IMAPIFolder> items;
    std::vector<std::vector<BYTE>> itemIds;
    int folders = 0;
    auto fill = [&] {
        std::wstring name = L"Pages " + std::to_wstring(++folders);
        items.reset();
        ASSERT_EQ(S_OK, folder->CreateFolder(FOLDER_GENERIC, reinterpret_cast<LPTSTR>(name.data()), nullptr, nullptr,
                                             MAPI_UNICODE, items.put()));
        itemIds.clear();
        for (const wchar_t* s : {L"Alpha", L"bravo", L"Charlie", L"delta", L"Echo alpha", L"Foxtrot", L"Golf",
                                 L"hotel", L"India", L"Juliet", L"kilo"})
            itemIds.push_back(AddMessage(items.get(), s));
    };
    SizedSPropTagArray(1, cols) = {1, {PR_SUBJECT_W}};
    auto page = [&](IMAPITable* t, LONG count, ULONG flags = 0) {
        LPSRowSet rows = nullptr;
        EXPECT_EQ(S_OK, t->QueryRows(count, flags, &rows));
        Names out;
        for (ULONG i = 0; rows && i < rows->cRows; ++i) out.push_back(rows->aRow[i].lpProps[0].Value.lpszW);
        FreeProws(rows);
        return out;
    };
    auto pagesToTheEnd = [&](IMAPITable* t) {
        Names all;
        for (Names p; !(p = page(t, 3)).empty();) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    auto remove = [&](size_t index) {
        SBinary bin{static_cast<ULONG>(itemIds[index].size()), itemIds[index].data()};
        ENTRYLIST list{1, &bin};
        ASSERT_EQ(S_OK, items->DeleteMessages(&list, 0, nullptr, 0));
    };
    auto rename = [&](size_t index, const wchar_t* subject) {
        Ptr<IMessage> m;
        ULONG type = 0;
        ASSERT_EQ(S_OK, items->OpenEntry(static_cast<ULONG>(itemIds[index].size()),
                                         reinterpret_cast<LPENTRYID>(itemIds[index].data()), nullptr, MAPI_MODIFY,
                                         &type, m.unk()));
        SPropValue v{};
        v.ulPropTag = PR_SUBJECT_W;
        v.Value.lpszW = const_cast<LPWSTR>(subject);
        ASSERT_EQ(S_OK, HrSetOneProp(m.get(), &v));
        ASSERT_EQ(S_OK, m->SaveChanges(0));
    };
    // What the table is asked after its first two pages (six rows: the cursor is on Golf).
    struct Question {
        const char* name;
        std::function<Names(IMAPITable*)> ask;
    } questions[] = {
        {"the rest in pages", pagesToTheEnd},
        {"the rest at once", [&](IMAPITable* t) { return page(t, 100); }},
        {"a page not advancing, then the rest",
         [&](IMAPITable* t) {
             Names first = page(t, 2, TBL_NOADVANCE);
             Names rest = pagesToTheEnd(t);
             first.insert(first.end(), rest.begin(), rest.end());
             return first;
         }},
        {"its position",
         [&](IMAPITable* t) {
             ULONG row = 0, num = 0, den = 0;
             EXPECT_EQ(S_OK, t->QueryPosition(&row, &num, &den));
             return Names{std::to_wstring(row), std::to_wstring(den)};
         }},
        {"back two rows from the cursor",
         [&](IMAPITable* t) {
             LONG sought = 0;
             EXPECT_EQ(S_OK, t->SeekRow(BOOKMARK_CURRENT, -2, &sought));
             Names out{std::to_wstring(sought)};
             Names next = page(t, 3);
             out.insert(out.end(), next.begin(), next.end());
             return out;
         }},
        {"the rows before the cursor", [&](IMAPITable* t) { return page(t, -4); }},
        {"the last row",
         [&](IMAPITable* t) {
             EXPECT_EQ(S_OK, t->SeekRow(BOOKMARK_END, -1, nullptr));
             return page(t, 5);
         }},
        {"its row count",
         [&](IMAPITable* t) {
             ULONG count = 0;
             EXPECT_EQ(S_OK, t->GetRowCount(0, &count));
             return Names{std::to_wstring(count)};
         }},
        {"sorted by subject, descending",
         [&](IMAPITable* t) {
             SSortOrderSet sort{1, 0, 0, {{PR_SUBJECT_W, TABLE_SORT_DESCEND}}};
             EXPECT_EQ(S_OK, t->SortTable(&sort, 0));
             return pagesToTheEnd(t);
         }},
        {"restricted to subjects from India",
         [&](IMAPITable* t) {
             SPropValue v{};
             v.ulPropTag = PR_SUBJECT_W;
             v.Value.lpszW = const_cast<LPWSTR>(L"India");
             SRestriction r{};
             r.rt = RES_PROPERTY;
             r.res.resProperty = {RELOP_GE, PR_SUBJECT_W, &v};
             EXPECT_EQ(S_OK, t->Restrict(&r, 0));
             return pagesToTheEnd(t);
         }},
    };
    // Changes made between the first pages and the question.
    struct Change {
        const char* name;
        std::function<void()> make;
    } changes[] = {
        {"nothing", [] {}},
        {"a row of a page read deleted", [&] { remove(1); }},
        {"the cursor's row deleted", [&] { remove(6); }},
        {"the last row of the pages read deleted", [&] { remove(5); }},
        {"a row ahead deleted", [&] { remove(8); }},
        {"a row added", [&] { AddMessage(items.get(), L"Lima"); }},
        {"a row ahead renamed", [&] { rename(9, L"Alpha too"); }},
        {"a row read renamed", [&] { rename(0, L"Zulu"); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        for (const Question& q : questions) {
            SCOPED_TRACE(q.name);
            fill();
            Ptr<IMAPITable> paged, whole;
            ASSERT_EQ(S_OK, items->GetContentsTable(MAPI_UNICODE, paged.put()));
            ASSERT_EQ(S_OK, items->GetContentsTable(MAPI_UNICODE, whole.put()));
            ASSERT_EQ(S_OK, paged->SetColumns(LPSPropTagArrayOf(cols), 0));
            ASSERT_EQ(S_OK, whole->SetColumns(LPSPropTagArrayOf(cols), 0));
            ULONG row = 0, num = 0, den = 0;
            ASSERT_EQ(S_OK, whole->QueryPosition(&row, &num, &den));  // reads all rows
            Names first = page(paged.get(), 3);
            Names second = page(paged.get(), 3);
            EXPECT_EQ(first, page(whole.get(), 3));
            EXPECT_EQ(second, page(whole.get(), 3));
            c.make();
            const Names expected = q.ask(whole.get());
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(expected, q.ask(paged.get()));
        }
    }
}

// Rows read page by page show each its own values: a row without a property after one with
// it shows it missing, whatever the size of the pages.
TEST_F(TableTest, PagesOfRowsShowEachRowsOwnValues) {
    SizedSPropTagArray(3, cols) = {3, {PR_SUBJECT_W, PR_LOCATION_A, PR_IMPORTANCE}};
    auto text = [](const SPropValue& v) {
        switch (PROP_TYPE(v.ulPropTag)) {
            case PT_UNICODE: return std::wstring(v.Value.lpszW);
            case PT_STRING8: return std::wstring(v.Value.lpszA, v.Value.lpszA + std::strlen(v.Value.lpszA));
            case PT_LONG: return std::to_wstring(v.Value.l);
            default: return std::wstring(L"-");
        }
    };
    auto read = [&](IMAPITable* t, LONG page) {
        EXPECT_EQ(S_OK, t->SetColumns(LPSPropTagArrayOf(cols), 0));
        Names out;
        for (;;) {
            LPSRowSet rows = nullptr;
            EXPECT_EQ(S_OK, t->QueryRows(page, 0, &rows));
            const ULONG n = rows ? rows->cRows : 0;
            for (ULONG i = 0; i < n; ++i)
                out.push_back(text(rows->aRow[i].lpProps[0]) + L"/" + text(rows->aRow[i].lpProps[1]) + L"/" +
                              text(rows->aRow[i].lpProps[2]));
            FreeProws(rows);
            if (n == 0) return out;
        }
    };
    const Names expected{L"Alpha/work/1", L"bravo/home/2", L"Charlie/-/0", L"delta/Work/2", L"Echo alpha/work-home/1"};
    for (LONG page : {1, 2, 3, 100}) {
        SCOPED_TRACE(page);
        Ptr<IMAPITable> t;
        ASSERT_EQ(S_OK, folder->GetContentsTable(MAPI_UNICODE, t.put()));
        EXPECT_EQ(expected, read(t.get(), page));
    }
}

TEST_F(TableTest, ASinkAdvisedAgainHearsOnlyOfLaterChanges) {
    ULONG_PTR conn = 0;
    RecordingSink* first = AdviseOnSubjects(conn);
    ASSERT_EQ(S_OK, table->Unadvise(conn));
    first->Release();
    AddMessage(folder.get(), L"Added unheard");  // nobody listens
    RecordingSink* again = AdviseOnSubjects(conn);
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, OpenById(ids[1], m));
    SPropValue v{};
    v.ulPropTag = PR_SUBJECT_W;
    v.Value.lpszW = const_cast<LPWSTR>(L"bravo 2");
    ASSERT_EQ(S_OK, HrSetOneProp(m.get(), &v));
    ASSERT_EQ(S_OK, m->SaveChanges(0));
    ASSERT_TRUE(again->WaitFor([](const Note& n) { return n.tableEvent == TABLE_ROW_MODIFIED && n.subject == L"bravo 2"; }));
    for (const Note& n : again->Notes()) EXPECT_NE(L"Added unheard", n.subject);
    ASSERT_EQ(S_OK, table->Unadvise(conn));
    again->Release();
}

TEST_F(TableTest, AStoreWithoutLongTermIdsAnswersThatColumnErrorTyped) {
    std::vector<BYTE> storeId = orv::mapi::test::EntryIdOf(store.get());
    ASSERT_EQ(S_OK, orv::mapi::test::SetLongTermIdColumn(m_profile, storeId, false));
    EXPECT_EQ(MAPI_E_INVALID_ENTRYID, orv::mapi::test::SetLongTermIdColumn(m_profile, ids[0], false));
    // A contents table of the store as opened now: the entry id column is there, the
    // long-term one is an error, as the mode test of the folder links expects.
    auto firstRow = [&](ULONG tag, ULONG& type, std::vector<BYTE>& bytes) {
        Ptr<IMAPISession> s;
        Ptr<IMsgStore> st;
        Ptr<IMAPIFolder> f;
        Ptr<IMAPITable> t;
        ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_profile, s.put()));
        ASSERT_EQ(S_OK, orv::mapi::test::OpenDefaultStore(s.get(), st.put()));
        ASSERT_EQ(S_OK, orv::mapi::test::OpenStandardFolder(st.get(), Folder::Contacts, f.put()));
        ASSERT_EQ(S_OK, f->GetContentsTable(MAPI_UNICODE, t.put()));
        SizedSPropTagArray(1, cols) = {1, {tag}};
        LPSRowSet rows = nullptr;
        ASSERT_EQ(S_OK, HrQueryAllRows(t.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows));
        ASSERT_EQ(5u, rows->cRows);
        const SPropValue& v = rows->aRow[0].lpProps[0];
        type = PROP_TYPE(v.ulPropTag);
        bytes = type == PT_BINARY ? Bin(v) : std::vector<BYTE>{};
        if (type == PT_ERROR) {
            EXPECT_EQ(MAPI_E_NOT_FOUND, v.Value.err);
        }
        FreeProws(rows);
        s->Logoff(0, 0, 0);
    };
    ULONG type = 0;
    std::vector<BYTE> bytes;
    firstRow(PR_LONGTERM_ENTRYID_FROM_TABLE, type, bytes);
    EXPECT_EQ(ULONG(PT_ERROR), type);
    firstRow(PR_ENTRYID, type, bytes);
    EXPECT_EQ(ids[0], bytes);
    ASSERT_EQ(S_OK, orv::mapi::test::SetLongTermIdColumn(m_profile, storeId, true));
    firstRow(PR_LONGTERM_ENTRYID_FROM_TABLE, type, bytes);
    EXPECT_EQ(ids[0], bytes);
}

// Opening by entry id remembers the store it read; a change of the store's long-term id
// column must still reach the folders opened by entry id after it.
TEST_F(TableTest, AFolderOpenedByEntryIdSeesItsStoresLongTermColumnAsChanged) {
    const std::vector<BYTE> storeId = orv::mapi::test::EntryIdOf(store.get());
    const std::vector<BYTE> folderId = orv::mapi::test::EntryIdOf(folder.get());
    auto firstRowType = [&] {
        Ptr<IMAPIFolder> f;
        Ptr<IMAPITable> t;
        EXPECT_EQ(S_OK, OpenById(folderId, f));
        if (!f) return ULONG(0);
        EXPECT_EQ(S_OK, f->GetContentsTable(MAPI_UNICODE, t.put()));
        SizedSPropTagArray(1, cols) = {1, {PR_LONGTERM_ENTRYID_FROM_TABLE}};
        LPSRowSet rows = nullptr;
        EXPECT_EQ(S_OK, HrQueryAllRows(t.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows));
        const ULONG type = rows && rows->cRows ? PROP_TYPE(rows->aRow[0].lpProps[0].ulPropTag) : 0;
        FreeProws(rows);
        return type;
    };
    EXPECT_EQ(ULONG(PT_BINARY), firstRowType());
    ASSERT_EQ(S_OK, orv::mapi::test::SetLongTermIdColumn(m_profile, storeId, false));
    EXPECT_EQ(ULONG(PT_ERROR), firstRowType());
    EXPECT_EQ(ULONG(PT_ERROR), firstRowType());
    ASSERT_EQ(S_OK, orv::mapi::test::SetLongTermIdColumn(m_profile, storeId, true));
    EXPECT_EQ(ULONG(PT_BINARY), firstRowType());
}

TEST_F(TableTest, AllRowsAreReadPastOneBatchAndUpToTheLimit) {
    for (int i = 0; i < 1100; ++i) AddMessage(folder.get(), L"Bulk " + std::to_wstring(i));
    SizedSPropTagArray(1, cols) = {1, {PR_SUBJECT_W}};
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, HrQueryAllRows(table.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows));
    ASSERT_EQ(1105u, rows->cRows);
    EXPECT_STREQ(L"Alpha", rows->aRow[0].lpProps[0].Value.lpszW);
    EXPECT_STREQ(L"Bulk 1099", rows->aRow[1104].lpProps[0].Value.lpszW);
    FreeProws(rows);
    rows = nullptr;
    EXPECT_EQ(MAPI_E_TABLE_TOO_BIG, HrQueryAllRows(table.get(), nullptr, nullptr, nullptr, 1104, &rows));
    EXPECT_EQ(nullptr, rows);
    ASSERT_EQ(S_OK, HrQueryAllRows(table.get(), nullptr, nullptr, nullptr, 1105, &rows));
    EXPECT_EQ(1105u, rows->cRows);
    FreeProws(rows);
}

TEST_F(TableTest, TheCursorStaysOnItsRowWhenANotificationChangesTheRows) {
    ULONG_PTR conn = 0;
    RecordingSink* sink = AdviseOnSubjects(conn);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, table->QueryRows(2, 0, &rows));  // the cursor is now on Charlie
    FreeProws(rows);
    SBinary bin{static_cast<ULONG>(ids[0].size()), ids[0].data()};
    ENTRYLIST list{1, &bin};
    ASSERT_EQ(S_OK, folder->DeleteMessages(&list, 0, nullptr, 0));
    ASSERT_TRUE(sink->WaitFor([](const Note& n) { return n.tableEvent == TABLE_ROW_DELETED; }));
    ULONG row = 0, num = 0, den = 0;
    ASSERT_EQ(S_OK, table->QueryPosition(&row, &num, &den));
    EXPECT_EQ(1u, row);
    EXPECT_EQ((Names{L"Charlie", L"delta", L"Echo alpha"}), Subjects());
    ASSERT_EQ(S_OK, table->Unadvise(conn));
    sink->Release();
}

TEST_F(TableTest, StoreSinksAreAdvisedAndUnadvisedFromSeveralThreadsAtOnce) {
    // A sink may give up its store connection from the notification thread while the owner
    // advises another folder on the same store object.
    std::vector<BYTE> folderId = orv::mapi::test::EntryIdOf(folder.get());
    auto* sink = new RecordingSink;
    auto churn = [&] {
        for (int i = 0; i < 300; ++i) {
            ULONG_PTR conn = 0;
            ASSERT_EQ(S_OK, store->Advise(static_cast<ULONG>(folderId.size()),
                                          reinterpret_cast<LPENTRYID>(folderId.data()), fnevObjectCreated, sink, &conn));
            ASSERT_EQ(S_OK, store->Unadvise(conn));
        }
    };
    std::thread other(churn);
    churn();
    other.join();
    sink->Release();
}

TEST_F(TableTest, AssociatedContentsAreATableOfTheirOwn) {
    AddMessage(folder.get(), L"hidden view", {}, MAPI_ASSOCIATED);
    Ptr<IMAPITable> assoc;
    ASSERT_EQ(S_OK, folder->GetContentsTable(MAPI_ASSOCIATED, assoc.put()));
    ULONG n = 0;
    ASSERT_EQ(S_OK, assoc->GetRowCount(0, &n));
    EXPECT_EQ(1u, n);
    ASSERT_EQ(S_OK, table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr));
    ASSERT_EQ(S_OK, table->GetRowCount(0, &n));
    EXPECT_EQ(5u, n);
    LPSPropValue count = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(folder.get(), PR_CONTENT_COUNT, &count));
    EXPECT_EQ(5, count->Value.l);
    MAPIFreeBuffer(count);
}

TEST_F(TableTest, FoldersAreCreatedOnceAndListedInTheHierarchy) {
    wchar_t name[] = L"Customers";
    Ptr<IMAPIFolder> sub;
    ASSERT_EQ(S_OK, folder->CreateFolder(FOLDER_GENERIC, name, nullptr, nullptr, MAPI_UNICODE, sub.put()));
    Ptr<IMAPIFolder> dup;
    wchar_t upper[] = L"CUSTOMERS";
    EXPECT_EQ(MAPI_E_COLLISION, folder->CreateFolder(FOLDER_GENERIC, upper, nullptr, nullptr, MAPI_UNICODE, dup.put()));
    ASSERT_EQ(S_OK, folder->CreateFolder(FOLDER_GENERIC, upper, nullptr, nullptr, MAPI_UNICODE | OPEN_IF_EXISTS, dup.put()));
    EXPECT_EQ(orv::mapi::test::EntryIdOf(sub.get()), orv::mapi::test::EntryIdOf(dup.get()));
    Ptr<IMAPIFolder> deeper;
    wchar_t deepName[] = L"2026";
    ASSERT_EQ(S_OK, sub->CreateFolder(FOLDER_GENERIC, deepName, nullptr, nullptr, MAPI_UNICODE, deeper.put()));

    Ptr<IMAPIFolder> top;
    OpenFolder(Folder::IpmSubtree, top);
    Ptr<IMAPITable> h;
    ASSERT_EQ(S_OK, top->GetHierarchyTable(0x1 /* CONVENIENT_DEPTH */, h.put()));
    SizedSPropTagArray(2, cols) = {2, {PR_DISPLAY_NAME_W, PR_DEPTH}};
    wchar_t prefix[] = L"C";
    SPropValue pv{};
    pv.ulPropTag = PR_DISPLAY_NAME_W;
    pv.Value.lpszW = prefix;
    SRestriction r{};
    r.rt = RES_CONTENT;
    r.res.resContent = {FL_PREFIX, PR_DISPLAY_NAME_W, &pv};
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, HrQueryAllRows(h.get(), LPSPropTagArrayOf(cols), &r, nullptr, 0, &rows));
    std::vector<std::pair<std::wstring, LONG>> got;
    for (ULONG i = 0; i < rows->cRows; ++i) got.emplace_back(rows->aRow[i].lpProps[0].Value.lpszW, rows->aRow[i].lpProps[1].Value.l);
    FreeProws(rows);
    EXPECT_EQ((std::vector<std::pair<std::wstring, LONG>>{{L"Calendar", 1}, {L"Contacts", 1}, {L"Customers", 2}}), got);
    LPSPropValue subs = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(sub.get(), PR_SUBFOLDERS, &subs));
    EXPECT_TRUE(subs->Value.b);
    MAPIFreeBuffer(subs);
}

TEST_F(TableTest, TableSinksHearAboutRowsAddedChangedAndDeletedBySessions) {
    ULONG_PTR conn = 0;
    RecordingSink* sink = AdviseOnSubjects(conn);
    auto* storeSink = new RecordingSink;
    ULONG_PTR storeConn = 0;
    std::vector<BYTE> folderId = orv::mapi::test::EntryIdOf(folder.get());
    ASSERT_EQ(S_OK, store->Advise(static_cast<ULONG>(folderId.size()), reinterpret_cast<LPENTRYID>(folderId.data()),
                                  fnevObjectCreated | fnevObjectDeleted, storeSink, &storeConn));

    // Changes come from a second session of this process.
    Ptr<IMAPISession> other;
    ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_profile, other.put()));
    ULONG type = 0;
    Ptr<IMAPIFolder> otherFolder;
    ASSERT_EQ(S_OK, other->OpenEntry(static_cast<ULONG>(folderId.size()), reinterpret_cast<LPENTRYID>(folderId.data()),
                                     nullptr, MAPI_BEST_ACCESS, &type, otherFolder.unk()));
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, otherFolder->CreateMessage(nullptr, 0, m.put()));
    wchar_t s1[] = L"Foxtrot";
    SPropValue v{};
    v.ulPropTag = PR_SUBJECT_W;
    v.Value.lpszW = s1;
    ASSERT_EQ(S_OK, HrSetOneProp(m.get(), &v));
    ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
    std::vector<BYTE> eid = orv::mapi::test::EntryIdOf(m.get());
    ASSERT_TRUE(sink->WaitFor([](const Note& n) { return n.tableEvent == TABLE_ROW_ADDED && n.subject == L"Foxtrot"; }));
    ASSERT_TRUE(storeSink->WaitFor([&](const Note& n) {
        return n.event == fnevObjectCreated && n.key == eid && n.objType == MAPI_MESSAGE;
    }));
    std::vector<BYTE> key;
    for (auto& n : sink->Notes())
        if (n.tableEvent == TABLE_ROW_ADDED) key = n.key;

    wchar_t s2[] = L"Foxtrot 2";
    v.Value.lpszW = s2;
    ASSERT_EQ(S_OK, HrSetOneProp(m.get(), &v));
    ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
    ASSERT_TRUE(sink->WaitFor([&](const Note& n) {
        return n.tableEvent == TABLE_ROW_MODIFIED && n.subject == L"Foxtrot 2" && n.key == key;
    }));
    SBinary b{static_cast<ULONG>(eid.size()), eid.data()};
    ENTRYLIST l{1, &b};
    ASSERT_EQ(S_OK, otherFolder->DeleteMessages(&l, 0, nullptr, 0));
    ASSERT_TRUE(sink->WaitFor([&](const Note& n) { return n.tableEvent == TABLE_ROW_DELETED && n.key == key; }));
    ASSERT_TRUE(storeSink->WaitFor([&](const Note& n) { return n.event == fnevObjectDeleted && n.key == eid; }));
    // The table itself shows the change too.
    ASSERT_EQ(S_OK, table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr));
    ULONG count = 0;
    ASSERT_EQ(S_OK, table->GetRowCount(0, &count));
    EXPECT_EQ(5u, count);

    ASSERT_EQ(S_OK, table->Unadvise(conn));
    EXPECT_EQ(MAPI_E_NOT_FOUND, table->Unadvise(conn));
    ASSERT_EQ(S_OK, store->Unadvise(storeConn));
    sink->Release();
    storeSink->Release();
    other->Logoff(0, 0, 0);
}

}  // namespace
