#include "process/netname.h"

#include "base/winerror.h"

DWORD WNetGetUniversalNameW(LPCWSTR localPath, DWORD infoLevel, LPVOID, LPDWORD bufferSize) {
    DWORD error = ERROR_NOT_CONNECTED;
    if (!localPath || !*localPath || !bufferSize)
        error = ERROR_INVALID_PARAMETER;
    else if (infoLevel != UNIVERSAL_NAME_INFO_LEVEL && infoLevel != REMOTE_NAME_INFO_LEVEL)
        error = ERROR_INVALID_LEVEL;
    SetLastError(error);
    return error;
}
