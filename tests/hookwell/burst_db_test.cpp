// Change tracking under a burst of changes from other processes, on every driver: this process
// runs the connection object as it runs beside Outlook (the watch task's folder sink and database
// change detection, the Outlook change queue on its timer with a delay of one second, detection
// every second), with the real database interface object and item module. One other process
// adds, changes and deletes task items of the linked folder, another one inserts, changes and
// deletes rows of the linked table, each a random mix from a seed; Outlook goes offline and back
// during the burst (the folder records offline). At rest every item has exactly one row and every
// row one item with the same title, the end state is the one the two processes left, and no
// change came back.
//
// Each record is written from one side only (the items the Outlook process added, the rows the
// other program inserted), so the end state is well defined: the last write of its own side.
//
// Which changes are the synchronisation's own: the change log's triggers stamp each log row with
// "changed_by", and the detection SQL leaves out the rows stamped with the link's login
// ("{DB_LOGIN_USER}"). SQLite3 has no logins, and the servers' logins are one here, so the stamp
// comes from the column "editor", which only the other program writes (relaychild/
// rowwriter_child.cpp): an insert or update that sets it is the program's, stamped with its
// text; one that leaves it as it was (or null) is the synchronisation's, stamped with the login;
// a delete is the program's when it marked the row "x" just before (that marking is not logged).
// The same on every driver, so that one body of checks holds for all three.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/adminoptions.h"
#include "framework/core/foldersection.h"
#include "framework/outlook/itemobjects.h"
#include "framework/outlook/ownitemprops.h"
#include "hookwell/olcalls.h"
#include "hookwell/syncrun_fixture.h"
#include "support/child_process.h"
#include "win/message.h"

namespace hookwelltest {
namespace {

using BurstClock = std::chrono::steady_clock;

// One row of the table or one item of the folder: the key value and the title or subject.
using BurstRecords = std::map<long, std::wstring>;

// What a burst process wrote into its out-file: the titles it left, and its last line.
struct BurstOutcome {
    std::vector<std::wstring> titles;
    std::string counts;
};

BurstOutcome ReadBurstOutcome(const std::filesystem::path& file) {
    BurstOutcome outcome;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0)
            outcome.counts = line.substr(2);
        else if (!line.empty())
            outcome.titles.push_back(orv::Utf8ToWide(line));
    }
    return outcome;
}

std::string BurstTitles(const std::vector<std::wstring>& titles) {
    std::string text;
    for (const std::wstring& title : titles) text += (text.empty() ? "" : " ") + orv::WideToUtf8(title);
    return text.empty() ? "none" : text;
}

// The seed of the burst: ORV_BURST_SEED replays a run that failed.
unsigned BurstSeed() {
    if (const char* seed = std::getenv("ORV_BURST_SEED")) return static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
    return std::random_device{}();
}

class ChangeTrackingBurst : public SyncRunFixture {
protected:
    static constexpr int kBurstSeconds = 30;

    ChangeTrackingBurst() { m_fileProfile = true; }
    void TearDown() override {
        if (m_link) m_link->OnDisconnectOutside();
        SyncRunFixture::TearDown();
    }
    hookwell::CEventManager* Manager() { return m_link->GetEventManager(); }

    void Exec(const CString& sql) {
        ASSERT_TRUE(m_db.ExecDirect(sql, FALSE)) << orv::WideToUtf8(sql.GetString());
        m_db.CloseStatement();
    }
    long Count(const CString& sql) {
        EXPECT_TRUE(m_db.ExecDirect(sql)) << orv::WideToUtf8(sql.GetString());
        long n = -1;
        if (m_db.FetchNext()) {
            CString value;
            m_db.GetColumnText(1, value, DBFT_VARCHAR);
            n = std::wcstol(value.GetString(), nullptr, 10);
        }
        m_db.CloseStatement();
        return n;
    }
    // The login the synchronisation connects with, as the detection's "{DB_LOGIN_USER}" gives
    // it (the system user's name where the link has none, as on SQLite3), as a literal of the
    // triggers' SQL (quotes doubled).
    CString LoginLiteral() const {
        CString login = m_db.GetLogin();
        login.Replace(L"'", L"''");
        return L"'" + login + L"'";
    }

    // The column "editor" and the change log of "tasks" with its triggers (see the top).
    void MakeBurstChangeLog() {
        Exec(L"alter table tasks add editor varchar(40)");
        const CString login = LoginLiteral();
        CString sql;
        switch (backend()) {
            case orvtest::Backend::Sqlite:
                Exec(L"create table changelog (id integer primary key autoincrement, op varchar(10), tid integer, "
                     L"changed_by varchar(40), handled integer not null default 0)");
                sql.Format(L"create trigger tasks_ins after insert on tasks begin insert into changelog (op, tid, "
                           L"changed_by) values ('I', new.id, coalesce(new.editor, %s)); end",
                           login.GetString());
                Exec(sql);
                sql.Format(L"create trigger tasks_upd after update on tasks when new.editor is not 'x' begin insert "
                           L"into changelog (op, tid, changed_by) values ('Update', new.id, case when new.editor is "
                           L"old.editor then %s else new.editor end); end",
                           login.GetString());
                Exec(sql);
                sql.Format(L"create trigger tasks_del after delete on tasks begin insert into changelog (op, tid, "
                           L"changed_by) values ('Delete', old.id, case when old.editor is 'x' then 'x' else %s "
                           L"end); end",
                           login.GetString());
                Exec(sql);
                break;
            case orvtest::Backend::Pg:
                Exec(L"create table changelog (id serial primary key, op varchar(10), tid integer, "
                     L"changed_by varchar(40), handled integer not null default 0)");
                sql.Format(L"create function log_task() returns trigger as $$ begin "
                           L"if TG_OP = 'DELETE' then insert into changelog (op, tid, changed_by) values ('Delete', "
                           L"old.id, case when old.editor is not distinct from 'x' then 'x' else %s end); return old; "
                           L"elsif TG_OP = 'UPDATE' then if new.editor is distinct from 'x' then insert into "
                           L"changelog (op, tid, changed_by) values ('Update', new.id, case when new.editor is not "
                           L"distinct from old.editor then %s else new.editor end); end if; return new; "
                           L"else insert into changelog (op, tid, changed_by) values ('I', new.id, "
                           L"coalesce(new.editor, %s)); return new; end if; end $$ language plpgsql",
                           login.GetString(), login.GetString(), login.GetString());
                Exec(sql);
                Exec(L"create trigger tasks_log after insert or update or delete on tasks for each row "
                     L"execute procedure log_task()");
                break;
            case orvtest::Backend::MariaDb:
                Exec(L"create table changelog (id integer auto_increment primary key, op varchar(10), tid integer, "
                     L"changed_by varchar(40), handled integer not null default 0)");
                sql.Format(L"create trigger tasks_ins after insert on tasks for each row insert into changelog (op, "
                           L"tid, changed_by) values ('I', new.id, coalesce(new.editor, %s))",
                           login.GetString());
                Exec(sql);
                sql.Format(L"create trigger tasks_upd after update on tasks for each row insert into changelog (op, "
                           L"tid, changed_by) select 'Update', new.id, case when new.editor <=> old.editor then %s "
                           L"else new.editor end from dual where not (new.editor <=> 'x')",
                           login.GetString());
                Exec(sql);
                sql.Format(L"create trigger tasks_del after delete on tasks for each row insert into changelog (op, "
                           L"tid, changed_by) values ('Delete', old.id, case when old.editor <=> 'x' then 'x' else "
                           L"%s end)",
                           login.GetString());
                Exec(sql);
                break;
        }
    }

    // The link watched as the connection object watches it: its folder sink, its database change
    // detection every second, the Outlook changes stored a second after they were made, deletes
    // on both sides without a question, offline recording.
    void ConfigureBurstLink() {
        const CString section = GetFolderSection(m_outlook.entryId.c_str());
        ASSERT_TRUE(m_app->WriteProfileString(section, L"Options", L"0,0,0,0,0,1,1,1,30,1,0,0,1,0,1,0"));
        ASSERT_TRUE(m_app->WriteProfileInt(section, L"EnableDBChangeDetection", 1));
        CString detection;
        detection.Format(L"select id, op, tid as %s from changelog where handled = 0 and "
                         L"changed_by <> '{DB_LOGIN_USER}' order by 1",
                         QuotedName(L"id").GetString());
        ASSERT_TRUE(m_app->WriteProfileString(section, L"DBDetectionSQL", detection));
        ASSERT_TRUE(m_app->WriteProfileString(section, L"DBDetectionUpdateSQL",
                                              L"update changelog set handled = 1 where id = {_DETECT_TRAN_NR}"));
        ASSERT_TRUE(m_app->WriteProfileInt(section, L"DBDetectionSeconds", 1));
        ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), L"OutlookChangeDelay", 1));
        m_offlineFile = m_home->path() / "OVOffline.ov";
        ASSERT_TRUE(m_app->WriteProfileString(GetAdminOptionsSection(), L"OfflineFile", m_offlineFile.wstring().c_str()));
    }

    // Dispatches what reaches this thread (the window's timers, the sink's and the detection's
    // messages) for about `ms` milliseconds.
    static void PumpBurst(int ms) {
        const auto end = BurstClock::now() + std::chrono::milliseconds(ms);
        MSG msg;
        do {
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (BurstClock::now() < end);
    }

    // Outlook offline or online, and the offline check's step that tells the detection.
    void SetBurstOffline(bool offline) {
        ASSERT_EQ(S_OK, orv::outlook::test::SetOffline(m_outlook.outlook.get(), offline));
        Manager()->OnTimer(hookwell::kOfflineCheckTimer);
    }

    // Nothing waits anywhere: no Outlook change queued, held, in a sink or recorded offline,
    // no database change queued or undetected, no run under way.
    bool AtRest() {
        hookwell::CEventManager* manager = Manager();
        if (manager->GetBusy() != 0 || manager->HeldOutlookBatchCount() != 0 || manager->HasOfflineChanges())
            return false;
        {
            CSingleLock lock(&manager->ChangeQueue().m_lock, TRUE);
            if (manager->ChangeQueue().GetSize() != 0) return false;
        }
        {
            CSingleLock lock(&manager->DBChangeQueue().m_lock, TRUE);
            if (manager->DBChangeQueue().GetSize() != 0) return false;
        }
        const hookwell::CAdviseSink* sink = manager->SinkHandler().FindSink(
            CString(m_outlook.entryId.c_str()), CString(m_outlook.folder.text(L"StoreID").c_str()));
        if (sink && const_cast<hookwell::CAdviseSink*>(sink)->Queue().GetSize() != 0) return false;
        return Count(L"select count(*) from changelog where handled = 0 and changed_by <> " + LoginLiteral()) == 0;
    }

    // Waits until the rest holds for `quietMs` on end; FALSE when it did not within the time.
    bool WaitForRest(int quietMs, int timeoutMs) {
        const auto end = BurstClock::now() + std::chrono::milliseconds(timeoutMs);
        auto quietSince = BurstClock::now();
        bool quiet = false;
        while (BurstClock::now() < end) {
            PumpBurst(100);
            if (!AtRest()) {
                quiet = false;
                continue;
            }
            if (!quiet) quietSince = BurstClock::now();
            quiet = true;
            if (BurstClock::now() - quietSince >= std::chrono::milliseconds(quietMs)) return true;
        }
        return false;
    }

    BurstRecords Rows() {
        BurstRecords rows;
        EXPECT_TRUE(m_db.ExecDirect(L"select id, title from tasks"));
        while (m_db.FetchNext()) {
            CString id, title;
            m_db.GetColumnText(1, id, DBFT_VARCHAR);
            m_db.GetColumnText(2, title, DBFT_VARCHAR);
            rows.emplace(std::wcstol(id.GetString(), nullptr, 10), title.GetString());
        }
        m_db.CloseStatement();
        return rows;
    }
    // The items by the key they carry; items without a key or with a key another item carries
    // too go to `strays`.
    BurstRecords Items(std::vector<std::wstring>& strays) {
        BurstRecords items;
        Obj all = m_outlook.folder.obj(L"Items");
        const LONG count = all.get(L"Count").value.lVal;
        for (LONG i = 1; i <= count; ++i) {
            Obj item = all.obj(L"Item", {i});
            const std::wstring subject = item.text(L"Subject");
            CString names, values;
            ULONG namesTag = 0, valuesTag = 0;
            bool keyed = false;
            if (IMAPIProp* prop = GetItemMAPIProp(item.get())) {
                keyed = ReadPrimKeyProps(prop, names, values, namesTag, valuesTag) && !values.IsEmpty();
                prop->Release();
            }
            if (!keyed || !items.emplace(std::wcstol(values.GetString(), nullptr, 10), subject).second)
                strays.push_back(subject);
        }
        return items;
    }
    // The change log's rows of a condition, one a line (a failure's message).
    std::string ChangeLogRows(const wchar_t* where) {
        std::string text;
        EXPECT_TRUE(m_db.ExecDirect(CString(L"select id, op, tid, changed_by, handled from changelog where ") + where +
                                    L" order by id"));
        while (m_db.FetchNext()) {
            for (short column = 1; column <= 5; ++column) {
                CString value;
                m_db.GetColumnText(column, value, DBFT_VARCHAR);
                text += orv::WideToUtf8(value.GetString()) + (column < 5 ? " " : "\n");
            }
        }
        m_db.CloseStatement();
        return text;
    }
    std::string RunLogs() { return dbitest::LogDirectoryText(m_home->path() / "logs"); }
    // The run logs' lines of changes that were dropped (a failure's message).
    std::string DroppedChanges() {
        std::istringstream logs(RunLogs());
        std::string line, dropped;
        while (std::getline(logs, line))
            if (line.find("not stored") != std::string::npos || line.find("not loaded") != std::string::npos)
                dropped += line + "\n";
        return dropped.empty() ? "no change was logged as dropped\n" : dropped;
    }
    void RunBurst(int outlookChangeShare, int outlookDeleteShare);

    std::filesystem::path m_offlineFile;
};

// The burst and its checks; the shares (of a hundred) of the Outlook process's steps that change
// and that delete an item (the others add one).
void ChangeTrackingBurst::RunBurst(int outlookChangeShare, int outlookDeleteShare) {
    ASSERT_NO_FATAL_FAILURE(MakeBurstChangeLog());
    ASSERT_NO_FATAL_FAILURE(ConfigureBurstLink());
    // The start watches the folder (sink and detection); the first Load all gives the two rows
    // their items.
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(m_outlook.outlook.get())) << orv::WideToUtf8(Boxes());
    ASSERT_TRUE(Manager()->DBChangesHandler().IsDetecting(m_outlook.entryId.c_str(),
                                                           m_outlook.folder.text(L"StoreID").c_str()));
    ASSERT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 0)) << orv::WideToUtf8(Boxes());
    ASSERT_EQ(Subjects(), (std::vector<std::wstring>{L"First row", L"Second row"}));

    const unsigned seed = BurstSeed();
    std::cout << "burst seed " << seed << " (ORV_BURST_SEED=" << seed << " replays it)" << std::endl;
    RecordProperty("burst_seed", std::to_string(seed));
    const auto outlookOut = m_home->path() / "outlook-burst.txt", rowsOut = m_home->path() / "rows-burst.txt";
    ::setenv("ORV_ROWWRITER_PASSWORD", orv::WideToUtf8(Password().GetString()).c_str(), 1);
    orvtest::ChildProcess outlookWriter(
        "orv_outlook_helper", {"burst", m_outlook.profile(), orv::WideToUtf8(m_outlook.entryId), std::to_string(seed),
                               std::to_string(kBurstSeconds), "o", outlookOut.string(),
                               std::to_string(outlookChangeShare), std::to_string(outlookDeleteShare)});
    orvtest::ChildProcess rowWriter("orv_hookwell_rowwriter_child",
                                    {orv::WideToUtf8(Dsn().GetString()), orv::WideToUtf8(User().GetString()),
                                     std::to_string(seed + 1), std::to_string(kBurstSeconds), rowsOut.string()});
    ::unsetenv("ORV_ROWWRITER_PASSWORD");
    ASSERT_TRUE(outlookWriter.Started() && rowWriter.Started());

    // Online for the first third, offline for the second, online again for the rest. The
    // offline phase lasts until a change went to the offline file and the detection paused (on a
    // busy machine a store run begun before it can take the whole third), within a bound.
    const auto started = BurstClock::now();
    auto elapsed = [&] { return BurstClock::now() - started; };
    PumpBurst(kBurstSeconds * 1000 / 3);
    ASSERT_NO_FATAL_FAILURE(SetBurstOffline(true));
    bool recorded = false, detectionPaused = false;
    auto offlinePhase = [&] {
        if (elapsed() < std::chrono::seconds(kBurstSeconds * 2 / 3)) return true;
        return !(recorded && detectionPaused) && elapsed() < std::chrono::seconds(kBurstSeconds * 2 / 3 + 120);
    };
    while (offlinePhase()) {
        PumpBurst(200);
        recorded = recorded || Manager()->OfflineChangesState() == 1;
        if (hookwell::CDBChangesThread* worker = Manager()->DBChangesHandler().FindThread(
                m_outlook.entryId.c_str(), m_outlook.folder.text(L"StoreID").c_str()))
            detectionPaused = detectionPaused || worker->IsOutlookOffline();
    }
    ASSERT_NO_FATAL_FAILURE(SetBurstOffline(false));
    while (outlookWriter.Running() || rowWriter.Running()) {
        PumpBurst(200);
        ASSERT_LT(elapsed(), std::chrono::seconds(kBurstSeconds + 180)) << "a burst process does not end";
    }
    EXPECT_EQ(0, outlookWriter.Wait(1000));
    EXPECT_EQ(0, rowWriter.Wait(1000));
    EXPECT_TRUE(recorded) << "no Outlook change went to the offline change file";
    EXPECT_TRUE(detectionPaused) << "the detection did not pause while Outlook was offline";

    // Rest: held for longer than the Outlook change delay and a detection interval together.
    ASSERT_TRUE(WaitForRest(4000, 180000)) << "no rest within three minutes\n" << RunLogs();

    const BurstOutcome fromOutlook = ReadBurstOutcome(outlookOut), fromRows = ReadBurstOutcome(rowsOut);
    std::cout << "Outlook process: adds, changes, deletes " << fromOutlook.counts << "; row program: "
              << fromRows.counts << std::endl;
    std::multiset<std::wstring> expected{L"First row", L"Second row"};
    expected.insert(fromOutlook.titles.begin(), fromOutlook.titles.end());
    expected.insert(fromRows.titles.begin(), fromRows.titles.end());

    std::vector<std::wstring> strayItems;
    const BurstRecords rows = Rows();
    const BurstRecords items = Items(strayItems);
    EXPECT_TRUE(strayItems.empty()) << strayItems.size() << " items without a key of their own, e.g. "
                                    << orv::WideToUtf8(strayItems.empty() ? L"" : strayItems[0]);
    std::vector<std::wstring> rowOnly, itemOnly;
    for (const auto& [id, title] : rows) {
        const auto item = items.find(id);
        if (item == items.end() || item->second != title) rowOnly.push_back(std::to_wstring(id) + L"=" + title);
    }
    for (const auto& [id, subject] : items) {
        const auto row = rows.find(id);
        if (row == rows.end() || row->second != subject) itemOnly.push_back(std::to_wstring(id) + L"=" + subject);
    }
    EXPECT_TRUE(rowOnly.empty() && itemOnly.empty())
        << "rows without their item: " << BurstTitles(rowOnly) << "; items without their row: " << BurstTitles(itemOnly)
        << "\n" << DroppedChanges();
    std::multiset<std::wstring> titles;
    for (const auto& [id, title] : rows) titles.insert(title);
    std::vector<std::wstring> missing, extra;
    std::set_difference(expected.begin(), expected.end(), titles.begin(), titles.end(), std::back_inserter(missing));
    std::set_difference(titles.begin(), titles.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    EXPECT_TRUE(missing.empty() && extra.empty())
        << "the rows are not the last writes of the two processes: missing " << BurstTitles(missing) << "; extra "
        << BurstTitles(extra);

    // Nothing came back: the synchronisation never wrote a row only the other program writes
    // (a loaded row's change sent back as an Outlook change would), and none of its own writes
    // was detected as a change of the table.
    EXPECT_EQ(0, Count(L"select count(*) from changelog where tid < 0 and changed_by = " + LoginLiteral()))
        << ChangeLogRows(L"tid < 0");
    EXPECT_EQ(0, Count(L"select count(*) from changelog where tid > 0 and handled <> 0")) << ChangeLogRows(L"tid > 0");
    EXPECT_GT(Count(L"select count(*) from changelog where tid > 0"), 0);
}

TEST_P(ChangeTrackingBurst, AtRestEveryItemAndRowExistOnceWithTheLastWriteAndNoChangeCameBack) {
    // Items added in Outlook; rows inserted, changed and deleted.
    RunBurst(0, 0);
}

// Items deleted in Outlook as well, and then changed too.
TEST_P(ChangeTrackingBurst, WithDeletesInOutlookAtRestEveryItemAndRowExistOnce) { RunBurst(0, 25); }
TEST_P(ChangeTrackingBurst, WithChangesInOutlookAtRestEveryItemAndRowExistOnce) { RunBurst(35, 25); }

ORV_DB_SUITE(ChangeTrackingBurst);

// A detection whose update SQL marks every unhandled change of the log, as one that empties a
// change table does: a change made after the detection read the log is marked with the batch,
// so the batch's rows must be loaded as they stand after the mark. The queue timer's step comes
// at the worst moment: after the window took the batch and before the worker marked it, and
// the row changes again right after that step.
class DBChangeLoadAfterMark : public ChangeTrackingBurst {
protected:
    static std::function<void()>& AtChangesTaken() {
        static std::function<void()> action;
        return action;
    }
    static void DetectionPointOfLoadAfterMark(const char* point) {
        if (std::string(point) == "changes-taken" && AtChangesTaken()) AtChangesTaken()();
    }
    void TearDown() override {
        hookwell::SetDetectionPointHook(nullptr);
        AtChangesTaken() = nullptr;
        ChangeTrackingBurst::TearDown();
    }
};

TEST_P(DBChangeLoadAfterMark, ARowIsLoadedAsItStandsAfterTheMarkOfItsChange) {
    ASSERT_NO_FATAL_FAILURE(MakeBurstChangeLog());
    ASSERT_NO_FATAL_FAILURE(ConfigureBurstLink());
    ASSERT_TRUE(m_app->WriteProfileString(GetFolderSection(m_outlook.entryId.c_str()), L"DBDetectionUpdateSQL",
                                          L"update changelog set handled = 1 where handled = 0"));
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(m_outlook.outlook.get())) << orv::WideToUtf8(Boxes());
    ASSERT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 0)) << orv::WideToUtf8(Boxes());
    ASSERT_EQ(Subjects(), (std::vector<std::wstring>{L"First row", L"Second row"}));

    // The detection's cycles run here, one at a time, on this thread's window.
    const CString entryId(m_outlook.entryId.c_str()), storeId(m_outlook.folder.text(L"StoreID").c_str());
    hookwell::CDBChangesThread* running = Manager()->DBChangesHandler().FindThread(entryId, storeId);
    ASSERT_NE(nullptr, running);
    const hookwell::CDBChangesThreadParams params = running->GetParams();
    ASSERT_TRUE(Manager()->DBChangesHandler().StopDetection(entryId, storeId));
    hookwell::CDBChangesThread cycle(params, Manager()->GetSafeHwnd(), FALSE);

    Exec(L"update tasks set title = 'First row v1', editor = 'w1' where id = 1");
    int steps = 0;
    AtChangesTaken() = [&] {
        ++steps;
        Manager()->ProcessDBChanges();
        Exec(L"update tasks set title = 'First row v2', editor = 'w2' where id = 1");
    };
    hookwell::SetDetectionPointHook(&DBChangeLoadAfterMark::DetectionPointOfLoadAfterMark);
    ASSERT_TRUE(cycle.DetectOnce());
    hookwell::SetDetectionPointHook(nullptr);
    ASSERT_EQ(1, steps);
    // Both changes are marked: the second one only by the first one's mark.
    EXPECT_EQ(0, Count(L"select count(*) from changelog where handled = 0"));

    for (int step = 0; step < 3; ++step) Manager()->ProcessDBChanges();
    EXPECT_EQ(Subjects(), (std::vector<std::wstring>{L"First row v2", L"Second row"})) << RunLogs();
    CSingleLock lock(&Manager()->DBChangeQueue().m_lock, TRUE);
    EXPECT_EQ(0, Manager()->DBChangeQueue().GetSize());
}

ORV_DB_SUITE(DBChangeLoadAfterMark);

}  // namespace
}  // namespace hookwelltest
