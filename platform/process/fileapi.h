// File-system functions with Win32 semantics, and the path convention of the platform.
//
// - Paths: "\" is accepted as a separator and becomes "/"; text is UTF-8 on disk.
//   orv::NativePath is the one conversion every family uses for a path it receives.
// - GetFileAttributesW: FILE_ATTRIBUTE_DIRECTORY for a directory; for a file
//   FILE_ATTRIBUTE_READONLY when the user may not write it, else FILE_ATTRIBUTE_NORMAL;
//   FILE_ATTRIBUTE_HIDDEN is added for names starting with ".". A missing path gives
//   INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when a
//   directory on the way is missing).
// - CreateDirectoryW: ERROR_ALREADY_EXISTS, ERROR_PATH_NOT_FOUND. DeleteFileW refuses a
//   directory (ERROR_ACCESS_DENIED). RemoveDirectoryW: ERROR_DIR_NOT_EMPTY.
// - MoveFileExW: a rename in one step. Without MOVEFILE_REPLACE_EXISTING an existing
//   target is never replaced (ERROR_ALREADY_EXISTS); with it the target is replaced
//   atomically. MOVEFILE_COPY_ALLOWED lets a move across file systems copy then delete.
//   MOVEFILE_WRITE_THROUGH flushes the file before returning.
// - CopyFileW(from, to, failIfExists): the copy is written to a temporary name beside
//   the target and renamed over it, so the target is either the old or the whole new file.
// - FindFirstFileW/FindNextFileW/FindClose: the entries of one directory whose names
//   match the pattern's last part ("*" any run, "?" one character, compared without
//   case; "*.*" matches every name), "." and ".." included where they match, in name
//   order. No match: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND; the end of the
//   list: FALSE with ERROR_NO_MORE_FILES. Times are FILETIME (UTC).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/wintypes.h"
#include "time/systime.h"

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;
typedef WIN32_FIND_DATAW WIN32_FIND_DATA;
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATA;

ORV_PLATFORM_API DWORD GetFileAttributesW(LPCWSTR fileName);
ORV_PLATFORM_API BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES attributes);
ORV_PLATFORM_API BOOL RemoveDirectoryW(LPCWSTR pathName);
ORV_PLATFORM_API BOOL DeleteFileW(LPCWSTR fileName);
ORV_PLATFORM_API BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);
ORV_PLATFORM_API BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName);
ORV_PLATFORM_API BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);
ORV_PLATFORM_API HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
ORV_PLATFORM_API BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData);
ORV_PLATFORM_API BOOL FindClose(HANDLE findFile);

#define GetFileAttributes GetFileAttributesW
#define CreateDirectory CreateDirectoryW
#define RemoveDirectory RemoveDirectoryW
#define DeleteFile DeleteFileW
#ifndef ERROR_FILE_TOO_LARGE
#define ERROR_FILE_TOO_LARGE 223L
#endif
#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267L
#endif
#define MoveFileEx MoveFileExW
#define MoveFile MoveFileW
#define CopyFile CopyFileW
#define FindFirstFile FindFirstFileW
#define FindNextFile FindNextFileW

namespace orv {
// A log file that the user alone appends to (the SQL trace). Open(path): an existing path
// is opened only when it is a plain file (not a link, not a directory) the user may
// write; a missing one is created with access for the owner only (0600); a symbolic link
// is never followed; another process creating the file at the same moment is taken in
// its stride (its file is opened). Every Append goes to the end of the file, whoever else
// appends, and writes all bytes (FALSE when that fails). The descriptor is not inherited
// by child processes and is closed by Close or the destructor. Not thread-safe: callers
// serialise their use.
class ORV_PLATFORM_API PrivateAppendFile {
public:
    PrivateAppendFile() = default;
    ~PrivateAppendFile() { Close(); }
    PrivateAppendFile(const PrivateAppendFile&) = delete;
    PrivateAppendFile& operator=(const PrivateAppendFile&) = delete;

    // TRUE when the file is open for appending; FALSE (ERROR_ACCESS_DENIED for a link, a
    // directory or a write-protected file, else the cause) when it may not or cannot be.
    BOOL Open(LPCWSTR path);
    BOOL IsOpen() const { return m_fd >= 0; }
    BOOL Append(const void* data, std::size_t bytes);
    void Close();

private:
    int m_fd = -1;
};

// A path as the system gives it (wide, "\" or "/" separators) as a native UTF-8 path.
ORV_PLATFORM_API std::string NativePath(std::wstring_view path);
// Whether `path` lies inside the directory `folder` (at any depth; the folder itself is not
// inside it) once both are resolved as the system would follow them: "." and ".." parts
// and every symbolic link on the way, the path's own last part included, are resolved;
// parts that do not exist yet are taken as written. So a link inside the folder that
// points out of it is outside. FALSE for an empty text or one that cannot be resolved.
ORV_PLATFORM_API BOOL IsPathInsideFolder(LPCWSTR path, LPCWSTR folder);
// The Win32 error code of an errno value from a file operation.
ORV_PLATFORM_API DWORD ErrnoToWin32(int error);
// The whole of a plain file of at most `maxBytes` into `bytes`, the bound kept while it is
// read (a file that grows past it, or a device that never ends, is not read on). ERROR_SUCCESS;
// ERROR_DIRECTORY for a directory; ERROR_ACCESS_DENIED for anything else that is not a plain
// file (a device or a pipe, not waited on); ERROR_FILE_TOO_LARGE past the bound; else the
// error of opening or reading. `bytes` is empty unless the file was read.
ORV_PLATFORM_API DWORD ReadPlainFile(const std::string& path, std::size_t maxBytes, std::string& bytes);
// A new file beside `path`, named `path` and a random suffix, readable and writable by the
// user alone (0600), holding `bytes` and flushed to disk: its name in `temp`, for the caller to
// rename or link into place. ERROR_SUCCESS; else the error, with nothing left behind and `temp`
// empty.
ORV_PLATFORM_API DWORD WritePrivateTempFile(const std::string& path, std::string_view bytes, std::string& temp);
}  // namespace orv
