// Device contexts and drawing: the part of GDI that the system's drawing code calls.
//
// A device context (HDC) draws on a picture while the painter (win/painter.h) paints a window
// and its children; everywhere else (GetDC, BeginPaint outside the painter) it is a measuring
// context that keeps its state and measures text but draws nothing, since windows are not
// shown on this platform.
//
// Contract:
// - Text is measured with the fixed model of win/textmetrics.h whatever the selected font
//   (GetTextExtentPoint32W, GetTextMetricsW, DrawTextW with DT_CALCRECT), so sizes are the
//   same with and without a picture; only the picture uses the font's face, height and weight
//   (two weights: FW_SEMIBOLD and heavier draw bold, lighter ones normal).
// - DrawTextW lays text out in lines: paragraphs end at line breaks (DT_SINGLELINE: one line,
//   a break shows as a space); DT_WORDBREAK ends a line before the first word that would pass
//   the rectangle's right edge (a word wider than the rectangle stands alone and passes it;
//   DT_EDITCONTROL cuts it into pieces that fit); DT_END_ELLIPSIS shortens a line that is
//   still too wide with "..." at its end, DT_PATH_ELLIPSIS in the part before the last '\\'
//   or '/'; DT_EXPANDTABS makes tabs jump to stops every 8 average characters. Unless
//   DT_NOPREFIX, "&x" shows x underlined (DT_HIDEPREFIX: not underlined) and "&&" one '&'.
//   Lines are left-aligned, or each centred (DT_CENTER) or right-aligned (DT_RIGHT); a single
//   line is at the top, or centred (DT_VCENTER) or at the bottom (DT_BOTTOM) of the rectangle.
//   DT_CALCRECT draws nothing and sets the rectangle's right to its left + the widest line and
//   its bottom to its top + the lines' height (kTextCharHeight each). The answer is the
//   lines' height, for a single line with DT_VCENTER or DT_BOTTOM the distance from the
//   rectangle's top to the line's bottom. On a picture the lines are laid out the same way but
//   measured in the picture's font, so that they stay inside the rectangle.
// - GetTabbedTextExtentW / TabbedTextOutW: tabs jump to the stops given (none: every 8 average
//   characters; one: every that many pixels; more: at those positions, then on at the last
//   distance), counted from the tab origin; both answer MAKELONG(width, height).
// - Ellipse fills with the selected brush and outlines with the selected pen.
// - Coordinates are logical: a context of a window starts at the window's client origin;
//   SetViewportOrgEx moves the origin, SaveDC/RestoreDC keep and give back colours, modes,
//   the selected objects and the origin.
// - Brushes: a brush handle or a system colour index + 1 (as `(HBRUSH)(COLOR_WINDOW + 1)`).
// - Objects: CreateFontW/CreateFontIndirectW/CreateSolidBrush/CreatePen make objects that
//   DeleteObject frees, as it frees a bitmap LoadBitmap/LoadImage made (FALSE for stock
//   objects, for an unknown handle and for an object still
//   selected into a context). SelectObject answers the object it replaced, null for an unknown
//   object or context.
// - An unknown or null HDC makes every call fail (0, FALSE or CLR_INVALID) without a crash.
// - BeginPaint answers the painter's context while the painter sends the window WM_PAINT, a
//   measuring context otherwise (and validates the window, win/geometry.h); EndPaint ends it.
//   GetDC/ReleaseDC give a measuring context.
// - Memory contexts (CreateCompatibleDC, freed by DeleteDC; ReleaseDC refuses them) draw on the
//   bitmap selected into them (SelectObject of a bitmap answers the bitmap it replaced; a new
//   context holds a 1 x 1 black bitmap). A bitmap is selected into one context at a time, and
//   cannot be deleted while it is; SelectObject of a bitmap into a context that is not a memory
//   context fails.
//   Pixels drawn there are what GetLoadedImage (win/image.h) then reads of the bitmap.
// - BitBlt copies a rectangle between contexts that draw (the painter's or memory contexts)
//   with SRCCOPY, SRCAND, SRCPAINT, SRCINVERT, NOTSRCCOPY, BLACKNESS or WHITENESS (another
//   raster operation: FALSE, ERROR_INVALID_PARAMETER); on a measuring context it draws nothing
//   and succeeds. Pixels outside the source read as black.
// - GetPixel answers the colour at a logical point of a context that draws (CLR_INVALID
//   outside its surface or on a measuring context); SetPixel sets one and answers the colour.
// - GetObjectW of a bitmap fills a BITMAP (bmBits null), of a font a LOGFONTW; with a null
//   buffer it answers the size needed; 0 for an unknown object or a buffer too small.
#pragma once

#include "win/textmetrics.h"
#include "win/window.h"

#ifndef ORV_GDI_HANDLES_DEFINED
#define ORV_GDI_HANDLES_DEFINED
typedef void* HDC;
typedef DWORD COLORREF;
#endif
#ifndef RGB
#define RGB(r, g, b) \
    (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#endif
#ifndef CLR_NONE
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u
#endif
#define CLR_INVALID 0xFFFFFFFFu
#define GetRValue(rgb) (static_cast<BYTE>(rgb))
#define GetGValue(rgb) (static_cast<BYTE>((static_cast<WORD>(rgb)) >> 8))
#define GetBValue(rgb) (static_cast<BYTE>((rgb) >> 16))

typedef void* HGDIOBJ;
typedef void* HPEN;
typedef void* HBITMAP;

// Raster operations of BitBlt.
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define NOTSRCCOPY 0x00330008u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
typedef BITMAP* LPBITMAP;

// System colours.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// DrawText formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_HIDEPREFIX 0x00100000

// Fonts.
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define LF_FACESIZE 32
struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTW* LPLOGFONTW;
struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
};
typedef TEXTMETRICW* LPTEXTMETRICW;

// Stock objects.
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define BLACK_PEN 7
#define DEFAULT_GUI_FONT 17

#define PS_SOLID 0
#define LOGPIXELSX 88
#define LOGPIXELSY 90

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

ORV_PLATFORM_API HDC GetDC(HWND hWnd);
ORV_PLATFORM_API int ReleaseDC(HWND hWnd, HDC hdc);
ORV_PLATFORM_API HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT ps);
ORV_PLATFORM_API BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* ps);
ORV_PLATFORM_API int SaveDC(HDC hdc);
ORV_PLATFORM_API BOOL RestoreDC(HDC hdc, int savedDC);
ORV_PLATFORM_API BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous);
ORV_PLATFORM_API int GetDeviceCaps(HDC hdc, int index);

ORV_PLATFORM_API DWORD GetSysColor(int index);
ORV_PLATFORM_API HBRUSH GetSysColorBrush(int index);
ORV_PLATFORM_API HGDIOBJ GetStockObject(int index);
ORV_PLATFORM_API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                   DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                   DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);
ORV_PLATFORM_API HFONT CreateFontIndirectW(const LOGFONTW* font);
ORV_PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
ORV_PLATFORM_API HPEN CreatePen(int style, int width, COLORREF color);
ORV_PLATFORM_API BOOL DeleteObject(HGDIOBJ object);
ORV_PLATFORM_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);

ORV_PLATFORM_API COLORREF SetTextColor(HDC hdc, COLORREF color);
ORV_PLATFORM_API COLORREF GetTextColor(HDC hdc);
ORV_PLATFORM_API COLORREF SetBkColor(HDC hdc, COLORREF color);
ORV_PLATFORM_API COLORREF GetBkColor(HDC hdc);
ORV_PLATFORM_API int SetBkMode(HDC hdc, int mode);

ORV_PLATFORM_API BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size);
ORV_PLATFORM_API BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW metrics);
ORV_PLATFORM_API int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format);
ORV_PLATFORM_API BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
ORV_PLATFORM_API DWORD GetTabbedTextExtentW(HDC hdc, LPCWSTR text, int count, int tabCount, const int* tabStops);
ORV_PLATFORM_API LONG TabbedTextOutW(HDC hdc, int x, int y, LPCWSTR text, int count, int tabCount,
                                     const int* tabStops, int tabOrigin);
ORV_PLATFORM_API int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
ORV_PLATFORM_API int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
ORV_PLATFORM_API BOOL DrawFocusRect(HDC hdc, const RECT* rect);
ORV_PLATFORM_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
ORV_PLATFORM_API BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
ORV_PLATFORM_API BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
ORV_PLATFORM_API BOOL LineTo(HDC hdc, int x, int y);

ORV_PLATFORM_API HDC CreateCompatibleDC(HDC hdc);
ORV_PLATFORM_API BOOL DeleteDC(HDC hdc);
ORV_PLATFORM_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                             DWORD rop);
ORV_PLATFORM_API COLORREF GetPixel(HDC hdc, int x, int y);
ORV_PLATFORM_API COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
ORV_PLATFORM_API int GetObjectW(HGDIOBJ object, int size, LPVOID out);
inline int GetObject(HGDIOBJ object, int size, LPVOID out) { return GetObjectW(object, size, out); }

inline HFONT CreateFont(int h, int w, int e, int o, int wt, DWORD i, DWORD u, DWORD s, DWORD cs, DWORD op, DWORD cp,
                        DWORD q, DWORD pf, LPCWSTR face) {
    return CreateFontW(h, w, e, o, wt, i, u, s, cs, op, cp, q, pf, face);
}
inline int DrawText(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
    return DrawTextW(hdc, text, count, rect, format);
}
inline BOOL GetTextExtentPoint32(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
    return GetTextExtentPoint32W(hdc, text, count, size);
}
inline DWORD GetTabbedTextExtent(HDC hdc, LPCWSTR text, int count, int tabCount, const int* tabStops) {
    return GetTabbedTextExtentW(hdc, text, count, tabCount, tabStops);
}
inline LONG TabbedTextOut(HDC hdc, int x, int y, LPCWSTR text, int count, int tabCount, const int* tabStops,
                          int tabOrigin) {
    return TabbedTextOutW(hdc, x, y, text, count, tabCount, tabStops, tabOrigin);
}
inline int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    long long v = static_cast<long long>(number) * numerator;
    long long half = (denominator < 0 ? -denominator : denominator) / 2;
    v = (v < 0) == (denominator < 0) ? v + half : v - half;
    return static_cast<int>(v / denominator);
}

namespace orv {
// Whether `hdc` draws on a picture (true only inside the painter).
ORV_PLATFORM_API bool DeviceContextDraws(HDC hdc);
}  // namespace orv
