#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/winerror.h"
#include "com/comtypes.h"
#include "sync/afxmt.h"
#include "time/systime.h"
#include "base/exceptions.h"

namespace {

TEST(CriticalSectionTest, IsRecursiveAndExcludesOtherThreads) {
    CCriticalSection cs;
    ASSERT_TRUE(cs.Lock());
    ASSERT_TRUE(cs.Lock());  // the owner may enter again
    std::thread([&] {
        EXPECT_FALSE(TryEnterCriticalSection(&cs.m_sect));
        EXPECT_FALSE(cs.Lock(10));
    }).join();
    cs.Unlock();
    std::thread([&] { EXPECT_FALSE(TryEnterCriticalSection(cs)); }).join();  // still held once
    cs.Unlock();
    std::thread([&] {
        EXPECT_TRUE(cs.Lock(100));
        cs.Unlock();
    }).join();

    // Mutual exclusion under contention, with nested entries.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 2000; ++k) {
                CSingleLock outer(&cs, TRUE);
                CSingleLock inner(&cs, TRUE);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 8000);

    CRITICAL_SECTION raw;
    InitializeCriticalSection(&raw);
    EnterCriticalSection(&raw);
    EXPECT_TRUE(TryEnterCriticalSection(&raw));
    LeaveCriticalSection(&raw);
    LeaveCriticalSection(&raw);
    DeleteCriticalSection(&raw);
}

TEST(FrameworkSyncTest, EventSemaphoreAndLocks) {
    CEvent manual(FALSE, TRUE);
    CEvent automatic(TRUE, FALSE);
    EXPECT_FALSE(manual.Lock(0));
    EXPECT_TRUE(manual.SetEvent());
    EXPECT_TRUE(manual.Lock(0));
    EXPECT_TRUE(manual.Lock(0));
    EXPECT_TRUE(manual.ResetEvent());
    EXPECT_FALSE(manual.Lock(0));
    EXPECT_TRUE(automatic.Lock(0));
    EXPECT_FALSE(automatic.Lock(0));
    std::thread setter([&] { Sleep(10); manual.SetEvent(); });
    EXPECT_EQ(WaitForSingleObject(manual, 5000), WAIT_OBJECT_0);
    setter.join();

    CSemaphore sem(1, 2);
    {
        CSingleLock a(&sem, TRUE);
        EXPECT_TRUE(a.IsLocked());
        CSingleLock b(&sem);
        EXPECT_FALSE(b.Lock(0));
        EXPECT_TRUE(a.Unlock());
        EXPECT_FALSE(a.IsLocked());
        EXPECT_TRUE(b.Lock(0));
    }
    LONG previous = -1;
    EXPECT_TRUE(sem.Unlock(1, &previous));
    EXPECT_EQ(previous, 1);  // the unit taken by b came back when b ended

    CMutex mutex(TRUE);
    std::thread([&] { EXPECT_FALSE(mutex.Lock(0)); }).join();
    EXPECT_TRUE(mutex.Unlock());

    CEvent e0, e1(FALSE, TRUE);
    CSyncObject* objects[] = {&e0, &e1};
    CMultiLock multi(objects, 2);
    EXPECT_EQ(multi.Lock(0, FALSE), WAIT_TIMEOUT);
    e1.SetEvent();
    EXPECT_EQ(multi.Lock(0, FALSE), WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(multi.IsLocked(1));
    EXPECT_FALSE(multi.IsLocked(0));
    EXPECT_EQ(multi.Lock(0, TRUE), WAIT_TIMEOUT);
    e0.SetEvent();
    EXPECT_EQ(multi.Lock(0, TRUE), WAIT_OBJECT_0);
    EXPECT_TRUE(multi.IsLocked(0));
}

TEST(FrameworkSyncTest, ConstructorsThrowOnBadArguments) {
    try {
        CSemaphore bad(5, 1);
        FAIL() << "no exception";
    } catch (const CAtlException& e) {
        EXPECT_EQ(e.m_hr, HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
    }
    CEvent named(FALSE, TRUE, L"SomeEvent");
    try {
        CMutex clash(FALSE, L"SomeEvent");
        FAIL() << "no exception";
    } catch (const CAtlException& e) {
        EXPECT_EQ(e.m_hr, HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
    }
}

}  // namespace
