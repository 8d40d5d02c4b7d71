// Opening a document or an address with the program the user's desktop has for it.
//
// ShellExecuteW(owner, verb, file, parameters, directory, show) answers a value above 32 on
// success, else an error code (SE_ERR_*, or 2 for a missing file) with the thread's last error
// set to its Win32 code (ERROR_NO_ASSOCIATION for SE_ERR_NOASSOC and SE_ERR_ASSOCINCOMPLETE,
// ERROR_SHARING_VIOLATION, ERROR_DDE_FAIL, ERROR_DLL_NOT_FOUND, ERROR_NOT_ENOUGH_MEMORY for 0;
// 2, 3, 5, 8 and 11 are Win32 codes already). Headless, every request goes
// through one sink:
// 1. a handler set by tests (ShellExecuteSink::SetHandler) answers it; else
// 2. the verb "open" (or none) with a file and no parameters opens the file as a web address
//    (OpenAddressInBrowser); any other request answers SE_ERR_NOASSOC.
// The sink records every request (Requests). Thread-safe; the handler is called without the
// sink's lock held.
//
// OpenAddressInBrowser(address) hands a web address to the configured browser: the program
// the environment variable ORVANTIS_BROWSER names (an absolute path or a name found in PATH),
// else "xdg-open". It is started directly, never through a shell, with the address as its one
// argument, and not waited for. Only an http or https address with a host, or a mailto
// address, is opened: the scheme (any case) is followed by "://" and a host, or by "mailto:"
// and a recipient; no blank or control character; at most 2048 characters. Anything else
// (file:, ftp:, javascript:, data: and other schemes, a path of a program or a file, a text
// starting with '-') answers SE_ERR_ACCESSDENIED and starts nothing. It answers 42 once the
// browser started, SE_ERR_NOASSOC when it could not be started. IsOpenableAddress says
// whether an address would be opened.
//
// Documents: a local file is opened only when the program has let it be opened
// (AllowDocumentToOpen, called by the code that just wrote the file, e.g. an export): the
// request's file, resolved (NativePath, then symbolic links), must be exactly an allowed
// path, a regular file that nobody may execute, with one of the extensions of plain data
// (kOpenableDocumentExtensions, any case). It is handed to the configured document opener:
// the program the environment variable ORVANTIS_DOCUMENT_OPENER names, else "xdg-open",
// started directly with the absolute path as its one argument and not waited for (42;
// SE_ERR_NOASSOC when it could not be started). Any other local path answers
// SE_ERR_ACCESSDENIED as before. AllowDocumentToOpen answers false (and allows nothing) for
// a path that is no such file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/wintypes.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

ORV_PLATFORM_API HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                         LPCWSTR directory, INT show);
#define ShellExecute ShellExecuteW

namespace orv {

struct ShellExecuteRequest {
    HWND owner = nullptr;
    std::wstring verb, file, parameters, directory;
    int show = 0;
};

ORV_PLATFORM_API bool IsOpenableAddress(std::wstring_view address);
// The extensions of documents that may be opened once allowed.
inline constexpr const wchar_t* kOpenableDocumentExtensions[] = {L".csv", L".txt", L".tsv", L".xls"};
ORV_PLATFORM_API bool AllowDocumentToOpen(std::wstring_view path);
ORV_PLATFORM_API INT_PTR OpenAddressInBrowser(std::wstring_view address);

class ORV_PLATFORM_API ShellExecuteSink {
public:
    // Answers the requests (the value ShellExecuteW returns); nullptr removes it.
    using Handler = std::function<INT_PTR(const ShellExecuteRequest&)>;
    static void SetHandler(Handler handler);
    static std::vector<ShellExecuteRequest> Requests();
    // Forgets the handler and the requests.
    static void Reset();
};

}  // namespace orv
