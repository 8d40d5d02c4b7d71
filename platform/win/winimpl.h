// Internal interface between the parts of the window layer (queues, windows, timers).
// Not for use outside platform/win and platform/afx.
//
// Locks: the window table lock (window.cpp) may be held while taking the queue table lock
// and then a queue's own lock, never the other way round. No lock is held while a window
// procedure, a timer callback or a hook runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "win/message.h"
#include "win/timer.h"

namespace orv::winimpl {

using Clock = std::chrono::steady_clock;

struct ThreadQueue;

// A message sent to another thread's window; the sender waits for `done`.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::shared_ptr<ThreadQueue> sender;  // null: nobody waits (SendNotifyMessage)
    // Guarded by sender->m.
    bool done = false;
    LRESULT result = 0;
};

struct ThreadTimer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    Clock::time_point due;
    TIMERPROC proc = nullptr;
};

struct ThreadQueue {
    DWORD threadId = 0;
    std::mutex m;
    std::condition_variable cv;
    // Everything below is guarded by m.
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int quitCode = 0;
    std::vector<ThreadTimer> timers;
    DWORD newBits = 0;  // input that arrived since the queue was last read
    bool dead = false;
};

// The calling thread's queue (created on first use).
std::shared_ptr<ThreadQueue> CurrentQueue();
// The queue of a thread, or null when it has none.
std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId);
// Records new input of the given kind and wakes every waiter of the queue. Call with q.m held.
void WakeLocked(ThreadQueue& q, DWORD bits);
// Milliseconds since an arbitrary start, as message times are given.
DWORD TickCount();

// The process-wide atom table shared by registered messages and window classes:
// case-insensitive names, ids from 0xC000; 0 when the name is invalid or the table is full.
ATOM AddAtom(LPCWSTR name);

// Window table services used by the queue code.
DWORD WindowThreadId(HWND hWnd);        // 0 when hWnd is not a window
WNDPROC WindowProcOf(HWND hWnd);        // null when hWnd is not a window
std::vector<HWND> WindowAndDescendants(HWND hWnd);
std::vector<HWND> TopLevelWindows();
void DropThreadWindows(DWORD threadId);  // at thread exit: the thread's windows vanish

// Window procedure of the built-in "ComboBox" class (combobox.cpp).
LRESULT ComboBoxProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Calls the window procedure of hWnd (0 when it is not a window).
LRESULT CallWindow(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Timers of a window go when the window goes.
void KillWindowTimers(DWORD threadId, HWND hWnd);
// TRUE when proc is the callback of a live timer (hWnd, id) of the calling thread.
bool IsLiveTimerCallback(HWND hWnd, UINT_PTR id, TIMERPROC proc);

}  // namespace orv::winimpl
