// Dialog templates and control initialisation data in their binary forms: written and read back,
// the bytes' layout, damaged bytes refused, the module's dialogs as RT_DIALOG / RT_DLGINIT
// resources, and dialogs created from those bytes.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dlgbinary.h"
#include "base/binres.h"
#include "base/winerror.h"

namespace dlgbinary_test {

using orv::afx::DialogControl;
using orv::afx::DialogInitEntry;
using orv::afx::DialogTemplate;
using orv::afx::DialogTemplateForm;
using orv::afx::DialogUnitsRect;

constexpr DialogUnitsRect At(short x, short y, short cx, short cy) { return {x, y, cx, cy, true}; }

std::string Describe(const DialogUnitsRect& r) {
    if (!r.given) return "(none)";
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.cx) + "," + std::to_string(r.cy);
}

// Every field of two templates, each difference named.
void ExpectSameTemplate(const DialogTemplate& actual, const DialogTemplate& expected, const std::string& label) {
    SCOPED_TRACE(label);
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.caption, expected.caption);
    EXPECT_EQ(actual.style, expected.style);
    EXPECT_EQ(actual.exStyle, expected.exStyle);
    EXPECT_EQ(Describe(actual.place), Describe(expected.place));
    EXPECT_EQ(actual.pointSize, expected.pointSize);
    EXPECT_EQ(actual.faceName, expected.faceName);
    EXPECT_EQ(actual.helpId, expected.helpId);
    ASSERT_EQ(actual.controls.size(), expected.controls.size());
    for (std::size_t i = 0; i < actual.controls.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const DialogControl& a = actual.controls[i];
        const DialogControl& e = expected.controls[i];
        EXPECT_EQ(a.className, e.className);
        EXPECT_EQ(a.id, e.id);
        EXPECT_EQ(a.text, e.text);
        EXPECT_EQ(a.style, e.style);
        EXPECT_EQ(a.exStyle, e.exStyle);
        EXPECT_EQ(Describe(a.place), Describe(e.place));
        EXPECT_EQ(a.helpId, e.helpId);
    }
    ASSERT_EQ(actual.init.size(), expected.init.size());
    for (std::size_t i = 0; i < actual.init.size(); ++i) {
        EXPECT_EQ(actual.init[i].controlId, expected.init[i].controlId) << "init " << i;
        EXPECT_EQ(actual.init[i].message, expected.init[i].message) << "init " << i;
        EXPECT_EQ(actual.init[i].text, expected.init[i].text) << "init " << i;
    }
}

DialogTemplate Dialog(std::wstring caption, DWORD style, std::vector<DialogControl> controls) {
    DialogTemplate t;
    t.caption = std::move(caption);
    t.style = style;
    t.controls = std::move(controls);
    return t;
}

// The templates every form must carry whole (help ids only in the extended form).
std::vector<std::pair<std::string, DialogTemplate>> TemplateCases() {
    std::vector<std::pair<std::string, DialogTemplate>> cases;
    cases.emplace_back("no controls, no place", Dialog(L"Empty", WS_POPUP | WS_CAPTION, {}));
    {
        DialogTemplate t = Dialog(L"Login", WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                                  {{L"Static", -1, L"User name:", WS_CHILD | WS_VISIBLE, 0, At(7, 9, 40, 8)},
                                   {L"Edit", 1001, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, At(50, 7, 90, 12)},
                                   {L"Button", 1, L"OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, At(90, 30, 50, 14)}});
        t.place = At(0, 0, 150, 50);
        t.pointSize = 8;
        t.faceName = L"MS Shell Dlg";
        cases.emplace_back("font and places", t);
    }
    {
        // A font named without DS_SETFONT: written with the flag, as a resource script does.
        DialogTemplate t = Dialog(L"Sized", WS_POPUP, {});
        t.pointSize = 10;
        cases.emplace_back("font without DS_SETFONT", t);
    }
    {
        DialogTemplate t = Dialog(L"", WS_CHILD | DS_CONTROL | DS_SETFONT, {});
        cases.emplace_back("DS_SETFONT with an empty face", t);
    }
    {
        DialogTemplate t = Dialog(L"Help \u00e9\U0001F600", WS_POPUP | WS_CAPTION,
                                  {{L"Button", 2, L"Cancel", WS_CHILD | WS_TABSTOP, WS_EX_CLIENTEDGE, At(-5, 300, 50, 14)},
                                   {L"Edit", 3000, L"", WS_CHILD, WS_EX_NOPARENTNOTIFY}});
        t.exStyle = WS_EX_TOPMOST;
        t.helpId = 4711;
        t.controls[0].helpId = 339;
        t.controls[1].helpId = 0xFFFFFFFF;
        cases.emplace_back("extended-only fields", t);
        t.controls[1].id = 0x12345;
        cases.emplace_back("an id beyond a WORD (extended form only)", t);
    }
    cases.emplace_back(
        "every ordinal class, named classes, ordinal and empty texts",
        Dialog(L"Classes", WS_POPUP,
               {{L"Button", 10, L"&Go", WS_CHILD}, {L"Edit", 11, L"", WS_CHILD}, {L"Static", 12, L"#130", WS_CHILD | SS_ICON},
                {L"ListBox", 13, L"", WS_CHILD}, {L"ScrollBar", 14, L"", WS_CHILD}, {L"ComboBox", 15, L"", WS_CHILD},
                {L"SysListView32", 16, L"", WS_CHILD}, {L"msctls_trackbar32", 17, L"x", WS_CHILD},
                {L"Button", 18, L"#5", WS_CHILD}, {L"Static", 19, L"#0130", WS_CHILD}, {L"#32770", 20, L"", WS_CHILD}}));
    return cases;
}

// Writes a template in a form; the bytes or a failure.
std::string Written(const DialogTemplate& t, DialogTemplateForm form) {
    std::string bytes, error;
    EXPECT_TRUE(orv::afx::WriteDialogTemplate(t, form, bytes, error)) << error;
    return bytes;
}

std::string U16(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF)};
    return out + std::string(2, '\0');
}
std::string W(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string D(unsigned v) { return W(v & 0xFFFF) + W(v >> 16); }

// Initialisation data as resources of a test type: 1 fills a combo and a list box, 2 names a
// control the dialog does not have, 3 is damaged.
constexpr WORD kInitType = 32001;
bool BuildTestInit(HMODULE, UINT id, std::string& bytes, std::string& fault) {
    std::vector<DialogInitEntry> entries{{501, CB_ADDSTRING, L"Daily"}, {501, CB_ADDSTRING, L"W\u00f6chentlich"},
                                         {502, LB_ADDSTRING, L"a"}};
    if (id == 2) entries.push_back({999, CB_ADDSTRING, L"nowhere"});
    if (!orv::afx::WriteDialogInit(entries, bytes, fault)) return false;
    if (id == 3) bytes.pop_back();
    return id >= 1 && id <= 3;
}

const void* TestInit(UINT id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(kInitType));
    return found ? LockResource(LoadResource(nullptr, found)) : nullptr;
}

}  // namespace dlgbinary_test

using namespace dlgbinary_test;

TEST(DialogTemplateBytes, EveryTemplateReadsBackAsWrittenInBothForms) {
    for (const auto& [name, t] : TemplateCases()) {
        for (DialogTemplateForm form : {DialogTemplateForm::Plain, DialogTemplateForm::Extended}) {
            const bool extended = form == DialogTemplateForm::Extended;
            DialogTemplate expected = t;
            if (expected.pointSize || !expected.faceName.empty()) expected.style |= DS_SETFONT;
            if (!extended) {
                expected.helpId = 0;
                for (auto& c : expected.controls) c.helpId = 0;
            }
            std::string bytes, error;
            if (!orv::afx::WriteDialogTemplate(t, form, bytes, error)) {
                EXPECT_FALSE(extended) << name << ": " << error;
                EXPECT_NE(error.find("id 74565 does not fit the plain form"), std::string::npos) << error;
                continue;
            }
            DialogTemplate read;
            DialogTemplateForm readForm{};
            ASSERT_TRUE(orv::afx::ReadDialogTemplate(bytes, read, error, &readForm)) << name << ": " << error;
            EXPECT_EQ(readForm, form) << name;
            ExpectSameTemplate(read, expected, name + (extended ? " (extended)" : " (plain)"));
        }
    }
}

TEST(DialogTemplateBytes, LayoutIsTheDocumentedOne) {
    DialogTemplate t = Dialog(L"Ab", WS_POPUP | DS_SETFONT,
                              {{L"Button", -1, L"O", WS_CHILD, WS_EX_CLIENTEDGE, At(1, 2, 3, 4)},
                               {L"MyClass", 7, L"#3", WS_CHILD | SS_ICON}});
    t.place = At(10, 20, 30, 40);
    t.exStyle = WS_EX_TOPMOST;
    t.pointSize = 8;
    t.faceName = L"F";
    t.helpId = 99;
    t.controls[0].helpId = 5;
    const DWORD style = WS_POPUP | DS_SETFONT, child = WS_CHILD, icon = WS_CHILD | SS_ICON;
    // Plain: header, menu 0, class 0, title, point size, face (34 bytes); items on DWORD
    // boundaries (36, 64).
    std::string plain = D(style) + D(WS_EX_TOPMOST) + W(2) + W(10) + W(20) + W(30) + W(40) + W(0) + W(0) + U16(L"Ab") +
                        W(8) + U16(L"F") + W(0);
    plain += D(child) + D(WS_EX_CLIENTEDGE) + W(1) + W(2) + W(3) + W(4) + W(0xFFFF) + W(0xFFFF) + W(0x0080) + U16(L"O") +
             W(0);
    plain += D(icon) + D(0) + W(0) + W(0) + W(0) + W(0) + W(7) + U16(L"MyClass") + U16(L"#3") + W(0);
    EXPECT_EQ(Written(t, DialogTemplateForm::Plain), plain);
    // Extended: version 1, 0xFFFF, help id, exStyle, style...; the font with weight, italic and
    // character set (46 bytes); items at 48 and 84.
    std::string ex = W(1) + W(0xFFFF) + D(99) + D(WS_EX_TOPMOST) + D(style) + W(2) + W(10) + W(20) + W(30) + W(40) + W(0) +
                     W(0) + U16(L"Ab") + W(8) + W(0) + std::string("\0\x01", 2) + U16(L"F") + W(0);
    ex += D(5) + D(WS_EX_CLIENTEDGE) + D(child) + W(1) + W(2) + W(3) + W(4) + D(0xFFFFFFFF) + W(0xFFFF) + W(0x0080) +
          U16(L"O") + W(0) + W(0);
    ex += D(0) + D(0) + D(icon) + W(0) + W(0) + W(0) + W(0) + D(7) + U16(L"MyClass") + U16(L"#3") + W(0);
    EXPECT_EQ(Written(t, DialogTemplateForm::Extended), ex);
    // The fixed parts the forms' walkers read through the structures.
    const auto* header = reinterpret_cast<const DLGTEMPLATE*>(plain.data());
    EXPECT_EQ(header->cdit, 2);
    EXPECT_EQ(header->cy, 40);
    const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(plain.data() + 36);
    EXPECT_EQ(plain.size(), 64u + 42u);
    EXPECT_EQ(item->id, 0xFFFF);
    EXPECT_EQ(item->dwExtendedStyle, static_cast<DWORD>(WS_EX_CLIENTEDGE));
    const auto* headerEx = reinterpret_cast<const DLGTEMPLATEEX*>(ex.data());
    EXPECT_EQ(headerEx->signature, 0xFFFF);
    EXPECT_EQ(headerEx->style, style);
    const auto* itemEx = reinterpret_cast<const DLGITEMTEMPLATEEX*>(ex.data() + 84);
    EXPECT_EQ(ex.size(), 84u + 48u);
    EXPECT_EQ(itemEx->id, 7u);
    EXPECT_EQ(itemEx->style, icon);
    // A static's ordinal text: 0xFFFF and the ordinal.
    t.controls[1].className = L"static";
    const std::string staticIcon = Written(t, DialogTemplateForm::Plain);
    EXPECT_EQ(staticIcon.substr(staticIcon.size() - 10), W(0xFFFF) + W(0x0082) + W(0xFFFF) + W(3) + W(0));
}

TEST(DialogTemplateBytes, DamagedBytesAreRefusedWithTheirFault) {
    const DialogTemplate t = TemplateCases()[1].second;  // font, places, three controls
    for (DialogTemplateForm form : {DialogTemplateForm::Plain, DialogTemplateForm::Extended}) {
        const std::string good = Written(t, form);
        DialogTemplate read;
        std::string error;
        ASSERT_TRUE(orv::afx::ReadDialogTemplate(good, read, error)) << error;
        // Every shorter piece is refused, never read past its end.
        for (std::size_t n = 0; n < good.size(); ++n) {
            const std::string cut = good.substr(0, n);
            read.caption = L"stale";
            EXPECT_FALSE(orv::afx::ReadDialogTemplate(cut, read, error)) << n;
            EXPECT_FALSE(error.empty()) << n;
            EXPECT_TRUE(read.caption.empty() && read.controls.empty()) << "left half read at " << n;
        }
    }
    const std::string plain = Written(t, DialogTemplateForm::Plain);
    const std::string ex = Written(t, DialogTemplateForm::Extended);
    const std::size_t countAt = 8, exCountAt = 16;
    const std::size_t captionAt = 22, exCaptionAt = 30;
    const struct {
        const char* name;
        std::string bytes;
        const char* fault;
    } cases[] = {
        {"extended version 2", W(2) + ex.substr(2), "offset 0: extended template version 2"},
        {"count past the end", plain.substr(0, countAt) + W(4) + plain.substr(countAt + 2), "control 4 of 4 past the end"},
        {"absurd count", ex.substr(0, exCountAt) + W(0xFFFF) + ex.substr(exCountAt + 2),
         "offset 16: 65535 controls do not fit"},
        {"caption not terminated", plain.substr(0, captionAt) + U16(L"Login").substr(0, 10),
         "offset 22: the caption is not terminated"},
        {"half a unit at the end", ex.substr(0, exCaptionAt) + "L", "offset 30: the caption is not terminated"},
        {"unknown class ordinal", [&] {
             std::string b = plain;
             b.replace(b.find(W(0xFFFF) + W(0x0082)), 4, W(0xFFFF) + W(0x0086));
             return b;
         }(), "unknown class ordinal 134"},
        {"creation data past the end", plain.substr(0, plain.size() - 2) + W(9) + "abc",
         "control 3's creation data past the end"},
        {"bytes after the last control", ex + std::string(4, '\0'), "4 bytes after the last control"},
        {"empty class name", [&] {
             std::string b = plain;
             b.replace(b.find(W(0xFFFF) + W(0x0082)), 4, W(0) + W(0));  // class "" then text "" ...
             return b;
         }(), "control 1 has no class"},
    };
    for (const auto& c : cases) {
        DialogTemplate read;
        std::string error;
        EXPECT_FALSE(orv::afx::ReadDialogTemplate(c.bytes, read, error)) << c.name;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.name << ": " << error;
    }
    // Padding to a DWORD boundary after the last control is no fault.
    DialogTemplate read;
    std::string error;
    EXPECT_TRUE(orv::afx::ReadDialogTemplate(ex + std::string(3, '\0'), read, error)) << error;
}

TEST(DialogTemplateBytes, WhatTheBytesCannotHoldIsRefusedWhenWriting) {
    const struct {
        const char* name;
        DialogTemplate t;
        DialogTemplateForm form;
        const char* fault;
    } cases[] = {
        {"NUL in the caption", Dialog(std::wstring(L"a\0b", 3), WS_POPUP, {}), DialogTemplateForm::Extended, "caption holds a NUL"},
        {"NUL in a text", Dialog(L"", WS_POPUP, {{L"Edit", 1, std::wstring(L"\0", 1), WS_CHILD}}), DialogTemplateForm::Plain,
         "control 1: the text holds a NUL"},
        {"no class", Dialog(L"", WS_POPUP, {{L"", 1, L"", WS_CHILD}}), DialogTemplateForm::Extended, "control 1 has no class"},
        {"id below -1", Dialog(L"", WS_POPUP, {{L"Edit", -2, L"", WS_CHILD}}), DialogTemplateForm::Plain,
         "control 1: id -2 does not fit"},
        {"a plain style that reads as the extended signature", Dialog(L"", 0xFFFF0000, {}), DialogTemplateForm::Plain,
         "high word 0xFFFF does not fit the plain form"},
        {"too many controls", Dialog(L"", WS_POPUP, std::vector<DialogControl>(65536, DialogControl(L"Edit", 1, L"", 0))),
         DialogTemplateForm::Extended, "more than 65535 controls"},
    };
    for (const auto& c : cases) {
        std::string bytes = "stale", error;
        EXPECT_FALSE(orv::afx::WriteDialogTemplate(c.t, c.form, bytes, error)) << c.name;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(bytes.empty()) << c.name;
    }
}

TEST(DialogInitBytes, EntriesReadBackAsWrittenInTheDocumentedLayout) {
    const std::vector<DialogInitEntry> entries{
        {1003, CB_ADDSTRING, L"Daily"}, {1003, CB_ADDSTRING, L""}, {-1, LB_ADDSTRING, L"Gr\u00fc\u00dfe"}, {65534, 0x0403, L"x"}};
    std::string bytes, error;
    ASSERT_TRUE(orv::afx::WriteDialogInit(entries, bytes, error)) << error;
    const std::string expected = W(1003) + W(CB_ADDSTRING) + D(6) + std::string("Daily\0", 6) + W(1003) + W(CB_ADDSTRING) +
                                 D(1) + std::string(1, '\0') + W(0xFFFF) + W(LB_ADDSTRING) + D(8) +
                                 std::string("Gr\xc3\xbc\xc3\x9f" "e\0", 8) + W(65534) + W(0x0403) + D(2) +
                                 std::string("x\0", 2) + W(0);
    EXPECT_EQ(bytes, expected);
    std::vector<DialogInitEntry> read;
    ASSERT_TRUE(orv::afx::ReadDialogInit(bytes, read, error)) << error;
    DialogTemplate a, b;
    a.init = read;
    b.init = entries;
    ExpectSameTemplate(a, b, "init");
    ASSERT_TRUE(orv::afx::WriteDialogInit({}, bytes, error));
    EXPECT_EQ(bytes, W(0));
    ASSERT_TRUE(orv::afx::ReadDialogInit(bytes + std::string(2, '\0'), read, error)) << error;  // padded
    EXPECT_TRUE(read.empty());
}

TEST(DialogInitBytes, DamagedOrUnwritableEntriesAreRefused) {
    const std::string one = W(5) + W(CB_ADDSTRING) + D(3) + std::string("ab\0", 3);
    const struct {
        const char* name;
        std::string bytes;
        const char* fault;
    } damaged[] = {
        {"empty", "", "offset 0: the end mark past the end"},
        {"no end mark", one, "offset 11: the end mark past the end"},
        {"half an end mark", one + std::string(1, '\0'), "the end mark past the end"},
        {"header cut short", W(5) + W(CB_ADDSTRING) + W(3), "offset 2: the entry's header past the end"},
        {"length past the end", W(5) + W(CB_ADDSTRING) + D(300) + std::string("ab\0", 3) + W(0),
         "offset 0: the entry's 300 bytes past the end"},
        {"absurd length", W(5) + W(CB_ADDSTRING) + D(0xFFFFFFFF) + W(0), "the entry's 4294967295 bytes past the end"},
        {"text without its NUL", W(5) + W(CB_ADDSTRING) + D(2) + "ab" + W(0), "offset 0: the entry's text is not terminated"},
        {"no text at all", one + W(6) + W(CB_ADDSTRING) + D(0) + W(0), "offset 11: the entry's text is not terminated"},
        {"bytes after the end mark", one + W(0) + "more", "4 bytes after the end mark"},
    };
    for (const auto& c : damaged) {
        std::vector<DialogInitEntry> read{{1, 2, L"stale"}};
        std::string error;
        EXPECT_FALSE(orv::afx::ReadDialogInit(c.bytes, read, error)) << c.name;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(read.empty()) << c.name;
    }
    const struct {
        const char* name;
        DialogInitEntry entry;
        const char* fault;
    } unwritable[] = {
        {"control id 0 ends the list", {0, CB_ADDSTRING, L"a"}, "entry 1: control id 0 cannot be written"},
        {"control id above a WORD", {70000, CB_ADDSTRING, L"a"}, "control id 70000"},
        {"message above a WORD", {5, 0x10000, L"a"}, "message 65536 above 0xFFFF"},
        {"NUL in the text", {5, CB_ADDSTRING, std::wstring(L"a\0b", 3)}, "the text holds a NUL"},
    };
    for (const auto& c : unwritable) {
        std::string bytes, error;
        EXPECT_FALSE(orv::afx::WriteDialogInit({c.entry}, bytes, error)) << c.name;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.name << ": " << error;
    }
}

TEST(DialogTemplateResources, ModuleDialogsAreServedAsExtendedTemplatesAndInitData) {
    // The dialogs of this program's dialogs.txt.
    for (UINT id : {100u, 200u, 9200u}) {
        SCOPED_TRACE("dialog " + std::to_string(id));
        const DialogTemplate* text = orv::afx::FindDialogTemplate(nullptr, id);
        ASSERT_NE(text, nullptr);
        HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_DIALOG);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(FindResourceW(nullptr, (L"#" + std::to_wstring(id)).c_str(), RT_DIALOG), found);
        HGLOBAL loaded = LoadResource(nullptr, found);
        const auto* bytes = static_cast<const char*>(LockResource(loaded));
        ASSERT_NE(bytes, nullptr);
        const DWORD size = SizeofResource(nullptr, found);
        EXPECT_EQ(size % 2, 0u);
        EXPECT_EQ(reinterpret_cast<const DLGTEMPLATEEX*>(bytes)->signature, 0xFFFF);
        DialogTemplate read;
        std::string error;
        ASSERT_TRUE(orv::afx::ReadDialogTemplate(std::string_view(bytes, size), read, error)) << error;
        read.id = id;
        // The initialisation data, a resource of its own: there exactly when the dialog has some.
        HRSRC init = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_DLGINIT);
        EXPECT_EQ(init != nullptr, !text->init.empty());
        if (init) {
            const auto* initBytes = static_cast<const char*>(LockResource(LoadResource(nullptr, init)));
            ASSERT_TRUE(orv::afx::ReadDialogInit(std::string_view(initBytes, SizeofResource(nullptr, init)), read.init, error))
                << error;
        }
        DialogTemplate expected = *text;
        if (expected.pointSize || !expected.faceName.empty()) expected.style |= DS_SETFONT;
        ExpectSameTemplate(read, expected, "from the resource");
        // The bytes stay where they are for the life of the process.
        EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_DIALOG), found);
        EXPECT_EQ(LockResource(LoadResource(nullptr, found)), bytes);
        EXPECT_EQ(orv::ResourceBytesFrom(bytes).size(), size);
    }
    testing::internal::CaptureStderr();
    SetLastError(0);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(4711), RT_DIALOG), nullptr);  // asking is no fault
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceW(nullptr, L"OPTIONS", RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DialogTemplateResources, DialogCreatedFromTheBytesHasTheTemplatesControls) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(100), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(nullptr, found)));
    const DialogTemplate* text = orv::afx::FindDialogTemplate(nullptr, 100);
    ASSERT_NE(text, nullptr);
    auto expectControls = [&](HWND dlg) {
        ASSERT_NE(dlg, nullptr);
        wchar_t buffer[64];
        GetWindowTextW(dlg, buffer, 64);
        EXPECT_EQ(std::wstring(buffer), text->caption);
        for (const DialogControl& c : text->controls) {
            if (c.id == -1) continue;
            HWND control = GetDlgItem(dlg, c.id);
            ASSERT_NE(control, nullptr) << c.id;
            GetClassNameW(control, buffer, 64);
            EXPECT_EQ(::wcscasecmp(buffer, c.className.c_str()), 0) << c.id;
            GetWindowTextW(control, buffer, 64);
            EXPECT_EQ(std::wstring(buffer), c.text) << c.id;
        }
    };
    {
        CDialog modeless;
        ASSERT_TRUE(modeless.CreateIndirect(bytes));
        expectControls(modeless.m_hWnd);
        modeless.DestroyWindow();
    }
    {
        CDialog modal;
        ASSERT_TRUE(modal.InitModalIndirect(bytes));
        orv::afx::SetModalDialogHandler([&](HWND dlg) {
            expectControls(dlg);
            modal.EndDialog(IDOK);
        });
        EXPECT_EQ(modal.DoModal(), IDOK);
        orv::afx::SetModalDialogHandler({});
    }
    // Bytes outside any resource, or damaged, make no dialog.
    const std::string copy(reinterpret_cast<const char*>(bytes), SizeofResource(nullptr, found));
    CDialog stray;
    testing::internal::CaptureStderr();
    SetLastError(0);
    EXPECT_FALSE(stray.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(copy.data())));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    const auto* tail = reinterpret_cast<LPCDLGTEMPLATE>(reinterpret_cast<const char*>(bytes) + 2);
    EXPECT_FALSE(stray.InitModalIndirect(tail));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("not in a resource"), std::string::npos) << err;
    EXPECT_EQ(stray.m_hWnd, nullptr);
}

TEST(DialogInitBytes, ExecuteDlgInitSendsEachEntryToItsControl) {
    orv::RegisterBuiltResourceType(kInitType, BuildTestInit);
    const DialogTemplate lists = Dialog(L"Lists", WS_POPUP, {{L"ComboBox", 501, L"", WS_CHILD | CBS_DROPDOWNLIST},
                                                            {L"ListBox", 502, L"", WS_CHILD}});
    auto count = [](CWnd& dlg, int id, UINT message) { return ::SendDlgItemMessageW(dlg.m_hWnd, id, message, 0, 0); };
    {
        CDialog dlg;
        ASSERT_TRUE(dlg.CreateIndirect(lists));
        ASSERT_NE(TestInit(1), nullptr);
        EXPECT_TRUE(dlg.ExecuteDlgInit(const_cast<void*>(TestInit(1))));
        EXPECT_EQ(count(dlg, 501, CB_GETCOUNT), 2);
        wchar_t text[32] = {};
        ::SendDlgItemMessageW(dlg.m_hWnd, 501, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(std::wstring(text), L"W\u00f6chentlich");
        EXPECT_EQ(count(dlg, 502, LB_GETCOUNT), 1);
        // No data (a null pointer, or a dialog without RT_DLGINIT): nothing to do.
        EXPECT_TRUE(dlg.ExecuteDlgInit(static_cast<LPVOID>(nullptr)));
        EXPECT_TRUE(dlg.ExecuteDlgInit(MAKEINTRESOURCEW(4711)));
        EXPECT_EQ(count(dlg, 501, CB_GETCOUNT), 2);
        dlg.DestroyWindow();
    }
    const struct {
        const char* name;
        const void* data;
    } failing[] = {
        {"a control the dialog lacks", TestInit(2)},
        {"damaged data", TestInit(3)},
        {"bytes outside any resource", "\x05\x00"},
    };
    for (const auto& f : failing) {
        CDialog dlg;
        ASSERT_TRUE(dlg.CreateIndirect(lists));
        EXPECT_FALSE(dlg.ExecuteDlgInit(const_cast<void*>(f.data))) << f.name;
        dlg.DestroyWindow();
    }
}
