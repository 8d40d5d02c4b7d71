#include "framework/outlook/keycache.h"

#include <cstdint>

#include "afx/winapp.h"
#include "base/archive.h"
#include "base/exceptions.h"
#include "base/file.h"
#include "framework/core/errortexts.h"
#include "process/fileapi.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"

IMPLEMENT_DYNCREATE(CPrimKeyCache, CObject)

namespace {

const wchar_t kPrimKeyStoreType[] = L"PrimKeyStoreType";
const wchar_t kPrimKeyFile[] = L"PrimKeyFile";
const wchar_t kCheckFileSetting[] = L"(Check file setting: Assign Table->Options->Advanced)";
const wchar_t kReadFailed[] = L"Can't Read File(KeyCache::Read):";
const wchar_t kWriteFailed[] = L"Can't Write File(KeyCache::Write):";
constexpr UINT kEntryBlockSize = 1024;
constexpr UINT kTextBlockSize = 10;
// Buckets of the maps: key files of large folders hold tens of thousands of entries.
constexpr UINT kHashTableSize = 4099;

template <class MAP>
MAP& Sized(MAP& map) {
    map.InitHashTable(kHashTableSize, FALSE);
    return map;
}

CString ExceptionText(CException* e) {
    CString text;
    GetExceptionText(text, e, nullptr, TRUE);
    return text;
}

CString FileErrorText(const CFileException& e) {
    return e.GetErrorMessageText();
}

// Reads one map from a file. FALSE when the file cannot be opened (the open error in
// *openError); read failures raise.
template <class MAP>
BOOL LoadMapFile(LPCTSTR path, UINT openFlags, MAP& map, CFileException* openError) {
    CFile file;
    if (!file.Open(path, openFlags | CFile::typeBinary, openError)) return FALSE;
    CArchive ar(&file, CArchive::load);
    ar.m_strFileName = file.GetFilePath();
    map.Serialize(ar);
    ar.Close();
    file.Close();
    return TRUE;
}

// A file as it is on disk now: FALSE when it does not exist; other failures raise.
template <class MAP>
BOOL LoadPresentFile(LPCTSTR path, MAP& map) {
    CFileException error;
    if (LoadMapFile(path, CFile::modeRead | CFile::shareDenyNone, map, &error)) return TRUE;
    if (error.m_cause == CFileException::fileNotFound) return FALSE;
    throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

template <class MAP>
void StoreMapFile(CAtomicFile& file, MAP& map) {
    CArchive ar(&file, CArchive::store);
    ar.m_strFileName = file.GetFilePath();
    map.Serialize(ar);
    ar.Close();
}

// The writers of one key file, in every process of the user, one at a time: a named mutex
// named after the file's full path. A writer that died holding it leaves it free.
class KeyFileWriteLock {
public:
    explicit KeyFileWriteLock(const CString& fullPath) {
        // FNV-1a over the path's characters keeps the name short whatever the path.
        std::uint64_t h = 14695981039346656037ull;
        for (wchar_t c : fullPath.str()) {
            h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(c));
            h *= 1099511628211ull;
        }
        CString name;
        name.Format(L"OrvantisKeyFileWrite.%016llX", static_cast<unsigned long long>(h));
        m_mutex = CreateMutexW(nullptr, FALSE, name);
        if (m_mutex == nullptr) return;
        const DWORD wait = WaitForSingleObject(m_mutex, INFINITE);
        m_held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    ~KeyFileWriteLock() {
        if (m_held) ReleaseMutex(m_mutex);
        if (m_mutex != nullptr) CloseHandle(m_mutex);
    }
    KeyFileWriteLock(const KeyFileWriteLock&) = delete;
    KeyFileWriteLock& operator=(const KeyFileWriteLock&) = delete;
    bool Held() const { return m_held; }

private:
    HANDLE m_mutex = nullptr;
    bool m_held = false;
};

}  // namespace

// ---------------------------------------------------------------- CPrimKeyCache

void CPrimKeyCache::Serialize(CArchive& ar) {
    if (ar.IsStoring()) ar << m_strKeyNames << m_strKeyValues << m_strSubject;
    else ar >> m_strKeyNames >> m_strKeyValues >> m_strSubject;
}

bool CPrimKeyCache::operator==(const CPrimKeyCache& other) const {
    return m_strKeyNames.str() == other.m_strKeyNames.str() && m_strKeyValues.str() == other.m_strKeyValues.str() &&
           m_strSubject.str() == other.m_strSubject.str();
}

// ---------------------------------------------------------------- CMapEntry2KeyCache

CMapEntry2KeyCache::CMapEntry2KeyCache() : CMapEntryToPrimKey(kEntryBlockSize), m_textMap(kTextBlockSize) {
    Sized<CMapEntryToPrimKey>(*this);
    Sized(m_textMap);
}

CMapEntry2KeyCache::~CMapEntry2KeyCache() { Close(); }

CString CMapEntry2KeyCache::GetCompanionFileName(LPCTSTR keyFileName) {
    return CString(keyFileName) + L"T";
}

CMapEntry2KeyCache::Triple CMapEntry2KeyCache::ToTriple(const CPrimKeyCache& entry) {
    return Triple{entry.m_strKeyNames.str(), entry.m_strKeyValues.str(), entry.m_strSubject.str()};
}

void CMapEntry2KeyCache::TakeEntrySnapshot() {
    m_entrySnapshot.clear();
    m_entrySnapshot.reserve(static_cast<size_t>(GetCount()));
    for (const CPair* p = PGetFirstAssoc(); p != nullptr; p = PGetNextAssoc(p))
        m_entrySnapshot[p->key.str()] = ToTriple(p->value);
}

void CMapEntry2KeyCache::TakeTextSnapshot() {
    m_textSnapshot.clear();
    m_textSnapshot.reserve(static_cast<size_t>(m_textMap.GetCount()));
    for (const auto* p = m_textMap.PGetFirstAssoc(); p != nullptr; p = m_textMap.PGetNextAssoc(p))
        m_textSnapshot[p->key.str()] = p->value.str();
}

bool CMapEntry2KeyCache::EntriesChanged() const {
    if (static_cast<size_t>(GetCount()) != m_entrySnapshot.size()) return true;
    for (const CPair* p = PGetFirstAssoc(); p != nullptr; p = PGetNextAssoc(p)) {
        auto it = m_entrySnapshot.find(p->key.str());
        if (it == m_entrySnapshot.end() || !(it->second == ToTriple(p->value))) return true;
    }
    return false;
}

bool CMapEntry2KeyCache::TextsChanged() const {
    if (static_cast<size_t>(m_textMap.GetCount()) != m_textSnapshot.size()) return true;
    for (const auto* p = m_textMap.PGetFirstAssoc(); p != nullptr; p = m_textMap.PGetNextAssoc(p)) {
        auto it = m_textSnapshot.find(p->key.str());
        if (it == m_textSnapshot.end() || it->second != p->value.str()) return true;
    }
    return false;
}

BOOL CMapEntry2KeyCache::IsChanged() const { return EntriesChanged() || TextsChanged(); }

void CMapEntry2KeyCache::ApplyEntryChanges(CMapEntryToPrimKey& target) const {
    for (const CPair* p = PGetFirstAssoc(); p != nullptr; p = PGetNextAssoc(p)) {
        auto it = m_entrySnapshot.find(p->key.str());
        if (it == m_entrySnapshot.end() || !(it->second == ToTriple(p->value))) {
            CPrimKeyCache value = p->value;
            target.SetAt(p->key, value);
        }
    }
    for (const auto& [key, value] : m_entrySnapshot)
        if (PLookup(key.c_str()) == nullptr) target.RemoveKey(key.c_str());
}

void CMapEntry2KeyCache::ApplyTextChanges(CMapStringToString& target) const {
    for (const auto* p = m_textMap.PGetFirstAssoc(); p != nullptr; p = m_textMap.PGetNextAssoc(p)) {
        auto it = m_textSnapshot.find(p->key.str());
        if (it == m_textSnapshot.end() || it->second != p->value.str()) target.SetAt(p->key, p->value);
    }
    for (const auto& [key, value] : m_textSnapshot)
        if (m_textMap.PLookup(key.c_str()) == nullptr) target.RemoveKey(key.c_str());
}

BOOL CMapEntry2KeyCache::OpenKeyFile(LPCTSTR section, BOOL readOnly, BOOL& opened, CString& error, BOOL skipTypeCheck) {
    opened = FALSE;
    CWinApp* app = AfxGetApp();
    if (!skipTypeCheck && (app == nullptr || static_cast<int>(app->GetProfileInt(section, kPrimKeyStoreType, 0)) != 1)) {
        Detach();
        return TRUE;
    }
    const CString fileName = app != nullptr ? app->GetProfileString(section, kPrimKeyFile, L"") : CString();
    return OpenKeyFileByName(fileName, readOnly, opened, error);
}

BOOL CMapEntry2KeyCache::OpenKeyFileByName(LPCTSTR fileName, BOOL readOnly, BOOL& opened, CString& error,
                                           BOOL create) {
    Detach();
    opened = FALSE;
    const CString name = fileName != nullptr ? fileName : L"";
    if (name.IsEmpty()) {
        error = CString(L"Primary Key file name missing.") + kCheckFileSetting;
        return FALSE;
    }
    m_strKeyFileName = name;
    if (create && GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES && !Write()) {
        error.Format(L"Error write Primary Key file %s: %s : %s", kCheckFileSetting, name.GetString(),
                     m_strError.GetString());
        m_strKeyFileName.Empty();
        return FALSE;
    }
    if (!Read(readOnly)) {
        m_strKeyFileName.Empty();
        error = m_strError + kCheckFileSetting;
        return FALSE;
    }
    opened = TRUE;
    return TRUE;
}

void CMapEntry2KeyCache::Detach() {
    m_strKeyFileName.Empty();
    RemoveAll();
    m_textMap.RemoveAll();
    m_entrySnapshot.clear();
    m_textSnapshot.clear();
}

BOOL CMapEntry2KeyCache::Read(BOOL readOnly) {
    m_strError.Empty();
    m_bReadOnly = readOnly;
    try {
        CMapEntryToPrimKey entries(kEntryBlockSize);
        Sized(entries);
        CFileException openError;
        const UINT mainFlags = readOnly ? (CFile::modeRead | CFile::shareDenyNone)
                                        : (CFile::modeReadWrite | CFile::shareDenyWrite);
        if (!LoadMapFile(m_strKeyFileName, mainFlags, entries, &openError)) {
            m_strError = CString(kReadFailed) + FileErrorText(openError);
            return FALSE;
        }
        for (CMapEntryToPrimKey::CPair* p = entries.PGetFirstAssoc(); p != nullptr; p = entries.PGetNextAssoc(p)) {
            SetAt(p->key, p->value);
            m_entrySnapshot[p->key.str()] = ToTriple(p->value);
        }
        CMapStringToString texts(kTextBlockSize);
        Sized(texts);
        if (LoadMapFile(GetCompanionFileName(m_strKeyFileName), CFile::modeRead | CFile::shareDenyNone, texts, nullptr)) {
            for (const auto* p = texts.PGetFirstAssoc(); p != nullptr; p = texts.PGetNextAssoc(p)) {
                m_textMap.SetAt(p->key, p->value);
                m_textSnapshot[p->key.str()] = p->value.str();
            }
        }
    } catch (CException* e) {
        m_strError = CString(kReadFailed) + ExceptionText(e);
        return FALSE;
    }
    return TRUE;
}

BOOL CMapEntry2KeyCache::Write() {
    m_strError.Empty();
    const CString companion = GetCompanionFileName(m_strKeyFileName);
    CAtomicFile mainFile;
    CAtomicFile textFile;
    try {
        CFileException openError;
        if (!mainFile.Open(m_strKeyFileName, CFile::modeWrite | CFile::typeBinary, &openError) ||
            !textFile.Open(companion, CFile::modeWrite | CFile::typeBinary, &openError)) {
            m_strError = CString(kWriteFailed) + FileErrorText(openError);
            return FALSE;
        }
        KeyFileWriteLock lock(mainFile.GetFilePath());
        if (!lock.Held()) {
            m_strError.Format(L"%sThe key file %s is in use and cannot be locked for writing.", kWriteFailed,
                              mainFile.GetFilePath().GetString());
            return FALSE;
        }
        // The files as they are now: what other processes wrote since this cache read them
        // stays; a missing file starts from what this cache last knew of it.
        CMapEntryToPrimKey entries(kEntryBlockSize);
        Sized(entries);
        if (!LoadPresentFile(m_strKeyFileName, entries))
            for (const auto& [key, value] : m_entrySnapshot) {
                CPrimKeyCache entry(value.names.c_str(), value.values.c_str(), value.subject.c_str());
                entries.SetAt(key.c_str(), entry);
            }
        ApplyEntryChanges(entries);
        CMapStringToString texts(kTextBlockSize);
        Sized(texts);
        if (!LoadPresentFile(companion, texts))
            for (const auto& [key, value] : m_textSnapshot) texts.SetAt(key.c_str(), value.c_str());
        ApplyTextChanges(texts);

        StoreMapFile(textFile, texts);
        StoreMapFile(mainFile, entries);
        // The companion is in place before the key file.
        textFile.Commit();
        TakeTextSnapshot();
        mainFile.Commit();
        TakeEntrySnapshot();
    } catch (CException* e) {
        m_strError = CString(kWriteFailed) + ExceptionText(e);
        return FALSE;
    }
    return TRUE;
}

BOOL CMapEntry2KeyCache::Close() {
    if (m_strKeyFileName.IsEmpty()) return TRUE;
    BOOL ok = TRUE;
    if (!m_bReadOnly && IsChanged()) ok = Write();
    m_strKeyFileName.Empty();
    return ok;
}
