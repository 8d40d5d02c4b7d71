#include "framework/views/childtemplate.h"

#include <utility>

namespace orv::views {

namespace {

constexpr wchar_t kMeasureLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kMeasureLength = 52;
// The width of the letters is divided by their count less 3, as the dialogs' own units are.
constexpr int kMeasureDivisor = kMeasureLength - 3;

}  // namespace

bool ReadChildTemplate(std::string_view bytes, ChildTemplate& out, std::string& error) {
    out = ChildTemplate{};
    ChildTemplate read;
    if (!orv::afx::ReadDialogTemplateParts(bytes, read.dialog, read.parts, error)) return false;
    read.extended = read.parts.form == orv::afx::DialogTemplateForm::Extended;
    out = std::move(read);
    return true;
}

ChildTemplateFont TemplateFont(const orv::afx::DialogTemplate& dialog) {
    if (!(dialog.style & DS_SETFONT) || dialog.faceName.empty()) return {L"System", 10};
    return {dialog.faceName, dialog.pointSize};
}

HFONT CreateTemplateFont(const ChildTemplateFont& font) {
    HDC screen = ::GetDC(nullptr);
    const int pixelsY = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    return ::CreateFontW(-::MulDiv(font.pointSize, pixelsY, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0,
                         font.face.c_str());
}

BOOL MeasureBaseUnits(const ChildTemplateFont& font, int& baseX, int& baseY) {
    HFONT made = CreateTemplateFont(font);
    if (!made) return FALSE;
    HDC dc = ::GetDC(nullptr);
    BOOL measured = FALSE;
    if (dc) {
        HGDIOBJ old = ::SelectObject(dc, made);
        SIZE extent{};
        TEXTMETRICW metrics{};
        if (::GetTextExtentPoint32W(dc, kMeasureLetters, kMeasureLength, &extent) &&
            ::GetTextMetricsW(dc, &metrics)) {
            baseX = extent.cx / kMeasureDivisor;
            baseY = metrics.tmHeight;
            measured = baseX > 0 && baseY > 0;
        }
        if (old) ::SelectObject(dc, old);
        ::ReleaseDC(nullptr, dc);
    }
    ::DeleteObject(made);
    return measured;
}

RECT DialogUnitsToPixels(const orv::afx::DialogUnitsRect& place, int baseX, int baseY) {
    const int x = ::MulDiv(place.x, baseX, 4);
    const int y = ::MulDiv(place.y, baseY, 8);
    // A size below 0 (the binary form can hold one) is no size.
    const int cx = place.cx > 0 ? ::MulDiv(place.cx, baseX, 4) : 0;
    const int cy = place.cy > 0 ? ::MulDiv(place.cy, baseY, 8) : 0;
    return RECT{x, y, x + cx, y + cy};
}

}  // namespace orv::views
