// Accelerators: keys a person presses in a frame's window reach the frame's command handlers
// through its table; the multiple-document keys close and cycle the frame's children.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "afx/afxwin.h"
#include "support/window_driver.h"
#include "win/accel.h"

using orvtest::WindowDriver;

namespace {

constexpr UINT kCmdNew = 4001, kCmdSaveAll = 4002, kCmdRefresh = 4003, kCmdExtra = 4004, kCmdAsk = 4005;

// A frame that records the commands it gets (id and the high word of wParam).
class CAccelFrame : public CFrameWnd {
public:
    std::vector<std::pair<UINT, UINT>> commands;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (lParam == 0 && LOWORD(wParam) >= kCmdNew && LOWORD(wParam) <= kCmdAsk) {
            commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        }
        return CFrameWnd::OnCommand(wParam, lParam);
    }
};

const ACCEL kAccelEntries[] = {
    {FVIRTKEY | FCONTROL, 'N', kCmdNew},
    {FVIRTKEY | FCONTROL | FSHIFT, 'S', kCmdSaveAll},
    {FVIRTKEY, VK_F5, kCmdRefresh},
    {FVIRTKEY | FALT, 'X', kCmdExtra},
    {0, '?', kCmdAsk},
};

struct AccelKeyCase {
    const char* name;
    std::vector<UINT> held;
    UINT vk;  // 0: type the character `ch` instead
    wchar_t ch;
    UINT command;  // 0: none
    const wchar_t* text;  // the edit's text afterwards
};

void PrintTo(const AccelKeyCase& c, std::ostream* os) { *os << c.name; }

class FrameAccelerators : public testing::TestWithParam<AccelKeyCase> {};

TEST_P(FrameAccelerators, KeysOfTheTableReachTheCommandHandler) {
    const AccelKeyCase& c = GetParam();
    CAccelFrame frame;
    RECT rc{0, 0, 400, 300};
    ASSERT_TRUE(frame.Create(nullptr, L"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rc));
    frame.m_hAccelTable = CreateAcceleratorTable(kAccelEntries, static_cast<int>(std::size(kAccelEntries)));
    ASSERT_NE(frame.m_hAccelTable, nullptr);
    CEdit edit;
    RECT er{10, 10, 200, 40};
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, er, &frame, 10));
    edit.SetFocus();
    if (c.vk) {
        WindowDriver::PressWith(c.held, c.vk);
    } else {
        WindowDriver::Type(std::wstring(1, c.ch));
    }
    std::vector<std::pair<UINT, UINT>> expected;
    if (c.command) expected.emplace_back(c.command, 1u);
    EXPECT_EQ(frame.commands, expected);
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(std::wstring(text.GetString()), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameAccelerators,
    testing::Values(AccelKeyCase{"CtrlKey", {VK_CONTROL}, 'N', 0, kCmdNew, L""},
                    AccelKeyCase{"CtrlShiftKey", {VK_CONTROL, VK_SHIFT}, 'S', 0, kCmdSaveAll, L""},
                    AccelKeyCase{"ExtraShiftDoesNotMatch", {VK_CONTROL, VK_SHIFT}, 'N', 0, 0, L""},
                    AccelKeyCase{"MissingShiftDoesNotMatch", {VK_CONTROL}, 'S', 0, 0, L""},
                    AccelKeyCase{"PlainFunctionKey", {}, VK_F5, 0, kCmdRefresh, L""},
                    AccelKeyCase{"TheLetterAloneIsTyped", {}, 'N', 0, 0, L"n"},
                    AccelKeyCase{"CtrlFunctionKeyDoesNotMatch", {VK_CONTROL}, VK_F5, 0, 0, L""},
                    AccelKeyCase{"AltKey", {VK_MENU}, 'X', 0, kCmdExtra, L""},
                    AccelKeyCase{"CharacterIsTakenBeforeTheEdit", {}, 0, L'?', kCmdAsk, L""},
                    AccelKeyCase{"OtherCharactersReachTheEdit", {}, 0, L'n', 0, L"n"}),
    [](const testing::TestParamInfo<AccelKeyCase>& info) { return std::string(info.param.name); });

TEST(AcceleratorTable, CopiesItsEntriesAndIsGoneOnceDestroyed) {
    HACCEL table = CreateAcceleratorTable(kAccelEntries, 3);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 3);
    ACCEL copy[5] = {};
    EXPECT_EQ(CopyAcceleratorTableW(table, copy, 2), 2);
    EXPECT_EQ(copy[1].cmd, kCmdSaveAll);
    EXPECT_EQ(copy[1].fVirt, FVIRTKEY | FCONTROL | FSHIFT);
    EXPECT_EQ(copy[2].cmd, 0);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    EXPECT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 0);
    EXPECT_EQ(CreateAcceleratorTable(kAccelEntries, 0), nullptr);
    MSG msg{};
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_F5;
    EXPECT_EQ(TranslateAccelerator(nullptr, table, &msg), 0);
}

TEST(AcceleratorTable, DisabledWindowTakesNoCommand) {
    CAccelFrame frame;
    RECT rc{0, 0, 400, 300};
    ASSERT_TRUE(frame.Create(nullptr, L"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rc));
    frame.m_hAccelTable = CreateAcceleratorTable(kAccelEntries, static_cast<int>(std::size(kAccelEntries)));
    frame.EnableWindow(FALSE);
    MSG msg{frame.GetSafeHwnd(), WM_KEYDOWN, VK_F5, 1, 0, {}};
    EXPECT_EQ(TranslateAccelerator(frame.GetSafeHwnd(), frame.m_hAccelTable, &msg), 0);
    EXPECT_TRUE(frame.commands.empty());
}

// Three children of a frame, created in order (the last one active).
struct MdiThree {
    MdiThree() {
        RECT rc{0, 0, 500, 400};
        EXPECT_TRUE(frame.Create(nullptr, L"MDI", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rc));
        const wchar_t* names[] = {L"a", L"b", L"c"};
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(children[i].Create(nullptr, names[i], WS_VISIBLE, rc, &frame));
        frame.SetFocus();
    }
    std::wstring Active() {
        CMDIChildWnd* active = frame.MDIGetActive();
        if (!active) return L"";
        CString text;
        active->GetWindowText(text);
        return text.GetString();
    }
    CMDIFrameWnd frame;
    CMDIChildWnd children[3];
};

TEST(MdiSystemKeys, CtrlF6CyclesCtrlShiftF6GoesBackCtrlF4Closes) {
    MdiThree mdi;
    ASSERT_EQ(mdi.Active(), L"c");
    std::vector<std::wstring> seen;
    for (int i = 0; i < 3; ++i) {
        WindowDriver::PressWith({VK_CONTROL}, VK_F6);
        seen.push_back(mdi.Active());
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"b", L"a", L"c"}));
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        WindowDriver::PressWith({VK_CONTROL, VK_SHIFT}, VK_F6);
        seen.push_back(mdi.Active());
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"a", L"b", L"c"}));
    WindowDriver::PressWith({}, VK_F6);  // without Ctrl nothing happens
    EXPECT_EQ(mdi.Active(), L"c");

    WindowDriver::PressWith({VK_CONTROL}, VK_F4);
    EXPECT_FALSE(IsWindow(mdi.children[2].GetSafeHwnd()));
    EXPECT_EQ(mdi.Active(), L"b");
    WindowDriver::PressWith({VK_CONTROL}, VK_F4);
    WindowDriver::PressWith({VK_CONTROL}, VK_F4);
    EXPECT_EQ(mdi.Active(), L"");
    WindowDriver::PressWith({VK_CONTROL}, VK_F4);  // no child left: nothing to close
    EXPECT_TRUE(IsWindow(mdi.frame.GetSafeHwnd()));
}

}  // namespace
