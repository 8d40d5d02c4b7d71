// A helper program started by a test: built next to the test program, run with the test's
// environment (so it shares the test's private home), killed and reaped on destruction if it
// is still running.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orvtest {

class ChildProcess {
public:
    ChildProcess(const std::string& program, std::vector<std::string> args);
    // The same with its standard output and error written to these files (made anew).
    ChildProcess(const std::string& program, std::vector<std::string> args, const std::string& outFile,
                 const std::string& errFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // The exit code, or -1 when it did not end normally within the time (also after Running
    // saw it end).
    int Wait(int timeoutMs = 20000);
    // True while it has not ended.
    bool Running();
    void Kill();

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_exitCode = -1;
};

// A program run to its end with its standard output and error caught: its exit code (-1 when
// it did not end within the time, then it is killed) and what it wrote.
struct ProgramRun {
    int code = -1;
    std::string out, err;
};
ProgramRun RunCaught(const std::string& program, std::vector<std::string> args, int timeoutMs = 60000);

}  // namespace orvtest
