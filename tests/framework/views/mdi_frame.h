// The application's main window as a multiple-document frame, for the length of a test: made
// on construction (Made() tells whether it was), the application's main window meanwhile, and
// closed with its children at the end (or by Close, before the application ends its instance).
#pragma once

#include "afx/afxwin.h"

namespace orvtest {

class ScopedMDIFrame {
public:
    explicit ScopedMDIFrame(CWinApp& app) : m_app(app) {
        m_made = m_frame.Create(nullptr, L"Orvantis", WS_OVERLAPPEDWINDOW, RECT{0, 0, 1200, 800});
        m_app.m_pMainWnd = &m_frame;
    }
    ~ScopedMDIFrame() { Close(); }
    ScopedMDIFrame(const ScopedMDIFrame&) = delete;
    ScopedMDIFrame& operator=(const ScopedMDIFrame&) = delete;

    bool Made() const { return m_made; }
    // Closes the frame and its children (once).
    void Close() {
        if (m_app.m_pMainWnd == &m_frame) m_app.m_pMainWnd = nullptr;
        if (m_frame.m_hWnd) m_frame.DestroyWindow();
    }
    CMDIFrameWnd& Frame() { return m_frame; }

private:
    CWinApp& m_app;
    CMDIFrameWnd m_frame;
    bool m_made = false;
};

}  // namespace orvtest
