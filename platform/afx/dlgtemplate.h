// Dialog templates: a module's dialogs as readable data.
//
// A module keeps its dialog templates in the file "dialogs.txt" of its resource folder
// (see base/resources.h). UTF-8 text, one statement per line:
//
//   # comment
//   dialog 3028 "Login" at 0,0,186,84 font 8 "MS Shell Dlg" helpid 3028
//     control Static 1000 "User name:" at 7,9,50,8
//     control Edit 1001 "" at 60,7,119,14 style WS_TABSTOP|ES_AUTOHSCROLL
//     control ComboBox 1003 "" at 60,25,119,60 style CBS_DROPDOWNLIST|WS_TABSTOP
//     control Button 1002 "Remember me" at 7,45,100,10 style BS_AUTOCHECKBOX|WS_TABSTOP
//     control Button 1 "OK" at 129,63,50,14 style BS_DEFPUSHBUTTON|WS_TABSTOP
//     init 1003 CB_ADDSTRING "First choice"
//   end
//
// - `dialog <id> "<caption>" [at X,Y,W,H] [font <points> "<face>"] [helpid N] [style <flags>]
//   [exstyle <flags>]` opens a template; its controls follow, one
//   `control <class> <id> "<text>" [at X,Y,W,H] [helpid N] [style <flags>] [exstyle <flags>]`
//   per line, in tab order; `end` closes it. The optional parts come in any order, each at
//   most once. Ids are decimal 0..65535 (a control id of -1, as static texts often have, is
//   allowed); the control class is a window class name ("Edit", "Button", "Static",
//   "#32770" or a registered class).
// - `at X,Y,W,H` is the place in dialog units (one word, no blanks): X and Y from -32768 to
//   32767, W and H from 0 to 32767. A dialog's place gives the size of its client area and,
//   for a child dialog, its position in the parent; a control's place its rectangle in the
//   dialog's client area (for a combo box the height of the field with its open list).
//   Both turn into pixels as MapDialogRect does (win/textmetrics.h).
//   A template without places is laid out by the flow layout of win/painter.h; a control
//   with `at` needs a dialog with `at`.
// - `font <points> "<face>"` names the dialog font (points 1..32767, a face that is not
//   empty) and adds DS_SETFONT to the style; DS_SETFONT without `font` is a fault. There is
//   one font here: the font is kept in the template, and the dialog units of every dialog
//   are those of the default font whatever it names.
// - `helpid N` (0..0xFFFFFFFF) is kept in the template (DialogTemplate::helpId,
//   DialogControl::helpId); windows do not carry it.
// - `init <control id> <message> "<text>"`, inside a dialog after the control it names:
//   initialisation data, sent to the control after all controls exist and before
//   WM_INITDIALOG, in the order given. <message> is CB_ADDSTRING (to a ComboBox control) or
//   LB_ADDSTRING (to a ListBox control), by name or by number.
// - <flags> is one or more of a number (decimal or 0x hex) and style names (WS_, WS_EX_,
//   DS_, BS_, ES_, SS_ names of win/window.h, CBS_ names of win/combobox.h, LBS_ names of
//   win/listbox.h, LVS_, HDS_, TVS_ and TCS_ names of the common controls, win/commctrl.h)
//   joined by '|', without spaces.
// - Texts are in double quotes with the escapes \" \\ \n \t.
// - Defaults: a dialog without `style` is WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME;
//   every control gets WS_CHILD|WS_VISIBLE added to its style.
// - A malformed file (unknown statement, option or style name, bad id, place, font or help
//   id, an option given twice, unterminated text, a control or init outside a dialog, an
//   init for a control not above it or of the wrong class, a dialog without `end`, a
//   duplicate dialog id) is rejected whole: the module has no dialogs, and one message
//   naming the file and the line ("line N: ...") goes to standard error. A missing file
//   also leaves the module without dialogs.
// Files are read once and kept for the life of the process.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/wintypes.h"

namespace orv::afx {

// A place in dialog units: left, top, width, height. `given` is false for a template that
// names no place (the flow layout of win/painter.h then places it).
struct DialogUnitsRect {
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    bool given = false;
};

struct DialogControl {
    DialogControl() = default;
    DialogControl(std::wstring className_, int id_, std::wstring text_, DWORD style_, DWORD exStyle_ = 0,
                  DialogUnitsRect place_ = {})
        : className(std::move(className_)), id(id_), text(std::move(text_)), style(style_), exStyle(exStyle_),
          place(place_) {}

    std::wstring className;
    int id = 0;
    std::wstring text;
    DWORD style = 0;
    DWORD exStyle = 0;
    DialogUnitsRect place;
    DWORD helpId = 0;
};

// One entry of a dialog's initialisation data: `message` (CB_ADDSTRING, LB_ADDSTRING...)
// sent to control `controlId` with `text` before WM_INITDIALOG.
struct DialogInitEntry {
    int controlId = 0;
    UINT message = 0;
    std::wstring text;
};

struct DialogTemplate {
    UINT id = 0;
    std::wstring caption;
    DWORD style = 0;
    DWORD exStyle = 0;
    DialogUnitsRect place;
    // The dialog font (DS_SETFONT): size in points and face; 0 and empty when none is named.
    WORD pointSize = 0;
    std::wstring faceName;
    DWORD helpId = 0;
    std::vector<DialogControl> controls;
    std::vector<DialogInitEntry> init;
};

// Parses dialogs.txt text. On success fills `dialogs` and returns true; otherwise returns
// false, leaves `dialogs` empty and puts "line N: fault" into `error`.
ORV_PLATFORM_API bool ParseDialogTemplates(std::string_view text, std::map<UINT, DialogTemplate>& dialogs,
                                           std::string& error);

// The template of `id` in the module's dialogs.txt; null when there is none.
ORV_PLATFORM_API const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id);

}  // namespace orv::afx
