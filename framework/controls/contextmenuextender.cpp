#include "framework/controls/contextmenuextender.h"

#include "afx/menu.h"
#include "framework/core/superapp.h"
#include "win/keystate.h"
#include "win/menu.h"

CContextMenuExtender::CContextMenuExtender() = default;

CContextMenuExtender::~CContextMenuExtender() { m_commandMap.RemoveAll(); }

UINT CContextMenuExtender::GetExtendingMenuMessage() { return ::RegisterWindowMessageW(L"WM_EXTENDINGMENU"); }

UINT CContextMenuExtender::GetCommandMessage(UINT commandId) {
    CString name;
    name.Format(L"WM_%d", static_cast<int>(commandId));
    return ::RegisterWindowMessageW(name);
}

void CContextMenuExtender::OnEditMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CONTEXTMENU) {
        // The key selects the first item of the menu the edit opens next, and the menu
        // reports that selection to the edit while it is open.
        if (m_menuId != 0 || m_extensionSwitch) {
            m_pending = TRUE;
            ::PostMessageW(edit, WM_KEYDOWN, VK_DOWN, 0);
        }
        return;
    }
    if (message == WM_MENUSELECT && m_pending) {
        m_pending = FALSE;
        const UINT extending = GetExtendingMenuMessage();
        if (::SendMessageW(edit, extending, wParam, lParam) != 0) return;
        if (m_targetWindow && ::SendMessageW(m_targetWindow, extending, wParam, lParam) != 0) return;
        ExtendMenu(reinterpret_cast<HMENU>(lParam));
        return;
    }
    if (m_commandMap.IsEmpty()) return;
    UINT command = 0;
    if (!m_commandMap.Lookup(message, command)) return;
    m_commandMap.RemoveAll();
    ::PostMessageW(m_targetWindow ? m_targetWindow : edit, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

void CContextMenuExtender::ExtendMenu(HMENU menu) {
    if (m_menuId == 0 || !::IsMenu(menu)) return;
    m_commandMap.RemoveAll();
    CSuperApp* app = GetSuperApp();
    CMenu resource;
    if (!app || !app->LoadMenuResource(&resource, m_menuId)) return;
    CMenu* items = resource.GetSubMenu(0);
    if (!items) return;
    AppendMenuItems(CMenu::FromHandle(menu), items);
}

void CContextMenuExtender::AppendMenuItems(CMenu* destination, CMenu* source) {
    // Pop-ups nested deeper than a menu resource may are not copied (a menu put together by
    // hand can even hold itself).
    if (!destination || !source || m_appendDepth > orv::kMaxMenuDepth) return;
    ++m_appendDepth;
    const int count = source->GetMenuItemCount();
    for (int position = 0; position < count; ++position) {
        const UINT state = source->GetMenuState(static_cast<UINT>(position), MF_BYPOSITION);
        if (state == static_cast<UINT>(-1)) continue;
        CString text;
        source->GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
        LPCTSTR shown = text.IsEmpty() ? nullptr : static_cast<LPCTSTR>(text);
        // The low byte holds the item's look (grayed, disabled, checked, pop-up); a
        // separator's flag lies above it and is kept, so that a separator stays one.
        const UINT flags = (state & 0xFFu) | (state & MF_SEPARATOR);
        if (flags & MF_POPUP) {
            CMenu* sourcePopup = source->GetSubMenu(position);
            CMenu popup;
            if (!sourcePopup || !popup.CreatePopupMenu()) continue;
            AppendMenuItems(&popup, sourcePopup);
            // From here the destination owns the pop-up; one it refused goes with `popup`.
            if (destination->AppendMenu(flags, reinterpret_cast<UINT_PTR>(popup.GetSafeHmenu()), shown))
                popup.Detach();
        } else if (flags & MF_SEPARATOR) {
            destination->AppendMenu(flags, 0, nullptr);
        } else {
            const UINT commandId = source->GetMenuItemID(position);
            UINT id = 0;
            if (commandId != 0) {
                id = GetCommandMessage(commandId);
                if (id != 0) m_commandMap.SetAt(id, commandId);
            }
            destination->AppendMenu(flags, id, shown);
        }
    }
    --m_appendDepth;
}
