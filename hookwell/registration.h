// Registration of the module.
//
// - IsOutlookRunning: TRUE when a process of the user whose executable's base name is
//   "OUTLOOK.EXE" (any case) runs.
// - RemoveAddinRegistration(allUsers): the key
//   "Software\Microsoft\Office\Outlook\Addins\Hookwell.Tetherlink.1" under HKEY_LOCAL_MACHINE
//   (allUsers) or HKEY_CURRENT_USER is deleted with its contents (TRUE also when it is not
//   there); where it cannot be deleted its "LoadBehavior" becomes 2 (REG_DWORD). FALSE when the
//   Addins key cannot be opened or neither worked.
// - RegisterModule: while Outlook runs, asks "Please close Outlook and click Retry button"
//   ("ERROR: Outlook is running", Abort/Retry/Ignore, no owner): Retry checks again, Abort
//   answers E_ABORT with nothing registered, Ignore goes on. Then the add-in keys are removed
//   and every class of the object map writes its registry script. UnregisterModule removes the
//   add-in keys and the classes' keys. The first failure is answered.
#pragma once

#include "base/wintypes.h"

namespace hookwell {

inline constexpr wchar_t kAddinsKey[] = L"Software\\Microsoft\\Office\\Outlook\\Addins\\";

BOOL IsOutlookRunning();
BOOL RemoveAddinRegistration(BOOL allUsers);
HRESULT RegisterModule();
HRESULT UnregisterModule();

}  // namespace hookwell
