// MAPI failures as one line of text.
//
// - GetMapiErrorCodeText: for each of the 74 MAPI status codes (the names of
//   orv::mapi::StatusCodeName; the five codes shared with COM, such as E_OUTOFMEMORY, carry
//   the MAPI names) "MAPI Error. (Unable to get error description from MAPI) MAPI Error code:"
//   then two blanks (one for MAPI_E_NOT_FOUND, MAPI_E_UNKNOWN_CPID, MAPI_E_UNKNOWN_LCID and
//   MAPI_E_NO_ACCESS) and the name; any other code gives "Unknown MAPI Error".
// - GetMapiErrorText: the provider's error record (IMAPIProp::GetLastError, wide texts; a
//   provider that answers MAPI_E_BAD_CHARWIDTH is asked again for 8-bit texts) as
//   "MAPI Error: Component %s Error %s LowLevelError %u Context %u HRESULT: %s" with the code
//   text; without a record the code text alone. It replaces the caller's text.
// - AppendMapiErrorText: appends " Native:" and the description, formatted as
//   "MAPI Error: Component %s Error %s LowLevelError %u Context %u. HRESULT %s" (or the code
//   text without a record).
// A null object leaves the text untouched. FormatMapiErrorRecord is the formatting alone.
#pragma once

#include "base/cstring.h"
#include "mapi/mapidefs.h"
#include "mapi/mapix.h"

void GetMapiErrorCodeText(HRESULT code, CString& text);
void GetMapiErrorText(IMAPIProp* object, HRESULT code, CString& text);
void AppendMapiErrorText(IMAPIProp* object, HRESULT code, CString& text);
// The same for a session, which reports its failures the same way.
void GetMapiErrorText(IMAPISession* session, HRESULT code, CString& text);
void AppendMapiErrorText(IMAPISession* session, HRESULT code, CString& text);

// The description of a failure from an error record (may be null); narrow: the record's
// texts are 8-bit (ANSI code page); appendForm: the form of AppendMapiErrorText.
CString FormatMapiErrorRecord(const MAPIERROR* record, BOOL narrow, HRESULT code, BOOL appendForm);
