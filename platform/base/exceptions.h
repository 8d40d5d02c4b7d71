// The framework's exception classes and their throw helpers.
//
// Convention (as in the window framework): exceptions derived from CException are thrown BY
// POINTER and caught as CException* (or a derived pointer); the handler calls Delete() when
// it is done:
//     try { ... } catch (CException* e) { e->GetErrorMessage(buf, n); e->Delete(); }
// Delete() frees an exception made with new (auto-delete, the default); the static
// exception objects that the throw helpers use for memory, invalid-argument and
// not-supported exceptions are not auto-delete, so Delete() leaves them alone.
//
// CAtlException is the exception of the template library: thrown BY VALUE, carrying an
// HRESULT (AtlThrow).
//
// GetErrorMessage(buffer, size, help context) copies at most size-1 characters and a NUL
// and returns TRUE when the exception has a message. CSimpleException keeps a message of at
// most 128 characters (including the terminator).
#pragma once

#include "base/cstring.h"
#include "base/object.h"
#include "base/wintypes.h"
#include "com/comtypes.h"

class ORV_PLATFORM_API CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    ~CException() override = default;

    // Frees the exception when it was made with new (auto-delete).
    void Delete();
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
    // The message as a CString (empty when there is none).
    CString GetErrorMessageText() const;

    BOOL m_bAutoDelete;

protected:
    // Copies text into the caller's buffer with the GetErrorMessage rules.
    static BOOL CopyMessage(const CString& text, LPTSTR lpszError, UINT nMaxError);
};

class ORV_PLATFORM_API CSimpleException : public CException {
    DECLARE_DYNAMIC(CSimpleException)
public:
    explicit CSimpleException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
    CSimpleException(BOOL bAutoDelete, LPCTSTR lpszMessage);
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    static constexpr int kMessageSize = 128;

protected:
    void SetMessage(LPCTSTR lpszMessage);
    BOOL m_bInitialized = FALSE;
    TCHAR m_szMessage[kMessageSize] = {};
};

class ORV_PLATFORM_API CMemoryException : public CSimpleException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    explicit CMemoryException(BOOL bAutoDelete = TRUE);
};

class ORV_PLATFORM_API CNotSupportedException : public CSimpleException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    explicit CNotSupportedException(BOOL bAutoDelete = TRUE);
};

class ORV_PLATFORM_API CInvalidArgException : public CSimpleException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    explicit CInvalidArgException(BOOL bAutoDelete = TRUE);
};

class ORV_PLATFORM_API CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr)
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName) {}
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    // The cause for a Win32 error code / for an errno value.
    static int OsErrorToException(LONG lOsError);
    static int ErrnoToException(int nErrno);
    // The Win32 error code for an errno value.
    static LONG ErrnoToOsError(int nErrno);
    // Throws a new CFileException for that Win32 error code / errno value.
    [[noreturn]] static void ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = nullptr);
    [[noreturn]] static void ThrowErrno(int nErrno, LPCTSTR lpszFileName = nullptr);

    int m_cause;
    LONG m_lOsError;  // Win32 error code, -1 when none
    CString m_strFileName;
};

class ORV_PLATFORM_API CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
        bufferFull = 8,
    };
    explicit CArchiveException(int cause = none, LPCTSTR lpszArchiveName = nullptr)
        : m_cause(cause), m_strFileName(lpszArchiveName) {}
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    int m_cause;
    CString m_strFileName;
};

class ORV_PLATFORM_API COleException : public CException {
    DECLARE_DYNAMIC(COleException)
public:
    explicit COleException(SCODE sc = S_OK) : m_sc(sc) {}
    // The text of m_sc: a short text for the common codes, else the system text of the
    // code; FALSE and an empty text for a code that has none.
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
    // The SCODE an exception stands for: m_sc of an OLE exception, m_scError of a dispatch
    // exception, E_OUTOFMEMORY for memory, E_NOTIMPL for not supported, E_INVALIDARG for
    // an invalid argument, E_UNEXPECTED otherwise.
    static SCODE Process(const CException* pAnyException);

    SCODE m_sc;
};

class ORV_PLATFORM_API COleDispatchException : public CException {
    DECLARE_DYNAMIC(COleDispatchException)
public:
    COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode);
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    WORD m_wCode;
    SCODE m_scError;
    CString m_strSource;
    CString m_strDescription;
    CString m_strHelpFile;
    DWORD m_dwHelpContext;
};

// The template library's exception, thrown by value.
class ORV_PLATFORM_API CAtlException {
public:
    CAtlException() noexcept : m_hr(E_FAIL) {}
    CAtlException(HRESULT hr) noexcept : m_hr(hr) {}
    operator HRESULT() const noexcept { return m_hr; }
    HRESULT m_hr;
};

// Throw helpers.
[[noreturn]] ORV_PLATFORM_API void AfxThrowMemoryException();
[[noreturn]] ORV_PLATFORM_API void AfxThrowNotSupportedException();
[[noreturn]] ORV_PLATFORM_API void AfxThrowInvalidArgException();
[[noreturn]] ORV_PLATFORM_API void AfxThrowFileException(int cause, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);
[[noreturn]] ORV_PLATFORM_API void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName = nullptr);
[[noreturn]] ORV_PLATFORM_API void AfxThrowOleException(SCODE sc);
[[noreturn]] ORV_PLATFORM_API void AfxThrowOleDispatchException(WORD wCode, LPCTSTR lpszDescription, UINT nHelpID = 0);
// The description loaded by string id from the calling module's string table.
[[noreturn]] __attribute__((visibility("hidden"))) inline void AfxThrowOleDispatchException(WORD wCode, UINT nDescriptionID, UINT nHelpID = static_cast<UINT>(-1)) {
    CString description;
    description.LoadString(nDescriptionID);
    AfxThrowOleDispatchException(wCode, description, nHelpID == static_cast<UINT>(-1) ? nDescriptionID : nHelpID);
}
[[noreturn]] ORV_PLATFORM_API void AtlThrow(HRESULT hr);
[[noreturn]] ORV_PLATFORM_API void AtlThrowLastWin32();
