#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/winerror.h"
#include "sync/syncapi.h"
#include "uithread.h"

using namespace std::chrono_literals;
using wintest::Handler;
using wintest::Drain;
using wintest::UiThread;

namespace {

constexpr UINT kPing = WM_APP + 1;
constexpr UINT kAsk = WM_APP + 2;

}  // namespace

TEST(Send, SameThreadCallsTheProcedureDirectly) {
    DWORD calledOn = 0;
    Handler h = [&](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == kPing) {
            calledOn = orv::WinCurrentThreadId();
            return static_cast<LRESULT>(wp) + lp;
        }
        return DefWindowProcW(hw, msg, wp, lp);
    };
    HWND w = wintest::CreateHandlerWindow(&h);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SendMessageW(w, kPing, 40, 2), 42);
    EXPECT_EQ(calledOn, orv::WinCurrentThreadId());
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_EQ(SendMessageW(w, kPing, 1, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(Send, AcrossThreadsRunsOnTheOwnerAndAnswers) {
    std::atomic<DWORD> calledOn{0};
    UiThread ui([&](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == kPing) {
            calledOn = orv::WinCurrentThreadId();
            return static_cast<LRESULT>(wp) * 2;
        }
        return DefWindowProcW(hw, msg, wp, lp);
    });
    for (WPARAM i = 0; i < 50; ++i) EXPECT_EQ(SendMessageW(ui.hwnd(), kPing, i, 0), static_cast<LRESULT>(i * 2));
    EXPECT_EQ(calledOn.load(), ui.threadId());
    EXPECT_NE(calledOn.load(), orv::WinCurrentThreadId());
    // Text messages carry pointers that stay valid during the send.
    EXPECT_TRUE(SetWindowTextW(ui.hwnd(), L"remote title"));
    wchar_t buffer[64];
    EXPECT_EQ(GetWindowTextW(ui.hwnd(), buffer, 64), 12);
    EXPECT_STREQ(buffer, L"remote title");
    EXPECT_EQ(GetWindowTextLengthW(ui.hwnd()), 12);
}

TEST(Send, SenderHandlesMessagesSentToItWhileWaiting) {
    Drain();
    std::atomic<DWORD> askHandledOn{0};
    Handler mine = [&](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == kAsk) {
            askHandledOn = orv::WinCurrentThreadId();
            return 42;
        }
        return DefWindowProcW(hw, msg, wp, lp);
    };
    HWND own = wintest::CreateHandlerWindow(&mine);
    UiThread ui([&](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == kPing) return SendMessageW(own, kAsk, 0, 0) + 1;  // calls back into the waiting sender
        return DefWindowProcW(hw, msg, wp, lp);
    });
    EXPECT_EQ(SendMessageW(ui.hwnd(), kPing, 0, 0), 43);
    EXPECT_EQ(askHandledOn.load(), orv::WinCurrentThreadId());
    DestroyWindow(own);
}

TEST(Send, TwoThreadsSendingToEachOtherDoNotDeadlock) {
    // Each thread sends to the other's window at the same moment, many times over.
    constexpr int kRounds = 200;
    HWND windows[2] = {};
    std::barrier sync(2);
    std::atomic<int> answered[2] = {0, 0};
    std::atomic<int> finished{0};
    Handler handlers[2];
    auto body = [&](int me) {
        handlers[me] = [](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == kPing) return static_cast<LRESULT>(wp) + 1;
            return DefWindowProcW(hw, msg, wp, lp);
        };
        windows[me] = wintest::CreateHandlerWindow(&handlers[me]);
        sync.arrive_and_wait();
        for (int i = 0; i < kRounds; ++i) {
            if (SendMessageW(windows[1 - me], kPing, static_cast<WPARAM>(i), 0) == i + 1) ++answered[me];
        }
        // The other thread may still be sending to us: keep answering until both are done.
        ++finished;
        MSG m;
        while (finished.load() < 2) {
            MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        }
        sync.arrive_and_wait();
        DestroyWindow(windows[me]);
    };
    std::thread a(body, 0), b(body, 1);
    a.join();
    b.join();
    EXPECT_EQ(answered[0].load(), kRounds);
    EXPECT_EQ(answered[1].load(), kRounds);
}

TEST(Send, TimeoutGivesUpAndWithdrawsTheMessage) {
    std::atomic<int> pings{0};
    std::promise<void> release;
    auto released = release.get_future().share();
    HWND target = nullptr;
    std::promise<HWND> created;
    Handler h = [&](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == kPing) {
            ++pings;
            return 7;
        }
        return DefWindowProcW(hw, msg, wp, lp);
    };
    std::thread busy([&] {
        HWND w = wintest::CreateHandlerWindow(&h);
        created.set_value(w);
        released.wait();  // not reading its queue
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        DestroyWindow(w);
    });
    target = created.get_future().get();
    DWORD_PTR result = 99;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendMessageTimeoutW(target, kPing, 0, 0, SMTO_NORMAL, 50, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 45ms);
    EXPECT_EQ(result, 0u);
    release.set_value();
    busy.join();
    EXPECT_EQ(pings.load(), 0);  // the withdrawn message never arrived
}

TEST(Send, ToAWindowWhoseThreadEndsAnswersZero) {
    std::promise<HWND> created;
    std::promise<void> go;
    auto goFuture = go.get_future();
    Handler h = [](HWND hw, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hw, msg, wp, lp); };
    std::thread t([&] {
        created.set_value(wintest::CreateHandlerWindow(&h));
        goFuture.wait();
        std::this_thread::sleep_for(20ms);  // let the sender start waiting; never reads its queue
    });
    HWND w = created.get_future().get();
    go.set_value();
    EXPECT_EQ(SendMessageW(w, kPing, 0, 0), 0);
    t.join();
    EXPECT_FALSE(IsWindow(w));
}

TEST(Post, KeepsOrderFromSeveralSenders) {
    std::vector<std::pair<WPARAM, LPARAM>> seen;
    std::promise<void> done;
    UiThread ui([&](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == kPing) seen.emplace_back(wp, lp);
        if (msg == kAsk) done.set_value();
        return DefWindowProcW(hw, msg, wp, lp);
    });
    std::thread other([&] {
        for (WPARAM i = 0; i < 300; ++i) ASSERT_TRUE(PostMessageW(ui.hwnd(), kPing, i, 1));
    });
    for (WPARAM i = 0; i < 300; ++i) ASSERT_TRUE(PostMessageW(ui.hwnd(), kPing, i, 2));
    other.join();
    PostMessageW(ui.hwnd(), kAsk, 0, 0);
    done.get_future().wait();
    ASSERT_EQ(seen.size(), 600u);
    // Per sender, order is kept.
    WPARAM next[3] = {0, 0, 0};
    for (auto& [wp, lp] : seen) {
        EXPECT_EQ(wp, next[lp]);
        ++next[lp];
    }
}

TEST(Peek, NoRemoveLeavesTheMessageAndFiltersSelect) {
    Drain();
    Handler h = [](HWND hw, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hw, msg, wp, lp); };
    HWND w1 = wintest::CreateHandlerWindow(&h);
    HWND w2 = wintest::CreateHandlerWindow(&h);
    PostMessageW(w1, WM_USER + 1, 1, 0);
    PostMessageW(w2, WM_USER + 5, 2, 0);
    PostThreadMessageW(orv::WinCurrentThreadId(), WM_USER + 9, 3, 0);
    MSG m{};
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));  // still there
    // Range filter: the second one, removed.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    // Window filter and thread-message filter.
    EXPECT_FALSE(PeekMessageW(&m, w2, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(m.hwnd, nullptr);
    ASSERT_TRUE(PeekMessageW(&m, w1, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, w1);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(w1);
    DestroyWindow(w2);
}

TEST(Get, QuitComesAfterPostedMessages) {
    Drain();
    PostQuitMessage(5);
    PostThreadMessageW(orv::WinCurrentThreadId(), WM_USER, 0, 0);
    MSG m;
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    // A window of another thread is not a valid filter.
    UiThread ui([](HWND hw, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hw, msg, wp, lp); });
    EXPECT_EQ(GetMessageW(&m, ui.hwnd(), 0, 0), -1);
}

TEST(PostToThread, FailsForAThreadWithoutQueue) {
    EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0u, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST(MsgWait, WakesOnInputFromAnotherThread) {
    Drain();
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
              static_cast<DWORD>(WAIT_TIMEOUT));
    DWORD me = orv::WinCurrentThreadId();
    std::thread poster([me] {
        std::this_thread::sleep_for(10ms);
        PostThreadMessageW(me, WM_USER, 0, 0);
    });
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE | MWMO_ALERTABLE),
              static_cast<DWORD>(WAIT_OBJECT_0));
    poster.join();
    // Without MWMO_INPUTAVAILABLE, input already seen by a peek does not count.
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
              static_cast<DWORD>(WAIT_OBJECT_0));
    Drain();
}

TEST(MsgWait, WaitsForAHandleOrInputWhicheverComesFirst) {
    Drain();
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    DWORD me = orv::WinCurrentThreadId();
    std::thread setter([event] {
        std::this_thread::sleep_for(10ms);
        SetEvent(event);
    });
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event, 5000, QS_ALLINPUT, MWMO_INPUTAVAILABLE | MWMO_ALERTABLE),
              static_cast<DWORD>(WAIT_OBJECT_0));
    setter.join();
    ResetEvent(event);
    std::thread poster([me] {
        std::this_thread::sleep_for(10ms);
        PostThreadMessageW(me, WM_USER, 0, 0);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    poster.join();
    Drain();
    // A timer of the thread wakes the wait when it is due.
    UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_TIMER), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 15ms);
    KillTimer(nullptr, timer);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 10, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
    HANDLE bad = reinterpret_cast<HANDLE>(0x7777);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &bad, FALSE, 10, QS_ALLINPUT), static_cast<DWORD>(WAIT_FAILED));
}

TEST(RegisteredMessage, OneIdPerNameFromC000) {
    UINT a = RegisterWindowMessageW(L"WM_SINKEVENTDATA");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageW(L"wm_sinkeventdata"), a);
    UINT b = RegisterWindowMessageW(L"WM_DBCHANGESDATA");
    EXPECT_NE(a, b);
    EXPECT_GE(b, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
    EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
    EXPECT_EQ(RegisterWindowMessageW(std::wstring(256, L'x').c_str()), 0u);
    // The same from many threads at once.
    std::vector<std::thread> threads;
    std::atomic<UINT> ids[8];
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { ids[i] = RegisterWindowMessageW(L"WM_RACE_NAME"); });
    for (auto& t : threads) t.join();
    for (auto& id : ids) EXPECT_EQ(id.load(), ids[0].load());
}

TEST(RegisteredMessage, SameIdInTwoModulesOfOneProcess) {
    using RegisterFn = UINT (*)(const wchar_t*);
    using LocalFn = void* (*)();
    // The test libraries are built next to this program.
    auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    void* a = dlopen((dir / "liborvtest_winmodule_a.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    void* b = dlopen((dir / "liborvtest_winmodule_b.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(a, nullptr) << dlerror();
    ASSERT_NE(b, nullptr) << dlerror();
    auto regA = reinterpret_cast<RegisterFn>(dlsym(a, "OrvTestRegisterMessage"));
    auto regB = reinterpret_cast<RegisterFn>(dlsym(b, "OrvTestRegisterMessage"));
    auto localA = reinterpret_cast<LocalFn>(dlsym(a, "OrvTestModuleLocal"));
    auto localB = reinterpret_cast<LocalFn>(dlsym(b, "OrvTestModuleLocal"));
    ASSERT_TRUE(regA && regB && localA && localB);
    EXPECT_NE(localA(), localB());  // two modules, each with its own statics
    UINT idA = regA(L"WM_COMBAR_BUTTON");
    UINT idB = regB(L"wm_combar_button");
    EXPECT_GE(idA, 0xC000u);
    EXPECT_EQ(idA, idB);
    EXPECT_EQ(RegisterWindowMessageW(L"WM_COMBAR_BUTTON"), idA);
    EXPECT_NE(regA(L"WM_KILL_THREAD"), idA);
    dlclose(a);
    dlclose(b);
}

TEST(KeyState, TestsSetKeysForEveryThread) {
    orv::ResetKeyStateForTest();
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
    orv::SetKeyStateForTest(VK_LSHIFT, true);
    orv::SetKeyStateForTest(VK_ESCAPE, true);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    SHORT fromThread = 0;
    std::thread([&] { fromThread = GetAsyncKeyState(VK_ESCAPE); }).join();
    EXPECT_NE(fromThread & 0x8000, 0);
    orv::SetKeyStateForTest(VK_CAPITAL, false, true);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
    EXPECT_EQ(GetKeyState(1000), 0);
    orv::ResetKeyStateForTest();
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
}
