// *internal*: the file of one task of the task store (taskscheduler.h), its bytes read and
// written.
//
// The file is UTF-8 text in lines ending with "\n": the first line "OTASK1", then one line
// per setting, "<key> <value>", each key at most once, and the last line "end". The keys:
// "application", "parameters", "workdir", "comment" and "account" (texts, "\\", "\n" and
// "\r" escaped as \\, \n and \r), "flags" and "maxruntime" (decimal, 0 to 4294967295). A key
// left out is empty (flags 0, longest run 72 hours; no account: none set). No password is
// ever written.
//
// ParseTaskFile reads the whole file or nothing: an unknown first line, an unknown or
// repeated key, a bad escape, invalid UTF-8, a number out of range, a line without its end
// or a file without "end" (cut short), or bytes after it, is refused with the line number and
// what is wrong in `error`.
#pragma once

#include <string>
#include <string_view>

#include "base/wintypes.h"

namespace orv::tasks {

inline constexpr DWORD kDefaultMaxRunTime = 72u * 60u * 60u * 1000u;
inline constexpr std::size_t kMaxTaskFileBytes = 64 * 1024;

struct TaskRecord {
    std::wstring application;
    std::wstring parameters;
    std::wstring workingDirectory;
    std::wstring comment;
    bool hasAccount = false;
    std::wstring account;
    DWORD flags = 0;
    DWORD maxRunTime = kDefaultMaxRunTime;

    bool operator==(const TaskRecord&) const = default;
};

ORV_PLATFORM_API bool ParseTaskFile(std::string_view bytes, TaskRecord& record, std::string& error);
ORV_PLATFORM_API std::string SerializeTaskFile(const TaskRecord& record);

}  // namespace orv::tasks
