// Help requests: there is no help viewer on this system. WinHelpW records each request (the
// window, the help file, the command and its data) where a test reads it, the newest
// kRequestsKept kept, and answers TRUE; nothing is opened.
//
// - The commands the system asks for: HELP_CONTEXT (data: the context number), HELP_FINDER and
//   HELP_CONTENTS (the contents), HELP_QUIT (the help for the file is no longer needed). Other
//   commands are recorded the same way; their data is kept as given (a text's address is not
//   followed).
// - The sink is shared by every thread and module of the process and is thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/wintypes.h"

#define HELP_CONTEXT 0x0001u
#define HELP_QUIT 0x0002u
#define HELP_CONTENTS 0x0003u
#define HELP_INDEX 0x0003u
#define HELP_HELPONHELP 0x0004u
#define HELP_SETCONTENTS 0x0005u
#define HELP_CONTEXTPOPUP 0x0008u
#define HELP_FINDER 0x000Bu

ORV_PLATFORM_API BOOL WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
inline BOOL WinHelp(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
    return WinHelpW(hWndMain, lpszHelp, uCommand, dwData);
}

namespace orv {

struct HelpRequest {
    HWND window = nullptr;
    std::wstring file;  // empty for a null file
    UINT command = 0;
    ULONG_PTR data = 0;
};

class ORV_PLATFORM_API HelpSink {
public:
    static constexpr std::size_t kRequestsKept = 256;
    // The requests so far, oldest first.
    static std::vector<HelpRequest> Requests();
    // How many requests came since the last Reset (also those no longer kept).
    static std::size_t RequestCount();
    // Forgets the requests.
    static void Reset();
};

}  // namespace orv
