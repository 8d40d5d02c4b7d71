// Opening a document or an address with the program the user's desktop has for it.
//
// ShellExecuteW(owner, verb, file, parameters, directory, show) answers a value above 32 on
// success, else an error code (SE_ERR_*, or 2 for a missing file). Headless, every request goes
// through one sink:
// 1. a handler set by tests (ShellExecuteSink::SetHandler) answers it; else
// 2. the verb "open" (or none) with a file and no parameters hands the file to the desktop's
//    opener ("xdg-open", started directly, never through a shell, so the text cannot change
//    what runs) and answers 42 once that started, SE_ERR_NOASSOC when it could not be
//    started; any other request answers SE_ERR_NOASSOC.
// The sink records every request (Requests). Thread-safe; the handler is called without the
// sink's lock held.
#pragma once

#include <functional>
#include <string>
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
