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
#include <string>
#include <vector>

#include "win/message.h"
#include "win/timer.h"
#include "win/window.h"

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

// Geometry. The thickness of the non-client area on each side that DefWindowProc gives a
// window of these styles (with a menu bar; with the standard scroll bars of the style)
// (geometry.cpp); the screen position of a window's client origin (false for a bad window);
// WM_NCCALCSIZE sent and its answer kept as the window's frame (window.cpp).
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu, bool scrollBars);
bool ClientOrigin(HWND hWnd, POINT* origin);
void RecalcFrame(HWND hWnd);
// WM_SETREDRAW of DefWindowProc: the window's redrawing on or off (geometry.cpp).
void SetRedrawState(HWND hWnd, bool on);

// Window procedures of the built-in control classes.
LRESULT ComboBoxProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);  // combobox.cpp
LRESULT EditProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);      // edit.cpp
LRESULT ButtonProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);    // button.cpp
LRESULT StaticProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);    // button.cpp
LRESULT ListBoxProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);   // listbox.cpp
LRESULT UpDownProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);    // updown.cpp
LRESULT TrackbarProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);  // updown.cpp
LRESULT ScrollBarProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam); // scrollbar.cpp
// List view and header.
LRESULT ListViewProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);  // listview.cpp
LRESULT HeaderProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);    // header.cpp
// Tree view and tab control.
LRESULT TreeViewProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);    // treeview.cpp
LRESULT TabControlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);  // tabctrl.cpp
// Sends the parent of a control WM_NOTIFY with `code`, the header's sender fields filled in;
// answers the parent's answer (0 without a parent). treeview.cpp; the list view and the tab control use it too.
LRESULT SendNotify(HWND control, UINT code, NMHDR* hdr);
// Month calendar, rich edit and tool tips.
LRESULT MonthCalProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);   // monthcal.cpp
LRESULT RichEditProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);   // richedit.cpp
LRESULT ToolTipProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);    // tooltip.cpp
// Whether the edit hWnd tells its parent a change notification (a rich edit only those of its
// event mask; a plain edit all).
bool RichEditWants(HWND hWnd, WORD code);

// The state object of a built-in control, kept behind the window's first extra slot (the
// class has at least sizeof(LONG_PTR) extra bytes); made on first use when `create`.
// FreeControlState deletes it (the control's WM_NCDESTROY).
template <typename T>
T* ControlState(HWND hWnd, bool create) {
    auto* state = reinterpret_cast<T*>(GetWindowLongPtrW(hWnd, 0));
    if (!state && create && IsWindow(hWnd)) {
        state = new T;
        SetWindowLongPtrW(hWnd, 0, reinterpret_cast<LONG_PTR>(state));
    }
    return state;
}
template <typename T>
void FreeControlState(HWND hWnd) {
    delete reinterpret_cast<T*>(GetWindowLongPtrW(hWnd, 0));
    SetWindowLongPtrW(hWnd, 0, 0);
}

// Sends WM_COMMAND (the control's id, `code`) to the parent of a child control; nothing for
// a window without a parent.
void NotifyParent(HWND hWnd, WORD code);
// The window's own text (the text DefWindowProcW keeps), and setting it without messages.
std::wstring OwnText(HWND hWnd);
void SetOwnText(HWND hWnd, const std::wstring& text);
// Sends the parent of a scroll bar or trackbar WM_VSCROLL / WM_HSCROLL with `code` and then
// the end code (SB_ENDSCROLL, the same number as TB_ENDTRACK), lParam the control.
void NotifyScroll(HWND control, bool vertical, WORD code);
// The combo box whose drop-down list a list box is (null: none); its clicks go to the combo.
void SetListBoxCombo(HWND list, HWND combo);
// The combo box side of its parts: a key pressed on a combo's edit (true when the combo
// took it), whether the combo of an edit has its list open, an entry clicked in the list.
bool ComboEditKey(HWND edit, UINT vk);
bool ComboEditDropped(HWND edit);
void ComboListPicked(HWND combo);
// Case-insensitive comparison and prefix test of list entries (list and combo boxes).
int CompareNoCase(const std::wstring& a, const std::wstring& b);
bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix);

// Keyboard input taken from the queue (hook.cpp): runs the thread's keyboard hooks (HC_ACTION
// when `removed`, else HC_NOREMOVE) and, when it was taken and not eaten, moves the key
// state. True when a hook ate the key (the message is dropped).
bool IsKeyMessage(UINT msg);
bool KeyboardInput(const MSG& msg, bool removed);
void DropThreadHooks(DWORD threadId);

// The menu of a window (wndmenu.cpp): taken at creation, destroyed with the window.
void AttachWindowMenu(HWND hWnd, HMENU menu);
void DropWindowMenu(HWND hWnd);
// DefWindowProcW's handling of WM_SYSCOMMAND (SC_CLOSE sends WM_CLOSE; SC_MINIMIZE,
// SC_MAXIMIZE and SC_RESTORE show the window so) and WM_QUERYDRAGICON (the class icon); 0
// for every other message.
LRESULT DefSystemProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Calls the window procedure of hWnd (0 when it is not a window).
LRESULT CallWindow(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Timers of a window go when the window goes.
void KillWindowTimers(DWORD threadId, HWND hWnd);
// TRUE when proc is the callback of a live timer (hWnd, id) of the calling thread.
bool IsLiveTimerCallback(HWND hWnd, UINT_PTR id, TIMERPROC proc);

}  // namespace orv::winimpl
