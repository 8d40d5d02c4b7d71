// The machine's regional settings as the value classes read them: the [intl] section of
// the Windows profile (win.ini), keys "sShortDate", "sTime", "iTime", "sDecimal".
//
// - ReadRegionalText reads a text value into a buffer of bufferChars characters (so at most
//   bufferChars - 1 are kept); a missing key gives the default.
// - ReadRegionalInt reads a number; a missing key gives the default.
// - The Get*MaskSetting functions give the masks the application keeps (date mask, time mask
//   with seconds, date-time mask). Until the application object caches them they are read
//   afresh on every call; the routines that take "the application's mask" call these.
#pragma once

#include "base/cstring.h"
#include "base/wintypes.h"

CString ReadRegionalText(LPCTSTR key, LPCTSTR defaultValue, DWORD bufferChars);
int ReadRegionalInt(LPCTSTR key, int defaultValue);

CString GetDateMaskSetting();
CString GetTimeMaskSetting();
CString GetDateTimeMaskSetting();
