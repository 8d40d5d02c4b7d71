// The parts of a binary dialog template (afx/dlgbinary.h) that ReadDialogTemplate reads over,
// for code that walks a template itself and makes its window and controls (the framework's
// multiple-document dialog windows).
//
// ReadDialogTemplateParts(bytes, dialog, parts, error) reads as ReadDialogTemplate does (the
// same checks, the same `dialog`, refused alike) and also gives back:
// - the menu and the window class: none (an empty text, not an ordinal), an ordinal or a name;
// - the extended form's font weight, italic flag and character set (0 in the plain form);
// - per control, in order: whether its text was an ordinal (the text is then "#<n>") and the
//   bytes of its creation data.
// On failure both outputs are left empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "afx/dlgbinary.h"

namespace orv::afx {

struct DialogResourceName {
    std::wstring text;
    WORD ordinal = 0;
    bool isOrdinal = false;
};

struct DialogControlParts {
    bool textIsOrdinal = false;
    std::string creationData;
};

struct DialogTemplateParts {
    DialogTemplateForm form = DialogTemplateForm::Plain;
    DialogResourceName menu;
    DialogResourceName windowClass;
    WORD fontWeight = 0;
    BYTE fontItalic = 0;
    BYTE fontCharset = 0;
    std::vector<DialogControlParts> controls;
};

ORV_PLATFORM_API bool ReadDialogTemplateParts(std::string_view bytes, DialogTemplate& dialog,
                                              DialogTemplateParts& parts, std::string& error);

}  // namespace orv::afx
