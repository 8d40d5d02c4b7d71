#include "uithread.h"

namespace wintest {

namespace {

LRESULT HandlerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        return DefWindowProcW(h, msg, wp, lp);
    }
    auto* handler = reinterpret_cast<Handler*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (handler && *handler) return (*handler)(h, msg, wp, lp);
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

void Drain() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

std::wstring TextOf(HWND h) {
    wchar_t buffer[256] = {};
    GetWindowTextW(h, buffer, 256);
    return buffer;
}

HWND CreateHandlerWindow(Handler* handler, HWND parent, DWORD style, int id, const wchar_t* title) {
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = HandlerProc;
        wc.lpszClassName = L"OrvTestHandlerWindow";
        return RegisterClassExW(&wc);
    }();
    (void)atom;
    return CreateWindowExW(0, L"OrvTestHandlerWindow", title, style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, handler);
}

UiThread::UiThread(Handler handler) : m_handler(std::move(handler)) {
    std::promise<void> ready;
    auto started = ready.get_future();
    m_thread = std::thread([this, &ready] {
        m_hwnd = CreateHandlerWindow(&m_handler);
        m_threadId = orv::WinCurrentThreadId();
        ready.set_value();
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        DestroyWindow(m_hwnd);
    });
    started.wait();
}

void UiThread::Stop() {
    if (!m_thread.joinable()) return;
    PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
    m_thread.join();
}

UiThread::~UiThread() { Stop(); }

}  // namespace wintest
