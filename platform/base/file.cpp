#include "base/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <new>

#include "base/textconv.h"
#include "base/winerror.h"
#include "process/fileapi.h"

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CAtomicFile, CFile)

const HANDLE CFile::hFileNull = nullptr;

namespace {

LONG ErrnoToWin32(int e) { return CFileException::ErrnoToOsError(e); }

void FillError(CFileException* pError, LONG lOsError, LPCTSTR lpszFileName) {
    if (pError == nullptr) return;
    pError->m_lOsError = lOsError;
    pError->m_cause = CFileException::OsErrorToException(lOsError);
    pError->m_strFileName = lpszFileName;
}

CString AbsolutePath(const CString& normalized) {
    std::error_code ec;
    std::filesystem::path p(orv::WideToUtf8(normalized.str()));
    std::filesystem::path abs = std::filesystem::absolute(p, ec);
    if (ec) return normalized;
    return CString(orv::Utf8ToWide(abs.lexically_normal().string()));
}

void SetTimes(CFileStatus& rStatus, const struct stat& st) {
    rStatus.m_ctime = CTime(static_cast<__time64_t>(st.st_ctime));
    rStatus.m_mtime = CTime(static_cast<__time64_t>(st.st_mtime));
    rStatus.m_atime = CTime(static_cast<__time64_t>(st.st_atime));
}

}  // namespace

// ---------------------------------------------------------------- CFile

CFile::CFile() : m_hFile(hFileNull) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull) {
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

CString CFile::NormalizePath(LPCTSTR lpszPath) {
    CString s(lpszPath);
    s.Replace(L'\\', L'/');
    return s;
}

std::string CFile::OsPath(LPCTSTR lpszPath) { return orv::NativePath(lpszPath ? lpszPath : L""); }

void CFile::SetDescriptor(int fd) {
    m_fd = fd;
    m_hFile = fd >= 0 ? reinterpret_cast<HANDLE>(static_cast<INT_PTR>(fd) + 1) : hFileNull;
}

LONG CFile::OpenDescriptor(const std::string& osPath, UINT nOpenFlags) {
    int flags = O_CLOEXEC;
    switch (nOpenFlags & 3) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: return ERROR_INVALID_PARAMETER;
    }
    if (nOpenFlags & modeCreate) flags |= O_CREAT;
    const int fd = ::open(osPath.c_str(), flags, 0666);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT) {
            // A missing directory on the way is a bad path, a missing file "not found".
            const std::filesystem::path parent = std::filesystem::path(osPath).parent_path();
            std::error_code ec;
            if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) return ERROR_PATH_NOT_FOUND;
        }
        return ErrnoToWin32(e);
    }

    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    int lock = 0;
    switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareExclusive: lock = LOCK_EX; break;
    case shareDenyWrite:
    case shareDenyRead: lock = LOCK_SH; break;
    default: lock = 0; break;  // shareDenyNone
    }
    if (lock != 0 && ::flock(fd, lock | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        return e == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : ErrnoToWin32(e);
    }
    if ((nOpenFlags & modeCreate) && !(nOpenFlags & modeNoTruncate) && (nOpenFlags & 3) != modeRead) {
        if (::ftruncate(fd, 0) != 0) {
            const int e = errno;
            ::close(fd);
            return ErrnoToWin32(e);
        }
    }
    SetDescriptor(fd);
    return ERROR_SUCCESS;
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    if (m_fd >= 0) Abort();
    if (lpszFileName == nullptr || *lpszFileName == L'\0') {
        FillError(pError, ERROR_PATH_NOT_FOUND, lpszFileName);
        return FALSE;
    }
    const CString normalized = NormalizePath(lpszFileName);
    const LONG error = OpenDescriptor(orv::WideToUtf8(normalized.str()), nOpenFlags);
    if (error != ERROR_SUCCESS) {
        FillError(pError, error, normalized);
        return FALSE;
    }
    m_nOpenFlags = nOpenFlags;
    m_strFileName = AbsolutePath(normalized);
    return TRUE;
}

void CFile::ThrowErrno(int nErrno) const { CFileException::ThrowOsError(ErrnoToWin32(nErrno), m_strFileName); }

void CFile::CheckOpen() const {
    if (m_fd < 0) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
}

ULONGLONG CFile::GetPosition() const {
    CheckOpen();
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0) ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    CheckOpen();
    int whence;
    switch (nFrom) {
    case begin: whence = SEEK_SET; break;
    case current: whence = SEEK_CUR; break;
    case end: whence = SEEK_END; break;
    default: AfxThrowInvalidArgException();
    }
    const off_t pos = ::lseek(m_fd, static_cast<off_t>(lOff), whence);
    if (pos < 0) {
        if (errno == EINVAL) AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK, m_strFileName);
        ThrowErrno(errno);
    }
    return static_cast<ULONGLONG>(pos);
}

void CFile::SetLength(ULONGLONG dwNewLen) {
    CheckOpen();
    if (dwNewLen > static_cast<ULONGLONG>(LLONG_MAX)) AfxThrowInvalidArgException();
    if (::ftruncate(m_fd, static_cast<off_t>(dwNewLen)) != 0) ThrowErrno(errno);
}

ULONGLONG CFile::GetLength() const {
    CheckOpen();
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    CheckOpen();
    if (nCount == 0) return 0;
    if (lpBuf == nullptr) AfxThrowInvalidArgException();
    auto* p = static_cast<char*>(lpBuf);
    UINT done = 0;
    while (done < nCount) {
        const ssize_t n = ::read(m_fd, p + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno == EBADF ? EACCES : errno);  // open, but not for reading
        }
        if (n == 0) break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    CheckOpen();
    if (nCount == 0) return;
    if (lpBuf == nullptr) AfxThrowInvalidArgException();
    const auto* p = static_cast<const char*>(lpBuf);
    UINT done = 0;
    while (done < nCount) {
        const ssize_t n = ::write(m_fd, p + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno == EBADF ? EACCES : errno);  // open, but not for writing
        }
        if (n == 0) AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
        done += static_cast<UINT>(n);
    }
}

void CFile::Flush() {
    if (m_fd < 0) return;
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno);
}

void CFile::Close() {
    if (m_fd < 0) return;
    const int fd = m_fd;
    SetDescriptor(-1);
    if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
}

void CFile::Abort() {
    if (m_fd >= 0) ::close(m_fd);
    SetDescriptor(-1);
}

CString CFile::GetFileName() const {
    const int slash = m_strFileName.ReverseFind(L'/');
    return slash < 0 ? m_strFileName : m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const {
    CString name = GetFileName();
    const int dot = name.ReverseFind(L'.');
    return dot <= 0 ? name : name.Left(dot);
}

void CFile::SetFilePath(LPCTSTR lpszNewName) { m_strFileName = NormalizePath(lpszNewName); }

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
    if (m_fd < 0) return FALSE;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return FALSE;
    rStatus = CFileStatus();
    rStatus.m_size = static_cast<ULONGLONG>(st.st_size);
    rStatus.m_attribute = static_cast<BYTE>((st.st_mode & S_IWUSR) ? 0 : readOnly);
    SetTimes(rStatus, st);
    const size_t n = std::min<size_t>(static_cast<size_t>(m_strFileName.GetLength()), MAX_PATH - 1);
    std::wmemcpy(rStatus.m_szFullName, m_strFileName.GetString(), n);
    rStatus.m_szFullName[n] = L'\0';
    return TRUE;
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus) {
    if (lpszFileName == nullptr || *lpszFileName == L'\0') return FALSE;
    const CString normalized = NormalizePath(lpszFileName);
    struct stat st {};
    if (::stat(orv::WideToUtf8(normalized.str()).c_str(), &st) != 0) return FALSE;
    rStatus = CFileStatus();
    rStatus.m_size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    BYTE attr = 0;
    if (S_ISDIR(st.st_mode)) attr |= directory;
    if (!(st.st_mode & S_IWUSR)) attr |= readOnly;
    rStatus.m_attribute = attr;
    SetTimes(rStatus, st);
    const CString full = AbsolutePath(normalized);
    const size_t n = std::min<size_t>(static_cast<size_t>(full.GetLength()), MAX_PATH - 1);
    std::wmemcpy(rStatus.m_szFullName, full.GetString(), n);
    rStatus.m_szFullName[n] = L'\0';
    return TRUE;
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
    if (lpszOldName == nullptr || lpszNewName == nullptr) AfxThrowInvalidArgException();
    const std::string from = OsPath(lpszOldName);
    const std::string to = OsPath(lpszNewName);
    struct stat st {};
    // Renaming onto an existing file is refused, as on the original platform.
    if (::lstat(to.c_str(), &st) == 0) AfxThrowFileException(CFileException::accessDenied, ERROR_ALREADY_EXISTS, NormalizePath(lpszOldName));
    if (::rename(from.c_str(), to.c_str()) != 0) CFileException::ThrowOsError(ErrnoToWin32(errno), NormalizePath(lpszOldName));
}

void CFile::Remove(LPCTSTR lpszFileName) {
    if (lpszFileName == nullptr) AfxThrowInvalidArgException();
    const std::string path = OsPath(lpszFileName);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        AfxThrowFileException(CFileException::accessDenied, ERROR_ACCESS_DENIED, NormalizePath(lpszFileName));
    if (::unlink(path.c_str()) != 0) CFileException::ThrowOsError(ErrnoToWin32(errno), NormalizePath(lpszFileName));
}

// ---------------------------------------------------------------- CStdioFile

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) {
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CStdioFile::~CStdioFile() {
    if (m_pStream != nullptr) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
        SetDescriptor(-1);
    }
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    if (m_pStream != nullptr) Abort();
    if (!CFile::Open(lpszFileName, nOpenFlags, pError)) return FALSE;
    // Text files opened for writing without truncation append: every write goes to the end.
    const bool append = (nOpenFlags & modeCreate) ? (nOpenFlags & modeNoTruncate) != 0 : (nOpenFlags & modeWrite) != 0;
    const char* mode = "rb";
    switch (nOpenFlags & 3) {
    case modeWrite: mode = append ? "ab" : "wb"; break;  // the descriptor decides truncation
    case modeReadWrite: mode = append ? "a+b" : "r+b"; break;
    default: break;
    }
    if (append) {
        const int fl = ::fcntl(m_fd, F_GETFL);
        if (fl < 0 || ::fcntl(m_fd, F_SETFL, fl | O_APPEND) != 0) {
            const LONG error = ErrnoToWin32(errno);
            CFile::Abort();
            FillError(pError, error, NormalizePath(lpszFileName));
            return FALSE;
        }
    }
    m_pStream = ::fdopen(m_fd, mode);
    if (m_pStream == nullptr) {
        const LONG error = ErrnoToWin32(errno);
        CFile::Abort();
        FillError(pError, error, NormalizePath(lpszFileName));
        return FALSE;
    }
    return TRUE;
}

ULONGLONG CStdioFile::GetPosition() const {
    CheckOpen();
    const off_t pos = ::ftello(m_pStream);
    if (pos < 0) ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom) {
    CheckOpen();
    int whence;
    switch (nFrom) {
    case begin: whence = SEEK_SET; break;
    case current: whence = SEEK_CUR; break;
    case end: whence = SEEK_END; break;
    default: AfxThrowInvalidArgException();
    }
    if (::fseeko(m_pStream, static_cast<off_t>(lOff), whence) != 0) {
        if (errno == EINVAL) AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK, m_strFileName);
        ThrowErrno(errno);
    }
    return GetPosition();
}

void CStdioFile::SetLength(ULONGLONG dwNewLen) {
    CheckOpen();
    if (std::fflush(m_pStream) != 0) ThrowErrno(errno);
    CFile::SetLength(dwNewLen);
}

ULONGLONG CStdioFile::GetLength() const {
    CheckOpen();
    if (std::fflush(m_pStream) != 0) ThrowErrno(errno);
    return CFile::GetLength();
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
    CheckOpen();
    if (nCount == 0) return 0;
    if (lpBuf == nullptr) AfxThrowInvalidArgException();
    const size_t n = std::fread(lpBuf, 1, nCount, m_pStream);
    if (n < nCount && std::ferror(m_pStream)) {
        std::clearerr(m_pStream);
        ThrowErrno(errno ? errno : EIO);
    }
    return static_cast<UINT>(n);
}

void CStdioFile::WriteBytes(const char* p, size_t n) {
    if (n == 0) return;
    if (std::fwrite(p, 1, n, m_pStream) != n) {
        const int e = errno ? errno : EIO;
        std::clearerr(m_pStream);
        ThrowErrno(e);
    }
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
    CheckOpen();
    if (nCount == 0) return;
    if (lpBuf == nullptr) AfxThrowInvalidArgException();
    const auto* p = static_cast<const char*>(lpBuf);
    if (!TextMode()) {
        WriteBytes(p, nCount);
        return;
    }
    size_t start = 0;
    for (size_t i = 0; i < nCount; ++i) {
        if (p[i] == '\n') {
            WriteBytes(p + start, i - start);
            WriteBytes("\r\n", 2);
            start = i + 1;
        }
    }
    WriteBytes(p + start, nCount - start);
}

void CStdioFile::WriteString(LPCTSTR lpsz) {
    if (lpsz == nullptr) AfxThrowInvalidArgException();
    const std::string bytes = orv::WideToUtf8(lpsz);
    Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

int CStdioFile::NextByte() {
    const int c = std::getc(m_pStream);
    if (c == EOF && std::ferror(m_pStream)) {
        std::clearerr(m_pStream);
        ThrowErrno(errno ? errno : EIO);
    }
    return c;
}

BOOL CStdioFile::ReadString(CString& rString) {
    CheckOpen();
    rString.Empty();
    std::string line;
    bool any = false;
    for (;;) {
        const int c = NextByte();
        if (c == EOF) break;
        any = true;
        if (c == '\n') {
            if (TextMode() && !line.empty() && line.back() == '\r') line.pop_back();
            rString = CString(orv::Utf8ToWide(line));
            return TRUE;
        }
        line.push_back(static_cast<char>(c));
    }
    if (TextMode() && !line.empty() && line.back() == '\r') line.pop_back();
    rString = CString(orv::Utf8ToWide(line));
    return any ? TRUE : FALSE;
}

LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax) {
    CheckOpen();
    if (lpsz == nullptr || nMax == 0) AfxThrowInvalidArgException();
    // Reads whole characters until the line end or nMax-1 characters.
    std::string bytes;
    std::wstring text;
    bool any = false;
    while (text.size() + 1 < nMax) {
        const int c = NextByte();
        if (c == EOF) break;
        any = true;
        if (c == '\n') {
            if (!bytes.empty()) text += orv::Utf8ToWide(bytes);
            bytes.clear();
            if (TextMode() && !text.empty() && text.back() == L'\r') text.pop_back();
            text.push_back(L'\n');
            break;
        }
        bytes.push_back(static_cast<char>(c));
        // Decode when the bytes form complete characters.
        const unsigned char lead = static_cast<unsigned char>(bytes[0]);
        const size_t need = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (bytes.size() >= need) {
            text += orv::Utf8ToWide(bytes);
            bytes.clear();
        }
    }
    if (!bytes.empty()) text += orv::Utf8ToWide(bytes);
    if (!any) return nullptr;
    if (text.size() > nMax - 1) text.resize(nMax - 1);
    std::wmemcpy(lpsz, text.data(), text.size());
    lpsz[text.size()] = L'\0';
    return lpsz;
}

void CStdioFile::Flush() {
    if (m_pStream == nullptr) return;
    if (std::fflush(m_pStream) != 0) ThrowErrno(errno);
}

void CStdioFile::Close() {
    if (m_pStream == nullptr) {
        CFile::Close();
        return;
    }
    FILE* stream = m_pStream;
    m_pStream = nullptr;
    SetDescriptor(-1);
    if (std::fclose(stream) != 0) ThrowErrno(errno);
}

void CStdioFile::Abort() {
    if (m_pStream != nullptr) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
        SetDescriptor(-1);
    }
    CFile::Abort();
}

// ---------------------------------------------------------------- CMemFile

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() { Free(); }

void CMemFile::Free() {
    if (m_bAutoDelete && m_lpBuffer != nullptr) std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = true;
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
    Free();
    m_lpBuffer = lpBuffer;
    m_nBufferSize = m_nFileSize = lpBuffer ? nBufferSize : 0;
    m_nGrowBytes = nGrowBytes;
    m_bAutoDelete = false;
}

BYTE* CMemFile::Detach() {
    BYTE* p = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = true;
    return p;
}

BOOL CMemFile::Open(LPCTSTR, UINT, CFileException* pError) {
    if (pError != nullptr) {
        pError->m_cause = CFileException::genericException;
        pError->m_lOsError = ERROR_NOT_SUPPORTED;
    }
    return FALSE;
}

void CMemFile::GrowFile(SIZE_T dwNewLen) {
    if (dwNewLen <= m_nBufferSize) return;
    if (m_nGrowBytes == 0) AfxThrowMemoryException();
    SIZE_T newSize = m_nBufferSize;
    while (newSize < dwNewLen) {
        if (newSize > SIZE_MAX - m_nGrowBytes) AfxThrowMemoryException();
        newSize += m_nGrowBytes;
    }
    BYTE* p;
    if (m_bAutoDelete) {
        p = static_cast<BYTE*>(std::realloc(m_lpBuffer, newSize));
        if (p == nullptr) AfxThrowMemoryException();
    } else {
        // The caller's buffer stays the caller's: continue in a buffer of our own.
        p = static_cast<BYTE*>(std::malloc(newSize));
        if (p == nullptr) AfxThrowMemoryException();
        if (m_nFileSize > 0) std::memcpy(p, m_lpBuffer, m_nFileSize);
        m_bAutoDelete = true;
    }
    m_lpBuffer = p;
    m_nBufferSize = newSize;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom) {
    LONGLONG base;
    switch (nFrom) {
    case begin: base = 0; break;
    case current: base = static_cast<LONGLONG>(m_nPosition); break;
    case end: base = static_cast<LONGLONG>(m_nFileSize); break;
    default: AfxThrowInvalidArgException();
    }
    const LONGLONG pos = base + lOff;
    if (pos < 0 || (lOff > 0 && pos < base)) AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK, m_strFileName);
    m_nPosition = static_cast<SIZE_T>(pos);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen) {
    if (dwNewLen > SIZE_MAX / 2) AfxThrowMemoryException();
    const SIZE_T len = static_cast<SIZE_T>(dwNewLen);
    if (len > m_nBufferSize) GrowFile(len);
    if (len > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, len - m_nFileSize);
    if (len < m_nPosition) m_nPosition = len;
    m_nFileSize = len;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
    if (nCount == 0 || m_nPosition >= m_nFileSize) return 0;
    if (lpBuf == nullptr) AfxThrowInvalidArgException();
    const SIZE_T n = std::min<SIZE_T>(nCount, m_nFileSize - m_nPosition);
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0) return;
    if (lpBuf == nullptr) AfxThrowInvalidArgException();
    if (m_nPosition > SIZE_MAX / 2) AfxThrowMemoryException();
    const SIZE_T end = m_nPosition + nCount;
    if (end > m_nBufferSize) GrowFile(end);
    if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = end;
    if (end > m_nFileSize) m_nFileSize = end;
}

void CMemFile::Close() { Free(); }

// ---------------------------------------------------------------- CAtomicFile

CAtomicFile::~CAtomicFile() { Abort(); }

BOOL CAtomicFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    Abort();
    if (lpszFileName == nullptr || *lpszFileName == L'\0') {
        FillError(pError, ERROR_PATH_NOT_FOUND, lpszFileName);
        return FALSE;
    }
    const CString normalized = NormalizePath(lpszFileName);
    const std::string target = orv::WideToUtf8(normalized.str());
    std::string pattern = target + ".tmpXXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        FillError(pError, ErrnoToWin32(errno), normalized);
        return FALSE;
    }
    // The new file gets the target's permissions, or those of a newly created file.
    struct stat st {};
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    if ((nOpenFlags & 3) == modeRead) nOpenFlags |= modeWrite;
    m_nOpenFlags = nOpenFlags;
    SetDescriptor(fd);
    m_tempPath = pattern;
    m_strFileName = AbsolutePath(normalized);
    return TRUE;
}

void CAtomicFile::Commit() {
    CheckOpen();
    CFile::Flush();
    CFile::Close();
    const std::string target = orv::WideToUtf8(m_strFileName.str());
    if (::rename(m_tempPath.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        ThrowErrno(e);
    }
    m_tempPath.clear();
    // Make the rename itself durable.
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void CAtomicFile::Abort() {
    CFile::Abort();
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}
