#include "afx/menu.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "afx/wnd.h"

namespace {

// Temporary menu objects of this thread (FromHandle): they never own their menu.
struct TempMenus {
    std::unordered_map<HMENU, std::unique_ptr<CMenu>> map;
    ~TempMenus() { Clear(); }
    void Clear() {
        for (auto& [h, m] : map) m->Detach();
        map.clear();
    }
};
thread_local TempMenus t_tempMenus;

}  // namespace

IMPLEMENT_DYNAMIC(CMenu, CObject)

CMenu::CMenu() = default;

CMenu::~CMenu() { DestroyMenu(); }

BOOL CMenu::Attach(HMENU hMenu) {
    if (!hMenu || m_hMenu) return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    return ::DestroyMenu(Detach());
}

BOOL CMenu::CreateMenu() { return Attach(m_hMenu ? nullptr : ::CreateMenu()); }

BOOL CMenu::CreatePopupMenu() { return Attach(m_hMenu ? nullptr : ::CreatePopupMenu()); }

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    int length = ::GetMenuStringW(m_hMenu, nIDItem, nullptr, 0, nFlags);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    int copied = ::GetMenuStringW(m_hMenu, nIDItem, buffer.data(), length + 1, nFlags);
    rString = CString(buffer.data(), copied);
    return copied;
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (!hMenu) return nullptr;
    auto& map = t_tempMenus.map;
    // Objects of menus destroyed since go first (handles are never reused).
    for (auto it = map.begin(); it != map.end();) {
        if (it->first != hMenu && !::IsMenu(it->first)) {
            it->second->Detach();
            it = map.erase(it);
        } else {
            ++it;
        }
    }
    auto& slot = map[hMenu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = hMenu;
    }
    return slot.get();
}

void CMenu::DeleteTempMap() { t_tempMenus.Clear(); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, orv::afx::SafeHwnd(pWnd), lpRect);
}

BOOL CMenu::TrackPopupMenuEx(UINT nFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm) {
    return ::TrackPopupMenuEx(m_hMenu, nFlags, x, y, orv::afx::SafeHwnd(pWnd), lptpm);
}
