// What the module shares between its windows, threads and processes:
//
// - The four registered window messages, registered by name when the module loads (the same
//   ids in every module and process of the session; 0 when a registration fails):
//   WM_SINKEVENTDATA (a folder sink's queued Outlook changes), WM_DBCHANGESDATA (a batch of
//   database change records), WM_DBCHANGESERROR (an error text of a detection thread) and
//   WM_COMBAR_BUTTON (a command: wParam 0, lParam the command number).
// - The named manual-reset event "ExecDBChanges", created (or opened when another module or
//   process made it first) when the module loads, not signalled at first: signalled means
//   that database change detection may run. Runs reset it and set it again.
#pragma once

#include <span>

#include "base/wintypes.h"
#include "framework/core/regmessages.h"

extern const UINT WM_SINKEVENTDATA;
extern const UINT WM_DBCHANGESDATA;
extern const UINT WM_DBCHANGESERROR;
extern const UINT WM_COMBAR_BUTTON;

namespace hookwell {

inline constexpr wchar_t kExecDBChangesEvent[] = L"ExecDBChanges";

// The names this module registers at load, each with its id variable.
std::span<const orv::core::RegisteredMessage> ModuleMessages();
// The module's handle of "ExecDBChanges" (null when it could not be made).
HANDLE ExecDBChangesEvent();

}  // namespace hookwell
