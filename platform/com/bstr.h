// BSTR: the length-prefixed wide string of automation.
//
// A BSTR points at the first character of a block that starts, four bytes earlier, with
// the length of the text in BYTES (a DWORD), and ends with a NUL character that the length
// does not count. OLECHAR is wchar_t (four bytes here), so SysStringLen == byte length / 4.
// - The text may hold embedded NULs; every function here copies by length, never by NUL.
// - A NULL BSTR is a valid value that means the empty string: SysStringLen(NULL) == 0, and
//   every comparison treats NULL and "" as equal.
// - SysAllocStringByteLen stores raw bytes (the narrow-string-in-a-BSTR convention); the
//   block is padded with zero bytes to a whole number of OLECHARs plus the terminator.
// - Allocation failure gives NULL (or FALSE for the ReAlloc forms); a length that does not
//   fit the 32-bit prefix is refused the same way.
// VarBstrCmp compares by content (NULL == "") and VarBstrCat concatenates; both keep
// embedded NULs.
#pragma once

#include <string_view>

#include "com/comtypes.h"

typedef OLECHAR* BSTR;
typedef BSTR* LPBSTR;
#ifndef OLESTR
#define OLESTR(str) L##str
#endif

typedef DWORD LCID;
#ifndef LOCALE_USER_DEFAULT
#define LOCALE_USER_DEFAULT 0x0400
#endif
#ifndef LOCALE_SYSTEM_DEFAULT
#define LOCALE_SYSTEM_DEFAULT 0x0800
#endif
#ifndef NORM_IGNORECASE
#define NORM_IGNORECASE 0x00000001
#endif

ORV_PLATFORM_API BSTR SysAllocString(const OLECHAR* psz);
ORV_PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
ORV_PLATFORM_API BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
ORV_PLATFORM_API INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
ORV_PLATFORM_API INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len);
ORV_PLATFORM_API void SysFreeString(BSTR bstrString);
ORV_PLATFORM_API UINT SysStringLen(BSTR pbstr);
ORV_PLATFORM_API UINT SysStringByteLen(BSTR bstr);

// Results of VarBstrCmp (and of the other automation comparisons).
#define VARCMP_LT 0
#define VARCMP_EQ 1
#define VARCMP_GT 2
#define VARCMP_NULL 3

// Compares by character code (NORM_IGNORECASE folds case with towlower); lcid is ignored.
ORV_PLATFORM_API HRESULT VarBstrCmp(BSTR bstrLeft, BSTR bstrRight, LCID lcid, ULONG dwFlags);
ORV_PLATFORM_API HRESULT VarBstrCat(BSTR bstrLeft, BSTR bstrRight, LPBSTR pbstrResult);

namespace orv {
// Length-aware views of a BSTR (NULL gives the empty view).
inline std::wstring_view BstrView(BSTR b) { return b ? std::wstring_view(b, SysStringLen(b)) : std::wstring_view(); }
// A new BSTR holding exactly the given characters (embedded NULs kept); NULL on failure.
inline BSTR BstrFromView(std::wstring_view s) { return SysAllocStringLen(s.data() ? s.data() : L"", static_cast<UINT>(s.size())); }
}  // namespace orv
