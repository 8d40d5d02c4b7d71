// A window of database change detection workers on a thread of its own, for the tests and the
// benchmark: it keeps the records of each batch it takes (answer 15, the default; any other
// answer takes nothing) and the error texts it is sent.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hookwell/changequeues.h"
#include "hookwell/modulestate.h"
#include "win/message.h"
#include "win/window.h"

namespace hookwelltest {

// The window of the detection workers, on a thread of its own: keeps what they send and
// answers WM_DBCHANGESDATA with the answer set.
class DetectionWindow {
public:
    DetectionWindow() {
        m_thread = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> g(m_lock);
        m_cv.wait(g, [this] { return m_window != nullptr; });
    }
    ~DetectionWindow() {
        ::PostMessageW(m_window, WM_CLOSE, 0, 0);
        m_thread.join();
    }
    HWND Handle() const { return m_window; }
    std::atomic<LRESULT> answer{15};
    // FALSE: the records taken are handed to onTaken only, not kept (a benchmark's window).
    std::atomic<bool> keepRecords{true};
    // Called on the window's thread with each batch it takes (set before a worker starts).
    std::function<void(hookwell::CDBChangeRecordArray&)> onTaken;

    std::vector<hookwell::CDBChangeRecord> Records() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_records;
    }
    std::vector<std::wstring> Errors() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_errors;
    }
    int Batches() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_batches;
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<DetectionWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && msg == WM_DBCHANGESDATA) {
            auto* records = reinterpret_cast<hookwell::CDBChangeRecordArray*>(lParam);
            std::lock_guard<std::mutex> g(self->m_lock);
            ++self->m_batches;
            if (self->answer == 15) {
                if (self->onTaken) self->onTaken(*records);
                CSingleLock lock(&records->m_lock, TRUE);
                for (INT_PTR i = 0; self->keepRecords && i < records->GetSize(); ++i)
                    self->m_records.push_back((*records)[i]);
            }
            return self->answer;
        }
        if (self && msg == WM_DBCHANGESERROR) {
            std::lock_guard<std::mutex> g(self->m_lock);
            self->m_errors.push_back(reinterpret_cast<LPCWSTR>(lParam));
            return 15;
        }
        if (msg == WM_CLOSE) {
            ::DestroyWindow(hwnd);
            ::PostQuitMessage(0);
            return 0;
        }
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    void Run() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DetectionWindow::Proc;
        wc.lpszClassName = L"OrvDetectionTestWindow";
        ::RegisterClassW(&wc);
        HWND window = ::CreateWindowExW(0, L"OrvDetectionTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        nullptr, nullptr);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_window = window;
        }
        m_cv.notify_all();
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    }

    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_cv;
    HWND m_window = nullptr;
    std::vector<hookwell::CDBChangeRecord> m_records;
    std::vector<std::wstring> m_errors;
    int m_batches = 0;
};

}  // namespace hookwelltest
