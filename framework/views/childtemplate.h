// The dialog template of a window that builds its controls itself (CMDIChildDlg), read from
// the template's bytes, and the dialog-unit maths of its font.
//
// - ReadChildTemplate(bytes, out, error): the template in either binary form (plain or
//   extended, afx/dlgbinary.h), with its menu, window class, font and the items' creation
//   data. False, with the reason in `error` ("offset N: fault"), for damaged bytes; `out` is
//   then left empty, so nothing is made from half a template.
// - TemplateFont(template): the face and point size the window's font is made from: the
//   template's, or "System" at 10 points when it names no face (or has no font block).
// - MeasureBaseUnits(font, baseX, baseY): the dialog base units of a font in pixels: the
//   width of the 52 letters "A".."Z" "a".."z" divided by 49, and the font's height
//   (tmHeight). FALSE when the font cannot be made or measured.
// - DialogUnitsToPixels(place, baseX, baseY): x and cx * baseX / 4, y and cy * baseY / 8,
//   each rounded as MulDiv rounds, as a rectangle; a width or height below 0 gives 0.
#pragma once

#include <string>
#include <string_view>

#include "afx/dlgparts.h"
#include "win/gdi.h"

namespace orv::views {

struct ChildTemplate {
    orv::afx::DialogTemplate dialog;
    orv::afx::DialogTemplateParts parts;  // menu, class, creation data (one entry per control)
    bool extended = false;
};

struct ChildTemplateFont {
    std::wstring face;
    int pointSize = 0;
};

bool ReadChildTemplate(std::string_view bytes, ChildTemplate& out, std::string& error);
ChildTemplateFont TemplateFont(const orv::afx::DialogTemplate& dialog);
// The font of the description for the screen: height -MulDiv(points, LOGPIXELSY, 72),
// FW_NORMAL. The caller deletes it (DeleteObject); null when it cannot be made.
HFONT CreateTemplateFont(const ChildTemplateFont& font);
BOOL MeasureBaseUnits(const ChildTemplateFont& font, int& baseX, int& baseY);
RECT DialogUnitsToPixels(const orv::afx::DialogUnitsRect& place, int baseX, int baseY);

}  // namespace orv::views
