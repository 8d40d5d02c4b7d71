// The profile section of the administrator options: "Settings\AdminOptions" (under the
// application's registry key). Read there: "ExecInThread" (object factory), "BlockMessageBox"
// (message boxes of Ledgerlane), "SQLTrace", "BlockSQLServerFastForward", "ForceForwardOnly"
// and "DefaultDBVarcharLength" (application SQL object). The text is built once per module
// and copied out on every call.
#pragma once

#include "base/cstring.h"

CString GetAdminOptionsSection();
