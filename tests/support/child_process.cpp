#include "support/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace orvtest {

ChildProcess::ChildProcess(const std::string& program, std::vector<std::string> args) {
    std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / program).string();
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) m_pid = -1;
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

}  // namespace orvtest
