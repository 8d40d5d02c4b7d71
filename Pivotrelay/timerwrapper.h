// Timer-queue timers of the relay. A timer's callback runs on the timer thread of the default
// queue and only hands the tick to the owner's thread: it posts one message to the owner's
// window (at most one tick waits there at a time); the owner's thread then calls OnTimer. So
// everything a tick does runs on the thread that owns the relay object, between its COM calls.
//
// - StartTimer(due, period): only when no timer runs: the tick counter is set to 0 and a timer
//   of the default queue made (first tick after `due` ms, then every `period` ms). FALSE when
//   a timer already runs or none could be made.
// - StopTimer: deletes the timer and waits for a callback that is running (it only posts), so
//   no callback touches the wrapper afterwards. A tick already posted is dropped: Deliver
//   calls OnTimer only while the timer runs.
// - The destructor stops the timer.
#pragma once

#include <atomic>

#include "base/wintypes.h"
#include "win/message.h"
#include "win/timer.h"

namespace pivotrelay {

class CTimerWrapper {
public:
    CTimerWrapper() = default;
    virtual ~CTimerWrapper();
    CTimerWrapper(const CTimerWrapper&) = delete;
    CTimerWrapper& operator=(const CTimerWrapper&) = delete;

    // Where ticks go: `message` posted to `window` with this wrapper in lParam.
    void SetTickTarget(HWND window, UINT message) {
        m_window = window;
        m_message = message;
    }
    BOOL StartTimer(DWORD dueMs, DWORD periodMs);
    void StopTimer();
    bool TimerRunning() const { return m_timer != nullptr; }
    LONG Ticks() const { return m_ticks.load(); }
    HANDLE TimerHandle() const { return m_timer; }
    // On the owner's thread, for a posted tick.
    void Deliver();

protected:
    virtual void OnTimer() {}

private:
    static void TimerProc(PVOID context, BOOLEAN fired);

    HANDLE m_timer = nullptr;
    std::atomic<LONG> m_ticks{0};
    std::atomic<bool> m_posted{false};
    HWND m_window = nullptr;
    UINT m_message = 0;
};

// A timer that calls one member function of its owner.
template <class Owner>
class TTimer final : public CTimerWrapper {
public:
    using Member = void (Owner::*)();
    void Bind(Owner* owner, Member member) {
        m_owner = owner;
        m_member = member;
    }
    ~TTimer() override { StopTimer(); }

protected:
    void OnTimer() override {
        if (m_owner && m_member) (m_owner->*m_member)();
    }

private:
    Owner* m_owner = nullptr;
    Member m_member = nullptr;
};

}  // namespace pivotrelay
