// Load all: every row of the table into the folder, unmatched items deleted, and the folder
// scans and item creation it shares with the database-change loads.
//
// A Load all first scans the folder into a map from stored key to item (CPrimKeyArray), then
// reads the rows of the link's SELECT on a copy of the link's connection (its own ODBC
// connection when conflict handling is on, so that the rules may read rows on the link's
// connection while the SELECT is open, and where the driver reads a query's rows in blocks only
// on a connection set up for it, so that the run holds one block of rows, not the whole table),
// updates the item of each row's key or creates one,
// and at the end offers the items whose key no row had for deletion. An item that wins a
// conflict is stored into its row only once the SELECT is closed (a database such as SQLite
// lets no connection write while another one reads); a store that fails fails the run.
//
// An item whose key is marked "not stored yet" (a store stopped before its row was confirmed)
// takes its row when the row exists and holds the item's values, and the key loses its mark;
// without a row it stays. A row of that key with other values is not the item's (the key went
// to another row before the item's insert): it loads as a new item, and the key is taken off
// the item, which keeps its values for the next store to insert.
//
// Safe to repeat: a new item of a row carries the row's key from its first save on (the key
// is written onto the unsaved item), so a run stopped anywhere leaves no saved item of a row
// without its key, and the next run finds it instead of creating a second one. Unmatched
// items are offered for deletion only after every row was read: a row that could not be read
// (or a run that ended early) deletes nothing.
#include "afx/winapp.h"
#include "base/exceptions.h"
#include "com/comerror.h"
#include "framework/core/adminoptions.h"
#include "framework/core/errortexts.h"
#include "framework/core/objectfactory.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/odbcobject.h"
#include "framework/data/ovsqlobject.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/keycache.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/itemholdapp.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/mapiitems.h"
#include "itemhold/primkeyarray.h"
#include "itemhold/runpoints.h"
#include "outlook/olinterfaces.h"

namespace itemhold {

namespace {

constexpr LONG kSensitivityPrivate = 2;
constexpr int kMailItem = 0;
constexpr int kAppointmentItem = 1;
constexpr int kTaskItem = 3;
constexpr int kPostItem = 6;
constexpr int kItemsUses = 100;       // new items one Items collection serves (compared before each)
constexpr LONG kScanProgressStep = 40;
constexpr int kUnknownRowCount = 100000;
constexpr int kDefaultRowsetSize = 20;
constexpr int kRowBlock = 500;  // rows read from the server at a time, where the driver reads in blocks

CString Number(long value) {
    CString text;
    text.Format(L"%ld", value);
    return text;
}

int AdminOption(LPCTSTR name, int unset) {
    CWinApp* app = AfxGetApp();
    return app ? static_cast<int>(app->GetProfileInt(GetAdminOptionsSection(), name, unset)) : unset;
}
void WriteAdminOption(LPCTSTR name, int value) {
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(GetAdminOptionsSection(), name, value);
}

IDispatch* AddItemOfType(COleDispatcher& items, LONG type) {
    VARIANT kind;
    VariantInit(&kind);
    kind.vt = VT_I4;
    kind.lVal = type;
    return AddCollectionItem(items, &kind);
}

IDispatch* AddItemOfClass(COleDispatcher& items, const CString& messageClass) {
    VARIANT kind;
    VariantInit(&kind);
    kind.vt = VT_BSTR;
    kind.bstrVal = SysAllocString(messageClass);
    IDispatch* item = nullptr;
    try {
        item = AddCollectionItem(items, &kind);
    } catch (...) {
        VariantClear(&kind);
        throw;
    }
    VariantClear(&kind);
    return item;
}

// The run's copy of the link's connection: a clone of the link's record with the link's data
// source, table, filter and settings. It works on the link's named SQL object (shared: never
// closed by the copy) until OpenSecondConnection gives it an ODBC connection of its own, which
// it closes when it goes.
class CRunConnection : public CDBConnection {
public:
    CRunConnection(CExternErrorHandler* handler, CDBConnection& source, const CString& table)
        : CDBConnection(handler, TRUE), m_source(source) {
        m_tableName = table;
        m_dataSource = source.GetDataSource();
        m_login = source.GetLogin();
        m_whereFilter = source.GetWhereFilter();
        m_quoteIdentifiers = source.GetQuoteIdentifiers();
        m_attachments = source.GetAttachments();
        int timeout = 30;
        source.GetTimeout(&timeout);
        m_timeout = timeout;
        m_folderOwner = *source.GetFolderInfo();
        SetOutlookUser(*source.GetOutlookUserInfo());
        if (::CDynamicPersistentObject* record = source.GetRecord())
            SetRecord(dynamic_cast<::CDynamicPersistentObject*>(record->CloneRecord()));
    }
    CRunConnection(const CRunConnection&) = delete;
    CRunConnection& operator=(const CRunConnection&) = delete;

    // The connection-string attributes under which the link's driver reads the rows' query in
    // blocks (empty: it reads them as it is, on any connection).
    CString RowBlockOptions() const {
        COVSQLObject* shared = m_source.GetSQLObject();
        return shared ? RowBlockConnectOptions(shared->GetDriverName(), kRowBlock) : CString();
    }

    // A separate ODBC connection for the record (data source, login and password of the link,
    // no prompt, the link's login time-out, and `options` added to its connection string).
    // FALSE with the driver's text when it cannot be opened; the record then stays on the
    // link's connection.
    BOOL OpenSecondConnection(const CString& options, CString& error) {
        error.Empty();
        CSuperApp* app = GetSuperApp();
        CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
        COVSQLObject* shared = m_source.GetSQLObject();
        std::unique_ptr<CSQLObject> made(factory ? factory->CreateSQLObject(nullptr) : nullptr);
        auto* odbc = dynamic_cast<CODBCObject*>(made.get());
        if (!odbc || !shared || !m_record) {
            error = LoadLinkText(IDS_LINK_NO_SQL_OBJECT);
            return FALSE;
        }
        odbc->SetConnectOptions(options);
        if (!odbc->ConnectDataSource(m_dataSource, m_login, shared->GetPassword(), nullptr, m_timeout, FALSE, &error,
                                     FALSE))
            return FALSE;
        CString name;
        name.Format(L"D_CONNECT_LOADALL_%p", static_cast<void*>(this));
        if (!app->RegisterConnection(name, odbc)) {
            odbc->Disconnect();
            error = L"Can't store connection";
            return FALSE;
        }
        made.release();
        odbc->SetQueryTimeout(m_timeout);
        m_connectionName = name;
        m_shared = FALSE;
        m_record->SetConnectionName(name);
        return TRUE;
    }

private:
    CDBConnection& m_source;
};

}  // namespace

// What one Load all keeps from row to row.
struct CLoadAllRun {
    CLoadAllRun(CItemhold* owner, CRunConnection& runConnection, CPrimKeyArray& keyArray, MAPIFolder* runFolder)
        : connection(runConnection), keys(keyArray), item(owner), folder(runFolder) {
        VariantInit(&storeId);
    }
    ~CLoadAllRun() {
        if (items) items->Release();
        VariantClear(&storeId);
    }
    CLoadAllRun(const CLoadAllRun&) = delete;
    CLoadAllRun& operator=(const CLoadAllRun&) = delete;

    CRunConnection& connection;
    CPrimKeyArray& keys;
    COutlookItemWrapper item;
    MAPIFolder* folder;
    VARIANT storeId;
    CString formClass;
    IDispatch* items = nullptr;  // the Items collection new items are made in
    int itemsUses = 0;
    BOOL sendAfterInsert = FALSE;
    BOOL sendAfterUpdate = FALSE;
    BOOL creating = FALSE;  // inside CreateFolderItem
    // The run's failure: the first row that failed (read, opened, written or stored), whatever
    // rows follow it; the rows after it are still loaded.
    HRESULT result = S_OK;
    BOOL readFailed = FALSE;  // a row that could not be read: nothing is deleted
    int updated = 0, inserted = 0, unchanged = 0, conflicts = 0, notLoaded = 0, privateItems = 0, failed = 0;
    // The current row's key and values, kept from row to row so that their texts' memory
    // serves again; each row's read overwrites them whole.
    CStringArray keyNames, keyValues, names, values;

    void RowFailed(HRESULT hr) {
        if (SUCCEEDED(result)) result = FAILED(hr) ? hr : E_FAIL;
    }
};

// ---- Load all --------------------------------------------------------------------------------

HRESULT CItemhold::LoadAll(MAPIFolder* folder) {
    if (!folder) return ReportErrorId(IDS_ITEMHOLD_NO_ITEMS_HANDLE, E_FAIL);
    const CString storeText = FolderText(folder, &MAPIFolder::get_StoreID);
    const CString folderEntryId = FolderText(folder, &MAPIFolder::get_EntryID);
    const CString formClass = FolderFormClass(folder);

    CPrimKeyArray keys(m_keyStorage.GetCache(), folder, storeText, folderEntryId);
    CDispatchArray deleteList(m_pNameSpace, m_vStoreId);
    {
        CStringArray keyNames;
        for (INT_PTR i = 0; i < m_fieldLinks.GetSize(); ++i) {
            const CDB_FieldLink* link = m_fieldLinks.GetLink(i);
            if (link->m_key && !link->m_columnName.IsEmpty()) keyNames.Add(link->m_columnName);
        }
        CString joined;
        JoinStrings(joined, keyNames, L"\t");
        keys.SetKeyNames(joined);
    }
    // With the option to delete all items first, the scan (which deletes them) waits until the
    // rows' query is open: a query the database refuses must not leave an empty folder.
    const BOOL deleteAllFirst = GetOption(kOptDeleteAllBeforeLoadAll);
    HRESULT hr = S_OK;
    if (!deleteAllFirst) {
        hr = ScanFolderItems(folder, keys, deleteList, FALSE);
        if (hr != S_OK) return hr;
    }

    // The run's connection; with conflict handling, or a driver that reads the rows in blocks
    // only on a connection of their own, a second one for the SELECT.
    CRunConnection connection(this, m_connection, m_fieldLinks.m_table);
    BOOL forceCursor = FALSE;
    const CString rowBlocks = connection.RowBlockOptions();
    if (m_useLastModificationTime || !rowBlocks.IsEmpty()) {
        CString error;
        // Without conflict handling the link's connection serves as well, only less lean.
        if (!connection.OpenSecondConnection(rowBlocks, error) && m_useLastModificationTime) {
            if (!ShowWarning(L"Can't create second connection:" + error)) return E_ABORT;
            forceCursor = TRUE;
        }
    }

    if (!StartProgress(1)) return E_ABORT;
    if (!ShowStatusId(IDS_ITEMHOLD_COUNTING_ROWS)) return E_ABORT;
    int rows = 0;
    CString countError;
    if (!CountTableRows(connection, rows, countError)) {
        rows = kUnknownRowCount;
        if (!ShowWarningId(IDS_ITEMHOLD_ROW_COUNT_FAILED, countError)) return E_ABORT;
    }
    if (!StartProgress(rows)) return E_ABORT;
    connection.ClearValues();
    if (!ShowStatusId(IDS_ITEMHOLD_LOADING_ITEMS)) return E_ABORT;

    if (!forceCursor) {
        int force = AdminOption(L"ForceDBCursor", -1);
        if (force == -1) {
            WriteAdminOption(L"ForceDBCursor", 0);
            force = 0;
        }
        forceCursor = force == 1;
    }
    int rowsetSize = 1;
    if (forceCursor) {
        rowsetSize = AdminOption(L"RowsetSize", 0);
        if (rowsetSize < 1) {
            WriteAdminOption(L"RowsetSize", kDefaultRowsetSize);
            rowsetSize = kDefaultRowsetSize;
        }
    }

    CLoadAllRun run(this, connection, keys, folder);
    // A COM error or framework exception among the rows ends the run: it names what failed, the
    // new item being made or the item held, before the error itself is reported.
    auto nameFailedRow = [this](CLoadAllRun& failed) {
        if (failed.creating)
            ShowError(L"ItemsAdd method error");
        else
            NameFailedItem(failed.item, FALSE);
    };
    run.storeId.vt = VT_BSTR;
    run.storeId.bstrVal = SysAllocString(storeText);
    run.formClass = formClass;
    const BOOL sendingType = m_nItemType == kMailItem || m_nItemType == kAppointmentItem ||
                             m_nItemType == kTaskItem || m_nItemType == kPostItem;
    run.sendAfterInsert = m_submitAfterInsert && sendingType;
    run.sendAfterUpdate = m_submitAfterUpdate && sendingType;
    m_processedCount = 0;

    BOOL endOfRows = FALSE;
    // The items that win a conflict are stored once the rows' query is closed.
    CStringArray deferredStores;
    struct CDeferScope {
        CStringArray*& target;
        ~CDeferScope() { target = nullptr; }
    } deferScope{m_deferredStores};
    m_deferredStores = &deferredStores;
    try {
        const HRESULT opened = connection.OpenSelect(forceCursor, rowsetSize);
        if (FAILED(opened)) _com_issue_error(opened);
        if (deleteAllFirst) {
            hr = ScanFolderItems(folder, keys, deleteList, FALSE);
            if (hr != S_OK) return hr;
            // The rows' progress again after the scan's.
            if (!StartProgress(rows) || !ShowStatusId(IDS_ITEMHOLD_LOADING_ITEMS)) return E_ABORT;
        }
        for (;;) {
            CString lastCall;
            run.creating = FALSE;
            const HRESULT fetched = connection.FetchNext(lastCall);
            if (fetched != S_OK) {
                endOfRows = fetched == S_FALSE;
                if (!endOfRows) run.RowFailed(fetched);
                break;
            }
            // The columns of the row that could not be read.
            auto* record = dynamic_cast<::CDynamicPersistentObject*>(connection.GetRecord());
            if (record && !record->GetReadErrors().IsEmpty() && !ShowWarning(record->GetReadErrors())) return E_ABORT;
            run.item.ReleaseDispatch();
            hr = LoadAllRow(run);
            if (hr != S_OK) return hr;
            if (!FlushFieldWarnings(&run.item)) return E_ABORT;
            ++m_processedCount;
            if (!ShowProgress(m_processedCount)) return E_ABORT;
        }
    } catch (const _com_error& e) {
        nameFailedRow(run);
        return ReportComError(e);
    } catch (CException* e) {
        nameFailedRow(run);
        const HRESULT hr = ReportException(e);
        e->Delete();
        return hr;
    }
    run.item.ReleaseDispatch();
    m_deferredStores = nullptr;
    if (::CDynamicPersistentObject* record = connection.GetRecord()) record->CloseQuery();
    hr = StoreConflictWinners(run, deferredStores);
    if (hr != S_OK) return hr;

    hr = run.result;
    // A run that failed ends with its error and its counts, never with the success summary.
    if (endOfRows && hr == S_OK) {
        const CString line = FormatIdText(IDS_ITEMHOLD_LOAD_SUMMARY, m_processedCount, run.updated, run.inserted,
                                          run.unchanged, run.conflicts);
        if (!ShowInfoId(IDS_ITEMHOLD_SUMMARY) || !ShowInfo(line)) return E_ABORT;
    }
    if (endOfRows) {
        const std::pair<int, UINT> counted[] = {{run.notLoaded, IDS_ITEMHOLD_COUNT_NOT_LOADED},
                                                {run.privateItems, IDS_ITEMHOLD_COUNT_PRIVATE},
                                                {run.failed, IDS_ITEMHOLD_COUNT_FAILED}};
        for (const auto& [count, id] : counted)
            if (count > 0 && !ShowWarningId(id, Number(count))) return E_ABORT;
    }

    // Unmatched items go only when every row was read: an item whose row could not be read
    // is never offered for deletion.
    if (hr == S_OK && endOfRows && !run.readFailed) {
        for (POSITION pos = keys.GetStartPosition(); pos;) {
            CString key;
            void* value = nullptr;
            keys.GetNextAssoc(pos, key, value);
            const auto* scanned = static_cast<const CPrimKeyRecord*>(value);
            // An item whose key is not stored yet is no item of a deleted row.
            if (scanned && scanned->m_mark == 0 && !IsKeyNotStored(scanned->EntryID()))
                deleteList.Add(scanned->EntryID());
        }
        int cancelled = 0;
        DeleteOutlookItems(deleteList, &cancelled);
        if (cancelled) hr = E_ABORT;
    }
    return hr;
}

HRESULT CItemhold::LoadAllRow(CLoadAllRun& run) {
    // The row's key and values; a row that cannot be read is counted as failed.
    CStringArray& keyNames = run.keyNames;
    CStringArray& keyValues = run.keyValues;
    CStringArray& names = run.names;
    CStringArray& values = run.values;
    CPrimKeyRecord* scanned = nullptr;
    for (int part = 0; part < 2; ++part) {
        HRESULT hr = S_OK;
        CString error;
        try {
            hr = part == 0 ? run.connection.GetPrimaryKeyValues(keyNames, keyValues)
                           : run.connection.GetValues(names, values);
        } catch (const _com_error& e) {
            GetComErrorText(error, e, &hr);
        }
        if (hr != S_OK) {
            run.RowFailed(hr);
            run.readFailed = TRUE;
            ++run.failed;
            if (!error.IsEmpty() && !ShowError(error)) return E_ABORT;
            return S_OK;
        }
        if (part == 0) {
            scanned = run.keys.MakeKey(keyNames, keyValues);
            if (scanned) scanned->m_mark = 1;
        }
    }
    if (scanned) {
        const CString entryId = scanned->EntryID();
        const HRESULT hr = LoadRowIntoFoundItem(run, entryId, names, values);
        // The row of a key not stored yet exists: the key is the item's for good.
        if (hr == S_OK && run.item.m_lpDispatch && IsKeyNotStored(entryId) &&
            !ConfirmItemKey(run.item, keyNames, keyValues)) {
            ++run.failed;
            run.RowFailed(E_FAIL);
        }
        return hr;
    }
    return LoadRowIntoNewItem(run, keyNames, keyValues, names, values);
}

HRESULT CItemhold::StoreConflictWinners(CLoadAllRun& run, const CStringArray& entryIds) {
    for (INT_PTR i = 0; i < entryIds.GetSize(); ++i) {
        HRESULT stored = S_OK;
        try {
            COleDispatcher item(GetItemFromID(m_pNameSpace, entryIds[i], run.storeId));
            stored = item.m_lpDispatch ? StoreItem(item.m_lpDispatch, TRUE) : E_FAIL;
        } catch (const _com_error& e) {
            stored = ReportComError(e);
        } catch (CException* e) {
            stored = ReportException(e);
            e->Delete();
        }
        if (stored == E_ABORT || IsCancelled()) return E_ABORT;
        if (FAILED(stored)) {
            ++run.failed;
            run.RowFailed(stored);
        }
    }
    return S_OK;
}

HRESULT CItemhold::LoadRowIntoFoundItem(CLoadAllRun& run, const CString& entryId, const CStringArray& names,
                                        const CStringArray& values) {
    COutlookItemWrapper& item = run.item;
    IDispatch* opened = nullptr;
    CString error;
    try {
        opened = GetItemFromID(m_pNameSpace, entryId, run.storeId);
    } catch (const _com_error& e) {
        error = CaughtErrorText(e);
    } catch (CException* e) {
        error = CaughtErrorText(e);
    }
    if (!opened) {
        // The row's item is there but cannot be read: it is left alone, and the row is not
        // loaded into a second one.
        ++run.failed;
        run.RowFailed(E_FAIL);
        return ShowError(L"Can't read item " + entryId + L" error:" + ReasonText(error)) ? S_OK : E_ABORT;
    }
    item.AttachDispatch(opened);
    if (IsKeyNotStored(entryId)) {
        // A key not stored yet names the item's row only when the row holds the item's values;
        // a row of other values took the key meanwhile: it is not loaded over the item's own
        // values, it makes the new item it is.
        CString keyText;
        JoinStrings(keyText, run.keyValues, L"\t");
        const HRESULT own = CheckRowOfMarkedKey(run.connection, item, entryId, keyText);
        if (own == S_FALSE) {
            item.ReleaseDispatch();
            return LoadRowIntoNewItem(run, run.keyNames, run.keyValues, names, values);
        }
        if (own == E_ABORT) return E_ABORT;
        if (own != S_OK) {
            ++run.failed;
            run.RowFailed(own);
            return S_OK;
        }
    }
    if (GetOption(kOptNoOutlookUpdate)) {
        ++run.notLoaded;
        return ShowItemWarning(IDS_ITEMHOLD_NOT_LOADED_NO_UPDATE, &item) ? S_OK : E_ABORT;
    }
    if (GetOption(kOptNoPrivate) && item.GetSensitivity() == kSensitivityPrivate) {
        ++run.privateItems;
        return ShowItemWarning(IDS_ITEMHOLD_PRIVATE_NOT_LOADED, &item) ? S_OK : E_ABORT;
    }
    int cancelled = 0, equalTimes = 0;
    HRESULT stored = S_OK;
    if (!ResolveConflict(item, names, values, 0, &cancelled, &equalTimes, &stored)) {
        if (cancelled || IsCancelled()) return E_ABORT;
        if (FAILED(stored)) {
            ++run.failed;
            run.RowFailed(stored);
            return S_OK;
        }
        if (equalTimes)
            ++run.unchanged;
        else
            ++run.conflicts;
        return S_OK;
    }
    int changed = 0;
    const HRESULT written = WriteRecordToItem(&names, &values, item, &changed, 1, nullptr, nullptr, FALSE);
    if (IsCancelled()) return E_ABORT;
    if (written != S_OK) {
        ++run.notLoaded;
        run.RowFailed(written);
        return S_OK;
    }
    if (changed)
        ++run.updated;
    else
        ++run.unchanged;
    if (!FlushFieldWarnings(&item)) return E_ABORT;
    if (!ShowItemStatus(changed ? IDS_ITEMHOLD_UPDATED : IDS_ITEMHOLD_UNCHANGED, &item)) return E_ABORT;
    if (!LoadItemAttachments(item, run.connection)) return E_ABORT;
    if (run.sendAfterUpdate && changed && !SendLoadedItem(item, FALSE)) return E_ABORT;
    return S_OK;
}

HRESULT CItemhold::LoadRowIntoNewItem(CLoadAllRun& run, const CStringArray& keyNames, const CStringArray& keyValues,
                                      const CStringArray& names, const CStringArray& values) {
    COutlookItemWrapper& item = run.item;
    if (!run.items || run.itemsUses > kItemsUses) {
        if (run.items) run.items->Release();
        run.items = FolderItems(run.folder, FALSE);
        run.itemsUses = 0;
        if (!run.items) return ReportErrorId(IDS_ITEMHOLD_NO_ITEMS_HANDLE, E_FAIL);
    }
    CString entryId;
    run.creating = TRUE;
    CreateKeyedFolderItem(entryId, run.items, item, run.storeId, run.formClass, keyNames, keyValues);
    run.creating = FALSE;
    ++run.itemsUses;
    if (!item.m_lpDispatch) {
        ++run.failed;
        run.RowFailed(E_FAIL);
        return S_OK;
    }
    int changed = 0;
    const HRESULT written = WriteRecordToItem(&names, &values, item, &changed, 1, &keyNames, &keyValues, FALSE);
    if (IsCancelled()) return E_ABORT;
    if (written != S_OK) {
        ++run.notLoaded;
        run.RowFailed(written);
        return S_OK;
    }
    entryId = item.GetEntryID();
    if (!m_changeLogBlocked && !entryId.IsEmpty() &&
        (m_addedEntryIds.IsEmpty() || m_addedEntryIds.GetLast() != entryId))
        m_addedEntryIds.Add(entryId);
    if (GetOption(kOptNoPrivate) && item.GetSensitivity() == kSensitivityPrivate) {
        ++run.privateItems;
        const BOOL goOn = ShowItemWarning(IDS_ITEMHOLD_PRIVATE_NOT_LOADED, &item);
        if (changed) item.Delete();
        return goOn ? S_OK : E_ABORT;
    }
    ++run.inserted;
    if (!FlushFieldWarnings(&item) || !ShowItemStatus(IDS_ITEMHOLD_INSERTED, &item) ||
        !LoadItemAttachments(item, run.connection) || (run.sendAfterInsert && !SendLoadedItem(item, TRUE))) {
        item.Delete();
        return E_ABORT;
    }
    return S_OK;
}

BOOL CItemhold::SendLoadedItem(COutlookItemWrapper& item, BOOL inserted) {
    const CString option = inserted ? L"(SubmitAfterInsert option=ON)" : L"(SubmitAfterUpdate option=ON)";
    CString error;
    if (SendItem(item, error)) return ShowStatus(L" ->>Item has been sent" + option);
    return ShowWarning(L" ->>Error sending item" + option + L":" + error);
}

// ---- new items -------------------------------------------------------------------------------

void CItemhold::GiveNewItemItsKey(COutlookItemWrapper& item) {
    if (m_newItemKeyNames.IsEmpty()) return;
    if (m_newItemKeyNames.GetSize() != m_newItemKeyValues.GetSize()) return;
    CString names, values, error;
    JoinStrings(names, m_newItemKeyNames, L"\t");
    JoinStrings(values, m_newItemKeyValues, L"\t");
    // With a key file the key needs the item's EntryID, which only its save gives: until the
    // file holds it the item carries it itself, marked "not stored yet", so that a run stopped
    // between the save and the key file's record finds the item by it.
    if (m_keyStorage.GetCache()) names = MarkKeyNotStored(names);
    BOOL written = FALSE;
    if (!item.WritePrimKeyProps(names, values, written, m_keyNamesTag, m_keyValuesTag, error) && !error.IsEmpty())
        ShowWarning(error);
}

void CItemhold::CreateKeyedFolderItem(CString& entryId, IDispatch* items, COutlookItemWrapper& item,
                                      const VARIANT& storeId, LPCTSTR formClass, const CStringArray& keyNames,
                                      const CStringArray& keyValues) {
    m_newItemKeyNames.Copy(keyNames);
    m_newItemKeyValues.Copy(keyValues);
    try {
        CreateFolderItem(entryId, items, item, storeId, formClass);
    } catch (...) {
        m_newItemKeyNames.RemoveAll();
        m_newItemKeyValues.RemoveAll();
        throw;
    }
    m_newItemKeyNames.RemoveAll();
    m_newItemKeyValues.RemoveAll();
}

void CItemhold::CreateFolderItem(CString& entryId, IDispatch* items, COutlookItemWrapper& item, const VARIANT& storeId,
                                 LPCTSTR formClass) {
    entryId.Empty();
    item.ReleaseDispatch();
    const CString form = formClass ? formClass : L"";
    COleDispatcher collection(items, FALSE);
    if (!form.IsEmpty()) {
        CString error;
        try {
            if (IDispatch* made = AddItemOfClass(collection, form)) {
                item.AttachDispatch(made);
                GiveNewItemItsKey(item);
                entryId = item.GetEntryID();
                return;
            }
        } catch (const _com_error& e) {
            error = CaughtErrorText(e);
        } catch (CException* e) {
            error = CaughtErrorText(e);
        }
        if (!error.IsEmpty()) ShowError(L"Error create custom form:" + form + L" :" + error);
    }
    if (m_nItemType != kMailItem && m_nItemType != kPostItem) {
        IDispatch* made = AddItemOfType(collection, m_nItemType);
        if (!made) return;
        item.AttachDispatch(made);
        if (!form.IsEmpty() && item.GetMessageClass() != form) item.SetMessageClass(form);
        GiveNewItemItsKey(item);
        entryId = item.GetEntryID();
        return;
    }
    // Mail and post folders: a post, saved at once so that its icon follows its class.
    IDispatch* made = AddItemOfType(collection, kPostItem);
    if (!made) return;
    item.AttachDispatch(made);
    item.SetMessageClass(form.IsEmpty() || form == L"IPM.Post" ? CString(L"IPM.Note") : form);
    GiveNewItemItsKey(item);
    item.Save();
    item.CommitMapiObject(FALSE);
    // A key kept in a key file follows the save: the point between the two.
    if (m_keyStorage.GetCache()) RunPoint("item-saved");
    item.ResetIconIndex();
    entryId = item.GetEntryID();
    if (!m_changeLogBlocked && !entryId.IsEmpty()) m_addedEntryIds.Add(entryId);
    IDispatch* reopened = GetItemFromID(m_pNameSpace, entryId, storeId);
    item.AttachDispatch(reopened);
}

// ---- folder scans ----------------------------------------------------------------------------

BOOL CItemhold::BeginScan(BOOL noDeleteAll, LONG rows, BOOL& deleteAll) {
    deleteAll = FALSE;
    return StartProgress(rows) && ShowStatusId(IDS_ITEMHOLD_SCANNING) && ChooseDeleteAll(noDeleteAll, rows, deleteAll) &&
           ShowProgressText(1, FormatIdText(IDS_ITEMHOLD_SCANNING));
}

void CItemhold::ForgetDeletedItem(const CString& entryId) {
    m_keyStorage.RemoveItemKeys(entryId);
    if (!m_changeLogBlocked) m_deletedEntryIds.Add(entryId);
}

BOOL CItemhold::ChooseDeleteAll(BOOL noDeleteAll, LONG rows, BOOL& deleteAll) {
    deleteAll = FALSE;
    if (!GetOption(kOptDeleteAllBeforeLoadAll) || noDeleteAll || rows < 1) return TRUE;
    if (!ShowStatus(L"Preparing Outlook items delete")) return FALSE;
    if (GetOption(kOptBlockDeleteConfirm)) {
        deleteAll = TRUE;
        return TRUE;
    }
    const CString question =
        m_strFolderName + L":" + FormatIdText(GetOption(kOptNoPrivate) ? IDS_ITEMHOLD_DELETE_ALL_PRIVATE : IDS_ITEMHOLD_DELETE_ALL);
    const int answer = AskYesNo(question);
    if (IsCancelled()) return FALSE;
    if (answer == IDYES) {
        deleteAll = TRUE;
        return TRUE;
    }
    return ShowWarningId(IDS_ITEMHOLD_NO_OUTLOOK_DELETED);
}

BOOL CItemhold::EndScan(CPrimKeyArray& keys, LONG rows, BOOL deleteAll, int deleted) {
    if (!ShowProgress(rows)) return FALSE;
    if (!deleteAll) return TRUE;
    keys.GetKeyCache().RemoveAll();
    return ShowStatus(FormatIdText(IDS_ITEMHOLD_ITEMS_DELETED, deleted));
}

BOOL CItemhold::IsScannedItemKept(IDispatch* item, HRESULT& hr) {
    hr = S_OK;
    COutlookItemWrapper wrapper(this);
    wrapper.AttachDispatch(item);
    if (wrapper.GetSensitivity() != kSensitivityPrivate) return TRUE;
    if (!ShowItemWarning(IDS_ITEMHOLD_PRIVATE_NOT_LOADED, &wrapper)) hr = E_ABORT;
    return FALSE;
}

void CItemhold::KeepScannedItem(CPrimKeyArray& keys, const CString& names, const CString& values) {
    CString keyNames = names;
    TakeKeyNotStoredMark(keyNames);
    CStringArray nameList, valueList;
    SplitString(keyNames, nameList, L"\t");
    SplitString(values, valueList, L"\t");
    // Marked as met by a row: never offered for deletion as unmatched.
    if (CPrimKeyRecord* record = keys.MakeKey(nameList, valueList)) record->m_mark = 1;
}

HRESULT CItemhold::ScanFolderItems(MAPIFolder* folder, CPrimKeyArray& keys, CDispatchArray& deleteList,
                                   BOOL noDeleteAll) {
    m_notStoredItems.RemoveAll();
    auto* app = dynamic_cast<CItemholdApp*>(AfxGetApp());
    if (app && app->GetDebugFlag() && keys.GetKeyCache().GetCount() > 0 &&
        !ShowWarning(L"Trace: using scan cache:" + keys.GetScanCacheFile()))
        return E_ABORT;
    if (!m_outlookFilter.IsEmpty()) return ScanFilteredFolderItems(folder, keys, deleteList, noDeleteAll);

    CMAPIItems items;
    try {
        items.AllocItems(folder, TRUE);
    } catch (CException* e) {
        e->Delete();
        return ReportErrorId(IDS_ITEMHOLD_NO_ITEMS_HANDLE, E_FAIL);
    } catch (const _com_error&) {
        return ReportErrorId(IDS_ITEMHOLD_NO_ITEMS_HANDLE, E_FAIL);
    }
    const LONG rows = static_cast<LONG>(items.GetRowCount());
    keys.ExpectItems(rows);
    m_notStoredItems.ExpectCount(rows);
    BOOL deleteAll = FALSE;
    if (!BeginScan(noDeleteAll, rows, deleteAll)) return E_ABORT;
    const CString scanning = FormatIdText(IDS_ITEMHOLD_SCANNING);

    CMapEntry2KeyCache* keyFile = m_keyStorage.GetCache();
    const BOOL useScanCache = keys.GetKeyCache().GetCount() > 0;
    const BOOL keepUnfit = GetOption(kOptDelOutlookItem);
    int deleted = 0;
    LONG step = 1;
    for (LONG row = rows - 1; row >= 0; --row, ++step) {
        if (step % kScanProgressStep == 0 && !ShowProgressText(step, scanning)) return E_ABORT;
        // An item whose privacy cannot be read is left alone (never deleted) but still entered
        // under its key: its row must not take it for a missing item and make a second one.
        BOOL unreadable = FALSE;
        if (GetOption(kOptNoPrivate)) {
            IDispatch* item = nullptr;
            CString error;
            try {
                item = items.Item(static_cast<ULONG>(row), FALSE, &error);
            } catch (const _com_error& e) {
                error = CaughtErrorText(e);
            } catch (CException* e) {
                error = CaughtErrorText(e);
            }
            HRESULT hr = S_OK;
            BOOL kept = TRUE;
            if (item) {
                try {
                    kept = IsScannedItemKept(item, hr);
                } catch (const _com_error& e) {
                    error = CaughtErrorText(e);
                    item = nullptr;
                } catch (CException* e) {
                    error = CaughtErrorText(e);
                    item = nullptr;
                }
            }
            if (!item) {
                if (!ShowWarning(L"Can't read item " + Number(row) + L" error:" + ReasonText(error))) return E_ABORT;
                unreadable = TRUE;
            } else if (!kept) {
                if (hr != S_OK) return hr;
                continue;
            }
        }
        if (deleteAll && !unreadable) {
            CString entryId;
            if (!items.GetRowEntryIDText(static_cast<ULONG>(row), entryId)) entryId.Empty();
            items.DeleteMessage(static_cast<ULONG>(row));
            if (!entryId.IsEmpty()) ForgetDeletedItem(entryId);
            ++deleted;
            continue;
        }
        CString entryId, names, values;
        if (keyFile) {
            CPrimKeyCache entry;
            if (!items.GetRowEntryIDText(static_cast<ULONG>(row), entryId)) continue;
            if (keyFile->Lookup(entryId, entry)) {
                names = entry.m_strKeyNames;
                values = entry.m_strKeyValues;
            } else if (!items.GetRowKeys(static_cast<ULONG>(row), entryId, names, values, nullptr) ||
                       !HasKeyNotStoredMark(names)) {
                // Only a new item's own key that the file does not hold yet counts.
                continue;
            }
        } else if (!unreadable) {
            if (!items.GetRowKeys(static_cast<ULONG>(row), entryId, names, values, useScanCache ? &keys : nullptr))
                continue;
        } else {
            // Its key as the row's message holds it; a message that cannot be opened either is
            // left out (its warning was shown).
            BOOL read = FALSE;
            try {
                read = items.GetRowKeys(static_cast<ULONG>(row), entryId, names, values,
                                        useScanCache ? &keys : nullptr);
            } catch (const _com_error&) {
            } catch (CException* e) {
                e->Delete();
            }
            if (!read) continue;
        }
        AddScannedKey(keys, names, values, entryId, keepUnfit);
        if (unreadable) KeepScannedItem(keys, names, values);
    }
    return EndScan(keys, rows, deleteAll, deleted) ? S_OK : E_ABORT;
}

HRESULT CItemhold::ScanFilteredFolderItems(MAPIFolder* folder, CPrimKeyArray& keys, CDispatchArray&,
                                           BOOL noDeleteAll) {
    IDispatch* items = folder ? FolderItems(folder, FALSE) : nullptr;
    if (!items) return ReportErrorId(IDS_ITEMHOLD_NO_ITEMS_HANDLE, E_FAIL);
    BOOL applied = FALSE;
    try {
        applied = ApplyOutlookFilter(&items);
    } catch (...) {
        if (items) items->Release();
        throw;
    }
    if (!applied) {
        if (items) items->Release();
        return E_ABORT;
    }
    COleDispatcher collection(items);  // releases the collection
    const LONG rows = CollectionCount(collection);
    keys.ExpectItems(rows);
    m_notStoredItems.ExpectCount(rows);
    BOOL deleteAll = FALSE;
    if (!BeginScan(noDeleteAll, rows, deleteAll)) return E_ABORT;
    const CString scanning = FormatIdText(IDS_ITEMHOLD_SCANNING);

    CMapEntry2KeyCache* keyFile = m_keyStorage.GetCache();
    const BOOL useScanCache = keys.GetKeyCache().GetCount() > 0;
    const BOOL keepUnfit = GetOption(kOptDelOutlookItem);
    int deleted = 0;
    LONG step = 1;
    for (LONG position = rows; position >= 1; --position, ++step) {
        if (step % kScanProgressStep == 0 && !ShowProgressText(step, scanning)) return E_ABORT;
        COutlookItemWrapper item(this);
        item.AttachDispatch(CollectionItem(collection, position));
        // An item whose privacy cannot be read is left alone (never deleted) but still entered
        // under its key: its row must not take it for a missing item and make a second one.
        // (An item the collection does not give ends the scan with its error: without its key
        // its row would make a second item.)
        BOOL unreadable = FALSE;
        if (GetOption(kOptNoPrivate)) {
            LONG sensitivity = 0;
            CString error;
            try {
                sensitivity = item.GetSensitivity();
            } catch (const _com_error& e) {
                error = CaughtErrorText(e);
            } catch (CException* e) {
                error = CaughtErrorText(e);
            }
            if (!error.IsEmpty()) {
                if (!ShowWarning(L"Can't read item " + Number(position) + L" error:" + error)) return E_ABORT;
                unreadable = TRUE;
            } else if (sensitivity == kSensitivityPrivate) {
                if (!ShowItemWarning(IDS_ITEMHOLD_PRIVATE_NOT_LOADED, &item)) return E_ABORT;
                continue;
            }
        }
        if (deleteAll && !unreadable) {
            try {
                ForgetDeletedItem(item.GetEntryID());
            } catch (const _com_error&) {
            } catch (CException* e) {
                e->Delete();
            }
            item.ReleaseDispatch();
            RemoveCollectionItem(collection, position);
            ++deleted;
            continue;
        }
        const CString entryId = item.GetEntryID();
        CString names, values;
        if (keyFile) {
            CPrimKeyCache entry;
            if (keyFile->Lookup(entryId, entry)) {
                names = entry.m_strKeyNames;
                values = entry.m_strKeyValues;
            } else if (!ReadItemOwnKeys(item, names, values) || !HasKeyNotStoredMark(names)) {
                continue;
            }
        } else if (!(useScanCache && keys.LookupKeys(entryId, names, values)) && !ReadItemKeys(&item, names, values)) {
            continue;
        }
        AddScannedKey(keys, names, values, entryId, keepUnfit);
        if (unreadable) KeepScannedItem(keys, names, values);
    }
    return EndScan(keys, rows, deleteAll, deleted) ? S_OK : E_ABORT;
}

BOOL CItemhold::ApplyOutlookFilter(IDispatch** items) {
    if (m_outlookFilter.IsEmpty()) return TRUE;
    if (!ShowInfoId(IDS_ITEMHOLD_USING_FILTER, m_outlookFilter)) return FALSE;
    COleDispatcher collection(*items, FALSE);
    IDispatch* restricted = RestrictItems(collection, m_outlookFilter);
    if ((*items)) (*items)->Release();
    *items = restricted;
    return TRUE;
}

}  // namespace itemhold
