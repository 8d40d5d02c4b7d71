// Internal to the window layer: device contexts that draw on a cairo surface, for the painter.
#pragma once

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
}  // namespace orv::win
