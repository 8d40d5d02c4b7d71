// The Outlook change queue and the offline change file: one folder per tick after the delay,
// the lists a batch gives, the "Temp" hand-off of a deleted item's key, the offline file's life
// (first write, order, replay, the window's end, an unreadable file) and a folder that cannot
// be opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "hookwell/modulestate.h"
#include "hookwell/profile_fixture.h"
#include "process/process.h"
#include "registry/winreg.h"
#include "time/clock.h"
#include "ui/msgbox.h"

namespace hookwelltest {
namespace {

using hookwell::kSinkEventAdded;
using hookwell::kSinkEventDeleted;
using hookwell::kSinkEventModified;

class OutlookChangeQueueTest : public ConnectedProfileTest {
protected:
    void SetUp() override {
        // The temporary directory of the offline change file is the test's own.
        const char* tmp = std::getenv("TMPDIR");
        m_savedTmp = tmp ? tmp : "";
        m_hadTmp = tmp != nullptr;
        ::setenv("TMPDIR", m_home.path().c_str(), 1);
        ConnectedProfileTest::SetUp();
        if (HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_folderId = m_outlook.entryId;
        m_storeId = m_outlook.folder.text(L"StoreID");
    }
    void TearDown() override {
        orv::ResetClock();
        ConnectedProfileTest::TearDown();
        orv::MessageBoxSink::Reset();
        if (m_hadTmp)
            ::setenv("TMPDIR", m_savedTmp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    void Queue(const std::wstring& item, int kind, const std::wstring& keyValue = L"",
               const std::wstring* folder = nullptr, const std::wstring* store = nullptr) {
        CPrimKeyCache key;
        if (!keyValue.empty()) key = CPrimKeyCache(L"ID", keyValue.c_str(), (L"Subject " + item).c_str());
        m_manager->ChangeQueue().AddEvent(item.c_str(), (folder ? *folder : m_folderId).c_str(),
                                          (store ? *store : m_storeId).c_str(), kind, key);
    }
    void SetAdmin(const wchar_t* name, int value) {
        ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), name, value));
    }
    static std::vector<std::wstring>& Stored() { return orvtest::RecordingDBInterface::Shared().perItemLists; }
    void Tick() { m_manager->ProcessOutlookChanges(); }
    std::wstring OfflineFile() {
        return m_app->GetProfileString(GetAdminOptionsSection(), L"OfflineFile", L"").GetString();
    }
    // Item and kind of each change of a change file.
    static std::vector<std::wstring> FileChanges(const std::wstring& path) {
        hookwell::CSinkEventDataArray read;
        CString error;
        std::vector<std::wstring> out;
        if (!read.Load(path.c_str(), error)) return {L"unreadable: " + std::wstring(error)};
        for (INT_PTR i = 0; i < read.GetSize(); ++i)
            out.push_back(std::wstring(read[i].entryId) + L":" + std::to_wstring(read[i].eventType));
        return out;
    }
    std::wstring QueuedLog() {
        // The texts for the run log are written at the next timer tick; read them first.
        m_manager->FlushQueuedLogMessages();
        std::wstring text;
        for (const auto& call : Calls()) text += call + L"\n";
        return text;
    }
    static bool TempSectionExists() {
        HKEY key = nullptr;
        const CString path = GetProfileRegistryPath() + L"\\Temp";
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    void GoOffline(bool offline) {
        ASSERT_EQ(S_OK, orv::outlook::test::SetOffline(App(), offline));
    }

    std::wstring m_folderId, m_storeId;
    std::string m_savedTmp;
    bool m_hadTmp = false;
};

TEST_F(OutlookChangeQueueTest, AChangeIsStoredAtTheFirstTickOnceItsDelayHasPassed) {
    struct DelayCase {
        int delay;
        int waitedBeforeSecondTick;  // seconds after the change
        bool storedAtFirstTick;
    };
    const long long start = 1'700'000'000;
    for (const DelayCase& c : {DelayCase{0, 0, true}, DelayCase{30, 30, false}}) {
        SCOPED_TRACE(c.delay);
        Stored().clear();
        SetAdmin(L"OutlookChangeDelay", c.delay);
        orv::SetClockTime(start);
        Queue(L"A1", kSinkEventModified);
        if (c.delay > 0) {
            orv::SetClockTime(start + c.delay - 1);
            Tick();
            EXPECT_TRUE(Stored().empty());
            orv::SetClockTime(start + c.waitedBeforeSecondTick);
        }
        Tick();
        EXPECT_EQ(std::vector<std::wstring>{L"save=A1 delete="}, Stored());
        EXPECT_EQ(0, m_manager->ChangeQueue().GetSize());
    }
}

TEST_F(OutlookChangeQueueTest, ABatchGivesOneStoreEntryPerItemAndADeleteWins) {
    struct BatchCase {
        const char* name;
        std::vector<std::pair<std::wstring, int>> changes;  // item, kind (deletes carry a key)
        int keyStoreType;
        const wchar_t* lists;
        bool tempDuringRun;
    };
    const std::vector<BatchCase> cases = {
        {"modify then delete", {{L"X", kSinkEventModified}, {L"X", kSinkEventDeleted}}, 0, L"save= delete=X", true},
        {"delete then modify", {{L"X", kSinkEventDeleted}, {L"X", kSinkEventModified}}, 0, L"save= delete=X", true},
        {"added and modified", {{L"X", kSinkEventAdded}, {L"X", kSinkEventModified}, {L"Y", kSinkEventModified}},
         0, L"save=X,Y delete=", false},
        {"delete with a key file", {{L"X", kSinkEventDeleted}}, 1, L"save= delete=X", false},
        {"deletes among other changes keep the order of both lists",
         {{L"W", kSinkEventDeleted}, {L"X", kSinkEventModified}, {L"Y", kSinkEventAdded}, {L"Z", kSinkEventModified},
          {L"X", kSinkEventDeleted}, {L"Y", kSinkEventModified}, {L"X", kSinkEventAdded}},
         0, L"save=Y,Z delete=W,X", true},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stored().clear();
        ASSERT_TRUE(m_app->WriteProfileInt(GetFolderSection(m_folderId.c_str()), L"PrimKeyStoreType", c.keyStoreType));
        bool tempSeen = false;
        std::wstring handedNames;
        orvtest::RecordingDBInterface::Shared().before = [&](const std::wstring& call) {
            if (call.rfind(L"SavePerItem", 0) != 0) return;
            tempSeen = TempSectionExists();
            handedNames = m_app->GetProfileString(L"Temp\\X", L"HWPRIMVALUES", L"").GetString();
        };
        for (const auto& [item, kind] : c.changes) Queue(item, kind, kind == kSinkEventDeleted ? L"17" : L"");
        Tick();
        orvtest::RecordingDBInterface::Shared().before = nullptr;
        EXPECT_EQ(std::vector<std::wstring>{c.lists}, Stored());
        EXPECT_EQ(c.tempDuringRun, tempSeen);
        EXPECT_EQ(c.tempDuringRun ? L"17" : L"", handedNames);
        EXPECT_FALSE(TempSectionExists());
    }
}

TEST_F(OutlookChangeQueueTest, ADeleteWithoutAnyKnownKeyRequestsNoDeleteAndIsLogged) {
    Queue(L"NOKEY", kSinkEventDeleted);
    Queue(L"KEPT", kSinkEventModified);
    Tick();
    EXPECT_EQ(std::vector<std::wstring>{L"save=KEPT delete="}, Stored());
    EXPECT_NE(std::wstring::npos, QueuedLog().find(L"item NOKEY deleted"));
}

// A store run that fails (the database is down) or is cancelled: its batch is tried again every
// 10 seconds until a run works, later changes of its folder wait behind it, and the store-run
// journal keeps it meanwhile; nothing is logged as lost.
TEST_F(OutlookChangeQueueTest, AFailedStoreRunIsTriedAgainUntilItWorksAndKeptInTheJournalMeanwhile) {
    const struct {
        const char* name;
        HRESULT hr;
    } cases[] = {{"failed", E_FAIL}, {"cancelled", E_ABORT}};
    long long start = 1'700'000'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start += 3600;
        orv::SetClockTime(start);
        Stored().clear();
        orvtest::RecordingDBInterface::Shared().results[L"SavePerItem"] = {c.hr, L"the database is down"};
        Queue(L"A1", kSinkEventModified);
        Queue(L"A2", kSinkEventAdded);
        Tick();
        EXPECT_EQ(1, m_manager->HeldOutlookBatchCount());
        const std::wstring journal = m_manager->GetStoreRunJournalPath().GetString();
        EXPECT_EQ((std::vector<std::wstring>{L"A1:5", L"A2:3"}), FileChanges(journal));
        // Not stored before the batch that waits.
        Queue(L"A3", kSinkEventModified);
        Tick();
        EXPECT_EQ(1u, Stored().size());
        EXPECT_EQ((std::vector<std::wstring>{L"A1:5", L"A2:3", L"A3:5"}), FileChanges(journal));
        orv::SetClockTime(start + 9);
        Tick();
        EXPECT_EQ(1u, Stored().size());
        orvtest::RecordingDBInterface::Shared().results.erase(L"SavePerItem");
        orv::SetClockTime(start + 11);
        Tick();
        EXPECT_EQ((std::vector<std::wstring>{L"save=A1,A2 delete=", L"save=A1,A2,A3 delete="}), Stored());
        EXPECT_EQ(0, m_manager->HeldOutlookBatchCount());
        EXPECT_FALSE(std::filesystem::exists(journal));
        EXPECT_EQ(std::wstring::npos, QueuedLog().find(L"not stored"));
    }
}

// After 10 minutes of failed store runs each change is written to the run log; it stays in the
// store-run journal, and the next start stores it: a new process, or a window that the same
// event manager makes again.
TEST_F(OutlookChangeQueueTest, AStoreRunFailingForTenMinutesIsLoggedAndItsChangesAreStoredAfterTheNextStart) {
    for (const bool sameManager : {false, true}) {
        SCOPED_TRACE(sameManager ? "window made again" : "next start");
        const long long start = sameManager ? 1'700'100'000 : 1'700'000'000;
        orv::SetClockTime(start);
        Stored().clear();
        Calls().clear();
        orvtest::RecordingDBInterface::Shared().results[L"SavePerItem"] = {E_FAIL, L"the table is gone"};
        Queue(L"A1", kSinkEventModified);
        Queue(L"A2", kSinkEventAdded);
        Tick();
        for (const long long later : {11, 300, 599}) {
            orv::SetClockTime(start + later);
            Tick();
            EXPECT_EQ(1, m_manager->HeldOutlookBatchCount()) << later;
        }
        EXPECT_EQ(std::wstring::npos, QueuedLog().find(L"not stored"));
        orv::SetClockTime(start + 10 * 60 + 10);  // the next try after the last, 10 minutes on
        Tick();
        EXPECT_EQ(0, m_manager->HeldOutlookBatchCount());
        const std::wstring journal = m_manager->GetStoreRunJournalPath().GetString();
        const std::wstring log = QueuedLog();
        for (const wchar_t* change : {L"item A1 modified", L"item A2 added"}) {
            const size_t at = log.find(change);
            ASSERT_NE(std::wstring::npos, at) << orv::WideToUtf8(log);
            const size_t line = log.rfind(L"Outlook change not stored (the store run answered 0x80004005", at);
            EXPECT_NE(std::wstring::npos, line) << orv::WideToUtf8(log);
            EXPECT_NE(std::wstring::npos, log.find(L"kept in " + journal + L" for the next start", line));
        }
        EXPECT_EQ((std::vector<std::wstring>{L"A1:5", L"A2:3"}), FileChanges(journal));

        // The next start, with the database back.
        orvtest::RecordingDBInterface::Shared().results.erase(L"SavePerItem");
        Stored().clear();
        if (sameManager) {
            ASSERT_TRUE(m_manager->DestroyWindow());
        } else {
            m_link->OnDisconnectOutside();
            ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
            m_manager = m_link->GetEventManager();
        }
        ASSERT_TRUE(m_manager->EnsureWindow());
        EXPECT_TRUE(m_manager->HasOfflineChanges());
        Tick();
        EXPECT_EQ(std::vector<std::wstring>{L"save=A1,A2 delete="}, Stored());
        EXPECT_FALSE(std::filesystem::exists(journal));
    }
}

TEST_F(OutlookChangeQueueTest, FoldersQueuedAlternatelyAreStoredOneFolderPerTick) {
    const std::wstring projectsId = projects.text(L"EntryID");
    const std::wstring projectsStore = projects.text(L"StoreID");
    Queue(L"A1", kSinkEventModified);
    Queue(L"B1", kSinkEventModified, L"", &projectsId, &projectsStore);
    Queue(L"A2", kSinkEventAdded);
    Queue(L"B2", kSinkEventAdded, L"", &projectsId, &projectsStore);
    Tick();
    EXPECT_EQ(std::vector<std::wstring>{L"save=A1,A2 delete="}, Stored());
    Tick();
    EXPECT_EQ((std::vector<std::wstring>{L"save=A1,A2 delete=", L"save=B1,B2 delete="}), Stored());
}

// Changes sent to the window one after the other from another thread, as a folder's sink sends
// them during a burst, do not hold the queue timer back: the due changes are stored while the
// stream goes on.
TEST_F(OutlookChangeQueueTest, AStreamOfChangesFromAnotherThreadStillLetsTheDueChangesBeStored) {
    ASSERT_TRUE(m_manager->EnsureWindow());
    const HWND window = m_manager->GetSafeHwnd();
    std::atomic<bool> stop{false}, ended{false};
    std::atomic<int> sent{0};
    std::thread sender([&] {
        for (int i = 1; !stop; ++i) {
            hookwell::CSinkEventDataArray one;
            one.AddEvent((L"S" + std::to_wstring(i)).c_str(), m_folderId.c_str(), m_storeId.c_str(), kSinkEventModified,
                         CPrimKeyCache());
            ::SendMessageW(window, WM_SINKEVENTDATA, 0, reinterpret_cast<LPARAM>(&one));
            ++sent;
        }
        ended = true;
    });
    // This thread handles the window's messages as the host's loop does.
    auto pump = [] {
        MSG msg;
        if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Stored().empty() && std::chrono::steady_clock::now() < limit) pump();
    const int sentByTheStore = sent;
    stop = true;
    while (!ended) pump();
    sender.join();
    ASSERT_FALSE(Stored().empty()) << sentByTheStore << " changes sent, none stored";
    EXPECT_EQ(0u, Stored()[0].rfind(L"save=S1,", 0)) << orv::WideToUtf8(Stored()[0]);
    EXPECT_GT(sentByTheStore, 1);
}

TEST_F(OutlookChangeQueueTest, OutlookIsOfflineWhenItSaysSoOrItsExchangeConnectionIsOffline) {
    struct OfflineCase {
        const char* name;
        bool offline;
        LONG connectionMode;
        BOOL expected;
    };
    for (const OfflineCase& c : {OfflineCase{"online", false, 0, FALSE}, OfflineCase{"offline", true, 0, TRUE},
                                 OfflineCase{"exchange offline", false, 400, TRUE},
                                 OfflineCase{"exchange connected", false, 700, FALSE}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(S_OK, orv::outlook::test::SetOffline(App(), c.offline));
        ASSERT_EQ(S_OK, orv::outlook::test::SetExchangeConnectionMode(App(), c.connectionMode));
        EXPECT_EQ(c.expected, m_manager->IsOutlookOffline(nullptr));
        EXPECT_EQ(c.expected, m_manager->GetOutlookOffline());
    }
}

// Timer 300: a detection that pauses while Outlook is offline learns Outlook's state at each
// check; after the first check the timer runs every 30 seconds.
TEST_F(OutlookChangeQueueTest, TheOfflineCheckTellsDetectionThatPausesOfflineWhatOutlookSays) {
    HANDLE exec = hookwell::ExecDBChangesEvent();
    const bool wasSet = WaitForSingleObject(exec, 0) == WAIT_OBJECT_0;
    ResetEvent(exec);  // no detection query runs in this test
    hookwell::CDBChangesHandler& detection = m_manager->DBChangesHandler();
    ASSERT_TRUE(detection.StartDetection(m_folderId.c_str(), m_storeId.c_str(), hookwell::CDynWhereParamEx(), TRUE));
    hookwell::CDBChangesThread* worker = detection.FindThread(m_folderId.c_str(), m_storeId.c_str());
    ASSERT_NE(nullptr, worker);
    EXPECT_TRUE(worker->IsOutlookOffline());  // paused until the first check
    EXPECT_EQ(1000u, m_manager->GetOfflineCheckPeriod());
    for (const bool offline : {false, true, false}) {
        SCOPED_TRACE(offline);
        GoOffline(offline);
        ::SendMessageW(m_manager->GetSafeHwnd(), WM_TIMER, hookwell::kOfflineCheckTimer, 0);
        EXPECT_EQ(offline ? TRUE : FALSE, worker->IsOutlookOffline());
        EXPECT_EQ(30000u, m_manager->GetOfflineCheckPeriod());
    }
    detection.StopAll();
    if (wasSet) SetEvent(exec);
}

TEST_F(OutlookChangeQueueTest, OfflineAFolderThatDoesNotRecordOfflineStoresDirectly) {
    GoOffline(true);
    Queue(L"A1", kSinkEventModified);
    Tick();
    EXPECT_TRUE(m_manager->GetOutlookOffline());
    EXPECT_EQ(std::vector<std::wstring>{L"save=A1 delete="}, Stored());
    // Nothing recorded (the file's path names where the store run kept its batch meanwhile).
    EXPECT_FALSE(std::filesystem::exists(OfflineFile()));
    EXPECT_FALSE(m_manager->HasOfflineChanges());
}

TEST_F(OutlookChangeQueueTest, OfflineChangesGoToTheFileInOrderAndAreStoredOnceBackOnline) {
    const std::wstring projectsId = projects.text(L"EntryID");
    const std::wstring projectsStore = projects.text(L"StoreID");
    orvtest::RecordingDBInterface::Shared().offlineRecording = {m_folderId, projectsId};
    GoOffline(true);
    Queue(L"B1", kSinkEventModified, L"", &projectsId, &projectsStore);
    Tick();
    // The first write creates the file in the temporary directory and keeps its path.
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_GT(::GetTempPathW(MAX_PATH + 1, temp), 0u);
    EXPECT_EQ(std::wstring(temp) + L"OVOffline.ov", OfflineFile());
    Queue(L"A1", kSinkEventModified);
    Queue(L"A2", kSinkEventAdded);
    Tick();
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ((std::vector<std::wstring>{L"B1:5", L"A1:5", L"A2:3"}), FileChanges(OfflineFile()));
    EXPECT_EQ(1, m_manager->OfflineChangesState());

    // Back online, with a delay: the recorded changes are stored at the next ticks; A1, queued
    // again meanwhile, is queued once and waits for its own delay.
    SetAdmin(L"OutlookChangeDelay", 60);
    GoOffline(false);
    Queue(L"A1", kSinkEventModified);
    Tick();
    Tick();
    EXPECT_EQ((std::vector<std::wstring>{L"save=B1 delete=", L"save=A2 delete="}), Stored());
    ASSERT_EQ(1, m_manager->ChangeQueue().GetSize());
    EXPECT_EQ(L"A1", std::wstring(m_manager->ChangeQueue()[0].entryId));
    EXPECT_TRUE(FileChanges(OfflineFile()).empty());
    EXPECT_FALSE(m_manager->HasOfflineChanges());
}

TEST_F(OutlookChangeQueueTest, ChangesQueuedWhenTheWindowGoesAreStoredAfterTheNextStart) {
    SetAdmin(L"OutlookChangeDelay", 30);
    Queue(L"A1", kSinkEventModified);
    Queue(L"A2", kSinkEventDeleted, L"9");
    m_link->OnDisconnectOutside();
    EXPECT_EQ((std::vector<std::wstring>{L"A1:5", L"A2:4"}), FileChanges(OfflineFile()));

    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
    m_manager = m_link->GetEventManager();
    ASSERT_TRUE(m_manager->EnsureWindow());
    EXPECT_TRUE(m_manager->HasOfflineChanges());
    Tick();
    Tick();
    EXPECT_EQ((std::vector<std::wstring>{L"save= delete=A2", L"save=A1 delete="}), Stored());

    // The emptied file tells the next start that nothing waits.
    m_link->OnDisconnectOutside();
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
    m_manager = m_link->GetEventManager();
    EXPECT_FALSE(m_manager->HasOfflineChanges());
    EXPECT_EQ(0, m_manager->OfflineChangesState());
}

TEST_F(OutlookChangeQueueTest, AnUnreadableOfflineFileIsMovedAsideNeverWrittenOver) {
    const std::filesystem::path file = m_home.path() / "damaged.ov";
    const std::string damaged("\x05\x00garbage", 9);
    { std::ofstream(file, std::ios::binary) << damaged; }
    ASSERT_TRUE(m_app->WriteProfileString(GetAdminOptionsSection(), L"OfflineFile", file.wstring().c_str()));
    orvtest::RecordingDBInterface::Shared().offlineRecording = {m_folderId};
    GoOffline(true);
    Queue(L"A1", kSinkEventModified);
    Tick();
    EXPECT_EQ(std::vector<std::wstring>{L"A1:5"}, FileChanges(file.wstring()));
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_home.path())) {
        if (entry.path().filename().string().rfind("damaged.ov.unreadable-", 0) != 0) continue;
        ++aside;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(damaged, bytes);
    }
    EXPECT_EQ(1, aside);
    EXPECT_NE(std::wstring::npos, QueuedLog().find(L"cannot be read"));
}

// Makes a directory refuse new files (and back): read-only for a user, immutable for root;
// FALSE when the file system cannot.
bool OutlookQueueSetDirectoryLocked(const std::filesystem::path& dir, bool locked) {
    if (::geteuid() != 0) return ::chmod(dir.c_str(), locked ? 0500 : 0700) == 0;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = locked ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

TEST_F(OutlookChangeQueueTest, AnOfflineFileThatCannotBeEmptiedAfterItsReplayIsNotReplayedAgain) {
    const std::filesystem::path dir = m_home.path() / "locked";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "offline.ov";
    {
        hookwell::CSinkEventDataArray recorded;
        recorded.AddEvent(L"A1", m_folderId.c_str(), m_storeId.c_str(), kSinkEventModified, CPrimKeyCache());
        recorded.AddEvent(L"A2", m_folderId.c_str(), m_storeId.c_str(), kSinkEventAdded, CPrimKeyCache());
        CString error;
        ASSERT_TRUE(recorded.Save(file.wstring().c_str(), error));
    }
    ASSERT_TRUE(m_app->WriteProfileString(GetAdminOptionsSection(), L"OfflineFile", file.wstring().c_str()));
    if (!OutlookQueueSetDirectoryLocked(dir, true)) GTEST_SKIP() << "the directory cannot be locked here";
    struct Unlock {
        std::filesystem::path dir;
        ~Unlock() { OutlookQueueSetDirectoryLocked(dir, false); }
    } unlock{dir};
    Tick();
    Queue(L"A3", kSinkEventModified);
    Tick();
    EXPECT_TRUE(OutlookQueueSetDirectoryLocked(dir, false));
    Queue(L"A4", kSinkEventModified);
    Tick();
    EXPECT_EQ((std::vector<std::wstring>{L"save=A1,A2 delete=", L"save=A3 delete=", L"save=A4 delete="}), Stored());
    EXPECT_NE(std::wstring::npos, QueuedLog().find(L"cannot be emptied"));
    EXPECT_TRUE(FileChanges(file.wstring()).empty());
}

// The offline change file holding A1 and A2 in a directory that refuses new files, so that the
// emptying write after their replay fails; FALSE when the directory cannot be locked here.
bool OutlookQueueLockedRecordedFile(const std::filesystem::path& dir, const std::wstring& folderId,
                                    const std::wstring& storeId) {
    std::filesystem::create_directories(dir);
    hookwell::CSinkEventDataArray recorded;
    recorded.AddEvent(L"A1", folderId.c_str(), storeId.c_str(), kSinkEventModified, CPrimKeyCache());
    recorded.AddEvent(L"A2", folderId.c_str(), storeId.c_str(), kSinkEventAdded, CPrimKeyCache());
    CString error;
    if (!recorded.Save((dir / "offline.ov").wstring().c_str(), error)) return false;
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(GetAdminOptionsSection(), L"OfflineFile", (dir / "offline.ov").wstring().c_str());
    return OutlookQueueSetDirectoryLocked(dir, true);
}

// After an emptying write failed, the replayed changes are still in the file: a batch recorded
// offline behind them is stored at the next replay, never erased by that replay's emptying,
// and the window's end writes only what is still queued, not the replayed changes again.
TEST_F(OutlookChangeQueueTest, WhatIsRecordedAfterAFailedEmptyingIsNeverErasedNorReplayedTwice) {
    struct Unlock {
        std::filesystem::path dir;
        ~Unlock() { OutlookQueueSetDirectoryLocked(dir, false); }
    };
    const std::filesystem::path file = m_home.path() / "locked" / "offline.ov";
    {
        Unlock unlock{file.parent_path()};
        if (!OutlookQueueLockedRecordedFile(file.parent_path(), m_folderId, m_storeId))
            GTEST_SKIP() << "the directory cannot be locked here";
        orvtest::RecordingDBInterface::Shared().offlineRecording = {m_folderId};
        Tick();
        ASSERT_NE(std::wstring::npos, QueuedLog().find(L"cannot be emptied"));
        ASSERT_TRUE(OutlookQueueSetDirectoryLocked(file.parent_path(), false));
        GoOffline(true);
        Queue(L"A3", kSinkEventModified);
        Tick();
        EXPECT_EQ(std::vector<std::wstring>{L"A3:5"}, FileChanges(file.wstring()));
        GoOffline(false);
        Tick();
        EXPECT_EQ((std::vector<std::wstring>{L"save=A1,A2 delete=", L"save=A3 delete="}), Stored());
        EXPECT_TRUE(FileChanges(file.wstring()).empty());
    }
    {
        SCOPED_TRACE("the window goes");
        Unlock unlock{file.parent_path()};
        ASSERT_TRUE(OutlookQueueLockedRecordedFile(file.parent_path(), m_folderId, m_storeId));
        Queue(L"A0", kSinkEventModified);  // a step with work replays the file
        Tick();
        ASSERT_EQ(L"save=A1,A2,A0 delete=", Stored().back());
        SetAdmin(L"OutlookChangeDelay", 30);
        Queue(L"A4", kSinkEventModified);
        ASSERT_TRUE(OutlookQueueSetDirectoryLocked(file.parent_path(), false));
        m_link->OnDisconnectOutside();
        EXPECT_EQ(std::vector<std::wstring>{L"A4:5"}, FileChanges(file.wstring()));
    }
}

TEST_F(OutlookChangeQueueTest, AFolderThatCannotBeOpenedKeepsItsBatchForTenMinutesThenLogsIt) {
    const long long start = 1'700'000'000;
    orv::SetClockTime(start);
    const std::wstring gone = L"00000000DEADBEEF";
    Queue(L"G1", kSinkEventModified, L"", &gone);
    Tick();
    EXPECT_EQ(1, m_manager->HeldOutlookBatchCount());
    // Other folders go on meanwhile.
    Queue(L"A1", kSinkEventModified);
    Tick();
    EXPECT_EQ(std::vector<std::wstring>{L"save=A1 delete="}, Stored());
    orv::SetClockTime(start + 11);
    Tick();  // tried again, still held
    EXPECT_EQ(1, m_manager->HeldOutlookBatchCount());
    EXPECT_EQ(std::wstring::npos, QueuedLog().find(L"item G1"));
    orv::SetClockTime(start + 10 * 60 + 1);
    Tick();
    EXPECT_EQ(0, m_manager->HeldOutlookBatchCount());
    EXPECT_NE(std::wstring::npos, QueuedLog().find(L"item G1 modified in folder 00000000DEADBEEF"));
    EXPECT_EQ(1u, Stored().size());

    // A batch still held when the window goes is kept in the offline change file.
    Queue(L"G2", kSinkEventModified, L"", &gone);
    Tick();
    EXPECT_EQ(1, m_manager->HeldOutlookBatchCount());
    m_link->OnDisconnectOutside();
    EXPECT_EQ(std::vector<std::wstring>{L"G2:5"}, FileChanges(OfflineFile()));
}

}  // namespace
}  // namespace hookwelltest
