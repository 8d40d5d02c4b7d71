#include "afx/dlgtemplate.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <unordered_map>

#include "base/resources.h"
#include "base/restext.h"
#include "base/textconv.h"
#include "win/combobox.h"
#include "win/commctrl.h"
#include "win/listbox.h"
#include "win/window.h"

namespace orv::afx {

namespace {

const std::unordered_map<std::string, DWORD>& StyleNames() {
    static const std::unordered_map<std::string, DWORD> names = {
        {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD},
        {"WS_MINIMIZE", WS_MINIMIZE}, {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED},
        {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS}, {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_MAXIMIZE", WS_MAXIMIZE},
        {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", WS_DLGFRAME},
        {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL}, {"WS_SYSMENU", WS_SYSMENU},
        {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP}, {"WS_TABSTOP", WS_TABSTOP},
        {"WS_MINIMIZEBOX", WS_MINIMIZEBOX}, {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
        {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW}, {"WS_POPUPWINDOW", WS_POPUPWINDOW},
        {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME}, {"WS_EX_NOPARENTNOTIFY", WS_EX_NOPARENTNOTIFY},
        {"WS_EX_TOPMOST", WS_EX_TOPMOST}, {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT},
        {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW}, {"WS_EX_WINDOWEDGE", WS_EX_WINDOWEDGE},
        {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE}, {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT},
        {"WS_EX_APPWINDOW", WS_EX_APPWINDOW},
        {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_SETFONT", DS_SETFONT}, {"DS_CENTER", DS_CENTER},
        {"DS_CONTROL", DS_CONTROL},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON}, {"BS_3STATE", BS_3STATE},
        {"BS_AUTO3STATE", BS_AUTO3STATE}, {"BS_GROUPBOX", BS_GROUPBOX}, {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
        {"ES_LEFT", ES_LEFT}, {"ES_MULTILINE", ES_MULTILINE}, {"ES_PASSWORD", ES_PASSWORD},
        {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_READONLY", ES_READONLY}, {"ES_NUMBER", ES_NUMBER},
        {"SS_LEFT", SS_LEFT}, {"SS_ICON", SS_ICON},
        {"CBS_DROPDOWN", CBS_DROPDOWN}, {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST}, {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL},
        {"CBS_SORT", CBS_SORT},
    };
    return names;
}

// Style names of the list box and the common controls (list view, header, tree view, tab
// control), and the owner-drawn and further button and static styles.
const std::unordered_map<std::string, DWORD>& ControlStyleNames() {
    static const std::unordered_map<std::string, DWORD> names = {
        {"BS_OWNERDRAW", BS_OWNERDRAW}, {"BS_PUSHLIKE", BS_PUSHLIKE}, {"BS_NOTIFY", BS_NOTIFY}, {"BS_ICON", BS_ICON},
        {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT}, {"SS_NOTIFY", SS_NOTIFY}, {"SS_BITMAP", SS_BITMAP},
        {"LBS_NOTIFY", LBS_NOTIFY}, {"LBS_SORT", LBS_SORT}, {"LBS_MULTIPLESEL", LBS_MULTIPLESEL},
        {"LBS_OWNERDRAWFIXED", LBS_OWNERDRAWFIXED}, {"LBS_OWNERDRAWVARIABLE", LBS_OWNERDRAWVARIABLE},
        {"LBS_HASSTRINGS", LBS_HASSTRINGS}, {"LBS_USETABSTOPS", LBS_USETABSTOPS},
        {"LBS_NOINTEGRALHEIGHT", LBS_NOINTEGRALHEIGHT}, {"LBS_WANTKEYBOARDINPUT", LBS_WANTKEYBOARDINPUT},
        {"LBS_EXTENDEDSEL", LBS_EXTENDEDSEL}, {"LBS_DISABLENOSCROLL", LBS_DISABLENOSCROLL}, {"LBS_NOSEL", LBS_NOSEL},
        {"LBS_STANDARD", LBS_STANDARD},
        {"LVS_ICON", LVS_ICON}, {"LVS_REPORT", LVS_REPORT}, {"LVS_SMALLICON", LVS_SMALLICON}, {"LVS_LIST", LVS_LIST},
        {"LVS_SINGLESEL", LVS_SINGLESEL}, {"LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS},
        {"LVS_SORTASCENDING", LVS_SORTASCENDING}, {"LVS_SORTDESCENDING", LVS_SORTDESCENDING},
        {"LVS_SHAREIMAGELISTS", LVS_SHAREIMAGELISTS}, {"LVS_NOLABELWRAP", LVS_NOLABELWRAP},
        {"LVS_AUTOARRANGE", LVS_AUTOARRANGE}, {"LVS_EDITLABELS", LVS_EDITLABELS},
        {"LVS_OWNERDRAWFIXED", LVS_OWNERDRAWFIXED}, {"LVS_OWNERDATA", LVS_OWNERDATA}, {"LVS_NOSCROLL", LVS_NOSCROLL},
        {"LVS_NOCOLUMNHEADER", LVS_NOCOLUMNHEADER}, {"LVS_NOSORTHEADER", LVS_NOSORTHEADER},
        {"HDS_HORZ", HDS_HORZ}, {"HDS_BUTTONS", HDS_BUTTONS}, {"HDS_HOTTRACK", HDS_HOTTRACK}, {"HDS_HIDDEN", HDS_HIDDEN},
        {"HDS_DRAGDROP", HDS_DRAGDROP}, {"HDS_FULLDRAG", HDS_FULLDRAG},
        {"TVS_HASBUTTONS", TVS_HASBUTTONS}, {"TVS_HASLINES", TVS_HASLINES}, {"TVS_LINESATROOT", TVS_LINESATROOT},
        {"TVS_EDITLABELS", TVS_EDITLABELS}, {"TVS_DISABLEDRAGDROP", TVS_DISABLEDRAGDROP},
        {"TVS_SHOWSELALWAYS", TVS_SHOWSELALWAYS}, {"TVS_NOTOOLTIPS", TVS_NOTOOLTIPS}, {"TVS_CHECKBOXES", TVS_CHECKBOXES},
        {"TVS_TRACKSELECT", TVS_TRACKSELECT}, {"TVS_SINGLEEXPAND", TVS_SINGLEEXPAND}, {"TVS_INFOTIP", TVS_INFOTIP},
        {"TVS_FULLROWSELECT", TVS_FULLROWSELECT}, {"TVS_NOSCROLL", TVS_NOSCROLL}, {"TVS_NOHSCROLL", TVS_NOHSCROLL},
        {"TCS_TABS", TCS_TABS}, {"TCS_BUTTONS", TCS_BUTTONS}, {"TCS_SINGLELINE", TCS_SINGLELINE},
        {"TCS_MULTILINE", TCS_MULTILINE}, {"TCS_HOTTRACK", TCS_HOTTRACK}, {"TCS_FIXEDWIDTH", TCS_FIXEDWIDTH},
        {"TCS_RAGGEDRIGHT", TCS_RAGGEDRIGHT}, {"TCS_FOCUSONBUTTONDOWN", TCS_FOCUSONBUTTONDOWN},
        {"TCS_OWNERDRAWFIXED", TCS_OWNERDRAWFIXED}, {"TCS_TOOLTIPS", TCS_TOOLTIPS}, {"TCS_FOCUSNEVER", TCS_FOCUSNEVER},
        {"TCS_BOTTOM", TCS_BOTTOM}, {"TCS_FLATBUTTONS", TCS_FLATBUTTONS},
    };
    return names;
}

// The value of a style name; false for a name neither table knows.
bool FindStyleName(const std::string& name, DWORD& value) {
    for (const auto* table : {&StyleNames(), &ControlStyleNames()}) {
        auto it = table->find(name);
        if (it != table->end()) {
            value = it->second;
            return true;
        }
    }
    return false;
}

bool ParseFlags(const std::string& word, DWORD& flags, std::string& error) {
    flags = 0;
    std::size_t start = 0;
    while (start <= word.size()) {
        std::size_t bar = word.find('|', start);
        std::string part = word.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        long long number = 0;
        DWORD named = 0;
        if (FindStyleName(part, named)) {
            flags |= named;
        } else if (ParseResourceNumber(part, number) && number >= 0) {
            flags |= static_cast<DWORD>(number);
        } else {
            error = "unknown style '" + part + "'";
            return false;
        }
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return true;
}

// The optional parts of a dialog or control statement.
struct StatementOptions {
    DWORD style = 0;
    bool hasStyle = false;
    DWORD exStyle = 0;
    DialogUnitsRect place;
    DWORD helpId = 0;
    WORD pointSize = 0;
    std::wstring faceName;
    bool hasFont = false;
};

// A number of the range [low, high]; false for anything else.
bool ParseNumberIn(const std::string& word, long long low, long long high, long long& value) {
    return ParseResourceNumber(word, value) && value >= low && value <= high;
}

// "X,Y,W,H" in dialog units: signed 16-bit numbers, W and H not negative.
bool ParsePlace(const std::string& word, DialogUnitsRect& place, std::string& why) {
    short parts[4] = {};
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        std::size_t comma = word.find(',', start);
        if ((i < 3) != (comma != std::string::npos))
            return RejectStatement(why, "expected: at X,Y,W,H (four numbers, no blanks)");
        std::string part = word.substr(start, i < 3 ? comma - start : std::string::npos);
        long long v = 0;
        if (!ParseNumberIn(part, i < 2 ? -32768 : 0, 32767, v))
            return RejectStatement(why, "bad place '" + word + "': X,Y from -32768 to 32767, W,H from 0 to 32767");
        parts[i] = static_cast<short>(v);
        start = comma + 1;
    }
    place = DialogUnitsRect{parts[0], parts[1], parts[2], parts[3], true};
    return true;
}

// Reads the optional parts from words[from..]: "at X,Y,W,H", "helpid N", "style <flags>",
// "exstyle <flags>" and, for a dialog, "font <points> "<face>"", each at most once, in any order.
bool ParseOptions(const std::vector<std::string>& words, std::size_t from, bool dialog, StatementOptions& o,
                  std::string& why) {
    std::vector<std::string> seen;
    for (std::size_t i = from; i < words.size();) {
        const std::string& key = words[i];
        const bool known = key == "style" || key == "exstyle" || key == "at" || key == "helpid" ||
                           (dialog && key == "font");
        if (!known)
            return RejectStatement(why, "unknown option '" + key + "'; expected at, " +
                                            (dialog ? "font, " : "") + "helpid, style or exstyle");
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return RejectStatement(why, "'" + key + "' given twice");
        seen.push_back(key);
        const std::size_t arguments = key == "font" ? 2 : 1;
        if (i + arguments >= words.size())
            return RejectStatement(why, "'" + key + "' without its value");
        const std::string& value = words[i + 1];
        if (key == "style" || key == "exstyle") {
            DWORD flags = 0;
            if (!ParseFlags(value, flags, why)) return false;
            (key == "style" ? o.style : o.exStyle) = flags;
            if (key == "style") o.hasStyle = true;
        } else if (key == "at") {
            if (!ParsePlace(value, o.place, why)) return false;
        } else if (key == "helpid") {
            long long v = 0;
            if (!ParseNumberIn(value, 0, 0xFFFFFFFFll, v))
                return RejectStatement(why, "bad help id '" + value + "'");
            o.helpId = static_cast<DWORD>(v);
        } else {
            long long points = 0;
            if (!ParseNumberIn(value, 1, 0x7FFF, points) || words[i + 2][0] != '"' || words[i + 2].size() < 2)
                return RejectStatement(why, "expected: font <points 1..32767> \"<face>\"");
            o.pointSize = static_cast<WORD>(points);
            o.faceName = ResourceText(words[i + 2]);
            o.hasFont = true;
        }
        i += 1 + arguments;
    }
    return true;
}

// The message of an `init` statement: a name or its number.
bool ParseInitMessage(const std::string& word, UINT& message) {
    long long number = -1;
    if (word == "CB_ADDSTRING") number = CB_ADDSTRING;
    else if (word == "LB_ADDSTRING") number = LB_ADDSTRING;
    else if (!ParseResourceNumber(word, number)) return false;
    if (number != CB_ADDSTRING && number != LB_ADDSTRING) return false;
    message = static_cast<UINT>(number);
    return true;
}

bool SameClassName(const std::wstring& a, const wchar_t* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
    return i == a.size() && !b[i];
}

}  // namespace

bool ParseDialogTemplates(std::string_view text, std::map<UINT, DialogTemplate>& dialogs, std::string& error) {
    dialogs.clear();
    std::map<UINT, DialogTemplate> result;
    DialogTemplate* open = nullptr;
    DialogTemplate current;
    auto statement = [&](const std::vector<std::string>& words, std::string& why) {
        const std::string& keyword = words[0];
        if (keyword == "dialog") {
            if (open) return RejectStatement(why, "dialog inside a dialog (missing 'end')");
            int id = 0;
            if (words.size() < 3 || !ParseResourceId(words[1], false, id) || words[2][0] != '"')
                return RejectStatement(why, "expected: dialog <id> \"<caption>\"");
            current = DialogTemplate{};
            current.id = static_cast<UINT>(id);
            current.caption = ResourceText(words[2]);
            StatementOptions o;
            if (!ParseOptions(words, 3, true, o, why)) return false;
            current.style = o.hasStyle ? o.style : WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
            if ((current.style & DS_SETFONT) && !o.hasFont)
                return RejectStatement(why, "DS_SETFONT without 'font <points> \"<face>\"'");
            if (o.hasFont) current.style |= DS_SETFONT;
            current.exStyle = o.exStyle;
            current.place = o.place;
            current.helpId = o.helpId;
            current.pointSize = o.pointSize;
            current.faceName = std::move(o.faceName);
            if (result.count(current.id)) return RejectStatement(why, "dialog " + std::to_string(id) + " given twice");
            open = &current;
        } else if (keyword == "control") {
            if (!open) return RejectStatement(why, "control outside a dialog");
            DialogControl control;
            if (words.size() < 4 || words[1][0] == '"' || !ParseResourceId(words[2], true, control.id) ||
                words[3][0] != '"')
                return RejectStatement(why, "expected: control <class> <id> \"<text>\"");
            control.className = Utf8ToWide(words[1]);
            control.text = ResourceText(words[3]);
            StatementOptions o;
            if (!ParseOptions(words, 4, false, o, why)) return false;
            if (o.place.given && !open->place.given)
                return RejectStatement(why, "a control with 'at' in a dialog without 'at'");
            control.style = o.style | WS_CHILD | WS_VISIBLE;
            control.exStyle = o.exStyle;
            control.place = o.place;
            control.helpId = o.helpId;
            open->controls.push_back(std::move(control));
        } else if (keyword == "init") {
            if (!open) return RejectStatement(why, "init outside a dialog");
            DialogInitEntry entry;
            if (words.size() != 4 || !ParseResourceId(words[1], false, entry.controlId) || words[3][0] != '"')
                return RejectStatement(why, "expected: init <control id> <message> \"<text>\"");
            if (!ParseInitMessage(words[2], entry.message))
                return RejectStatement(why, "unknown init message '" + words[2] +
                                                "'; expected CB_ADDSTRING or LB_ADDSTRING");
            auto control = std::find_if(open->controls.begin(), open->controls.end(),
                                        [&](const DialogControl& c) { return c.id == entry.controlId; });
            if (control == open->controls.end())
                return RejectStatement(why, "init names control " + words[1] + ", which no control above has");
            const wchar_t* wanted = entry.message == CB_ADDSTRING ? L"ComboBox" : L"ListBox";
            if (!SameClassName(control->className, wanted))
                return RejectStatement(why, words[2] + " needs a " + WideToUtf8(wanted) + " control; " + words[1] +
                                                " is " + WideToUtf8(control->className));
            entry.text = ResourceText(words[3]);
            open->init.push_back(std::move(entry));
        } else if (keyword == "end") {
            if (!open || words.size() != 1) return RejectStatement(why, "'end' without a dialog");
            result.emplace(open->id, std::move(*open));
            open = nullptr;
        } else {
            return RejectStatement(why, "unknown statement '" + keyword + "'");
        }
        return true;
    };
    auto finish = [&](std::string& why) {
        return !open || RejectStatement(why, "dialog " + std::to_string(current.id) + " has no 'end'");
    };
    if (!ForEachResourceStatement(text, error, statement, finish)) return false;
    dialogs = std::move(result);
    return true;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id) {
    const auto* dialogs = LoadResourceTable<std::map<UINT, DialogTemplate>>(module, "dialogs.txt", "dialog templates",
                                                                           ParseDialogTemplates);
    if (!dialogs) return nullptr;
    auto d = dialogs->find(id);
    return d == dialogs->end() ? nullptr : &d->second;
}

}  // namespace orv::afx
