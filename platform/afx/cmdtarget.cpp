#include "afx/cmdtarget.h"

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

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget) {
    if (!pTarget) return FALSE;
    return pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
}
