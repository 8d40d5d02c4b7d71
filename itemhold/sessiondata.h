// CSyncSessionData: what the field links and item wrappers of a connected session reach
// without knowing the session object: the linked folder's namespace and store id, the MAPI
// address book, the folder and computer names, the folder's item type, and the session's
// folder and user records and its key-file pair store. The session object implements the
// virtual operations; the members are its own.
//
// - Members in order: the namespace (one reference, null until connected), the store id
//   (VARIANT, a BSTR when set), the address book (opened on first use), the folder name, the
//   computer name (read at construction), the item type (OlItemType; 2, contacts, until a
//   connection sets it).
// - Slots: GetFolderInfo, GetOutlookUserInfo (the connection's records), StorePrimKeys(entry
//   id, first, second, ignored, out changed), ReadPrimKeys(entry id, out first, out second):
//   FALSE without an open key file (the caller then uses the item's own properties);
//   NoteItemSaved(item, message) after each save of an item wrapper (nothing by default).
// - GetAddressBook: TRUE when an address book is held or there is no namespace; otherwise the
//   namespace's MAPIOBJECT gives the session (GetMAPISession) whose address book is opened
//   without dialogs and kept; TRUE when one was opened.
// - The destructor releases the address book, the store id and the namespace.
//
// Session services shared by the transfers (syncsession.cpp):
// - FilterKeyColumns(names, values, names text, values text, find link): both texts split at
//   TAB into the arrays; different counts empty both, FALSE. From the last position to the
//   first, a name that is the column of no field link (find link answers null) is dropped with
//   its value; a linked column's value must be a valid key value (CDB_FieldLink::
//   IsValidKeyValue), else both arrays are emptied and the answer is FALSE. TRUE when a name is
//   left.
// - CountTableRows(connection, rows, error): with "BlockCountSQLStmt" 1 in Settings\AdminOptions
//   the error is "Blocked in Advanced Admin options" and FALSE. Otherwise the connection's row
//   count; TRUE when it answers 0; a COM error or a framework exception becomes the error text
//   and FALSE.
// - GetGlobalObjectIdText(item, text): the item's meeting global object id (PSETID_Meeting,
//   id 3, binary) as upper-case hex; FALSE when the item has no MAPI message or the id.
// - ItemGetParentFolder(item) / ItemGetInspector(item): the item's Parent (DISPID 0xF001)
//   queried for MAPIFolder, its GetInspector (0xF03E) queried for _Inspector; a new reference
//   for the caller; null when there is no object or it does not answer the interface
//   (E_NOINTERFACE); any other failure raises _com_error.
// - CDispatchArray: entry ids of Outlook items with the namespace (one reference) and a copy of
//   the store id; GetItem(i) the item through GetItemFromID (E_POINTER as a COM error without a
//   namespace, an index outside the array raises the array's index error); GetEntryID(i).
#pragma once

#include <functional>

#include "base/collections.h"
#include "base/cstring.h"
#include "com/automation.h"
#include "framework/data/linkinfo.h"
#include "mapi/addrbook.h"

class CDBConnection;

namespace itemhold {

class CDB_FieldLink;
class COutlookItemWrapper;

class CSyncSessionData {
public:
    CSyncSessionData();
    virtual ~CSyncSessionData();
    CSyncSessionData(const CSyncSessionData&) = delete;
    CSyncSessionData& operator=(const CSyncSessionData&) = delete;

    virtual CExchangeFolderInfo* GetFolderInfo() = 0;
    virtual const COutlookUserInfo* GetOutlookUserInfo() = 0;
    virtual BOOL StorePrimKeys(LPCTSTR entryId, LPCTSTR first, LPCTSTR second, LPCTSTR ignored, BOOL& changed) = 0;
    virtual BOOL ReadPrimKeys(LPCTSTR entryId, CString& first, CString& second) = 0;
    // An item was just saved: through its MAPI message when one was given, else through the
    // item. A session that keeps its runs' write times reads them here; the default keeps none.
    virtual void NoteItemSaved(IDispatch* item, IMessage* message) {
        (void)item;
        (void)message;
    }
    // An item was just saved over another's save made while it was open: it holds a change
    // the run did not read, so its modification is not the run's own. The default keeps none.
    virtual void NoteItemChangedElsewhere(IMessage* message) { (void)message; }

    BOOL GetAddressBook();

    IDispatch* m_pNameSpace = nullptr;
    VARIANT m_vStoreId;
    IAddrBook* m_pAddrBook = nullptr;
    CString m_strFolderName;
    CString m_strComputerName;
    int m_nItemType = 2;
};

// The field link of a column, null when no link has it.
using FindLinkByColumn = std::function<const CDB_FieldLink*(const CString& column)>;

BOOL FilterKeyColumns(CStringArray& names, CStringArray& values, const CString& namesText,
                      const CString& valuesText, const FindLinkByColumn& findLink);
BOOL CountTableRows(::CDBConnection& connection, int& rows, CString& error);
BOOL GetGlobalObjectIdText(COutlookItemWrapper* item, CString& text);
IDispatch* ItemGetParentFolder(IDispatch* item);
IDispatch* ItemGetInspector(IDispatch* item);

class CDispatchArray : public CStringArray {
public:
    CDispatchArray(IDispatch* nameSpace, const VARIANT& storeID);
    ~CDispatchArray() override;
    CDispatchArray(const CDispatchArray&) = delete;
    CDispatchArray& operator=(const CDispatchArray&) = delete;

    IDispatch* GetItem(INT_PTR index);
    CString GetEntryID(INT_PTR index) const { return GetAt(index); }

private:
    IDispatch* m_pNameSpace;
    VARIANT m_vStoreId;
};

}  // namespace itemhold
