// Test helper: a thread that owns one message-only window and runs a message loop until it
// is told to quit.
#pragma once

#include <functional>
#include <future>
#include <string>
#include <thread>

#include "win/winuser.h"

namespace wintest {

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Registers (once) a window class whose procedure calls the Handler stored in the
// window's user data, and creates a window of it.
HWND CreateHandlerWindow(Handler* handler, HWND parent = HWND_MESSAGE, DWORD style = 0, int id = 0,
                         const wchar_t* title = L"");

// Drops whatever is queued for the calling thread (so tests start clean).
void Drain();

// A window's text (its first 255 characters).
std::wstring TextOf(HWND h);

class UiThread {
public:
    explicit UiThread(Handler handler);
    ~UiThread();
    HWND hwnd() const { return m_hwnd; }
    DWORD threadId() const { return m_threadId; }
    void Stop();

private:
    Handler m_handler;
    HWND m_hwnd = nullptr;
    DWORD m_threadId = 0;
    std::thread m_thread;
};

}  // namespace wintest
