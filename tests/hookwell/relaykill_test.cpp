// "ExecDBChanges" as another process sees it: signalled after every run of the relay, held
// while a run goes on, and signalled again after a relay killed mid-run runs again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "hookwell/modulestate.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "sync/syncapi.h"

namespace hookwelltest {
namespace {

bool RelayKillExecSignalled() { return WaitForSingleObject(hookwell::ExecDBChangesEvent(), 0) == WAIT_OBJECT_0; }

TEST(RelayKillTest, ExecDBChangesIsSignalledAfterEveryRunAlsoAfterAKilledRun) {
    const auto marker = std::filesystem::temp_directory_path() / "relay-in-run";
    std::filesystem::remove(marker);
    ResetEvent(hookwell::ExecDBChangesEvent());
    {
        orvtest::ChildProcess relay("orv_hookwell_relay_child", {"run", marker.string()});
        ASSERT_TRUE(relay.Started());
        EXPECT_EQ(0, relay.Wait());
    }
    EXPECT_TRUE(RelayKillExecSignalled());

    {
        orvtest::ChildProcess relay("orv_hookwell_relay_child", {"hang", marker.string()});
        ASSERT_TRUE(relay.Started());
        for (int i = 0; i < 2000 && !std::filesystem::exists(marker); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(std::filesystem::exists(marker));
        EXPECT_FALSE(RelayKillExecSignalled());  // the detection waits while the run goes on
        relay.Kill();
    }
    EXPECT_FALSE(RelayKillExecSignalled());

    {
        orvtest::ChildProcess relay("orv_hookwell_relay_child", {"run", marker.string()});
        ASSERT_TRUE(relay.Started());
        EXPECT_EQ(0, relay.Wait());
    }
    EXPECT_TRUE(RelayKillExecSignalled());
}

}  // namespace
}  // namespace hookwelltest
