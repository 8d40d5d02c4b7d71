#include "Pivotrelay/timerwrapper.h"

#include "win/timer.h"

namespace pivotrelay {

CTimerWrapper::~CTimerWrapper() { StopTimer(); }

BOOL CTimerWrapper::StartTimer(DWORD dueMs, DWORD periodMs) {
    if (m_timer) return FALSE;
    m_ticks.exchange(0);
    m_posted.store(false);
    HANDLE timer = nullptr;
    if (!::CreateTimerQueueTimer(&timer, nullptr, &CTimerWrapper::TimerProc, this, dueMs, periodMs,
                                 WT_EXECUTEINTIMERTHREAD))
        return FALSE;
    m_timer = timer;
    return TRUE;
}

void CTimerWrapper::StopTimer() {
    if (!m_timer) return;
    HANDLE timer = m_timer;
    m_timer = nullptr;
    ::DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE);
}

void CTimerWrapper::TimerProc(PVOID context, BOOLEAN) {
    auto* self = static_cast<CTimerWrapper*>(context);
    self->m_ticks.fetch_add(1);
    if (!self->m_posted.exchange(true) &&
        !::PostMessageW(self->m_window, self->m_message, 0, reinterpret_cast<LPARAM>(self)))
        self->m_posted.store(false);
}

void CTimerWrapper::Deliver() {
    m_posted.store(false);
    if (m_timer) OnTimer();
}

}  // namespace pivotrelay
