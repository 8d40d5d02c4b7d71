// The range controls through their value interface: the position as a number or as the
// leading number of a text, on a scroll bar and on a track bar made by the factory, the
// keys a person presses on them, the prompt on focus and no context menu of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "afx/frame.h"
#include "framework/controls/sliders.h"
#include "framework/core/objectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/views/mainview.h"
#include "control_test_util.h"
#include "support/window_driver.h"
#include "win/keystate.h"

namespace sliderstest {

using orvtest::WindowDriver;

constexpr int kBarId = 301, kEditId = 302;

struct Kind {
    const char* name;
    CBaseSlider* (CObjectFactory::*create)();
    DWORD style;
};

const Kind kKinds[] = {
    {"scroll bar", &CObjectFactory::CreateScrollBar, SBS_HORZ},
    {"track bar", &CObjectFactory::CreateSlider, TBS_HORZ},
};

class SlidersTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_frame.created);
        orv::afx::DialogTemplate t;
        t.caption = L"Range";
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.place = {10, 10, 200, 80, true};
        t.controls = {orv::afx::DialogControl{L"Edit", kEditId, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0,
                                              {7, 40, 90, 14, true}}};
        ASSERT_TRUE(m_dialog.CreateIndirect(t, &m_frame.main));
    }
    void TearDown() override { m_dialog.DestroyWindow(); }
    // A control of that kind from the factory, its window made in the dialog, range -10..100.
    std::unique_ptr<CBaseSlider> Make(const Kind& kind) {
        std::unique_ptr<CBaseSlider> slider((m_app->GetObjectFactory()->*kind.create)());
        const RECT rect{10, 10, 160, 30};
        if (!slider || !slider->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind.style, rect, &m_dialog, kBarId))
            return nullptr;
        slider->SetRange(-10, 100, FALSE);
        return slider;
    }

    controltest::AppWithStatusBar<> m_frame{L"SlidersTest"};
    COVApp* m_app = m_frame.app.get();
    CStatusBar& m_bar = m_frame.bar;
    CDialog m_dialog;
};

TEST_F(SlidersTest, ValueTextTakesTheLeadingNumberAndGivesThePosition) {
    struct Case {
        const wchar_t* text;
        int wantPos;
        const wchar_t* wantText;
    } cases[] = {
        {L"12abc", 12, L"12"}, {L"", 0, L"0"},        {L"-5", -5, L"-5"},     {L"  7 apples", 7, L"7"},
        {L"abc", 0, L"0"},     {L"+3", 3, L"3"},      {L"99999999999", 100, L"100"},
    };
    for (const Kind& kind : kKinds) {
        std::unique_ptr<CBaseSlider> slider = Make(kind);
        ASSERT_NE(slider, nullptr) << kind.name;
        int low = 0, high = 0;
        slider->GetRange(&low, &high);
        EXPECT_EQ(low, -10) << kind.name;
        EXPECT_EQ(high, 100) << kind.name;
        for (const Case& c : cases) {
            slider->SetValue(50);
            EXPECT_TRUE(slider->SetValueText(c.text)) << kind.name;
            int value = 1234;
            EXPECT_TRUE(slider->GetValue(&value));
            EXPECT_EQ(value, c.wantPos) << kind.name << " " << CString(c.text).GetString();
            CString text;
            EXPECT_TRUE(slider->GetValueText(text));
            EXPECT_EQ(text, CString(c.wantText)) << kind.name;
        }
        slider->GetWnd()->DestroyWindow();
    }
}

// Without a window the position reads 0 and setting it changes nothing.
TEST_F(SlidersTest, WithoutAWindowThePositionIsZero) {
    for (const Kind& kind : kKinds) {
        std::unique_ptr<CBaseSlider> slider((m_app->GetObjectFactory()->*kind.create)());
        ASSERT_NE(slider, nullptr);
        EXPECT_TRUE(slider->SetValueText(L"42"));
        CString text;
        EXPECT_TRUE(slider->GetValueText(text));
        EXPECT_EQ(text, CString(L"0")) << kind.name;
        EXPECT_EQ(slider->GetWnd()->GetSafeHwnd(), nullptr);
    }
}

// A person's keys: the track bar moves itself, the scroll bar leaves it to its owner. The
// prompt stands while the control has the focus; a right click opens no menu of its own.
TEST_F(SlidersTest, KeysPromptAndNoContextMenu) {
    struct Case {
        const Kind& kind;
        int wantAfterRight;
    } cases[] = {{kKinds[0], 20}, {kKinds[1], 21}};
    for (const Case& c : cases) {
        std::unique_ptr<CBaseSlider> slider = Make(c.kind);
        ASSERT_NE(slider, nullptr);
        slider->SetPromptText(L"Moves the mark");
        slider->SetContextMenuId(9301);
        EXPECT_EQ(slider->GetToolTip(), nullptr) << c.kind.name;  // the switch is off
        slider->SetValue(20);
        HWND bar = slider->GetWnd()->GetSafeHwnd();
        ::SetFocus(bar);
        EXPECT_EQ(m_bar.GetPaneText(0), CString(L"Moves the mark")) << c.kind.name;
        WindowDriver::Press(VK_RIGHT);
        EXPECT_EQ(slider->GetPos(), c.wantAfterRight) << c.kind.name;
        bool opened = false;
        orv::SetPopupMenuHandler([&](HMENU, HWND owner) {
            opened = true;
            ::PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 1);
        });
        WindowDriver::RightClick(bar);
        WindowDriver::Press(VK_APPS);
        orv::SetPopupMenuHandler(nullptr);
        EXPECT_FALSE(opened) << c.kind.name;
        ::SetFocus(::GetDlgItem(m_dialog.GetSafeHwnd(), kEditId));
        EXPECT_EQ(m_bar.GetPaneText(0), CString()) << c.kind.name;
        slider->GetWnd()->DestroyWindow();
    }
}

}  // namespace sliderstest
