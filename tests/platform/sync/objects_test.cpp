#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/winerror.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"
#include "sync/thread.h"
#include "time/systime.h"

namespace {

// Closes the handles a test opened.
struct Handles {
    std::vector<HANDLE> list;
    HANDLE operator()(HANDLE h) {
        list.push_back(h);
        return h;
    }
    ~Handles() {
        for (HANDLE h : list)
            if (h) CloseHandle(h);
    }
};

TEST(EventTest, ManualAndAutomaticReset) {
    Handles h;
    HANDLE manual = h(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE automatic = h(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    ASSERT_TRUE(manual && automatic);

    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays signalled
    ASSERT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);  // initially set
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);   // consumed

    // One SetEvent of an automatic event releases exactly one of two waiters.
    std::atomic<int> released{0};
    auto waiter = [&] {
        if (WaitForSingleObject(automatic, 2000) == WAIT_OBJECT_0) ++released;
    };
    std::thread a(waiter), b(waiter);
    SetEvent(automatic);
    ULONGLONG start = GetTickCount64();
    while (released.load() == 0 && GetTickCount64() - start < 2000) Sleep(1);
    EXPECT_EQ(released.load(), 1);
    SetEvent(automatic);
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);

    // A manual event releases every waiter.
    std::atomic<int> all{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (WaitForSingleObject(manual, 5000) == WAIT_OBJECT_0) ++all;
        });
    SetEvent(manual);
    for (auto& t : threads) t.join();
    EXPECT_EQ(all.load(), 4);
}

TEST(SemaphoreTest, CountsAndLimits) {
    Handles h;
    HANDLE sem = h(CreateSemaphoreW(nullptr, 2, 3, nullptr));
    ASSERT_TRUE(sem);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    ASSERT_TRUE(ReleaseSemaphore(sem, 3, &previous));
    EXPECT_EQ(previous, 0);
    SetLastError(0);
    EXPECT_FALSE(ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_FALSE(ReleaseSemaphore(sem, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    SetLastError(0);
    EXPECT_EQ(CreateSemaphoreW(nullptr, 4, 3, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateSemaphoreW(nullptr, 0, 0, nullptr), nullptr);
}

DWORD WINAPI TakeAndReturn(LPVOID mutex) {
    return WaitForSingleObject(static_cast<HANDLE>(mutex), 5000);
}

TEST(MutexTest, OwnershipRecursionAndAbandonment) {
    Handles h;
    HANDLE mutex = h(CreateMutexW(nullptr, TRUE, nullptr));
    ASSERT_TRUE(mutex);
    // The owner may take it again; it must release as often.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    std::thread([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 20), WAIT_TIMEOUT);
        SetLastError(0);
        EXPECT_FALSE(ReleaseMutex(mutex));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    }).join();
    ASSERT_TRUE(ReleaseMutex(mutex));
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT); }).join();
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

    // A thread that ends owning the mutex abandons it: the next wait says so, once.
    HANDLE thread = h(CreateThread(nullptr, 0, TakeAndReturn, mutex, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED_0);
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ReleaseMutex(mutex));

    // A waiter blocked on the mutex is released when the owner thread ends.
    HANDLE started = h(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE finish = h(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread owner([&] {
        WaitForSingleObject(mutex, INFINITE);
        SetEvent(started);
        WaitForSingleObject(finish, INFINITE);
    });
    ASSERT_EQ(WaitForSingleObject(started, 5000), WAIT_OBJECT_0);
    std::thread ender([&] { Sleep(10); SetEvent(finish); });
    EXPECT_EQ(WaitForSingleObject(mutex, 5000), WAIT_ABANDONED_0);
    owner.join();
    ender.join();
    ReleaseMutex(mutex);
}

TEST(WaitTest, WaitAnyAndWaitAll) {
    Handles h;
    HANDLE e0 = h(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    HANDLE e1 = h(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    HANDLE e2 = h(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE all[] = {e0, e1, e2};

    // Any: the lowest signalled index, and only that one is consumed.
    SetEvent(e2);
    SetEvent(e1);
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(2, all, FALSE, 0), WAIT_TIMEOUT);

    // All: nothing is taken until every object is signalled at once.
    SetEvent(e0);
    ULONGLONG t0 = GetTickCount64();
    EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 50), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount64() - t0, 49u);
    EXPECT_EQ(WaitForSingleObject(e0, 0), WAIT_OBJECT_0);  // still set after the failed wait-all
    SetEvent(e0);
    std::thread setter([&] { Sleep(20); SetEvent(e1); });
    EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 5000), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(e0, 0), WAIT_TIMEOUT);  // automatic events consumed
    EXPECT_EQ(WaitForSingleObject(e1, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e2, 0), WAIT_OBJECT_0);  // manual stays set

    // A wake-up from another thread while waiting for any.
    std::thread late([&] { Sleep(20); SetEvent(e1); });
    EXPECT_EQ(WaitForMultipleObjectsEx(2, all, FALSE, 5000, TRUE), WAIT_OBJECT_0 + 1);
    late.join();
}

TEST(WaitTest, BadArgumentsFail) {
    Handles h;
    HANDLE ev = h(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    struct Case {
        const char* what;
        std::vector<HANDLE> handles;
        BOOL waitAll;
        DWORD error;
    } cases[] = {
        {"null", {nullptr}, FALSE, ERROR_INVALID_HANDLE},
        {"closed", {ev, closed}, FALSE, ERROR_INVALID_HANDLE},
        {"invalid value", {INVALID_HANDLE_VALUE}, FALSE, ERROR_INVALID_HANDLE},
        {"garbage", {reinterpret_cast<HANDLE>(0x12345670)}, FALSE, ERROR_INVALID_HANDLE},
        {"none", {}, FALSE, ERROR_INVALID_PARAMETER},
        {"too many", std::vector<HANDLE>(65, ev), FALSE, ERROR_INVALID_PARAMETER},
        {"twice in wait-all", {ev, ev}, TRUE, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(c.handles.size()), c.handles.data(), c.waitAll, 0),
                  WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(closed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE mutex = h(CreateMutexW(nullptr, FALSE, nullptr));
    EXPECT_FALSE(SetEvent(mutex));  // wrong kind
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReleaseSemaphore(ev, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The same object through two handles is allowed in a wait-any.
    HANDLE dup = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), ev, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
    h(dup);
    HANDLE pair[] = {ev, dup};
    EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, pair, TRUE, 0), WAIT_FAILED);
}

TEST(WaitTest, ConditionWakesTheWait) {
    Handles h;
    HANDLE ev = h(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    std::atomic<bool> flag{false};
    auto ready = [&] { return flag.load(); };

    EXPECT_EQ(orv::WaitForObjectsOrCondition(1, &ev, FALSE, 20, ready), WAIT_TIMEOUT);
    std::thread poster([&] {
        Sleep(20);
        flag = true;
        orv::NotifyWaiters();
    });
    EXPECT_EQ(orv::WaitForObjectsOrCondition(1, &ev, FALSE, 5000, ready), WAIT_OBJECT_0 + 1);
    poster.join();
    // Objects are checked first.
    SetEvent(ev);
    EXPECT_EQ(orv::WaitForObjectsOrCondition(1, &ev, FALSE, 0, ready), WAIT_OBJECT_0);
    // No objects at all: only the condition.
    EXPECT_EQ(orv::WaitForObjectsOrCondition(0, nullptr, FALSE, 0, ready), WAIT_OBJECT_0);
    flag = false;
    EXPECT_EQ(orv::WaitForObjectsOrCondition(0, nullptr, FALSE, 10, ready), WAIT_TIMEOUT);
    // Wait-all with a condition needs both.
    SetEvent(ev);
    EXPECT_EQ(orv::WaitForObjectsOrCondition(1, &ev, TRUE, 10, ready), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    flag = true;
    SetEvent(ev);
    EXPECT_EQ(orv::WaitForObjectsOrCondition(1, &ev, TRUE, 10, ready), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
}

DWORD WINAPI ReportThreadId(LPVOID out) {
    *static_cast<DWORD*>(out) = GetCurrentThreadId();
    return 42;
}

DWORD WINAPI EndWithExitThread(LPVOID) {
    ExitThread(7);
}

TEST(ThreadTest, SuspendedStartExitCodeAndWaiting) {
    Handles h;
    DWORD seen = 0, id = 0;
    HANDLE thread = h(CreateThread(nullptr, 0, ReportThreadId, &seen, CREATE_SUSPENDED, &id));
    ASSERT_TRUE(thread);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(GetThreadId(thread), id);
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(seen, 0u);  // has not run
    EXPECT_EQ(ResumeThread(thread), 1u);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(seen, id);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(ResumeThread(thread), 0u);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled

    HANDLE exiting = h(CreateThread(nullptr, 256 * 1024, EndWithExitThread, nullptr, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(exiting, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(exiting, &code));
    EXPECT_EQ(code, 7u);

    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(ResumeThread(nullptr), static_cast<DWORD>(-1));
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

TEST(ThreadTest, CurrentThreadPseudoHandleBecomesWaitable) {
    HANDLE real = nullptr;
    DWORD id = 0;
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread t([&] {
        id = GetCurrentThreadId();
        HANDLE duplicate = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &duplicate, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        __atomic_store_n(&real, duplicate, __ATOMIC_SEQ_CST);
        WaitForSingleObject(go, 5000);
    });
    while (!__atomic_load_n(&real, __ATOMIC_SEQ_CST)) Sleep(1);
    EXPECT_EQ(GetThreadId(real), id);
    EXPECT_EQ(WaitForSingleObject(real, 10), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(real, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(real, 5000), WAIT_OBJECT_0);
    t.join();
    CloseHandle(real);
    CloseHandle(go);
    // Waiting on one's own thread never completes.
    EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), WAIT_TIMEOUT);
}

TEST(InterlockedTest, OperationsAndConcurrency) {
    LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);  // no match: unchanged
    EXPECT_EQ(v, 9);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 1);
    EXPECT_EQ(v, 11);

    LONG counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 10000; ++k) InterlockedIncrement(&counter);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 40000);
}

}  // namespace
