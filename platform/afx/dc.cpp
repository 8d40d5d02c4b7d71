// Device contexts and drawing objects of the framework. See afx/dc.h.
#include "afx/dc.h"

#include <map>
#include <memory>
#include <utility>

namespace {

// Wrappers that FromHandle hands out: one per handle value and thread, not owning the handle.
template <class T, class H>
T* TemporaryFor(H handle) {
    if (!handle) return nullptr;
    thread_local std::map<H, std::unique_ptr<T>> wrappers;
    auto& slot = wrappers[handle];
    if (!slot) slot = std::make_unique<T>();
    return slot.get();
}

}  // namespace

// A drawing object's temporary wrapper, which never deletes the handle.
template <class T>
T* TemporaryObject(HGDIOBJ handle) {
    T* object = TemporaryFor<T>(handle);
    if (object) {
        object->m_owned = false;
        object->m_hObject = handle;
    }
    return object;
}

namespace {

// Attach and Detach of the wrappers: a handle is taken only into an empty wrapper.
template <class H>
BOOL TakeHandle(H& slot, H handle) {
    if (slot || !handle) return FALSE;
    slot = handle;
    return TRUE;
}
template <class H>
H GiveHandle(H& slot) {
    return std::exchange(slot, nullptr);
}

}  // namespace

CGdiObject::~CGdiObject() {
    if (m_owned) DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ object) { return TakeHandle(m_hObject, object); }

HGDIOBJ CGdiObject::Detach() { return GiveHandle(m_hObject); }

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    if (ok) m_hObject = nullptr;
    return ok;
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* font) { return Attach(::CreateFontIndirectW(font)); }

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCWSTR faceName) {
    return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

BOOL CFont::CreatePointFont(int pointSize, LPCWSTR faceName) {
    return CreateFont(-MulDiv(pointSize, 96, 720), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, faceName);
}

CFont* CFont::FromHandle(HFONT font) { return TemporaryObject<CFont>(font); }

BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }

BOOL CBrush::CreateSysColorBrush(int index) {
    HBRUSH b = ::GetSysColorBrush(index);
    if (!b || m_hObject) return FALSE;
    m_hObject = b;
    m_owned = false;  // a system colour brush is never deleted
    return TRUE;
}

CBrush* CBrush::FromHandle(HBRUSH brush) { return TemporaryObject<CBrush>(brush); }

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return TemporaryObject<CBitmap>(bitmap); }

CDC::~CDC() {
    if (m_memory) DeleteDC();
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    if (m_hDC) return FALSE;
    m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    m_memory = m_hDC != nullptr;
    return m_memory;
}

BOOL CDC::DeleteDC() {
    if (!m_hDC || !::DeleteDC(m_hDC)) return FALSE;
    m_hDC = nullptr;
    m_memory = false;
    return TRUE;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr)));
}

CDC* CDC::FromHandle(HDC hdc) {
    CDC* dc = TemporaryFor<CDC>(hdc);
    if (dc) dc->m_hDC = hdc;
    return dc;
}

BOOL CDC::Attach(HDC hdc) { return TakeHandle(m_hDC, hdc); }

HDC CDC::Detach() { return GiveHandle(m_hDC); }

CFont* CDC::SelectObject(CFont* font) {
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font ? font->m_hObject : nullptr)));
}

CBrush* CDC::SelectObject(CBrush* brush) {
    return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr)));
}

POINT CDC::SetViewportOrg(int x, int y) {
    POINT previous{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &previous);
    return previous;
}

SIZE CDC::GetTextExtent(LPCWSTR text, int count) const {
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(m_hDC, text, count, &size);
    return size;
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
    ::SetBkColor(m_hDC, color);  // the colour stays the context's background colour
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(m_hDC, rect, brush);
    ::DeleteObject(brush);
}

POINT CDC::MoveTo(int x, int y) {
    POINT previous{0, 0};
    ::MoveToEx(m_hDC, x, y, &previous);
    return previous;
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() {
    if (m_hDC) ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr) { m_hDC = ::GetDC(m_hWnd); }

CClientDC::~CClientDC() {
    if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
}
