// Help: requests are recorded (there is no viewer); the frame's help command asks the focus
// window and its parents, and its help mode turns the next click into the help of the window
// clicked, as a person uses them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "support/window_driver.h"
#include "ui/help.h"

using orvtest::WindowDriver;

namespace {

class HelpSinkReset {
public:
    HelpSinkReset() { orv::HelpSink::Reset(); }
    ~HelpSinkReset() { orv::HelpSink::Reset(); }
    HelpSinkReset(const HelpSinkReset&) = delete;
    HelpSinkReset& operator=(const HelpSinkReset&) = delete;
};

// A window with a help id: it answers WM_HELPHITTEST with 0x20000 + id and WM_COMMANDHELP by
// asking for that context (nothing without an id), and counts the clicks it gets.
class CHelpAwareWnd : public CWnd {
public:
    explicit CHelpAwareWnd(UINT helpId) : m_helpId(helpId) {}
    UINT m_helpId;
    int m_clicks = 0;

protected:
    LRESULT OnHelpHitTest(WPARAM, LPARAM) { return m_helpId ? 0x20000 + m_helpId : 0; }
    LRESULT OnCommandHelp(WPARAM, LPARAM lParam) {
        if (lParam != 0 || m_helpId == 0) return FALSE;
        AfxGetApp()->WinHelp(0x20000 + m_helpId, HELP_CONTEXT);
        return TRUE;
    }
    LRESULT OnButtonDown(WPARAM, LPARAM) {
        ++m_clicks;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHelpAwareWnd, CWnd)
ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_MESSAGE(WM_LBUTTONDOWN, OnButtonDown)
END_MESSAGE_MAP()

// A frame holding an outer window (help id `outerId`) with an inner one (`innerId`).
struct HelpFrame {
    HelpFrame(UINT outerId, UINT innerId) : outer(outerId), inner(innerId) {
        RECT rc{0, 0, 400, 300};
        EXPECT_TRUE(frame.Create(nullptr, L"Help frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rc));
        RECT part{10, 10, 300, 200};
        EXPECT_TRUE(outer.Create(nullptr, L"outer", WS_CHILD | WS_VISIBLE, part, &frame, 100));
        RECT small{5, 5, 100, 50};
        EXPECT_TRUE(inner.Create(nullptr, L"inner", WS_CHILD | WS_VISIBLE, small, &outer, 101));
    }
    CFrameWnd frame;
    CHelpAwareWnd outer;
    CHelpAwareWnd inner;
};

TEST(HelpRequests, AreRecordedWithWindowFileCommandAndData) {
    HelpSinkReset reset;
    HWND window = reinterpret_cast<HWND>(0x77);
    EXPECT_TRUE(WinHelpW(window, L"/opt/orvantis/HOOKWELL.CHM", HELP_CONTEXT, 447));
    EXPECT_TRUE(WinHelp(nullptr, nullptr, HELP_FINDER, 0));
    AfxGetApp()->WinHelp(0, HELP_QUIT);
    auto requests = orv::HelpSink::Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].window, window);
    EXPECT_EQ(requests[0].file, L"/opt/orvantis/HOOKWELL.CHM");
    EXPECT_EQ(requests[0].command, HELP_CONTEXT);
    EXPECT_EQ(requests[0].data, 447u);
    EXPECT_EQ(requests[1].file, L"");
    EXPECT_EQ(requests[1].command, HELP_FINDER);
    EXPECT_EQ(requests[2].file, std::wstring(AfxGetApp()->m_pszHelpFilePath));
    EXPECT_EQ(requests[2].command, HELP_QUIT);
    EXPECT_EQ(orv::HelpSink::RequestCount(), 3u);
}

struct HelpCommandCase {
    const char* name;
    UINT outerId, innerId;
    bool focusInner;  // else the frame has the focus
    UINT command;
    ULONG_PTR data;
};

void PrintTo(const HelpCommandCase& c, std::ostream* os) { *os << c.name; }

class FrameHelpCommand : public testing::TestWithParam<HelpCommandCase> {};

TEST_P(FrameHelpCommand, AsksTheFocusAndItsParentsThenTheContents) {
    const HelpCommandCase& c = GetParam();
    HelpSinkReset reset;
    HelpFrame f(c.outerId, c.innerId);
    if (c.focusInner) f.inner.SetFocus();
    else f.frame.SetFocus();
    f.frame.SendMessage(WM_COMMAND, ID_HELP, 0);
    auto requests = orv::HelpSink::Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].command, c.command);
    EXPECT_EQ(requests[0].data, c.data);
    EXPECT_EQ(requests[0].file, std::wstring(AfxGetApp()->m_pszHelpFilePath));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameHelpCommand,
    testing::Values(HelpCommandCase{"TheFocusWindowAnswers", 666, 447, true, HELP_CONTEXT, 0x20000 + 447},
                    HelpCommandCase{"ItsParentAnswers", 666, 0, true, HELP_CONTEXT, 0x20000 + 666},
                    HelpCommandCase{"NobodyAnswersTheContentsOpen", 0, 0, true, HELP_FINDER, 0},
                    HelpCommandCase{"FocusOnTheFrameOpensTheContents", 666, 447, false, HELP_FINDER, 0}),
    [](const testing::TestParamInfo<HelpCommandCase>& info) { return std::string(info.param.name); });

TEST(FrameHelpMode, AClickGivesTheHelpOfTheWindowClickedInsteadOfTheClick) {
    struct Case {
        UINT outerId, innerId;
        UINT command;
        ULONG_PTR data;
    } cases[] = {
        {666, 447, HELP_CONTEXT, 0x20000 + 447},
        {666, 0, HELP_CONTEXT, 0x20000 + 666},  // the parent's context
        {0, 0, HELP_FINDER, 0},
    };
    for (const auto& c : cases) {
        HelpSinkReset reset;
        HelpFrame f(c.outerId, c.innerId);
        f.frame.SendMessage(WM_COMMAND, ID_CONTEXT_HELP, 0);
        EXPECT_TRUE(f.frame.m_bHelpMode);
        WindowDriver::Click(f.inner.GetSafeHwnd());
        EXPECT_FALSE(f.frame.m_bHelpMode);
        EXPECT_EQ(f.inner.m_clicks, 0) << "the click is taken by the help mode";
        auto requests = orv::HelpSink::Requests();
        ASSERT_EQ(requests.size(), 1u) << c.innerId;
        EXPECT_EQ(requests[0].command, c.command);
        EXPECT_EQ(requests[0].data, c.data);
        WindowDriver::Click(f.inner.GetSafeHwnd());  // help mode is over: clicks arrive again
        EXPECT_EQ(f.inner.m_clicks, 1);
        EXPECT_EQ(orv::HelpSink::RequestCount(), 1u);
    }
}

TEST(FrameHelpMode, EscapeLeavesItWithoutHelp) {
    HelpSinkReset reset;
    HelpFrame f(666, 447);
    f.inner.SetFocus();
    f.frame.SendMessage(WM_COMMAND, ID_CONTEXT_HELP, 0);
    WindowDriver::Press(VK_ESCAPE);
    EXPECT_FALSE(f.frame.m_bHelpMode);
    EXPECT_EQ(orv::HelpSink::RequestCount(), 0u);
}

}  // namespace
