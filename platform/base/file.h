// Files: CFile (binary file by path), CStdioFile (text lines), CMemFile (memory), and
// CAtomicFile (a file that replaces its target only when committed).
//
// Paths: "/" separates directories; "\" is accepted as a separator too and converted, since
// Windows-style paths appear in settings. Paths are UTF-8 on disk.
//
// Open flags are the window framework's: modeRead / modeWrite / modeReadWrite; modeCreate
// (create, truncating an existing file unless modeNoTruncate); typeText / typeBinary (only
// CStdioFile distinguishes them; it defaults to text). Sharing is enforced between all opens
// of this platform, in this or another process, with advisory whole-file locks taken at open:
//   shareExclusive and shareCompat (0): no other open with a share mode may coexist;
//   shareDenyWrite, shareDenyRead:      coexist with each other, not with exclusive opens;
//   shareDenyNone:                      no lock; coexists with everything.
// A conflicting open fails with CFileException::sharingViolation and changes nothing (the
// file is truncated only after the lock was granted).
//
// Errors: Open(name, flags, pError) returns FALSE and fills *pError; every other operation
// (and the constructor that opens) throws a CFileException by pointer, carrying the cause,
// the Win32 error code (m_lOsError) and the file name. Read returns fewer bytes than asked
// only at the end of the file. Flush writes the data through to the disk. The destructor
// closes an open file and ignores errors; call Close() to see them.
//
// CStdioFile: ReadString / WriteString over UTF-8 text. In text mode WriteString (and Write)
// turn each "\n" into CR LF and ReadString drops the CR of a CR LF line end; in binary mode
// bytes pass unchanged. ReadString(CString&) returns the line without its line end and
// FALSE at the end of the file. Opened for writing with modeCreate|modeNoTruncate, or with
// modeWrite without modeCreate, a CStdioFile appends: every write goes to the end of the
// file whatever the position.
//
// CMemFile: a file in memory that grows by nGrowBytes steps (an attached buffer with
// nGrowBytes 0 cannot grow: writing past its size throws CMemoryException).
//
// CAtomicFile: Open(target, flags) opens a fresh temporary file beside the target; Commit()
// flushes it to the disk and renames it over the target, so readers see either the old or
// the new content; Abort() (and destruction without Commit) removes the temporary file.
// Flush() before Commit does not sync: nobody sees the temporary file, so a crash loses
// nothing that a sync would have kept, and Commit syncs the file once before the rename and
// its folder once after it.
#pragma once

#include <cstdio>

#include "base/cstring.h"
#include "base/exceptions.h"
#include "base/object.h"
#include "base/wintypes.h"
#include "time/timevalue.h"

// Status of a file (CFile::GetStatus). Linux keeps no creation time: m_ctime is the time of
// the last status change.
struct CFileStatus {
    CTime m_ctime;
    CTime m_mtime;
    CTime m_atime;
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;               // CFile::Attribute bits
    BYTE m_padding = 0;
    TCHAR m_szFullName[MAX_PATH] = {};  // absolute path ("/" separators), truncated to MAX_PATH-1
};

class ORV_PLATFORM_API CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x00000,
        modeWrite = 0x00001,
        modeReadWrite = 0x00002,
        shareCompat = 0x00000,
        shareExclusive = 0x00010,
        shareDenyWrite = 0x00020,
        shareDenyRead = 0x00030,
        shareDenyNone = 0x00040,
        modeNoInherit = 0x00080,
        typeUnicode = 0x00400,
        modeCreate = 0x01000,
        modeNoTruncate = 0x02000,
        typeText = 0x04000,
        typeBinary = 0x08000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
    };
    enum Attribute { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08, directory = 0x10, archive = 0x20 };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    static const HANDLE hFileNull;

    CFile();
    // Opens the file; throws CFileException on failure.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual ULONGLONG GetLength() const;
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual void Flush();
    virtual void Close();
    virtual void Abort();

    // Full path, last component, last component without its extension.
    virtual CString GetFilePath() const { return m_strFileName; }
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual void SetFilePath(LPCTSTR lpszNewName);
    BOOL GetStatus(CFileStatus& rStatus) const;
    BOOL IsOpen() const { return m_fd >= 0; }

    static void Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
    static void Remove(LPCTSTR lpszFileName);
    static BOOL GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus);

    // A path with "\" turned into "/", as UTF-8 for the operating system.
    static CString NormalizePath(LPCTSTR lpszPath);
    static std::string OsPath(LPCTSTR lpszPath);

    HANDLE m_hFile;  // hFileNull when closed

protected:
    // Opens the descriptor with the flags' access, creation and sharing; returns the
    // Win32 error code (0 on success).
    LONG OpenDescriptor(const std::string& osPath, UINT nOpenFlags);
    void SetDescriptor(int fd);
    [[noreturn]] void ThrowErrno(int nErrno) const;
    void CheckOpen() const;

    int m_fd = -1;
    CString m_strFileName;
    UINT m_nOpenFlags = 0;
};

class ORV_PLATFORM_API CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CStdioFile() override;

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetLength() const override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void Flush() override;
    void Close() override;
    void Abort() override;

    virtual void WriteString(LPCTSTR lpsz);
    // Reads up to nMax-1 characters of one line, keeping the "\n"; NULL at the end of file.
    virtual LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
    virtual BOOL ReadString(CString& rString);

    FILE* m_pStream = nullptr;

private:
    bool TextMode() const { return (m_nOpenFlags & typeBinary) == 0; }
    void WriteBytes(const char* p, size_t n);
    // Next byte of the stream or EOF.
    int NextByte();
};

class ORV_PLATFORM_API CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    // Uses the caller's buffer (of nBufferSize bytes, all of them content); the caller keeps
    // ownership. With nGrowBytes > 0 the file may outgrow it into a buffer of its own.
    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Gives the content buffer to the caller (free() it when the file made it) and empties
    // the file.
    BYTE* Detach();

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetLength() const override { return m_nFileSize; }
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }
    CString GetFilePath() const override { return m_strFileName; }

    // Read-only view of the content (GetLength() bytes).
    const BYTE* GetBufferPtr() const { return m_lpBuffer; }

private:
    void GrowFile(SIZE_T dwNewLen);
    void Free();

    UINT m_nGrowBytes;
    SIZE_T m_nPosition = 0;
    SIZE_T m_nBufferSize = 0;
    SIZE_T m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    bool m_bAutoDelete = true;  // the buffer was made here (malloc)
};

class ORV_PLATFORM_API CAtomicFile : public CFile {
    DECLARE_DYNAMIC(CAtomicFile)
public:
    CAtomicFile() = default;
    ~CAtomicFile() override;

    // Opens a new temporary file beside lpszFileName for writing (modeWrite or
    // modeReadWrite; the other creation flags are implied). GetFilePath() is the target.
    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    // Flushes, closes and renames the temporary file over the target. Throws
    // CFileException on failure (the target is then unchanged).
    void Commit();
    // The data is already written; Commit syncs it (see the header).
    void Flush() override {}
    // Closing without Commit discards the new content.
    void Close() override { Abort(); }
    void Abort() override;

private:
    std::string m_tempPath;
};
