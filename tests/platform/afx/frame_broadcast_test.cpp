// What a frame passes on to the windows inside it: the system colour change and the initial
// update reach every descendant that has a window object of its own, parents first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afxwin.h"

namespace {

// A window object that logs the messages it gets, by name.
class CLoggingWnd : public CWnd {
public:
    CLoggingWnd(std::vector<std::wstring>& log, const wchar_t* name) : m_log(log), m_name(name) {}

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        if (message == WM_SYSCOLORCHANGE) m_log.push_back(m_name + L":colours");
        if (message == WM_INITIALUPDATE) m_log.push_back(m_name + L":update");
        return CWnd::OnWndMsg(message, wParam, lParam, pResult);
    }

private:
    std::vector<std::wstring>& m_log;
    std::wstring m_name;
};

// A frame holding a view with an inner control and a plain control (no window object).
struct FrameWithViews {
    FrameWithViews() : view(log, L"view"), inner(log, L"inner"), second(log, L"second") {
        RECT rc{0, 0, 300, 200};
        EXPECT_TRUE(frame.Create(nullptr, L"Frame", WS_OVERLAPPEDWINDOW, rc));
        EXPECT_TRUE(view.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rc, &frame, 1));
        EXPECT_TRUE(inner.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rc, &view, 2));
        plain = ::CreateWindowExW(0, L"Button", L"plain", WS_CHILD, 0, 0, 10, 10, frame.GetSafeHwnd(),
                                  reinterpret_cast<HMENU>(3), nullptr, nullptr);
        EXPECT_TRUE(second.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rc, &frame, 4));
    }
    std::vector<std::wstring> log;
    CFrameWnd frame;
    CLoggingWnd view, inner, second;
    HWND plain = nullptr;
};

TEST(FrameBroadcast, SystemColourChangeReachesTheWindowObjectsInside) {
    FrameWithViews f;
    f.frame.SendMessage(WM_SYSCOLORCHANGE);
    EXPECT_EQ(f.log, (std::vector<std::wstring>{L"view:colours", L"inner:colours", L"second:colours"}));
    EXPECT_TRUE(::IsWindow(f.plain));
}

TEST(FrameBroadcast, InitialUpdateReachesTheViewsAndShowsTheFrame) {
    FrameWithViews f;
    ASSERT_FALSE(f.frame.IsWindowVisible());
    f.frame.InitialUpdateFrame(nullptr, FALSE);
    EXPECT_EQ(f.log, (std::vector<std::wstring>{L"view:update", L"inner:update", L"second:update"}));
    EXPECT_FALSE(f.frame.IsWindowVisible());
    f.log.clear();
    f.frame.InitialUpdateFrame(nullptr, TRUE);
    EXPECT_EQ(f.log.size(), 3u);
    EXPECT_TRUE(f.frame.IsWindowVisible());
}

TEST(FrameBroadcast, ShallowSendReachesOnlyTheDirectChildren) {
    FrameWithViews f;
    f.frame.SendMessageToDescendants(WM_SYSCOLORCHANGE, 0, 0, FALSE, FALSE);
    EXPECT_EQ(f.log, (std::vector<std::wstring>{L"view:colours", L"second:colours"}));
}

}  // namespace
