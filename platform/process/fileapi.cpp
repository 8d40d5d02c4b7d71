#include "process/fileapi.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <filesystem>
#include <iterator>
#include <random>
#include <vector>

#include "base/textconv.h"
#include "base/winerror.h"
#include "sync/kernelobj.h"

namespace orv {

BOOL PrivateAppendFile::Open(LPCWSTR path) {
    Close();
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string osPath = NativePath(path);
    // Another process may create the file between the look and the creation: then the
    // file it made is opened.
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat st {};
        if (::lstat(osPath.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return FALSE;
            }
            m_fd = ::open(osPath.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        } else {
            m_fd = ::open(osPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (m_fd < 0 && errno == EEXIST) continue;
        }
        break;
    }
    if (m_fd < 0) {
        // O_NOFOLLOW on a link gives ELOOP.
        SetLastError(errno == ELOOP ? ERROR_ACCESS_DENIED : ErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL PrivateAppendFile::Append(const void* data, std::size_t bytes) {
    if (m_fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        ssize_t n = ::write(m_fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SetLastError(n < 0 ? ErrnoToWin32(errno) : ERROR_WRITE_FAULT);
            return FALSE;
        }
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return TRUE;
}

void PrivateAppendFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

std::string NativePath(std::wstring_view path) {
    std::wstring copy(path);
    std::replace(copy.begin(), copy.end(), L'\\', L'/');
    return WideToUtf8(copy);
}

BOOL IsPathInsideFolder(LPCWSTR path, LPCWSTR folder) {
    if (!path || !folder || !*path || !*folder) return FALSE;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(NativePath(folder), error);
    if (error || base.empty()) return FALSE;
    // A link as the last part is followed by hand: one whose target does not exist yet
    // would be taken as written, and writing through it creates its target.
    std::filesystem::path target = NativePath(path);
    for (int hops = 0;; ++hops) {
        const auto status = std::filesystem::symlink_status(target, error);
        if (error && error != std::errc::no_such_file_or_directory) return FALSE;
        if (error || !std::filesystem::is_symlink(status)) break;
        if (hops == 40) return FALSE;
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) return FALSE;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    error.clear();
    const std::filesystem::path full = std::filesystem::weakly_canonical(target, error);
    if (error || full.empty()) return FALSE;
    // Part by part: "/data/ab" is not inside "/data/a".
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end(); ++b, ++f) {
        if (b->empty() && std::next(b) == base.end()) break;  // a trailing separator
        if (f == full.end() || *f != *b) return FALSE;
    }
    for (; f != full.end(); ++f)
        if (!f->empty()) return TRUE;
    return FALSE;
}

DWORD ReadPlainFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    // Not blocking: a named pipe or a device given as the file is refused below, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ErrnoToWin32(errno);
    struct stat st {};
    DWORD result = ERROR_SUCCESS;
    if (::fstat(fd, &st) != 0) {
        result = ErrnoToWin32(errno);
    } else if (S_ISDIR(st.st_mode)) {
        result = ERROR_DIRECTORY;
    } else if (!S_ISREG(st.st_mode)) {
        result = ERROR_ACCESS_DENIED;
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        result = ERROR_FILE_TOO_LARGE;
    } else {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                result = ErrnoToWin32(errno);
                break;
            }
            if (got == 0) break;
            if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {  // grew while it was read
                result = ERROR_FILE_TOO_LARGE;
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    if (result != ERROR_SUCCESS) bytes.clear();
    return result;
}

DWORD ErrnoToWin32(int error) {
    switch (error) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case ENOSPC: return ERROR_DISK_FULL;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case EBUSY:
        case ETXTBSY: return ERROR_SHARING_VIOLATION;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case EXDEV: return 17;  // ERROR_NOT_SAME_DEVICE
        default: return ERROR_ACCESS_DENIED;
    }
}

DWORD WritePrivateTempFile(const std::string& path, std::string_view bytes, std::string& temp) {
    temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        const int error = errno;
        temp.clear();
        return ErrnoToWin32(error);
    }
    bool written = ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    written = written && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (written) return ERROR_SUCCESS;
    ::unlink(temp.c_str());
    temp.clear();
    return ErrnoToWin32(error ? error : EIO);
}

}  // namespace orv

namespace {

BOOL FailErrno() {
    int e = errno;
    DWORD code = orv::ErrnoToWin32(e);
    SetLastError(code);
    return FALSE;
}

// ENOENT for a path whose parent directory is missing is ERROR_PATH_NOT_FOUND.
DWORD MissingCode(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    struct stat st {};
    if (!parent.empty() && stat(parent.c_str(), &st) != 0) return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

FILETIME ToFileTime(const timespec& ts) {
    long long ticks = static_cast<long long>(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100 +
                      static_cast<long long>(orv::kFileTimeUnixEpoch);
    return orv::U64ToFileTime(ticks < 0 ? 0 : static_cast<ULONGLONG>(ticks));
}

DWORD AttributesOf(const std::string& path, const struct stat& st, const std::string& name) {
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (access(path.c_str(), W_OK) != 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL SyncFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FALSE;
    fsync(fd);
    close(fd);
    return TRUE;
}

// Copies `from` to a temporary name in the directory of `to` and returns that name.
bool CopyToTemp(const std::string& from, const std::string& to, std::string& temp) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) errno = EACCES;
        close(in);
        return false;
    }
    std::random_device rd;
    int out = -1;
    for (int attempt = 0; attempt < 16 && out < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(rd()));
        temp = to + suffix;
        out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        int e = errno;
        close(in);
        errno = e;
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    int e = errno;
    if (ok && fsync(out) != 0) ok = false;
    close(in);
    if (close(out) != 0) ok = false;
    if (!ok) {
        unlink(temp.c_str());
        errno = e ? e : EIO;
    }
    return ok;
}

// ---- directory search ---------------------------------------------------------------

bool Matches(const wchar_t* pattern, const wchar_t* name) {
    // Iterative wildcard match with backtracking on the last '*'.
    const wchar_t* star = nullptr;
    const wchar_t* resume = nullptr;
    while (*name) {
        if (*pattern == L'*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == L'?' ||
                   (*pattern && std::towlower(static_cast<wint_t>(*pattern)) == std::towlower(static_cast<wint_t>(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == L'*') ++pattern;
    return *pattern == 0;
}

class FindObject : public orv::KernelObject {
public:
    std::vector<WIN32_FIND_DATAW> entries;
    std::size_t next = 0;
};

}  // namespace

DWORD GetFileAttributesW(LPCWSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string path = orv::NativePath(fileName);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        SetLastError(errno == ENOENT ? MissingCode(path) : orv::ErrnoToWin32(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(path, st, std::filesystem::path(path).filename().string());
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
    if (!pathName || !*pathName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string path = orv::NativePath(pathName);
    if (mkdir(path.c_str(), 0777) != 0) {
        if (errno == ENOENT) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        return FailErrno();
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
    if (!pathName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = orv::NativePath(pathName);
    if (rmdir(path.c_str()) != 0) {
        if (errno == ENOENT) {
            SetLastError(MissingCode(path));
            return FALSE;
        }
        if (errno == ENOTDIR) {
            SetLastError(267);  // ERROR_DIRECTORY
            return FALSE;
        }
        return FailErrno();
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = orv::NativePath(fileName);
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(path.c_str()) != 0) {
        if (errno == ENOENT) {
            SetLastError(MissingCode(path));
            return FALSE;
        }
        return FailErrno();
    }
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
    if (!existingFileName || !newFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string from = orv::NativePath(existingFileName);
    std::string to = orv::NativePath(newFileName);
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) {
        SetLastError(errno == ENOENT ? MissingCode(from) : orv::ErrnoToWin32(errno));
        return FALSE;
    }
    int rc;
    if (flags & MOVEFILE_REPLACE_EXISTING) {
        struct stat target {};
        if (lstat(to.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        rc = rename(from.c_str(), to.c_str());
    } else {
        rc = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) {  // file system without no-replace renames
            rc = link(from.c_str(), to.c_str());
            if (rc == 0) unlink(from.c_str());
        }
    }
    if (rc != 0 && errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(st.st_mode)) {
        struct stat target {};
        if (!(flags & MOVEFILE_REPLACE_EXISTING) && lstat(to.c_str(), &target) == 0) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        std::string temp;
        if (!CopyToTemp(from, to, temp)) return FailErrno();
        if (rename(temp.c_str(), to.c_str()) != 0) {
            int e = errno;
            unlink(temp.c_str());
            errno = e;
            return FailErrno();
        }
        unlink(from.c_str());
        rc = 0;
    }
    if (rc != 0) {
        if (errno == ENOENT) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        return FailErrno();
    }
    if (flags & MOVEFILE_WRITE_THROUGH) SyncFile(to);
    return TRUE;
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
    return MoveFileExW(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
    if (!existingFileName || !newFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string from = orv::NativePath(existingFileName);
    std::string to = orv::NativePath(newFileName);
    struct stat st {};
    if (stat(from.c_str(), &st) != 0) {
        SetLastError(errno == ENOENT ? MissingCode(from) : orv::ErrnoToWin32(errno));
        return FALSE;
    }
    struct stat target {};
    bool exists = stat(to.c_str(), &target) == 0;
    if (exists && failIfExists) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    if (exists && (S_ISDIR(target.st_mode) || access(to.c_str(), W_OK) != 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::string temp;
    if (!CopyToTemp(from, to, temp)) {
        if (errno == ENOENT) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        return FailErrno();
    }
    int rc = failIfExists ? renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)
                          : rename(temp.c_str(), to.c_str());
    if (rc != 0) {
        int e = errno;
        unlink(temp.c_str());
        if (e == EEXIST) {
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        errno = e;
        return FailErrno();
    }
    return TRUE;
}

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
    if (!fileName || !*fileName || !findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string full = orv::NativePath(fileName);
    std::size_t slash = full.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : full.substr(0, slash));
    std::wstring pattern = orv::Utf8ToWide(slash == std::string::npos ? full : full.substr(slash + 1));
    if (pattern == L"*.*") pattern = L"*";
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : orv::ErrnoToWin32(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    while (dirent* e = readdir(d)) {
        std::wstring name = orv::Utf8ToWide(e->d_name);
        if (name.size() >= MAX_PATH || !Matches(pattern.c_str(), name.c_str())) continue;
        std::string path = dir + "/" + e->d_name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) continue;
        WIN32_FIND_DATAW data{};
        data.dwFileAttributes = AttributesOf(path, st, e->d_name);
        data.ftCreationTime = ToFileTime(st.st_ctim);
        data.ftLastAccessTime = ToFileTime(st.st_atim);
        data.ftLastWriteTime = ToFileTime(st.st_mtim);
        auto size = static_cast<ULONGLONG>(S_ISDIR(st.st_mode) ? 0 : st.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        std::memcpy(data.cFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        find->entries.push_back(data);
    }
    closedir(d);
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::sort(find->entries.begin(), find->entries.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
        return std::wcscmp(a.cFileName, b.cFileName) < 0;
    });
    *findData = find->entries[0];
    find->next = 1;
    HANDLE handle = orv::AllocHandle(find);
    if (!handle) return INVALID_HANDLE_VALUE;
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData) {
    auto find = orv::LookupHandleAs<FindObject>(findFile);
    if (!find || !findData) {
        SetLastError(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *findData = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE findFile) {
    if (!orv::LookupHandleAs<FindObject>(findFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(findFile);
}
