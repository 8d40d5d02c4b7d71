// User texts of caught exceptions: COM errors (_com_error) and framework exceptions
// (CException and its OLE kinds); fitting them into a caller's pattern and showing them.
//
// - FormatErrorText(text, format): an empty text stays empty. A non-empty format (a text,
//   or a string-table id) that contains "%s" takes the text in the place of its first
//   "%s" ("%%" reads as "%"; any other "%" sequence is kept as written, so a pattern can
//   never read arguments that are not there). Then the result is cut before the first
//   ":END_WARNING_ONLY".
// - GetComErrorText: the description of the error's error information when it has one,
//   else the standard message of the HRESULT (_com_error::ErrorMessage); hr receives the
//   HRESULT.
// - ReportComError: that text ("Unknown Error" when empty), formatted, shown in the
//   application's error box unless the HRESULT is E_ABORT.
// - GetExceptionText: the code is E_UNEXPECTED unless the exception is a COleException
//   (its m_sc) or a COleDispatchException (m_scError, else the HRESULT of m_wCode); the text
//   is "source:description" (or the description) for a dispatch exception, the exception's
//   own message (at most 511 characters) otherwise, and the standard message of the code
//   when still empty. hr receives the code (E_UNEXPECTED for 0). With deleteException the
//   exception is deleted.
// - ReportException: the text ("Unknown Error" when empty), the exception deleted, the text
//   formatted and always shown.
// - ShowCreateObjectError(progId): shows "Please close Outlook and reinstall Orvantis. Error
//   create COM object:" directly followed by the ProgID in the application's error box (a
//   component of the product that cannot be made).
// - ShellExecuteErrorReason(code): the reason of a failed shell execution (codes 0 to 32,
//   "Unknown Error (%d) occurred." for a code of that range without its own text); empty for
//   a code above 32, which is a success. GetShellExecuteErrorText(text, code): "Error: %s"
//   filled with that reason; empty above 32.
// - FormatHResultMessage(text, hr, extra): "%s %s %s" filled with the standard message of hr,
//   kRunAsAdministratorHint when hr is E_ACCESSDENIED (else empty) and `extra` (a text, or a
//   string-table id; empty when null).
#pragma once

#include "base/cstring.h"
#include "base/exceptions.h"
#include "base/textorid.h"
#include "com/comerror.h"

void FormatErrorText(CString& text, const orv::TextOrId& format);
CString& GetComErrorText(CString& out, const _com_error& error, HRESULT* hr = nullptr);
CString& ReportComError(CString& out, const _com_error& error, const orv::TextOrId& format = {});
CString& GetExceptionText(CString& out, CException* exception, HRESULT* hr = nullptr, BOOL deleteException = FALSE);
CString& ReportException(CString& out, CException* exception, const orv::TextOrId& format = {});
void ShowCreateObjectError(LPCTSTR progId);

extern const wchar_t kRunAsAdministratorHint[];  // " (Try to run Outlook as Administrator) "
CString ShellExecuteErrorReason(INT_PTR code);
CString& GetShellExecuteErrorText(CString& text, INT_PTR code);
CString& FormatHResultMessage(CString& text, HRESULT hr, const orv::TextOrId& extra);
