#include "afx/dlgbinary.h"

#include "afx/dlgparts.h"

#include <cstdint>
#include <cwchar>
#include <string>

#include "base/binres.h"
#include "base/textconv.h"
#include "afx/wnd.h"
#include "win/combobox.h"
#include "win/listbox.h"
#include "win/window.h"

namespace orv::afx {

namespace {

constexpr WORD kOrdinalMark = 0xFFFF;
constexpr WORD kExtendedVersion = 1;
constexpr BYTE kDefaultCharset = 1;
// The smallest item: its fixed part, a one-unit class, a one-unit text, the creation data size.
constexpr std::size_t kSmallestPlainItem = sizeof(DLGITEMTEMPLATE) + 2 + 2 + 2;
constexpr std::size_t kSmallestExtendedItem = sizeof(DLGITEMTEMPLATEEX) + 2 + 2 + 2;

struct ClassOrdinal {
    WORD ordinal;
    const wchar_t* name;
};
constexpr ClassOrdinal kClassOrdinals[] = {
    {0x0080, L"Button"},    {0x0081, L"Edit"},      {0x0082, L"Static"},
    {0x0083, L"ListBox"},   {0x0084, L"ScrollBar"}, {0x0085, L"ComboBox"},
};

const ClassOrdinal* OrdinalOfClass(const std::wstring& name) {
    for (const auto& c : kClassOrdinals)
        if (::wcscasecmp(name.c_str(), c.name) == 0) return &c;
    return nullptr;
}

const ClassOrdinal* ClassOfOrdinal(WORD ordinal) {
    for (const auto& c : kClassOrdinals)
        if (c.ordinal == ordinal) return &c;
    return nullptr;
}

// "#<n>" with n 0..65535 in its plain decimal form: the ordinal n.
bool OrdinalText(const std::wstring& text, WORD& ordinal) {
    if (text.size() < 2 || text.size() > 6 || text[0] != L'#') return false;
    unsigned value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        value = value * 10 + static_cast<unsigned>(text[i] - L'0');
    }
    if (value > 0xFFFF || text != L"#" + std::to_wstring(value)) return false;
    ordinal = static_cast<WORD>(value);
    return true;
}

// ---------------------------------------------------------------------------------------
// Writing.

class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : out_(out) {}

    void Byte(BYTE v) { out_.push_back(static_cast<char>(v)); }
    void Word(WORD v) {
        Byte(static_cast<BYTE>(v & 0xFF));
        Byte(static_cast<BYTE>(v >> 8));
    }
    void Short(short v) { Word(static_cast<WORD>(v)); }
    void Dword(DWORD v) {
        Word(static_cast<WORD>(v & 0xFFFF));
        Word(static_cast<WORD>(v >> 16));
    }
    void AlignDword() {
        while (out_.size() % 4) out_.push_back('\0');
    }
    // A NUL-terminated text in 16-bit units (the caller checked it holds no NUL).
    void Text(const std::wstring& text) {
        for (char16_t unit : WideToUtf16(text)) Word(static_cast<WORD>(unit));
        Word(0);
    }
    void Ordinal(WORD ordinal) {
        Word(kOrdinalMark);
        Word(ordinal);
    }
    void Place(const DialogUnitsRect& place) {
        const bool given = place.given;
        Short(given ? place.x : 0);
        Short(given ? place.y : 0);
        Short(given ? place.cx : 0);
        Short(given ? place.cy : 0);
    }

private:
    std::string& out_;
};

bool HasNul(const std::wstring& text) { return text.find(L'\0') != std::wstring::npos; }

bool CheckTexts(const DialogTemplate& dialog, std::string& error) {
    if (HasNul(dialog.caption)) return (error = "the caption holds a NUL", false);
    if (HasNul(dialog.faceName)) return (error = "the face name holds a NUL", false);
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
        const DialogControl& c = dialog.controls[i];
        const std::string which = "control " + std::to_string(i + 1);
        if (c.className.empty()) return (error = which + " has no class", false);
        if (HasNul(c.className)) return (error = which + ": the class holds a NUL", false);
        if (HasNul(c.text)) return (error = which + ": the text holds a NUL", false);
    }
    return true;
}

}  // namespace

bool WriteDialogTemplate(const DialogTemplate& dialog, DialogTemplateForm form, std::string& bytes,
                         std::string& error) {
    bytes.clear();
    error.clear();
    const bool extended = form == DialogTemplateForm::Extended;
    if (!CheckTexts(dialog, error)) return false;
    if (dialog.controls.size() > 0xFFFF) return (error = "more than 65535 controls", false);
    if (!extended) {
        // The style's high word comes second: 0xFFFF there would read as the extended form.
        if ((dialog.style >> 16) == kOrdinalMark)
            return (error = "a style with the high word 0xFFFF does not fit the plain form", false);
        for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
            const int id = dialog.controls[i].id;
            if (id < -1 || id > 0xFFFF)
                return (error = "control " + std::to_string(i + 1) + ": id " + std::to_string(id) +
                                " does not fit the plain form",
                        false);
        }
    }
    const bool font = (dialog.style & DS_SETFONT) || dialog.pointSize || !dialog.faceName.empty();
    const DWORD style = font ? (dialog.style | DS_SETFONT) : dialog.style;

    std::string out;
    ByteWriter w(out);
    if (extended) {
        w.Word(kExtendedVersion);
        w.Word(kOrdinalMark);
        w.Dword(dialog.helpId);
        w.Dword(dialog.exStyle);
        w.Dword(style);
    } else {
        w.Dword(style);
        w.Dword(dialog.exStyle);
    }
    w.Word(static_cast<WORD>(dialog.controls.size()));
    w.Place(dialog.place);
    w.Word(0);  // no menu
    w.Word(0);  // the standard dialog class
    w.Text(dialog.caption);
    if (font) {
        w.Word(dialog.pointSize);
        if (extended) {
            w.Word(0);  // weight: any
            w.Byte(0);  // not italic
            w.Byte(kDefaultCharset);
        }
        w.Text(dialog.faceName);
    }
    for (const DialogControl& c : dialog.controls) {
        w.AlignDword();
        if (extended) {
            w.Dword(c.helpId);
            w.Dword(c.exStyle);
            w.Dword(c.style);
        } else {
            w.Dword(c.style);
            w.Dword(c.exStyle);
        }
        w.Place(c.place);
        if (extended) {
            w.Dword(static_cast<DWORD>(c.id));
        } else {
            w.Word(static_cast<WORD>(c.id));
        }
        const ClassOrdinal* cls = OrdinalOfClass(c.className);
        if (cls) {
            w.Ordinal(cls->ordinal);
        } else {
            w.Text(c.className);
        }
        WORD textOrdinal = 0;
        if (cls && cls->ordinal == 0x0082 && OrdinalText(c.text, textOrdinal)) {
            w.Ordinal(textOrdinal);
        } else {
            w.Text(c.text);
        }
        w.Word(0);  // no creation data
    }
    bytes = std::move(out);
    return true;
}

// ---------------------------------------------------------------------------------------
// Reading.

namespace {

class ByteReader {
public:
    ByteReader(std::string_view in, std::string& error) : in_(in), error_(error) {}

    std::size_t At() const { return at_; }
    std::size_t Left() const { return at_ < in_.size() ? in_.size() - at_ : 0; }

    bool Fail(std::size_t at, const std::string& why) {
        error_ = "offset " + std::to_string(at) + ": " + why;
        return false;
    }
    bool Need(std::size_t n, const std::string& what) {
        if (Left() < n) return Fail(at_, what + " past the end");
        return true;
    }
    BYTE Byte() { return static_cast<BYTE>(in_[at_++]); }
    WORD Word() {
        const BYTE lo = Byte();
        return static_cast<WORD>(lo | (Byte() << 8));
    }
    short Short() { return static_cast<short>(Word()); }
    DWORD Dword() {
        const DWORD lo = Word();
        return lo | (static_cast<DWORD>(Word()) << 16);
    }
    void Skip(std::size_t n) { at_ += n; }
    void AlignDword() { at_ = (at_ + 3) & ~static_cast<std::size_t>(3); }

    // A NUL-terminated text of 16-bit units.
    bool Text(std::wstring& text, const std::string& what) {
        const std::size_t start = at_;
        std::u16string units;
        for (;;) {
            if (Left() < 2) return Fail(start, what + " is not terminated");
            const WORD unit = Word();
            if (!unit) break;
            units.push_back(static_cast<char16_t>(unit));
        }
        text = Utf16ToWide(units);
        return true;
    }
    // A text or 0xFFFF and an ordinal.
    bool TextOrOrdinal(std::wstring& text, bool& isOrdinal, WORD& ordinal, const std::string& what) {
        if (!Need(2, what)) return false;
        isOrdinal = in_[at_] == '\xFF' && in_[at_ + 1] == '\xFF';
        if (!isOrdinal) return Text(text, what);
        Skip(2);
        if (!Need(2, what)) return false;
        ordinal = Word();
        return true;
    }
    // The menu or window class: 0, an ordinal or a text.
    bool Name(DialogResourceName& name, const std::string& what) {
        return TextOrOrdinal(name.text, name.isOrdinal, name.ordinal, what);
    }

private:
    std::string_view in_;
    std::size_t at_ = 0;
    std::string& error_;
};

DialogUnitsRect ReadPlace(ByteReader& r) {
    DialogUnitsRect place;
    place.x = r.Short();
    place.y = r.Short();
    place.cx = r.Short();
    place.cy = r.Short();
    place.given = place.x || place.y || place.cx || place.cy;
    return place;
}

// `parts`, when given, receives what the template's own reading leaves out (afx/dlgparts.h).
bool ReadTemplate(ByteReader& r, DialogTemplate& dialog, bool& extended, DialogTemplateParts* parts = nullptr) {
    DialogTemplateParts ignored;
    DialogTemplateParts& p = parts ? *parts : ignored;
    if (!r.Need(4, "the template's header")) return false;
    const WORD first = r.Word();
    const WORD second = r.Word();
    extended = second == kOrdinalMark;
    if (extended && first != kExtendedVersion)
        return r.Fail(0, "extended template version " + std::to_string(first) + " (expected 1)");
    if (!r.Need((extended ? sizeof(DLGTEMPLATEEX) : sizeof(DLGTEMPLATE)) - 4, "the template's header")) return false;
    if (extended) {
        dialog.helpId = r.Dword();
        dialog.exStyle = r.Dword();
        dialog.style = r.Dword();
    } else {
        dialog.style = first | (static_cast<DWORD>(second) << 16);
        dialog.exStyle = r.Dword();
    }
    const std::size_t countAt = r.At();
    const WORD count = r.Word();
    dialog.place = ReadPlace(r);
    if (!r.Name(p.menu, "the menu") || !r.Name(p.windowClass, "the window class") ||
        !r.Text(dialog.caption, "the caption"))
        return false;
    if (dialog.style & DS_SETFONT) {
        if (!r.Need(extended ? 6 : 2, "the font")) return false;
        dialog.pointSize = r.Word();
        if (extended) {
            p.fontWeight = r.Word();
            p.fontItalic = r.Byte();
            p.fontCharset = r.Byte();
        }
        if (!r.Text(dialog.faceName, "the face name")) return false;
    }
    // Every item takes at least its smallest size: a count the bytes cannot hold is refused
    // before anything is made for it.
    const std::size_t smallest = extended ? kSmallestExtendedItem : kSmallestPlainItem;
    if (count && static_cast<std::size_t>(count) > r.Left() / smallest)
        return r.Fail(countAt, std::to_string(count) + " controls do not fit in the template");
    dialog.controls.reserve(count);
    for (WORD i = 0; i < count; ++i) {
        r.AlignDword();
        const std::string which = "control " + std::to_string(i + 1);
        if (!r.Need(extended ? sizeof(DLGITEMTEMPLATEEX) : sizeof(DLGITEMTEMPLATE),
                    which + " of " + std::to_string(count)))
            return false;
        DialogControl c;
        if (extended) {
            c.helpId = r.Dword();
            c.exStyle = r.Dword();
            c.style = r.Dword();
        } else {
            c.style = r.Dword();
            c.exStyle = r.Dword();
        }
        c.place = ReadPlace(r);
        if (extended) {
            c.id = static_cast<int>(static_cast<std::int32_t>(r.Dword()));
        } else {
            const WORD id = r.Word();
            c.id = id == 0xFFFF ? -1 : id;
        }
        bool isOrdinal = false;
        WORD ordinal = 0;
        const std::size_t classAt = r.At();
        if (!r.TextOrOrdinal(c.className, isOrdinal, ordinal, which + "'s class")) return false;
        if (isOrdinal) {
            const ClassOrdinal* cls = ClassOfOrdinal(ordinal);
            if (!cls) return r.Fail(classAt, which + ": unknown class ordinal " + std::to_string(ordinal));
            c.className = cls->name;
        } else if (c.className.empty()) {
            return r.Fail(classAt, which + " has no class");
        }
        if (!r.TextOrOrdinal(c.text, isOrdinal, ordinal, which + "'s text")) return false;
        if (isOrdinal) c.text = L"#" + std::to_wstring(ordinal);
        DialogControlParts controlParts;
        controlParts.textIsOrdinal = isOrdinal;
        if (!r.Need(2, which + "'s creation data")) return false;
        const std::size_t dataAt = r.At();
        const WORD dataSize = r.Word();
        if (r.Left() < dataSize) return r.Fail(dataAt, which + "'s creation data past the end");
        if (parts) {
            controlParts.creationData.resize(dataSize);
            for (WORD b = 0; b < dataSize; ++b) controlParts.creationData[b] = static_cast<char>(r.Byte());
            p.controls.push_back(std::move(controlParts));
        } else {
            r.Skip(dataSize);
        }
        dialog.controls.push_back(std::move(c));
    }
    if (r.Left() > 3) return r.Fail(r.At(), std::to_string(r.Left()) + " bytes after the last control");
    return true;
}

}  // namespace

bool ReadDialogTemplateParts(std::string_view bytes, DialogTemplate& dialog, DialogTemplateParts& parts,
                             std::string& error) {
    error.clear();
    dialog = DialogTemplate{};
    parts = DialogTemplateParts{};
    DialogTemplate read;
    DialogTemplateParts readParts;
    ByteReader r(bytes, error);
    bool extended = false;
    if (!ReadTemplate(r, read, extended, &readParts)) return false;
    readParts.form = extended ? DialogTemplateForm::Extended : DialogTemplateForm::Plain;
    dialog = std::move(read);
    parts = std::move(readParts);
    return true;
}

bool ReadDialogTemplate(std::string_view bytes, DialogTemplate& dialog, std::string& error, DialogTemplateForm* form) {
    error.clear();
    DialogTemplate read;
    ByteReader r(bytes, error);
    bool extended = false;
    if (!ReadTemplate(r, read, extended)) {
        dialog = DialogTemplate{};
        return false;
    }
    dialog = std::move(read);
    if (form) *form = extended ? DialogTemplateForm::Extended : DialogTemplateForm::Plain;
    return true;
}

// ---------------------------------------------------------------------------------------
// Initialisation data.

bool WriteDialogInit(const std::vector<DialogInitEntry>& entries, std::string& bytes, std::string& error) {
    bytes.clear();
    error.clear();
    std::string out;
    ByteWriter w(out);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DialogInitEntry& e = entries[i];
        const std::string which = "entry " + std::to_string(i + 1);
        if (e.controlId == 0 || e.controlId < -1 || e.controlId > 0xFFFF)
            return (error = which + ": control id " + std::to_string(e.controlId) + " cannot be written", false);
        if (e.message > 0xFFFF) return (error = which + ": message " + std::to_string(e.message) + " above 0xFFFF", false);
        if (HasNul(e.text)) return (error = which + ": the text holds a NUL", false);
        const std::string text = WideToUtf8(e.text);
        w.Word(static_cast<WORD>(e.controlId));
        w.Word(static_cast<WORD>(e.message));
        w.Dword(static_cast<DWORD>(text.size() + 1));
        out += text;
        w.Byte(0);
    }
    w.Word(0);
    bytes = std::move(out);
    return true;
}

bool ReadDialogInit(std::string_view bytes, std::vector<DialogInitEntry>& entries, std::string& error) {
    error.clear();
    entries.clear();
    std::vector<DialogInitEntry> read;
    ByteReader r(bytes, error);
    for (;;) {
        if (!r.Need(2, "the end mark")) return false;
        const std::size_t entryAt = r.At();
        const WORD id = r.Word();
        if (!id) break;
        if (!r.Need(6, "the entry's header")) return false;
        DialogInitEntry e;
        e.controlId = id == 0xFFFF ? -1 : id;
        e.message = r.Word();
        const DWORD length = r.Dword();
        if (r.Left() < length) return r.Fail(entryAt, "the entry's " + std::to_string(length) + " bytes past the end");
        const std::string_view data = bytes.substr(r.At(), length);
        if (data.empty() || data.back() != '\0') return r.Fail(entryAt, "the entry's text is not terminated");
        e.text = Utf8ToWide(data.substr(0, data.find('\0')));
        r.Skip(length);
        read.push_back(std::move(e));
    }
    if (r.Left() > 3) return r.Fail(r.At(), std::to_string(r.Left()) + " bytes after the end mark");
    entries = std::move(read);
    return true;
}

bool ReadDialogTemplateAt(LPCDLGTEMPLATE bytes, const void* init, DialogTemplate& dialog, std::string& error) {
    dialog = DialogTemplate{};
    const std::string_view templateBytes = ResourceBytesFrom(bytes);
    if (templateBytes.empty()) return (error = "the template is not in a resource", false);
    const std::string_view initBytes = init ? ResourceBytesFrom(init) : std::string_view{};
    if (init && initBytes.empty()) return (error = "the initialisation data is not in a resource", false);
    DialogTemplate read;
    if (!ReadDialogTemplate(templateBytes, read, error)) return false;
    if (init && !ReadDialogInit(initBytes, read.init, error)) return (error = "initialisation data: " + error, false);
    dialog = std::move(read);
    return true;
}

bool SendDialogInit(HWND dialog, const std::vector<DialogInitEntry>& entries) {
    for (const DialogInitEntry& e : entries) {
        HWND control = ::GetDlgItem(dialog, e.controlId);
        if (!control || (e.message != LB_ADDSTRING && e.message != CB_ADDSTRING)) return false;
        const LRESULT answer = ::SendMessageW(control, e.message, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
        if (answer < 0) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The module's dialogs as binary resources.

namespace {

bool BuildDialogResource(HMODULE module, UINT id, std::string& bytes, std::string& fault) {
    const DialogTemplate* dialog = FindDialogTemplate(module, id);
    if (!dialog) return false;
    if (WriteDialogTemplate(*dialog, DialogTemplateForm::Extended, bytes, fault)) return true;
    fault = "dialog " + std::to_string(id) + " of dialogs.txt: " + fault;
    return false;
}

bool BuildDialogInitResource(HMODULE module, UINT id, std::string& bytes, std::string& fault) {
    const DialogTemplate* dialog = FindDialogTemplate(module, id);
    if (!dialog || dialog->init.empty()) return false;
    if (WriteDialogInit(dialog->init, bytes, fault)) return true;
    fault = "initialisation data of dialog " + std::to_string(id) + " of dialogs.txt: " + fault;
    return false;
}

[[maybe_unused]] const bool g_dialogResourcesServed = [] {
    RegisterBuiltResourceType(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(RT_DIALOG)), BuildDialogResource);
    RegisterBuiltResourceType(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(RT_DLGINIT)), BuildDialogInitResource);
    return true;
}();

}  // namespace

}  // namespace orv::afx

// A window's initialisation data given by a pointer into a resource (the by-name form is
// compiled into each module: module/appmodule.cpp).
BOOL CWnd::ExecuteDlgInit(LPVOID lpResource) {
    if (!lpResource) return TRUE;
    std::vector<orv::afx::DialogInitEntry> entries;
    std::string error;
    if (!orv::afx::ReadDialogInit(orv::ResourceBytesFrom(lpResource), entries, error)) return FALSE;
    return orv::afx::SendDialogInit(m_hWnd, entries) ? TRUE : FALSE;
}
