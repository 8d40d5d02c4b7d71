// CDBConnection: the database side of one folder link. It keeps the link's data source, login
// and password, the WHERE filter, the Outlook user and the owner of the linked folder, and works
// through the application's SQL object registered under its connection name (empty:
// "D_CONNECT"), which it opens, shares with every connection of that name and closes.
//
// Results are HRESULTs (0, S_FALSE where said, E_FAIL, E_INVALIDARG). Every failure goes to the
// error handler given at construction (not owned, may be null): ReportError(text, hr) gets the
// text (string-table id texts come from the application's table, else the built-in English
// text), then CheckResult(hr) has the final word, so an owner decides whether a failure becomes
// an exception, an error box or a plain return code. Without a handler the HRESULT is returned.
//
// - Connect: reuses the registered SQL object (a MySQL one is reopened for a raw session);
//   otherwise makes one through the object factory and connects it, by data source, login and
//   password, or by connection string through SQLBrowseConnect. Drivers that cannot browse
//   (the SQLite3 driver refuses the call, psqlodbc answers S1C00) are connected with the
//   connection string as it stands (SQL_DRIVER_COMPLETE) instead. The completed string may hold
//   the password: it is written back to the caller's text only, never logged. The object is
//   registered under the connection name; a name already taken is refused ("Can't store
//   connection"). The time-out member (30 s; any count of seconds kept as given, a negative
//   one read as 30) becomes the query time-out of the SQL object.
// - Statements that carry names (distinct values, row count) write the table and column as the
//   record writes its table name (GetQuotedTableName: quoted with the driver's identifier quote
//   when the quote-identifiers flag is set, a quote inside a name doubled).
// - Column catalogue lines: name TAB data type TAB buffer length TAB required TAB key, the type
//   corrected from the type name where drivers report it oddly (see GetColumns in the source).
// - The record operations work on the record object (a CDynamicPersistentObject, owned) that the
//   item module creates; without one they report 62691 with E_INVALIDARG.
// - A delete of the attachment rows that the handler's ShowMessage stops answers S_FALSE with
//   no row deleted (not success).
// - SetFolderOwner reads the folder's store properties through the folder-store seam below;
//   SetFolderOwnerStore reads them from a store the caller opened from the folder itself.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/collections.h"
#include "base/cstring.h"
#include "com/comtypes.h"
#include "framework/data/hashtable.h"
#include "framework/data/linkinfo.h"

class CSQLObject;
class COVSQLObject;
class CODBCObject;
class CDynamicPersistentObject;
class CMapWordToString;
struct IMsgStore;

// The owner of a link connection's failure reports.
class CExternErrorHandler {
public:
    virtual ~CExternErrorHandler() = default;
    // Reports the text as an error; answers the HRESULT the connection returns.
    virtual HRESULT ReportError(LPCTSTR text, HRESULT hr) = 0;
    // The final word on a result.
    virtual HRESULT CheckResult(HRESULT hr) = 0;
    // Shows a message; 0 means "stop".
    virtual int ShowMessage(LPCTSTR text) = 0;
};

// The values of one result row as texts, in column order.
class CColumnValues : public CStringArray {
public:
    CColumnValues() = default;
    CColumnValues(const CColumnValues& other) : CStringArray() { Copy(other); }
    CColumnValues& operator=(const CColumnValues& other) {
        if (this != &other) Copy(other);
        return *this;
    }
};

// Result rows, each copied in.
class CRowsArray : public CArray<CColumnValues, CColumnValues&> {};

// Message ids of the link connection (texts in dbconnection.cpp).
enum : UINT {
    IDS_LINK_NO_ROWS_AFFECTED = 3014,
    IDS_LINK_NO_FACTORY = 62685,
    IDS_LINK_NO_SQL_OBJECT = 62686,
    IDS_LINK_NO_RECORD = 62691,
    IDS_LINK_SET_VALUES = 62692,
    IDS_LINK_SAVE_FAILED = 62693,
    IDS_LINK_LOAD_FAILED = 62695,
    IDS_LINK_GET_VALUES = 62696,
    IDS_LINK_NO_DATA = 62700,
    IDS_LINK_LOCK_ERROR = 62701,
    IDS_LINK_UNLOCK_ERROR = 62702,
    IDS_LINK_CONNECTION_ERROR = 62703,
    IDS_LINK_NATIVE_ERROR = 62704,
    IDS_LINK_MEMORY_ERROR = 62705,
    IDS_LINK_PENDING_ERROR = 62706,
    IDS_LINK_LOGIC_ERROR = 62707,
    IDS_LINK_ROW_EXISTS = 62708,
    IDS_LINK_UNKNOWN_ERROR = 62709,
    IDS_LINK_GET_KEY_VALUES = 62710,
    IDS_LINK_MANY_ROWS = 62711,
    IDS_LINK_FILTER_SYNTAX = 62712,
    IDS_LINK_ATTACHMENT_ERROR = 62714,
};

// The text of a link-connection message id: the application's string table, else the
// built-in text; empty for an unknown id.
CString LoadLinkText(UINT id);

// The type corrections of one column-catalogue row (type name lower-cased): date and time by
// name (not on Oracle, whose DATE holds a time), "datetime2" reported as a wide text, types the
// driver leaves unknown ("0" or "-") taken from the name, wide character lengths in characters,
// and unbounded varchar and nvarchar as long text.
void CorrectColumnType(const CString& typeName, CString& dataType, CString& length, BOOL oracle);

// The message store of the linked folder, from which SetFolderOwner reads the owner. Opened for
// one SetFolderOwner and released by the caller (Release()).
// Seam: the Outlook access code gives its own opener (its CMAPIItems on the folder). The default
// (also set back by an empty opener) logs on to the default profile (its shared session when
// there is one; MAPIInitialize is the caller's), opens the folder by its hexadecimal entry id
// and then the folder's store with MDB_NO_DIALOG and MAPI_BEST_ACCESS; when that fails it
// raises the framework's COleDispatchException with code 11000 and the text "CMAPIItems::
// GetStore(): m_ptrSession == NULL. Can't get MAPI session", "MAPIItems:Can't get MAPI Store
// ID" or "CMAPIItems::GetStore:Can't open MAPI MsgStore:" and the MAPI code. SetFolderOwner
// does not catch it.
using FolderStoreOpener = std::function<IMsgStore*(const CString& folderEntryId)>;
void SetFolderStoreOpener(FolderStoreOpener opener);
// The default opener: the profile's session, the folder by its entry id, its store.
IMsgStore* OpenStoreOfFolderByProfile(const CString& folderEntryId);
// The SMTP address of an address-book entry (hexadecimal entry id); empty when unknown. The
// default answers the empty text (no Outlook namespace here).
using AddressEntrySmtpReader = std::function<CString(const CString& entryId)>;
void SetAddressEntrySmtpReader(AddressEntrySmtpReader reader);

class CDBConnection {
public:
    explicit CDBConnection(CExternErrorHandler* handler, LPCTSTR connectionName = nullptr);
    // Virtual: a module may derive its own build of the connection and own it through this type.
    virtual ~CDBConnection();
    CDBConnection(const CDBConnection&) = delete;
    CDBConnection& operator=(const CDBConnection&) = delete;

    // ---- virtual operations, in their slot order ----------------------------------------
    virtual HRESULT SaveRecord(CString* errorText, int* noRowsAffected, CStringArray* forcedFields,
                               int* nothingToInsert, CStringArray* traceLines);
    virtual HRESULT GetDistinctValues(CString& dataSource, CString& login, CString& password, CString& table,
                                      CString& column, CRowsArray& out);
    virtual HRESULT GetRecordCount(int* count);
    virtual HRESULT FetchNext(CString& lastStatement);
    virtual HRESULT OpenSelect(BOOL blockCursor, int rowsetSize);
    virtual HRESULT GetPrimaryKeyValues(CStringArray& names, CStringArray& values);
    virtual HRESULT ClearValues();
    virtual HRESULT FindRecord(int* state, BOOL takeGivenState, BOOL noFilter);
    virtual HRESULT ExecuteQuery(CString* statement, CRowsArray& rows, int maxRows);
    virtual HRESULT GetValues(CStringArray& names, CStringArray& values);
    virtual HRESULT LoadRecord();
    virtual HRESULT SearchRecord(const CStringArray& columns, BOOL useLike, CString* errorText);
    virtual HRESULT GetRowsAffected(int* out);
    virtual HRESULT SaveCurrentRecord();
    virtual HRESULT SetValues(CStringArray& names, CStringArray& values, BOOL asChange);
    virtual HRESULT GetPrimaryKeyColumns(CString& dataSource, CString& login, CString& password, CString& table,
                                         CStringArray& out);
    virtual HRESULT GetColumns(CString& table, CStringArray& out);
    virtual HRESULT ConnectAndGetColumns(CString& dataSource, CString& login, CString& password, CString& table,
                                         CStringArray& out);
    virtual HRESULT GetCloseOnDestroy(int* out);
    virtual HRESULT SetCloseOnDestroy(int on);
    virtual HRESULT Disconnect();
    virtual HRESULT GetTables(CString& dataSource, CString& login, CString& password, CStringArray& out,
                              BOOL includeSystem);
    virtual HRESULT Connect(CString& dataSource, CString& login, CString& password, BOOL byConnectionString,
                            BOOL rawSession);
    virtual HRESULT GetDataSources(CStringArray& out);
    virtual HRESULT GetTimeout(int* out);
    virtual HRESULT SetTimeout(unsigned seconds);
    virtual HRESULT DeleteRecord(int* rowsAffected, int* attachmentRowsAffected, void* reserved1, void* reserved2,
                                 BOOL noFilter);
    virtual const COutlookUserInfo* GetOutlookUserInfo();
    virtual HRESULT GetDatabaseUser(CString& login, CString& userName);
    virtual HRESULT QueryRows(CString* statement, int rowsetSize, int maxRows, CRowsArray& rows,
                              CStringArray* columnNames);
    virtual HRESULT SetWhereFilter(LPCTSTR filter);
    virtual HRESULT SetOutlookUser(const COutlookUserInfo& user);
    virtual HRESULT SetFolderOwner(LPCTSTR folderEntryId);
    virtual CExchangeFolderInfo* GetFolderInfo();
    // The owner read from the linked folder's store (the caller's reference); S_OK.
    HRESULT SetFolderOwnerStore(IMsgStore* store);

    // ---- not virtual ---------------------------------------------------------------------
    // A query that one run issues again and again with the same text (the new-value statement
    // of each inserted row): prepared once on a statement object kept for its text and run
    // again at every call, its rows and failures as ExecuteQuery gives them. Up to
    // kKeptQueryTexts texts are kept; a further text runs as ExecuteQuery runs it. The objects
    // live until EndKeptQueries (at the end of each run: the next run prepares again) or a
    // disconnect.
    HRESULT ExecuteKeptQuery(const CString& statement, CRowsArray& rows, int maxRows);
    void EndKeptQueries();
    static constexpr std::size_t kKeptQueryTexts = 8;
    // Ends the kept queries when a run leaves its scope, however it leaves it.
    class CKeptQueriesScope {
    public:
        explicit CKeptQueriesScope(CDBConnection& connection) : m_connection(connection) {}
        ~CKeptQueriesScope() { m_connection.EndKeptQueries(); }
        CKeptQueriesScope(const CKeptQueriesScope&) = delete;
        CKeptQueriesScope& operator=(const CKeptQueriesScope&) = delete;

    private:
        CDBConnection& m_connection;
    };
    // A statement a person wrote, run for a look at its rows (the test buttons of the link's
    // dialogs): as QueryRows runs it, with the result's column names, inside a transaction on
    // the connection that is always rolled back, so that a test never changes data the
    // server can take back. A connection that cannot open a transaction runs nothing and
    // reports so (E_FAIL).
    HRESULT TestQuery(const CString& statement, int maxRows, CRowsArray& rows, CStringArray* columnNames);
    // The link's placeholders (CDynWhereParam filled from this connection's login, database
    // user, Outlook user and folder owner) replaced in a text, each value kept one value.
    void ReplaceParams(CString& text);
    // TRUE when the server reads "\" as an escape inside '...' literals.
    BOOL UsesBackslashEscapes() const;
    // The text of the SQL object's (or, without one, the record's SQL object's) last status.
    CString GetLastErrorText(CSQLObject* sqlObject = nullptr) const;
    BOOL GetIdentifierQuoteChar(CString& out);
    void GetQuotedTableName(CString& out, const CString& name);

    // Settings the owners fill (the item module: record, table, flags; the dialog: quoting).
    void SetRecord(CDynamicPersistentObject* record);  // owned; replaces and deletes the old one
    CDynamicPersistentObject* GetRecord() const { return m_record; }
    void SetTableName(LPCTSTR table) { m_tableName = table ? table : L""; }
    void SetQuoteIdentifiers(BOOL on) { m_quoteIdentifiers = on; }
    void SetAttachments(BOOL on) { m_attachments = on; }
    BOOL GetAttachments() const { return m_attachments; }
    void SetShared(BOOL on) { m_shared = on; }
    const CString& GetWhereFilter() const { return m_whereFilter; }
    const CString& GetDataSource() const { return m_dataSource; }
    const CString& GetLogin() const { return m_login; }

protected:
    CString ConnectionName() const;
    CODBCObject* FindSQLObject() const;
    CSQLObject* MakeStatement();
    void CloseStatement(CSQLObject* statement);
    HRESULT Check(HRESULT hr);
    HRESULT Report(const CString& text, HRESULT hr);
    HRESULT ReportId(UINT id, HRESULT hr) { return Report(LoadLinkText(id), hr); }
    HRESULT NoRecord() { return ReportId(IDS_LINK_NO_RECORD, E_INVALIDARG); }
    HRESULT RunQuery(CString* statement, int rowsetSize, int maxRows, CRowsArray& rows, CStringArray* columnNames);
    // The rows of a query that `execute` runs on `query` (FALSE: its failure reported, E_FAIL),
    // up to maxRows (0: all), with the result's column names when asked for.
    HRESULT ReadQueryRows(CSQLObject* query, const std::function<BOOL()>& execute, int maxRows, CRowsArray& rows,
                          CStringArray* columnNames);
    void ReleaseSQLObject();
    HRESULT ReadFieldValues(CStringArray& names, CStringArray& values, BOOL keysOnly, UINT errorId);
    void ReplaceWhereParams();
    void ReadFolderOwner(const CString& folderEntryId);
    void ReadFolderOwnerOf(IMsgStore* store);
    HRESULT DeleteAttachmentRows(int* attachmentRowsAffected, BOOL* stop);
    // The attachment key set-up: the current row's key values translated into the key
    // fields of the attachment record (its other fields emptied), which take them as their
    // values; `key` holds them by the attachment record's field ids. The attachment record,
    // or null with the reason in *error ("Attachment object not allocated", "Can't
    // translate primary key to attachment key!"; nothing without a record object).
    CDynamicPersistentObject* PrepareAttachmentKey(CMapWordToString& key, CString* error = nullptr);

    CString m_connectionName;
    int m_closeOnDestroy = 1;
    CString m_dataSource;
    CString m_login;
    CString m_password;
    int m_rowsAffected = 0;
    CExternErrorHandler* m_handler = nullptr;
    CDynamicPersistentObject* m_record = nullptr;
    CString m_tableName;
    CString m_whereFilter;
    int m_quoteIdentifiers = 1;
    int m_timeout = 30;
    int m_attachments = 0;
    int m_shared = 0;
    CExchangeFolderInfo m_folderOwner;
    COutlookUserInfo m_outlookUser;
    std::vector<std::pair<CString, std::unique_ptr<CSQLObject>>> m_keptQueries;
};
