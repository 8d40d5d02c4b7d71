// Dialog templates in their binary form, and control initialisation data in its binary form.
//
// Code that walks a dialog's template itself (a window that makes its own controls) reads
// the binary form from the module's resources: FindResourceW(module, MAKEINTRESOURCEW(id),
// RT_DIALOG), LoadResource, LockResource, SizeofResource (base/binres.h). The module keeps its
// dialogs as text (afx/dlgtemplate.h); the RT_DIALOG resource of a dialog is its template from
// dialogs.txt written in the extended form, and the RT_DLGINIT resource of the same id its
// initialisation entries (none when it has none). The bytes are built once and kept for the
// life of the process. A template that names no font has no font block: walkers check
// DS_SETFONT before reading one. CDialog::CreateIndirect / InitModalIndirect (afx/dialog.h)
// create dialogs from such bytes, CWnd::ExecuteDlgInit (afx/wnd.h) runs the entries.
//
// Plain form (DLGTEMPLATE), all numbers little-endian, texts in 16-bit units (UTF-16):
//   DWORD style, DWORD exStyle, WORD item count, short x, y, cx, cy,
//   menu, window class, title (see "Texts" below),
//   with DS_SETFONT: WORD point size, face name;
//   then each item at the next DWORD boundary (from the template's first byte):
//   DWORD style, DWORD exStyle, short x, y, cx, cy, WORD id, class, text,
//   WORD creation data size, that many bytes.
// Extended form (DLGTEMPLATEEX), told by 0xFFFF in its second WORD:
//   WORD version (1), WORD 0xFFFF, DWORD help id, DWORD exStyle, DWORD style, WORD item
//   count, short x, y, cx, cy, menu, window class, title,
//   with DS_SETFONT: WORD point size, WORD weight, BYTE italic, BYTE character set, face name;
//   then each item at the next DWORD boundary:
//   DWORD help id, DWORD exStyle, DWORD style, short x, y, cx, cy, DWORD id, class, text,
//   WORD creation data size, that many bytes.
// Texts: a NUL-terminated string; or, for menu, window class, item class and item text, the
// WORD 0xFFFF followed by an ordinal WORD; the menu and the window class may also be the
// single WORD 0 (none). Item class ordinals: 0x0080 Button, 0x0081 Edit, 0x0082 Static,
// 0x0083 ListBox, 0x0084 ScrollBar, 0x0085 ComboBox.
//
// Writing (WriteDialogTemplate):
// - No menu and no window class; creation data size 0.
// - The font block is written when the style has DS_SETFONT or the template names a font
//   (point size or face); the written style then has DS_SETFONT. The extended form writes
//   weight 0, not italic and character set 1 (the default).
// - Classes Button, Edit, Static, ListBox, ScrollBar, ComboBox (any case) are written as
//   their ordinals, other classes by name. A Static's text "#<n>" (n 0..65535 in decimal,
//   as an icon or bitmap static names its image) is written as the ordinal n.
// - A place not given is written as 0, 0, 0, 0.
// - The plain form has no help ids (they are not written); its control ids are WORDs, so -1
//   and 65535 are the same id.
// - Refused (false, with the reason in `error`): a text holding a NUL, a control without a
//   class, more than 65535 controls, a control id the form cannot hold (plain: other than
//   -1..65535), and in the plain form a style whose high word is 0xFFFF (it would read as the
//   extended form's signature).
//
// Reading (ReadDialogTemplate) takes either form and gives back what writing takes: class
// ordinals as the names above, an ordinal item text as "#<n>", a place of 0, 0, 0, 0 as not
// given, a plain id 0xFFFF as -1. Menu, window class and creation data are read over and not
// kept; the template's id and init entries are left empty (the caller knows the id; the
// initialisation data is a resource of its own). Refused (false, with "offset N: fault" in
// `error`, nothing read past the end): input shorter than its fixed parts, an extended
// version other than 1, an unterminated text (or half of a 16-bit unit at the end), an item
// count that the bytes cannot hold, an empty class name or an unknown class ordinal,
// creation data past the end, and more than 3 bytes after the last item (padding to a DWORD
// boundary is allowed).
//
// Initialisation data (RT_DLGINIT, base/binres.h): entries of WORD control id, WORD message,
// DWORD length and that many bytes (the text, narrow, with its terminating NUL); a WORD 0
// ends the list.
// Narrow text is UTF-8 here (the code page of base/codepage.h). The message is kept as
// given. WriteDialogInit refuses a control id 0 (it would end the list) or outside
// -1..65535 (-1 is written as 0xFFFF and read back as -1), a message above 0xFFFF and a text
// holding a NUL. ReadDialogInit refuses a missing end mark, an entry or length past the end,
// a text without its NUL as last byte, and more than 3 bytes after the end mark.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "afx/dlgtemplate.h"
#include "base/wintypes.h"

// The fixed parts of the binary forms (2-byte packing: no gaps, as in the bytes).
#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
// The extended forms have variable parts after these fields (see above).
struct DLGTEMPLATEEX {
    WORD dlgVer;
    WORD signature;
    DWORD helpID;
    DWORD exStyle;
    DWORD style;
    WORD cDlgItems;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATEEX {
    DWORD helpID;
    DWORD exStyle;
    DWORD style;
    short x;
    short y;
    short cx;
    short cy;
    DWORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);
static_assert(sizeof(DLGTEMPLATEEX) == 26 && sizeof(DLGITEMTEMPLATEEX) == 24);
typedef DLGTEMPLATE* LPDLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;
typedef DLGITEMTEMPLATE* LPDLGITEMTEMPLATE;
typedef const DLGITEMTEMPLATE* LPCDLGITEMTEMPLATE;

namespace orv::afx {

enum class DialogTemplateForm { Plain, Extended };

ORV_PLATFORM_API bool WriteDialogTemplate(const DialogTemplate& dialog, DialogTemplateForm form, std::string& bytes,
                                          std::string& error);
// On success fills `dialog` (and `form`, when given); on failure leaves `dialog` empty.
ORV_PLATFORM_API bool ReadDialogTemplate(std::string_view bytes, DialogTemplate& dialog, std::string& error,
                                         DialogTemplateForm* form = nullptr);

ORV_PLATFORM_API bool WriteDialogInit(const std::vector<DialogInitEntry>& entries, std::string& bytes,
                                      std::string& error);
// On success fills `entries`; on failure leaves them empty.
ORV_PLATFORM_API bool ReadDialogInit(std::string_view bytes, std::vector<DialogInitEntry>& entries,
                                     std::string& error);

// Sends each entry's message with its text to the child of `dialog` with its control id, in
// order; false at the first missing control, a message that is not LB_ADDSTRING or
// CB_ADDSTRING, or an entry answered with an error (below 0). Dialog creation and
// CWnd::ExecuteDlgInit run a template's entries through it.
ORV_PLATFORM_API bool SendDialogInit(HWND dialog, const std::vector<DialogInitEntry>& entries);

// A template and, when `init` is not null, its initialisation data, given by pointers into
// locked resources (LockResource, base/binres.h), read no further than their resources'
// ends. False, with the reason in `error`, for a pointer into no resource or damaged bytes.
ORV_PLATFORM_API bool ReadDialogTemplateAt(LPCDLGTEMPLATE bytes, const void* init, DialogTemplate& dialog,
                                           std::string& error);

}  // namespace orv::afx
