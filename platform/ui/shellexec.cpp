#include "ui/shellexec.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <mutex>
#include <set>

#include "base/textconv.h"
#include "base/winerror.h"
#include "process/fileapi.h"
#include "process/program.h"

namespace {

struct SinkState {
    std::mutex mutex;
    orv::ShellExecuteSink::Handler handler;
    std::vector<orv::ShellExecuteRequest> requests;
    std::set<std::string> allowedDocuments;  // resolved paths
};

SinkState& State() {
    static SinkState* state = new SinkState;  // lives until exit, used from any thread
    return *state;
}

// The resolved path of a document that may be opened once allowed; empty for anything else
// (no such file, not a regular file, executable by anyone, another extension).
std::string OpenableDocumentPath(std::wstring_view path) {
    if (path.empty()) return {};
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(orv::NativePath(path), ec);
    if (ec) return {};
    struct stat st {};
    if (::stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
        return {};
    std::wstring ext = orv::Utf8ToWide(resolved.extension().string());
    for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    for (const wchar_t* allowed : orv::kOpenableDocumentExtensions)
        if (ext == allowed) return resolved.string();
    return {};
}

INT_PTR OpenWithDesktop(const orv::ShellExecuteRequest& request) {
    const bool openVerb = request.verb.empty() || request.verb == L"open";
    if (!openVerb || request.file.empty() || !request.parameters.empty()) return SE_ERR_NOASSOC;
    const std::string document = OpenableDocumentPath(request.file);
    bool allowed = false;
    if (!document.empty()) {
        SinkState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        allowed = state.allowedDocuments.count(document) != 0;
    }
    if (!allowed) return orv::OpenAddressInBrowser(request.file);
    const char* configured = std::getenv("ORVANTIS_DOCUMENT_OPENER");
    const std::string opener = configured && *configured ? configured : "xdg-open";
    DWORD pid = 0;
    if (!orv::StartProgram(opener, {document}, pid)) return SE_ERR_NOASSOC;
    return 42;
}

// The thread's last error of a failed request, as the shell sets it.
DWORD LastErrorOfResult(INT_PTR result) {
    switch (result) {
    case 0:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_SHARE:
        return ERROR_SHARING_VIOLATION;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC:
        return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
        return ERROR_DDE_FAIL;
    case SE_ERR_DLLNOTFOUND:
        return ERROR_DLL_NOT_FOUND;
    default:
        return static_cast<DWORD>(result);  // 2, 3, 5, 8 and 11 are the Win32 codes themselves
    }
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
    if (result <= 32) SetLastError(LastErrorOfResult(result));
    return reinterpret_cast<HINSTANCE>(result);
}

namespace orv {

bool IsOpenableAddress(std::wstring_view address) {
    if (address.empty() || address.size() > 2048) return false;
    for (wchar_t c : address)
        if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || std::iswspace(static_cast<wint_t>(c))) return false;
    const std::size_t colon = address.find(L':');
    if (colon == std::wstring_view::npos) return false;
    std::wstring scheme;
    for (wchar_t c : address.substr(0, colon)) scheme += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    const std::wstring_view rest = address.substr(colon + 1);
    if (scheme == L"http" || scheme == L"https")
        return rest.size() > 2 && rest.substr(0, 2) == L"//" && rest[2] != L'/' && rest[2] != L'\\';
    if (scheme == L"mailto") return !rest.empty();
    return false;
}

INT_PTR OpenAddressInBrowser(std::wstring_view address) {
    if (!IsOpenableAddress(address)) return SE_ERR_ACCESSDENIED;
    const char* configured = std::getenv("ORVANTIS_BROWSER");
    const std::string browser = configured && *configured ? configured : "xdg-open";
    // The browser hands over to the desktop or runs on; the caller does not wait for it.
    DWORD pid = 0;
    if (!StartProgram(browser, {WideToUtf8(address)}, pid)) return SE_ERR_NOASSOC;
    return 42;
}

bool AllowDocumentToOpen(std::wstring_view path) {
    const std::string document = OpenableDocumentPath(path);
    if (document.empty()) return false;
    SinkState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.allowedDocuments.insert(document);
    return true;
}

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
