#include "afx/cmdtarget.h"

#include "afx/menu.h"
#include "afx/wnd.h"
#include "win/cursor.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

namespace {

bool EntryMatchesMessage(const AFX_MSGMAP_ENTRY& e, UINT message) {
    if (e.pRegisteredId) return *e.pRegisteredId != 0 && *e.pRegisteredId == message;
    return e.nMessage == message && e.nCode == 0 && e.nID == 0 && e.nLastID == 0;
}

}  // namespace

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message) const {
    if (message == WM_COMMAND || message == WM_NOTIFY) return nullptr;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e)
            if (EntryMatchesMessage(*e, message)) return e;
    }
    return nullptr;
}

BOOL CCmdTarget::DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message);
    if (!e) return FALSE;
    AFX_MSGCALL call{message, wParam, lParam, 0, 0, nullptr, 0};
    BOOL handled = e->pfn(this, call);
    if (handled && pResult) *pResult = call.result;
    return handled;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // CN_UPDATE_COMMAND_UI (-1) is a command code of its own; other codes carry the
    // message in the high word.
    UINT message = nCode == CN_UPDATE_COMMAND_UI ? 0 : HIWORD(static_cast<UINT>(nCode));
    WORD code = LOWORD(static_cast<UINT>(nCode));
    if (message == 0) message = WM_COMMAND;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->pRegisteredId || e->nMessage != message || static_cast<WORD>(e->nCode) != code) continue;
            if (nID < e->nID || nID > e->nLastID) continue;
            if (pHandlerInfo) {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pfn = e->pfn;
                return TRUE;
            }
            AFX_MSGCALL call{message, 0, 0, nID, nCode, pExtra, 0};
            return e->pfn(this, call);
        }
    }
    return FALSE;
}

void CCmdUI::Enable(BOOL bOn) {
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
    if (m_pMenu) {
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
    } else if (m_pOther) {
        m_pOther->EnableWindow(bOn);
    }
}

void CCmdUI::SetCheck(int nCheck) {
    m_nCheck = nCheck;
    if (m_pMenu) {
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
    }
}

void CCmdUI::SetText(LPCTSTR lpszText) {
    m_strText = lpszText;
    m_bTextChanged = TRUE;
    if (m_pMenu) {
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        if (state == static_cast<UINT>(-1) || (state & (MF_SEPARATOR | MF_POPUP))) return;
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                            m_nID, lpszText);
    } else if (m_pOther) {
        m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (!pTarget) return FALSE;
    m_bEnableChanged = FALSE;
    m_bContinueRouting = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (handled && m_bContinueRouting) handled = FALSE;
    if (!handled && bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{};
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}

void orv::afx::UpdateMenuCommandUI(CMenu* pMenu, CCmdTarget* pTarget, BOOL bDisableIfNoHandler) {
    if (!pMenu || !pTarget || !::IsMenu(pMenu->m_hMenu)) return;
    CCmdUI state;
    state.m_pMenu = pMenu;
    int count = pMenu->GetMenuItemCount();
    for (int i = 0; i >= 0 && i < count; ++i) {
        UINT flags = pMenu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
        if (flags == static_cast<UINT>(-1) || (flags & (MF_SEPARATOR | MF_POPUP))) continue;
        state.m_nID = pMenu->GetMenuItemID(i);
        if (state.m_nID == 0) continue;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nIndexMax = static_cast<UINT>(count);
        state.DoUpdate(pTarget, bDisableIfNoHandler);
        if (!::IsMenu(pMenu->m_hMenu)) return;
        // A handler that inserted or removed items moves the walk by as many.
        int now = pMenu->GetMenuItemCount();
        i += now - count;
        count = now;
    }
}

// ---- the wait cursor --------------------------------------------------------------------------

namespace {

struct WaitCursorState {
    int depth = 0;
    HCURSOR kept = nullptr;  // the cursor the first request replaced
};

thread_local WaitCursorState t_waitCursor;

}  // namespace

void orv::afx::DoWaitCursor(int nCode) {
    WaitCursorState& st = t_waitCursor;
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    if (nCode > 0) {
        HCURSOR before = SetCursor(wait);
        if (st.depth++ == 0) st.kept = before;
    } else if (nCode < 0) {
        if (st.depth == 0) return;
        if (--st.depth == 0) SetCursor(st.kept);
        else SetCursor(wait);
    } else if (st.depth > 0) {
        SetCursor(wait);
    }
}

int orv::afx::WaitCursorDepth() { return t_waitCursor.depth; }

void CCmdTarget::BeginWaitCursor() { orv::afx::DoWaitCursor(1); }
void CCmdTarget::EndWaitCursor() { orv::afx::DoWaitCursor(-1); }
void CCmdTarget::RestoreWaitCursor() { orv::afx::DoWaitCursor(0); }
