// Starting programs: an absolute path or a name found in PATH, the end and exit code collected,
// and clear failures for a program that is missing or cannot be run.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/winerror.h"
#include "process/program.h"
#include "support/test_env.h"

namespace startprogram_test {

int EndedWith(DWORD pid) {
    int code = -1;
    for (int i = 0; i < 2000 && !orv::ProgramEnded(pid, &code); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return code;
}

TEST(StartProgram, RunsByPathOrNameAndCollectsTheExitCode) {
    DWORD pid = 0;
    ASSERT_TRUE(orv::StartProgram("/bin/sh", {"-c", "exit 3"}, pid));
    EXPECT_EQ(EndedWith(pid), 3);
    ASSERT_TRUE(orv::StartProgram("sh", {"-c", "kill -9 $$"}, pid)) << "a bare name is found in PATH";
    EXPECT_EQ(EndedWith(pid), 128 + 9) << "ended by a signal";
    EXPECT_FALSE(orv::ProgramEnded(12345678)) << "not started here";
}

// The system gives the id of a program that ended to a later process: a program started under
// that id runs until it ends. The id is brought about by setting the kernel's last given id,
// where this process may (skipped elsewhere); another process may take the id first, so the
// start is tried again a few times.
TEST(StartProgram, AProgramUnderTheIdOfOneThatEndedIsNotTakenForEnded) {
    DWORD first = 0;
    ASSERT_TRUE(orv::StartProgram("/bin/sh", {"-c", "exit 4"}, first));
    ASSERT_EQ(EndedWith(first), 4);
    DWORD again = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        {
            std::ofstream last("/proc/sys/kernel/ns_last_pid");
            last << (first - 1) << std::flush;
            if (!last) GTEST_SKIP() << "the kernel's last given id cannot be set here";
        }
        ASSERT_TRUE(orv::StartProgram("/bin/sleep", {"600"}, again));
        if (again == first) break;
        ::kill(static_cast<pid_t>(again), SIGKILL);
        EndedWith(again);
    }
    if (again != first) GTEST_SKIP() << "other processes took the id each time";
    EXPECT_FALSE(orv::ProgramEnded(again)) << "the program that runs under the id is taken for the one that ended";
    ::kill(static_cast<pid_t>(again), SIGKILL);
    EXPECT_EQ(EndedWith(again), 128 + 9);
}

TEST(StartProgram, MissingOrNotRunnableProgramsFail) {
    orvtest::TempDir dir("programs");
    const std::string plain = (dir.path() / "plain.txt").string();
    std::ofstream(plain) << "not a program";
    const struct {
        std::string program;
        DWORD error;
    } cases[] = {
        {"/nonexistent/program", ERROR_FILE_NOT_FOUND},
        {"no-such-program-anywhere", ERROR_FILE_NOT_FOUND},
        {"relative/program", ERROR_FILE_NOT_FOUND},
        {plain, ERROR_ACCESS_DENIED},
        {dir.path().string(), ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        DWORD pid = 7;
        SetLastError(0);
        EXPECT_FALSE(orv::StartProgram(c.program, {}, pid)) << c.program;
        EXPECT_EQ(GetLastError(), c.error) << c.program;
        EXPECT_EQ(pid, 0u) << c.program;
    }
}

}  // namespace startprogram_test
