#include "hookwell/watchrecord.h"

#include <string>

#include "base/exceptions.h"
#include "hookwell/archivefile.h"

namespace hookwell {

void CWatchRecord::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << folderId << storeId;
        ar.WriteCount(static_cast<DWORD_PTR>(items.size()));
        for (auto& [entryId, item] : items) {
            ar << CString(entryId.c_str()) << item.stamp;
            item.key.Serialize(ar);
        }
        return;
    }
    items.clear();
    ar >> folderId >> storeId;
    // The count sizes nothing: a count beyond the data ends at the data's end.
    const DWORD_PTR count = ar.ReadCount();
    for (DWORD_PTR i = 0; i < count; ++i) {
        CString entryId;
        CWatchedItem item;
        ar >> entryId >> item.stamp;
        item.key.Serialize(ar);
        // An EntryID is hexadecimal text: one with a zero character in it would name another.
        const std::wstring id(entryId.GetString(), static_cast<size_t>(entryId.GetLength()));
        if (id.empty() || id.find(L'\0') != std::wstring::npos || !items.emplace(id, item).second)
            AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    }
}

BOOL CWatchRecord::Load(LPCTSTR path, CString& error) {
    CWatchRecord read;
    if (!ReadArchiveFile(path, error, [&read](CArchive& ar) { read.Serialize(ar); })) return FALSE;
    *this = std::move(read);
    return TRUE;
}

BOOL CWatchRecord::Save(LPCTSTR path, CString& error) const {
    CWatchRecord copy = *this;
    return WriteArchiveFile(path, error, [&copy](CArchive& ar) { copy.Serialize(ar); });
}

}  // namespace hookwell
