// Named objects, within this process and across processes (a helper program).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "base/winerror.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "sync/afxmt.h"
#include "sync/syncapi.h"
#include "time/systime.h"

namespace {

// A helper process (orv_sync_helper); killed and reaped on destruction if still running.
class Helper : public orvtest::ChildProcess {
public:
    explicit Helper(std::vector<std::string> args) : ChildProcess("orv_sync_helper", std::move(args)) {}
    int Wait(int timeoutMs = 10000) { return ChildProcess::Wait(timeoutMs); }
};

TEST(NamedObjectTest, CreatingAnExistingNameOpensTheSameObject) {
    HANDLE a = CreateEventW(nullptr, TRUE, FALSE, L"ExecDBChanges");
    ASSERT_TRUE(a);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE b = CreateEventW(nullptr, FALSE, TRUE, L"ExecDBChanges");  // arguments ignored
    ASSERT_TRUE(b);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);  // manual reset, as created
    HANDLE c = OpenEventW(SYNCHRONIZE, FALSE, L"Global\\ExecDBChanges");
    ASSERT_TRUE(c);
    ResetEvent(c);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);

    // A name in use by another kind, and a missing name.
    SetLastError(0);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"ExecDBChanges"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, L"NoSuchMutex"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, L"execdbchanges"), nullptr);  // names keep case
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, std::wstring(300, L'x').c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));

    // The object goes away with its last handle.
    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(c);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, L"ExecDBChanges"), nullptr);
    HANDLE again = CreateEventW(nullptr, TRUE, FALSE, L"ExecDBChanges");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(again);

    // The shared table is private to the user.
    struct stat st {};
    ASSERT_EQ(stat((std::string(std::getenv("ORVANTIS_HOME")) + "/sync-objects").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(NamedObjectTest, NamedMutexAndSemaphoreInProcess) {
    HANDLE m = CreateMutexW(nullptr, TRUE, L"OVSyncMutex");
    ASSERT_TRUE(m);
    HANDLE m2 = CreateMutexW(nullptr, TRUE, L"OVSyncMutex");  // exists: ownership not taken again
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(m2, 0), WAIT_OBJECT_0);  // recursion by the owner
    std::thread([&] {
        EXPECT_EQ(WaitForSingleObject(m, 10), WAIT_TIMEOUT);
        EXPECT_FALSE(ReleaseMutex(m));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    }).join();
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m2));
    EXPECT_FALSE(ReleaseMutex(m));
    std::thread([&] {
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
        // ends owning it
    }).join();
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(m));

    HANDLE s = CreateSemaphoreW(nullptr, 1, 2, L"DBChangesExecLock");
    ASSERT_TRUE(s);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));

    // Named and in-process objects in one wait.
    HANDLE local = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[] = {local, s};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    std::thread setter([&] { Sleep(20); SetEvent(local); });
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 5000), WAIT_OBJECT_0);
    setter.join();
    LONG count = -1;
    ReleaseSemaphore(s, 1, &count);
    EXPECT_EQ(count, 1);  // one of the two units taken by the wait-all
    CloseHandle(local);
    CloseHandle(s);
    CloseHandle(m);
    CloseHandle(m2);
}

TEST(NamedObjectTest, EventSetInOneProcessReleasesAWaiterInAnother) {
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, L"HelperReady");
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, L"ExecDBChanges");
    ASSERT_TRUE(ready && ev);
    Helper waiter({"wait-event", "ExecDBChanges", "HelperReady", "10000"});
    ASSERT_GT(waiter.pid(), 0);
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    Sleep(20);
    EXPECT_TRUE(waiter.Running());  // really waiting
    ASSERT_TRUE(SetEvent(ev));
    EXPECT_EQ(waiter.Wait(), 0);  // released, and it found the existing event

    // The other way round: this process waits (with an in-process object too) and the
    // helper sets the event.
    ResetEvent(ev);
    HANDLE local = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[] = {local, ev};
    Helper setter({"set-event", "ExecDBChanges", "20"});
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(setter.Wait(), 0);
    CloseHandle(local);
    CloseHandle(ev);
    CloseHandle(ready);
}

TEST(NamedObjectTest, MutexOfAKilledProcessIsAbandoned) {
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, L"HolderReady");
    Helper holder({"hold-mutex", "OVSyncMutex", "HolderReady"});
    ASSERT_GT(holder.pid(), 0);
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, L"OVSyncMutex");
    ASSERT_TRUE(m);
    EXPECT_EQ(WaitForSingleObject(m, 30), WAIT_TIMEOUT);
    std::thread killer([&] {
        Sleep(20);
        kill(holder.pid(), SIGKILL);  // not reaped yet: a zombie counts as dead
    });
    EXPECT_EQ(WaitForSingleObject(m, 10000), WAIT_ABANDONED_0);
    killer.join();
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // no longer abandoned
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
    CloseHandle(ready);
}

TEST(NamedObjectTest, ObjectsOfADeadProcessDisappear) {
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, L"OrphanReady");
    {
        Helper holder({"hold-event", "Orphan", "OrphanReady"});
        ASSERT_GT(holder.pid(), 0);
        ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
        HANDLE seen = OpenEventW(SYNCHRONIZE, FALSE, L"Orphan");
        ASSERT_TRUE(seen);
        EXPECT_EQ(WaitForSingleObject(seen, 0), WAIT_OBJECT_0);
        CloseHandle(seen);
    }  // killed and reaped
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, L"Orphan"), nullptr);
    HANDLE fresh = CreateEventW(nullptr, TRUE, FALSE, L"Orphan");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
    CloseHandle(fresh);
    CloseHandle(ready);
}

TEST(NamedObjectTest, ProcessesWithAnotherHomeDoNotShareNames) {
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, L"Scoped");
    ASSERT_TRUE(ev);
    orvtest::TempDir other("home");
    std::string saved = std::getenv("ORVANTIS_HOME");
    setenv("ORVANTIS_HOME", other.str().c_str(), 1);
    HANDLE elsewhere = CreateEventW(nullptr, TRUE, FALSE, L"Scoped");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));  // a different object
    setenv("ORVANTIS_HOME", saved.c_str(), 1);
    SetEvent(elsewhere);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    CloseHandle(elsewhere);
    CloseHandle(ev);
}

TEST(NamedObjectTest, FrameworkClassesShareNamedObjects) {
    CMutex first(FALSE, L"OVSyncMutex");
    CMutex second(FALSE, L"OVSyncMutex");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    {
        CSingleLock lock(&first, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        std::thread([&] {
            CSingleLock other(&second);
            EXPECT_FALSE(other.Lock(10));
        }).join();
    }
    std::thread([&] {
        CSingleLock other(&second);
        EXPECT_TRUE(other.Lock(0));
    }).join();
}

}  // namespace
