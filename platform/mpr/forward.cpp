// MPR: the network library as programs load it by name ("MPR.DLL" -> libMPR.so) to find
// WNetGetUniversalNameW with GetProcAddress. It exports that function with C linkage and hands
// each call to the platform's (process/netname.h).
#include "process/netname.h"

DWORD MprForwardGetUniversalName(LPCWSTR localPath, DWORD infoLevel, LPVOID buffer, LPDWORD bufferSize) {
    return ::WNetGetUniversalNameW(localPath, infoLevel, buffer, bufferSize);
}
