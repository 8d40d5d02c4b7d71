// Internal to the window layer: device contexts that draw on a cairo surface, for the painter;
// the pixels of bitmaps for memory contexts and for the image drawing calls.
#pragma once

#include <cstdint>

#include "win/gdi.h"

typedef struct _cairo cairo_t;

namespace orv::win {
// A context drawing with `cr`, whose logical origin is `origin` on the surface. Freed with
// DeletePictureDC.
HDC CreatePictureDC(cairo_t* cr, POINT origin);
void DeletePictureDC(HDC hdc);
// While set, BeginPaint(hWnd) answers `hdc` (null clears it). One window per thread at a time.
void SetPaintTarget(HWND hWnd, HDC hdc);
// Brush colour: a brush object's colour or a system colour index + 1; CLR_NONE for a null brush.
COLORREF BrushColor(HBRUSH brush);

// Paints `width` x `height` pixels (0xAARRGGBB, not premultiplied, row by row from the top)
// with their alpha over what a context shows, at a logical point. TRUE on a context that
// draws nothing; FALSE for an unknown context.
BOOL DrawPixels(HDC hdc, int x, int y, int width, int height, const std::uint32_t* pixels);

// A bitmap's pixel words for a memory context (image.cpp): with `select`, the bitmap is taken
// (its pixels premultiplied, as the context's surface holds them) and its words answered, null
// when it is no live bitmap or another context holds it; without, it is given back.
std::uint32_t* TakeBitmapPixels(HBITMAP bitmap, bool select, int& width, int& height);
// The 1 x 1 black bitmap a new memory context holds (never freed).
HBITMAP DefaultContextBitmap();

// A pixel 0xAARRGGBB with its colour multiplied by its alpha (as cairo's surfaces hold them),
// and back.
inline std::uint32_t Premultiplied(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    if (a == 0xFF) return p;
    auto channel = [&](int shift) { return ((((p >> shift) & 0xFFu) * a + 127) / 255) << shift; };
    return a << 24 | channel(16) | channel(8) | channel(0);
}
inline std::uint32_t Unpremultiplied(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    if (a == 0xFF) return p;
    if (a == 0) return 0;
    auto channel = [&](int shift) {
        const std::uint32_t v = (((p >> shift) & 0xFFu) * 255 + a / 2) / a;
        return (v > 255 ? 255u : v) << shift;
    };
    return a << 24 | channel(16) | channel(8) | channel(0);
}
}  // namespace orv::win
