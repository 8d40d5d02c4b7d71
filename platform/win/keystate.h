// Key state. Headless: no keyboard; the state of each virtual key is what tests (or the
// layer itself) set with orv::SetKeyStateForTest, process-wide.
//
// Contract: GetKeyState and GetAsyncKeyState return a SHORT whose high bit (0x8000, the
// value is negative) is set while the key is down; GetKeyState's low bit is the toggle
// state. Unknown keys are up. VK_SHIFT/VK_CONTROL/VK_MENU are also down when their left or
// right key is.
#pragma once

#include "base/wintypes.h"

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F10 0x79
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

ORV_PLATFORM_API SHORT GetKeyState(int virtualKey);
ORV_PLATFORM_API SHORT GetAsyncKeyState(int virtualKey);

namespace orv {
// Sets a key down or up (and its toggle state), for every thread of the process.
ORV_PLATFORM_API void SetKeyStateForTest(int virtualKey, bool down, bool toggled = false);
// Puts every key up again.
ORV_PLATFORM_API void ResetKeyStateForTest();
}  // namespace orv
