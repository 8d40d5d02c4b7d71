// Device contexts over cairo (pictures) or over nothing (measuring only). See win/gdi.h.
#include "win/gdi.h"
#include "win/geometry.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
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
    // A memory context: the bitmap selected into it and the surface over its pixels.
    bool memory = false;
    HBITMAP bitmap = nullptr;
    cairo_surface_t* surface = nullptr;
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

// A text as DrawText shows it: mnemonic ampersands taken out unless DT_NOPREFIX ("&&" shows
// one '&', a last lone '&' nothing); `marks` flags the characters underlined as mnemonics.
struct ShownText {
    std::wstring text;
    std::vector<bool> marks;
};

ShownText Shown(std::wstring_view raw, UINT format) {
    ShownText out;
    if (format & DT_NOPREFIX) {
        out.text.assign(raw);
        out.marks.assign(raw.size(), false);
        return out;
    }
    for (size_t i = 0; i < raw.size(); ++i) {
        bool mark = false;
        if (raw[i] == L'&') {
            if (i + 1 >= raw.size()) break;
            ++i;
            mark = raw[i] != L'&' && !(format & DT_HIDEPREFIX);
        }
        out.text += raw[i];
        out.marks.push_back(mark);
    }
    return out;
}

// How wide a text is: the fixed model when measuring, the picture's font when drawing.
using Measure = std::function<LONG(std::wstring_view)>;

LONG ModelWidth(std::wstring_view text) { return orv::TextExtent(text).cx; }

// The width of a text whose tabs jump to tab stops (orv::NextTabStop), starting at `start`
// from the stops' origin.
LONG TabbedWidth(std::wstring_view text, const std::vector<int>& stops, LONG start, const Measure& measure) {
    LONG pos = start;
    for (size_t from = 0;;) {
        size_t tab = text.find(L'\t', from);
        pos += measure(text.substr(from, tab == std::wstring_view::npos ? std::wstring_view::npos : tab - from));
        if (tab == std::wstring_view::npos) break;
        pos = orv::NextTabStop(pos, stops);
        from = tab + 1;
    }
    return pos - start;
}

// The width of one line of DrawText: with DT_EXPANDTABS tabs go to the default stops.
LONG LineWidth(std::wstring_view line, UINT format, const Measure& measure) {
    if ((format & DT_EXPANDTABS) && line.find(L'\t') != std::wstring_view::npos)
        return TabbedWidth(line, {}, 0, measure);
    return measure(line);
}

struct TextLine {
    std::wstring text;
    std::vector<bool> marks;
};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Shortens a line that is wider than `width` with "...": at its end (DT_END_ELLIPSIS), or, with
// DT_PATH_ELLIPSIS, in the part before the last path separator, keeping the file name.
void ShortenLine(TextLine& line, UINT format, LONG width, const Measure& measure) {
    auto fits = [&](const std::wstring& s) { return LineWidth(s, format, measure) <= width; };
    if (fits(line.text)) return;
    std::wstring head = line.text, tail;
    size_t slash = line.text.find_last_of(L"\\/");
    if ((format & DT_PATH_ELLIPSIS) && slash != std::wstring::npos && slash > 0) {
        head = line.text.substr(0, slash);
        tail = line.text.substr(slash);
    }
    while (!head.empty() && !fits(head + L"..." + tail)) head.pop_back();
    if (head.empty() && !tail.empty() && !fits(L"..." + tail)) {
        // Not even the file name fits: it is cut at its end instead.
        line.text = L"..." + tail;
        line.marks.assign(line.text.size(), false);
        ShortenLine(line, format & ~static_cast<UINT>(DT_PATH_ELLIPSIS), width, measure);
        return;
    }
    if (head.empty()) head = line.text.substr(0, 1);
    line.marks.resize(head.size());
    line.text = head + L"..." + tail;
    line.marks.resize(line.text.size(), false);
}

// The lines of a DrawText text in a rectangle `width` wide. Paragraphs end at line breaks
// (not with DT_SINGLELINE, where a break shows as a space). With DT_WORDBREAK a line ends
// before the first word that would pass the right edge; a word wider than the rectangle
// stands alone on its line and passes the edge, unless DT_EDITCONTROL, where it is cut into
// pieces that fit. Lines that are still too wide are shortened with the ellipsis formats.
std::vector<TextLine> LayOutLines(const ShownText& shown, UINT format, LONG width, const Measure& measure) {
    const std::wstring& text = shown.text;
    std::vector<TextLine> lines;
    auto add = [&](size_t from, size_t to) {
        TextLine line;
        for (size_t i = from; i < to; ++i) {
            wchar_t c = text[i];
            if (c == L'\r' && (format & DT_SINGLELINE)) continue;
            line.text += c == L'\n' ? L' ' : c;
            line.marks.push_back(shown.marks[i]);
        }
        lines.push_back(std::move(line));
    };
    auto widthOf = [&](size_t from, size_t to) {
        return LineWidth(std::wstring_view(text).substr(from, to - from), format, measure);
    };
    if (format & DT_SINGLELINE) {
        add(0, text.size());
    } else {
        for (size_t start = 0;;) {
            size_t nl = text.find(L'\n', start);
            size_t end = nl == std::wstring::npos ? text.size() : nl;
            size_t stop = end > start && text[end - 1] == L'\r' ? end - 1 : end;
            size_t from = start;
            bool wrapped = false;
            while ((format & DT_WORDBREAK) && width > 0 && from < stop) {
                size_t cut = std::wstring::npos;  // the end of the longest run of words that fits
                bool restFits = false;
                for (size_t i = from + 1; i <= stop; ++i) {
                    if (i < stop && (!IsBlank(text[i]) || IsBlank(text[i - 1]))) continue;
                    if (widthOf(from, i) > width) break;
                    if (i == stop) restFits = true;
                    else cut = i;
                }
                if (restFits) break;
                if (cut == std::wstring::npos && (format & DT_EDITCONTROL)) {
                    cut = from + 1;
                    while (cut < stop && widthOf(from, cut + 1) <= width) ++cut;
                } else if (cut == std::wstring::npos) {
                    cut = from;
                    while (cut < stop && IsBlank(text[cut])) ++cut;
                    while (cut < stop && !IsBlank(text[cut])) ++cut;
                }
                if (cut >= stop) break;
                add(from, cut);
                wrapped = true;
                for (from = cut; from < stop && IsBlank(text[from]);) ++from;
            }
            if (from < stop || !wrapped) add(from, stop);  // blanks after the last break make no line
            if (nl == std::wstring::npos) break;
            start = nl + 1;
        }
    }
    if ((format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) && width > 0)
        for (TextLine& line : lines) ShortenLine(line, format, width, measure);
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
    // Two faces, as the font mapper picks the nearer of normal and bold: semi-bold and heavier
    // are drawn bold.
    pango_font_description_set_weight(desc, lf.lfWeight >= FW_SEMIBOLD ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    if (lf.lfItalic) pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    std::string utf8 = orv::WideToUtf8(text);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    return layout;
}

// The picture's measure: the width of a text in the context's font.
Measure PictureMeasure(DeviceContext& dc) {
    return [&dc](std::wstring_view text) -> LONG {
        if (text.empty()) return 0;
        PangoLayout* layout = MakeLayout(dc, std::wstring(text));
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        g_object_unref(layout);
        return w;
    };
}

// The height of a line of text in the context's font, at least the model's.
LONG PictureLineHeight(DeviceContext& dc) {
    PangoLayout* layout = MakeLayout(dc, L"Ag");
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return std::max<LONG>(h, orv::kTextCharHeight);
}

// Draws one run of text without tabs at (x, y) (logical), its marked characters underlined.
void PaintRun(DeviceContext& dc, std::wstring_view text, const std::vector<bool>& marks, size_t first, LONG x, LONG y) {
    if (text.empty()) return;
    std::wstring run(text);
    PangoLayout* layout = MakeLayout(dc, run);
    PangoAttrList* attrs = pango_attr_list_new();
    for (size_t i = 0; i < run.size(); ++i) {
        if (first + i >= marks.size() || !marks[first + i]) continue;
        PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        underline->start_index = static_cast<guint>(orv::WideToUtf8(run.substr(0, i)).size());
        underline->end_index = static_cast<guint>(orv::WideToUtf8(run.substr(0, i + 1)).size());
        pango_attr_list_insert(attrs, underline);
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    if (dc.st.bkMode == OPAQUE) {
        SetColor(dc.cr, dc.st.bk);
        cairo_rectangle(dc.cr, DeviceX(dc, x), DeviceY(dc, y), w, h);
        cairo_fill(dc.cr);
    }
    SetColor(dc.cr, dc.st.text);
    cairo_move_to(dc.cr, DeviceX(dc, x), DeviceY(dc, y));
    pango_cairo_show_layout(dc.cr, layout);
    g_object_unref(layout);
}

// Draws a line at (x, y). With `stops` its tabs jump to them (measured from `origin`);
// without, a tab shows as a space.
void PaintLine(DeviceContext& dc, const TextLine& line, LONG x, LONG y, const std::vector<int>* stops, LONG origin) {
    const Measure measure = PictureMeasure(dc);
    LONG pos = x - origin;
    for (size_t from = 0;;) {
        size_t tab = stops ? line.text.find(L'\t', from) : std::wstring::npos;
        std::wstring run = line.text.substr(from, tab == std::wstring::npos ? std::wstring::npos : tab - from);
        if (!stops) std::replace(run.begin(), run.end(), L'\t', L' ');
        PaintRun(dc, run, line.marks, from, origin + pos, y);
        if (tab == std::wstring::npos) break;
        pos = orv::NextTabStop(pos + measure(run), *stops);
        from = tab + 1;
    }
}

// Draws the lines of a DrawText call in `r` (logical) with the context's colours and font:
// laid out as the model lays them out, measured in the picture's font, so that each line
// fits where the model's line fits; clipped to `r` unless DT_NOCLIP.
void PaintText(DeviceContext& dc, const ShownText& shown, const RECT& r, UINT format) {
    if (!dc.cr || shown.text.empty()) return;
    const Measure measure = PictureMeasure(dc);
    const LONG boxWidth = r.right - r.left;
    std::vector<TextLine> lines = LayOutLines(shown, format, boxWidth, measure);
    const LONG lineHeight = PictureLineHeight(dc);
    LONG y = r.top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = r.top + (r.bottom - r.top - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = r.bottom - lineHeight;
    }
    cairo_save(dc.cr);
    if (!(format & DT_NOCLIP) && r.right > r.left && r.bottom > r.top) {
        cairo_rectangle(dc.cr, DeviceX(dc, r.left), DeviceY(dc, r.top), boxWidth, r.bottom - r.top);
        cairo_clip(dc.cr);
    }
    const std::vector<int> defaultStops;
    for (const TextLine& line : lines) {
        LONG w = LineWidth(line.text, format, measure);
        LONG x = r.left;
        if (format & DT_CENTER) x = r.left + (boxWidth - w) / 2;
        else if (format & DT_RIGHT) x = r.right - w;
        PaintLine(dc, line, x, y, (format & DT_EXPANDTABS) ? &defaultStops : nullptr, x);
        y += lineHeight;
    }
    cairo_restore(dc.cr);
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


// ---- memory contexts and pixels -----------------------------------------------------------

// Lets a memory context's bitmap go: its surface ends and the bitmap gets its pixels back.
// Callers hold g_gdiLock.
void ReleaseBitmap(DeviceContext& dc) {
    if (dc.cr) cairo_destroy(dc.cr);
    if (dc.surface) {
        cairo_surface_flush(dc.surface);
        cairo_surface_destroy(dc.surface);
    }
    dc.cr = nullptr;
    dc.surface = nullptr;
    int w = 0, h = 0;
    if (dc.bitmap) orv::win::TakeBitmapPixels(dc.bitmap, false, w, h);
    dc.bitmap = nullptr;
}

// Puts `bitmap` into a memory context; answers the bitmap it replaced, null when the handle is
// no bitmap, is held by another context, or the context is not a memory context. Callers hold
// g_gdiLock.
HGDIOBJ SelectBitmap(DeviceContext& dc, HGDIOBJ bitmap) {
    if (!dc.memory) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (bitmap == dc.bitmap) return bitmap;
    int w = 0, h = 0;
    std::uint32_t* pixels = orv::win::TakeBitmapPixels(bitmap, true, w, h);
    if (!pixels) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ old = dc.bitmap;
    ReleaseBitmap(dc);
    dc.bitmap = bitmap;
    dc.surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, w, h,
                                                     w * 4);
    dc.cr = cairo_create(dc.surface);
    return old;
}

// The image surface a context draws on (flushed), or null.
cairo_surface_t* ImageTarget(const DeviceContext& dc) {
    if (!dc.cr) return nullptr;
    cairo_surface_t* target = cairo_get_target(dc.cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return nullptr;
    cairo_surface_flush(target);
    return target;
}

// The straight 0xAARRGGBB pixel at a device point of a surface; `inside` false outside it.
std::uint32_t SurfacePixel(cairo_surface_t* s, int x, int y, bool& inside) {
    inside = x >= 0 && y >= 0 && x < cairo_image_surface_get_width(s) && y < cairo_image_surface_get_height(s);
    if (!inside) return 0xFF000000u;
    const unsigned char* row = cairo_image_surface_get_data(s) + static_cast<std::size_t>(y) * cairo_image_surface_get_stride(s);
    std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    return cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24 ? (p | 0xFF000000u) : orv::win::Unpremultiplied(p);
}

// Paints a block of straight pixels at a device point with `op` (clipping as the context's).
void PaintBlock(DeviceContext& dc, double x, double y, int w, int h, const std::uint32_t* pixels, cairo_operator_t op) {
    if (!dc.cr || w <= 0 || h <= 0) return;
    cairo_surface_t* block = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(block) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(block);
        return;
    }
    unsigned char* data = cairo_image_surface_get_data(block);
    const int stride = cairo_image_surface_get_stride(block);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(row) * stride)[col] =
                orv::win::Premultiplied(pixels[static_cast<std::size_t>(row) * w + col]);
    cairo_surface_mark_dirty(block);
    cairo_save(dc.cr);
    cairo_set_operator(dc.cr, op);
    cairo_set_source_surface(dc.cr, block, x, y);
    cairo_rectangle(dc.cr, x, y, w, h);
    cairo_fill(dc.cr);
    cairo_restore(dc.cr);
    cairo_surface_destroy(block);
}

// A raster operation on one straight pixel of the source and one of the destination.
std::uint32_t Raster(DWORD rop, std::uint32_t src, std::uint32_t dst) {
    switch (rop) {
    case SRCCOPY: return src;
    case SRCAND: return 0xFF000000u | (src & dst);
    case SRCPAINT: return 0xFF000000u | (src | dst);
    case SRCINVERT: return 0xFF000000u | ((src ^ dst) & 0x00FFFFFFu);
    case NOTSRCCOPY: return 0xFF000000u | (~src & 0x00FFFFFFu);
    case BLACKNESS: return 0xFF000000u;
    default: return 0xFFFFFFFFu;  // WHITENESS
    }
}

}  // namespace

namespace orv::win {
HDC CreatePictureDC(cairo_t* cr, POINT origin) { return NewDC(cr, origin); }
void DeletePictureDC(HDC hdc) { FreeDC(hdc); }
void SetPaintTarget(HWND hWnd, HDC hdc) {
    t_paintWindow = hdc ? hWnd : nullptr;
    t_paintDC = hdc;
}
BOOL DrawPixels(HDC hdc, int x, int y, int width, int height, const std::uint32_t* pixels) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc) return FALSE;
    if (pixels) PaintBlock(*dc, DeviceX(*dc, x), DeviceY(*dc, y), width, height, pixels, CAIRO_OPERATOR_OVER);
    return TRUE;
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
    DeviceContext* dc = LockedDC(hdc);
    if (!dc || dc->memory) return 0;  // a memory context ends with DeleteDC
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
    if (dc && !o && object) return SelectBitmap(*dc, object);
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
    ShownText shown = Shown(raw, format);
    std::vector<TextLine> lines = LayOutLines(shown, format, rect->right - rect->left, ModelWidth);
    LONG width = 0;
    for (const auto& l : lines) width = std::max(width, LineWidth(l.text, format, ModelWidth));
    int height = static_cast<int>(lines.size()) * orv::kTextCharHeight;
    if (format & DT_CALCRECT) {
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
        return height;
    }
    PaintText(*dc, shown, *rect, format);
    // A single line placed lower answers where its bottom is, from the rectangle's top.
    const int boxHeight = static_cast<int>(rect->bottom - rect->top);
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) return (boxHeight - height) / 2 + height;
    if ((format & DT_SINGLELINE) && (format & DT_BOTTOM)) return boxHeight;
    return height;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc || count < 0 || (!text && count > 0)) return FALSE;
    std::wstring s(text ? text : L"", static_cast<size_t>(count));
    SIZE ext = orv::TextExtent(s);
    RECT r{x, y, x + ext.cx, y + ext.cy};
    PaintText(*dc, Shown(s, DT_NOPREFIX), r, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    return TRUE;
}

namespace {
// The tab stops of GetTabbedTextExtent and TabbedTextOut: none given, stops every 8 average
// characters; one, a stop every that many pixels; more, at those positions (a negative
// position, a right-aligned stop elsewhere, counts as its distance).
std::vector<int> TabStops(int count, const int* positions) {
    std::vector<int> stops;
    for (int i = 0; positions && i < count; ++i) stops.push_back(std::abs(positions[i]));
    return stops;
}
}  // namespace

DWORD GetTabbedTextExtentW(HDC hdc, LPCWSTR text, int count, int tabCount, const int* tabStops) {
    if (!LockedDC(hdc) || count < 0 || (!text && count > 0)) return 0;
    std::wstring_view s(text ? text : L"", static_cast<size_t>(count));
    LONG width = TabbedWidth(s, TabStops(tabCount, tabStops), 0, ModelWidth);
    return MAKELONG(static_cast<WORD>(width), static_cast<WORD>(orv::kTextCharHeight));
}

LONG TabbedTextOutW(HDC hdc, int x, int y, LPCWSTR text, int count, int tabCount, const int* tabStops, int tabOrigin) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc || count < 0 || (!text && count > 0)) return 0;
    TextLine line{std::wstring(text ? text : L"", static_cast<size_t>(count)), {}};
    const std::vector<int> stops = TabStops(tabCount, tabStops);
    LONG width = TabbedWidth(line.text, stops, x - tabOrigin, ModelWidth);
    if (dc->cr) PaintLine(*dc, line, x, y, &stops, tabOrigin);
    return MAKELONG(static_cast<WORD>(width), static_cast<WORD>(orv::kTextCharHeight));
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

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc) return FALSE;
    if (!dc->cr || right - left < 2 || bottom - top < 2) return TRUE;
    // The outline runs through the middle of the edge pixels, as Rectangle's does.
    double rx = (right - left - 1) / 2.0, ry = (bottom - top - 1) / 2.0;
    cairo_save(dc->cr);
    cairo_translate(dc->cr, DeviceX(*dc, left) + 0.5 + rx, DeviceY(*dc, top) + 0.5 + ry);
    cairo_scale(dc->cr, rx, ry);
    cairo_arc(dc->cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
    cairo_restore(dc->cr);
    COLORREF fill = orv::win::BrushColor(dc->st.brush);
    if (fill != CLR_NONE) {
        SetColor(dc->cr, fill);
        cairo_fill_preserve(dc->cr);
    }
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

// ---- memory contexts, raster copies, pixels, object descriptions ------------------------------

HDC CreateCompatibleDC(HDC hdc) {
    if (hdc && !LockedDC(hdc)) return nullptr;
    HDC memory = NewDC(nullptr, POINT{0, 0});
    std::lock_guard<std::mutex> lk(g_gdiLock);
    DeviceContext* dc = FindDC(memory);
    dc->memory = true;
    SelectBitmap(*dc, orv::win::DefaultContextBitmap());
    return memory;
}

BOOL DeleteDC(HDC hdc) {
    {
        std::lock_guard<std::mutex> lk(g_gdiLock);
        DeviceContext* dc = FindDC(hdc);
        if (!dc || !dc->memory) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        ReleaseBitmap(*dc);
    }
    FreeDC(hdc);
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
    const bool usesSource = rop != BLACKNESS && rop != WHITENESS;
    if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT && rop != SRCINVERT && rop != NOTSRCCOPY && usesSource) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DeviceContext* to = LockedDC(dest);
    DeviceContext* from = usesSource ? LockedDC(source) : nullptr;
    if (!to || (usesSource && !from)) return FALSE;
    cairo_surface_t* target = ImageTarget(*to);
    if (!target || width <= 0 || height <= 0) return TRUE;
    cairo_surface_t* origin = from ? ImageTarget(*from) : nullptr;
    // Only what lands on the destination's surface is computed.
    const int dx = static_cast<int>(DeviceX(*to, x)), dy = static_cast<int>(DeviceY(*to, y));
    const int left = std::max(dx, 0), top = std::max(dy, 0);
    const int right = std::min<long long>(static_cast<long long>(dx) + width, cairo_image_surface_get_width(target));
    const int bottom = std::min<long long>(static_cast<long long>(dy) + height, cairo_image_surface_get_height(target));
    if (right <= left || bottom <= top) return TRUE;
    const int w = right - left, h = bottom - top;
    const int sx = from ? static_cast<int>(DeviceX(*from, sourceX)) + (left - dx) : 0;
    const int sy = from ? static_cast<int>(DeviceY(*from, sourceY)) + (top - dy) : 0;
    std::vector<std::uint32_t> block(static_cast<std::size_t>(w) * h);
    bool inside = false;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const std::uint32_t src = origin ? SurfacePixel(origin, sx + col, sy + row, inside) : 0xFF000000u;
            const std::uint32_t dst = rop == SRCCOPY ? 0 : SurfacePixel(target, left + col, top + row, inside);
            block[static_cast<std::size_t>(row) * w + col] = Raster(rop, src, dst);
        }
    PaintBlock(*to, left, top, w, h, block.data(), CAIRO_OPERATOR_SOURCE);
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    DeviceContext* dc = LockedDC(hdc);
    cairo_surface_t* target = dc ? ImageTarget(*dc) : nullptr;
    if (!target) return CLR_INVALID;
    bool inside = false;
    const std::uint32_t p = SurfacePixel(target, static_cast<int>(DeviceX(*dc, x)), static_cast<int>(DeviceY(*dc, y)), inside);
    return inside ? RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) : CLR_INVALID;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DeviceContext* dc = LockedDC(hdc);
    if (!dc || !dc->cr) return CLR_INVALID;
    const std::uint32_t p = 0xFF000000u | GetRValue(color) << 16 | GetGValue(color) << 8 | GetBValue(color);
    PaintBlock(*dc, DeviceX(*dc, x), DeviceY(*dc, y), 1, 1, &p, CAIRO_OPERATOR_SOURCE);
    return color & 0x00FFFFFFu;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID out) {
    StockObject(-1);
    {
        std::lock_guard<std::mutex> lk(g_gdiLock);
        if (GdiObject* o = FindObject(object)) {
            if (o->kind != GdiObject::Font) return 0;
            if (!out) return static_cast<int>(sizeof(LOGFONTW));
            if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
            std::memcpy(out, &o->font, sizeof(LOGFONTW));
            return static_cast<int>(sizeof(LOGFONTW));
        }
    }
    orv::LoadedImage image;
    if (!orv::GetLoadedImage(object, image) || image.kind != IMAGE_BITMAP) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!out) return static_cast<int>(sizeof(BITMAP));
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm{};
    bm.bmWidth = image.width;
    bm.bmHeight = image.height;
    bm.bmWidthBytes = (image.width * image.bitsPerPixel + 15) / 16 * 2;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(image.bitsPerPixel);
    std::memcpy(out, &bm, sizeof bm);
    return static_cast<int>(sizeof bm);
}
