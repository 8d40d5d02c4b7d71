// The framework's wrappers of the common controls: CSpinButtonCtrl (up-down), CSliderCtrl
// (trackbar), CScrollBar, CMonthCalCtrl, CRichEditCtrl and CToolTipCtrl, each over its window
// class (win/commctrl.h, win/scrollbar.h, win/monthcal.h, win/richedit.h, win/tooltip.h).
// Each member sends the control's message and answers what the control answers; Create makes
// the control as a child (WS_CHILD added) except the tool tip, a pop-up owned by its parent.
// The classes are created by name through the run-time class records.
//
// - CRichEditCtrl::Create makes a "RICHEDIT50W" window; LimitText is EM_EXLIMITTEXT.
// - CToolTipCtrl::AddTool / UpdateTipText / DelTool / GetText name a tool by window: with
//   nIDTool 0 the window itself is the tool (TTF_IDISHWND, its parent the tool's hwnd), else
//   the tool nIDTool of that window (with lpRectTool as its rectangle, else an empty one).
//   SetDelayTime(nDelay) sets all three delays (TTDT_AUTOMATIC).
#pragma once

#include "afx/wnd.h"
#include "win/commctrl.h"
#include "win/monthcal.h"
#include "win/richedit.h"
#include "win/scrollbar.h"
#include "win/tooltip.h"

class ORV_PLATFORM_API CSpinButtonCtrl : public CWnd {
    DECLARE_DYNCREATE(CSpinButtonCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    CWnd* SetBuddy(CWnd* pWndBuddy);
    CWnd* GetBuddy() const;
    void SetRange(short nLower, short nUpper);
    void SetRange32(int nLower, int nUpper);
    DWORD GetRange() const;
    void GetRange(int& lower, int& upper) const;
    void GetRange32(int& lower, int& upper) const { GetRange(lower, upper); }
    int SetPos(int nPos);
    int GetPos() const;
    int SetPos32(int nPos);
    int GetPos32(LPBOOL lpbError = nullptr) const;
};

class ORV_PLATFORM_API CSliderCtrl : public CWnd {
    DECLARE_DYNCREATE(CSliderCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    void GetRange(int& nMin, int& nMax) const;
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int nPos);
    int GetPos() const;
    int SetLineSize(int nSize);
    int GetLineSize() const;
    int SetPageSize(int nSize);
    int GetPageSize() const;
};

class ORV_PLATFORM_API CScrollBar : public CWnd {
    DECLARE_DYNCREATE(CScrollBar)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
    void GetScrollRange(int* lpMinPos, int* lpMaxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos); }
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
        ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
    }
    BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
    void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
    BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags); }
};

class ORV_PLATFORM_API CMonthCalCtrl : public CWnd {
    DECLARE_DYNCREATE(CMonthCalCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    BOOL SetCurSel(const SYSTEMTIME* pDateTime);
    BOOL GetCurSel(SYSTEMTIME* pDateTime) const;
    void SetToday(const SYSTEMTIME* pDateTime);
    BOOL GetToday(SYSTEMTIME* pDateTime) const;
    // Either limit may be null (none).
    BOOL SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange);
    DWORD GetRange(SYSTEMTIME* pMinRange, SYSTEMTIME* pMaxRange) const;
    BOOL GetMinReqRect(RECT* pRect) const;
};

class ORV_PLATFORM_API CRichEditCtrl : public CWnd {
    DECLARE_DYNCREATE(CRichEditCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    long StreamIn(int nFormat, EDITSTREAM& es);
    long StreamOut(int nFormat, EDITSTREAM& es);
    void LimitText(long nChars = 0);
    long GetLimitText() const;
    DWORD SetEventMask(DWORD dwEventMask);
    DWORD GetEventMask() const;
    BOOL CanPaste(UINT nFormat = 0) const;
    BOOL CanUndo() const;
    BOOL Undo();
    BOOL GetModify() const;
    void SetModify(BOOL bModified = TRUE);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    void SetSel(long nStartChar, long nEndChar);
    void GetSel(long& nStartChar, long& nEndChar) const;
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    void Cut() { SendMessage(WM_CUT); }
    void Copy() { SendMessage(WM_COPY); }
    void Paste() { SendMessage(WM_PASTE); }
    void Clear() { SendMessage(WM_CLEAR); }
};

class ORV_PLATFORM_API CToolTipCtrl : public CWnd {
    DECLARE_DYNCREATE(CToolTipCtrl)
public:
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr,
                 UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    int GetToolCount() const;
    void Activate(BOOL bActivate);
    void RelayEvent(LPMSG lpMsg);
    void SetDelayTime(UINT nDelay);
    void SetDelayTime(DWORD dwDuration, int iTime);
    int GetDelayTime(DWORD dwDuration) const;
    int SetMaxTipWidth(int iWidth);
    int GetMaxTipWidth() const;
    void Pop();
};
