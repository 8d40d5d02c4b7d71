#include "framework/controls/datepicker.h"

#include <atomic>
#include <cstring>

#include "framework/core/regmessages.h"
#include "win/geometry.h"
#include "win/message.h"
#include "win/monthcal.h"
#include "win/window.h"

namespace {
// Whether the common controls' date classes have been initialised in this process.
std::atomic<bool> g_dateClassesReady{false};
}  // namespace

BOOL CDatePicker::Create(const RECT& rect, CWnd* ownerEdit) {
    if (!g_dateClassesReady.load()) {
        INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
        if (::InitCommonControlsEx(&classes)) g_dateClassesReady.store(true);
    }
    const HWND owner = orv::afx::SafeHwnd(ownerEdit);
    m_owner = owner;
    // The end of a window that could not be made runs once, after CreateEx, whether or not
    // the window came and went inside it.
    const BOOL autoDelete = m_autoDelete;
    m_autoDelete = FALSE;
    const BOOL created =
        CreateEx(0, MONTHCAL_CLASSW, L"", WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER | MCS_WEEKNUMBERS,
                 rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, owner, nullptr);
    m_autoDelete = autoDelete;
    if (!created) {
        PostNcDestroy();  // may delete this
        return FALSE;
    }
    if (owner) SendMessage(WM_SETFONT, static_cast<WPARAM>(::SendMessageW(owner, WM_GETFONT, 0, 0)), TRUE);
    RECT size{};
    if (SendMessage(MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&size)))
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, size.right - size.left, size.bottom - size.top,
                       SWP_NOMOVE | SWP_NOZORDER);
    return TRUE;
}

SYSTEMTIME CDatePicker::DateToSystemTime(const CDate& date) {
    SYSTEMTIME day{};
    if (date.IsNull()) return day;
    int year = 0, month = 0, dayOfMonth = 0;
    CDate::PartsFromDayNumber(date.GetDayNumber(), year, month, dayOfMonth);
    day.wYear = static_cast<WORD>(year);
    day.wMonth = static_cast<WORD>(date.GetMonth());
    day.wDay = static_cast<WORD>(dayOfMonth);
    return day;
}

HWND CDatePicker::GetOwnerWindow() const {
    if (m_owner && ::IsWindow(m_owner)) return m_owner;
    return m_hWnd ? ::GetParent(m_hWnd) : nullptr;
}

void CDatePicker::OnSelChange() {
    if (!m_hWnd) return;
    SYSTEMTIME day{};
    if (!SendMessage(MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&day))) return;
    if (std::memcmp(&day, &m_lastDateSent, sizeof(SYSTEMTIME)) == 0) return;
    const HWND owner = GetOwnerWindow();
    if (!owner) return;
    if (::SendMessageW(owner, DPM_CHANGE, 0, reinterpret_cast<LPARAM>(&day))) m_lastDateSent = day;
}

BOOL CDatePicker::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_NOTIFY) OnSelChange();
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CDatePicker::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == kChildKillFocus && lParam &&
        ::IsChild(m_hWnd, reinterpret_cast<HWND>(lParam)))
        OnSelChange();
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        if (const HWND owner = GetOwnerWindow()) ::SetFocus(owner);
    } else if (message == WM_KILLFOCUS && m_closeOnFocusLoss && m_hWnd) {
        const auto newFocus = reinterpret_cast<HWND>(wParam);
        if (!newFocus || !::IsChild(m_hWnd, newFocus)) DestroyWindow();  // with auto-delete this is gone
    }
    return result;
}

void CDatePicker::PostNcDestroy() {
    CWnd::PostNcDestroy();
    if (m_autoDelete) delete this;
}
