#include "framework/controls/control.h"

#include "afx/commonctrls.h"
#include "afx/dialog.h"
#include "afx/frame.h"
#include "afx/menu.h"
#include "afx/propsheet.h"
#include "afx/winapp.h"
#include "framework/core/superapp.h"
#include "win/tooltip.h"

CControl::CControl() = default;

CControl::~CControl() { DestroyToolTip(); }

// ---- prompt ---------------------------------------------------------------------------------

CString CControl::GetEffectivePromptText() {
    if (!m_promptText.IsEmpty()) return m_promptText;
    CString text;
    if (m_promptId == 0) return text;
    if (CSuperApp* app = GetSuperApp()) {
        if (!app->LoadMessageText(text, m_promptId)) text.Empty();
    }
    return text;
}

BOOL CControl::ShowPrompt() {
    CSuperApp* app = GetSuperApp();
    if (app && !app->IsPromptEnabled()) return FALSE;
    CString text;
    if (!m_promptText.IsEmpty()) {
        text = m_promptText;
    } else {
        if (m_promptId == 0 || !app) return FALSE;
        if (!app->LoadMessageText(text, m_promptId)) return FALSE;
    }
    m_promptShown = TRUE;
    return SetStatusBarText(text);
}

BOOL CControl::HidePrompt() {
    CSuperApp* app = GetSuperApp();
    if (app && !app->IsPromptEnabled()) return FALSE;
    if (!m_promptShown) return TRUE;
    m_promptShown = FALSE;
    return SetStatusBarText(nullptr);
}

void CControl::SetPromptId(UINT id) {
    m_promptId = id;
    RefreshToolTip();
}

void CControl::SetPromptText(LPCTSTR text) {
    m_promptText = text ? text : L"";
    RefreshToolTip();
}

// ---- tool tip -------------------------------------------------------------------------------

void CControl::DestroyToolTip() {
    if (!m_toolTip) return;
    if (m_toolTip->GetSafeHwnd()) m_toolTip->DestroyWindow();
    delete m_toolTip;
    m_toolTip = nullptr;
}

void CControl::SetToolTipSwitch(BOOL on) {
    m_toolTipSwitch = on;
    RefreshToolTip();
}

BOOL CControl::RefreshToolTip() {
    CWnd* window = GetWnd();
    if (!window || !window->GetSafeHwnd()) return FALSE;
    if (!m_toolTipSwitch) {
        DestroyToolTip();
        return TRUE;
    }
    CString text = GetEffectivePromptText();
    if (m_toolTip) {
        if (text.IsEmpty())
            DestroyToolTip();
        else
            m_toolTip->UpdateTipText(text, window);
        return TRUE;
    }
    if (text.IsEmpty()) return TRUE;
    m_toolTip = new CToolTipCtrl;
    if (!m_toolTip->Create(window, TTS_ALWAYSTIP)) {
        delete m_toolTip;
        m_toolTip = nullptr;
        return FALSE;
    }
    m_toolTip->AddTool(window, text);
    m_toolTip->SetDelayTime(TTDT_AUTOPOP, 32767);
    m_toolTip->SetDelayTime(TTDT_INITIAL, 0);
    m_toolTip->SetDelayTime(TTDT_RESHOW, 1);
    return TRUE;
}

void CControl::RelayToolTipEvent(MSG* message) {
    if (!m_toolTip || !message || !m_toolTip->GetSafeHwnd()) return;
    if (message->message < WM_MOUSEMOVE || message->message > WM_MBUTTONUP) return;
    if (message->message == WM_LBUTTONDBLCLK || message->message == WM_RBUTTONDBLCLK) return;
    m_toolTip->Activate(TRUE);
    m_toolTip->RelayEvent(message);
}

// ---- context menu ---------------------------------------------------------------------------

namespace orv::controls {

CWnd* ChooseCommandTarget(CWnd* control, HWND explicitTarget, BOOL* update) {
    *update = FALSE;
    if (explicitTarget && ::IsWindow(explicitTarget)) {
        *update = TRUE;
        return CWnd::FromHandle(explicitTarget);
    }
    CWnd* candidate = control ? control->GetParent() : nullptr;
    if (candidate && candidate->IsKindOf(RUNTIME_CLASS(CPropertyPage))) {
        CWnd* sheet = candidate->GetParent();
        if (sheet) {
            CWnd* sheetParent = sheet->GetParent();
            if (sheetParent && sheetParent->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) return AfxGetMainWnd();
            *update = TRUE;
            return sheet;
        }
        candidate = nullptr;
    }
    if (candidate && candidate->IsKindOf(RUNTIME_CLASS(CDialog))) {
        *update = TRUE;
        return candidate;
    }
    return AfxGetMainWnd();
}

namespace {

void UpdateMenuLevel(CMenu* menu, CCmdTarget* target) {
    CCmdUI state;
    state.m_pMenu = menu;
    state.m_nIndexMax = static_cast<UINT>(menu->GetMenuItemCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        UINT id = menu->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (id == 0) continue;  // separator
        if (id == static_cast<UINT>(-1)) {
            CMenu* popup = menu->GetSubMenu(static_cast<int>(state.m_nIndex));
            if (!popup || popup->GetMenuItemCount() == 0) continue;
            UINT first = popup->GetMenuItemID(0);
            if (first == 0 || first == static_cast<UINT>(-1)) continue;
            state.m_nID = first;
            state.m_pSubMenu = popup;
            state.DoUpdate(target, FALSE);
            state.m_pSubMenu = nullptr;
            UpdateMenuLevel(popup, target);
        } else {
            state.m_nID = id;
            state.DoUpdate(target, TRUE);
        }
        // A handler that removed or inserted items moved the ones after it.
        UINT count = static_cast<UINT>(menu->GetMenuItemCount());
        if (count < state.m_nIndexMax) {
            state.m_nIndex -= (state.m_nIndexMax - count);
            while (state.m_nIndex < count && menu->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        }
        state.m_nIndexMax = count;
    }
}

}  // namespace

void UpdateContextMenu(CMenu* menu, CCmdTarget* target) {
    if (menu && target) UpdateMenuLevel(menu, target);
}

}  // namespace orv::controls

void CControl::ShowContextMenu(CWnd*, POINT point) {
    CWnd* window = GetWnd();
    if (!window || !window->GetSafeHwnd()) return;
    if (CWnd::GetFocus() != window) {
        if (CWnd* parent = window->GetParent())
            parent->SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(window->GetSafeHwnd()), TRUE);
        if (CWnd::GetFocus() != window) return;
    }
    if (m_contextMenuId == 0) return;
    CSuperApp* app = GetSuperApp();
    CMenu menu;
    if (!app || !app->LoadMenuResource(&menu, m_contextMenuId)) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    BOOL update = FALSE;
    CWnd* target = orv::controls::ChooseCommandTarget(window, m_commandTarget, &update);
    if (update) orv::controls::UpdateContextMenu(popup, target);
    if (point.x == -1 && point.y == -1) {
        point = POINT{0, 0};
        window->ClientToScreen(&point);
    }
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, target);
}
