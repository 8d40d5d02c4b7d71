#include "ui/shellexec.h"

#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>

#include "base/textconv.h"

extern char** environ;

namespace {

struct SinkState {
    std::mutex mutex;
    orv::ShellExecuteSink::Handler handler;
    std::vector<orv::ShellExecuteRequest> requests;
};

SinkState& State() {
    static SinkState* state = new SinkState;  // lives until exit, used from any thread
    return *state;
}

INT_PTR OpenWithDesktop(const orv::ShellExecuteRequest& request) {
    const bool openVerb = request.verb.empty() || request.verb == L"open";
    if (!openVerb || request.file.empty() || !request.parameters.empty()) return SE_ERR_NOASSOC;
    std::string program = "xdg-open";
    std::string target = orv::WideToUtf8(request.file);
    char* argv[] = {program.data(), target.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return SE_ERR_NOASSOC;
    // The opener hands over to the desktop and ends; it is reaped in the background so that
    // the caller does not wait for it.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return 42;
}

}  // namespace

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show) {
    orv::ShellExecuteRequest request;
    request.owner = owner;
    request.verb = verb ? verb : L"";
    request.file = file ? file : L"";
    request.parameters = parameters ? parameters : L"";
    request.directory = directory ? directory : L"";
    request.show = show;
    orv::ShellExecuteSink::Handler handler;
    {
        SinkState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.requests.push_back(request);
        handler = state.handler;
    }
    const INT_PTR result = handler ? handler(request) : OpenWithDesktop(request);
    return reinterpret_cast<HINSTANCE>(result);
}

namespace orv {

void ShellExecuteSink::SetHandler(Handler handler) {
    SinkState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.handler = std::move(handler);
}

std::vector<ShellExecuteRequest> ShellExecuteSink::Requests() {
    SinkState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.requests;
}

void ShellExecuteSink::Reset() {
    SinkState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.handler = nullptr;
    state.requests.clear();
}

}  // namespace orv
