// Mouse cursors: the system cursors by id and each thread's current cursor.
#include <gtest/gtest.h>

#include <thread>

#include "base/winerror.h"
#include "win/cursor.h"

namespace {

TEST(SystemCursors, EachIdHasOneHandleAndUnknownIdsNone) {
    const WORD ids[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
    for (WORD id : ids) {
        HCURSOR cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(id));
        ASSERT_NE(cursor, nullptr) << id;
        EXPECT_EQ(cursor, LoadCursorW(nullptr, MAKEINTRESOURCEW(id))) << id;
        EXPECT_EQ(orv::SystemCursorId(cursor), id);
    }
    EXPECT_NE(LoadCursorW(nullptr, IDC_WAIT), LoadCursorW(nullptr, IDC_ARROW));
    const LPCWSTR unknownNames[] = {MAKEINTRESOURCEW(32517), MAKEINTRESOURCEW(1), L"IDC_WAIT"};
    for (LPCWSTR unknown : unknownNames) {
        SetLastError(0);
        EXPECT_EQ(LoadCursorW(nullptr, unknown), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    }
    int local = 0;
    EXPECT_EQ(orv::SystemCursorId(&local), 0);
    EXPECT_EQ(orv::SystemCursorId(nullptr), 0);
}

TEST(ThreadCursor, StartsAsTheArrowAndIsEachThreadsOwn) {
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    HCURSOR otherStart = nullptr, otherAfter = nullptr;
    HCURSOR before = SetCursor(wait);
    std::thread other([&] {
        otherStart = GetCursor();
        SetCursor(nullptr);
        otherAfter = GetCursor();
    });
    other.join();
    EXPECT_EQ(otherStart, arrow);
    EXPECT_EQ(otherAfter, nullptr);
    EXPECT_EQ(GetCursor(), wait);  // the other thread's change stays there
    EXPECT_EQ(SetCursor(before), wait);
    EXPECT_EQ(GetCursor(), before);
}

}  // namespace
