// The exported entry point of MPR (see forward.cpp). Kept apart from the platform's
// declaration, whose WNetGetUniversalNameW has C++ linkage.
#include "base/wintypes.h"

DWORD MprForwardGetUniversalName(LPCWSTR localPath, DWORD infoLevel, LPVOID buffer, LPDWORD bufferSize);

extern "C" __attribute__((visibility("default"))) DWORD WNetGetUniversalNameW(LPCWSTR localPath, DWORD infoLevel,
                                                                              LPVOID buffer, LPDWORD bufferSize) {
    return MprForwardGetUniversalName(localPath, infoLevel, buffer, bufferSize);
}
