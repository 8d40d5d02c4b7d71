// COM ids and interfaces of Ledgerlane and of the item module it creates.
//
// IDBInterface is the dual interface of the DBInterface class, through which the connection
// module drives every run: the vtable order below is what clients bind to, and it is the
// DISPID order (DISPIDs 5 and 10 are not used; KeepProgressOpen has a get and a put). An
// interface never changes under its id: later members come on interfaces of their own
// (IDBChangeStamps), which callers ask for and go without. Its outgoing interface
// _IDBInterfaceEvents has no methods. The item module's Itemhold class and
// its interface IItemhold come from the item module's own header.
#pragma once

#include "com/automation.h"
#include "com/comtypes.h"
#include "com/unknwn.h"
#include "itemhold/interfaces.h"

ORV_DEFINE_GUID(CLSID_DBInterface, "4C357B17-B317-4644-B7CD-B213372F06B5");
ORV_DEFINE_GUID(LIBID_LedgerlaneLib, "92024CCC-AE95-4ECB-91A7-29524685187D");
ORV_DEFINE_GUID(DIID__IDBInterfaceEvents, "35BC94C6-6BFE-46B3-9A32-D5C1F0A48AE2");

struct IDBInterface : IDispatch {
    STDMETHOD(Connect)(IDispatch* pdispVal) PURE;
    STDMETHOD(Disconnect)() PURE;
    STDMETHOD(SettingsDialog)(IDispatch* pdispVal, VARIANT* piResultVal) PURE;
    STDMETHOD(IsLinked)(IDispatch* pdispVal, VARIANT* pbLinked) PURE;
    STDMETHOD(GetSyncSettings)(VARIANT* pbSynchronize, VARIANT* piSyncInterval, VARIANT* parrSyncType,
                               VARIANT* piSyncFrequence, VARIANT* parrFolderEntryIDs) PURE;
    STDMETHOD(ShowCheckItDlg)(VARIANT* arrNames, BSTR* strDlgTitle, VARIANT_BOOL* bYesOrNo,
                              VARIANT* arrResultIndex) PURE;
    STDMETHOD(Load)(IDispatch* pdispVal, VARIANT_BOOL bSelectedOnly, VARIANT_BOOL bIgnoreNotLinked,
                    VARIANT* arrToLoadEntryID) PURE;
    STDMETHOD(Save)(IDispatch* pdispVal, VARIANT_BOOL bSelectedOnly) PURE;
    STDMETHOD(GetDBFlags)(VARIANT_BOOL* varDelDBRecord, VARIANT_BOOL* varAutoSave, VARIANT_BOOL* varAutoLoad,
                          VARIANT_BOOL* varOfflineRecording, BSTR* bstrEntryID) PURE;
    STDMETHOD(SetOutlookUser)(BSTR* bstrOutlookUser, BSTR* bstrUserEmail) PURE;
    STDMETHOD(GetOrgFolderPath)(BSTR* bstrEntryID, BSTR* bstrPath, int* pFolderType) PURE;
    STDMETHOD(SavePerItem)(IDispatch* mapiFolder, VARIANT* arrToSaveEntryID, VARIANT* arrToDelEntryID) PURE;
    STDMETHOD(GetAllLinkedFolders)(VARIANT* parrFolderEntryIDs) PURE;
    STDMETHOD(StartMailing)(IDispatch* mapiFolder) PURE;
    STDMETHOD(BeforeExit)() PURE;
    STDMETHOD(GetHWNDParent)(long long* pHwnd) PURE;
    STDMETHOD(GetChanges)(VARIANT* arrChangedEntryID, VARIANT* arrDeletedEntryID, VARIANT* arrAddedEntryID) PURE;
    STDMETHOD(BlockChangesLog)() PURE;
    STDMETHOD(GetAutoDetectSQL)(IDispatch* pdispVal, BSTR* bstrSQLDetect, BSTR* bstrSQLDetectUpdate) PURE;
    STDMETHOD(LogMessage)(BSTR* bstrMsg, int Status) PURE;
    STDMETHOD(LoadDBChanges)(IDispatch* mapiFolder, BSTR* bstrKeyFormat, VARIANT* arrToLoadKey,
                             VARIANT* arrDelKey) PURE;
    STDMETHOD(SetRunOutside)(VARIANT_BOOL bRunningOutside, VARIANT_BOOL bNoAddin) PURE;
    STDMETHOD(get_KeepProgressOpen)(VARIANT_BOOL* pVal) PURE;
    STDMETHOD(put_KeepProgressOpen)(VARIANT_BOOL newVal) PURE;
    STDMETHOD(CancelAll)() PURE;
};
ORV_DECLARE_IID(IDBInterface, "5BC60197-5A28-431C-9CA6-AF470EA3A23D");

// The save stamps of a run, an extension of the DBInterface object: callers ask for it with
// QueryInterface and go without the stamps where an object does not have it.
struct IDBChangeStamps : IUnknown {
    // The items the run saved with the time of their last save (the item module's
    // IItemholdStamps): entry ids and decimal 64-bit FILETIME values, one for one.
    STDMETHOD(GetChangeStamps)(VARIANT* arrEntryID, VARIANT* arrStamp) PURE;
};
ORV_DECLARE_IID(IDBChangeStamps, "5CDD2CEF-F771-4C08-8B1A-B50A7BF8B235");

enum DBInterfaceDispId : DISPID {
    DISPID_DBI_CONNECT = 1,
    DISPID_DBI_DISCONNECT = 2,
    DISPID_DBI_SETTINGSDIALOG = 3,
    DISPID_DBI_ISLINKED = 4,
    DISPID_DBI_GETSYNCSETTINGS = 6,
    DISPID_DBI_SHOWCHECKITDLG = 7,
    DISPID_DBI_LOAD = 8,
    DISPID_DBI_SAVE = 9,
    DISPID_DBI_GETDBFLAGS = 11,
    DISPID_DBI_SETOUTLOOKUSER = 12,
    DISPID_DBI_GETORGFOLDERPATH = 13,
    DISPID_DBI_SAVEPERITEM = 14,
    DISPID_DBI_GETALLLINKEDFOLDERS = 15,
    DISPID_DBI_STARTMAILING = 16,
    DISPID_DBI_BEFOREEXIT = 17,
    DISPID_DBI_GETHWNDPARENT = 18,
    DISPID_DBI_GETCHANGES = 19,
    DISPID_DBI_BLOCKCHANGESLOG = 20,
    DISPID_DBI_GETAUTODETECTSQL = 21,
    DISPID_DBI_LOGMESSAGE = 22,
    DISPID_DBI_LOADDBCHANGES = 23,
    DISPID_DBI_SETRUNOUTSIDE = 24,
    DISPID_DBI_KEEPPROGRESSOPEN = 25,
    DISPID_DBI_CANCELALL = 26,
};

#define LEDGERLANE_DBINTERFACE_PROGID L"Ledgerlane.DBInterface.1"
#define LEDGERLANE_DBINTERFACE_VI_PROGID L"Ledgerlane.DBInterface"
