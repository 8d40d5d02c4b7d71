// The buttons, and the control base seen through a button, driven as a person drives them:
// the styles the check box and radio button add, the icon button, the menu button's
// drop-down, the prompt in the status bar, the tool tip, the context menu and where its
// commands go, and the self-deletion with the window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "afx/frame.h"
#include "afx/propsheet.h"
#include "framework/controls/buttons.h"
#include "framework/core/objectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/views/mainview.h"
#include "control_test_util.h"
#include "support/window_driver.h"
#include "win/keystate.h"

namespace buttonstest {

using orv::afx::DialogControl;
using orvtest::WindowDriver;

// menus.txt: menu 9301 with "&First", "&Second" and "&Unhandled" (no dialog handles it).
constexpr UINT kMenuId = 9301;
constexpr UINT kFirst = 9311, kSecond = 9312, kUnhandled = 9313;
constexpr UINT kPromptStringId = 9302;  // strings.txt: "Picks a colour"
constexpr int kButtonId = 101, kEditId = 102;

// A window that records the menu commands it receives and claims the handlers of `handled`.
template <class TWnd>
class CCommandLog : public TWnd {
public:
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
        if (code == CN_COMMAND && (id == kFirst || id == kSecond || (id == kUnhandled && handlesAll))) {
            if (!info) commands.push_back(id);
            return TRUE;
        }
        return TWnd::OnCmdMsg(id, code, extra, info);
    }
    bool handlesAll = false;
    std::vector<UINT> commands;
};

// What the person saw in a popup menu, and the entry picked (by its text, without '&').
struct MenuLook {
    bool opened = false;
    POINT at{};
    bool buttonPushed = false;  // BM_GETSTATE of `button` while the menu is open
    std::vector<std::wstring> texts;
    std::vector<UINT> states;
};

// Answers the popup menus of the thread: records what it sees and picks `pick` with the
// arrow keys and Enter (Escape when `pick` is empty or missing).
class MenuPick {
public:
    MenuPick(std::wstring pick, HWND button = nullptr) : m_pick(std::move(pick)), m_button(button) {
        orv::SetPopupMenuHandler([this](HMENU menu, HWND owner) { Look(menu, owner); });
    }
    ~MenuPick() { orv::SetPopupMenuHandler(nullptr); }
    MenuPick(const MenuPick&) = delete;
    MenuPick& operator=(const MenuPick&) = delete;
    MenuLook seen;

private:
    void Look(HMENU menu, HWND owner) {
        seen.opened = true;
        orv::GetOpenPopupMenuPoint(&seen.at);
        if (m_button) seen.buttonPushed = (::SendMessageW(m_button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
        int target = -1;
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = L"";
            ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            std::wstring plain;
            for (const wchar_t* c = text; *c; ++c)
                if (*c != L'&') plain.push_back(*c);
            seen.texts.push_back(plain);
            seen.states.push_back(::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION));
            if (plain == m_pick && target < 0) target = i;
        }
        for (int i = 0; i <= target; ++i) ::PostMessageW(owner, WM_KEYDOWN, VK_DOWN, 1);
        ::PostMessageW(owner, WM_KEYDOWN, target < 0 ? VK_ESCAPE : VK_RETURN, 1);
    }
    std::wstring m_pick;
    HWND m_button;
};

UINT StateOf(const MenuLook& look, const std::wstring& text) {
    for (std::size_t i = 0; i < look.texts.size(); ++i)
        if (look.texts[i] == text) return look.states[i];
    return static_cast<UINT>(-1);
}

orv::afx::DialogTemplate FormTemplate(std::vector<DialogControl> controls) {
    orv::afx::DialogTemplate t;
    t.caption = L"Form";
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.place = {10, 10, 200, 100, true};
    t.controls = std::move(controls);
    return t;
}

DialogControl Item(const wchar_t* cls, int id, const wchar_t* text, DWORD style, short y) {
    return DialogControl{cls, id, text, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style), 0, {7, y, 90, 14, true}};
}

std::vector<DialogControl> ButtonAndEdit(DWORD buttonStyle = BS_PUSHBUTTON) {
    return {Item(L"Button", kButtonId, L"Push", buttonStyle, 7), Item(L"Edit", kEditId, L"", ES_AUTOHSCROLL, 27)};
}

// The main window is a frame with a status bar, as in the application.
class ButtonsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_frame.created); }
    void TearDown() override {
        orv::SetPopupMenuHandler(nullptr);
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
    }
    void MakeForm(std::vector<DialogControl> controls) {
        ASSERT_TRUE(m_dialog.CreateIndirect(FormTemplate(std::move(controls)), &m_main));
    }
    HWND Item(int id) { return ::GetDlgItem(m_dialog.GetSafeHwnd(), id); }
    std::wstring Pane() { return m_bar.GetPaneText(0).GetString(); }

    controltest::AppWithStatusBar<CCommandLog<CMainView>> m_frame{L"ButtonsTest"};
    COVApp* m_app = m_frame.app.get();
    CCommandLog<CMainView>& m_main = m_frame.main;
    CStatusBar& m_bar = m_frame.bar;
    CCommandLog<CDialog> m_dialog;
};

// ---- buttons ---------------------------------------------------------------------------------

// The check box and the radio button add their auto style to whatever style they are created
// with; the push button keeps it. A person's clicks then check them.
TEST_F(ButtonsTest, FactoryButtonsAddTheirAutoStyleToAnyStyle) {
    MakeForm({});
    CObjectFactory* factory = m_app->GetObjectFactory();
    ASSERT_NE(factory, nullptr);
    struct Case {
        const char* name;
        std::function<CControl*()> create;
        DWORD style;
        DWORD wantType;
        UINT checkAfterClick;
    } cases[] = {
        {"push button", [&] { return factory->CreatePushButton(); }, BS_PUSHBUTTON, BS_PUSHBUTTON, BST_UNCHECKED},
        {"check box from a push style", [&] { return factory->CreateCheckBox(); }, BS_PUSHBUTTON, BS_AUTOCHECKBOX,
         BST_CHECKED},
        {"check box from a plain check style", [&] { return factory->CreateCheckBox(); }, BS_CHECKBOX,
         BS_AUTOCHECKBOX, BST_CHECKED},
        {"radio button from a push style", [&] { return factory->CreateRadioButton(); }, BS_PUSHBUTTON,
         BS_AUTORADIOBUTTON, BST_CHECKED},
    };
    UINT id = 200;
    for (const Case& c : cases) {
        std::unique_ptr<CControl> control(c.create());
        ASSERT_NE(control, nullptr) << c.name;
        auto* button = dynamic_cast<CButton*>(control->GetWnd());
        ASSERT_NE(button, nullptr) << c.name;
        const RECT rect{10, 10, 110, 30};
        ASSERT_TRUE(button->Create(L"Box", WS_CHILD | WS_VISIBLE | c.style, rect, &m_dialog, ++id)) << c.name;
        EXPECT_EQ(button->GetStyle() & 0x0F, c.wantType) << c.name;
        EXPECT_TRUE(control->GetToolTipSwitch()) << c.name;
        WindowDriver::Click(button->GetSafeHwnd());
        EXPECT_EQ(static_cast<UINT>(button->GetCheck()), c.checkAfterClick) << c.name;
        button->DestroyWindow();
    }
}

// SubclassAppButton binds a self-deleting icon button; a missing item gives FALSE and leaves
// nothing (the leak check sees a button left behind).
TEST_F(ButtonsTest, SubclassAppButtonShowsTheIconWithoutCaptionOrLeavesNothing) {
    MakeForm(ButtonAndEdit());
    HICON icon = controltest::MakeTestIcon();
    ASSERT_NE(icon, nullptr);
    struct Case {
        const char* name;
        int id;
        HICON icon;
        BOOL result;
        const wchar_t* caption;
        bool iconStyle;
    } cases[] = {
        {"missing item", 999, icon, FALSE, L"", false},
        {"with an icon", kButtonId, icon, TRUE, L"", true},
        {"bound already", kButtonId, nullptr, FALSE, L"", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SubclassAppButton(static_cast<UINT>(c.id), &m_dialog, c.icon), c.result) << c.name;
        HWND item = Item(c.id);
        if (!item) {
            EXPECT_EQ(::GetDlgItem(m_dialog.GetSafeHwnd(), c.id), nullptr) << c.name;
            continue;
        }
        auto* button = dynamic_cast<CAppButton*>(CWnd::FromHandlePermanent(item));
        ASSERT_NE(button, nullptr) << c.name;
        CString caption;
        button->GetWindowText(caption);
        EXPECT_EQ(caption, CString(c.caption)) << c.name;
        EXPECT_EQ((button->GetStyle() & BS_ICON) != 0, c.iconStyle) << c.name;
        EXPECT_EQ(button->GetIcon(), icon) << c.name;
        EXPECT_TRUE(button->GetDeleteOnDestroy()) << c.name;
    }
    // A plain item keeps its caption when no icon is given.
    m_dialog.DestroyWindow();  // the icon button goes with its window
    MakeForm(ButtonAndEdit());
    EXPECT_TRUE(SubclassAppButton(kButtonId, &m_dialog, nullptr));
    CString caption;
    CWnd::FromHandle(Item(kButtonId))->GetWindowText(caption);
    EXPECT_EQ(caption, CString(L"Push"));
    EXPECT_EQ(::GetWindowLongPtrW(Item(kButtonId), GWL_STYLE) & BS_ICON, 0);
    m_dialog.DestroyWindow();
    ::DestroyIcon(icon);
}

// The menu button drops the control's context menu below it (to its right with the arrow on
// the right), pushed meanwhile when it stays pressed, and is released afterwards; its
// commands reach the dialog. Without a context menu nothing opens.
TEST_F(ButtonsTest, MenuButtonDropsTheContextMenuAndIsReleased) {
    struct Case {
        const char* name;
        UINT menuId;
        BOOL rightArrow;
        BOOL stayPressed;
        bool bySpace;
        const wchar_t* pick;
        bool wantOpened;
        std::vector<UINT> wantCommands;
    } cases[] = {
        {"no context menu", 0, FALSE, TRUE, false, L"First", false, {}},
        {"below, stays pressed", kMenuId, FALSE, TRUE, false, L"Second", true, {kSecond}},
        {"right arrow, by Space", kMenuId, TRUE, FALSE, true, L"First", true, {kFirst}},
        {"dismissed", kMenuId, FALSE, TRUE, false, L"", true, {}},
    };
    for (const Case& c : cases) {
        MakeForm(ButtonAndEdit());
        CArrowMenuButton button;
        ASSERT_TRUE(button.SubclassDlgItem(kButtonId, &m_dialog));
        button.SetContextMenuId(c.menuId);
        button.m_bRightArrow = c.rightArrow;
        button.m_bStayPressed = c.stayPressed;
        MenuPick person(c.pick, button.GetSafeHwnd());
        if (c.bySpace) {
            button.SetFocus();
            WindowDriver::Press(VK_SPACE);
        } else {
            WindowDriver::Click(button.GetSafeHwnd());
        }
        EXPECT_EQ(person.seen.opened, c.wantOpened) << c.name;
        EXPECT_EQ(m_dialog.commands, c.wantCommands) << c.name;
        if (c.wantOpened) {
            RECT rect{};
            button.GetWindowRect(&rect);
            EXPECT_EQ(person.seen.at.x, c.rightArrow ? rect.right : rect.left) << c.name;
            EXPECT_EQ(person.seen.at.y, c.rightArrow ? rect.top : rect.bottom) << c.name;
            EXPECT_EQ(person.seen.buttonPushed, c.stayPressed != FALSE) << c.name;
        }
        EXPECT_EQ(button.CButton::GetState() & BST_PUSHED, 0u) << c.name;
        EXPECT_FALSE(button.IsDropDownShowing()) << c.name;
        EXPECT_EQ(::GetCapture(), nullptr) << c.name;
        EXPECT_EQ(::GetFocus(), button.GetSafeHwnd()) << c.name;
        button.UnsubclassWindow();
        m_dialog.commands.clear();
        m_dialog.DestroyWindow();
    }
}

// With the default drop-down the button is the platform's menu button: its own menu, the
// choice in m_nMenuResult with a click notification.
TEST_F(ButtonsTest, MenuButtonWithTheDefaultDropDownShowsItsOwnMenu) {
    MakeForm(ButtonAndEdit());
    CArrowMenuButton button;
    ASSERT_TRUE(button.SubclassDlgItem(kButtonId, &m_dialog));
    button.SetContextMenuId(kMenuId);
    button.SetDefaultDropDown(TRUE);
    button.GetDropDownMenu().AppendMenu(MF_STRING, 77, L"&Own");
    MenuPick person(L"Own");
    WindowDriver::Click(button.GetSafeHwnd());
    EXPECT_EQ(person.seen.texts, std::vector<std::wstring>{L"Own"});
    EXPECT_EQ(button.m_nMenuResult, 77);
    button.UnsubclassWindow();
}

// ---- the control base through a button ---------------------------------------------------------

// The prompt stands in the status bar while the button has the focus and the idle text comes
// back when the focus leaves; without a text of its own nothing is shown.
TEST_F(ButtonsTest, PromptStandsInTheStatusBarWhileTheButtonHasTheFocus) {
    struct Case {
        const char* name;
        const wchar_t* text;
        UINT id;
        const wchar_t* wantFocused;
        const wchar_t* wantLeft;
    } cases[] = {
        {"prompt text", L"Saves the form", CControl::kIdlePromptId, L"Saves the form", L""},
        {"string of the prompt id", L"", kPromptStringId, L"Picks a colour", L""},
        {"idle id without a string", L"", CControl::kIdlePromptId, L"before", L"before"},
        {"no id", L"", 0, L"before", L"before"},
    };
    for (const Case& c : cases) {
        MakeForm(ButtonAndEdit());
        CPushButton button;
        ASSERT_TRUE(button.SubclassDlgItem(kButtonId, &m_dialog));
        button.SetPromptId(c.id);
        button.SetPromptText(c.text);
        ::SetFocus(Item(kEditId));  // the dialog gave its first control the focus
        m_bar.SetPaneText(0, L"before");
        WindowDriver::Click(button.GetSafeHwnd());
        ASSERT_EQ(::GetFocus(), button.GetSafeHwnd()) << c.name;
        EXPECT_EQ(Pane(), c.wantFocused) << c.name;
        WindowDriver::Press(VK_TAB);
        ASSERT_EQ(::GetFocus(), Item(kEditId)) << c.name;
        EXPECT_EQ(Pane(), c.wantLeft) << c.name;
        EXPECT_FALSE(button.IsPromptShown()) << c.name;
        button.UnsubclassWindow();
        m_dialog.DestroyWindow();
    }
}

// The tool tip is made for the first text, takes the next one and goes with an empty one.
TEST_F(ButtonsTest, ToolTipFollowsThePromptText) {
    MakeForm(ButtonAndEdit());
    CPushButton button;
    button.SetPromptText(L"No window yet");
    EXPECT_EQ(button.GetToolTip(), nullptr);
    ASSERT_TRUE(button.SubclassDlgItem(kButtonId, &m_dialog));
    struct Step {
        const char* name;
        std::function<void()> act;
        const wchar_t* wantTip;  // null: no tool tip
    } steps[] = {
        {"text", [&] { button.SetPromptText(L"Saves the form"); }, L"Saves the form"},
        {"other text", [&] { button.SetPromptText(L"Saves again"); }, L"Saves again"},
        {"empty text with the idle id", [&] { button.SetPromptText(L""); }, nullptr},
        {"id with a string", [&] { button.SetPromptId(kPromptStringId); }, L"Picks a colour"},
        {"no id", [&] { button.SetPromptId(0); }, nullptr},
        {"text again", [&] { button.SetPromptText(L"Back"); }, L"Back"},
        {"switch off", [&] { button.SetToolTipSwitch(FALSE); }, nullptr},
    };
    for (const Step& s : steps) {
        s.act();
        CToolTipCtrl* tip = button.GetToolTip();
        if (!s.wantTip) {
            EXPECT_EQ(tip, nullptr) << s.name;
            continue;
        }
        ASSERT_NE(tip, nullptr) << s.name;
        CString text;
        tip->GetText(text, &button);
        EXPECT_EQ(text, CString(s.wantTip)) << s.name;
    }
    button.UnsubclassWindow();
}

// Mouse moves and single clicks reach the tool tip (a move shows the tip, a press hides it);
// double clicks do not.
TEST_F(ButtonsTest, ToolTipHearsMovesAndClicksButNotDoubleClicks) {
    MakeForm(ButtonAndEdit());
    CPushButton button;
    ASSERT_TRUE(button.SubclassDlgItem(kButtonId, &m_dialog));
    button.SetPromptText(L"Saves the form");
    ASSERT_NE(button.GetToolTip(), nullptr);
    HWND tip = button.GetToolTip()->GetSafeHwnd();
    auto shown = [&] {
        wchar_t text[64] = L"";
        ::GetWindowTextW(tip, text, 64);
        return std::wstring(text) == L"Saves the form";
    };
    struct Step {
        UINT message;
        bool wantShown;
    } steps[] = {
        {WM_MOUSEMOVE, true},    {WM_LBUTTONDBLCLK, true}, {WM_LBUTTONUP, false},   {WM_MOUSEMOVE, true},
        {WM_RBUTTONDBLCLK, true}, {WM_RBUTTONDOWN, false},  {WM_MOUSEMOVE, true},    {WM_MBUTTONUP, false},
    };
    for (const Step& s : steps) {
        ::PostMessageW(button.GetSafeHwnd(), s.message, 0, MAKELPARAM(5, 5));
        WindowDriver::Pump();
        EXPECT_EQ(shown(), s.wantShown) << std::hex << s.message;
    }
    button.UnsubclassWindow();
}

// The menu key opens the context menu at the button's top-left corner, a right click where
// the mouse is; the button takes the focus first.
TEST_F(ButtonsTest, ContextMenuOpensAtTheTopLeftForTheMenuKey) {
    MakeForm(ButtonAndEdit());
    CPushButton button;
    ASSERT_TRUE(button.SubclassDlgItem(kButtonId, &m_dialog));
    button.SetContextMenuId(kMenuId);
    RECT rect{};
    button.GetWindowRect(&rect);
    RECT client{};
    button.GetClientRect(&client);
    struct Case {
        const char* name;
        std::function<void()> act;
        POINT want;
    } cases[] = {
        {"menu key", [&] {
             button.SetFocus();
             WindowDriver::Press(VK_APPS);
         },
         POINT{rect.left, rect.top}},
        {"right click from the edit", [&] {
             ::SetFocus(Item(kEditId));
             WindowDriver::RightClick(button.GetSafeHwnd());
         },
         POINT{rect.left + client.right / 2, rect.top + client.bottom / 2}},
    };
    for (const Case& c : cases) {
        MenuPick person(L"");
        c.act();
        EXPECT_TRUE(person.seen.opened) << c.name;
        EXPECT_EQ(person.seen.at.x, c.want.x) << c.name;
        EXPECT_EQ(person.seen.at.y, c.want.y) << c.name;
        EXPECT_EQ(::GetFocus(), button.GetSafeHwnd()) << c.name;
    }
    button.UnsubclassWindow();
}

// The menu's commands go to the dialog, which updates the items first (one it has no handler
// for is greyed); from a page of a sheet inside an MDI child they go to the main window, with
// no update.
TEST_F(ButtonsTest, ContextMenuCommandsGoToTheDialogOrFromAnMdiSheetToTheMainWindow) {
    m_main.handlesAll = true;
    CPropertyPage page;
    page.InitModalIndirect(FormTemplate(ButtonAndEdit()));
    page.m_nIDTemplate = 9320;
    CPropertySheet sheet(L"Sheet");
    sheet.AddPage(&page);
    CMDIChildWnd child;
    RECT rc{0, 0, 500, 400};
    ASSERT_TRUE(child.Create(nullptr, L"Sheet view", WS_VISIBLE, rc, &m_main));
    ASSERT_TRUE(sheet.Create(&child, WS_CHILD | WS_VISIBLE));
    MakeForm(ButtonAndEdit());

    struct Case {
        const char* name;
        CWnd* parent;
        const wchar_t* pick;
        bool wantUnhandledGrey;
        std::vector<UINT> wantDialog, wantMain;
    } cases[] = {
        {"dialog", &m_dialog, L"First", true, {kFirst}, {}},
        {"dialog, greyed item", &m_dialog, L"Unhandled", true, {}, {}},
        {"page of a sheet in an MDI child", &page, L"Unhandled", false, {}, {kUnhandled}},
    };
    for (const Case& c : cases) {
        CPushButton button;
        ASSERT_TRUE(button.SubclassDlgItem(kButtonId, c.parent)) << c.name;
        button.SetContextMenuId(kMenuId);
        MenuPick person(c.pick);
        button.SetFocus();
        WindowDriver::Press(VK_APPS);
        ASSERT_TRUE(person.seen.opened) << c.name;
        EXPECT_EQ((StateOf(person.seen, L"Unhandled") & MF_GRAYED) != 0, c.wantUnhandledGrey) << c.name;
        EXPECT_EQ(StateOf(person.seen, L"First") & MF_GRAYED, 0u) << c.name;
        EXPECT_EQ(m_dialog.commands, c.wantDialog) << c.name;
        EXPECT_EQ(m_main.commands, c.wantMain) << c.name;
        m_dialog.commands.clear();
        m_main.commands.clear();
        button.UnsubclassWindow();
    }
    sheet.DestroyWindow();
    child.DestroyWindow();
}

// With the flag set the button deletes itself after its window; without it the owner does.
TEST_F(ButtonsTest, DeleteOnDestroyDeletesTheButtonWithItsWindow) {
    class CCountedButton : public CPushButton {
    public:
        explicit CCountedButton(int* deleted) : m_deleted(deleted) {}
        ~CCountedButton() override { ++*m_deleted; }

    private:
        int* m_deleted;
    };
    for (BOOL flag : {TRUE, FALSE}) {
        MakeForm(ButtonAndEdit());
        int deleted = 0;
        auto* button = new CCountedButton(&deleted);
        ASSERT_TRUE(button->SubclassDlgItem(kButtonId, &m_dialog));
        button->SetDeleteOnDestroy(flag);
        button->SetPromptText(L"Goes with its window");  // a tool tip to go too
        m_dialog.DestroyWindow();
        EXPECT_EQ(deleted, flag ? 1 : 0) << flag;
        if (!flag) delete button;
    }
}

}  // namespace buttonstest
