// GUID text and task memory.
//
// Text form of a GUID: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", 38 characters, upper-case
// hex when written, either case accepted when read.
// - StringFromGUID2 writes the text and its terminating NUL into a caller buffer and returns
//   the number of characters written including the NUL (39), or 0 when the buffer is short.
// - StringFromCLSID/StringFromIID return the text in memory from CoTaskMemAlloc; the caller
//   frees it with CoTaskMemFree.
// - CLSIDFromString accepts the braced form only; anything else is CO_E_CLASSSTRING (a null
//   text gives GUID_NULL, as on Windows). IIDFromString answers E_INVALIDARG for bad text.
// - CoCreateGuid makes a random (version 4) GUID from the system's random source.
// Task memory (CoTaskMemAlloc/Realloc/Free) is the C heap; CoTaskMemFree(nullptr) is harmless.
#pragma once

#include <string>

#include "com/unknwn.h"

typedef CLSID* LPCLSID;
typedef IID* LPIID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool InlineIsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

ORV_PLATFORM_API LPVOID CoTaskMemAlloc(SIZE_T cb);
ORV_PLATFORM_API LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
ORV_PLATFORM_API void CoTaskMemFree(LPVOID pv);

ORV_PLATFORM_API int StringFromGUID2(REFGUID guid, LPOLESTR lpsz, int cchMax);
ORV_PLATFORM_API HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* lplpsz);
ORV_PLATFORM_API HRESULT StringFromIID(REFIID iid, LPOLESTR* lplpsz);
ORV_PLATFORM_API HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
ORV_PLATFORM_API HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid);
ORV_PLATFORM_API HRESULT CoCreateGuid(GUID* pguid);

namespace orv {
// The braced text of a GUID as a wide string (the platform's own convenience).
ORV_PLATFORM_API std::wstring GuidToText(REFGUID guid);
// Parses the braced text; false for anything else.
ORV_PLATFORM_API bool TextToGuid(const wchar_t* text, GUID& out);
}  // namespace orv
