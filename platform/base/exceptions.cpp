#include "base/exceptions.h"

#include <cerrno>
#include <cwchar>

#include "base/winerror.h"
#include "com/formatmsg.h"
#include "process/fileapi.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleDispatchException, CException)

// ---------------------------------------------------------------- CException

void CException::Delete() {
    if (m_bAutoDelete > 0) delete this;
}

BOOL CException::CopyMessage(const CString& text, LPTSTR lpszError, UINT nMaxError) {
    if (lpszError == nullptr || nMaxError == 0) return FALSE;
    UINT n = static_cast<UINT>(text.GetLength());
    if (n > nMaxError - 1) n = nMaxError - 1;
    std::wmemcpy(lpszError, text.GetString(), n);
    lpszError[n] = L'\0';
    return TRUE;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr) *pnHelpContext = 0;
    if (lpszError != nullptr && nMaxError > 0) *lpszError = L'\0';
    return FALSE;
}

CString CException::GetErrorMessageText() const {
    TCHAR buffer[1024];
    if (!GetErrorMessage(buffer, 1024)) return CString();
    return CString(buffer);
}

// ---------------------------------------------------------------- simple exceptions

CSimpleException::CSimpleException(BOOL bAutoDelete, LPCTSTR lpszMessage) : CException(bAutoDelete) {
    SetMessage(lpszMessage);
}

void CSimpleException::SetMessage(LPCTSTR lpszMessage) {
    m_szMessage[0] = L'\0';
    m_bInitialized = FALSE;
    if (lpszMessage == nullptr) return;
    std::size_t n = std::wcslen(lpszMessage);
    if (n > kMessageSize - 1) n = kMessageSize - 1;
    std::wmemcpy(m_szMessage, lpszMessage, n);
    m_szMessage[n] = L'\0';
    m_bInitialized = TRUE;
}

BOOL CSimpleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr) *pnHelpContext = 0;
    if (!m_bInitialized) {
        if (lpszError != nullptr && nMaxError > 0) *lpszError = L'\0';
        return FALSE;
    }
    return CopyMessage(CString(m_szMessage), lpszError, nMaxError);
}

CMemoryException::CMemoryException(BOOL bAutoDelete) : CSimpleException(bAutoDelete, L"Out of memory.") {}
CNotSupportedException::CNotSupportedException(BOOL bAutoDelete)
    : CSimpleException(bAutoDelete, L"The requested operation is not supported.") {}
CInvalidArgException::CInvalidArgException(BOOL bAutoDelete)
    : CSimpleException(bAutoDelete, L"An invalid argument was given.") {}

// ---------------------------------------------------------------- file exceptions

int CFileException::OsErrorToException(LONG lOsError) {
    switch (lOsError) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
}

LONG CFileException::ErrnoToOsError(int e) {
    // The causes that only file contents meet; the rest as every file function maps them.
    switch (e) {
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EIO: return ERROR_WRITE_FAULT;
    case ENAMETOOLONG:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    default: return static_cast<LONG>(orv::ErrnoToWin32(e));
    }
}

int CFileException::ErrnoToException(int nErrno) { return OsErrorToException(ErrnoToOsError(nErrno)); }

void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
    const int cause = OsErrorToException(lOsError);
    if (cause != none) AfxThrowFileException(cause, lOsError, lpszFileName);
    AfxThrowFileException(genericException, lOsError, lpszFileName);
}

void CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName) { ThrowOsError(ErrnoToOsError(nErrno), lpszFileName); }

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr) *pnHelpContext = 0;
    const CString name = m_strFileName.IsEmpty() ? CString(L"an unnamed file") : m_strFileName;
    const wchar_t* what;
    switch (m_cause) {
    case none: what = L"No error occurred with %s."; break;
    case fileNotFound: what = L"%s was not found."; break;
    case badPath: what = L"%s contains an invalid path."; break;
    case tooManyOpenFiles: what = L"%s could not be opened because too many files are open."; break;
    case accessDenied: what = L"Access to %s was denied."; break;
    case invalidFile: what = L"An invalid file handle was used with %s."; break;
    case removeCurrentDir: what = L"%s could not be removed because it is the current directory."; break;
    case directoryFull: what = L"%s could not be created because the directory is full."; break;
    case badSeek: what = L"Seeking in %s failed."; break;
    case hardIO: what = L"A hardware input/output error occurred while accessing %s."; break;
    case sharingViolation: what = L"A sharing violation occurred while accessing %s."; break;
    case lockViolation: what = L"A locking violation occurred while accessing %s."; break;
    case diskFull: what = L"The disk is full while accessing %s."; break;
    case endOfFile: what = L"An attempt was made to access %s past its end."; break;
    default: what = L"An unexpected error occurred while accessing %s."; break;
    }
    CString text;
    text.Format(what, name.GetString());
    return CopyMessage(text, lpszError, nMaxError);
}

// ---------------------------------------------------------------- archive exceptions

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr) *pnHelpContext = 0;
    const CString name = m_strFileName.IsEmpty() ? CString(L"an unnamed file") : m_strFileName;
    const wchar_t* what;
    switch (m_cause) {
    case none: what = L"No error occurred while reading or writing %s."; break;
    case readOnly: what = L"An attempt was made to write to %s while it was open for reading."; break;
    case endOfFile: what = L"Unexpected end of data while reading %s."; break;
    case writeOnly: what = L"An attempt was made to read from %s while it was open for writing."; break;
    case badIndex: what = L"%s holds an invalid object reference."; break;
    case badClass: what = L"%s holds an object of an unknown or unexpected class."; break;
    case badSchema: what = L"%s holds an object of an unsupported version."; break;
    case bufferFull: what = L"The archive buffer is full while writing %s."; break;
    default: what = L"The data of %s has an unexpected format."; break;
    }
    CString text;
    text.Format(what, name.GetString());
    return CopyMessage(text, lpszError, nMaxError);
}

// ---------------------------------------------------------------- OLE exceptions

BOOL COleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr) *pnHelpContext = 0;
    const wchar_t* what = nullptr;
    switch (m_sc) {
    case E_OUTOFMEMORY: what = L"Out of memory."; break;
    case E_INVALIDARG: what = L"An invalid argument was given."; break;
    case E_NOTIMPL: what = L"Not implemented."; break;
    case E_NOINTERFACE: what = L"No such interface supported."; break;
    case E_POINTER: what = L"Invalid pointer."; break;
    case E_ABORT: what = L"Operation aborted."; break;
    case E_ACCESSDENIED: what = L"Access is denied."; break;
    case E_UNEXPECTED: what = L"Catastrophic failure."; break;
    case E_FAIL: what = L"Unspecified error."; break;
    default: break;
    }
    CString text;
    if (what != nullptr) {
        text = what;
    } else if (const wchar_t* system = orv::SystemMessageText(static_cast<DWORD>(m_sc))) {
        text = system;
        text.TrimRight(L"\r\n");
    }
    // A code without a text leaves the message empty, so callers fall back on the standard
    // message of the code (_com_error::ErrorMessage).
    if (text.IsEmpty()) {
        if (lpszError != nullptr && nMaxError > 0) *lpszError = L'\0';
        return FALSE;
    }
    return CopyMessage(text, lpszError, nMaxError);
}

SCODE COleException::Process(const CException* pAnyException) {
    if (pAnyException == nullptr) return E_UNEXPECTED;
    if (pAnyException->IsKindOf(RUNTIME_CLASS(COleException)))
        return static_cast<const COleException*>(pAnyException)->m_sc;
    if (pAnyException->IsKindOf(RUNTIME_CLASS(COleDispatchException))) {
        const auto* d = static_cast<const COleDispatchException*>(pAnyException);
        return d->m_scError != S_OK ? d->m_scError : MAKE_HRESULT(1, FACILITY_DISPATCH, d->m_wCode);
    }
    if (pAnyException->IsKindOf(RUNTIME_CLASS(CMemoryException))) return E_OUTOFMEMORY;
    if (pAnyException->IsKindOf(RUNTIME_CLASS(CNotSupportedException))) return E_NOTIMPL;
    if (pAnyException->IsKindOf(RUNTIME_CLASS(CInvalidArgException))) return E_INVALIDARG;
    return E_UNEXPECTED;
}

COleDispatchException::COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode)
    : m_wCode(wCode), m_scError(S_OK), m_strDescription(lpszDescription), m_dwHelpContext(nHelpID) {}

BOOL COleDispatchException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr) *pnHelpContext = m_dwHelpContext;
    if (m_strDescription.IsEmpty()) {
        if (lpszError != nullptr && nMaxError > 0) *lpszError = L'\0';
        return FALSE;
    }
    return CopyMessage(m_strDescription, lpszError, nMaxError);
}

// ---------------------------------------------------------------- throw helpers

namespace {
// Pre-made exceptions (not auto-delete), so that throwing needs no memory.
CMemoryException g_memoryException(FALSE);
CNotSupportedException g_notSupportedException(FALSE);
CInvalidArgException g_invalidArgException(FALSE);
}  // namespace

void AfxThrowMemoryException() { throw static_cast<CMemoryException*>(&g_memoryException); }
void AfxThrowNotSupportedException() { throw static_cast<CNotSupportedException*>(&g_notSupportedException); }
void AfxThrowInvalidArgException() { throw static_cast<CInvalidArgException*>(&g_invalidArgException); }

void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName) {
    throw new CArchiveException(cause, lpszArchiveName);
}

void AfxThrowOleException(SCODE sc) { throw new COleException(sc); }

void AfxThrowOleDispatchException(WORD wCode, LPCTSTR lpszDescription, UINT nHelpID) {
    throw new COleDispatchException(lpszDescription, nHelpID, wCode);
}

void AtlThrow(HRESULT hr) { throw CAtlException(hr); }

void AtlThrowLastWin32() {
    const DWORD error = GetLastError();
    AtlThrow(error == 0 ? E_FAIL : HRESULT_FROM_WIN32(error));
}
