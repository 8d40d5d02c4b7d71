// The wait cursor: begun and ended in nested scopes, shown again after something set another
// cursor, and the cursor of before it back when the outermost request ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "win/cursor.h"

namespace {

enum class WaitStep { Begin, End, Restore, SetIBeam };

struct WaitCursorCase {
    const char* name;
    std::vector<WaitStep> steps;
    std::vector<WORD> shown;  // the thread's cursor (its IDC_ id) after each step
    int depth;                // at the end
};

void PrintTo(const WaitCursorCase& c, std::ostream* os) { *os << c.name; }

class WaitCursorSteps : public testing::TestWithParam<WaitCursorCase> {
protected:
    void SetUp() override { m_before = SetCursor(LoadCursorW(nullptr, IDC_ARROW)); }
    void TearDown() override {
        while (orv::afx::WaitCursorDepth() > 0) orv::afx::DoWaitCursor(-1);
        SetCursor(m_before);
    }
    HCURSOR m_before = nullptr;
};

TEST_P(WaitCursorSteps, ShowTheWaitCursorWhileRequestsRemain) {
    const WaitCursorCase& c = GetParam();
    CCmdTarget target;
    std::vector<WORD> shown;
    for (WaitStep step : c.steps) {
        switch (step) {
        case WaitStep::Begin: target.BeginWaitCursor(); break;
        case WaitStep::End: target.EndWaitCursor(); break;
        case WaitStep::Restore: target.RestoreWaitCursor(); break;
        case WaitStep::SetIBeam: SetCursor(LoadCursorW(nullptr, IDC_IBEAM)); break;
        }
        shown.push_back(orv::SystemCursorId(GetCursor()));
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(orv::afx::WaitCursorDepth(), c.depth);
}

constexpr WaitStep kWaitBegin = WaitStep::Begin, kWaitEnd = WaitStep::End, kWaitRestore = WaitStep::Restore,
                   kWaitSetIBeam = WaitStep::SetIBeam;
constexpr WORD kWaitTestArrow = 32512, kWaitTestIBeam = 32513, kWaitTestWait = 32514;

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitCursorSteps,
    testing::Values(WaitCursorCase{"BeginThenEnd", {kWaitBegin, kWaitEnd}, {kWaitTestWait, kWaitTestArrow}, 0},
                    WaitCursorCase{"NestedKeepsWaitingUntilTheOutermostEnds",
                                   {kWaitBegin, kWaitBegin, kWaitEnd, kWaitEnd},
                                   {kWaitTestWait, kWaitTestWait, kWaitTestWait, kWaitTestArrow},
                                   0},
                    WaitCursorCase{"EndWithoutBeginChangesNothing", {kWaitEnd, kWaitBegin, kWaitEnd}, {kWaitTestArrow, kWaitTestWait, kWaitTestArrow}, 0},
                    WaitCursorCase{"RestoreAfterAnotherCursorShowsWaitAgain",
                                   {kWaitBegin, kWaitSetIBeam, kWaitRestore, kWaitEnd},
                                   {kWaitTestWait, kWaitTestIBeam, kWaitTestWait, kWaitTestArrow},
                                   0},
                    WaitCursorCase{"RestoreWithoutRequestLeavesTheCursor", {kWaitSetIBeam, kWaitRestore}, {kWaitTestIBeam, kWaitTestIBeam}, 0},
                    WaitCursorCase{"TheCursorBeforeTheFirstBeginComesBack",
                                   {kWaitSetIBeam, kWaitBegin, kWaitBegin, kWaitEnd, kWaitEnd},
                                   {kWaitTestIBeam, kWaitTestWait, kWaitTestWait, kWaitTestWait, kWaitTestIBeam},
                                   0},
                    WaitCursorCase{"OpenRequestKeepsWaiting", {kWaitBegin, kWaitBegin, kWaitEnd}, {kWaitTestWait, kWaitTestWait, kWaitTestWait}, 1}),
    [](const testing::TestParamInfo<WaitCursorCase>& info) { return std::string(info.param.name); });

TEST(WaitCursorObject, ScopesNestAndRestoreShowsItAgain) {
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR before = SetCursor(arrow);
    {
        CWaitCursor outer;
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
        {
            CWaitCursor inner;
            SetCursor(arrow);  // a box or a dialog in between
            inner.Restore();
            EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
        }
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
        EXPECT_EQ(orv::afx::WaitCursorDepth(), 1);
    }
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(orv::afx::WaitCursorDepth(), 0);
    SetCursor(before);
}

}  // namespace
