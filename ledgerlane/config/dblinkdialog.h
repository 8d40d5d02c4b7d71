// CDBLinkDialog: the folder link page "Folder items" (template 207, help 666), the first page of
// the folder link sheet. A person picks the ODBC data source, logs in, connects, picks the
// table or view and maps the folder's Outlook fields to its columns in the grid 202; Apply
// stores the link (the section through CFolderLinkRecord, the field definition through the
// item module) as one step.
//
// - SetLinkFolder(entry id, store id, folder type, folder, folder path) before the page shows.
// - Opening: the link's section is read (LoadLink: values, password, the grid's column widths
//   from the Settings value "Link", elements 5 on), the data sources of the driver manager are
//   listed (one ReorderPass; the stored one selected by its beginning, ignoring case, or
//   "Can't find ODBC datasource: %s" (61978) and no connection), and a link whose data source
//   was found connects at once and selects its stored table (IsStoredTable).
// - "Connect" (228, "&Connect"/"&Disconnect"): connects with the data source, login and
//   password (a login time-out of 300 or more: 30) and lists the tables ("ShowSysTables" 1
//   lists system tables too); the data source, login and password are locked while
//   connected. Disconnecting empties the table list and the grid.
// - Table list (204): a change while the list is dropped down waits for it to close. Typing
//   scrolls the list to the first entry holding the typed text (lower case on both sides).
//   A chosen table loads its columns (ConnectAndGetColumns), the column choices, the item
//   module's definition of the link (ReadLinkDefinition, CheckAnsiQuoting) and fills the grid
//   (linkmapping.h). No column: "%s ODBC driver %s %s." with "unexpected result (No columns
//   found)".
// - The grid: choosing a column in cell 3 ties the row's field to it (its type shown, the row
//   checked again, its state image set); each column is offered to one row only. "Check
//   Types" (205) checks every row; "Co&nversion..." (207) opens the conversion dialog of the
//   selected row's field (enabled by CanConvertField).
// - Apply (OnApply): the link must be connected with a table (2003, 2004); the mapping
//   checks (ValidateMapping); then the layout is written ("Link": top, left, bottom, right,
//   show state, the column widths) and ApplyFolderLink stores the section and the definition
//   together or leaves the link as it was, with the failure shown. The page counts as
//   applied only when both were stored.
// - Cancel (OnQueryCancel): a connected page that was changed asks 142; only Yes closes.
// - "..." (255) starts the ODBC administrator program ("odbcad32.exe") through the shell;
//   when it cannot start, 61981 with the shell's reason. "Syntax..." (352) edits the Unicode
//   literal syntax (CUnicodeSyntaxDlg); label 349 shows it (or its own "No set").
// - GetParameterList(list, keysOnly, wherePlaceholders): the parameters the SQL pages offer:
//   "'@<column>'" for each key, mandatory or linked column in order (keysOnly: the primary
//   key columns), then, when asked, each placeholder of the link as "'{NAME}'" (the values
//   go into statements with their quotes doubled, dynwhereparam.h).
// - The key dialog (206), the row filter (210, only while connected) and the options sheet
//   (211) take the grid's rows into the links, run RunPrimaryKeyDialog, RunRowFilterDialog
//   or RunFolderOptionsSheet and mark the page modified when one answers TRUE: the key
//   dialog (CDBPrimaryKeyDialog, 204) edits both link arrays over the page's connection; the
//   filter dialog (CDlgFilterRows, 226) gets the link's filter and its two flags and gives
//   them back on OK; the options sheet answers FALSE until the link's option pages exist.
// - "&Show database values in floating window" (220): the values window (CSampleDataDlg)
//   follows the selected row with up to 25 distinct values of its column (CSampleValues,
//   message 1125 posted to the page); closing the window unchecks the box.
// - "&Export" (208) writes the link settings file (CLinkFile) of the grid's mapping and the
//   link's values ("Options" and "ConflictResolution" joined by "\"); "&Import" (209) reads
//   one (the picker starts in Settings "InitDir" when set): the values are taken only when
//   the file applied a setting (the grid refilled and checked, the page modified; "a\b"
//   gives "Options" a and "ConflictResolution" b); rejected lines are listed after 2018.
//   Files that cannot be opened: 2020, 2019.
// - The connection's failures are shown in error boxes (CExternErrorHandler).
// - The item module's object is made by ItemholdFactory() (CreateItemholdObject unless a
//   caller set another), one object per operation.
#pragma once

#include <functional>
#include <memory>

#include "afx/imagelist.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/controls/dbeditgrid.h"
#include "framework/data/dbconnection.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"
#include "ledgerlane/config/linkrecord.h"
#include "ledgerlane/config/samplevalues.h"
#include "ledgerlane/configsheet.h"

struct IItemhold;
class CSampleDataDlg;

#define IDS_LINK_CONNECT 104u              // "&Connect"
#define IDS_LINK_DISCONNECT 105u           // "&Disconnect"
#define IDS_LINK_CANCEL_CHANGES 142u       // "Do you really want to cancel all changes made?"
#define IDS_LINK_NOT_CONNECTED 2003u       // "A datasource must be selected and a connection established!"
#define IDS_LINK_NO_TABLE 2004u            // "A table must be selected."
#define IDS_LINK_NO_ODBC_ADMIN 61981u      // "Can't start ODBC Admininstrator (odbcad32.exe). %s"
#define IDS_LINK_NO_DATA_SOURCE 61978u     // "Can't find ODBC datasource: %s"
#define IDS_LINK_FILE_FILTER 143u          // "Initialisation file (*.ini)|*.ini|All files (*.*)|*.*||"
#define IDS_LINK_IMPORT_ERRORS 2018u       // "Import File Error Count:%d \nError Lines:\n"
#define IDS_LINK_FILE_NOT_READ 2019u       // "The file could not be opened for reading."
#define IDS_LINK_FILE_NOT_WRITTEN 2020u    // "The file could not be opened for writing."

class CDBLinkDialog : public CSizingPage, public CExternErrorHandler, public CEditGridCellObserver {
    DECLARE_DYNAMIC(CDBLinkDialog)
public:
    enum : UINT {
        IDD = 207,
        HELP_ID = 666,
        IDC_GRID = 202,
        IDC_TABLE = 204,
        IDC_CHECK_TYPES = 205,
        IDC_KEYS = 206,
        IDC_CONVERSION = 207,
        IDC_EXPORT = 208,
        IDC_IMPORT = 209,
        IDC_FILTER = 210,
        IDC_OPTIONS = 211,
        IDC_SHOW_VALUES = 220,
        IDC_ANSI = 221,
        IDC_LOGIN = 225,
        IDC_PASSWORD = 226,
        IDC_DATA_SOURCE = 227,
        IDC_CONNECT = 228,
        IDC_ODBC_ADMIN = 255,
        IDC_SCRIPT = 261,
        IDC_UNICODE_LABEL = 349,
        IDC_UNICODE_GROUP = 351,
        IDC_UNICODE_SYNTAX = 352,
        IDB_STATE_IMAGES = 31000,
    };
    using ItemholdMaker = std::function<IItemhold*()>;
    static ItemholdMaker& ItemholdFactory();

    CDBLinkDialog(int loginTimeout, const COutlookUserInfo& user, UINT templateId = 0);
    ~CDBLinkDialog() override;

    // ---- the page's own operations, in their slot order ---------------------------------
    virtual BOOL IsAttachmentsPage() { return FALSE; }
    virtual BOOL MayApplyWithoutDefinition() { return FALSE; }
    virtual BOOL RequiresKeyColumns() { return TRUE; }
    virtual void UpdateConnectControls();
    virtual BOOL IsConnected() { return m_connected; }
    virtual BOOL IsTableSelected();
    virtual BOOL IsLinkRequired() { return TRUE; }
    virtual void SetLinkFolder(LPCTSTR entryId, LPCTSTR storeId, int folderType, IDispatch* folder,
                               LPCTSTR folderPath);
    virtual CString GetSection();
    virtual CString GetSelectedTable();
    virtual CString GetDataSource() { return m_dataSource; }
    virtual CString GetLogin() { return m_login; }
    virtual CString GetPassword() { return m_password; }
    virtual int GetLoginTimeout() { return m_loginTimeout < 300 ? m_loginTimeout : 30; }
    virtual void OnConnect();
    virtual void OnMandatoryKeys();
    virtual void LoadLink();
    virtual HRESULT Connect();
    virtual void Disconnect();
    virtual BOOL LoadDefinition();
    virtual BOOL WarnLinkedPrimaryKeys() { return TRUE; }

    // ---- the property page -------------------------------------------------------------
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnApply() override;
    BOOL OnQueryCancel() override;
    BOOL CreateResizer() override;
    BOOL AddResizeControls(CResizeObject* manager) override;

    // ---- the mapping -------------------------------------------------------------------
    void LoadColumns();
    void FillGrid();
    void SetColumnChoices();
    void SyncRowsToLinks();
    COutlookFieldLink* GetRowOutlookLink(int row);
    CDBFieldLink* GetRowColumnLink(int row);
    BOOL CanConvert();
    BOOL EditConversion(CDBFieldLink* column, COutlookFieldLink* field);
    BOOL ValidateLink();
    void ShowUnicodeSyntax();
    void GetParameterList(CStringArray& list, BOOL keysOnly, BOOL wherePlaceholders);

    // ---- the sub-commands ----------------------------------------------------------------
    virtual void OnFilterRows();
    virtual void OnFolderOptions();
    void OnUnicodeSyntax();
    void OnOdbcAdministrator();
    // The dialogs of the key columns, the row filter and the folder options: TRUE when the
    // person confirmed a change of the page's values. They answer FALSE (nothing changed)
    // until those dialogs join the page.
    virtual BOOL RunPrimaryKeyDialog();
    virtual BOOL RunRowFilterDialog();
    virtual BOOL RunFolderOptionsSheet();

    // ---- the connection's reports ------------------------------------------------------
    HRESULT ReportError(LPCTSTR text, HRESULT hr) override;
    HRESULT CheckResult(HRESULT hr) override { return hr; }
    int ShowMessage(LPCTSTR text) override;
    void OnCellValueSet(CDBEditGrid* grid, int row, int column, LPCTSTR value) override;

    // What the page holds (tests read it).
    CFolderLinkRecord& Record() { return m_record; }
    CDBEditGrid& Grid() { return m_grid; }
    COutlookFieldLinkArray& FieldLinks() { return m_fields; }
    CDBFieldLinkArray& ColumnLinks() { return m_columns; }
    const CStringArray& ColumnChoices() const { return m_columnChoices; }
    BOOL IsModified() const { return m_modified; }
    BOOL GetAnsiQuoting() const { return m_ansi; }
    CSampleDataDlg* GetValuesWindow() const { return m_valuesWindow.get(); }

protected:
    void OnCheckTypes();
    void OnConversion();
    void OnExport();
    void OnImport();
    void OnShowValuesWindow();
    LRESULT OnValuesWindowMessage(WPARAM wParam, LPARAM lParam);
    void PostValuesRequest();
    void ClearValuesWindow();
    void OnDataSourceDropDown();
    void OnTableSelChange();
    void OnTableCloseUp();
    void OnTableEditChange();
    void OnGridSelChange();
    void OnAnsiClicked();
    void OnDestroy();

    void FillDataSources(BOOL reportMissing);
    void FillTables();
    void EnableControls();
    void MarkModified();
    void SaveLayout();
    void RowChanged(int row);
    void SetRowImage(int row, const COutlookFieldLink* field);
    void ShowCheckResults(int firstProblem);
    IItemhold* MakeItemhold() const;

    int m_deferredTable = 0;
    CImageList m_stateImages;
    CString m_dataSource;
    CString m_login;
    CString m_password;
    BOOL m_showValues = FALSE;
    int m_loginTimeout = 30;
    BOOL m_modified = FALSE;
    BOOL m_mappingChanged = FALSE;  // a row's column or conversion changed since the last Apply
    BOOL m_connected = FALSE;
    BOOL m_gridReady = TRUE;
    BOOL m_ansi = FALSE;
    int m_folderType = 2;
    CString m_entryId;
    CString m_storeId;
    CString m_folderPath;
    CString m_storedTable;
    CString m_unicodeNotSet;
    IDispatch* m_folder = nullptr;
    COutlookFieldLinkArray m_fields;
    CDBFieldLinkArray m_columns;
    CStringArray m_columnChoices;
    CMapStringToString m_readOnlyFields;
    CDBEditGrid m_grid;
    CComboBoxCtrl m_dataSources;
    CComboBoxCtrl m_tables;
    CDBConnection m_connection;
    CFolderLinkRecord m_record;
    CSampleValues m_samples;
    std::unique_ptr<CSampleDataDlg> m_valuesWindow;

    DECLARE_MESSAGE_MAP()
};
