// Services the database layer asks of the application object, kept behind one small seam
// until the application object exists. Each function has a minimal implementation here; the
// application object replaces the behaviour behind it, callers stay as they are.
//
// - DbLoadMessageText(id, text): loads the user text `id` into text and returns TRUE; when
//   the string table has no such text, returns FALSE and leaves text unchanged. Knows the
//   database texts 3002-3007, 3043 and 3045 (3007 has no text).
// - DbIsBreakRequested(): TRUE when the user asked to stop a long operation (minimal: FALSE).
// - DbReportConnectionError(object): shows the connection's current error to the user: the
//   status message of the object in an OK message box (through the platform's message-box
//   sink).
// - DbGetAppName(): the application's name ("Orvantis").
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
void DbReportConnectionError(CSQLObject& object);
CString DbGetAppName();

int DbGetTraceMode();
void DbSetTraceMode(int mode);
void DbWriteTrace(const CString& text);
// Installs the writer that receives trace entries (an empty function removes it).
void DbSetTraceWriter(std::function<void(const CString&)> writer);

}  // namespace orv::dbseam
