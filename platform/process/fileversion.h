// Version resources of module files, and the version of the operating system.
//
// A module's version resource is the file "version.txt" in its resource folder
// (base/resources.h); the build writes it for every module from the one version of the
// project (cmake: orv_module_version). UTF-8 text, at most 64 KiB:
//   # a comment line; blank lines are ignored
//   FileVersion<TAB>1.4.0.0
//   ProductVersion<TAB>1.4.0.0
//   Translation<TAB>0409 04b0
//   CompanyName<TAB>Orvantis
// - One entry per line: a name of letters, digits and '_', one TAB, the value up to the end
//   of the line (a trailing CR is dropped). A UTF-8 byte-order mark at the start is skipped.
// - FileVersion and ProductVersion are required: four decimal numbers 0..65535 joined by
//   dots; they fill the fixed information and are also string values.
// - Translation is required: a language id and a code page, four hex digits each, one blank
//   between; it names the string block "\StringFileInfo\<language><code page>".
// - Every other entry is a string value of that block. A name given twice, a value that is
//   not valid UTF-8, a line without a TAB and an empty name are faults.
// A damaged file is refused whole (one message on standard error naming the file and the
// line, once per process), never read in part.
//
// GetFileVersionInfoSizeW(file, handle) answers the size of the version data of a module file
// (0 with the last error on failure; *handle is set to 0). `file` is a path ("\" taken as
// "/"), or a bare name found as a loaded module (GetModuleHandleW) or else by SearchPathW. Errors:
// ERROR_FILE_NOT_FOUND for no such file, ERROR_RESOURCE_TYPE_NOT_FOUND for a file without a
// version resource, ERROR_RESOURCE_DATA_NOT_FOUND for a damaged one.
// GetFileVersionInfoW(file, handle, size, data) copies the version data (FALSE with
// ERROR_INSUFFICIENT_BUFFER when `size` is below the size answered, with the errors above
// otherwise).
// VerQueryValueW(data, subBlock, &buffer, &length) finds a value in version data:
// - "\" the fixed information (VS_FIXEDFILEINFO, signature 0xFEEF04BD), length its size;
// - "\VarFileInfo\Translation" the translation: one DWORD, the language id in the low word
//   and the code page in the high word, length 4 (bytes);
// - "\StringFileInfo\<8 hex digits>\<name>" a string value (names compared without regard to
//   case), length its characters with the terminating NUL.
// FALSE for a value that is not there, data that is not version data, or a null argument.
// The buffer points into `data`.
//
// GetVersionExW(info) fills OSVERSIONINFOW or OSVERSIONINFOEXW (told apart by
// dwOSVersionInfoSize, which must be the size of one of them; else FALSE with
// ERROR_INSUFFICIENT_BUFFER): the platform reports itself as version 10.0, build 19045,
// VER_PLATFORM_WIN32_NT, a workstation without a service pack.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/wintypes.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L
#define VS_FFI_FILEFLAGSMASK 0x0000003FL
#define VOS_NT_WINDOWS32 0x00040004L
#define VFT_UNKNOWN 0x00000000L
#define VFT_APP 0x00000001L
#define VFT_DLL 0x00000002L

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 1

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
// The extended form: the same fields first, then the service pack and product type.
struct OSVERSIONINFOEXW : OSVERSIONINFOW {
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;

ORV_PLATFORM_API DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle);
ORV_PLATFORM_API BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD size, LPVOID data);
ORV_PLATFORM_API BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);
ORV_PLATFORM_API BOOL GetVersionExW(LPOSVERSIONINFOW info);
#define GetFileVersionInfoSize GetFileVersionInfoSizeW
#define GetFileVersionInfo GetFileVersionInfoW
#define VerQueryValue VerQueryValueW
#define GetVersionEx GetVersionExW

namespace orv {

// Builds version data (what GetFileVersionInfoW copies) from the text of a version resource
// (the format above). `program` sets the file type (VFT_APP, else VFT_DLL). On failure answers
// false, leaves `data` empty and puts "line N: fault" into `error`.
ORV_PLATFORM_API bool BuildVersionData(std::string_view text, bool program, std::vector<BYTE>& data,
                                       std::string& error);

}  // namespace orv
