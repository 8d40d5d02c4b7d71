// Services the database layer asks of the module's application object (CSuperApp,
// framework/core/superapp.h). Each function reaches the application object when the module
// has one; a module without one (a plain program, the database tests) gets the plain
// behaviour described here.
//
// - DbLoadMessageText(id, text): the application's LoadMessageText (the module's string
//   table); TRUE with the text, FALSE (text unchanged) when there is none. Without an
//   application: the database texts 3002-3006, 3043 and 3045 built in (3007 has no text).
// - DbIsBreakRequested(): the application's IsBreakRequested (the user asked to stop a long
//   operation); without an application FALSE. DbIsBreakPossible(): the application's
//   IsBreakPossible (whether that can answer TRUE); without an application FALSE.
// - DbReportConnectionError(object): the application's ReportConnectionError (the status
//   message of the object in a database error box, and the end of the run when the
//   connection is gone); without an application the status message in an OK box.
// - DbGetAppName(): the application's name; without an application "Orvantis".
// - Trace: DbGetTraceMode, DbSetTraceMode and DbWriteTrace are GetTraceMode, SetTraceMode
//   and WriteTrace of the SQL trace (sqltrace.h); DbSetTraceWriter is its test hook
//   orv::trace::SetTraceWriter (entries go to the writer instead of the dialog or file).
#pragma once

#include <functional>

#include "base/cstring.h"
#include "base/wintypes.h"

class CSQLObject;

namespace orv::dbseam {

BOOL DbLoadMessageText(UINT id, CString& text);
BOOL DbIsBreakRequested();
BOOL DbIsBreakPossible();
void DbReportConnectionError(CSQLObject& object);
CString DbGetAppName();

int DbGetTraceMode();
void DbSetTraceMode(int mode);
void DbWriteTrace(const CString& text);
// Installs the writer that receives trace entries (an empty function removes it).
void DbSetTraceWriter(std::function<void(const CString&)> writer);

}  // namespace orv::dbseam
