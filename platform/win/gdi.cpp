// Device contexts over cairo (pictures) or over nothing (measuring only). See win/gdi.h.
#include "win/gdi.h"
#include "win/geometry.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "base/winerror.h"
#include "win/gdiimpl.h"
#include "win/image.h"

namespace {

struct GdiObject {
    enum Kind { Font, Brush, Pen } kind;
    LOGFONTW font{};
    COLORREF color = 0;
    bool stock = false;
};

struct DcState {
    COLORREF text = RGB(0, 0, 0);
    COLORREF bk = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    HGDIOBJ font = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ pen = nullptr;
    POINT viewport{0, 0};
    POINT pos{0, 0};
};

struct DeviceContext {
    cairo_t* cr = nullptr;
    POINT origin{0, 0};
    DcState st;
    std::vector<DcState> saved;
};

std::mutex g_gdiLock;
std::set<const void*> g_objects;
std::set<DeviceContext*> g_contexts;
thread_local HWND t_paintWindow = nullptr;
thread_local HDC t_paintDC = nullptr;

// The classic palette: the colours windows are drawn with.
COLORREF SysColor(int index) {
    switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
    case COLOR_ACTIVECAPTION: return RGB(0, 84, 166);
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE:
    case COLOR_SCROLLBAR: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BACKGROUND: return RGB(58, 110, 165);
    default: return RGB(212, 208, 200);
    }
}
constexpr int kSysColorCount = 31;

GdiObject* StockObject(int index) {
    static GdiObject brushes[kSysColorCount];
    static GdiObject white{GdiObject::Brush, {}, RGB(255, 255, 255), true};
    static GdiObject black{GdiObject::Brush, {}, RGB(0, 0, 0), true};
    static GdiObject nullBrush{GdiObject::Brush, {}, CLR_NONE, true};
    static GdiObject blackPen{GdiObject::Pen, {}, RGB(0, 0, 0), true};
    static GdiObject guiFont{GdiObject::Font, {}, 0, true};
    static std::once_flag once;
    std::call_once(once, [] {
        std::lock_guard<std::mutex> lk(g_gdiLock);
        for (int i = 0; i < kSysColorCount; ++i) {
            brushes[i] = GdiObject{GdiObject::Brush, {}, SysColor(i), true};
            g_objects.insert(&brushes[i]);
        }
        guiFont.font.lfHeight = -11;
        guiFont.font.lfWeight = FW_NORMAL;
        for (GdiObject* o : {&white, &black, &nullBrush, &blackPen, &guiFont}) g_objects.insert(o);
    });
    if (index >= 1000 && index < 1000 + kSysColorCount) return &brushes[index - 1000];
    switch (index) {
    case WHITE_BRUSH: return &white;
    case BLACK_BRUSH: return &black;
    case NULL_BRUSH: return &nullBrush;
    case BLACK_PEN: return &blackPen;
    case DEFAULT_GUI_FONT: return &guiFont;
    default: return nullptr;
    }
}

// Callers hold g_gdiLock.
GdiObject* FindObject(HGDIOBJ h) {
    return h && g_objects.count(h) ? static_cast<GdiObject*>(h) : nullptr;
}
DeviceContext* FindDC(HDC hdc) {
    auto* dc = static_cast<DeviceContext*>(hdc);
    return hdc && g_contexts.count(dc) ? dc : nullptr;
}

DeviceContext* LockedDC(HDC hdc) {
    StockObject(-1);  // the stock objects exist before any context uses them
    std::lock_guard<std::mutex> lk(g_gdiLock);
    DeviceContext* dc = FindDC(hdc);
    if (!dc) SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

HDC NewDC(cairo_t* cr, POINT origin) {
    StockObject(-1);
    auto* dc = new DeviceContext;
    dc->cr = cr;
    dc->origin = origin;
    dc->st.font = StockObject(DEFAULT_GUI_FONT);
    dc->st.brush = StockObject(WHITE_BRUSH);
    dc->st.pen = StockObject(BLACK_PEN);
    std::lock_guard<std::mutex> lk(g_gdiLock);
    g_contexts.insert(dc);
    return dc;
}

void FreeDC(HDC hdc) {
    std::lock_guard<std::mutex> lk(g_gdiLock);
    auto* dc = FindDC(hdc);
    if (!dc) return;
    g_contexts.erase(dc);
    delete dc;
}

void SetColor(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}
double DeviceX(const DeviceContext& dc, int x) { return dc.origin.x + dc.st.viewport.x + x; }
double DeviceY(const DeviceContext& dc, int y) { return dc.origin.y + dc.st.viewport.y + y; }

void FillDeviceRect(DeviceContext& dc, const RECT& r, COLORREF c) {
    if (!dc.cr || c == CLR_NONE || r.right <= r.left || r.bottom <= r.top) return;
    SetColor(dc.cr, c);
    cairo_rectangle(dc.cr, DeviceX(dc, r.left), DeviceY(dc, r.top), r.right - r.left, r.bottom - r.top);
    cairo_fill(dc.cr);
}

// The text shown for a DrawText call: mnemonic ampersands taken out unless DT_NOPREFIX.
std::wstring ShownText(std::wstring_view text, UINT format) {
    if (format & DT_NOPREFIX) return std::wstring(text);
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        else if (text[i] == L'&') continue;
        out += text[i];
    }
    return out;
}

// Lines of a text for the measuring model: split at line breaks; with a width, words wrap.
std::vector<std::wstring> TextLines(const std::wstring& text, UINT format, int width) {
    std::vector<std::wstring> lines;
    if (format & DT_SINGLELINE) {
        std::wstring one = text;
        std::replace(one.begin(), one.end(), L'\n', L' ');
        one.erase(std::remove(one.begin(), one.end(), L'\r'), one.end());
        lines.push_back(one);
        return lines;
    }
    size_t start = 0;
    while (true) {
        size_t nl = text.find(L'\n', start);
        std::wstring line = text.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if ((format & DT_WORDBREAK) && width > 0) {
            while (orv::TextExtent(line).cx > width) {
                size_t fit = static_cast<size_t>(std::max(1, width / orv::kTextCharWidth));
                size_t cut = line.rfind(L' ', fit);
                if (cut == std::wstring::npos || cut == 0) cut = fit;
                lines.push_back(line.substr(0, cut));
                line.erase(0, cut < line.size() && line[cut] == L' ' ? cut + 1 : cut);
            }
        }
        lines.push_back(line);
        if (nl == std::wstring::npos) break;
        start = nl + 1;
    }
    return lines;
}

PangoLayout* MakeLayout(DeviceContext& dc, const std::wstring& text) {
    PangoLayout* layout = pango_cairo_create_layout(dc.cr);
    LOGFONTW lf{};
    {
        std::lock_guard<std::mutex> lk(g_gdiLock);
        if (GdiObject* f = FindObject(dc.st.font); f && f->kind == GdiObject::Font) lf = f->font;
    }
    PangoFontDescription* desc = pango_font_description_new();
    std::string face = lf.lfFaceName[0] ? orv::WideToUtf8(lf.lfFaceName) : std::string("Sans");
    pango_font_description_set_family(desc, face.c_str());
    int px = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight > 0 ? lf.lfHeight * 4 / 5 : 11;
    pango_font_description_set_absolute_size(desc, std::clamp(px, 4, 200) * static_cast<double>(PANGO_SCALE));
    pango_font_description_set_weight(desc, lf.lfWeight >= FW_BOLD ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    if (lf.lfItalic) pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    std::string utf8 = orv::WideToUtf8(text);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    return layout;
}

// Draws text in `r` (logical) with the context's colours and font.
void PaintText(DeviceContext& dc, const std::wstring& text, const RECT& r, UINT format) {
    if (!dc.cr || text.empty()) return;
    PangoLayout* layout = MakeLayout(dc, text);
    int boxWidth = r.right - r.left;
    if (!(format & DT_SINGLELINE) && (format & DT_WORDBREAK) && boxWidth > 0) {
        pango_layout_set_width(layout, boxWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if ((format & DT_END_ELLIPSIS) && boxWidth > 0) {
        pango_layout_set_width(layout, boxWidth * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    double x = r.left, y = r.top;
    if (format & DT_CENTER) x = r.left + (boxWidth - w) / 2.0;
    else if (format & DT_RIGHT) x = r.right - w;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = r.top + (r.bottom - r.top - h) / 2.0;
        else if (format & DT_BOTTOM) y = r.bottom - h;
    }
    cairo_save(dc.cr);
    if (!(format & DT_NOCLIP) && r.right > r.left && r.bottom > r.top) {
        cairo_rectangle(dc.cr, DeviceX(dc, r.left), DeviceY(dc, r.top), boxWidth, r.bottom - r.top);
        cairo_clip(dc.cr);
    }
    if (dc.st.bkMode == OPAQUE) {
        SetColor(dc.cr, dc.st.bk);
        cairo_rectangle(dc.cr, DeviceX(dc, 0) + x, DeviceY(dc, 0) + y, w, h);
        cairo_fill(dc.cr);
    }
    SetColor(dc.cr, dc.st.text);
    cairo_move_to(dc.cr, DeviceX(dc, 0) + x, DeviceY(dc, 0) + y);
    pango_cairo_show_layout(dc.cr, layout);
    cairo_restore(dc.cr);
    g_object_unref(layout);
}

HGDIOBJ NewObject(GdiObject o) {
    auto* p = new GdiObject(o);
    std::lock_guard<std::mutex> lk(g_gdiLock);
    g_objects.insert(p);
    return p;
}

void Stroke(DeviceContext& dc, COLORREF c) {
    SetColor(dc.cr, c);
    cairo_set_line_width(dc.cr, 1.0);
    cairo_stroke(dc.cr);
}

COLORREF PenColor(const DeviceContext& dc) {
    std::lock_guard<std::mutex> lk(g_gdiLock);
    GdiObject* p = FindObject(dc.st.pen);
    return p && p->kind == GdiObject::Pen ? p->color : RGB(0, 0, 0);
}

}  // namespace

namespace orv::win {
HDC CreatePictureDC(cairo_t* cr, POINT origin) { return NewDC(cr, origin); }
void DeletePictureDC(HDC hdc) { FreeDC(hdc); }
void SetPaintTarget(HWND hWnd, HDC hdc) {
    t_paintWindow = hdc ? hWnd : nullptr;
    t_paintDC = hdc;
}
COLORREF BrushColor(HBRUSH brush) {
    auto v = reinterpret_cast<UINT_PTR>(brush);
    if (v >= 1 && v <= kSysColorCount) return SysColor(static_cast<int>(v - 1));
    StockObject(-1);
    std::lock_guard<std::mutex> lk(g_gdiLock);
    GdiObject* o = FindObject(brush);
    return o && o->kind == GdiObject::Brush ? o->color : CLR_NONE;
}
}  // namespace orv::win

namespace orv {
bool DeviceContextDraws(HDC hdc) {
    std::lock_guard<std::mutex> lk(g_gdiLock);
    DeviceContext* dc = FindDC(hdc);
    return dc && dc->cr;
}
}  // namespace orv

HDC GetDC(HWND hWnd) {
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return NewDC(nullptr, POINT{0, 0});
}

int ReleaseDC(HWND, HDC hdc) {
    if (!LockedDC(hdc)) return 0;
    FreeDC(hdc);
    return 1;
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT ps) {
    if (!ps || !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    *ps = PAINTSTRUCT{};
    GetClientRect(hWnd, &ps->rcPaint);
    if (hWnd != t_paintWindow) ValidateRect(hWnd, nullptr);  // painting takes what waited
    ps->hdc = (hWnd == t_paintWindow && t_paintDC) ? t_paintDC : NewDC(nullptr, POINT{0, 0});
    return ps->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    if (hWnd == t_paintWindow && ps->hdc == t_paintDC) return TRUE;  // the painter's own context
    if (!LockedDC(ps->hdc)) return FALSE;
    FreeDC(ps->hdc);
    return TRUE;
}

int SaveDC(HDC hdc) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->st);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDC) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc) return FALSE;
    int n = static_cast<int>(dc->saved.size());
    int index = savedDC < 0 ? n + savedDC : savedDC - 1;  // -1: the last one saved
    if (index < 0 || index >= n) return FALSE;
    dc->st = dc->saved[static_cast<size_t>(index)];
    dc->saved.resize(static_cast<size_t>(index));
    return TRUE;
}

namespace {
// Moves one point of a context (its viewport origin or its current position).
BOOL MoveContextPoint(HDC hdc, POINT DcState::*member, int x, int y, LPPOINT previous) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->st.*member;
    dc->st.*member = POINT{x, y};
    return TRUE;
}
}  // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    return MoveContextPoint(hdc, &DcState::viewport, x, y, previous);
}

int GetDeviceCaps(HDC hdc, int index) {
    if (!LockedDC(hdc)) return 0;
    return (index == LOGPIXELSX || index == LOGPIXELSY) ? 96 : 0;
}

DWORD GetSysColor(int index) { return SysColor(index); }

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= kSysColorCount) return nullptr;
    return StockObject(1000 + index);
}

HGDIOBJ GetStockObject(int index) { return index >= 0 && index < 1000 ? StockObject(index) : nullptr; }

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName) std::wcsncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    GdiObject o{GdiObject::Font, *font, 0, false};
    o.font.lfFaceName[LF_FACESIZE - 1] = 0;
    return NewObject(o);
}

HBRUSH CreateSolidBrush(COLORREF color) { return NewObject(GdiObject{GdiObject::Brush, {}, color & 0xFFFFFF, false}); }

HPEN CreatePen(int, int, COLORREF color) { return NewObject(GdiObject{GdiObject::Pen, {}, color & 0xFFFFFF, false}); }

BOOL DeleteObject(HGDIOBJ object) {
    StockObject(-1);
    std::unique_lock<std::mutex> lk(g_gdiLock);
    GdiObject* o = FindObject(object);
    if (!o) {
        lk.unlock();
        return orv::DeleteBitmapImage(object);  // a loaded bitmap, or nothing
    }
    if (o->stock) return FALSE;
    for (DeviceContext* dc : g_contexts)
        if (dc->st.font == object || dc->st.brush == object || dc->st.pen == object) return FALSE;
    g_objects.erase(o);
    delete o;
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    StockObject(-1);
    std::lock_guard<std::mutex> lk(g_gdiLock);
    DeviceContext* dc = FindDC(hdc);
    GdiObject* o = FindObject(object);
    if (!dc || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ* slot = o->kind == GdiObject::Font ? &dc->st.font : o->kind == GdiObject::Brush ? &dc->st.brush : &dc->st.pen;
    HGDIOBJ old = *slot;
    *slot = object;
    return old;
}

namespace {
// Sets (or, with `set` false, reads) one colour of a context; CLR_INVALID for a bad context.
COLORREF ContextColor(HDC hdc, COLORREF DcState::*member, bool set, COLORREF color) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc) return CLR_INVALID;
    return set ? std::exchange(dc->st.*member, color) : dc->st.*member;
}
}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) { return ContextColor(hdc, &DcState::text, true, color); }
COLORREF GetTextColor(HDC hdc) { return ContextColor(hdc, &DcState::text, false, 0); }
COLORREF SetBkColor(HDC hdc, COLORREF color) { return ContextColor(hdc, &DcState::bk, true, color); }
COLORREF GetBkColor(HDC hdc) { return ContextColor(hdc, &DcState::bk, false, 0); }
int SetBkMode(HDC hdc, int mode) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->st.bkMode, mode);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
    if (!LockedDC(hdc) || !size || count < 0 || (!text && count > 0)) return FALSE;
    *size = orv::TextExtent(std::wstring_view(text ? text : L"", static_cast<size_t>(count)));
    return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW metrics) {
    if (!LockedDC(hdc) || !metrics) return FALSE;
    *metrics = TEXTMETRICW{};
    metrics->tmHeight = orv::kTextCharHeight;
    metrics->tmAscent = orv::kTextCharHeight - 3;
    metrics->tmDescent = 3;
    metrics->tmAveCharWidth = orv::kTextCharWidth;
    metrics->tmMaxCharWidth = orv::kTextCharWidth;
    metrics->tmWeight = FW_NORMAL;
    return TRUE;
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc || !rect || (!text && count != 0)) return 0;
    std::wstring_view raw = text ? (count < 0 ? std::wstring_view(text) : std::wstring_view(text, static_cast<size_t>(count)))
                                 : std::wstring_view();
    std::wstring shown = ShownText(raw, format);
    std::vector<std::wstring> lines = TextLines(shown, format, rect->right - rect->left);
    LONG width = 0;
    for (const auto& l : lines) width = std::max(width, orv::TextExtent(l).cx);
    int height = static_cast<int>(lines.size()) * orv::kTextCharHeight;
    if (format & DT_CALCRECT) {
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
        return height;
    }
    PaintText(*dc, shown, *rect, format);
    return height;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc || count < 0 || (!text && count > 0)) return FALSE;
    std::wstring s(text ? text : L"", static_cast<size_t>(count));
    SIZE ext = orv::TextExtent(s);
    RECT r{x, y, x + ext.cx, y + ext.cy};
    PaintText(*dc, s, r, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc || !rect) return 0;
    COLORREF c = orv::win::BrushColor(brush);
    if (c == CLR_NONE && brush != StockObject(NULL_BRUSH)) return 0;
    FillDeviceRect(*dc, *rect, c);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc || !rect) return 0;
    COLORREF c = orv::win::BrushColor(brush);
    if (c == CLR_NONE) return 0;
    FillDeviceRect(*dc, RECT{rect->left, rect->top, rect->right, rect->top + 1}, c);
    FillDeviceRect(*dc, RECT{rect->left, rect->bottom - 1, rect->right, rect->bottom}, c);
    FillDeviceRect(*dc, RECT{rect->left, rect->top, rect->left + 1, rect->bottom}, c);
    FillDeviceRect(*dc, RECT{rect->right - 1, rect->top, rect->right, rect->bottom}, c);
    return 1;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc || !rect) return FALSE;
    if (!dc->cr) return TRUE;
    cairo_save(dc->cr);
    const double dash[] = {1.0, 1.0};
    cairo_set_dash(dc->cr, dash, 2, 0);
    cairo_rectangle(dc->cr, DeviceX(*dc, rect->left) + 0.5, DeviceY(*dc, rect->top) + 0.5,
                    rect->right - rect->left - 1, rect->bottom - rect->top - 1);
    Stroke(*dc, RGB(0, 0, 0));
    cairo_restore(dc->cr);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc) return FALSE;
    if (!dc->cr) return TRUE;
    FillDeviceRect(*dc, RECT{left, top, right, bottom}, orv::win::BrushColor(dc->st.brush));
    cairo_rectangle(dc->cr, DeviceX(*dc, left) + 0.5, DeviceY(*dc, top) + 0.5, right - left - 1, bottom - top - 1);
    Stroke(*dc, PenColor(*dc));
    return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) { return MoveContextPoint(hdc, &DcState::pos, x, y, previous); }

BOOL LineTo(HDC hdc, int x, int y) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc) return FALSE;
    if (dc->cr) {
        cairo_move_to(dc->cr, DeviceX(*dc, dc->st.pos.x) + 0.5, DeviceY(*dc, dc->st.pos.y) + 0.5);
        cairo_line_to(dc->cr, DeviceX(*dc, x) + 0.5, DeviceY(*dc, y) + 0.5);
        Stroke(*dc, PenColor(*dc));
    }
    dc->st.pos = POINT{x, y};
    return TRUE;
}
