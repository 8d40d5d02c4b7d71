#include "win/textmetrics.h"

namespace orv {

SIZE TextExtent(std::wstring_view text) {
    return SIZE{static_cast<LONG>(text.size()) * kTextCharWidth, kTextCharHeight};
}

LONG NextTabStop(LONG at, const std::vector<int>& stops) {
    for (int s : stops)
        if (s > at) return s;
    const long every = stops.empty() ? 8L * kTextCharWidth
                                     : (stops.size() == 1 ? stops[0] : stops.back() - stops[stops.size() - 2]);
    const long last = stops.empty() ? 0 : stops.back();
    const long step = every > 0 ? every : kTextCharWidth;
    long passed = at - last;
    long steps = passed >= 0 ? passed / step : -((-passed + step - 1) / step);  // rounded down
    return static_cast<LONG>(last + (steps + 1) * step);
}

SIZE TabbedTextExtent(std::wstring_view text, const std::vector<int>& stops) {
    LONG width = 0;
    for (wchar_t c : text) width = c == L'\t' ? NextTabStop(width, stops) : width + kTextCharWidth;
    return SIZE{width, kTextCharHeight};
}

}  // namespace orv

LONG GetDialogBaseUnits() { return MAKELONG(orv::kTextCharWidth, orv::kTextCharHeight); }

BOOL MapDialogRect(HWND hDlg, LPRECT rect) {
    if (!rect || !IsWindow(hDlg)) return FALSE;
    rect->left = rect->left * orv::kTextCharWidth / 4;
    rect->right = rect->right * orv::kTextCharWidth / 4;
    rect->top = rect->top * orv::kTextCharHeight / 8;
    rect->bottom = rect->bottom * orv::kTextCharHeight / 8;
    return TRUE;
}
