// CDBInterface: the one creatable COM class of Ledgerlane (CLSID_DBInterface, ProgIDs
// "Ledgerlane.DBInterface.1" and "Ledgerlane.DBInterface"), creatable plain and aggregated.
// Its registration is registry script 102 as data rows (dbinterface.cpp): the two ProgID keys
// and the class key (rebuilt on registration) with ProgID, VersionIndependentProgID, the
// empty key Programmable, InprocServer32 = the module's path without a ThreadingModel value,
// and TypeLib. Each object holds the module's lock while it exists.
//
// COM shape: IDBInterface (dual; IDispatch answered from the DISPID table below, every
// parameter an argument, pointers passed by reference written back), ISupportErrorInfo (S_OK
// for IID_IDBInterface only), IConnectionPointContainer with the one point
// _IDBInterfaceEvents, which is never fired. A failing method leaves error information with
// this class's id as its source (text 2030 with E_INVALIDARG for wrong arguments, 2027 with
// E_FAIL without a connection, or the item module's text with its HRESULT).
//
// The connection module drives every run through it (dbinterface.cpp): SetOutlookUser, then
// Connect to a linked folder (the folder link and its stored password read, the item module's
// object created by its class id, SetSettings with the 16 run options, the event sink advised,
// SetOutlookUser, SetWhereFilter, SetOutlookFilter and Connect of the item module), a run
// method (dbiruns.cpp: Load, Save, SavePerItem, LoadDBChanges), Disconnect. A second Connect
// first ends the connection of the first. The item module's events reach the object through
// its sink (itemsink.h) and go to the shared progress or status window (runwindows.h) and to
// the run log and the event log (dbilog.cpp). A user's cancel, CancelAll or BeforeExit makes
// the next event answer E_ABORT.
//
// Run options: the global "Options" of section "Settings" merged with the folder's own
// "Options" (MergeRunOptions), 16 positions, a flag set exactly when its text reads 1; the
// schedule settings from "Synchronize" (ReadScheduleSettings).
//
// The query members (dbiquery.cpp), by vtable and by IDispatch; a missing required pointer or a
// wrongly typed VARIANT is answered with text 2030 (E_FAIL in GetSyncSettings and
// GetAllLinkedFolders, else E_INVALIDARG) and nothing is written:
// - IsLinked: VT_BOOL, true exactly for a folder of item type 0..6 whose link is complete
//   (HasCompleteFolderLink); an argument that is no Outlook folder gives E_POINTER.
// - GetSyncSettings (the three scalars must come as VT_BOOL, VT_I4, VT_I4): the schedule
//   settings, then the links of GetLinkedFolders that take part in scheduled runs (not
//   "Disabled" 1, "SyncDirection" neither empty nor 4 or above) by ascending "SyncOrder"
//   (missing: the number of links minus 1; equal orders keep the listing order), as two
//   BSTR arrays of directions and entry ids (VT_EMPTY for none).
// - GetAllLinkedFolders: the entry ids of every link (VT_EMPTY for none).
// - GetOrgFolderPath: "FolderPath" and "FolderType" (default 2) of an existing link section;
//   an empty entry id or a missing section is answered with 2030.
// - GetDBFlags: reads the run options again (the folder's, or the global ones for no entry
//   id) and gives options 6, 12, 13 and 14 to the pointers given (each one optional).
// - GetAutoDetectSQL: "DBDetectionSQL" and "DBDetectionUpdateSQL" of the folder's link.
// - StartMailing: "This feature has been deprecated" with E_FAIL.
// - BeforeExit: the object is exiting for good: the progress window closes, CancelAll answers
//   S_FALSE and every later event of the item module is answered with a stop (E_ABORT).
// - GetHWNDParent: the progress window's handle while the object uses it (the caller's value
//   stays otherwise).
// - SettingsDialog (dbiconfig.cpp): the folder collection (_Folders) or 2030 with
//   E_INVALIDARG. The progress window is hidden while the dialogs are up. A stored
//   configuration password is asked first (CDlgAdminPassword); not confirmed, nothing more
//   happens (S_OK, the result untouched); a stored password that cannot be read is shown as an
//   error and keeps the sheet closed. Then the configuration sheet (CPropPageSheet) runs
//   modally with the application's configuration-open mark set (boxes ignore
//   "BlockMessageBox" meanwhile). Closed with OK, or with a changed schedule on its
//   synchronize page, the result becomes VT_I4: 1 for a changed schedule, else 0.
// - ShowCheckItDlg (dbiconfig.cpp): all four pointers and a BSTR array of names, else 2030 with
//   E_INVALIDARG. The check list question (CYesNoCheckDlg) with the title; "&Yes" gives
//   VARIANT_TRUE and the indexes of the checked names in list order as decimal texts (VT_EMPTY
//   for none); "&No" gives VARIANT_FALSE and VT_EMPTY. With nobody to answer (the thread has
//   no modal dialog handler: an unattended process) nothing is shown, the answer is
//   VARIANT_FALSE and VT_EMPTY (every item kept) and the run's messages get the warning
//   "Nobody was asked "<title>" (<n> item(s)): every item is kept.".
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "com/comcp.h"
#include "com/comdisp.h"
#include "com/comerror.h"
#include "com/comtoolkit.h"
#include "framework/core/datetime.h"
#include "framework/data/linkinfo.h"
#include "framework/outlook/mapiinit.h"
#include "ledgerlane/interfaces.h"
#include "process/fileapi.h"

class CWnd;

BEGIN_DISP_TABLE(IDBInterface)
    DISP_METHOD_ARGS(DISPID_DBI_CONNECT, L"Connect", &IDBInterface::Connect)
    DISP_METHOD_ARGS(DISPID_DBI_DISCONNECT, L"Disconnect", &IDBInterface::Disconnect)
    DISP_METHOD_ARGS(DISPID_DBI_SETTINGSDIALOG, L"SettingsDialog", &IDBInterface::SettingsDialog)
    DISP_METHOD_ARGS(DISPID_DBI_ISLINKED, L"IsLinked", &IDBInterface::IsLinked)
    DISP_METHOD_ARGS(DISPID_DBI_GETSYNCSETTINGS, L"GetSyncSettings", &IDBInterface::GetSyncSettings)
    DISP_METHOD_ARGS(DISPID_DBI_SHOWCHECKITDLG, L"ShowCheckItDlg", &IDBInterface::ShowCheckItDlg)
    DISP_METHOD_ARGS(DISPID_DBI_LOAD, L"Load", &IDBInterface::Load)
    DISP_METHOD_ARGS(DISPID_DBI_SAVE, L"Save", &IDBInterface::Save)
    DISP_METHOD_ARGS(DISPID_DBI_GETDBFLAGS, L"GetDBFlags", &IDBInterface::GetDBFlags)
    DISP_METHOD_ARGS(DISPID_DBI_SETOUTLOOKUSER, L"SetOutlookUser", &IDBInterface::SetOutlookUser)
    DISP_METHOD_ARGS(DISPID_DBI_GETORGFOLDERPATH, L"GetOrgFolderPath", &IDBInterface::GetOrgFolderPath)
    DISP_METHOD_ARGS(DISPID_DBI_SAVEPERITEM, L"SavePerItem", &IDBInterface::SavePerItem)
    DISP_METHOD_ARGS(DISPID_DBI_GETALLLINKEDFOLDERS, L"GetAllLinkedFolders", &IDBInterface::GetAllLinkedFolders)
    DISP_METHOD_ARGS(DISPID_DBI_STARTMAILING, L"StartMailing", &IDBInterface::StartMailing)
    DISP_METHOD_ARGS(DISPID_DBI_BEFOREEXIT, L"BeforeExit", &IDBInterface::BeforeExit)
    DISP_METHOD_ARGS(DISPID_DBI_GETHWNDPARENT, L"GetHWNDParent", &IDBInterface::GetHWNDParent)
    DISP_METHOD_ARGS(DISPID_DBI_GETCHANGES, L"GetChanges", &IDBInterface::GetChanges)
    DISP_METHOD_ARGS(DISPID_DBI_BLOCKCHANGESLOG, L"BlockChangesLog", &IDBInterface::BlockChangesLog)
    DISP_METHOD_ARGS(DISPID_DBI_GETAUTODETECTSQL, L"GetAutoDetectSQL", &IDBInterface::GetAutoDetectSQL)
    DISP_METHOD_ARGS(DISPID_DBI_LOGMESSAGE, L"LogMessage", &IDBInterface::LogMessage)
    DISP_METHOD_ARGS(DISPID_DBI_LOADDBCHANGES, L"LoadDBChanges", &IDBInterface::LoadDBChanges)
    DISP_METHOD_ARGS(DISPID_DBI_SETRUNOUTSIDE, L"SetRunOutside", &IDBInterface::SetRunOutside)
    DISP_PROPGET_VT(DISPID_DBI_KEEPPROGRESSOPEN, L"KeepProgressOpen", &IDBInterface::get_KeepProgressOpen, VT_BOOL)
    DISP_PROPPUT(DISPID_DBI_KEEPPROGRESSOPEN, L"KeepProgressOpen", &IDBInterface::put_KeepProgressOpen)
    DISP_METHOD_ARGS(DISPID_DBI_CANCELALL, L"CancelAll", &IDBInterface::CancelAll)
END_DISP_TABLE()

// Texts of the object.
#define IDS_DBI_CLOSE 106u                 // "&Close"
#define IDS_DBI_CANCEL 107u                // "&Cancel"
#define IDS_DBI_NO_CONNECTION 2027u        // "No connection to the database object."
#define IDS_DBI_INVALID_ARGUMENTS 2030u    // "Invalid argument(s) used to Interface call."
#define IDS_DBI_FOLDER 22050u              // "Folder: %s"
#define IDS_DBI_CONNECTING 22051u          // "Connecting to database: %s"
#define IDS_DBI_DISCONNECTING 22052u       // "Disconnecting from database"
#define IDS_DBI_EVENTLOG_WRITE 61953u      // "Can't write to event log error: %s. ..."
#define IDS_DBI_EVENTLOG_OPEN 61954u       // "Can't open event log error: %s ..."
#define IDS_DBI_LOADING_SELECTED 61983u    // "Loading selected items from database..."
#define IDS_DBI_LOADING_ALL 61984u         // "Loading all items from database..."
#define IDS_DBI_SAVING_SELECTED 61987u     // "Saving selected Outlook items to database..."
#define IDS_DBI_SAVING_ALL 61988u          // "Saving all Outlook items to database..."

// A text of the module's string table.
inline CString DBIText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Message status of a run.
inline constexpr int kRunInformation = -1;
inline constexpr int kRunSuccess = 0;
inline constexpr int kRunWarning = 1;
inline constexpr int kRunError = 2;
// LogMessage without a text and with this status: the log file's end-of-run housekeeping.
inline constexpr int kLogHousekeeping = 1001;
inline constexpr int kRunOptionCount = 16;

// The run options of a folder: the global list with the folder's own non-empty entries laid
// over it, extended to 16 with the defaults ("0"; "1" at 3 and 4; the current query time-out
// at 8). A missing folder list reads as "0,0,0,,,0,0,0,,0,0,0,0,0,0,0".
CStringArray& MergeRunOptions(CStringArray& merged, const CString& globalOptions, const CString* folderOptions,
                              int currentTimeout);
// The schedule settings of "Synchronize": automatic flag, mode, interval minutes (1..1440,
// else 60).
void ReadScheduleSettings(const CString& text, BOOL& autoSync, int& mode, int& minutes);

// A folder's link is complete: its section exists, "DataSource", "Table" and "MandatoryKey"
// are set and "Disabled" is not 1. FALSE for no entry id.
BOOL HasCompleteFolderLink(LPCTSTR entryId);
// The stores of a profile for FindFolderByEntryID: StoreID -> the name of the store's
// top-level folder, for every top-level folder of the namespace (a folder that fails is
// skipped; a failing collection ends the filling).
void FillStoreNames(IDispatch* nameSpace, CMapStringToString& stores);
// A linked folder by its entry id (the caller releases it), or null. The store map is filled
// when empty. Without a StoreID the link's "FolderStorageID" is taken; without that every
// store of the map is tried in the map's order. A StoreID the map does not hold (a store no
// longer open) gives null, as does a folder without a name. Failures give null and show
// nothing.
IDispatch* FindFolderByEntryID(LPCTSTR entryId, IDispatch* nameSpace, CString storeId, CMapStringToString& stores);

class CEventLogComponent;

class CDBInterface : public CComObjectRootEx<CComSingleThreadModel>,
                     public CComCoClass<CDBInterface, &CLSID_DBInterface>,
                     public ISupportErrorInfoImpl<&IID_IDBInterface>,
                     public IConnectionPointContainerImpl<CDBInterface>,
                     public IConnectionPointImpl<CDBInterface, &DIID__IDBInterfaceEvents, CComDynamicUnkArray>,
                     public IDispatchImpl<IDBInterface, &IID_IDBInterface, &LIBID_LedgerlaneLib, 1, 0>,
                     public IDBChangeStamps {
public:
    CDBInterface();
    virtual ~CDBInterface();
    static HRESULT UpdateRegistry(BOOL bRegister);

    BEGIN_COM_MAP(CDBInterface)
        COM_INTERFACE_ENTRY(IDBInterface)
        COM_INTERFACE_ENTRY(IDBChangeStamps)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(ISupportErrorInfo)
        COM_INTERFACE_ENTRY(IConnectionPointContainer)
    END_COM_MAP()

    BEGIN_CONNECTION_POINT_MAP(CDBInterface)
        CONNECTION_POINT_ENTRY(DIID__IDBInterfaceEvents)
    END_CONNECTION_POINT_MAP()

    void FinalRelease();

    // ---- IDBInterface ------------------------------------------------------------------------
    STDMETHOD(Connect)(IDispatch* pdispVal) override;
    STDMETHOD(Disconnect)() override;
    STDMETHOD(SettingsDialog)(IDispatch* pdispVal, VARIANT* piResultVal) override;
    STDMETHOD(IsLinked)(IDispatch* pdispVal, VARIANT* pbLinked) override;
    STDMETHOD(GetSyncSettings)(VARIANT* pbSynchronize, VARIANT* piSyncInterval, VARIANT* parrSyncType,
                               VARIANT* piSyncFrequence, VARIANT* parrFolderEntryIDs) override;
    STDMETHOD(ShowCheckItDlg)(VARIANT* arrNames, BSTR* strDlgTitle, VARIANT_BOOL* bYesOrNo,
                              VARIANT* arrResultIndex) override;
    STDMETHOD(Load)(IDispatch* pdispVal, VARIANT_BOOL bSelectedOnly, VARIANT_BOOL bIgnoreNotLinked,
                    VARIANT* arrToLoadEntryID) override;
    STDMETHOD(Save)(IDispatch* pdispVal, VARIANT_BOOL bSelectedOnly) override;
    STDMETHOD(GetDBFlags)(VARIANT_BOOL* varDelDBRecord, VARIANT_BOOL* varAutoSave, VARIANT_BOOL* varAutoLoad,
                          VARIANT_BOOL* varOfflineRecording, BSTR* bstrEntryID) override;
    STDMETHOD(SetOutlookUser)(BSTR* bstrOutlookUser, BSTR* bstrUserEmail) override;
    STDMETHOD(GetOrgFolderPath)(BSTR* bstrEntryID, BSTR* bstrPath, int* pFolderType) override;
    STDMETHOD(SavePerItem)(IDispatch* mapiFolder, VARIANT* arrToSaveEntryID, VARIANT* arrToDelEntryID) override;
    STDMETHOD(GetAllLinkedFolders)(VARIANT* parrFolderEntryIDs) override;
    STDMETHOD(StartMailing)(IDispatch* mapiFolder) override;
    STDMETHOD(BeforeExit)() override;
    STDMETHOD(GetHWNDParent)(long long* pHwnd) override;
    STDMETHOD(GetChanges)(VARIANT* arrChangedEntryID, VARIANT* arrDeletedEntryID, VARIANT* arrAddedEntryID) override;
    STDMETHOD(BlockChangesLog)() override;
    STDMETHOD(GetAutoDetectSQL)(IDispatch* pdispVal, BSTR* bstrSQLDetect, BSTR* bstrSQLDetectUpdate) override;
    STDMETHOD(LogMessage)(BSTR* bstrMsg, int Status) override;
    STDMETHOD(LoadDBChanges)(IDispatch* mapiFolder, BSTR* bstrKeyFormat, VARIANT* arrToLoadKey,
                             VARIANT* arrDelKey) override;
    STDMETHOD(SetRunOutside)(VARIANT_BOOL bRunningOutside, VARIANT_BOOL bNoAddin) override;
    STDMETHOD(get_KeepProgressOpen)(VARIANT_BOOL* pVal) override;
    STDMETHOD(put_KeepProgressOpen)(VARIANT_BOOL newVal) override;
    STDMETHOD(CancelAll)() override;

    // ---- IDBChangeStamps: the item module's stamps (E_NOINTERFACE from an item module's object
    // without IItemholdStamps) ------------------------------------------------------------------
    STDMETHOD(GetChangeStamps)(VARIANT* arrEntryID, VARIANT* arrStamp) override;

    // ---- what the event sink and the windows reach (dbiruns.cpp) -----------------------------
    // One message of a run to the logs and to the window.
    void AddMessage(const CString& text, int status);
    void AddMessageById(UINT id);
    void SetStatusText(const CString& text, int status);
    // TRUE when the run must stop.
    BOOL ReportPosition(int position, const CString* text);
    BOOL ReportMessage(const CString& text, int status);
    // The item module's range events.
    void SetProgressRange(int minimum, int maximum);
    void IncreaseProgressRange(int count);
    // The item module's YesNoDlg: nothing without an answer pointer; otherwise the question,
    // shown as a box (an unattended box answers no, which changes nothing); the status window,
    // when in use, is shown again afterwards.
    void ShowYesNo(const CString& text, ULONG type, LONG* result);
    // The parent of the configuration dialogs: Outlook's main window when the object runs
    // outside Outlook with the add-in, else none (dbiconfig.cpp).
    CWnd* GetDialogParent() const;

    BOOL IsProgressInUse() const { return m_bProgressInUse; }
    BOOL IsExiting() const { return m_bExiting; }
    BOOL HasRunError() const { return m_bRunError; }
    int GetItemType() const { return m_nItemType; }
    int GetProgressMax() const { return m_nProgressMax; }
    // The run options as the item module receives them (16 texts; position 4 empty).
    void GetItemholdSettings(CStringArray& settings) const;

    // The run options and schedule settings, the log directory and the event-log switch
    // (entryId null: the global options only).
    void ReadRunOptions(LPCTSTR entryId);

    // ---- run log and event log (dbilog.cpp) ----------------------------------------------------
    void WriteLogLine(const CString& text, int status);
    void WriteEventLog(const CString& text, int status);
    BOOL OpenEventLog();
    // The open log file's path (empty while none is open).
    const CString& GetLogFilePath() const { return m_logPath; }
    // The connected item module's object (null while none is connected), and this object's sink
    // on it taken off or put back: a benchmark drives the same connected object with a sink of
    // its own to weigh what the reporting of a run costs.
    IItemhold* GetItemObject() const { return m_pItemhold; }
    void SetItemEventsAdvised(BOOL advised);

private:
    // Reports a string-table text or a text with an HRESULT as this class's error information.
    HRESULT ReportError(UINT id, HRESULT hr);
    HRESULT ReportError(const CString& text, HRESULT hr);

    // ---- connection (dbinterface.cpp) -------------------------------------------------------
    void SendSettings();
    void ReleaseItemObject(BOOL freeLibraries);
    BOOL DisconnectRun(BOOL quiet);
    HRESULT ConnectSteps(IDispatch* folder, const CString& entryId, const CString& section);
    int MessageLevel();

    // ---- runs (dbiruns.cpp) --------------------------------------------------------------------
    enum class ItemOperation { Load, Store };
    HRESULT RunItemOperation(ItemOperation operation, IDispatch* folder, VARIANT_BOOL selectedOnly,
                             VARIANT_BOOL ignoreNotLinked, VARIANT* entryIds);
    HRESULT ItemLoad(IDispatch* folder, VARIANT_BOOL selectedOnly, VARIANT_BOOL ignoreNotLinked, VARIANT* entryIds);
    HRESULT ItemSave(IDispatch* folder, VARIANT_BOOL selectedOnly);
    // The body of SavePerItem and LoadDBChanges around the item module's call.
    template <class Call>
    HRESULT RunPerItem(IDispatch* folder, Call call);
    void StartProgress(BOOL closeButton, const CString& text);
    void CloseProgressWindow();
    void ShowStatusWindow(const CString& text, BOOL hideCancel);
    void CloseStatusWindow();
    BOOL IsStatusBarEnabled();
    BOOL IsCancelled();

    // ---- run log (dbilog.cpp) ------------------------------------------------------------------
    void CloseLogFile();
    BOOL OpenLogFile();
    void AppendLog(const CString& text);
    void LogHousekeeping();
    void ReleaseEventLog();

    BOOL m_bEventLogFailed = FALSE;
    CMAPIInitWithSession m_mapi;
    BOOL m_bIgnorePrivate = FALSE;
    BOOL m_bNoOutlookUpdate = FALSE;
    BOOL m_bNoDBUpdate = FALSE;
    BOOL m_bNoDBInsert = FALSE;
    BOOL m_bUseProgress = TRUE;
    BOOL m_bCloseProgress = FALSE;
    BOOL m_bAutoSync = FALSE;
    BOOL m_bDeleteOutlookItem = FALSE;
    BOOL m_bDeleteDBRecord = FALSE;
    BOOL m_bSilentOutlookDelete = FALSE;
    BOOL m_bSilentDBDelete = FALSE;
    BOOL m_bClearDBBeforeStoreAll = FALSE;
    BOOL m_bClearOutlookBeforeLoadAll = FALSE;
    int m_nQueryTimeout = 30;
    int m_nItemType = -1;
    int m_nSyncMode = 0;
    int m_nSyncMinutes = 5;
    CString m_strLastError;
    BOOL m_bRunError = FALSE;
    BOOL m_bProgressInUse = FALSE;
    BOOL m_bStatusInUse = FALSE;
    IItemhold* m_pItemhold = nullptr;
    CEventLogComponent* m_pEventLog = nullptr;
    DWORD m_dwCookie = 0;
    COutlookUserInfo m_user;
    BOOL m_bExiting = FALSE;
    int m_nProgressMin = 0;
    int m_nProgressMax = 0;
    int m_nProgressPos = 0;
    BOOL m_bRunningOutside = FALSE;
    BOOL m_bNoAddin = FALSE;
    orv::PrivateAppendFile m_logFile;
    CString m_logPath;
    CDateTime m_dtLogCreated;
    CString m_strLogDirectory;
    BOOL m_bAutoSave = FALSE;
    BOOL m_bAutoLoad = FALSE;
    BOOL m_bOfflineRecording = FALSE;
    BOOL m_bKeepProgressOpen = FALSE;
};
