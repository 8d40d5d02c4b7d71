// Message boxes: every box of the process goes through one sink.
//
// MessageBoxW(owner, text, caption, type) shows nothing on a screen. The sink records each box
// (owner, text, caption, type, answer) and answers it:
// 1. with the next scripted answer (MessageBoxSink::ScriptAnswers), else with the first answer
//    queued in the home for any of its processes (MessageBoxSink::ScriptHomeAnswers), else
// 2. with the handler's answer (MessageBoxSink::SetHandler; a handler answering 0 passes), else
// 3. unattended: the box is written to standard error as one line and answered with the button
//    that changes nothing, whatever the box's default button: nobody is there to agree to a
//    delete or an overwrite. The buttons of the sets, and the unattended answer in brackets:
//    MB_OK: [OK] (a box that only informs); MB_OKCANCEL: OK, [Cancel];
//    MB_ABORTRETRYIGNORE: [Abort], Retry, Ignore; MB_YESNOCANCEL: Yes, No, [Cancel];
//    MB_YESNO: Yes, [No]; MB_RETRYCANCEL: Retry, [Cancel]; MB_CANCELTRYCONTINUE: [Cancel],
//    Try Again, Continue.
// A scripted or handler answer is returned as given (tests decide what they answer).
// A NULL text shows as empty, a NULL caption as "Error". A button set above
// MB_CANCELTRYCONTINUE returns 0 with ERROR_INVALID_MSGBOX_STYLE as the last error and shows
// nothing. The sink is shared by all threads and modules of the process and is thread-safe;
// the handler is called without the sink's lock held.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/winerror.h"
#include "base/wintypes.h"

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u

#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_USERICON 0x00000080u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND

#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u

#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_HELP 0x00004000u
#define MB_NOFOCUS 0x00008000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000u
#define MB_TOPMOST 0x00040000u
#define MB_RIGHT 0x00080000u
#define MB_RTLREADING 0x00100000u
#define MB_SERVICE_NOTIFICATION 0x00200000u

#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u
#define MB_DEFMASK 0x00000F00u
#define MB_MODEMASK 0x00003000u
#define MB_MISCMASK 0x0000C000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

#ifndef ERROR_INVALID_MSGBOX_STYLE
#define ERROR_INVALID_MSGBOX_STYLE 1438L
#endif

ORV_PLATFORM_API int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
// Narrow text is UTF-8.
ORV_PLATFORM_API int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
// The generic name as a function (not a macro, so window classes may have a member of that name).
inline int MessageBox(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    return MessageBoxW(hWnd, lpText, lpCaption, uType);
}

namespace orv {

struct MessageBoxRecord {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    UINT type = 0;
    int answer = 0;
    bool unattended = false;  // nobody answered: the answer that changes nothing was taken
    DWORD process = 0;                // the process that showed it
    unsigned long long sequence = 0;  // its number in the home's record (HomeShown), else 0
};

class ORV_PLATFORM_API MessageBoxSink {
public:
    using Handler = std::function<int(const MessageBoxRecord&)>;

    // Appends answers to the queue; each box takes the first one.
    static void ScriptAnswers(std::initializer_list<int> answers);
    static std::size_t PendingAnswers();
    // Called for a box when no scripted answer is left; nullptr removes it.
    static void SetHandler(Handler handler);
    // The boxes shown so far, oldest first.
    static std::vector<MessageBoxRecord> Shown();
    static std::size_t ShownCount();
    // Forgets answers, handler and records; unattended boxes are echoed to stderr again.
    static void Reset();
    // Whether unattended boxes are written to standard error (default true).
    static void SetEcho(bool echo);

    // The buttons of a type's button set, in order; empty for an unknown set.
    static std::vector<int> Buttons(UINT type);
    // The answer of the default button of a type (0 for an unknown set).
    static int DefaultButton(UINT type);
    // The answer an unattended box of a type takes: No, Cancel or Abort, OK for a box with that
    // button only (0 for an unknown set).
    static int UnattendedAnswer(UINT type);

    // The box script of the Orvantis home (ui/homeboxes.h), shared by all its processes; homes
    // side by side never meet. A box that no scripted answer of its own process takes, takes
    // the first answer queued in the home by a process still running, before the handler is
    // asked; an answer whose process has ended is dropped, so none outlives the script that
    // queued it. Windows stay per process: a box recorded in the home has no owner. Only
    // message boxes are scripted per home: the handler and the pickers' answers (and with them
    // any prompt answered through a handler) serve their own process only, so such a prompt of
    // another process stays unanswered by the home's script.
    // Queues answers for the next boxes of any process of the home; false when the home
    // cannot hold them.
    static bool ScriptHomeAnswers(const std::vector<int>& answers);
    // The answers queued in the home that no box has taken yet.
    static std::size_t PendingHomeAnswers();
    // Starts recording the boxes the home's processes show (if nobody did) and gives the
    // sequence of the last box recorded so far; false when the home cannot be used.
    static bool WatchHome(unsigned long long& last);
    // The boxes recorded in the home after that sequence, oldest first (the newest 256 kept).
    static std::vector<MessageBoxRecord> HomeShown(unsigned long long after);
    // Takes back the answers this process queued in the home that no box took.
    static void WithdrawHomeAnswers();
};

}  // namespace orv
