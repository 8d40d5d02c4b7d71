// Error reports and conversions of the connection module.
//
// - ReportComError(out, error, hr, format): the error's text (its description, else the
//   system text of its HRESULT; "Unknown Error" when empty), put into the format when one with
//   "%s" is given and cut before ":END_WARNING_ONLY"; shown in a warning box through the
//   module's message box unless the HRESULT is E_ABORT; the HRESULT is handed back through
//   `hr` when it is not null.
// - ReportException(out, exception, code, format): the same for a framework exception (its
//   code, E_UNEXPECTED when it has none, through `code`); the exception is deleted and the
//   text always shown.
// - SafeArrayToKeySet(value, keys): VT_EMPTY adds nothing (TRUE); anything but a
//   one-dimensional array of BSTR adds nothing (FALSE); otherwise every element becomes a key
//   with an empty value (a null BSTR the empty key); the map is not emptied first.
// - FormatInt(n): n as decimal text.
// - WriteEventLogEntry(text, error): one entry of the event log (source "Orvantis"; an error,
//   else a warning), for what nobody waits for or nobody may be shown; a log that cannot be
//   made or opened takes nothing and shows nothing.
// - ComErrorOf(hr): a COM error of the HRESULT with the thread's error information (the
//   description the failing call left); RaiseIfFailed(hr) throws it for a failing HRESULT.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "base/exceptions.h"
#include "base/textorid.h"
#include "com/comerror.h"
#include "com/variant.h"

namespace hookwell {

CString& ReportComError(CString& out, const _com_error& error, HRESULT* hr = nullptr,
                        const orv::TextOrId& format = {});
CString& ReportException(CString& out, CException* exception, HRESULT* code = nullptr,
                         const orv::TextOrId& format = {});
BOOL SafeArrayToKeySet(const VARIANT* value, CMapStringToString& keys);
CString FormatInt(int value);
void WriteEventLogEntry(const CString& text, BOOL error);
_com_error ComErrorOf(HRESULT hr);
void RaiseIfFailed(HRESULT hr);

}  // namespace hookwell
