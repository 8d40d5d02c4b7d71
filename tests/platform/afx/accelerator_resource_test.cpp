// Accelerators from the module's resources: a frame made from its resources takes its keys
// from accelerators.txt and a person's keys reach the commands; malformed files are refused
// whole with the line at fault.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "afx/afxwin.h"
#include "base/winerror.h"
#include "module/module.h"
#include "support/window_driver.h"
#include "win/accel.h"

using orvtest::WindowDriver;

namespace {

constexpr UINT kLedgerFrame = 310;
constexpr UINT kResRefresh = 4101, kResAsk = 4102, kResExtra = 4103, kResPost = 4104;

// A frame that records the menu and accelerator commands it gets (id, high word of wParam).
class CLedgerFrame : public CFrameWnd {
public:
    std::vector<std::pair<UINT, UINT>> commands;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (lParam == 0 && LOWORD(wParam) != ID_HELP) {
            commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        }
        return CFrameWnd::OnCommand(wParam, lParam);
    }
};

struct ResourceKeyCase {
    const char* name;
    std::vector<UINT> held;
    UINT vk;     // 0: type `ch`
    wchar_t ch;
    UINT command;  // 0: none
};

void PrintTo(const ResourceKeyCase& c, std::ostream* os) { *os << c.name; }

class AcceleratorsFromResources : public testing::TestWithParam<ResourceKeyCase> {};

TEST_P(AcceleratorsFromResources, PressedKeysReachTheirCommands) {
    const ResourceKeyCase& c = GetParam();
    CLedgerFrame frame;
    ASSERT_TRUE(frame.LoadFrame(kLedgerFrame, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    ASSERT_NE(frame.m_hAccelTable, nullptr);
    CEdit edit;
    RECT er{10, 10, 200, 40};
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, er, &frame, 10));
    edit.SetFocus();
    if (c.vk) WindowDriver::PressWith(c.held, c.vk);
    else WindowDriver::Type(std::wstring(1, c.ch));
    std::vector<std::pair<UINT, UINT>> expected;
    if (c.command) expected.emplace_back(c.command, 1u);
    EXPECT_EQ(frame.commands, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AcceleratorsFromResources,
    testing::Values(ResourceKeyCase{"NamedFunctionKey", {}, VK_F5, 0, kResRefresh},
                    ResourceKeyCase{"CtrlLetter", {VK_CONTROL}, 'N', 0, ID_FILE_NEW},
                    ResourceKeyCase{"ShiftDelete", {VK_SHIFT}, VK_DELETE, 0, ID_EDIT_CLEAR},
                    ResourceKeyCase{"DeleteWithoutShiftIsNoCommand", {}, VK_DELETE, 0, 0},
                    ResourceKeyCase{"TypedCharacter", {}, 0, L'?', kResAsk},
                    ResourceKeyCase{"AltLowerCaseLetterIsItsKey", {VK_MENU}, 'X', 0, kResExtra},
                    ResourceKeyCase{"KeyOfAnotherTableIsNoCommand", {}, VK_F2, 0, 0}),
    [](const testing::TestParamInfo<ResourceKeyCase>& info) { return std::string(info.param.name); });

TEST(AcceleratorsFromResources, FrameTakesCaptionMenuAndTableOfItsId) {
    CLedgerFrame frame;
    ASSERT_TRUE(frame.LoadFrame(kLedgerFrame));
    CString title;
    frame.GetWindowText(title);
    EXPECT_EQ(title, CString(L"Ledger frame"));
    ASSERT_NE(frame.m_hMenuDefault, nullptr);
    EXPECT_EQ(::GetMenu(frame.GetSafeHwnd()), frame.m_hMenuDefault);
    EXPECT_EQ(::GetMenuItemID(::GetSubMenu(frame.m_hMenuDefault, 0), 0), static_cast<UINT>(ID_FILE_NEW));
    EXPECT_EQ(::CopyAcceleratorTableW(frame.m_hAccelTable, nullptr, 0), 5);
    EXPECT_FALSE(frame.LoadAccelTable(MAKEINTRESOURCEW(311)));  // the frame has its table
    EXPECT_FALSE(frame.LoadFrame(kLedgerFrame));                 // and its window
}

TEST(AcceleratorsFromResources, EachLoadIsATableOfItsOwnAndUnknownIdsHaveNone) {
    HINSTANCE module = orv::ThisModuleHandle();
    HACCEL first = ::LoadAccelerators(module, MAKEINTRESOURCEW(311));
    HACCEL second = ::LoadAccelerators(module, MAKEINTRESOURCEW(311));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(::DestroyAcceleratorTable(first));
    ACCEL entry{};
    ASSERT_EQ(::CopyAcceleratorTableW(second, &entry, 1), 1);
    EXPECT_EQ(entry.key, VK_F2);
    EXPECT_EQ(entry.cmd, kResPost);
    EXPECT_EQ(entry.fVirt, FVIRTKEY);
    EXPECT_TRUE(::DestroyAcceleratorTable(second));
    ::SetLastError(0);
    EXPECT_EQ(::LoadAccelerators(module, MAKEINTRESOURCEW(4711)), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(::LoadAccelerators(module, L"NAMED"), nullptr);
}

TEST(AcceleratorFile, KeysFlagsAndCommandsAreReadAsWritten) {
    const std::string text =
        "\xEF\xBB\xBF# keys\n"
        "accelerators 7\n"
        "  key \"n\" 5 virtkey\n"
        "  key \"?\" 6\n"
        "  key VK_F12 0xE103 ctrl shift\n"
        "  key VK_NUMPAD7 8 alt noinvert\n"
        "  key 0x41 9 alt\n"
        "  key 113 10 virtkey\n"
        "end\n";
    std::map<UINT, std::vector<ACCEL>> tables;
    std::string error;
    ASSERT_TRUE(orv::ParseAcceleratorTables(text, tables, error)) << error;
    ASSERT_EQ(tables.count(7), 1u);
    const std::vector<ACCEL>& t = tables[7];
    ASSERT_EQ(t.size(), 6u);
    auto same = [](const ACCEL& a, BYTE flags, WORD key, WORD cmd) {
        return a.fVirt == flags && a.key == key && a.cmd == cmd;
    };
    EXPECT_TRUE(same(t[0], FVIRTKEY, 'N', 5));
    EXPECT_TRUE(same(t[1], 0, '?', 6));
    EXPECT_TRUE(same(t[2], FVIRTKEY | FCONTROL | FSHIFT, VK_F12, ID_FILE_SAVE));
    EXPECT_TRUE(same(t[3], FVIRTKEY | FALT | FNOINVERT, VK_NUMPAD0 + 7, 8));
    EXPECT_TRUE(same(t[4], FALT, 'A', 9));
    EXPECT_TRUE(same(t[5], FVIRTKEY, VK_F2, 10));
}

struct MalformedAccelCase {
    const char* name;
    const char* text;
    const char* error;  // the start of the message
};

void PrintTo(const MalformedAccelCase& c, std::ostream* os) { *os << c.name; }

class MalformedAcceleratorFile : public testing::TestWithParam<MalformedAccelCase> {};

TEST_P(MalformedAcceleratorFile, IsRefusedWholeNamingTheLine) {
    const MalformedAccelCase& c = GetParam();
    // A good table before the fault is refused with it.
    std::string text = std::string("accelerators 1\n  key VK_F1 1\nend\n") + c.text;
    std::map<UINT, std::vector<ACCEL>> tables{{99, {ACCEL{FVIRTKEY, VK_F10, 9}}}};
    std::string error;
    EXPECT_FALSE(orv::ParseAcceleratorTables(text, tables, error));
    EXPECT_TRUE(tables.empty());
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedAcceleratorFile,
    testing::Values(
        MalformedAccelCase{"KeyOutsideATable", "key VK_F5 1\n", "line 4: key outside accelerators"},
        MalformedAccelCase{"UnknownStatement", "accelerator 2\n", "line 4: unknown statement 'accelerator'"},
        MalformedAccelCase{"TableGivenTwice", "accelerators 1\n  key VK_F2 2\nend\n",
                           "line 4: accelerators 1 given twice"},
        MalformedAccelCase{"TableWithoutKeys", "accelerators 2\nend\n", "line 5: accelerators 2 has no keys"},
        MalformedAccelCase{"TableWithoutEnd", "accelerators 2\n  key VK_F2 2", "line 5: accelerators 2 has no 'end'"},
        MalformedAccelCase{"NestedTable", "accelerators 2\naccelerators 3\n", "line 5: accelerators inside"},
        MalformedAccelCase{"EndWithoutTable", "end\n", "line 4: 'end' without accelerators"},
        MalformedAccelCase{"UnknownKeyName", "accelerators 2\n  key VK_F25 2\nend\n", "line 5: unknown key 'VK_F25'"},
        MalformedAccelCase{"TwoCharacters", "accelerators 2\n  key \"AB\" 2\nend\n",
                           "line 5: a quoted key is one character"},
        MalformedAccelCase{"CtrlOnACharacter", "accelerators 2\n  key \"N\" 2 ctrl\nend\n",
                           "line 5: ctrl and shift need a virtual key"},
        MalformedAccelCase{"VirtualKeyNotALetter", "accelerators 2\n  key \"?\" 2 virtkey\nend\n",
                           "line 5: a quoted virtual key is a letter or a digit"},
        MalformedAccelCase{"VirtualKeyNumberTooBig", "accelerators 2\n  key 0x100 2 virtkey\nend\n",
                           "line 5: bad key '0x100'"},
        MalformedAccelCase{"CommandOutOfRange", "accelerators 2\n  key VK_F2 70000\nend\n",
                           "line 5: bad command id '70000'"},
        MalformedAccelCase{"UnknownFlag", "accelerators 2\n  key VK_F2 2 fast\nend\n", "line 5: unknown flag 'fast'"},
        MalformedAccelCase{"FlagTwice", "accelerators 2\n  key VK_F2 2 alt alt\nend\n",
                           "line 5: flag 'alt' given twice"},
        MalformedAccelCase{"MissingCommand", "accelerators 2\n  key VK_F2\nend\n", "line 5: expected: key <key>"},
        MalformedAccelCase{"UnterminatedText", "accelerators 2\n  key \"N 2\nend\n", "line 5: "}),
    [](const testing::TestParamInfo<MalformedAccelCase>& info) { return std::string(info.param.name); });

}  // namespace
