#include "hookwell/dbchangejournal.h"

#include <algorithm>

#include "afx/winapp.h"
#include "framework/core/adminoptions.h"
#include "hookwell/archivefile.h"
#include "process/fileapi.h"
#include "process/process.h"
#include "time/clock.h"

namespace hookwell {

CString GetDBChangeJournalPath() {
    CString offline;
    if (CWinApp* app = AfxGetApp()) offline = app->GetProfileString(GetAdminOptionsSection(), L"OfflineFile", L"");
    CString folder;
    const int slash = std::max(offline.ReverseFind(L'\\'), offline.ReverseFind(L'/'));
    if (slash >= 0) {
        folder = offline.Left(slash + 1);
    } else {
        WCHAR buffer[MAX_PATH + 1] = {};
        const DWORD length = ::GetTempPathW(MAX_PATH, buffer);
        if (length == 0 || length > MAX_PATH) return CString();
        folder = buffer;
        if (folder.Right(1) != L"\\" && folder.Right(1) != L"/") folder += L"\\";
    }
    return folder + kDBChangeJournalName;
}

BOOL SaveDBChangeJournal(LPCTSTR path, std::initializer_list<CDBChangeRecordArray*> parts, CString& error) {
    CDBChangeRecordArray all;
    for (CDBChangeRecordArray* part : parts) {
        CSingleLock lock(&part->m_lock, TRUE);
        all.Append(*part);
    }
    return WriteArchiveFile(path, error, [&all](CArchive& ar) { all.Serialize(ar); });
}

BOOL LoadDBChangeJournal(LPCTSTR path, CDBChangeRecordArray& records, CString& error) {
    if (::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
        CSingleLock lock(&records.m_lock, TRUE);
        records.RemoveAll();
        return TRUE;
    }
    CDBChangeRecordArray read;
    if (!ReadArchiveFile(path, error, [&read](CArchive& ar) { read.Serialize(ar); })) return FALSE;
    CSingleLock lock(&records.m_lock, TRUE);
    records.Copy(read);
    return TRUE;
}

BOOL SetAsideDBChangeJournal(LPCTSTR path, CString& aside) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    aside.Format(L"%s.damaged-%04u%02u%02u%02u%02u%02u", path, now.wYear, now.wMonth, now.wDay, now.wHour,
                 now.wMinute, now.wSecond);
    return ::MoveFileExW(path, aside, 0);
}

}  // namespace hookwell
