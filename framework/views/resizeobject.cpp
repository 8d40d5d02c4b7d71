#include "framework/views/resizeobject.h"

#include <cwctype>
#include <memory>

#include "framework/views/dialogview.h"
#include "framework/views/propertypageview.h"
#include "win/commctrl.h"
#include "win/window.h"

IMPLEMENT_DYNAMIC(CResizeObject, CObject)

namespace {

// The controls of a list window: the lists, the field under them and the command buttons.
constexpr int kSecondListMarker = 3048;
constexpr int kSecondList = 3049;
constexpr int kListFooter = 3063;
constexpr int kListButtons[] = {3050, 3051, 3052, 3053, 3102};
constexpr WORD kStretchRightBottom = 0x24;
constexpr WORD kMoveWithRight = 0x05;
constexpr WORD kStretchScaled = 0x3E;
constexpr WORD kMoveScaled = 0x3F;

// The class name of a window in capitals (at most 100 characters read).
std::wstring UpperClassName(HWND window) {
    wchar_t name[100] = L"";
    ::GetClassNameW(window, name, 100);
    std::wstring upper(name);
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    return upper;
}

// A child's window rectangle in its parent's client coordinates.
RECT RectInParent(HWND child, HWND parent) {
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

// value x scale / 1.0, and now / before as a scale, truncated (64-bit: no size overflows).
int Scaled(int value, int scale) { return static_cast<int>(static_cast<long long>(value) * scale / CResizeObject::kScaleOne); }
int Ratio(int now, int before) { return static_cast<int>(static_cast<long long>(now) * CResizeObject::kScaleOne / before); }

void Shift(RECT& rect, int dx, int dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

}  // namespace

CResizeObject::CResizeObject(CWnd* parent) : m_parent(parent) {
    m_controls.InitHashTable(17);
    // A page lays out against the rectangle all pages of its sheet share (its own client
    // rectangle while it has recorded none).
    auto* page = DYNAMIC_DOWNCAST(CPropertyPageView, parent);
    const RECT recorded = page ? page->GetInitialClientRect() : RECT{};
    m_page = page ? TRUE : FALSE;
    if (recorded.right > recorded.left && recorded.bottom > recorded.top)
        m_initialClient = recorded;
    else if (m_parent && m_parent->GetSafeHwnd())
        ::GetClientRect(m_parent->GetSafeHwnd(), &m_initialClient);
    m_client = m_initialClient;
}

bool CResizeObject::KeepPagesTogether() {
    auto* page = DYNAMIC_DOWNCAST(CPropertyPageView, m_parent);
    CPropertySheet* sheet = page && page->GetSafeHwnd() ? page->GetSheet() : nullptr;
    if (!sheet) return false;
    if (page->GetPageIndex() > 0) {
        // A later page goes onto the first page's place and is laid out there.
        CPropertyPage* first = sheet->GetPage(0);
        if (!first || !first->GetSafeHwnd()) return false;
        m_page = FALSE;
        const bool moved = CPropertyPageView::MoveOntoRect(page->GetSafeHwnd(), first->GetSafeHwnd());
        m_page = TRUE;
        return moved;
    }
    // The first page takes the page shown along.
    CPropertyPage* active = sheet->GetActivePage();
    if (active && active != page && active->GetSafeHwnd())
        CPropertyPageView::MoveOntoRect(active->GetSafeHwnd(), page->GetSafeHwnd());
    return false;
}

CResizeObject::~CResizeObject() { RemoveAllControls(); }

BOOL CResizeObject::AddControl(CWnd* window, WORD rule) { return AddControl(window ? window->GetSafeHwnd() : nullptr, rule); }

BOOL CResizeObject::AddControl(HWND window, WORD rule) {
    if (!window || FindControl(window)) return FALSE;
    auto info = std::make_unique<RESIZEINFO>();
    if (!InitResizeInfo(info.get(), window, rule)) return FALSE;
    m_controls.SetAt(window, info.release());
    return TRUE;
}

RESIZEINFO* CResizeObject::FindControl(HWND window) const {
    void* info = nullptr;
    return m_controls.Lookup(window, info) ? static_cast<RESIZEINFO*>(info) : nullptr;
}

void CResizeObject::OnParentSize(int width, int height) {
    if (m_page && KeepPagesTogether()) return;
    if (m_minHeight && height < m_minHeight) height = m_minHeight;
    if (m_minWidth && width < m_minWidth)
        width = m_minWidth;
    else if (width == 0 && height == 0)
        return;
    m_client = RECT{0, 0, width, height};
    ApplyRules(nullptr);
}

void CResizeObject::RemoveAllControls() {
    for (POSITION pos = m_controls.GetStartPosition(); pos;) {
        void* window = nullptr;
        void* info = nullptr;
        m_controls.GetNextAssoc(pos, window, info);
        delete static_cast<RESIZEINFO*>(info);
    }
    m_controls.RemoveAll();
}

void CResizeObject::AddListViewRules() {
    HWND parent = m_parent ? m_parent->GetSafeHwnd() : nullptr;
    if (!parent) return;
    int lastId = 0;
    const int lists = CountListViews(lastId);
    int listId = 0;
    if (lists == 1)
        listId = lastId;
    else if (lists == 2 && ::GetDlgItem(parent, kSecondListMarker))
        listId = kSecondList;
    else
        return;
    for (int id : {listId, kListFooter})
        if (HWND child = ::GetDlgItem(parent, id)) AddControl(child, kStretchRightBottom);
    for (int id : kListButtons)
        if (HWND child = ::GetDlgItem(parent, id)) AddControl(child, kMoveWithRight);
}

void CResizeObject::AddChildControls(WORD rule) {
    HWND parent = m_parent ? m_parent->GetSafeHwnd() : nullptr;
    if (!parent) return;
    HWND first = ::GetWindow(parent, GW_CHILD);
    for (HWND child = first; child;) {
        if (!FindControl(child)) {
            WORD chosen = rule;
            bool take = true;
            if (chosen == 0) {
                const std::wstring cls = UpperClassName(child);
                const LONG style = ::GetWindowLongW(child, GWL_STYLE);
                if (cls == L"BUTTON")
                    chosen = (style & 0xF) == BS_GROUPBOX ? kStretchScaled : kMoveScaled;
                else if (cls == L"EDIT")
                    chosen = (style & ES_MULTILINE) ? kStretchScaled : kMoveScaled;
                else if (cls == L"COMBOBOX" || cls == L"STATIC")
                    chosen = kMoveScaled;
                else if (cls == L"MSCTLS_UPDOWN32")
                    take = false;
                else
                    chosen = kStretchScaled;
            }
            if (take) AddControl(child, chosen);
        }
        child = ::GetWindow(child, GW_HWNDNEXT);
        if (child == first) break;
    }
}

void CResizeObject::ApplyRules(CWnd* window) {
    const HWND only = window ? window->GetSafeHwnd() : nullptr;
    if (window) {
        if (RESIZEINFO* info = FindControl(only)) ApplyRule(info);
    } else {
        for (POSITION pos = m_controls.GetStartPosition(); pos;) {
            void* handle = nullptr;
            void* info = nullptr;
            m_controls.GetNextAssoc(pos, handle, info);
            ApplyRule(static_cast<RESIZEINFO*>(info));
        }
    }
    HWND parent = m_parent ? m_parent->GetSafeHwnd() : nullptr;
    if (!m_repaint && m_controls.GetCount() > 0 && parent && ::IsWindowVisible(parent))
        ::RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

BOOL CResizeObject::InitResizeInfo(RESIZEINFO* info, HWND window, WORD rule) {
    return InitResizeInfo(info, window ? CWnd::FromHandle(window) : nullptr, rule);
}

BOOL CResizeObject::InitResizeInfo(RESIZEINFO* info, CWnd* window, WORD rule) {
    if (!info || !window || !window->GetSafeHwnd()) return FALSE;
    info->window = window->GetSafeHwnd();
    info->rule = rule;
    HWND parent = m_parent ? m_parent->GetSafeHwnd() : ::GetParent(info->window);
    info->initial = RectInParent(info->window, parent);
    info->margins = RECT{info->initial.left, info->initial.top, m_initialClient.right - info->initial.right,
                         m_initialClient.bottom - info->initial.bottom};
    return TRUE;
}

void CResizeObject::GetScale(const RESIZEINFO*, int& scaleX, int& scaleY) const {
    scaleX = m_initialClient.right ? Ratio(m_client.right, m_initialClient.right) : kScaleOne;
    scaleY = m_initialClient.bottom ? Ratio(m_client.bottom, m_initialClient.bottom) : kScaleOne;
}

BOOL CResizeObject::Stretch(RESIZEINFO* info, int scaleX, int scaleY) {
    if (!info) return FALSE;
    const RECT& i = info->initial;
    const RECT& m = info->margins;
    RECT place;
    place.left = (info->rule & kLeft) ? m_client.left + Scaled(m.left, scaleX) : i.left;
    place.right = (info->rule & kRight) ? m_client.right - Scaled(m.right, scaleX) : i.right;
    place.top = (info->rule & kTop) ? m_client.top + Scaled(m.top, scaleY) : i.top;
    place.bottom = (info->rule & kBottom) ? m_client.bottom - Scaled(m.bottom, scaleY) : i.bottom;
    return MoveChild(info, place);
}

BOOL CResizeObject::StretchScaled(RESIZEINFO* info) {
    if (!info) return FALSE;
    int scaleX = kScaleOne, scaleY = kScaleOne;
    GetScale(info, scaleX, scaleY);
    return Stretch(info, scaleX, scaleY);
}

BOOL CResizeObject::Move(RESIZEINFO* info) {
    if (!info) return FALSE;
    RECT place = info->initial;
    if (info->rule & kBottom) Shift(place, 0, m_client.bottom - info->margins.bottom - info->initial.bottom);
    if (info->rule & kRight) Shift(place, m_client.right - info->margins.right - info->initial.right, 0);
    return MoveChild(info, place);
}

BOOL CResizeObject::MoveScaled(RESIZEINFO* info) {
    if (!info) return FALSE;
    int scaleX = kScaleOne, scaleY = kScaleOne;
    GetScale(info, scaleX, scaleY);
    const RECT& i = info->initial;
    const int cx = (i.left + i.right) / 2;
    const int cy = (i.top + i.bottom) / 2;
    RECT place = i;
    if (info->rule & kRight) Shift(place, Scaled(cx, scaleX) - cx, 0);
    if (info->rule & kBottom) Shift(place, 0, Scaled(cy, scaleY) - cy);
    return MoveChild(info, place);
}

BOOL CResizeObject::ApplyRule(RESIZEINFO* info) {
    if (!info) return FALSE;
    const bool keep = (info->rule & kKeepSize) != 0;
    const bool scaled = (info->rule & kScaled) != 0;
    if (keep && scaled) return MoveScaled(info);
    if (keep) return Move(info);
    if (scaled) return StretchScaled(info);
    return Stretch(info, kScaleOne, kScaleOne);
}

int CResizeObject::CountListViews(int& lastId) const {
    lastId = 0;
    HWND parent = m_parent ? m_parent->GetSafeHwnd() : nullptr;
    if (!parent) return 0;
    int count = 0;
    HWND first = ::GetWindow(parent, GW_CHILD);
    for (HWND child = first; child;) {
        wchar_t name[100] = L"";
        ::GetClassNameW(child, name, 100);
        if (::wcscasecmp(name, WC_LISTVIEWW) == 0) {
            ++count;
            lastId = ::GetDlgCtrlID(child);
        }
        child = ::GetWindow(child, GW_HWNDNEXT);
        if (child == first) break;
    }
    return count;
}

BOOL CResizeObject::MoveChild(const RESIZEINFO* info, const RECT& place) {
    if (!info || !info->window || !::IsWindow(info->window)) return FALSE;
    return viewwindow::MoveAndTellSize(info->window, place, m_repaint);
}
