// FormatMessageW over the system message table of this platform.
//
// The system table (one place: com/formatmsg.cpp) holds the texts of the Win32 error codes
// of base/winerror.h and of the COM and automation HRESULTs of com/comtypes.h, each ending
// in "\r\n" as the system's texts do. An HRESULT of FACILITY_WIN32 (0x8007xxxx) is looked
// up as its Win32 code.
//
// Supported: FORMAT_MESSAGE_FROM_SYSTEM (the only source), FORMAT_MESSAGE_IGNORE_INSERTS
// (the system texts have no inserts, so it changes nothing), FORMAT_MESSAGE_ALLOCATE_BUFFER
// (lpBuffer is then a LPWSTR* that receives a buffer allocated with std::malloc; release
// it with LocalFree, which frees with std::free), FORMAT_MESSAGE_MAX_WIDTH_MASK ignored.
// The language argument is accepted and ignored (the texts are English).
// Result: the number of characters written, without the terminating NUL. 0 on failure, with
// the last error set: ERROR_MR_MID_NOT_FOUND (317) for a code without text,
// ERROR_INSUFFICIENT_BUFFER when nSize cannot hold the text and its NUL,
// ERROR_INVALID_PARAMETER for other flag combinations or a NULL buffer.
#pragma once

#include <cstdarg>

#include "base/wintypes.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

#ifndef ERROR_MR_MID_NOT_FOUND
#define ERROR_MR_MID_NOT_FOUND 317L
#endif

#ifndef MAKELANGID
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#endif
#ifndef LANG_NEUTRAL
#define LANG_NEUTRAL 0x00
#endif
#ifndef LANG_ENGLISH
#define LANG_ENGLISH 0x09
#endif
#ifndef SUBLANG_DEFAULT
#define SUBLANG_DEFAULT 0x01
#endif
#ifndef SUBLANG_NEUTRAL
#define SUBLANG_NEUTRAL 0x00
#endif
#ifndef SUBLANG_SYS_DEFAULT
#define SUBLANG_SYS_DEFAULT 0x02
#endif

ORV_PLATFORM_API DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                      LPWSTR lpBuffer, DWORD nSize, va_list* Arguments);
#ifndef FormatMessage
#define FormatMessage FormatMessageW
#endif

namespace orv {
// The system text of a code with its trailing line break, or nullptr when there is none.
ORV_PLATFORM_API const wchar_t* SystemMessageText(DWORD code);
}  // namespace orv
