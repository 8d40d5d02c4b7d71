// Buttons and statics as a person clicks them: check states, radio groups, images and the
// notifications the parent receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_parent.h"
#include "win/keystate.h"

using wintest::ControlParent;

namespace {

struct ButtonClickCase {
    const char* name;
    DWORD style;
    std::vector<UINT> checksAfterEachClick;
};

void PrintTo(const ButtonClickCase& c, std::ostream* os) { *os << c.name; }

class ButtonClicks : public testing::TestWithParam<ButtonClickCase> {};

TEST_P(ButtonClicks, ChangeTheCheckAndNotifyClicked) {
    const ButtonClickCase& c = GetParam();
    ControlParent parent;
    HWND button = parent.Make(L"Button", c.style, 7);
    for (std::size_t i = 0; i < c.checksAfterEachClick.size(); ++i) {
        parent.commands.clear();
        SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(button, WM_LBUTTONUP, 0, 0);
        EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), c.checksAfterEachClick[i]) << "click " << i;
        EXPECT_EQ(parent.commands, (std::vector<ControlParent::Command>{{7, BN_CLICKED}}));
    }
    EXPECT_EQ(GetFocus(), button);  // the button-down took the focus
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonClicks,
    testing::Values(ButtonClickCase{"Push", BS_PUSHBUTTON, {0, 0}},
                    ButtonClickCase{"AutoCheckBox", BS_AUTOCHECKBOX, {1, 0, 1}},
                    ButtonClickCase{"AutoThreeState", BS_AUTO3STATE, {1, 2, 0}},
                    ButtonClickCase{"PlainCheckBoxLeavesTheCheckToItsOwner", BS_CHECKBOX, {0, 0}},
                    ButtonClickCase{"AutoRadioStaysChecked", BS_AUTORADIOBUTTON, {1, 1}}),
    [](const testing::TestParamInfo<ButtonClickCase>& info) { return std::string(info.param.name); });

TEST(ButtonControl, AutoRadioClickUnchecksTheOthersOfItsGroupOnly) {
    ControlParent parent;
    HWND a1 = parent.Make(L"Button", BS_AUTORADIOBUTTON | WS_GROUP, 1);
    HWND a2 = parent.Make(L"Button", BS_AUTORADIOBUTTON, 2);
    HWND a3 = parent.Make(L"Button", BS_AUTORADIOBUTTON, 3);
    HWND b1 = parent.Make(L"Button", BS_AUTORADIOBUTTON | WS_GROUP, 4);
    SendMessageW(a1, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(b1, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(a3, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(a1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(a2, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(a3, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(b1, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(parent.commands, (std::vector<ControlParent::Command>{{3, BN_CLICKED}}));
    EXPECT_EQ(GetFocus(), nullptr);  // BM_CLICK does not move the focus
}

TEST(ButtonControl, DisabledButtonsAndGroupBoxesTakeNoClick) {
    ControlParent parent;
    HWND check = parent.Make(L"Button", BS_AUTOCHECKBOX | WS_DISABLED, 1);
    HWND group = parent.Make(L"Button", BS_GROUPBOX, 2);
    for (HWND h : {check, group}) {
        SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(h, WM_LBUTTONUP, 0, 0);
        SendMessageW(h, BM_CLICK, 0, 0);
    }
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(parent.commands.empty());
    EXPECT_EQ(SendMessageW(group, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST(ButtonControl, SpaceClicksDoubleClickNotifiesRadioAndNotifyButtons) {
    ControlParent parent;
    HWND push = parent.Make(L"Button", BS_PUSHBUTTON, 1);
    HWND radio = parent.Make(L"Button", BS_RADIOBUTTON, 2);
    HWND notify = parent.Make(L"Button", BS_PUSHBUTTON | BS_NOTIFY, 3);
    SetFocus(push);
    SendMessageW(push, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(SendMessageW(push, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
    SendMessageW(push, WM_KEYUP, VK_SPACE, 0);
    // A push button takes a double click as a second click; the others tell the parent.
    SendMessageW(push, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    SendMessageW(push, WM_LBUTTONUP, 0, 0);
    SendMessageW(radio, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    parent.commands.erase(parent.commands.begin() + 2, parent.commands.end());  // keep the push button's
    SendMessageW(notify, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    EXPECT_EQ(parent.commands, (std::vector<ControlParent::Command>{{1, BN_CLICKED}, {1, BN_CLICKED},
                                                                   {3, BN_DOUBLECLICKED}}));
}

TEST(ButtonControl, SetCheckStyleAndImages) {
    ControlParent parent;
    HWND push = parent.Make(L"Button", BS_PUSHBUTTON, 1);
    HWND check = parent.Make(L"Button", BS_AUTOCHECKBOX, 2);
    HWND three = parent.Make(L"Button", BS_3STATE, 3);
    SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);  // push buttons have no check
    SendMessageW(check, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);  // two states only
    SendMessageW(three, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageW(three, BM_GETCHECK, 0, 0), BST_INDETERMINATE);

    EXPECT_EQ(SendMessageW(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    SendMessageW(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessageW(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_TRUE(GetWindowLongPtrW(push, GWL_STYLE) & WS_CHILD);  // only the type bits changed

    auto icon = reinterpret_cast<LPARAM>(&parent);
    auto bitmap = reinterpret_cast<LPARAM>(&icon);
    EXPECT_EQ(SendMessageW(push, BM_SETIMAGE, IMAGE_ICON, icon), 0);
    EXPECT_EQ(SendMessageW(push, BM_SETIMAGE, IMAGE_BITMAP, bitmap), 0);
    EXPECT_EQ(SendMessageW(push, BM_GETIMAGE, IMAGE_ICON, 0), icon);
    EXPECT_EQ(SendMessageW(push, BM_SETIMAGE, IMAGE_ICON, 0), icon);
    EXPECT_EQ(SendMessageW(push, BM_GETIMAGE, IMAGE_BITMAP, 0), bitmap);
}

TEST(StaticControl, KeepsItsImagesAndNotifiesClicksWhenAsked) {
    ControlParent parent;
    HWND label = parent.Make(L"Static", SS_ICON, 1);
    HWND notify = parent.Make(L"Static", SS_NOTIFY, 2);
    auto icon = reinterpret_cast<WPARAM>(&parent);
    EXPECT_EQ(SendMessageW(label, STM_SETICON, icon, 0), 0);
    EXPECT_EQ(SendMessageW(label, STM_GETICON, 0, 0), static_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessageW(label, STM_GETIMAGE, IMAGE_ICON, 0), static_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessageW(label, STM_SETIMAGE, IMAGE_ICON, 0), static_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessageW(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    SendMessageW(label, WM_LBUTTONUP, 0, 0);
    SendMessageW(notify, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(parent.commands, (std::vector<ControlParent::Command>{{2, STN_CLICKED}}));
}

}  // namespace

// The menu key released on a button asks for a context menu at no point; the button shows
// none and leaves it to its parent. Other key releases ask for nothing.
TEST(ButtonControl, TheMenuKeyAsksTheParentForAContextMenuAtNoPoint) {
    std::vector<std::pair<HWND, LPARAM>> asked;
    wintest::Handler handler = [&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_CONTEXTMENU) asked.emplace_back(reinterpret_cast<HWND>(wp), lp);
        return DefWindowProcW(h, msg, wp, lp);
    };
    HWND parent = wintest::CreateHandlerWindow(&handler, nullptr, WS_OVERLAPPEDWINDOW, 0, L"Menu key");
    HWND button = CreateWindowExW(0, L"Button", L"B", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(4)), nullptr, nullptr);
    SendMessageW(button, WM_KEYUP, VK_RETURN, 0);
    EXPECT_TRUE(asked.empty());
    SendMessageW(button, WM_KEYUP, VK_APPS, 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, button);
    EXPECT_EQ(asked[0].second, MAKELPARAM(-1, -1));
    DestroyWindow(parent);
}
