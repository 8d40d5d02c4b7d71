// Dialog templates with places, fonts, help ids and initialisation data: how they are read,
// where a dialog's controls end up, and the layouts of the modules' own dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "support/dialog_layout_check.h"
#include "support/module_dialogs.h"
#include "support/test_env.h"
#include "support/window_driver.h"
#include "win/combobox.h"
#include "win/listbox.h"
#include "win/textmetrics.h"

namespace dialog_layout_test {

using orv::afx::DialogTemplate;
using orv::afx::DialogUnitsRect;

std::map<UINT, DialogTemplate> ParseOk(const std::string& text) {
    std::map<UINT, DialogTemplate> dialogs;
    std::string error;
    EXPECT_TRUE(orv::afx::ParseDialogTemplates(text, dialogs, error)) << error << "\n" << text;
    return dialogs;
}

bool SamePlace(const DialogUnitsRect& a, const DialogUnitsRect& b) {
    return a.given == b.given && a.x == b.x && a.y == b.y && a.cx == b.cx && a.cy == b.cy;
}

// ---------------------------------------------------------------------------------------
// Reading.

TEST(DialogTemplatePlaces, ReadsPlacesFontHelpIdsAndInitData) {
    auto dialogs = ParseOk(
        "dialog 7 \"Pick\" helpid 0x1234 at -3,4,200,100 font 9 \"MS Shell Dlg\"\n"
        "  control ComboBox 10 \"\" at 7,7,100,60 helpid 77 style CBS_DROPDOWNLIST|WS_TABSTOP\n"
        "  control ListBox 11 \"\" at 7,30,100,40 style LBS_STANDARD\n"
        "  control Static -1 \"x\" at 0,0,0,0\n"
        "  init 10 CB_ADDSTRING \"First\"\n"
        "  init 11 0x0180 \"Line \\\"one\\\"\"\n"
        "  init 10 323 \"Second\"\n"
        "end\n"
        "dialog 8 \"Plain\" style WS_POPUP\n"
        "  control Edit 1 \"\"\n"
        "end\n");
    ASSERT_EQ(dialogs.size(), 2u);
    const DialogTemplate& d = dialogs[7];
    EXPECT_TRUE(SamePlace(d.place, {-3, 4, 200, 100, true}));
    EXPECT_EQ(d.pointSize, 9);
    EXPECT_EQ(d.faceName, L"MS Shell Dlg");
    EXPECT_EQ(d.helpId, 0x1234u);
    // The default style, with DS_SETFONT for the font.
    EXPECT_EQ(d.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    ASSERT_EQ(d.controls.size(), 3u);
    EXPECT_TRUE(SamePlace(d.controls[0].place, {7, 7, 100, 60, true}));
    EXPECT_EQ(d.controls[0].helpId, 77u);
    EXPECT_EQ(d.controls[0].style, static_cast<DWORD>(CBS_DROPDOWNLIST | WS_TABSTOP | WS_CHILD | WS_VISIBLE));
    EXPECT_TRUE(SamePlace(d.controls[2].place, {0, 0, 0, 0, true}));
    ASSERT_EQ(d.init.size(), 3u);
    EXPECT_EQ(d.init[0].controlId, 10);
    EXPECT_EQ(d.init[0].message, static_cast<UINT>(CB_ADDSTRING));
    EXPECT_EQ(d.init[0].text, L"First");
    EXPECT_EQ(d.init[1].message, static_cast<UINT>(LB_ADDSTRING));
    EXPECT_EQ(d.init[1].text, L"Line \"one\"");
    EXPECT_EQ(d.init[2].message, static_cast<UINT>(CB_ADDSTRING));  // 323 = 0x143

    // Without places, font and help ids nothing is given: the flow layout's templates.
    const DialogTemplate& plain = dialogs[8];
    EXPECT_FALSE(plain.place.given);
    EXPECT_FALSE(plain.controls[0].place.given);
    EXPECT_EQ(plain.pointSize, 0);
    EXPECT_TRUE(plain.faceName.empty());
    EXPECT_EQ(plain.style, static_cast<DWORD>(WS_POPUP));
    EXPECT_TRUE(plain.init.empty());

    // A given style keeps its flags and gains DS_SETFONT from the font; the extremes of a place.
    dialogs = ParseOk("dialog 9 \"\" font 8 \"A\" style WS_CHILD exstyle WS_EX_CONTROLPARENT at 0,0,32767,0\n"
                      "  control Button 1 \"\" at -32768,32767,0,32767\nend\n");
    EXPECT_EQ(dialogs[9].style, static_cast<DWORD>(WS_CHILD | DS_SETFONT));
    EXPECT_EQ(dialogs[9].exStyle, static_cast<DWORD>(WS_EX_CONTROLPARENT));
    EXPECT_TRUE(SamePlace(dialogs[9].controls[0].place, {-32768, 32767, 0, 32767, true}));
}

TEST(DialogTemplatePlaces, RejectsMalformedStatementsNamingTheLine) {
    struct Bad {
        std::string text;
        const char* error;  // the start of the message
    };
    const std::string head = "dialog 1 \"a\" at 0,0,100,50\n  control Combobox 5 \"\" at 1,1,10,10\n";
    const Bad cases[] = {
        // places
        {"dialog 1 \"a\" at 1,2,3\nend\n", "line 1: expected: at X,Y,W,H"},
        {"dialog 1 \"a\" at 1,2,3,4,5\nend\n", "line 1: expected: at X,Y,W,H"},
        {"dialog 1 \"a\" at 1,2,-3,4\nend\n", "line 1: bad place"},
        {"dialog 1 \"a\" at 1,2,3,-1\nend\n", "line 1: bad place"},
        {"dialog 1 \"a\" at 32768,0,3,4\nend\n", "line 1: bad place"},
        {"dialog 1 \"a\" at 0,-32769,3,4\nend\n", "line 1: bad place"},
        {"dialog 1 \"a\" at 1,,3,4\nend\n", "line 1: bad place"},
        {"dialog 1 \"a\" at x,2,3,4\nend\n", "line 1: bad place"},
        {"dialog 1 \"a\" at\nend\n", "line 1: 'at' without its value"},
        {"dialog 1 \"a\" at 0,0,9,9 at 0,0,9,9\nend\n", "line 1: 'at' given twice"},
        {"dialog 1 \"a\"\n  control Edit 1 \"\" at 0,0,9,9\nend\n", "line 2: a control with 'at' in a dialog without"},
        // fonts
        {"dialog 1 \"a\" font 8\nend\n", "line 1: 'font' without its value"},
        {"dialog 1 \"a\" font 0 \"A\"\nend\n", "line 1: expected: font"},
        {"dialog 1 \"a\" font 32768 \"A\"\nend\n", "line 1: expected: font"},
        {"dialog 1 \"a\" font 8 \"\"\nend\n", "line 1: expected: font"},
        {"dialog 1 \"a\" font 8 A\nend\n", "line 1: expected: font"},
        {"dialog 1 \"a\" style WS_POPUP|DS_SETFONT\nend\n", "line 1: DS_SETFONT without"},
        {"dialog 1 \"a\"\n  control Edit 1 \"\" font 8 \"A\"\nend\n", "line 2: unknown option 'font'"},
        // help ids and other options
        {"dialog 1 \"a\" helpid -1\nend\n", "line 1: bad help id"},
        {"dialog 1 \"a\" helpid 0x100000000\nend\n", "line 1: bad help id"},
        {"dialog 1 \"a\"\n  control Edit 1 \"\" helpid 1 helpid 2\nend\n", "line 2: 'helpid' given twice"},
        {"dialog 1 \"a\" colour red\nend\n", "line 1: unknown option 'colour'"},
        {"dialog 1 \"a\" style\nend\n", "line 1: 'style' without its value"},
        // init data
        {"init 5 CB_ADDSTRING \"x\"\n", "line 1: init outside a dialog"},
        {(head + "  init 5 CB_ADDSTRING\nend\n"), "line 3: expected: init"},
        {(head + "  init 5 CB_ADDSTRING \"x\" \"y\"\nend\n"), "line 3: expected: init"},
        {(head + "  init -1 CB_ADDSTRING \"x\"\nend\n"), "line 3: expected: init"},
        {(head + "  init 5 WM_SETTEXT \"x\"\nend\n"), "line 3: unknown init message"},
        {(head + "  init 5 12 \"x\"\nend\n"), "line 3: unknown init message"},
        {(head + "  init 6 CB_ADDSTRING \"x\"\nend\n"), "line 3: init names control 6"},
        {(head + "  init 5 LB_ADDSTRING \"x\"\nend\n"), "line 3: LB_ADDSTRING needs a ListBox"},
        {"dialog 1 \"a\"\n  init 2 LB_ADDSTRING \"x\"\n  control ListBox 2 \"\"\nend\n",
         "line 2: init names control 2"},
    };
    for (const Bad& b : cases) {
        std::map<UINT, DialogTemplate> dialogs{{1, {}}};
        std::string error;
        EXPECT_FALSE(orv::afx::ParseDialogTemplates(b.text, dialogs, error)) << b.text;
        EXPECT_TRUE(dialogs.empty()) << b.text;
        EXPECT_EQ(error.rfind(b.error, 0), 0u) << b.text << "\n -> " << error;
    }
}

// ---------------------------------------------------------------------------------------
// Creating.

// A child's rectangle in its parent's client area; a top-level window's on the screen.
RECT WindowRectOf(HWND h) {
    RECT r{};
    ::GetWindowRect(h, &r);
    if (::GetWindowLongW(h, GWL_STYLE) & WS_CHILD)
        ::MapWindowPoints(nullptr, ::GetParent(h), reinterpret_cast<LPPOINT>(&r), 2);
    return r;
}

// A dialog's client area and each control's rectangle: dialog units turned into pixels with
// the base units (6 x 13 pixels: x * 6 / 4, y * 13 / 8, rounded down), whatever font the
// template names.
TEST(DialogTemplatePlaces, ControlsSitAtThePixelsTheirDialogUnitsGive) {
    struct Case {
        DialogUnitsRect place;
        RECT pixels;  // left, top, width, height
    };
    const Case cases[] = {
        {{7, 7, 50, 14, true}, {10, 11, 75, 22}},
        {{0, 0, 1, 1, true}, {0, 0, 1, 1}},
        {{3, 5, 9, 15, true}, {4, 8, 13, 24}},
        {{171, 25, 50, 14, true}, {256, 40, 75, 22}},
        {{-4, -8, 8, 16, true}, {-6, -13, 12, 26}},
        {{100, 200, 0, 0, true}, {150, 325, 0, 0}},
    };
    for (const wchar_t* face : {L"", L"MS Shell Dlg", L"Courier New"}) {
        SCOPED_TRACE(std::string("font ") + std::to_string(std::wstring(face).size()));
        DialogTemplate t;
        t.caption = L"Places";
        t.style = WS_POPUP | WS_CAPTION;
        if (*face) {
            t.style |= DS_SETFONT;
            t.pointSize = 12;
            t.faceName = face;
        }
        t.place = {0, 0, 229, 81, true};
        int id = 100;
        for (const Case& c : cases) t.controls.push_back({L"Static", id++, L"", WS_CHILD | WS_VISIBLE, 0, c.place});
        CDialog dialog;
        ASSERT_TRUE(dialog.CreateIndirect(t, nullptr));
        RECT client{};
        dialog.GetClientRect(&client);
        EXPECT_EQ(client.right - client.left, 229 * 6 / 4);
        EXPECT_EQ(client.bottom - client.top, 81 * 13 / 8);
        id = 100;
        for (const Case& c : cases) {
            RECT r = WindowRectOf(::GetDlgItem(dialog.GetSafeHwnd(), id++));
            EXPECT_EQ(r.left, c.pixels.left) << id;
            EXPECT_EQ(r.top, c.pixels.top) << id;
            EXPECT_EQ(r.right - r.left, c.pixels.right) << id;
            EXPECT_EQ(r.bottom - r.top, c.pixels.bottom) << id;
        }
    }
}

// A child dialog with a place sits at its position in the parent; controls without a place in
// a placed dialog are left to the painter's flow layout (no size yet).
TEST(DialogTemplatePlaces, ChildDialogSitsAtItsPlaceInTheParent) {
    DialogTemplate frame;
    frame.style = WS_POPUP;
    frame.place = {0, 0, 300, 200, true};
    CDialog host;
    ASSERT_TRUE(host.CreateIndirect(frame, nullptr));
    DialogTemplate child;
    child.style = WS_CHILD | DS_CONTROL;
    child.place = {20, 16, 100, 40, true};
    child.controls.push_back({L"Edit", 5, L"", WS_CHILD | WS_VISIBLE});
    CDialog page;
    ASSERT_TRUE(page.CreateIndirect(child, &host));
    RECT r = WindowRectOf(page.GetSafeHwnd());
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 26);
    EXPECT_EQ(r.right - r.left, 150);
    EXPECT_EQ(r.bottom - r.top, 65);
    RECT unplaced = WindowRectOf(page.GetDlgItem(5)->GetSafeHwnd());
    EXPECT_EQ(unplaced.right - unplaced.left, 0);
}

class CInitDataDlg : public CDialog {
public:
    std::vector<std::wstring> comboAtInit;
    std::vector<std::wstring> listAtInit;
    bool initialised = false;

protected:
    BOOL OnInitDialog() override {
        initialised = true;
        comboAtInit = Entries(10, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
        listAtInit = Entries(11, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
        return CDialog::OnInitDialog();
    }

private:
    std::vector<std::wstring> Entries(int id, UINT count, UINT length, UINT text) {
        std::vector<std::wstring> out;
        HWND h = ::GetDlgItem(m_hWnd, id);
        LRESULT n = ::SendMessageW(h, count, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            std::wstring s(static_cast<std::size_t>(::SendMessageW(h, length, i, 0)) + 1, L'\0');
            ::SendMessageW(h, text, i, reinterpret_cast<LPARAM>(s.data()));
            s.resize(s.size() - 1);
            out.push_back(s);
        }
        return out;
    }
};

// The init data of a template is in the combo box and the list box when WM_INITDIALOG comes,
// in the order given (a sorted combo box sorts it).
TEST(DialogTemplatePlaces, InitDataFillsTheListsBeforeInitDialog) {
    auto dialogs = ParseOk(
        "dialog 1 \"Choices\" at 0,0,200,100 font 8 \"MS Shell Dlg\"\n"
        "  control ComboBox 10 \"\" at 7,7,100,60 style CBS_DROPDOWNLIST|CBS_SORT|WS_TABSTOP\n"
        "  control ListBox 11 \"\" at 7,30,100,40 style LBS_NOTIFY\n"
        "  init 10 CB_ADDSTRING \"Weekly\"\n"
        "  init 11 LB_ADDSTRING \"Contacts\"\n"
        "  init 10 CB_ADDSTRING \"Daily\"\n"
        "  init 11 LB_ADDSTRING \"Tasks\"\n"
        "  init 11 LB_ADDSTRING \"Calendar\"\n"
        "end\n");
    CInitDataDlg dialog;
    ASSERT_TRUE(dialog.CreateIndirect(dialogs[1], nullptr));
    ASSERT_TRUE(dialog.initialised);
    EXPECT_EQ(dialog.comboAtInit, (std::vector<std::wstring>{L"Daily", L"Weekly"}));
    EXPECT_EQ(dialog.listAtInit, (std::vector<std::wstring>{L"Contacts", L"Tasks", L"Calendar"}));
}

// Init data its dialog cannot take (a missing control, a message that adds no text) makes the
// creation fail instead of showing a half-filled dialog; WM_INITDIALOG never comes.
TEST(DialogTemplatePlaces, InitDataTheControlsCannotTakeFailsTheCreation) {
    struct Case {
        const char* what;
        orv::afx::DialogInitEntry entry;
    };
    const Case cases[] = {
        {"missing control", {12, CB_ADDSTRING, L"x"}},
        {"message that adds no text", {10, WM_SETTEXT, L"x"}},
        {"a message of the control's own range", {13, WM_USER + 1, L"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogTemplate t;
        t.style = WS_POPUP;
        t.place = {0, 0, 100, 60, true};
        t.controls.push_back({L"ComboBox", 10, L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, {7, 7, 80, 40, true}});
        t.controls.push_back({L"ListBox", 13, L"", WS_CHILD | WS_VISIBLE, 0, {7, 30, 80, 20, true}});
        t.init.push_back(c.entry);
        CInitDataDlg dialog;
        SetLastError(0);
        EXPECT_FALSE(dialog.CreateIndirect(t, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        EXPECT_FALSE(dialog.initialised);
        EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    }
}

// ---------------------------------------------------------------------------------------
// Property sheets.

class CSizedPage : public CPropertyPage {
public:
    CSizedPage(const wchar_t* caption, DialogUnitsRect place) {
        DialogTemplate t;
        t.caption = caption;
        t.style = WS_CHILD | WS_CAPTION;
        t.place = place;
        t.controls.push_back({L"Edit", 101, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, {7, 7, 50, 14, place.given}});
        InitModalIndirect(t);
    }
};

RECT DisplayArea(CPropertySheet& sheet) {
    HWND tab = ::GetDlgItem(sheet.GetSafeHwnd(), AFX_IDC_TAB_CONTROL);
    RECT area = WindowRectOf(tab);
    ::SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    return area;
}

// The tab control's display area takes the largest page (width and height may come from
// different pages); every page fills it; the buttons sit below it, inside the sheet.
TEST(PropertySheetSize, SheetTakesItsLargestPage) {
    CSizedPage wide(L"Wide", {0, 0, 310, 100, true}), tall(L"Tall", {0, 0, 200, 175, true}),
        small(L"Small", {0, 0, 50, 20, true});
    CPropertySheet sheet(L"Sizes");
    sheet.AddPage(&small);
    sheet.AddPage(&wide);
    sheet.AddPage(&tall);
    ASSERT_TRUE(sheet.Create(nullptr));
    RECT area = DisplayArea(sheet);
    EXPECT_EQ(area.right - area.left, 310 * 6 / 4);
    EXPECT_EQ(area.bottom - area.top, 175 * 13 / 8);
    RECT client{};
    sheet.GetClientRect(&client);
    for (int i = 0; i < 3; ++i) {
        sheet.SetActivePage(i);
        RECT page = WindowRectOf(sheet.GetPage(i)->GetSafeHwnd());
        EXPECT_EQ(page.left, area.left) << i;
        EXPECT_EQ(page.top, area.top) << i;
        EXPECT_EQ(page.right, area.right) << i;
        EXPECT_EQ(page.bottom, area.bottom) << i;
    }
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW}) {
        RECT b = WindowRectOf(::GetDlgItem(sheet.GetSafeHwnd(), id));
        EXPECT_GE(b.top, area.bottom) << id;
        EXPECT_LE(b.bottom, client.bottom) << id;
        EXPECT_GE(b.left, client.left) << id;
        EXPECT_LE(b.right, client.right) << id;
    }
    std::filesystem::path picture = orvtest::WindowDriver::SavePicture(sheet.GetSafeHwnd(), "sheet-largest-page");
    EXPECT_FALSE(picture.empty());
}

// A small page still leaves room for the buttons; pages without places keep the sheet's own
// size.
TEST(PropertySheetSize, ButtonsFitBesideASmallPageAndUnplacedPagesKeepTheDefault) {
    CSizedPage small(L"Small", {0, 0, 40, 20, true});
    CPropertySheet sheet(L"Small");
    sheet.m_psh.dwFlags |= PSH_HASHELP;
    sheet.AddPage(&small);
    ASSERT_TRUE(sheet.Create(nullptr));
    RECT client{};
    sheet.GetClientRect(&client);
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP}) {
        RECT b = WindowRectOf(::GetDlgItem(sheet.GetSafeHwnd(), id));
        EXPECT_GE(b.left, client.left) << id;
        EXPECT_LE(b.right, client.right) << id;
    }
    EXPECT_EQ(DisplayArea(sheet).bottom - DisplayArea(sheet).top, 20 * 13 / 8);

    CSizedPage unplaced(L"Free", {});
    CPropertySheet plain(L"Plain");
    plain.AddPage(&unplaced);
    ASSERT_TRUE(plain.Create(nullptr));
    RECT window = WindowRectOf(plain.GetSafeHwnd());
    EXPECT_EQ(window.right - window.left, 440);
    EXPECT_EQ(window.bottom - window.top, 330);
}

// ---------------------------------------------------------------------------------------
// The modules' dialogs.

// Every dialog of every module's resources has a place, and so has every control; every
// control lies in the client area, no two overlap (a group box or a tab control may hold
// others; controls shown in turn share one place) and every text fits its control. The
// pictures are saved for people to look at.
TEST(ModuleDialogLayouts, ControlsInsideTheDialogWithoutOverlapsOrCutTexts) {
    int checked = 0;
    for (const orvtest::ModuleDialog& found : orvtest::ModuleDialogTemplates()) {
        const orv::afx::DialogTemplate& dialogTemplate = found.dialogTemplate;
        SCOPED_TRACE(found.file.string() + " dialog " + std::to_string(dialogTemplate.id));
        EXPECT_TRUE(dialogTemplate.place.given);
        EXPECT_EQ(dialogTemplate.style & DS_SETFONT, static_cast<DWORD>(DS_SETFONT));
        // Pages and hidden windows are looked at as top-level dialogs of their own.
        DialogTemplate t = dialogTemplate;
        t.style = (t.style & ~static_cast<DWORD>(WS_CHILD | WS_DISABLED)) | WS_POPUP;
        CDialog dialog;
        ASSERT_TRUE(dialog.CreateIndirect(t, nullptr));
        orvtest::ExpectTidyDialogLayout(dialog.GetSafeHwnd(), &t);
        orvtest::WindowDriver::SavePicture(dialog.GetSafeHwnd(), found.module + "-layout-" + std::to_string(t.id));
        ++checked;
    }
    EXPECT_GE(checked, 14);  // the connection module's and the add-in module's dialogs at least
}

}  // namespace dialog_layout_test
