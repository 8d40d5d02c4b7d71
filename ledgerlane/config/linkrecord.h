// CFolderLinkRecord: the values of one folder link that the folder link page owns, as they
// stand in the link's profile section "Folders\<entry id>" (GetFolderSection), or, for the
// attachments page, in its sub-section "Attachments".
//
// Values (texts REG_SZ, numbers and flags REG_DWORD, the password REG_BINARY through the
// stored-password functions, never in the clear). A flag counts as set only when it is 1.
// - Link and attachments: "Table", "DataSource", "Login", "Password", "WhereFilter",
//   "UpdateIgnoreWhereFilter", "DeleteIgnoreWhereFilter", "FolderStorageID", "FolderPath",
//   "FolderType" (absent: 2), "Options", "ConflictResolution", "InsertSQLCmd",
//   "UpdateSQLCmd", "DeleteSQLCmd", "UnicodePrefix", "UnicodePostfix".
// - The link only: "StartSQLCmd", "EndSQLCmd", the advanced values (CLinkAdvancedParams) and
//   the four "DisableTBAR" flags (CToolbarButtonsParams).
//
// CLinkCarriedValues: what other pages write into the section and a save of this page keeps:
// "SyncDirection" (text), "SyncOrder" (written back only when it was there), "TaskName",
// "DeleteAfterSave", "MoveAfterSaveFolderId", "MoveAfterSaveStoreId",
// "MoveAfterSaveFolderPath", "IgnorePrimaryKeyOnInsert" (absent reads 1, so a save writes 1),
// "SubmitAfterInsert", "SubmitAfterUpdate", "Disabled". The link's save also keeps every value
// of its "MAPINamedFields" sub-section with its own type and bytes.
//
// - Load(entry id): first puts back a save that a killed process left
//   (CLinkKeySnapshot::RecoverInterruptedSave; failing that, Load fails); then every value of
//   the table; the password through ReadEncryptedPassword. A stored password that cannot be
//   opened (crypto component missing, another user's secret, changed bytes) is never taken as "no password": Load answers that failure, the password
//   stays empty and m_passwordUnread is set, and a later Save keeps the stored bytes as they
//   are unless the caller gave a new password (SetPassword).
// - Save(entry id, item module object or null) rebuilds the section in this order: the
//   carried-over values and the named fields are read; the item module's DeleteFolderLink
//   removes the link's key with all its sub-keys (the link only; without an object the values
//   are written over in place); "Table" (only when not empty; otherwise a stored one is
//   removed), "DataSource", "Login", "WhereFilter", "UpdateIgnoreWhereFilter",
//   "DeleteIgnoreWhereFilter", "FolderStorageID", "FolderPath", "FolderType", "Options",
//   "ConflictResolution", the carried-over values, the password (removed when empty),
//   "InsertSQLCmd", "UpdateSQLCmd", "DeleteSQLCmd", "UnicodePrefix", "UnicodePostfix", then
//   for the link "StartSQLCmd", "EndSQLCmd", the advanced values, the "DisableTBAR" flags and
//   the named fields back. Every write is checked: the first failure ends the save with its
//   HRESULT (the caller puts the previous key back, CLinkKeySnapshot); a password that cannot
//   be encrypted fails the save instead of removing the stored one.
//
// CLinkKeySnapshot: a link's whole key (values with their types and bytes, sub-keys) held in
// memory. Take(entry id) reads it (a missing key is held as missing); Restore() deletes the
// key as it is now and writes the held one back in one registry transaction, so that a save
// that failed half-way leaves the link that worked before.
//   A process killed during a save cannot put the key back from memory, so the held key is
//   also kept on disk while the save runs: Keep() writes it, in one registry transaction,
//   below "PendingLinkSaves\<entry id>" beside "Folders" (a key of its own, so nothing that
//   lists the links sees it); Forget() removes it once the save has ended either way.
//   RecoverInterruptedSave(entry id) finds a kept key that a killed save left and puts it back
//   as the link's key (then removes it); it does nothing without one. Each step is one
//   transaction and the kept key goes last, so a recovery killed half-way runs again whole.
#pragma once

#include <vector>

#include "base/collections.h"
#include "base/cstring.h"
#include "com/comtypes.h"
#include "framework/core/linkadvanced.h"
#include "registry/regdata.h"

struct IItemhold;

class CLinkCarriedValues {
public:
    CString m_syncDirection;
    int m_syncOrder = -1;
    BOOL m_hasSyncOrder = FALSE;
    CString m_taskName;
    BOOL m_deleteAfterSave = FALSE;
    CString m_moveFolderId;
    CString m_moveStoreId;
    CString m_moveFolderPath;
    BOOL m_ignorePrimaryKeyOnInsert = TRUE;
    BOOL m_submitAfterInsert = FALSE;
    BOOL m_submitAfterUpdate = FALSE;
    BOOL m_disabled = FALSE;

    void Read(LPCTSTR section);
    HRESULT Write(LPCTSTR section) const;
};

class CFolderLinkRecord {
public:
    explicit CFolderLinkRecord(BOOL attachments = FALSE) : m_attachments(attachments) {}

    // The section of the record for a folder entry id ("Folders\<id>" or its "Attachments").
    CString SectionOf(LPCTSTR entryId) const;

    HRESULT Load(LPCTSTR entryId);
    HRESULT Save(LPCTSTR entryId, IItemhold* itemhold) const;

    const CString& GetPassword() const { return m_password; }
    void SetPassword(const CString& password) {
        m_password = password;
        m_passwordUnread = FALSE;
    }
    BOOL IsPasswordUnread() const { return m_passwordUnread; }

    BOOL m_attachments = FALSE;
    CString m_table;
    CString m_dataSource;
    CString m_login;
    CString m_whereFilter;
    BOOL m_updateIgnoreWhereFilter = FALSE;
    BOOL m_deleteIgnoreWhereFilter = FALSE;
    CString m_folderStorageId;
    CString m_folderPath;
    int m_folderType = 2;
    CString m_options;
    CString m_conflictResolution;
    CString m_insertSql;
    CString m_updateSql;
    CString m_deleteSql;
    CString m_unicodePrefix;
    CString m_unicodePostfix;
    CString m_startSql;
    CString m_endSql;
    CLinkAdvancedParams m_advanced;
    CToolbarButtonsParams m_toolbar;

private:
    CString m_password;
    BOOL m_passwordUnread = FALSE;
};

class CLinkKeySnapshot {
public:
    LONG Take(LPCTSTR entryId);
    LONG Restore() const;
    BOOL Existed() const { return m_existed; }
    LONG Keep() const;
    LONG Forget() const;
    static LONG RecoverInterruptedSave(LPCTSTR entryId);

private:
    CString m_path;      // below HKEY_CURRENT_USER
    CString m_keptPath;  // where Keep() writes, below HKEY_CURRENT_USER
    BOOL m_existed = FALSE;
    std::vector<orv::RegValueWrite> m_values;
};
