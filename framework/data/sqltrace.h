// The SQL trace: what the database layer does (statement texts, transaction steps,
// informational diagnostics, connection failures not shown to the user...), recorded by one
// process-wide function, WriteTrace.
//
// - Trace mode (one per module, 0 at load): TRACE_OFF 0 writes nothing; TRACE_DIALOG 1 shows
//   each text in a modal trace dialog; TRACE_DEBUGWIN 2 writes nothing; TRACE_FILE 3 appends
//   to the trace file. GetTraceMode and SetTraceMode read and write it under the trace lock.
// - The trace lock (recursive) guards the mode and the whole of every WriteTrace call, so
//   entries of several threads never mix; a trace from another thread waits while a trace
//   dialog is open.
// - Trace file: <temporary directory>/<module name>.TRC (GetTraceFilePath), the module name
//   being the file name of the module without folder and extension as the application
//   records it. Opened on first use and kept open until the module unloads (CloseTraceFile
//   closes it earlier; the next write opens it again). A new file is created with mode 0600
//   (statements carry row data); an existing file is appended to, and left alone (nothing
//   written, no error) when it is read-only or not a regular file. A file that cannot be
//   opened is tried again at the next write.
// - A file entry is a line break, the local date and time as a value text ("YYYYMMDD
//   HH:MM:SS"), one blank and the text; that whole text is cut into pieces of at most 100
//   characters, each written behind a line break. Entries are therefore separated by one
//   empty line and no line is longer than 100 characters. The file is UTF-8 with CR LF line
//   ends (a line break inside a traced text becomes CR LF as well). An entry goes to the
//   end of the file in one write, so entries of other processes appending to the same file
//   do not cut into it.
// - Dialog mode: the first trace creates the shared trace dialog (through the application's
//   object factory, with no text); while it is not showing it receives the text and is shown
//   modally; a trace written while it shows (from inside its modal loop) gets a second
//   dialog of its own, shown modally and deleted.
// - The trace never changes a database status and never reports its own failures.
#pragma once

#include <functional>

#include "base/cstring.h"
#include "base/wintypes.h"

class CTraceDlg;

enum : int {
    TRACE_OFF = 0,
    TRACE_DIALOG = 1,
    TRACE_DEBUGWIN = 2,
    TRACE_FILE = 3,
};

void WriteTrace(LPCWSTR text);
int GetTraceMode();
void SetTraceMode(int mode);

namespace orv::trace {

// Longest piece of an entry written on one line.
constexpr int kTracePieceChars = 100;

// Path of this module's trace file.
CString GetTraceFilePath();
// Closes the trace file when it is open.
void CloseTraceFile();

// Makes the trace dialogs of dialog mode (the caller of WriteTrace owns none of them). By
// default they come from the application's object factory (CreateTraceDialog), or are plain
// CTraceDlg objects in a module without an application object. An empty function restores
// the default.
using TraceDialogCreator = std::function<CTraceDlg*(LPCWSTR text)>;
void SetTraceDialogCreator(TraceDialogCreator creator);

// Test hook: when a writer is installed, every entry of a non-zero mode goes to it (the text
// as given, under the trace lock) instead of the dialog or the file. An empty function
// removes it.
void SetTraceWriter(std::function<void(const CString&)> writer);

}  // namespace orv::trace
