#include "ledgerlane/progresshide.h"

#include <atomic>

#include "win/window.h"

namespace {
// Set by the progress window's own thread, read by the threads that show boxes.
std::atomic<HWND> g_progressWindow{nullptr};
}

void SetProgressWindow(HWND window) { g_progressWindow = window; }
HWND GetProgressWindow() { return g_progressWindow; }

CHideProgressDialog::CHideProgressDialog() {
    HWND progress = g_progressWindow.load();
    if (!progress || !::IsWindow(progress) || !::IsWindowVisible(progress)) return;
    m_wasActive = ::GetActiveWindow() == progress && !::IsIconic(progress);
    m_hidden = progress;
    ::ShowWindow(progress, SW_HIDE);
}

CHideProgressDialog::~CHideProgressDialog() {
    if (!m_hidden || !::IsWindow(m_hidden)) return;
    ::ShowWindow(m_hidden, m_wasActive ? SW_SHOW : SW_SHOWNA);
}
