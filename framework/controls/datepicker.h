// CDatePicker: the pop-up month calendar ("SysMonthCal32") that a date edit opens below
// itself. Every change of the selected day is sent at once to the edit that owns it as the
// registered "DPM_CHANGE"; it closes when the focus leaves it and can delete itself after its
// window is gone.
//
// - Flags (both off at construction): auto-delete (the object deletes itself after its window
//   has been destroyed, also after a failed Create) and close-on-focus-loss (the calendar
//   destroys its window when the focus goes to a window that is not one of its children).
// - The last date sent: the day the owner last accepted; all zero at first.
// - The owner: the edit given to Create (kept by the picker; the window system makes the
//   edit's top-level window the owner of the pop-up window, and that window gets the
//   calendar's notifications and reflects them back to it). Where none is kept, the parent
//   window takes its place.
// - Create (rectangle on the screen, owner edit): the common controls' date classes are
//   initialised once per process (tried again on a later Create only while that failed); a
//   popup calendar (WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER | MCS_WEEKNUMBERS,
//   empty title, no id) is created at the rectangle, owned by the edit, with the edit's font,
//   then sized to the calendar's minimum size (MCM_GETMINREQRECT) where it stands. When the
//   window cannot be created the end-of-window processing runs once (auto-delete: the object
//   is gone) and the answer is FALSE.
// - DateToSystemTime: the year, month and day of a date (Fliegel and Van Flandern from its
//   Julian day), every other field 0; the null date gives all zero. The owner selects the day
//   with MCM_SETCURSEL.
// - OnSelChange runs for every notification the calendar sends its owner (reflected back to
//   the calendar) and for every command with code 0x200 from a child of the calendar: the
//   selected day (MCM_GETCURSEL; nothing when it cannot be read) is sent as "DPM_CHANGE"
//   (wParam 0, lParam the SYSTEMTIME*) to the owner (else the parent), unless it equals the
//   last date sent (all 16 bytes) or there is no owner; a nonzero answer makes it the last date
//   sent, so a refused day is offered again at the next notification.
// - Enter and Escape, after the calendar's own handling, give the focus to the owner (else the
//   parent); neither takes back a day already sent.
#pragma once

#include "afx/wnd.h"
#include "framework/core/date.h"
#include "time/systime.h"

class CDatePicker : public CWnd {
public:
    static constexpr WORD kChildKillFocus = 0x200;  // the code of an edit of the calendar losing the focus

    CDatePicker() = default;

    virtual BOOL Create(const RECT& rect, CWnd* ownerEdit);
    virtual void OnSelChange();

    static SYSTEMTIME DateToSystemTime(const CDate& date);

    BOOL GetAutoDelete() const { return m_autoDelete; }
    void SetAutoDelete(BOOL autoDelete) { m_autoDelete = autoDelete; }
    BOOL GetCloseOnFocusLoss() const { return m_closeOnFocusLoss; }
    void SetCloseOnFocusLoss(BOOL close) { m_closeOnFocusLoss = close; }
    const SYSTEMTIME& GetLastDateSent() const { return m_lastDateSent; }
    // The owner edit while its window lives, else the parent window (null: none).
    HWND GetOwnerWindow() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void PostNcDestroy() override;

private:
    HWND m_owner = nullptr;
    BOOL m_autoDelete = FALSE;
    BOOL m_closeOnFocusLoss = FALSE;
    SYSTEMTIME m_lastDateSent{};
};
