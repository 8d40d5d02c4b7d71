#include "win/textmetrics.h"

namespace orv {

SIZE TextExtent(std::wstring_view text) {
    return SIZE{static_cast<LONG>(text.size()) * kTextCharWidth, kTextCharHeight};
}

SIZE TabbedTextExtent(std::wstring_view text, const std::vector<int>& stops) {
    long width = 0;
    const long every = stops.empty() ? 8L * kTextCharWidth
                                     : (stops.size() == 1 ? stops[0] : stops.back() - stops[stops.size() - 2]);
    for (wchar_t c : text) {
        if (c != L'\t') {
            width += kTextCharWidth;
            continue;
        }
        long next = -1;
        for (int s : stops)
            if (s > width) {
                next = s;
                break;
            }
        if (next < 0) {
            long last = stops.empty() ? 0 : stops.back();
            long step = every > 0 ? every : kTextCharWidth;
            next = last + ((width - last) / step + 1) * step;
            if (next <= width) next = width + step;
        }
        width = next;
    }
    return SIZE{static_cast<LONG>(width), kTextCharHeight};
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
