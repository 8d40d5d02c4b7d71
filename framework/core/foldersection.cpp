#include "framework/core/foldersection.h"

CString GetFolderSection(LPCTSTR folderEntryID) {
    CString section;
    section.Format(L"Folders\\%s", folderEntryID ? folderEntryID : L"");
    return section;
}
