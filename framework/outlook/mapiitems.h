// CMAPIItems: one Outlook folder (an object-model MAPIFolder) through MAPI: its message store,
// the folder as IMAPIFolder and, when asked, all rows of its contents table with one entry-id
// column.
//
// - Rows carry long-term entry ids (column PR_LONGTERM_ENTRYID_FROM_TABLE, mode 2) or
//   PR_ENTRYID (mode 3: the long-term id is read from the opened item). A folder link decides
//   once: its profile value "UseLongTermEntryId" (section GetFolderSection of the folder's
//   entry id) 2 or 3 is used as it stands; otherwise the first read of a non-empty folder
//   tests the long-term column (an id of at most 499 bytes) and writes 2 or 3.
// - Failures of the folder access raise COleDispatchException with code 11000 and a text
//   that names the step and carries the MAPI description. Row operations on an object built
//   without rows answer FALSE or null and never raise.
// - IsPublicStore: TRUE for an Exchange store; public when the support mask has
//   STORE_PUBLIC_FOLDERS, else a store with a mailbox owner is a mailbox.
// - The Outlook version level (olversion.h): while it is unknown, the constructor reads the
//   folder's Application.Version first. The folder access passes the namespace's MAPIOBJECT
//   only from level 1; IsPublicFolder asks the object model's store type from level 3.
// - The rows are read from the table's beginning in batches and kept packed (CRowEntryIds):
//   the ids' bytes in blocks and one SBinary per row, about 16 bytes per row beside the id,
//   where a row set keeps each row's value in an allocation of its own; a folder scan of a
//   large folder holds no more than that while it walks the rows.
// - GetAddressEntrySmtp (level 3 and later): the entry by its hex id from the namespace and
//   its SMTP address (GetAddressEntrySmtpAddress); any failure, an empty id or an older
//   Outlook gives an empty text.
#pragma once

#include <memory>
#include <vector>

#include "base/cstring.h"
#include "com/variant.h"
#include "framework/outlook/mapiinit.h"

struct MAPIFolder;

// The entry-id column of a contents table's rows, packed: the ids' bytes in blocks and one
// SBinary per row pointing into them (a row whose column holds no binary value: lpb null).
class CRowEntryIds {
public:
    // Every row of `table` with the one column `tag`, read from the beginning in batches.
    HRESULT Read(IMAPITable* table, ULONG tag);
    void Clear();
    ULONG Count() const { return static_cast<ULONG>(m_rows.size()); }
    // Null past the last row.
    const SBinary* At(ULONG row) const { return row < m_rows.size() ? &m_rows[row] : nullptr; }

private:
    void Add(const SPropValue& column);

    std::vector<SBinary> m_rows;
    std::vector<std::unique_ptr<BYTE[]>> m_blocks;
    size_t m_blockSize = 0, m_blockUsed = 0;  // of the last block
};

class CMAPIItems {
public:
    CMAPIItems(IDispatch* folder, BOOL readRows);
    virtual ~CMAPIItems();
    CMAPIItems(const CMAPIItems&) = delete;
    CMAPIItems& operator=(const CMAPIItems&) = delete;

    HRESULT AllocItems(IDispatch* folder, BOOL readRows);
    IMAPISession* GetSession(CString& error);
    IMsgStore* GetStore();
    BOOL GetStorePropText(ULONG tag, CString& text, IMsgStore* store = nullptr);
    LPSPropValue GetRowEntryID(ULONG row);
    BOOL GetRowEntryIDText(ULONG row, CString& text);
    BOOL GetRowKeys(ULONG row, CString& entryID, CString& names, CString& values, CString* subject);
    BOOL SetRowKeys(ULONG row, LPCTSTR names, LPCTSTR values);
    BOOL DeleteRowKeys(ULONG row);
    BOOL QueryAllRows(IMAPITable* table, BOOL& queried);
    BOOL IsPublicStore(BOOL& isPublic);
    // The SMTP address of an address-book entry (hex entry id); empty when it cannot be had.
    CString GetAddressEntrySmtp(LPCTSTR entryIDHex);

    ULONG GetRowCount() const { return m_rows.Count(); }
    // Whether the contents table's rows were read (an empty folder's too).
    BOOL HasRows() const { return m_rowsRead; }
    int GetEntryIdMode() const { return m_entryIdMode; }
    const CString& GetErrorText() const { return m_error; }

protected:
    // An object that holds nothing yet (entry-id mode 3) and calls nothing in Outlook; a
    // module's build that opens its folder later (AllocItems) starts from it.
    CMAPIItems();
    void Clear();
    // Opens the message of a row; raises 11000 "MAPIItems:Can't OpenEntry." on failure.
    IMessage* OpenRowMessage(ULONG row, ULONG flags);
    // The row's entry-id column (lpb null when it holds no binary value); null without rows
    // or past the last row.
    const SBinary* RowColumn(ULONG row) const;
    // The row's entry-id column as hex text; FALSE when it has none (or one of 500 bytes or more).
    BOOL RowColumnHex(ULONG row, CString& text) const;
    // With entryID still empty: the message's PR_ENTRYID as hex text; raises 11000
    // "MAPIItems:Can't get row EntryID." when it has none.
    void ReadMessageEntryID(IMessage* message, CString& entryID);

    CString m_error;
    IDispatch* m_namespace = nullptr;
    IMAPISession* m_session = nullptr;
    IMsgStore* m_store = nullptr;
    IMAPIFolder* m_folder = nullptr;
    ULONG m_keyNamesTag = 0;
    ULONG m_keyValuesTag = 0;
    CRowEntryIds m_rows;
    bool m_rowsRead = false;
    VARIANT m_storeID;
    int m_entryIdMode = 3;
};

// With the version level still unknown: the folder's Application.Version. A folder that
// cannot tell leaves the level unknown.
void DetectOutlookVersion(IDispatch* folder);

// The SMTP address of an address-book entry by its hex id through an Outlook namespace (the
// rules of CMAPIItems::GetAddressEntrySmtp).
CString GetAddressEntrySmtpFromID(IDispatch* nameSpace, LPCTSTR entryIDHex);

// Whether the folder lies in an Exchange store (public: in a public-folder store).
BOOL IsPublicFolder(IDispatch* folder, BOOL& isPublic);
