// The old win.ini profile (GetProfileStringW, GetProfileIntW, WriteProfileStringW), answered
// from the registry of the current user.
//
// Where each section lives:
// - [intl]: HKEY_CURRENT_USER\Control Panel\International, as on Windows. An entry that is not
//   set there reads as the Windows default of the en-US regional settings (sShortDate
//   "M/d/yyyy", sLongDate "dddd, MMMM d, yyyy", sTimeFormat "h:mm:ss tt", sShortTime
//   "h:mm tt", sTime ":", sDate "/", iTime "0", iDate "0", iTLZero "0", s1159 "AM",
//   s2359 "PM", sDecimal ".", sThousand ",", sGrouping "3;0", sList ",", iDigits "2",
//   iLZero "1", iNegNumber "1", sNegativeSign "-", sCurrency "$", iCurrency "0",
//   iCurrDigits "2", iNegCurr "0", sMonDecimalSep ".", sMonThousandSep ",",
//   sMonGrouping "3;0", iMeasure "1", iFirstDayOfWeek "6", iFirstWeekOfYear "0",
//   iCountry "1", sCountry "United States", sLanguage "ENU", LocaleName "en-US",
//   Locale "00000409"); only entries without a default give the caller's default.
// - Every other section: HKEY_CURRENT_USER\Software\Orvantis\WinIni\<section>. [MAIL] has
//   the default MAPI=1: the platform's Simple MAPI is always present.
// Section and entry names compare without regard to case. Entries are REG_SZ values; one
// that is not text, or whose bytes end inside a character (registry/regdata.h), reads as not
// set.
//
// Semantics of the Win32 functions:
// - GetProfileStringW copies the entry (else the default; NULL default: empty, trailing
//   blanks of the default removed) into the buffer of nSize characters and returns the
//   characters copied without the terminator; text that does not fit is cut to nSize - 1
//   characters (return nSize - 1). A NULL entry name lists the section's entry names, a NULL
//   section name the section names, each terminated, the list ending with a second
//   terminator (cut lists return nSize - 2). nSize 0 or no buffer returns 0.
// - GetProfileIntW: the decimal (or 0x hexadecimal) number at the start of the entry
//   ("102abc" gives 102); 0 when the entry does not begin with a number or is negative;
//   nDefault when the entry is missing and has no default.
// - WriteProfileStringW: sets the entry; a NULL text deletes the entry, a NULL entry name the
//   whole section (for [intl]: every entry returns to its default). FALSE with the last
//   error set when it fails.
#pragma once

#include <initializer_list>
#include <utility>

#include "base/wintypes.h"

ORV_PLATFORM_API DWORD GetProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                         LPWSTR lpReturnedString, DWORD nSize);
ORV_PLATFORM_API UINT GetProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault);
ORV_PLATFORM_API BOOL WriteProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString);

// The generic names as functions, not macros, so that they do not rename the application
// object's profile members of the same names. Call them qualified: ::GetProfileString(...).
inline DWORD GetProfileString(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR buf, DWORD size) {
    return GetProfileStringW(app, key, def, buf, size);
}
inline UINT GetProfileInt(LPCWSTR app, LPCWSTR key, INT def) { return GetProfileIntW(app, key, def); }
inline BOOL WriteProfileString(LPCWSTR app, LPCWSTR key, LPCWSTR value) {
    return WriteProfileStringW(app, key, value);
}

namespace orv {

// Regional settings for tests and set-up: sets one [intl] entry (NULL value: back to the
// default), several at once, or all back to the defaults.
ORV_PLATFORM_API bool SetRegionalSetting(LPCWSTR name, LPCWSTR value);
ORV_PLATFORM_API bool SetRegionalSettings(std::initializer_list<std::pair<LPCWSTR, LPCWSTR>> settings);
ORV_PLATFORM_API bool ResetRegionalSettings();

// The built-in default of a win.ini entry, or NULL when it has none.
ORV_PLATFORM_API LPCWSTR WinIniDefault(LPCWSTR section, LPCWSTR entry);

}  // namespace orv
