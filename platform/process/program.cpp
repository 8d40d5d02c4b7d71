#include "process/program.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "base/winerror.h"

extern char** environ;

namespace {

// Both kept to the end of the process: watchers may still write while it exits.
std::mutex& EndedLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
// Per process id the program started last under it (its start's number) and whether and how
// it ended. An id is used again by the system once its process was reaped: a later program
// with the id of one that ended is never taken for ended, whatever order the watchers of the
// two write in.
struct ProgramState {
    unsigned long long start = 0;
    bool ended = false;
    int code = 0;
};
std::map<DWORD, ProgramState>& Programs() {
    static auto* programs = new std::map<DWORD, ProgramState>;
    return *programs;
}
unsigned long long g_starts = 0;  // under EndedLock

}  // namespace

bool orv::StartProgram(const std::string& path, const std::vector<std::string>& args, DWORD& processId) {
    processId = 0;
    if (!path.empty() && path.find('/') == std::string::npos) {  // a bare name: the first in PATH
        const char* dirs = ::getenv("PATH");
        std::string list = dirs ? dirs : "/usr/bin:/bin";
        for (size_t at = 0; at <= list.size();) {
            const size_t end = std::min(list.find(':', at), list.size());
            const std::string candidate = list.substr(at, end - at) + "/" + path;
            if (end > at && candidate[0] == '/' && ::access(candidate.c_str(), X_OK) == 0)
                return StartProgram(candidate, args, processId) && (processId != 0);
            at = end + 1;
        }
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    struct stat st {};
    if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::vector<std::string> all;
    all.reserve(args.size() + 1);
    all.push_back(path);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    unsigned long long start = 0;
    {
        std::lock_guard<std::mutex> lock(EndedLock());
        start = ++g_starts;
        Programs()[static_cast<DWORD>(pid)] = ProgramState{start, false, 0};
    }
    std::thread([pid, start] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::lock_guard<std::mutex> lock(EndedLock());
        ProgramState& state = Programs()[static_cast<DWORD>(pid)];
        if (state.start == start) {
            state.ended = true;
            state.code = code;
        }
    }).detach();
    processId = static_cast<DWORD>(pid);
    return true;
}

bool orv::ProgramEnded(DWORD processId, int* exitCode) {
    std::lock_guard<std::mutex> lock(EndedLock());
    auto it = Programs().find(processId);
    if (it == Programs().end() || !it->second.ended) return false;
    if (exitCode) *exitCode = it->second.code;
    return true;
}
