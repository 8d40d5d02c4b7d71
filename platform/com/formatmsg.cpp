#include "com/formatmsg.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/winerror.h"
#include "com/comtypes.h"

namespace {

struct Message {
    DWORD code;
    const wchar_t* text;
};

// The system message table: Win32 codes first, then HRESULTs that are not Win32 codes.
constexpr Message kMessages[] = {
    {0, L"The operation completed successfully.\r\n"},
    {1, L"Incorrect function.\r\n"},
    {2, L"The system cannot find the file specified.\r\n"},
    {3, L"The system cannot find the path specified.\r\n"},
    {4, L"The system cannot open the file.\r\n"},
    {5, L"Access is denied.\r\n"},
    {6, L"The handle is invalid.\r\n"},
    {8, L"Not enough memory resources are available to process this command.\r\n"},
    {11, L"An attempt was made to load a program with an incorrect format.\r\n"},
    {13, L"The data is invalid.\r\n"},
    {14, L"Not enough memory resources are available to complete this operation.\r\n"},
    {18, L"There are no more files.\r\n"},
    {29, L"The system cannot write to the specified device.\r\n"},
    {30, L"The system cannot read from the specified device.\r\n"},
    {32, L"The process cannot access the file because it is being used by another process.\r\n"},
    {33, L"The process cannot access the file because another process has locked a portion of the file.\r\n"},
    {38, L"Reached the end of the file.\r\n"},
    {50, L"The request is not supported.\r\n"},
    {80, L"The file exists.\r\n"},
    {87, L"The parameter is incorrect.\r\n"},
    {109, L"The pipe has been ended.\r\n"},
    {112, L"There is not enough space on the disk.\r\n"},
    {120, L"This function is not supported on this system.\r\n"},
    {122, L"The data area passed to a system call is too small.\r\n"},
    {123, L"The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {126, L"The specified module could not be found.\r\n"},
    {127, L"The specified procedure could not be found.\r\n"},
    {131, L"An attempt was made to move the file pointer before the beginning of the file.\r\n"},
    {161, L"The specified path is invalid.\r\n"},
    {183, L"Cannot create a file when that file already exists.\r\n"},
    {203, L"The system could not find the environment option that was entered.\r\n"},
    {234, L"More data is available.\r\n"},
    {258, L"The wait operation timed out.\r\n"},
    {259, L"No more data is available.\r\n"},
    {288, L"Attempt to release mutex not owned by caller.\r\n"},
    {298, L"Too many posts were made to a semaphore.\r\n"},
    {995, L"The I/O operation has been aborted because of either a thread exit or an application request.\r\n"},
    {998, L"Invalid access to memory location.\r\n"},
    {1004, L"Invalid flags.\r\n"},
    {1011, L"The configuration registry key could not be opened.\r\n"},
    {1012, L"The configuration registry key could not be read.\r\n"},
    {1013, L"The configuration registry key could not be written.\r\n"},
    {1015, L"The registry is corrupted.\r\n"},
    {1016, L"An I/O operation initiated by the registry failed unrecoverably.\r\n"},
    {1018, L"Illegal operation attempted on a registry key that has been marked for deletion.\r\n"},
    {1021, L"Cannot create a stable subkey under a volatile parent key.\r\n"},
    {1113, L"No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
    {1114, L"A dynamic link library (DLL) initialization routine failed.\r\n"},
    {1155, L"No application is associated with the specified file for this operation.\r\n"},
    {1156, L"An error occurred in sending the command to the application.\r\n"},
    {1157, L"One of the library files needed to run this application cannot be found.\r\n"},
    {1300, L"Not all privileges or groups referenced are assigned to the caller.\r\n"},
    {1313, L"A specified privilege does not exist.\r\n"},
    {1314, L"A required privilege is not held by the client.\r\n"},
    {1332, L"No mapping between account names and security IDs was done.\r\n"},
    {1400, L"Invalid window handle.\r\n"},
    {1401, L"Invalid menu handle.\r\n"},
    {1407, L"Cannot find window class.\r\n"},
    {1410, L"Class already exists.\r\n"},
    {1411, L"Class does not exist.\r\n"},
    {1450, L"Insufficient system resources exist to complete the requested service.\r\n"},
    {1460, L"This operation returned because the timeout period expired.\r\n"},
    {1812, L"The specified image file did not contain a resource section.\r\n"},
    {1813, L"The specified resource type cannot be found in the image file.\r\n"},
    {1814, L"The specified resource name cannot be found in the image file.\r\n"},
    {1815, L"The specified resource language ID cannot be found in the image file.\r\n"},

    {0x8000FFFF, L"Catastrophic failure\r\n"},
    {0x80004001, L"Not implemented\r\n"},
    {0x80004002, L"No such interface supported\r\n"},
    {0x80004003, L"Invalid pointer\r\n"},
    {0x80004004, L"Operation aborted\r\n"},
    {0x80004005, L"Unspecified error\r\n"},
    {0x80040110, L"Class does not support aggregation (or class object is remote)\r\n"},
    {0x80040111, L"ClassFactory cannot supply requested class\r\n"},
    {0x80040154, L"Class not registered\r\n"},
    {0x800401F0, L"CoInitialize has not been called.\r\n"},
    {0x800401F3, L"Invalid class string\r\n"},
    {0x800401E3, L"Operation unavailable\r\n"},
    {0x80010106, L"Cannot change thread mode after it is set.\r\n"},
    {0x80080005, L"Server execution failed\r\n"},
    {0x80020001, L"Unknown interface.\r\n"},
    {0x80020003, L"Member not found.\r\n"},
    {0x80020004, L"Parameter not found.\r\n"},
    {0x80020005, L"Type mismatch.\r\n"},
    {0x80020006, L"Unknown name.\r\n"},
    {0x80020007, L"No named arguments.\r\n"},
    {0x80020008, L"Bad variable type.\r\n"},
    {0x80020009, L"Exception occurred.\r\n"},
    {0x8002000A, L"Out of present range.\r\n"},
    {0x8002000B, L"Invalid index.\r\n"},
    {0x8002000C, L"Unknown language.\r\n"},
    {0x8002000D, L"Memory is locked.\r\n"},
    {0x8002000E, L"Invalid number of parameters.\r\n"},
    {0x8002000F, L"Parameter not optional.\r\n"},
    {0x80020010, L"Invalid callee.\r\n"},
    {0x80020011, L"Does not support a collection.\r\n"},
    {0x80020012, L"Division by zero.\r\n"},
    {0x8002802B, L"Element not found.\r\n"},
};

}  // namespace

const wchar_t* orv::SystemMessageText(DWORD code) {
    // An HRESULT of FACILITY_WIN32 carries its Win32 code in the low word.
    if ((code & 0xFFFF0000u) == 0x80070000u) code &= 0xFFFFu;
    for (const Message& m : kMessages)
        if (m.code == code) return m.text;
    return nullptr;
}

DWORD FormatMessageW(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPWSTR lpBuffer, DWORD nSize, va_list*) {
    constexpr DWORD kKnown = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM |
                             FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_MAX_WIDTH_MASK;
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || (dwFlags & ~kKnown) || !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const wchar_t* text = orv::SystemMessageText(dwMessageId);
    if (!text) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    std::size_t len = std::wcslen(text);
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        std::size_t chars = len + 1 > nSize ? len + 1 : nSize;
        auto* buf = static_cast<wchar_t*>(std::malloc(chars * sizeof(wchar_t)));
        if (!buf) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::wmemcpy(buf, text, len + 1);
        *reinterpret_cast<LPWSTR*>(lpBuffer) = buf;
        return static_cast<DWORD>(len);
    }
    if (len + 1 > nSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wmemcpy(lpBuffer, text, len + 1);
    return static_cast<DWORD>(len);
}
