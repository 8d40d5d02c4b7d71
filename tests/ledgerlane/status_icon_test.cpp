// The notification-area status of a run, driven as the runs drive it (runwindows) and as a
// person does (the icon's mouse messages and menu), seen through the platform's notification area.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "framework/core/regmessages.h"
#include "ledgerlane/runwindows.h"
#include "ledgerlane/statusicon.h"
#include "ledgerlane/systemtray.h"
#include "sync/syncapi.h"
#include "time/systime.h"
#include "ui/msgbox.h"
#include "win/menu.h"
#include "win/notifyicon.h"

namespace status_icon_test {

using runwindows::Kind;

// Waits (bounded) for a condition that a message handled on the status thread brings about.
template <class Condition>
bool Eventually(Condition condition) {
    const DWORD start = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - start > 5000) return false;
        ::Sleep(2);
    }
    return true;
}

std::vector<orv::NotifyIconState> StatusIcons() {
    std::vector<orv::NotifyIconState> icons;
    for (auto& icon : orv::GetNotifyIcons())
        if (icon.id == kTrayIconId) icons.push_back(icon);
    return icons;
}

class StatusIconTest : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
    }
    void TearDown() override {
        runwindows::Kill(Kind::Status, TRUE);
        ASSERT_TRUE(Eventually([] { return statusicon::RunningThreads() == 0; }));
        statusicon::SetMenuPerson(nullptr);
        orv::MessageBoxSink::Reset();
        LedgerlaneAppTest::TearDown();
    }
    HWND StartStatus(const wchar_t* text) {
        EXPECT_TRUE(runwindows::Start(Kind::Status, nullptr, text));
        HWND hwnd = runwindows::Handle(Kind::Status);
        EXPECT_NE(hwnd, nullptr);
        return hwnd;
    }
    // The icon of the status window; a default one when there is none.
    orv::NotifyIconState Icon() {
        for (auto& icon : StatusIcons())
            if (icon.hwnd == runwindows::Handle(Kind::Status)) return icon;
        return {};
    }
    // One tick of the animation timer, as the window's thread takes it.
    static void Tick() { runwindows::Send(Kind::Status, WM_TIMER, statusicon::kAnimationTimer, 0); }
    // Until the window's thread has handled everything posted to it before.
    void Settle() {
        const WPARAM mark = ++m_marks;
        runwindows::Post(Kind::Status, WM_SHOW_REDRAW, mark);
        const std::wstring seen = L"WM_SHOW_REDRAW " + std::to_wstring(mark);
        ASSERT_TRUE(Eventually([&] {
            for (const auto& r : runwindows::Received(Kind::Status))
                if (r == seen) return true;
            return false;
        }));
    }
    WPARAM m_marks = 1000;
};

}  // namespace status_icon_test

using namespace status_icon_test;

TEST_F(StatusIconTest, TextsGoToTheTooltipAndTheirBalloonsAfterAPendingInformationBalloon) {
    StartStatus(L"Loading all items from database...");
    orv::NotifyIconState icon = Icon();
    ASSERT_NE(icon.hwnd, nullptr);
    EXPECT_EQ(icon.tip, L"Orvantis Progress...");
    EXPECT_EQ(icon.callbackMessage, 0x800Au);
    ASSERT_EQ(icon.balloons.size(), 1u);
    EXPECT_EQ(icon.balloons[0].text, L"Loading all items from database...");
    EXPECT_EQ(icon.balloons[0].title, L"Orvantis Progress...");
    EXPECT_EQ(icon.balloons[0].flags, NIIF_INFO | NIIF_RESPECT_QUIET_TIME);
    EXPECT_EQ(icon.balloons[0].timeout, 20000u);

    const CString notice(L"Folder: Contacts");
    const struct {
        std::wstring text;
        int type;
        const CString* balloon;
        std::wstring tip;
        std::vector<std::pair<std::wstring, DWORD>> newBalloons;
    } cases[] = {
        {L"1 of 3 Updated", -1, nullptr, L"1 of 3 Updated", {}},
        {L"Row 7 failed", 2, nullptr, L"Row 7 failed", {{L"Row 7 failed", NIIF_ERROR}}},
        {L"Key missing", 1, &notice, L"Key missing", {{L"Folder: Contacts", NIIF_INFO}, {L"Key missing", NIIF_WARNING}}},
        {std::wstring(200, L'x'), 0, nullptr, std::wstring(127, L'x'), {}},
        {L"Other", 5, nullptr, L"Other", {{L"Other", NIIF_NONE}}},
    };
    for (const auto& c : cases) {
        const std::size_t before = Icon().balloons.size();
        runwindows::SetStatusText(c.text.c_str(), c.type, c.balloon);
        Tick();
        icon = Icon();
        EXPECT_EQ(icon.tip, c.tip) << c.tip;
        ASSERT_EQ(icon.balloons.size(), before + c.newBalloons.size()) << c.tip;
        for (std::size_t i = 0; i < c.newBalloons.size(); ++i) {
            EXPECT_EQ(icon.balloons[before + i].text, c.newBalloons[i].first);
            EXPECT_EQ(icon.balloons[before + i].flags, c.newBalloons[i].second) << c.newBalloons[i].first;
            EXPECT_EQ(icon.balloons[before + i].timeout, 10000u);
        }
    }
    Tick();  // nothing pending: the tip stays
    EXPECT_EQ(Icon().tip, L"Other");
}

TEST_F(StatusIconTest, TheIconAnimatesOnItsTimerOnlyWhileCancellingIsPossible) {
    StartStatus(L"");
    EXPECT_EQ(Icon().balloons.at(0).text, L"Starting synchronization");
    // (the window's own timer may add ticks of its own: each tick still shows another frame)
    std::set<HICON> frames{Icon().icon};
    for (int i = 0; i < 22; ++i) {
        const HICON before = Icon().icon;
        Tick();
        EXPECT_NE(Icon().icon, before);
        frames.insert(Icon().icon);
    }
    EXPECT_EQ(frames.size(), 11u) << "icon 202 and ten frames in turn";
    runwindows::Post(Kind::Status, WM_HIDE_CANCEL);
    Settle();
    const HICON stopped = Icon().icon;
    Tick();
    EXPECT_EQ(Icon().icon, stopped);
}

TEST_F(StatusIconTest, CancelFromTheIconsMenuAsksOnceAndOnlyWhileCancellingIsPossible) {
    int looks = 0;
    // The person chooses "Cancel..." (the first item) whenever the menu opens.
    statusicon::SetMenuPerson([&looks](HMENU, HWND owner) {
        ++looks;
        PostMessageW(owner, WM_KEYDOWN, VK_DOWN, 1);
        PostMessageW(owner, WM_KEYDOWN, VK_RETURN, 1);
    });
    HWND hwnd = StartStatus(L"Run");
    auto cancelFromMenu = [&] {
        ASSERT_TRUE(orv::SendNotifyIconMouse(hwnd, kTrayIconId, WM_RBUTTONUP));
        Settle();
    };

    runwindows::Post(Kind::Status, WM_HIDE_CANCEL);
    cancelFromMenu();
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u) << "cancelling disabled: nothing asked";
    EXPECT_FALSE(runwindows::IsStatusCancelled());

    runwindows::Post(Kind::Status, WM_SHOW_CANCEL);
    orv::MessageBoxSink::ScriptAnswers({IDNO});
    cancelFromMenu();
    ASSERT_EQ(orv::MessageBoxSink::ShownCount(), 1u);
    const auto question = orv::MessageBoxSink::Shown().back();
    EXPECT_EQ(question.text, L"Do you really want to abort?");
    EXPECT_EQ(question.type & (MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL), static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL));
    EXPECT_FALSE(runwindows::IsStatusCancelled()) << "No: the run goes on";

    orv::MessageBoxSink::ScriptAnswers({IDYES});
    cancelFromMenu();
    EXPECT_TRUE(runwindows::IsStatusCancelled());
    cancelFromMenu();
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 2u) << "asked for already: nothing asked";
    EXPECT_EQ(looks, 4);
    EXPECT_TRUE(runwindows::IsStatusCancelled());
}

TEST_F(StatusIconTest, ANewerStatusThreadEndsTheOlderAndOneIconRemains) {
    HWND older = StartStatus(L"first");
    ASSERT_TRUE(statusicon::StartNewThread(L"second"));
    HWND newer = runwindows::Handle(Kind::Status);
    ASSERT_NE(newer, nullptr);
    EXPECT_NE(newer, older);
    ASSERT_TRUE(Eventually([] { return statusicon::RunningThreads() == 1; }));
    const auto icons = StatusIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].hwnd, newer);
    EXPECT_EQ(icons[0].balloons.at(0).text, L"second");
    EXPECT_EQ(runwindows::Handle(Kind::Status), newer) << "the older thread's end leaves the newer registered";
}

TEST_F(StatusIconTest, TheIconReturnsAfterTheShellRestartsUnlessItWasHidden) {
    StartStatus(L"Run");
    orv::RestartNotificationArea();
    ASSERT_TRUE(Eventually([&] { return Icon().hwnd != nullptr; }));

    runwindows::Post(Kind::Status, WM_HIDE_EX);
    Settle();
    EXPECT_TRUE(Icon().hidden);
    orv::RestartNotificationArea();
    Settle();
    EXPECT_TRUE(StatusIcons().empty()) << "hidden: not added again";

    runwindows::Post(Kind::Status, WM_SHOW_EX);
    Settle();
    ASSERT_EQ(StatusIcons().size(), 1u) << "shown again although the restarted shell had lost it";
    EXPECT_FALSE(Icon().hidden);
}
