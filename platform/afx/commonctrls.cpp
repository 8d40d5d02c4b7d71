#include "afx/commonctrls.h"

ORV_IMPLEMENT_PLATFORM_DYNCREATE(CSpinButtonCtrl, CWnd)
ORV_IMPLEMENT_PLATFORM_DYNCREATE(CSliderCtrl, CWnd)
ORV_IMPLEMENT_PLATFORM_DYNCREATE(CScrollBar, CWnd)
ORV_IMPLEMENT_PLATFORM_DYNCREATE(CMonthCalCtrl, CWnd)
ORV_IMPLEMENT_PLATFORM_DYNCREATE(CRichEditCtrl, CWnd)
ORV_IMPLEMENT_PLATFORM_DYNCREATE(CToolTipCtrl, CWnd)

namespace {

BOOL CreateChild(CWnd* w, LPCWSTR cls, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return w->CWnd::Create(cls, L"", style | WS_CHILD, rect, parent, id);
}

LPARAM Ptr(const void* p) { return reinterpret_cast<LPARAM>(p); }

// The TOOLINFO naming a tool of CToolTipCtrl (see commonctrls.h).
TOOLINFOW ToolOf(CWnd* pWnd, UINT_PTR nIDTool, LPCTSTR text = nullptr, LPCRECT rect = nullptr) {
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    HWND h = orv::afx::SafeHwnd(pWnd);
    if (nIDTool == 0) {
        ti.uFlags = TTF_IDISHWND;
        ti.hwnd = ::GetParent(h) ? ::GetParent(h) : h;
        ti.uId = reinterpret_cast<UINT_PTR>(h);
    } else {
        ti.hwnd = h;
        ti.uId = nIDTool;
        if (rect) ti.rect = *rect;
    }
    ti.lpszText = const_cast<LPWSTR>(text);
    return ti;
}

}  // namespace

// CSpinButtonCtrl.
BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateChild(this, UPDOWN_CLASSW, dwStyle, rect, pParentWnd, nID);
}
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(
        SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(orv::afx::SafeHwnd(pWndBuddy)))));
}
CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
void CSpinButtonCtrl::SetRange(short nLower, short nUpper) {
    SendMessage(UDM_SETRANGE, 0, MAKELONG(static_cast<WORD>(nUpper), static_cast<WORD>(nLower)));
}
void CSpinButtonCtrl::SetRange32(int nLower, int nUpper) {
    SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
}
DWORD CSpinButtonCtrl::GetRange() const { return static_cast<DWORD>(SendMessage(UDM_GETRANGE)); }
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
    SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), Ptr(&upper));
}
int CSpinButtonCtrl::SetPos(int nPos) { return static_cast<int>(SendMessage(UDM_SETPOS, 0, static_cast<SHORT>(nPos))); }
int CSpinButtonCtrl::GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS)); }
int CSpinButtonCtrl::SetPos32(int nPos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, nPos)); }
int CSpinButtonCtrl::GetPos32(LPBOOL lpbError) const {
    return static_cast<int>(SendMessage(UDM_GETPOS32, 0, Ptr(lpbError)));
}

// CSliderCtrl.
BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateChild(this, TRACKBAR_CLASSW, dwStyle, rect, pParentWnd, nID);
}
void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw) {
    SetRangeMin(nMin, FALSE);
    SetRangeMax(nMax, bRedraw);
}
void CSliderCtrl::GetRange(int& nMin, int& nMax) const {
    nMin = GetRangeMin();
    nMax = GetRangeMax();
}
void CSliderCtrl::SetRangeMin(int nMin, BOOL bRedraw) { SendMessage(TBM_SETRANGEMIN, static_cast<WPARAM>(bRedraw), nMin); }
void CSliderCtrl::SetRangeMax(int nMax, BOOL bRedraw) { SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(bRedraw), nMax); }
int CSliderCtrl::GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
int CSliderCtrl::GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
void CSliderCtrl::SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
int CSliderCtrl::GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
int CSliderCtrl::SetLineSize(int nSize) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, nSize)); }
int CSliderCtrl::GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
int CSliderCtrl::SetPageSize(int nSize) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, nSize)); }
int CSliderCtrl::GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }

// CScrollBar.
BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateChild(this, L"ScrollBar", dwStyle, rect, pParentWnd, nID);
}
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
    if (!lpScrollInfo || !::IsWindow(m_hWnd)) return FALSE;
    ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
    return TRUE;
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) {
    if (!lpScrollInfo) return FALSE;
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
}

// CMonthCalCtrl.
BOOL CMonthCalCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateChild(this, MONTHCAL_CLASSW, dwStyle, rect, pParentWnd, nID);
}
BOOL CMonthCalCtrl::SetCurSel(const SYSTEMTIME* pDateTime) {
    return static_cast<BOOL>(SendMessage(MCM_SETCURSEL, 0, Ptr(pDateTime)));
}
BOOL CMonthCalCtrl::GetCurSel(SYSTEMTIME* pDateTime) const {
    return static_cast<BOOL>(SendMessage(MCM_GETCURSEL, 0, Ptr(pDateTime)));
}
void CMonthCalCtrl::SetToday(const SYSTEMTIME* pDateTime) { SendMessage(MCM_SETTODAY, 0, Ptr(pDateTime)); }
BOOL CMonthCalCtrl::GetToday(SYSTEMTIME* pDateTime) const {
    return static_cast<BOOL>(SendMessage(MCM_GETTODAY, 0, Ptr(pDateTime)));
}
BOOL CMonthCalCtrl::SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange) {
    SYSTEMTIME limits[2] = {};
    WPARAM which = 0;
    if (pMinRange) {
        limits[0] = *pMinRange;
        which |= GDTR_MIN;
    }
    if (pMaxRange) {
        limits[1] = *pMaxRange;
        which |= GDTR_MAX;
    }
    return static_cast<BOOL>(SendMessage(MCM_SETRANGE, which, Ptr(limits)));
}
DWORD CMonthCalCtrl::GetRange(SYSTEMTIME* pMinRange, SYSTEMTIME* pMaxRange) const {
    SYSTEMTIME limits[2] = {};
    DWORD which = static_cast<DWORD>(SendMessage(MCM_GETRANGE, 0, Ptr(limits)));
    if (pMinRange) *pMinRange = limits[0];
    if (pMaxRange) *pMaxRange = limits[1];
    return which;
}
BOOL CMonthCalCtrl::GetMinReqRect(RECT* pRect) const {
    return static_cast<BOOL>(SendMessage(MCM_GETMINREQRECT, 0, Ptr(pRect)));
}

// CRichEditCtrl.
BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateChild(this, MSFTEDIT_CLASS, dwStyle, rect, pParentWnd, nID);
}
long CRichEditCtrl::StreamIn(int nFormat, EDITSTREAM& es) {
    return static_cast<long>(SendMessage(EM_STREAMIN, static_cast<WPARAM>(nFormat), Ptr(&es)));
}
long CRichEditCtrl::StreamOut(int nFormat, EDITSTREAM& es) {
    return static_cast<long>(SendMessage(EM_STREAMOUT, static_cast<WPARAM>(nFormat), Ptr(&es)));
}
void CRichEditCtrl::LimitText(long nChars) { SendMessage(EM_EXLIMITTEXT, 0, nChars); }
long CRichEditCtrl::GetLimitText() const { return static_cast<long>(SendMessage(EM_GETLIMITTEXT)); }
DWORD CRichEditCtrl::SetEventMask(DWORD dwEventMask) {
    return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(dwEventMask)));
}
DWORD CRichEditCtrl::GetEventMask() const { return static_cast<DWORD>(SendMessage(EM_GETEVENTMASK)); }
BOOL CRichEditCtrl::CanPaste(UINT nFormat) const { return static_cast<BOOL>(SendMessage(EM_CANPASTE, nFormat)); }
BOOL CRichEditCtrl::CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
BOOL CRichEditCtrl::Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
BOOL CRichEditCtrl::GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
void CRichEditCtrl::SetModify(BOOL bModified) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(bModified)); }
BOOL CRichEditCtrl::SetReadOnly(BOOL bReadOnly) {
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly)));
}
void CRichEditCtrl::SetSel(long nStartChar, long nEndChar) {
    CHARRANGE range{static_cast<LONG>(nStartChar), static_cast<LONG>(nEndChar)};
    SendMessage(EM_EXSETSEL, 0, Ptr(&range));
}
void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const {
    CHARRANGE range{};
    SendMessage(EM_EXGETSEL, 0, Ptr(&range));
    nStartChar = range.cpMin;
    nEndChar = range.cpMax;
}
void CRichEditCtrl::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), Ptr(lpszNewText));
}

// CToolTipCtrl.
BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
    return CreateEx(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | dwStyle, 0, 0, 0, 0, orv::afx::SafeHwnd(pParentWnd),
                    nullptr);
}
BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    if (!pWnd) return FALSE;
    TOOLINFOW ti = ToolOf(pWnd, nIDTool, lpszText, lpRectTool);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, Ptr(&ti)));
}
void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
    TOOLINFOW ti = ToolOf(pWnd, nIDTool);
    SendMessage(TTM_DELTOOLW, 0, Ptr(&ti));
}
void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
    TOOLINFOW ti = ToolOf(pWnd, nIDTool, lpszText);
    SendMessage(TTM_UPDATETIPTEXTW, 0, Ptr(&ti));
}
void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
    wchar_t buffer[orv::kToolTipTextMax + 1] = {};
    TOOLINFOW ti = ToolOf(pWnd, nIDTool, buffer);
    SendMessage(TTM_GETTEXTW, static_cast<WPARAM>(std::size(buffer)), Ptr(&ti));
    str = buffer;
}
int CToolTipCtrl::GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
void CToolTipCtrl::Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(bActivate)); }
void CToolTipCtrl::RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, Ptr(lpMsg)); }
void CToolTipCtrl::SetDelayTime(UINT nDelay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(nDelay)); }
void CToolTipCtrl::SetDelayTime(DWORD dwDuration, int iTime) {
    SendMessage(TTM_SETDELAYTIME, dwDuration, MAKELONG(static_cast<WORD>(iTime), 0));
}
int CToolTipCtrl::GetDelayTime(DWORD dwDuration) const {
    return static_cast<int>(SendMessage(TTM_GETDELAYTIME, dwDuration));
}
int CToolTipCtrl::SetMaxTipWidth(int iWidth) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, iWidth)); }
int CToolTipCtrl::GetMaxTipWidth() const { return static_cast<int>(SendMessage(TTM_GETMAXTIPWIDTH)); }
void CToolTipCtrl::Pop() { SendMessage(TTM_POP); }
