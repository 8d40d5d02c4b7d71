// The items of a folder by their primary key (see primkeyarray.h).
#include "itemhold/primkeyarray.h"

#include <cstring>
#include <cwctype>

#include "afx/winapp.h"
#include "framework/core/strhelpers.h"
#include "framework/core/utilities.h"

namespace itemhold {
namespace {

const wchar_t kSettings[] = L"Settings";
const wchar_t kScanCache[] = L"ScanCache";
const wchar_t kSeparator[] = L"\t";
const wchar_t kPlaceholder[] = L"HWPRIMNAMES";

bool IsHexText(LPCTSTR text) {
    if (!text || !*text) return false;
    for (; *text; ++text)
        if (!std::iswxdigit(static_cast<wint_t>(*text))) return false;
    return true;
}

}  // namespace

void CPrimKeyRecord::SetEntryID(LPCTSTR entryID) {
    const std::wstring_view text = entryID ? entryID : L"";
    auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9' ? c - L'0' : c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1; };
    bool wide = false, hex = !text.empty() && text.size() % 2 == 0;
    for (wchar_t c : text) {
        wide = wide || c <= 0 || c >= 0x80;
        hex = hex && digit(c) >= 0;
    }
    m_form = hex ? kHexBytes : wide ? kWide : kAscii;
    if (hex) {
        m_text.resize(text.size() / 2);
        for (size_t i = 0; i < m_text.size(); ++i)
            m_text[i] = static_cast<char>(digit(text[2 * i]) * 16 + digit(text[2 * i + 1]));
    } else if (wide) {
        m_text.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    } else {
        m_text.assign(text.begin(), text.end());
    }
}

CString CPrimKeyRecord::EntryID() const {
    if (m_form == kHexBytes) {
        static const wchar_t kDigits[] = L"0123456789ABCDEF";
        std::wstring text(m_text.size() * 2, L'\0');
        for (size_t i = 0; i < m_text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(m_text[i]);
            text[2 * i] = kDigits[byte >> 4];
            text[2 * i + 1] = kDigits[byte & 15];
        }
        return CString(text.c_str());
    }
    if (m_form == kAscii) return CString(std::wstring(m_text.begin(), m_text.end()).c_str());
    std::wstring units(m_text.size() / sizeof(wchar_t), L'\0');
    std::memcpy(units.data(), m_text.data(), units.size() * sizeof(wchar_t));
    return CString(units.c_str());
}

CPrimKeyArray::CPrimKeyArray(const CMapEntry2KeyCache* keyFile, IDispatch* folder, LPCTSTR storeID,
                             LPCTSTR folderEntryID)
    : CMapStringToPtr(1000), m_folder(folder), m_folderEntryID(folderEntryID) {
    if (m_folder) m_folder->AddRef();
    VariantInit(&m_storeID);
    m_storeID.vt = VT_BSTR;
    m_storeID.bstrVal = SysAllocString(storeID ? storeID : L"");
    LoadScanCache(keyFile);
}

void CPrimKeyArray::ExpectItems(LONG items) {
    if (GetCount() > 0 || items <= 0) return;
    ExpectCount(items);
}

CPrimKeyArray::~CPrimKeyArray() {
    RemoveRecords();
    VariantClear(&m_storeID);
    if (m_folder) m_folder->Release();
}

void CPrimKeyArray::RemoveRecords() {
    POSITION pos = GetStartPosition();
    while (pos) {
        CString key;
        void* record = nullptr;
        GetNextAssoc(pos, key, record);
        delete static_cast<CPrimKeyRecord*>(record);
    }
    RemoveAll();
}

CString CPrimKeyArray::ScanCacheFileName(LPCTSTR folderEntryID) {
    // The entry id becomes part of a path: only hex text may.
    if (!IsHexText(folderEntryID)) return CString();
    CString path;
    GetTempDirectory(path);
    path += folderEntryID;
    path += L".ov";
    return path;
}

void CPrimKeyArray::LoadScanCache(const CMapEntry2KeyCache* keyFile) {
    if (keyFile && !keyFile->GetKeyFileName().IsEmpty()) return;
    CWinApp* app = AfxGetApp();
    if (!app || app->GetProfileInt(kSettings, kScanCache, 0) != 1) return;
    const CString file = ScanCacheFileName(m_folderEntryID);
    if (file.IsEmpty()) return;
    m_scanCacheFile = file;
    m_keyCache.SetKeyFileName(file);
    // A file that cannot be read leaves the cache with what the read left in it.
    m_keyCache.Read(TRUE);
    // Detached: what AddKey adds is never written back to the scan-cache file.
    m_keyCache.SetKeyFileName(L"");
}

void CPrimKeyArray::SetKeyNames(LPCTSTR names) {
    m_keyNames.RemoveAll();
    SplitString(names, m_keyNames, kSeparator);
}

BOOL CPrimKeyArray::OrderByKeyColumns(CStringArray& names, CStringArray& values) const {
    if (m_keyNames.GetSize() == 1) return TRUE;
    CStringArray orderedNames, orderedValues;
    for (INT_PTR k = 0; k < m_keyNames.GetSize(); ++k) {
        // Each key column once: a name given twice stands in for another key column.
        INT_PTR found = -1;
        for (INT_PTR i = 0; i < names.GetSize() && i < values.GetSize(); ++i) {
            if (names[i].CompareNoCase(m_keyNames[k]) != 0) continue;
            if (found >= 0) return FALSE;
            found = i;
        }
        if (found < 0) return FALSE;
        orderedNames.Add(names[found]);
        orderedValues.Add(values[found]);
    }
    if (orderedNames.GetSize() != names.GetSize() || orderedValues.GetSize() != values.GetSize()) return FALSE;
    names.Copy(orderedNames);
    values.Copy(orderedValues);
    return TRUE;
}

CString CPrimKeyArray::KeyText(const CStringArray& names, const CStringArray& values) const {
    CString joinedNames, joinedValues;
    JoinStrings(joinedNames, names, kSeparator);
    JoinStrings(joinedValues, values, kSeparator);
    return joinedNames + joinedValues;
}

CString CPrimKeyArray::MakeUniqueKeyText() const {
    CString count;
    count.Format(L"%d $\t", static_cast<int>(GetCount()));
    CString text = kPlaceholder;
    void* taken = nullptr;
    do {
        text += count;
    } while (Lookup(text, taken));
    return text;
}

BOOL CPrimKeyArray::AddKey(LPCTSTR names, LPCTSTR values, LPCTSTR entryID, BOOL allowDuplicates,
                           BOOL noCacheEntry) {
    CStringArray nameList, valueList;
    SplitString(names, nameList, kSeparator);
    SplitString(values, valueList, kSeparator);
    CString key;
    const INT_PTR count = nameList.GetSize();
    bool fits = count != 0 && count == valueList.GetSize() && count == m_keyNames.GetSize();
    // Names that are not the key columns fit no row either (a key from another link).
    if (fits && count > 1) fits = OrderByKeyColumns(nameList, valueList) != FALSE;
    if (fits) {
        key = count == 1 ? CString(names) + values : KeyText(nameList, valueList);
        void* taken = nullptr;
        if (Lookup(key, taken)) {
            if (!allowDuplicates) return FALSE;
            key = MakeUniqueKeyText();
        }
    } else {
        if (!allowDuplicates) return FALSE;
        key = MakeUniqueKeyText();
    }
    auto* record = new CPrimKeyRecord;
    record->SetEntryID(entryID);
    SetAt(key, record);
    if (!noCacheEntry) {
        CPrimKeyCache entry(names, values, L"");
        m_keyCache.SetAt(entryID, entry);
    }
    return TRUE;
}

CPrimKeyRecord* CPrimKeyArray::MakeKey(const CStringArray& names, const CStringArray& values) {
    const INT_PTR count = names.GetSize();
    if (count == 0 || count != values.GetSize() || count != m_keyNames.GetSize()) return nullptr;
    CStringArray nameList, valueList;
    nameList.Copy(names);
    valueList.Copy(values);
    if (!OrderByKeyColumns(nameList, valueList)) return nullptr;
    void* record = nullptr;
    if (!Lookup(KeyText(nameList, valueList), record)) return nullptr;
    return static_cast<CPrimKeyRecord*>(record);
}

BOOL CPrimKeyArray::LookupKeys(LPCTSTR entryID, CString& names, CString& values) {
    CPrimKeyCache entry;
    if (!entryID || !m_keyCache.Lookup(entryID, entry)) return FALSE;
    names = entry.m_strKeyNames;
    values = entry.m_strKeyValues;
    return TRUE;
}

}  // namespace itemhold
