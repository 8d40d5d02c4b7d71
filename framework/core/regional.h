// The machine's regional settings as the value classes read them: the [intl] section of
// the Windows profile (win.ini), keys "sShortDate", "sTime", "iTime", "sDecimal".
//
// - ReadRegionalText reads a text value into a buffer of bufferChars characters (so at most
//   bufferChars - 1 are kept); a missing key gives the default.
// - ReadRegionalInt reads a number; a missing key gives the default.
// - The Get*Setting functions give the masks the application keeps (date mask, time mask
//   with seconds, date-time mask) and its decimal separator (the first character of
//   "sDecimal", "," without it). They ask the module's application object, which reads the
//   settings once and again only when told to refresh (superapp.h); a module without an
//   application object reads them afresh on every call.
#pragma once

#include "base/cstring.h"
#include "base/wintypes.h"

CString ReadRegionalText(LPCTSTR key, LPCTSTR defaultValue, DWORD bufferChars);
int ReadRegionalInt(LPCTSTR key, int defaultValue);

// "sDecimal" read afresh: its first character, "," when the key is missing or empty.
CString ReadDecimalSeparator();

CString GetDateMaskSetting();
CString GetTimeMaskSetting();
CString GetDateTimeMaskSetting();
CString GetDecimalSeparatorSetting();
