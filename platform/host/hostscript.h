// The script of user actions the host program (OUTLOOK.EXE) runs: one step a line, read whole
// before anything runs.
//
// A line is a verb and its words, separated by blanks; a word in double quotes may hold blanks
// ("" inside stands for one quote); '#' starts a comment line; blank lines are skipped. Steps:
//   start <profile> [<version>]         the application on the profile (which must exist),
//                                       add-ins loaded; the version is one to four numbers
//                                       separated by "." (as 16.0.0.0)
//   folder <name>                       the active explorer shows a default folder by name
//                                       (Inbox, Calendar, Contacts, Tasks, Notes, Journal,
//                                       Drafts, Outbox, SentMail, DeletedItems)
//   select <subject>...                 those items of the active explorer's folder selected
//   explorer open | activate <n> | close <n>   (explorers numbered from 1 in opening order)
//   click <progid> <control id>
//   check <progid> <control id> on|off
//   addin connect|disconnect <progid>
//   answer <button>...                  the next boxes of any process of the home answered
//                                       (ok, cancel, abort, retry, ignore, yes, no)
//   show                                the ribbon shown (its states asked)
//   wait box <text> <milliseconds>      until a box whose text holds <text> was shown by a
//                                       process of the home since the script began
//   wait log <directory> <text> <milliseconds>   until a line of a run log ("*.log") in the
//                                       directory holds <text>
//   wait idle <progid> <milliseconds>   until the object the connected add-in published
//                                       (COMAddIn.Object) answers IsBusy false
//   wait gone <program> <milliseconds>  until no other process of the home runs the program
//                                       (its file name, any case)
//   quit [fast]
// The reader refuses a script that is too large, a line that is too long, an unknown verb or a
// wrong number or form of words, naming the line and the reason.
#pragma once

#include <string>
#include <vector>

#include "base/wintypes.h"

namespace orv::host {

inline constexpr size_t kMaxScriptBytes = 1u << 20;
inline constexpr size_t kMaxScriptLine = 4096;
inline constexpr size_t kMaxScriptSteps = 10000;

struct ScriptStep {
    int line = 0;
    std::wstring verb;
    std::vector<std::wstring> words;  // after the verb
};

struct ScriptError {
    int line = 0;  // 0: the script as a whole
    std::wstring reason;
};

// Reads a script (UTF-8); false with the error when it is refused.
ORV_PLATFORM_API bool ReadScript(const std::string& text, std::vector<ScriptStep>& steps, ScriptError& error);

// The button id of an answer's name (IDOK...), 0 when unknown.
ORV_PLATFORM_API int ScriptAnswerId(const std::wstring& name);

}  // namespace orv::host
