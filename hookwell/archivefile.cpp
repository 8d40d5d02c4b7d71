#include "hookwell/archivefile.h"

#include "base/exceptions.h"
#include "base/file.h"
#include "framework/core/errortexts.h"

namespace hookwell {

BOOL ReadArchiveFile(LPCTSTR path, CString& error, const std::function<void(CArchive&)>& read) {
    CFile file;
    CFileException openError;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary, &openError)) {
        error = openError.GetErrorMessageText();
        return FALSE;
    }
    try {
        CArchive ar(&file, CArchive::load);
        ar.m_strFileName = file.GetFilePath();
        read(ar);
        BYTE extra = 0;
        if (ar.Read(&extra, 1) != 0) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
        ar.Close();
        file.Close();
    } catch (CException* e) {
        GetExceptionText(error, e, nullptr, TRUE);
        file.Abort();
        return FALSE;
    }
    return TRUE;
}

BOOL WriteArchiveFile(LPCTSTR path, CString& error, const std::function<void(CArchive&)>& write) {
    CAtomicFile file;
    CFileException openError;
    if (!file.Open(path, CFile::modeWrite | CFile::typeBinary, &openError)) {
        error = openError.GetErrorMessageText();
        return FALSE;
    }
    try {
        CArchive ar(&file, CArchive::store);
        ar.m_strFileName = file.GetFilePath();
        write(ar);
        ar.Close();
        file.Commit();
    } catch (CException* e) {
        GetExceptionText(error, e, nullptr, TRUE);
        file.Abort();
        return FALSE;
    }
    return TRUE;
}

}  // namespace hookwell
