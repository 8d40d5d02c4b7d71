// How the store keeps its items: contents tables that follow changes row by row show what a
// table opened afresh shows, and files written before messages kept a head (and before
// Unicode values were kept compact) open, read and take new items.
#include <sqlite3.h>

#include "mapi/core.h"
#include "platform/mapi/mapi_fixture.h"

namespace {
using namespace mapitest;

// Subjects, importance and instance keys of all rows of a table, from its start.
std::vector<std::wstring> Rows(IMAPITable* table) {
    SizedSPropTagArray(3, cols) = {3, {PR_SUBJECT_W, PR_IMPORTANCE, PR_INSTANCE_KEY}};
    EXPECT_EQ(S_OK, table->SetColumns(LPSPropTagArrayOf(cols), 0));
    EXPECT_EQ(S_OK, table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr));
    LPSRowSet rows = nullptr;
    EXPECT_EQ(S_OK, table->QueryRows(1000, 0, &rows));
    std::vector<std::wstring> out;
    for (ULONG i = 0; rows && i < rows->cRows; ++i) {
        const SPropValue* p = rows->aRow[i].lpProps;
        out.push_back(std::wstring(PROP_TYPE(p[0].ulPropTag) == PT_UNICODE ? p[0].Value.lpszW : L"?") + L"/" +
                      std::to_wstring(PROP_TYPE(p[1].ulPropTag) == PT_LONG ? p[1].Value.l : -1));
    }
    FreeProws(rows);
    return out;
}

using LayoutTest = MapiTest;

TEST_F(LayoutTest, ATableFollowingChangesShowsWhatAFreshTableShows) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    auto setImportance = [&](const std::vector<BYTE>& eid, LONG importance, const wchar_t* subject) {
        Ptr<IMessage> m;
        ASSERT_EQ(S_OK, OpenById(eid, m));
        SPropValue v[2] = {};
        v[0].ulPropTag = PR_IMPORTANCE;
        v[0].Value.l = importance;
        v[1].ulPropTag = PR_SUBJECT_W;
        v[1].Value.lpszW = const_cast<LPWSTR>(subject);
        ASSERT_EQ(S_OK, m->SetProps(2, v, nullptr));
        ASSERT_EQ(S_OK, m->SaveChanges(0));
    };
    std::vector<std::vector<BYTE>> ids;
    for (int i = 0; i < 12; ++i) {
        SPropValue imp{};
        imp.ulPropTag = PR_IMPORTANCE;
        imp.Value.l = i % 3;
        ids.push_back(AddMessage(inbox.get(), L"item " + std::to_wstring(i), {imp}));
    }
    // Sorted on importance (descending) then subject, restricted to importance above 0.
    auto open = [&](Ptr<IMAPITable>& t) {
        ASSERT_EQ(S_OK, inbox->GetContentsTable(MAPI_UNICODE, t.put()));
        std::vector<BYTE> mem(CbNewSSortOrderSet(2));
        auto* order = reinterpret_cast<LPSSortOrderSet>(mem.data());
        order->cSorts = 2;
        order->cCategories = 0;
        order->cExpanded = 0;
        order->aSort[0] = {PR_IMPORTANCE, TABLE_SORT_DESCEND};
        order->aSort[1] = {PR_SUBJECT_W, TABLE_SORT_ASCEND};
        ASSERT_EQ(S_OK, t->SortTable(order, 0));
        SPropValue zero{};
        zero.ulPropTag = PR_IMPORTANCE;
        zero.Value.l = 0;
        SRestriction r{};
        r.rt = RES_PROPERTY;
        r.res.resProperty = {RELOP_GT, PR_IMPORTANCE, &zero};
        ASSERT_EQ(S_OK, t->Restrict(&r, 0));
    };
    Ptr<IMAPITable> following;
    open(following);
    ULONG_PTR conn = 0;
    auto* sink = new RecordingSink;
    ASSERT_EQ(S_OK, following->Advise(fnevTableModified, sink, &conn));
    auto same = [&](const char* step) {
        Ptr<IMAPITable> fresh;
        open(fresh);
        EXPECT_EQ(Rows(fresh.get()), Rows(following.get())) << step;
    };
    same("start");
    setImportance(ids[1], 2, L"item 1 moved up");  // a row that moves
    same("moved");
    setImportance(ids[2], 0, L"item 2 left");  // a row that leaves the restriction
    same("left");
    setImportance(ids[3], 1, L"item 3 came");  // a row that comes into it
    same("came");
    SBinary b{static_cast<ULONG>(ids[4].size()), ids[4].data()};
    ENTRYLIST list{1, &b};
    ASSERT_EQ(S_OK, inbox->DeleteMessages(&list, 0, nullptr, 0));
    same("deleted");
    SPropValue imp{};
    imp.ulPropTag = PR_IMPORTANCE;
    imp.Value.l = 2;
    AddMessage(inbox.get(), L"item new", {imp});
    same("added");
    // The sink hears of the rows that changed, with their columns.
    ASSERT_TRUE(sink->WaitFor([](const Note& n) { return n.tableEvent == TABLE_ROW_ADDED && n.subject == L"item new"; }));
    ASSERT_TRUE(sink->WaitFor([](const Note& n) {
        return n.tableEvent == TABLE_ROW_MODIFIED && n.subject == L"item 1 moved up";
    }));
    ASSERT_TRUE(sink->WaitFor([](const Note& n) { return n.tableEvent == TABLE_ROW_DELETED; }));
    ASSERT_EQ(S_OK, following->Unadvise(conn));
    sink->Release();
}

TEST_F(LayoutTest, TheIdOfTheNewestItemDeletedIsNeverGivenAgain) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    auto idOf = [](const std::vector<BYTE>& eid) {
        GUID g;
        int kind = 0;
        std::int64_t id = 0;
        EXPECT_EQ(S_OK, orv::mapi::core::Profile::ParseEntryId(eid.data(), static_cast<ULONG>(eid.size()), g, kind, id));
        return id;
    };
    std::vector<BYTE> first = AddMessage(inbox.get(), L"first");
    for (int round = 0; round < 3; ++round) {
        std::vector<BYTE> newest = AddMessage(inbox.get(), L"newest");
        SBinary b{static_cast<ULONG>(newest.size()), newest.data()};
        ENTRYLIST list{1, &b};
        ASSERT_EQ(S_OK, inbox->DeleteMessages(&list, 0, nullptr, 0));
        std::vector<BYTE> next = AddMessage(inbox.get(), L"next");
        EXPECT_GT(idOf(next), idOf(newest));
        Ptr<IMessage> m;
        EXPECT_EQ(MAPI_E_NOT_FOUND, OpenById(newest, m));
        // The deleted id opens nothing and changes nothing.
        std::shared_ptr<orv::mapi::core::Profile> profile;
        ASSERT_EQ(S_OK, orv::mapi::core::OpenProfile(m_profile, false, profile));
        EXPECT_FALSE(profile->Load(idOf(newest)).has_value());
        EXPECT_FALSE(profile->Delete(idOf(newest)));
        EXPECT_FALSE(profile->Move(idOf(newest), idOf(first)));
    }
    Ptr<IMAPITable> table;
    ASSERT_EQ(S_OK, inbox->GetContentsTable(0, table.put()));
    ULONG count = 0;
    ASSERT_EQ(S_OK, table->GetRowCount(0, &count));
    EXPECT_EQ(4u, count);
}

class OldLayoutTest : public MapiTest {
protected:
    OldLayoutTest() { m_useFile = true; }
};

// A message tree in the first form: Unicode values as 32-bit units.
std::vector<BYTE> OldTree(const std::wstring& subject) {
    std::vector<BYTE> out;
    auto u32 = [&](ULONG v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    u32(0x4F4D5347);
    u32(1);
    u32(PR_SUBJECT_W);
    u32(static_cast<ULONG>(subject.size() * 4));
    for (wchar_t c : subject) u32(static_cast<ULONG>(c));
    u32(0);  // next recipient row id
    u32(0);  // recipients
    u32(0);  // next attachment number
    u32(0);  // attachments
    return out;
}

TEST_F(OldLayoutTest, AFileOfTheEarlierLayoutOpensReadsAndTakesNewItems) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    std::vector<BYTE> kept = AddMessage(inbox.get(), L"kept");
    std::vector<BYTE> gone = AddMessage(inbox.get(), L"gone");
    std::vector<BYTE> folderId = orv::mapi::test::EntryIdOf(inbox.get());
    inbox.reset();
    CloseSession();
    GUID g;
    int kind = 0;
    std::int64_t keptId = 0, goneId = 0;
    ASSERT_EQ(S_OK, orv::mapi::core::Profile::ParseEntryId(kept.data(), static_cast<ULONG>(kept.size()), g, kind, keptId));
    ASSERT_EQ(S_OK, orv::mapi::core::Profile::ParseEntryId(gone.data(), static_cast<ULONG>(gone.size()), g, kind, goneId));

    // The file put back into the earlier layout: no heads, trees of the first form, the
    // highest item deleted (its id must never be given again).
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(orv::mapi::test::ProfileFilePath(m_profile).c_str(), &db));
    auto exec = [&](const std::string& sql) { ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sql << sqlite3_errmsg(db); };
    exec("DROP INDEX objects_heads");
    exec("ALTER TABLE changes RENAME TO changes_new");
    exec("CREATE TABLE changes(seq INTEGER PRIMARY KEY AUTOINCREMENT, store INTEGER, obj INTEGER, parent INTEGER, "
         "kind INTEGER, assoc INTEGER, event INTEGER, old_parent INTEGER)");
    exec("INSERT INTO changes SELECT * FROM changes_new");
    exec("DROP TABLE changes_new");
    exec("ALTER TABLE objects RENAME TO objects_new");
    exec("CREATE TABLE objects(id INTEGER PRIMARY KEY AUTOINCREMENT, store INTEGER NOT NULL, parent INTEGER NOT NULL, "
         "kind INTEGER NOT NULL, assoc INTEGER NOT NULL DEFAULT 0, version INTEGER NOT NULL, role INTEGER NOT NULL "
         "DEFAULT 0, data BLOB NOT NULL)");
    exec("INSERT INTO objects SELECT id, store, parent, kind, assoc, version, role, data FROM objects_new");
    exec("DROP TABLE objects_new");
    exec("CREATE INDEX objects_parent ON objects(parent, kind)");
    exec("DELETE FROM objects WHERE id = " + std::to_string(goneId));
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "UPDATE objects SET data = ? WHERE id = ?", -1, &st, nullptr));
    std::vector<BYTE> tree = OldTree(L"kept in the first form");
    sqlite3_bind_blob(st, 1, tree.data(), static_cast<int>(tree.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, keptId);
    ASSERT_EQ(SQLITE_DONE, sqlite3_step(st));
    sqlite3_finalize(st);
    sqlite3_close(db);

    OpenSession();
    Ptr<IMAPIFolder> again;
    OpenFolder(Folder::Inbox, again);
    Ptr<IMAPITable> table;
    ASSERT_EQ(S_OK, again->GetContentsTable(MAPI_UNICODE, table.put()));
    SizedSPropTagArray(2, cols) = {2, {PR_SUBJECT_W, PR_ENTRYID}};
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, HrQueryAllRows(table.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows));
    ASSERT_EQ(1u, rows->cRows);
    EXPECT_STREQ(L"kept in the first form", rows->aRow[0].lpProps[0].Value.lpszW);
    FreeProws(rows);
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, OpenById(kept, m));
    EXPECT_EQ(L"kept in the first form", Subject(m.get()));
    // Saved again, the item reads the same; a new item gets an id never given before.
    SPropValue v{};
    v.ulPropTag = PR_IMPORTANCE;
    v.Value.l = 2;
    ASSERT_EQ(S_OK, HrSetOneProp(m.get(), &v));
    ASSERT_EQ(S_OK, m->SaveChanges(0));
    std::vector<BYTE> fresh = AddMessage(again.get(), L"new");
    std::int64_t freshId = 0;
    ASSERT_EQ(S_OK, orv::mapi::core::Profile::ParseEntryId(fresh.data(), static_cast<ULONG>(fresh.size()), g, kind, freshId));
    EXPECT_GT(freshId, goneId);
    Ptr<IMessage> old;
    EXPECT_EQ(MAPI_E_NOT_FOUND, OpenById(gone, old));
    ASSERT_EQ(S_OK, HrQueryAllRows(table.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows));
    ASSERT_EQ(2u, rows->cRows);
    EXPECT_STREQ(L"kept in the first form", rows->aRow[0].lpProps[0].Value.lpszW);
    EXPECT_STREQ(L"new", rows->aRow[1].lpProps[0].Value.lpszW);
    FreeProws(rows);
    (void)folderId;
}

// Files whose saves also wrote a second index of each folder's members (to count from) open
// without it, count and list the same items and take new ones.
TEST_F(OldLayoutTest, AFileWithTheCountingIndexOpensCountsAndSavesWithoutIt) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    for (const wchar_t* s : {L"one", L"two", L"three"}) AddMessage(inbox.get(), s);
    inbox.reset();
    CloseSession();
    sqlite3* db = nullptr;
    const std::string path = orv::mapi::test::ProfileFilePath(m_profile);
    auto indexes = [&] {
        EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                    "tbl_name = 'objects' ORDER BY name", -1, &st, nullptr));
        std::vector<std::string> names;
        while (sqlite3_step(st) == SQLITE_ROW) names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return names;
    };
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE INDEX objects_children ON objects(parent, kind, assoc)", nullptr,
                                      nullptr, nullptr));
    sqlite3_close(db);
    EXPECT_EQ((std::vector<std::string>{"objects_children", "objects_heads"}), indexes());

    OpenSession();
    Ptr<IMAPIFolder> again;
    OpenFolder(Folder::Inbox, again);
    AddMessage(again.get(), L"four");
    Ptr<IMAPITable> table;
    ASSERT_EQ(S_OK, again->GetContentsTable(MAPI_UNICODE, table.put()));
    ULONG count = 0;
    ASSERT_EQ(S_OK, table->GetRowCount(0, &count));
    EXPECT_EQ(4u, count);
    EXPECT_EQ((std::vector<std::wstring>{L"one/-1", L"two/-1", L"three/-1", L"four/-1"}), Rows(table.get()));
    table.reset();
    again.reset();
    CloseSession();
    EXPECT_EQ(std::vector<std::string>{"objects_heads"}, indexes());
    OpenSession();
}

}  // namespace
