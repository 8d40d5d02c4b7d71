// Dialog templates: a module's dialogs as readable data.
//
// A module keeps its dialog templates in the file "dialogs.txt" of its resource folder
// (see base/resources.h). UTF-8 text, one statement per line:
//
//   # comment
//   dialog 3028 "Login" style WS_POPUP|WS_CAPTION|DS_MODALFRAME
//     control Static 1000 "User name:"
//     control Edit 1001 "" style WS_TABSTOP|ES_AUTOHSCROLL
//     control Button 1002 "Remember me" style BS_AUTOCHECKBOX|WS_TABSTOP
//     control Button 1 "OK" style BS_DEFPUSHBUTTON|WS_TABSTOP
//   end
//
// - `dialog <id> "<caption>" [style <flags>] [exstyle <flags>]` opens a template; its
//   controls follow, one `control <class> <id> "<text>" [style <flags>] [exstyle <flags>]`
//   per line, in tab order; `end` closes it. Ids are decimal 0..65535 (a control id of -1,
//   as static texts often have, is allowed); the control class is a window class name
//   ("Edit", "Button", "Static", "#32770" or a registered class).
// - <flags> is one or more of a number (decimal or 0x hex) and style names (WS_, WS_EX_,
//   DS_, BS_, ES_, SS_ names of win/window.h, CBS_ names of win/combobox.h, LBS_ names of
//   win/listbox.h, LVS_, HDS_, TVS_ and TCS_ names of the common controls, win/commctrl.h)
//   joined by '|', without spaces.
// - Texts are in double quotes with the escapes \" \\ \n \t.
// - Defaults: a dialog without `style` is WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME;
//   every control gets WS_CHILD|WS_VISIBLE added to its style.
// - A malformed file (unknown statement or style name, bad id, unterminated text, a
//   control outside a dialog, a dialog without `end`, a duplicate dialog id) is rejected
//   whole: the module has no dialogs, and one message naming the file and the line goes to
//   standard error. A missing file also leaves the module without dialogs.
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
