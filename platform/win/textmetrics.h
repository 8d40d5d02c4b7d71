// Text metrics: one fixed font model, so that sizing code gives the same numbers everywhere.
// Every character of the dialog font is kTextCharWidth pixels wide and kTextCharHeight
// high (the average character width and the height as the font reports them).
//
// Contract:
// - TextExtent(text): the width is kTextCharWidth per character (a tab counts as one), the
//   height kTextCharHeight (also for an empty text, whose width is 0).
// - TabbedTextExtent(text, stops): tabs jump to the next stop after the current width; the
//   stops are pixel positions, in order; without stops every 8 average characters; past the
//   last given stop, the stops go on at the distance of the last one (or of the only one).
//   NextTabStop(at, stops): the first stop after the position `at`, by the same rule.
// - GetDialogBaseUnits answers MAKELONG(kTextCharWidth, kTextCharHeight); MapDialogRect
//   turns dialog units into pixels: x * width / 4 and y * height / 8 (rounded down).
#pragma once

#include <string_view>
#include <vector>

#include "win/window.h"

struct SIZE {
    LONG cx;
    LONG cy;
};
typedef SIZE* LPSIZE;

ORV_PLATFORM_API LONG GetDialogBaseUnits();
ORV_PLATFORM_API BOOL MapDialogRect(HWND hDlg, LPRECT rect);

namespace orv {
constexpr int kTextCharWidth = 6;
constexpr int kTextCharHeight = 13;
ORV_PLATFORM_API SIZE TextExtent(std::wstring_view text);
ORV_PLATFORM_API SIZE TabbedTextExtent(std::wstring_view text, const std::vector<int>& stops);
ORV_PLATFORM_API LONG NextTabStop(LONG at, const std::vector<int>& stops);
}  // namespace orv
