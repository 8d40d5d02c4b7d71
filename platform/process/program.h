// Starting programs: the one place where this system starts a process.
//
// - StartProgram runs the program at an absolute path, or a bare name found in PATH, with the
//   given arguments (argv[0] is the path or name), the caller's environment and no descriptor of the caller other than the
//   standard ones (everything else the platform opens is close-on-exec). On failure it
//   returns false with the last error set (ERROR_FILE_NOT_FOUND when the program is missing,
//   ERROR_ACCESS_DENIED when it cannot be run). The process is watched: when it ends its exit
//   status is collected at once, so no ended process lingers.
// - ProgramEnded says whether a program started here has ended, with its exit code (the
//   signal number + 128 when a signal ended it). False while it runs (also when an earlier
//   program of this process had the same id and ended) and for ids this process did not start.
#pragma once

#include <string>
#include <vector>

#include "base/wintypes.h"

namespace orv {
ORV_PLATFORM_API bool StartProgram(const std::string& path, const std::vector<std::string>& args, DWORD& processId);
ORV_PLATFORM_API bool ProgramEnded(DWORD processId, int* exitCode = nullptr);
}  // namespace orv
