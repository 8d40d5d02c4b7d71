// The menu button: a person clicks it (or presses Space, Enter or Down on it), picks an entry of
// the menu it drops down, and the button's parent hears BN_CLICKED with the command chosen; a
// dismissed menu chooses nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "afx/afxwin.h"
#include "support/test_env.h"
#include "support/window_driver.h"
#include "win/painter.h"
#include "win/pngimage.h"

using orvtest::WindowDriver;

namespace {

constexpr UINT kButtonId = 208;
constexpr UINT kToFile = 501, kToClipboard = 502, kAsHtml = 503, kPrint = 504;

// The button's parent: records each BN_CLICKED with the button's result at that moment.
class CMenuButtonHost : public CFrameWnd {
public:
    CMFCMenuButton* button = nullptr;
    std::vector<std::pair<UINT, int>> clicks;  // control id, m_nMenuResult

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (lParam && HIWORD(wParam) == BN_CLICKED) {
            clicks.emplace_back(LOWORD(wParam), button ? button->m_nMenuResult : -1);
            return TRUE;
        }
        return CFrameWnd::OnCommand(wParam, lParam);
    }
};

// A host with an "&Export" menu button whose menu has commands, a separator, a pop-up and a
// grayed command.
class MenuButtonFixture : public testing::Test {
protected:
    void SetUp() override {
        RECT rc{0, 0, 400, 300};
        ASSERT_TRUE(host.Create(nullptr, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rc));
        RECT br{20, 20, 180, 46};
        ASSERT_TRUE(button.Create(L"&Export", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, br, &host, kButtonId));
        host.button = &button;
        ASSERT_TRUE(menu.CreatePopupMenu());
        HMENU more = ::CreatePopupMenu();
        ::AppendMenuW(more, MF_STRING, kAsHtml, L"As &HTML");
        menu.AppendMenu(MF_STRING, kToFile, L"To &file");
        menu.AppendMenu(MF_STRING, kToClipboard, L"To &clipboard");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(more), L"&More");
        menu.AppendMenu(MF_STRING | MF_GRAYED, kPrint, L"&Print");
        button.m_hMenu = menu.GetSafeHmenu();
    }

    // A person opens the menu as `how` says and picks `path` (empty: dismisses it).
    void Open(const std::string& how) {
        if (how == "click") {
            WindowDriver::Click(button.GetSafeHwnd());
            return;
        }
        button.SetFocus();
        WindowDriver::Press(how == "space" ? VK_SPACE : how == "enter" ? VK_RETURN : VK_DOWN);
    }

    CMenuButtonHost host;
    CMFCMenuButton button;
    CMenu menu;
};

struct MenuButtonCase {
    const char* name;
    const char* how;  // "click", "space", "enter", "down"
    std::vector<std::wstring> path;
    int result;
};

void PrintTo(const MenuButtonCase& c, std::ostream* os) { *os << c.name; }

class MenuButtonPicks : public MenuButtonFixture, public testing::WithParamInterface<MenuButtonCase> {};

TEST_P(MenuButtonPicks, ParentHearsTheChosenCommandAndNothingWhenDismissed) {
    const MenuButtonCase& c = GetParam();
    WindowDriver::MenuAnswer answer(c.path);
    Open(c.how);
    ASSERT_FALSE(answer.Seen().empty()) << "the menu did not open";
    EXPECT_EQ(button.m_nMenuResult, c.result);
    std::vector<std::pair<UINT, int>> expected;
    if (c.result) expected.emplace_back(kButtonId, c.result);
    EXPECT_EQ(host.clicks, expected);
    EXPECT_EQ(::GetFocus(), button.GetSafeHwnd());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuButtonPicks,
    testing::Values(MenuButtonCase{"ClickAndPick", "click", {L"To file"}, static_cast<int>(kToFile)},
                    MenuButtonCase{"ClickAndPickInASubMenu", "click", {L"More", L"As HTML"}, static_cast<int>(kAsHtml)},
                    MenuButtonCase{"ClickAndDismiss", "click", {}, 0},
                    MenuButtonCase{"GrayedEntryIsNotChosen", "click", {L"Print"}, 0},
                    MenuButtonCase{"SpaceOpensIt", "space", {L"To clipboard"}, static_cast<int>(kToClipboard)},
                    MenuButtonCase{"EnterOpensIt", "enter", {L"To file"}, static_cast<int>(kToFile)},
                    MenuButtonCase{"DownOpensIt", "down", {L"More", L"As HTML"}, static_cast<int>(kAsHtml)},
                    MenuButtonCase{"DownAndDismiss", "down", {}, 0}),
    [](const testing::TestParamInfo<MenuButtonCase>& info) { return std::string(info.param.name); });

TEST_F(MenuButtonFixture, DismissingTheNextMenuClearsTheEarlierChoice) {
    {
        WindowDriver::MenuAnswer answer({L"To clipboard"});
        Open("click");
    }
    ASSERT_EQ(button.m_nMenuResult, static_cast<int>(kToClipboard));
    {
        WindowDriver::MenuAnswer answer({});
        Open("click");
    }
    EXPECT_EQ(button.m_nMenuResult, 0);
    EXPECT_EQ(host.clicks, (std::vector<std::pair<UINT, int>>{{kButtonId, static_cast<int>(kToClipboard)}}));
}

TEST_F(MenuButtonFixture, DisabledDoesNothingAndWithoutAMenuIsAPlainButton) {
    WindowDriver::MenuAnswer answer({L"To file"});
    button.EnableWindow(FALSE);
    Open("click");
    Open("space");
    EXPECT_TRUE(host.clicks.empty());
    button.EnableWindow(TRUE);
    button.m_hMenu = nullptr;
    Open("click");
    Open("space");
    EXPECT_TRUE(answer.Seen().empty());
    EXPECT_EQ(host.clicks, (std::vector<std::pair<UINT, int>>{{kButtonId, 0}, {kButtonId, 0}}));
    EXPECT_EQ(button.m_nMenuResult, 0);
}

TEST_F(MenuButtonFixture, DefaultClickOutsideTheArrowIsAPlainClick) {
    button.m_bDefaultClick = TRUE;
    {
        WindowDriver::MenuAnswer answer({L"To file"});
        WindowDriver::Click(button.GetSafeHwnd());  // the middle of the button
        EXPECT_TRUE(answer.Seen().empty());
    }
    EXPECT_EQ(host.clicks, (std::vector<std::pair<UINT, int>>{{kButtonId, 0}}));
    // The arrow part still drops the menu down.
    WindowDriver::MenuAnswer answer({L"To file"});
    RECT rc{};
    button.GetClientRect(&rc);
    const LPARAM arrow = MAKELPARAM(rc.right - 3, 2);
    button.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, arrow);
    button.PostMessage(WM_LBUTTONUP, 0, arrow);
    WindowDriver::Pump();
    EXPECT_EQ(button.m_nMenuResult, static_cast<int>(kToFile));
    EXPECT_EQ(host.clicks.size(), 2u);
}

TEST_F(MenuButtonFixture, StaysPressedWhileTheMenuIsOpenOnlyWhenAsked) {
    for (BOOL stay : {FALSE, TRUE}) {
        button.m_bStayPressed = stay;
        UINT stateWhileOpen = 0;
        orv::SetPopupMenuHandler([&](HMENU, HWND owner) {
            stateWhileOpen = static_cast<UINT>(button.SendMessage(BM_GETSTATE));
            ::PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 1);
        });
        Open("click");
        orv::SetPopupMenuHandler(nullptr);
        EXPECT_EQ((stateWhileOpen & BST_PUSHED) != 0, stay != FALSE) << stay;
        EXPECT_EQ(button.SendMessage(BM_GETSTATE) & BST_PUSHED, 0) << stay;
    }
}

// A modal dialog with a menu button (template 320): a chosen command ends it with that id.
class CCommandsDlg : public CDialog {
public:
    CCommandsDlg() : CDialog(320) {}
    CMFCMenuButton button;
    CMenu menu;
    UINT key = 0;  // pressed on the button once the dialog is up

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        EXPECT_TRUE(button.SubclassDlgItem(kButtonId, this));
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, kToFile, L"To &file");
        menu.AppendMenu(MF_STRING, kToClipboard, L"To &clipboard");
        button.m_hMenu = menu.GetSafeHmenu();
        button.SetFocus();
        button.PostMessage(WM_KEYDOWN, key, 1);
        button.PostMessage(WM_KEYUP, key, 1);
        return FALSE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
            EndDialog(button.m_nMenuResult);
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
};

TEST(MenuButtonInADialog, KeysOpenTheMenuInsteadOfMovingOrClosing) {
    for (UINT key : {VK_SPACE, VK_RETURN, VK_DOWN}) {
        WindowDriver::MenuAnswer answer({L"To clipboard"});
        CCommandsDlg dlg;
        dlg.key = key;
        EXPECT_EQ(dlg.DoModal(), static_cast<INT_PTR>(kToClipboard)) << key;
    }
    // Up is still the dialog's: the focus moves on and no menu opens.
    WindowDriver::MenuAnswer answer({L"To file"});
    CCommandsDlg dlg;
    dlg.key = VK_UP;
    WindowDriver::ModalAnswer end([](HWND h) { ::PostMessageW(h, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(answer.Seen().empty());
}

TEST_F(MenuButtonFixture, SizeToContentFitsTheCaptionAndTheArrow) {
    SIZE shortSize = button.SizeToContent(TRUE);
    RECT before{};
    button.GetWindowRect(&before);
    EXPECT_EQ(before.right - before.left, 160);  // only calculated
    button.SetWindowText(L"&Export all the tables");
    SIZE longSize = button.SizeToContent();
    EXPECT_GT(longSize.cx, shortSize.cx + CMFCMenuButton::kArrowWidth);
    EXPECT_GT(longSize.cy, 0);
    RECT after{};
    button.GetWindowRect(&after);
    EXPECT_EQ(after.right - after.left, longSize.cx);
    EXPECT_EQ(after.bottom - after.top, longSize.cy);
    EXPECT_EQ(after.left, before.left);  // it keeps its place
    EXPECT_EQ(after.top, before.top);
}

// How many dark pixels the host's picture shows in `part` (host client coordinates).
int DarkPixelsInPicture(HWND host, RECT part) {
    orvtest::TempDir dir("menubutton");
    const std::filesystem::path file = dir.path() / "host.png";
    if (!orv::PaintWindowToPng(host, file)) return -1;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    orv::LoadedImage image;
    std::string why;
    if (!orv::DecodePngFile(bytes, image, why)) return -1;
    RECT client{};
    ::GetClientRect(host, &client);
    const int x0 = (image.width - static_cast<int>(client.right)) / 2;  // the frame's width
    const int y0 = image.height - static_cast<int>(client.bottom) - x0;  // frame and caption
    int dark = 0;
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x) {
            const std::uint32_t p = image.pixels[static_cast<size_t>((y0 + y) * image.width + x0 + x)];
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 200) ++dark;
        }
    return dark;
}

TEST_F(MenuButtonFixture, TheArrowPartShowsItsArrowDownOrRight) {
    // The button spans 20..180 x 20..46 of the host; its arrow part is the right kArrowWidth.
    const RECT arrowPart{180 - CMFCMenuButton::kArrowWidth + 1, 22, 179, 44};
    EXPECT_GT(DarkPixelsInPicture(host.GetSafeHwnd(), arrowPart), 8);
    button.m_bRightArrow = TRUE;
    EXPECT_GT(DarkPixelsInPicture(host.GetSafeHwnd(), arrowPart), 8);
}

}  // namespace
