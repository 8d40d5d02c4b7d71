// The multiple-document dialog window: its controls where the dialog units of its font put
// them (both template forms), the dialog keyboard (Tab, the default button, Escape), a damaged
// or missing template that opens nothing, the focus given back between two windows, the
// shared window classes, the edit commands and a picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "afx/afxwin.h"
#include "afx/cmdids.h"
#include "framework/core/ovapp.h"
#include "framework/views/childtemplate.h"
#include "framework/views/mdichilddlg.h"
#include "win/edit.h"
#include "mdi_frame.h"
#include "support/window_driver.h"
#include "ui/help.h"

using orvtest::WindowDriver;

namespace {

// A window that reads its template from bytes given by the test.
class CBytesChild : public CMDIChildDlg {
public:
    explicit CBytesChild(std::string bytes) : CMDIChildDlg(1u), m_bytes(std::move(bytes)) { SetAutoDelete(FALSE); }

protected:
    BOOL FindTemplateBytes(std::string_view& bytes) override {
        bytes = m_bytes;
        return TRUE;
    }

private:
    std::string m_bytes;
};

// A window that notes the commands of its controls.
class CNotingChild : public CMDIChildDlg {
public:
    explicit CNotingChild(UINT id, std::vector<int>* commands) : CMDIChildDlg(id), m_commands(commands) {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // the clicks of buttons (the edits' notifications are not noted)
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) != IDCANCEL) m_commands->push_back(LOWORD(wParam));
        return CMDIChildDlg::OnCommand(wParam, lParam);
    }

private:
    std::vector<int>* m_commands;
};

RECT PlaceInParent(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<LPPOINT>(&r), 2);
    return r;
}

std::wstring ClassOf(HWND window) {
    wchar_t cls[100] = L"";
    ::GetClassNameW(window, cls, 100);
    return cls;
}

std::wstring TextOf(HWND window) {
    wchar_t text[100] = L"";
    ::GetWindowTextW(window, text, 100);
    return text;
}

// The template of dialog 9301 (tests' dialogs.txt) as data.
orv::afx::DialogTemplate CustomerTemplate() {
    orv::afx::DialogTemplate t;
    t.caption = L"Customer";
    t.style = WS_CHILD | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.place = {0, 0, 220, 120, true};
    t.pointSize = 8;
    t.faceName = L"MS Shell Dlg";
    const DWORD child = WS_CHILD | WS_VISIBLE;
    t.controls = {
        {L"Static", -1, L"&Name:", child, 0, {7, 9, 40, 8, true}},
        {L"Edit", 1001, L"", child | WS_TABSTOP | ES_AUTOHSCROLL | WS_BORDER, 0, {50, 7, 120, 14, true}},
        {L"Edit", 1002, L"", child | WS_TABSTOP | ES_AUTOHSCROLL | WS_BORDER, 0, {50, 25, 120, 14, true}},
        {L"Static", 1003, L"#130", child, 0, {7, 45, 20, 10, true}},
        {L"Button", 1004, L"Apply", child | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {110, 95, 50, 14, true}},
        {L"Button", 2, L"Cancel", child | BS_PUSHBUTTON | WS_TABSTOP, 0, {163, 95, 50, 14, true}},
    };
    return t;
}

// Where the controls of 9301 land: "MS Shell Dlg" 8 measures 6 x 13 pixels a base unit
// (52 letters of 6 pixels, divided by 49; the font's height), x * 6 / 4 and y * 13 / 8, rounded
// as MulDiv rounds (7 * 6 / 4 = 10.5 gives 11).
struct Landing {
    int id;
    RECT rect;
};
const Landing kCustomerLandings[] = {
    {1001, {75, 11, 255, 34}},  {1002, {75, 41, 255, 64}},    {1003, {11, 73, 41, 89}},
    {1004, {165, 154, 240, 177}}, {2, {245, 154, 320, 177}},
};

class MDIChildDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_scope.Made());
    }
    void TearDown() override {
        m_scope.Close();
        m_app.ExitInstance();  // the application's factory, prototypes and connections go
    }

    void ExpectLandings(HWND child) {
        RECT client{};
        ::GetClientRect(child, &client);
        EXPECT_EQ(client.right, 330);  // 220 * 6 / 4
        EXPECT_EQ(client.bottom, 195);  // 120 * 13 / 8
        for (const Landing& l : kCustomerLandings) {
            HWND control = ::GetDlgItem(child, l.id);
            ASSERT_NE(control, nullptr) << l.id;
            const RECT r = PlaceInParent(control);
            EXPECT_EQ(r.left, l.rect.left) << l.id;
            EXPECT_EQ(r.top, l.rect.top) << l.id;
            EXPECT_EQ(r.right, l.rect.right) << l.id;
            EXPECT_EQ(r.bottom, l.rect.bottom) << l.id;
        }
    }

    COVApp m_app{L"MDIChildDialogTest"};
    orvtest::ScopedMDIFrame m_scope{m_app};
    CMDIFrameWnd& m_frame = m_scope.Frame();
};

TEST_F(MDIChildDialog, TheFontsBaseUnitsAreTheLettersWidthByFortyNineAndItsHeight) {
    int x = 0, y = 0;
    ASSERT_TRUE(orv::views::MeasureBaseUnits({L"MS Shell Dlg", 8}, x, y));
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 13);
    orv::afx::DialogTemplate noFace = CustomerTemplate();
    noFace.faceName.clear();
    const orv::views::ChildTemplateFont font = orv::views::TemplateFont(noFace);
    EXPECT_EQ(font.face, L"System");
    EXPECT_EQ(font.pointSize, 10);
}

TEST_F(MDIChildDialog, ControlsOfBothTemplateFormsLandWhereTheDialogUnitsSay) {
    for (auto form : {orv::afx::DialogTemplateForm::Plain, orv::afx::DialogTemplateForm::Extended}) {
        std::string bytes, error;
        ASSERT_TRUE(orv::afx::WriteDialogTemplate(CustomerTemplate(), form, bytes, error)) << error;
        CBytesChild child(bytes);
        ASSERT_TRUE(child.Create(0, nullptr, 0, 0, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                 CMDIChildDlg::rectDefault, &m_frame))
            << child.GetTemplateError();
        EXPECT_EQ(child.IsExtendedTemplate(), form == orv::afx::DialogTemplateForm::Extended);
        EXPECT_EQ(child.GetItemCount(), 6);
        ExpectLandings(child.m_hWnd);
        // a bordered edit gets the sunken edge instead; statics and buttons keep their styles
        HWND edit = ::GetDlgItem(child.m_hWnd, 1001);
        EXPECT_EQ(::GetWindowLongW(edit, GWL_STYLE) & WS_BORDER, 0);
        EXPECT_NE(::GetWindowLongW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
        EXPECT_NE(::GetWindowLongW(edit, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY, 0);
        EXPECT_EQ(::wcscasecmp(ClassOf(edit).c_str(), L"EDIT"), 0);
        // a static's ordinal text is "#<n>"
        EXPECT_EQ(TextOf(::GetDlgItem(child.m_hWnd, 1003)), L"#130");
        EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(child.m_hWnd, WM_GETFONT, 0, 0)) != nullptr, true);
        child.DestroyWindow();
    }
}

// A template is outside input: a control that does not say WS_CHILD is still made inside the
// window (not as a window of its own beside the frame), and a size below 0 is no size.
TEST_F(MDIChildDialog, EveryControlIsAChildOfTheWindowWithNoSizeBelowZero) {
    orv::afx::DialogTemplate t = CustomerTemplate();
    t.controls = {{L"Static", 1010, L"Loose", WS_VISIBLE | WS_POPUP, 0, {7, 9, 40, 8, true}}};
    std::string bytes, error;
    ASSERT_TRUE(orv::afx::WriteDialogTemplate(t, orv::afx::DialogTemplateForm::Extended, bytes, error));
    // the control's cx, cy come just before its id (a DWORD in the extended form)
    const std::size_t id = bytes.rfind(std::string("\xF2\x03\x00\x00", 4));
    ASSERT_NE(id, std::string::npos);
    const std::size_t at = id - 4;
    ASSERT_EQ(static_cast<unsigned char>(bytes[at]), 40u);
    bytes[at] = static_cast<char>(0xF6);  // -10
    bytes[at + 1] = static_cast<char>(0xFF);
    CBytesChild child(bytes);
    ASSERT_TRUE(child.Create(0, nullptr, 0, 0, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CMDIChildDlg::rectDefault,
                             &m_frame))
        << child.GetTemplateError();
    HWND control = ::GetDlgItem(child.m_hWnd, 1010);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(::GetParent(control), child.m_hWnd);
    EXPECT_NE(::GetWindowLongW(control, GWL_STYLE) & WS_CHILD, 0);
    EXPECT_EQ(::GetWindowLongW(control, GWL_STYLE) & WS_POPUP, 0);
    const RECT r = PlaceInParent(control);
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(r.bottom - r.top, 13);  // 8 * 13 / 8
    child.DestroyWindow();
}

TEST_F(MDIChildDialog, AnExplicitRectangleKeepsItsSizeTheDefaultTakesTheTemplates) {
    auto* sized = new CMDIChildDlg(9301);
    ASSERT_TRUE(sized->Create(0, nullptr, 0, 0, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, RECT{20, 30, 520, 430},
                              &m_frame));
    RECT outer{};
    ::GetWindowRect(sized->m_hWnd, &outer);
    EXPECT_EQ(outer.right - outer.left, 500);
    EXPECT_EQ(outer.bottom - outer.top, 400);
    sized->DestroyWindow();  // deletes itself

    auto* fitted = new CMDIChildDlg(9301);
    ASSERT_TRUE(fitted->Create(0, L"Own caption", 0, 0, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                               CMDIChildDlg::rectDefault, &m_frame));
    EXPECT_EQ(TextOf(fitted->m_hWnd), L"Own caption");
    ExpectLandings(fitted->m_hWnd);
    fitted->DestroyWindow();
}

TEST_F(MDIChildDialog, TabAndTheDefaultButtonBehaveAsInADialog) {
    std::vector<int> commands;
    auto* child = new CNotingChild(9301, &commands);
    ASSERT_TRUE(child->Create(0));
    HWND h = child->m_hWnd;
    EXPECT_EQ(m_frame.MDIGetActive(), child);
    EXPECT_EQ(child->GetDefaultButtonId(), 1004);
    // the first tab stop has the focus once the window is active
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(h, 1001));
    WindowDriver::Type(L"Ada");
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(h, 1002));
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(h, 1004));
    // the focused push button shows as the default one while it has the focus
    auto look = [&](int id) { return ::GetWindowLongW(::GetDlgItem(h, id), GWL_STYLE) & BS_TYPEMASK; };
    EXPECT_EQ(look(1004), BS_DEFPUSHBUTTON);
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(h, IDCANCEL));
    EXPECT_EQ(look(IDCANCEL), BS_DEFPUSHBUTTON);
    EXPECT_EQ(look(1004), BS_PUSHBUTTON);
    WindowDriver::Press(VK_TAB, true);
    WindowDriver::Press(VK_TAB, true);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(h, 1002));
    EXPECT_EQ(look(1004), BS_DEFPUSHBUTTON);
    EXPECT_EQ(look(IDCANCEL), BS_PUSHBUTTON);
    WindowDriver::Type(L"Lovelace");
    // Enter in an edit presses the default button
    WindowDriver::Press(VK_RETURN);
    EXPECT_EQ(commands, std::vector<int>{1004});
    EXPECT_EQ(TextOf(::GetDlgItem(h, 1001)), L"Ada");
    EXPECT_EQ(TextOf(::GetDlgItem(h, 1002)), L"Lovelace");
    EXPECT_EQ(LOWORD(::SendMessageW(h, DM_GETDEFID, 0, 0)), 1004);
    // Escape cancels: the window goes (and its object with it)
    WindowDriver::Press(VK_ESCAPE);
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_EQ(m_frame.MDIGetActive(), nullptr);
}

TEST_F(MDIChildDialog, ADamagedOrMissingTemplateOpensNothing) {
    std::string bytes, error;
    ASSERT_TRUE(orv::afx::WriteDialogTemplate(CustomerTemplate(), orv::afx::DialogTemplateForm::Extended, bytes, error));
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"cut in a control", bytes.substr(0, bytes.size() - 20), "is damaged: offset"},
        {"cut in the header", bytes.substr(0, 10), "is damaged: offset"},
        {"bad version", std::string("\x02\x00\xFF\xFF", 4) + bytes.substr(4), "is damaged: offset 0: extended"},
    };
    for (const auto& c : cases) {
        CBytesChild child(c.bytes);
        EXPECT_FALSE(child.Create(0, nullptr, 0, 0, WS_CHILD | WS_VISIBLE, CMDIChildDlg::rectDefault, &m_frame))
            << c.name;
        EXPECT_EQ(child.m_hWnd, nullptr) << c.name;
        EXPECT_NE(child.GetTemplateError().find(c.says), std::string::npos) << c.name << ": " << child.GetTemplateError();
        EXPECT_EQ(::GetWindow(m_frame.m_hWnd, GW_CHILD), nullptr) << c.name;
    }
    // a control of an unknown class: the window goes again, with whatever controls it had made
    orv::afx::DialogTemplate unknown = CustomerTemplate();
    unknown.controls.push_back({L"NoSuchClass", 1009, L"", WS_CHILD | WS_VISIBLE, 0, {7, 60, 20, 10, true}});
    ASSERT_TRUE(orv::afx::WriteDialogTemplate(unknown, orv::afx::DialogTemplateForm::Extended, bytes, error));
    CBytesChild half(bytes);
    EXPECT_FALSE(half.Create(0, nullptr, 0, 0, WS_CHILD | WS_VISIBLE, CMDIChildDlg::rectDefault, &m_frame));
    EXPECT_EQ(half.m_hWnd, nullptr);
    EXPECT_EQ(::GetWindow(m_frame.m_hWnd, GW_CHILD), nullptr);

    CMDIChildDlg missing(4711);
    missing.SetAutoDelete(FALSE);
    EXPECT_FALSE(missing.Create(0));
    EXPECT_EQ(missing.GetTemplateError(), "no dialog template 4711");
    EXPECT_EQ(m_frame.MDIGetActive(), nullptr);
}

TEST_F(MDIChildDialog, SwitchingBetweenTwoWindowsGivesEachItsFocusBack) {
    auto* first = new CMDIChildDlg(9301);
    auto* second = new CMDIView(9301);
    ASSERT_TRUE(first->Create(0));
    WindowDriver::Press(VK_TAB);
    HWND firstFocus = ::GetDlgItem(first->m_hWnd, 1002);
    EXPECT_EQ(::GetFocus(), firstFocus);
    ASSERT_TRUE(second->Create(0));
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(second->m_hWnd, 1001));
    WindowDriver::Press(VK_TAB);
    WindowDriver::Press(VK_TAB);
    HWND secondFocus = ::GetDlgItem(second->m_hWnd, 1004);
    EXPECT_EQ(::GetFocus(), secondFocus);
    m_frame.MDIActivate(first);
    EXPECT_EQ(::GetFocus(), firstFocus);
    m_frame.MDIActivate(second);
    EXPECT_EQ(::GetFocus(), secondFocus);
    // both windows have no icon: they share the class that names the class style alone
    EXPECT_EQ(ClassOf(first->m_hWnd), L"MDIDlgChildWnd:b");
    EXPECT_EQ(ClassOf(second->m_hWnd), L"MDIDlgChildWnd:b");
    second->DestroyWindow();
    first->DestroyWindow();
}

TEST_F(MDIChildDialog, EditCommandsFollowTheFocusEditsSelection) {
    auto* child = new CMDIChildDlg(9301);
    ASSERT_TRUE(child->Create(0));
    HWND edit = ::GetDlgItem(child->m_hWnd, 1001);
    WindowDriver::Type(L"Grace");
    auto enabled = [&](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(child->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        return ui.m_bEnabled;
    };
    ::SendMessageW(edit, EM_SETSEL, 5, 5);
    EXPECT_FALSE(enabled(ID_EDIT_COPY));
    EXPECT_FALSE(enabled(ID_EDIT_CUT));
    EXPECT_TRUE(enabled(ID_EDIT_PASTE));
    ::SendMessageW(edit, EM_SETSEL, 0, 5);
    EXPECT_TRUE(enabled(ID_EDIT_COPY));
    EXPECT_TRUE(enabled(ID_EDIT_CUT));
    // the cut command reaches the focus edit
    EXPECT_TRUE(child->OnCmdMsg(ID_EDIT_CUT, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(TextOf(edit), L"");
    ::SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    EXPECT_FALSE(enabled(ID_EDIT_PASTE));
    child->DestroyWindow();
}

TEST_F(MDIChildDialog, TheViewGreysDisabledControlsThePlainWindowDoesNot) {
    auto* plain = new CMDIChildDlg(9301);
    auto* view = new CMDIView(9301);
    ASSERT_TRUE(plain->Create(0));
    ASSERT_TRUE(view->Create(0));
    for (CMDIChildDlg* child : {plain, static_cast<CMDIChildDlg*>(view)}) {
        HWND h = child->m_hWnd;
        ::EnableWindow(::GetDlgItem(h, 1002), FALSE);
        ::SendDlgItemMessageW(h, 1001, EM_SETREADONLY, TRUE, 0);
        HDC dc = ::GetDC(h);
        const struct {
            int id;
            UINT message;
            bool grey;
        } cases[] = {{1001, WM_CTLCOLORSTATIC, true}, {1002, WM_CTLCOLOREDIT, true}, {1004, WM_CTLCOLORBTN, false}};
        for (const auto& c : cases) {
            ::SetTextColor(dc, RGB(1, 2, 3));
            ::SendMessageW(h, c.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(::GetDlgItem(h, c.id)));
            const bool grey = child != plain && c.grey;
            EXPECT_EQ(::GetTextColor(dc) == ::GetSysColor(COLOR_GRAYTEXT), grey) << c.id;
        }
        ::ReleaseDC(h, dc);
    }
    view->DestroyWindow();
    plain->DestroyWindow();
}

// Help of the window: its help context is 0x20000 plus its help id (the template id unless
// set), asked by the frame's help mode and opened by a help request.
TEST_F(MDIChildDialog, HelpOpensTheContextOfTheWindowsHelpId) {
    auto* child = new CMDIChildDlg(9301);
    ASSERT_TRUE(child->Create(0));
    EXPECT_EQ(child->GetHelpId(), 9301u);
    EXPECT_EQ(::SendMessageW(child->m_hWnd, WM_HELPHITTEST, 0, 0), 0x20000 + 9301);
    orv::HelpSink::Reset();
    EXPECT_TRUE(::SendMessageW(child->m_hWnd, WM_COMMANDHELP, 0, 0));
    const auto requests = orv::HelpSink::Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(requests[0].data, 0x20000u + 9301u);
    child->SetHelpId(0);
    EXPECT_FALSE(::SendMessageW(child->m_hWnd, WM_COMMANDHELP, 0, 0));
    EXPECT_EQ(::SendMessageW(child->m_hWnd, WM_HELPHITTEST, 0, 0), 0);
    child->DestroyWindow();
}

TEST_F(MDIChildDialog, ThePainterDrawsTheWindow) {
    auto* child = new CMDIView(9301);
    ASSERT_TRUE(child->Create(0));
    ::EnableWindow(::GetDlgItem(child->m_hWnd, 1002), FALSE);
    const std::filesystem::path file = WindowDriver::SavePicture(child->m_hWnd, "mdi-child-dialog");
    EXPECT_FALSE(file.empty());
    EXPECT_TRUE(std::filesystem::exists(file));
    child->DestroyWindow();
}

}  // namespace
