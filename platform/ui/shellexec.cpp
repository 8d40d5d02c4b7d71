#include "ui/shellexec.h"

#include <mutex>

#include "base/textconv.h"
#include "process/program.h"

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
    // The opener hands over to the desktop and ends; the caller does not wait for it.
    DWORD pid = 0;
    if (!orv::StartProgram("xdg-open", {orv::WideToUtf8(request.file)}, pid)) return SE_ERR_NOASSOC;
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
