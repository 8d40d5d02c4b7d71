// The running processes of the home by their program (K32EnumProcesses in process.h lists them).
#pragma once

#include <string>
#include <vector>

#include "base/wintypes.h"

namespace orv {
// The ids of the other processes of the home (this one left out) that run a program, by its
// file name (any case) and still run.
ORV_PLATFORM_API std::vector<DWORD> HomeProcessesRunning(const std::wstring& program);
}  // namespace orv
