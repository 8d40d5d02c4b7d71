// Network names of paths.
//
// WNetGetUniversalNameW(path, level, buffer, size): no path here lies on a redirected network
// drive, so a path (at UNIVERSAL_NAME_INFO_LEVEL or REMOTE_NAME_INFO_LEVEL) answers
// ERROR_NOT_CONNECTED ("not a network path") and leaves the buffer alone: the caller keeps the
// path it has. A null or empty path or a null size answers ERROR_INVALID_PARAMETER, another
// level ERROR_INVALID_LEVEL. The answer is also the last error.
#pragma once

#include "base/wintypes.h"

#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124L
#endif
#ifndef ERROR_NOT_CONNECTED
#define ERROR_NOT_CONNECTED 2250L
#endif

#define UNIVERSAL_NAME_INFO_LEVEL 0x00000001
#define REMOTE_NAME_INFO_LEVEL 0x00000002

struct UNIVERSAL_NAME_INFOW {
    LPWSTR lpUniversalName;
};

ORV_PLATFORM_API DWORD WNetGetUniversalNameW(LPCWSTR localPath, DWORD infoLevel, LPVOID buffer, LPDWORD bufferSize);
#define WNetGetUniversalName WNetGetUniversalNameW
