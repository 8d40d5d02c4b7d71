// Test helper: a table of messages sent to one control, each with the answer it must get.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "win/winuser.h"

namespace wintest {

struct MessageAnswer {
    const char* what;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT expected;
};

inline void ExpectAnswers(HWND control, std::initializer_list<MessageAnswer> cases) {
    for (const auto& c : cases) EXPECT_EQ(SendMessageW(control, c.msg, c.wParam, c.lParam), c.expected) << c.what;
}

}  // namespace wintest
