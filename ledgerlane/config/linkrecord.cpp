#include "ledgerlane/config/linkrecord.h"

#include <cstring>

#include "afx/winapp.h"
#include "com/errorinfo.h"
#include "framework/core/foldersection.h"
#include "framework/core/linkkeycopy.h"
#include "framework/core/storedpassword.h"
#include "itemhold/interfaces.h"
#include "registry/winreg.h"

namespace {

constexpr wchar_t kErrorSource[] = L"Ledgerlane.FolderLink";

HRESULT WriteFailed(LPCTSTR section, LPCTSTR name) {
    CString text;
    text.Format(L"The value \"%s\" of the settings section \"%s\" cannot be written.", name, section);
    return orv::SetErrorText(E_FAIL, kErrorSource, text);
}

// The profile writes of one save: the first failure is kept and ends the writes.
class SectionWriter {
public:
    explicit SectionWriter(LPCTSTR section) : m_section(section), m_app(AfxGetApp()) {
        if (!m_app) m_result = orv::SetErrorText(E_FAIL, kErrorSource, L"There is no application object.");
    }
    void Text(LPCTSTR name, LPCTSTR value) {
        if (SUCCEEDED(m_result) && !m_app->WriteProfileString(m_section, name, value))
            m_result = WriteFailed(m_section, name);
    }
    void Number(LPCTSTR name, int value) {
        if (SUCCEEDED(m_result) && !m_app->WriteProfileInt(m_section, name, value))
            m_result = WriteFailed(m_section, name);
    }
    void Flag(LPCTSTR name, BOOL value) { Number(name, value ? 1 : 0); }
    void Check(HRESULT hr) {
        if (SUCCEEDED(m_result) && FAILED(hr)) m_result = hr;
    }
    HRESULT Result() const { return m_result; }

private:
    CString m_section;
    CWinApp* m_app;
    HRESULT m_result = S_OK;
};

BOOL IsSet(CWinApp* app, LPCTSTR section, LPCTSTR name, int absent = 0) {
    return static_cast<int>(app->GetProfileInt(section, name, absent)) == 1;
}

// Every value of a key below HKEY_CURRENT_USER, with its type and bytes; sub-keys too when asked.
LONG ReadTree(const CString& path, const std::wstring& relative, bool recurse, std::vector<orv::RegValueWrite>& out,
              int depth = 0) {
    if (depth > 32) return ERROR_INVALID_DATA;
    HKEY key = nullptr;
    LONG err = ::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
    if (err != ERROR_SUCCESS) return err;
    std::vector<orv::RegValue> values;
    err = orv::RegReadValues(key, values);
    for (std::size_t i = 0; err == ERROR_SUCCESS && i < values.size(); ++i)
        out.push_back({relative, values[i].name, values[i].type, values[i].data});
    std::vector<CString> subkeys;
    for (DWORD index = 0; recurse && err == ERROR_SUCCESS; ++index) {
        wchar_t name[256];
        DWORD chars = 256;
        const LONG next = ::RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (next == ERROR_NO_MORE_ITEMS) break;
        if (next != ERROR_SUCCESS) err = next;
        else subkeys.emplace_back(name, static_cast<int>(chars));
    }
    ::RegCloseKey(key);
    for (const CString& sub : subkeys) {
        if (err != ERROR_SUCCESS) break;
        const std::wstring subRelative = relative.empty() ? sub.str() : relative + L"\\" + sub.str();
        err = ReadTree(path + L"\\" + sub, subRelative, true, out, depth + 1);
        if (err == ERROR_FILE_NOT_FOUND) err = ERROR_SUCCESS;  // deleted since it was listed
    }
    return err;
}

}  // namespace

// ---- carried-over values ---------------------------------------------------------------------

void CLinkCarriedValues::Read(LPCTSTR section) {
    CWinApp* app = AfxGetApp();
    if (!app) return;
    m_syncDirection = app->GetProfileString(section, L"SyncDirection", L"");
    m_syncOrder = static_cast<int>(app->GetProfileInt(section, L"SyncOrder", -1));
    m_hasSyncOrder = m_syncOrder != -1;
    m_taskName = app->GetProfileString(section, L"TaskName", L"");
    m_deleteAfterSave = IsSet(app, section, L"DeleteAfterSave");
    m_moveFolderId = app->GetProfileString(section, L"MoveAfterSaveFolderId", L"");
    m_moveStoreId = app->GetProfileString(section, L"MoveAfterSaveStoreId", L"");
    m_moveFolderPath = app->GetProfileString(section, L"MoveAfterSaveFolderPath", L"");
    m_ignorePrimaryKeyOnInsert = IsSet(app, section, L"IgnorePrimaryKeyOnInsert", 1);
    m_submitAfterInsert = IsSet(app, section, L"SubmitAfterInsert");
    m_submitAfterUpdate = IsSet(app, section, L"SubmitAfterUpdate");
    m_disabled = IsSet(app, section, L"Disabled");
}

HRESULT CLinkCarriedValues::Write(LPCTSTR section) const {
    SectionWriter w(section);
    w.Text(L"SyncDirection", m_syncDirection);
    if (m_hasSyncOrder) w.Number(L"SyncOrder", m_syncOrder);
    w.Text(L"TaskName", m_taskName);
    w.Text(L"MoveAfterSaveFolderId", m_moveFolderId);
    w.Text(L"MoveAfterSaveStoreId", m_moveStoreId);
    w.Text(L"MoveAfterSaveFolderPath", m_moveFolderPath);
    w.Flag(L"DeleteAfterSave", m_deleteAfterSave);
    w.Flag(L"IgnorePrimaryKeyOnInsert", m_ignorePrimaryKeyOnInsert);
    w.Flag(L"SubmitAfterInsert", m_submitAfterInsert);
    w.Flag(L"SubmitAfterUpdate", m_submitAfterUpdate);
    w.Flag(L"Disabled", m_disabled);
    return w.Result();
}

// ---- the record ------------------------------------------------------------------------------

CString CFolderLinkRecord::SectionOf(LPCTSTR entryId) const {
    const CString section = GetFolderSection(entryId);
    return m_attachments ? section + L"\\Attachments" : section;
}

HRESULT CFolderLinkRecord::Load(LPCTSTR entryId) {
    CWinApp* app = AfxGetApp();
    if (!app) return orv::SetErrorText(E_FAIL, kErrorSource, L"There is no application object.");
    if (entryId && *entryId && !std::wcschr(entryId, L'\\')) {
        const LONG err = CLinkKeySnapshot::RecoverInterruptedSave(entryId);
        if (err != ERROR_SUCCESS)
            return orv::SetErrorText(HRESULT_FROM_WIN32(err), kErrorSource,
                                     L"A save of the folder link was cut short and its settings cannot be put back.");
    }
    const CString section = SectionOf(entryId);
    m_table = app->GetProfileString(section, L"Table", L"");
    m_dataSource = app->GetProfileString(section, L"DataSource", L"");
    m_login = app->GetProfileString(section, L"Login", L"");
    m_whereFilter = app->GetProfileString(section, L"WhereFilter", L"");
    m_updateIgnoreWhereFilter = IsSet(app, section, L"UpdateIgnoreWhereFilter");
    m_deleteIgnoreWhereFilter = IsSet(app, section, L"DeleteIgnoreWhereFilter");
    m_folderStorageId = app->GetProfileString(section, L"FolderStorageID", L"");
    m_folderPath = app->GetProfileString(section, L"FolderPath", L"");
    m_folderType = static_cast<int>(app->GetProfileInt(section, L"FolderType", 2));
    m_options = app->GetProfileString(section, L"Options", L"");
    m_conflictResolution = app->GetProfileString(section, L"ConflictResolution", L"");
    m_insertSql = app->GetProfileString(section, L"InsertSQLCmd", L"");
    m_updateSql = app->GetProfileString(section, L"UpdateSQLCmd", L"");
    m_deleteSql = app->GetProfileString(section, L"DeleteSQLCmd", L"");
    m_unicodePrefix = app->GetProfileString(section, L"UnicodePrefix", L"");
    m_unicodePostfix = app->GetProfileString(section, L"UnicodePostfix", L"");
    if (!m_attachments) {
        m_startSql = app->GetProfileString(section, L"StartSQLCmd", L"");
        m_endSql = app->GetProfileString(section, L"EndSQLCmd", L"");
        m_advanced.Load(section);
        m_toolbar.Load(section);
    }
    const HRESULT hr = ReadEncryptedPassword(section, m_password);
    m_passwordUnread = FAILED(hr);
    if (FAILED(hr)) m_password.Empty();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CFolderLinkRecord::Save(LPCTSTR entryId, IItemhold* itemhold) const {
    if (!entryId || !*entryId || std::wcschr(entryId, L'\\'))
        return orv::SetErrorText(E_INVALIDARG, kErrorSource, L"No folder ID specified.");
    CWinApp* app = AfxGetApp();
    if (!app) return orv::SetErrorText(E_FAIL, kErrorSource, L"There is no application object.");
    const CString section = SectionOf(entryId);

    // What other pages wrote, and what the page keeps without showing it, before the key goes.
    CLinkCarriedValues carried;
    carried.Read(section);
    std::vector<orv::RegValueWrite> namedFields;
    const CString namedPath = LinkKeyPath(entryId) + L"\\MAPINamedFields";
    if (!m_attachments) {
        const LONG err = ReadTree(namedPath, std::wstring(), false, namedFields);
        if (err != ERROR_SUCCESS && err != ERROR_FILE_NOT_FOUND)
            return orv::SetErrorText(HRESULT_FROM_WIN32(err), kErrorSource,
                                     L"The named fields of the folder link cannot be read.");
    }
    std::vector<BYTE> storedPassword;
    BOOL hadStoredPassword = FALSE;
    if (m_passwordUnread) {
        DWORD type = REG_NONE;
        const LONG err = orv::RegReadValue(HKEY_CURRENT_USER, LinkKeyPath(entryId) + (m_attachments ? L"\\Attachments" : L""),
                                           L"Password", type, storedPassword);
        hadStoredPassword = err == ERROR_SUCCESS && type == REG_BINARY;
    }

    if (!m_attachments && itemhold) {
        _bstr_t id(entryId);
        BSTR idArg = id.GetBSTR();
        const HRESULT hr = itemhold->DeleteFolderLink(&idArg);
        if (FAILED(hr)) return hr;
    }

    SectionWriter w(section);
    if (!m_table.IsEmpty()) w.Text(L"Table", m_table);
    else if (!app->GetProfileString(section, L"Table", L"").IsEmpty()) w.Text(L"Table", nullptr);
    w.Text(L"DataSource", m_dataSource);
    w.Text(L"Login", m_login);
    w.Text(L"WhereFilter", m_whereFilter);
    w.Flag(L"UpdateIgnoreWhereFilter", m_updateIgnoreWhereFilter);
    w.Flag(L"DeleteIgnoreWhereFilter", m_deleteIgnoreWhereFilter);
    w.Text(L"FolderStorageID", m_folderStorageId);
    w.Text(L"FolderPath", m_folderPath);
    w.Number(L"FolderType", m_folderType);
    w.Text(L"Options", m_options);
    w.Text(L"ConflictResolution", m_conflictResolution);
    if (SUCCEEDED(w.Result())) w.Check(carried.Write(section));
    if (SUCCEEDED(w.Result())) {
        if (m_passwordUnread && hadStoredPassword) {
            // Kept as stored: a password that could not be opened is not a missing one.
            std::vector<orv::RegValueWrite> keep{
                {std::wstring(), L"Password", REG_BINARY, storedPassword}};
            HKEY key = nullptr;
            LONG err = ::RegCreateKeyExW(HKEY_CURRENT_USER, LinkKeyPath(entryId) + (m_attachments ? L"\\Attachments" : L""),
                                         0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
            if (err == ERROR_SUCCESS) {
                err = orv::RegWriteValues(key, keep);
                ::RegCloseKey(key);
            }
            if (err != ERROR_SUCCESS) w.Check(WriteFailed(section, L"Password"));
        } else {
            // Encryption that fails leaves the stored value and fails the save.
            w.Check(WriteEncryptedPassword(section, m_password));
        }
    }
    w.Text(L"InsertSQLCmd", m_insertSql);
    w.Text(L"UpdateSQLCmd", m_updateSql);
    w.Text(L"DeleteSQLCmd", m_deleteSql);
    w.Text(L"UnicodePrefix", m_unicodePrefix);
    w.Text(L"UnicodePostfix", m_unicodePostfix);
    if (m_attachments) return w.Result();

    w.Text(L"StartSQLCmd", m_startSql);
    w.Text(L"EndSQLCmd", m_endSql);
    if (SUCCEEDED(w.Result()) && !m_advanced.Save(section)) w.Check(WriteFailed(section, L"EnableDBChangeDetection"));
    w.Flag(L"DisableTBARLoadAll", m_toolbar.m_disableLoadAll == 1);
    w.Flag(L"DisableTBARLoadItem", m_toolbar.m_disableLoadItem == 1);
    w.Flag(L"DisableTBARStoreAll", m_toolbar.m_disableStoreAll == 1);
    w.Flag(L"DisableTBARStoreItem", m_toolbar.m_disableStoreItem == 1);
    if (SUCCEEDED(w.Result()) && !namedFields.empty()) {
        HKEY key = nullptr;
        LONG err = ::RegCreateKeyExW(HKEY_CURRENT_USER, namedPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        if (err == ERROR_SUCCESS) {
            err = orv::RegWriteValues(key, namedFields);
            ::RegCloseKey(key);
        }
        if (err != ERROR_SUCCESS) w.Check(WriteFailed(section + L"\\MAPINamedFields", namedFields.front().name.c_str()));
    }
    return w.Result();
}

// ---- the key as it was -----------------------------------------------------------------------

namespace {

constexpr wchar_t kKeptKeyName[] = L"Key";
constexpr wchar_t kKeptExistedName[] = L"Existed";

// "SOFTWARE\...\PendingLinkSaves\<entry id>": beside the links' "Folders" key.
CString KeptSavePath(LPCTSTR entryId) {
    const CString link = LinkKeyPath(entryId);
    const CString section = GetFolderSection(entryId);
    return link.Left(link.GetLength() - section.GetLength()) + L"PendingLinkSaves\\" + entryId;
}

LONG DeleteTreeIfAny(const CString& path) {
    const LONG err = ::RegDeleteTreeW(HKEY_CURRENT_USER, path);
    return err == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : err;
}

}  // namespace

LONG CLinkKeySnapshot::Take(LPCTSTR entryId) {
    m_path = LinkKeyPath(entryId);
    m_keptPath = KeptSavePath(entryId);
    m_values.clear();
    m_existed = FALSE;
    const LONG err = ReadTree(m_path, std::wstring(), true, m_values);
    if (err == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    m_existed = err == ERROR_SUCCESS;
    return err;
}

LONG CLinkKeySnapshot::Restore() const {
    if (m_path.IsEmpty()) return ERROR_INVALID_FUNCTION;
    if (!m_existed) return DeleteTreeIfAny(m_path);
    HKEY key = nullptr;
    LONG err = ::RegCreateKeyExW(HKEY_CURRENT_USER, m_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (err != ERROR_SUCCESS) return err;
    err = ::RegDeleteTreeW(key, nullptr);  // every value and sub-key; the key stays
    if (err == ERROR_SUCCESS) err = orv::RegWriteValues(key, m_values);
    ::RegCloseKey(key);
    return err;
}

LONG CLinkKeySnapshot::Keep() const {
    if (m_keptPath.IsEmpty()) return ERROR_INVALID_FUNCTION;
    LONG err = DeleteTreeIfAny(m_keptPath);  // one a recovery could not remove
    if (err != ERROR_SUCCESS) return err;
    const DWORD existed = m_existed ? 1 : 0;
    std::vector<orv::RegValueWrite> writes{
        {std::wstring(), kKeptExistedName, REG_DWORD,
         std::vector<BYTE>(reinterpret_cast<const BYTE*>(&existed), reinterpret_cast<const BYTE*>(&existed + 1))}};
    for (const orv::RegValueWrite& value : m_values) {
        orv::RegValueWrite kept = value;
        kept.subKey = value.subKey.empty() ? std::wstring(kKeptKeyName) : std::wstring(kKeptKeyName) + L"\\" + value.subKey;
        writes.push_back(std::move(kept));
    }
    HKEY key = nullptr;
    err = ::RegCreateKeyExW(HKEY_CURRENT_USER, m_keptPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (err != ERROR_SUCCESS) return err;
    err = orv::RegWriteValues(key, writes);
    ::RegCloseKey(key);
    return err;
}

LONG CLinkKeySnapshot::Forget() const {
    if (m_keptPath.IsEmpty()) return ERROR_INVALID_FUNCTION;
    return DeleteTreeIfAny(m_keptPath);
}

LONG CLinkKeySnapshot::RecoverInterruptedSave(LPCTSTR entryId) {
    if (!entryId || !*entryId || std::wcschr(entryId, L'\\')) return ERROR_INVALID_PARAMETER;
    CLinkKeySnapshot kept;
    kept.m_path = LinkKeyPath(entryId);
    kept.m_keptPath = KeptSavePath(entryId);
    DWORD type = REG_NONE;
    std::vector<BYTE> existed;
    LONG err = orv::RegReadValue(HKEY_CURRENT_USER, kept.m_keptPath, kKeptExistedName, type, existed);
    if (err == ERROR_FILE_NOT_FOUND) {
        // No save was cut short, or its key is gone but for a part that never got its mark.
        return DeleteTreeIfAny(kept.m_keptPath);
    }
    if (err != ERROR_SUCCESS) return err;
    if (type != REG_DWORD || existed.size() != sizeof(DWORD)) return ERROR_INVALID_DATA;
    DWORD flag = 0;
    std::memcpy(&flag, existed.data(), sizeof flag);
    kept.m_existed = flag != 0;
    if (kept.m_existed) {
        err = ReadTree(kept.m_keptPath + L"\\" + kKeptKeyName, std::wstring(), true, kept.m_values);
        if (err == ERROR_FILE_NOT_FOUND) err = ERROR_SUCCESS;  // a key without values
        if (err != ERROR_SUCCESS) return err;
    }
    err = kept.Restore();
    if (err != ERROR_SUCCESS) return err;
    return kept.Forget();
}
