#include "framework/controls/tabctrlex.h"

#include <memory>

#include "afx/propsheet.h"

IMPLEMENT_DYNAMIC(CTabCtrlEx, CTabCtrl)

namespace {
constexpr int kTabTextMax = 260;
constexpr int kArrowsId = 1;  // the scroll arrows of a single row of tabs
}  // namespace

CTabCtrlEx::~CTabCtrlEx() {
    // A tab control taken over from its sheet is given back, not destroyed.
    if (m_hWnd && m_pfnSuper) UnsubclassWindow();
}

CTabCtrlEx* CTabCtrlEx::AttachToSheet(CPropertySheet* sheet) {
    CTabCtrl* tab = sheet ? sheet->GetTabControl() : nullptr;
    if (!tab || !tab->GetSafeHwnd()) return nullptr;
    auto control = std::make_unique<CTabCtrlEx>();
    if (!control->SubclassWindow(tab->GetSafeHwnd())) return nullptr;
    control->ModifyStyle(0, TCS_HOTTRACK);
    control->m_bAutoDelete = true;
    return control.release();
}

void CTabCtrlEx::PostNcDestroy() {
    CTabCtrl::PostNcDestroy();
    if (m_bAutoDelete) delete this;
}

CPropertySheet* CTabCtrlEx::GetParentSheet() const { return DYNAMIC_DOWNCAST(CPropertySheet, GetParent()); }

BOOL CTabCtrlEx::HasHiddenTabs() const {
    if (!m_hWnd) return FALSE;
    if (GetRowCount() > 1) return TRUE;
    // The arrows stay as a hidden child once the tabs fit again: only shown ones count.
    HWND arrows = ::GetDlgItem(m_hWnd, kArrowsId);
    return arrows && ::IsWindowVisible(arrows);
}

void CTabCtrlEx::ShowPageMenu(POINT point) {
    if (m_menu.GetSafeHmenu()) m_menu.DestroyMenu();
    if (!HasHiddenTabs() || !GetParentSheet()) return;
    if (!m_menu.CreatePopupMenu()) return;
    const int current = GetCurSel();
    const int count = GetItemCount();
    for (int n = 0; n < count; ++n) {
        wchar_t text[kTabTextMax] = {};
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = kTabTextMax;
        if (!GetItem(n, &item)) {
            m_menu.DestroyMenu();
            return;
        }
        text[kTabTextMax - 1] = L'\0';
        m_menu.AppendMenu(MF_STRING | (n == current ? MF_CHECKED : MF_UNCHECKED), kPageCommand + static_cast<UINT>(n),
                          text);
    }
    if (point.x == -1 && point.y == -1) {
        point = POINT{-1, -1};
        ClientToScreen(&point);
    }
    m_menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

BOOL CTabCtrlEx::OnPageCommand(UINT id) {
    CPropertySheet* sheet = GetParentSheet();
    if (!sheet) return FALSE;
    if (id == kMultiLineCommand) {
        ModifyStyle(0, TCS_MULTILINE);
        return TRUE;
    }
    if (id == kSingleLineCommand) {
        ModifyStyle(TCS_MULTILINE, 0);
        return TRUE;
    }
    if (id < kPageCommand || id - kPageCommand >= static_cast<UINT>(sheet->GetPageCount())) return FALSE;
    sheet->SetActivePage(static_cast<int>(id - kPageCommand));
    return TRUE;
}

LRESULT CTabCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CONTEXTMENU:
        ShowPageMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_COMMAND:
        if (lParam == 0 && OnPageCommand(LOWORD(wParam))) return 0;
        break;
    case WM_DESTROY:
        if (m_menu.GetSafeHmenu()) m_menu.DestroyMenu();
        break;
    default:
        break;
    }
    return CTabCtrl::WindowProc(message, wParam, lParam);
}
