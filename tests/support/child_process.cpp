#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

extern char** environ;

namespace orvtest {

ChildProcess::ChildProcess(const std::string& program, std::vector<std::string> args)
    : ChildProcess(program, std::move(args), std::string(), std::string()) {}

ChildProcess::ChildProcess(const std::string& program, std::vector<std::string> args, const std::string& outFile,
                           const std::string& errFile) {
    std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / program).string();
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (!outFile.empty())
        posix_spawn_file_actions_addopen(&files, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!errFile.empty())
        posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&m_pid, path.c_str(), &files, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&files);
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_reaped) Kill();
}

int ChildProcess::Wait(int timeoutMs) {
    if (m_pid <= 0) return -1;
    if (m_reaped) return m_exitCode;
    for (int waited = 0; waited <= timeoutMs; waited += 5) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_reaped = true;
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return m_exitCode;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

bool ChildProcess::Running() {
    if (m_pid <= 0 || m_reaped) return false;
    int status = 0;
    const pid_t ended = waitpid(m_pid, &status, WNOHANG);
    if (ended == 0) return true;
    // Ended: reaped here, its exit code kept for Wait.
    m_reaped = true;
    m_exitCode = ended == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

void ChildProcess::Kill() {
    if (m_pid <= 0 || m_reaped) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_reaped = true;
}

ProgramRun RunCaught(const std::string& program, std::vector<std::string> args, int timeoutMs) {
    static std::atomic<int> counter{0};
    const std::string stem =
        (std::filesystem::temp_directory_path() / ("run-" + std::to_string(getpid()) + "-" + std::to_string(++counter)))
            .string();
    ProgramRun run;
    {
        ChildProcess child(program, std::move(args), stem + ".out", stem + ".err");
        run.code = child.Wait(timeoutMs);
    }
    for (auto [file, text] : {std::pair{stem + ".out", &run.out}, std::pair{stem + ".err", &run.err}}) {
        std::ifstream in(file, std::ios::binary);
        text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::remove(file.c_str());
    }
    return run;
}

}  // namespace orvtest
