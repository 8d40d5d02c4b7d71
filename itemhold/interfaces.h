// COM ids and interfaces of the item module: the type library, the Itemhold class, its dual
// interface IItemhold (the vtable order below is what clients bind to; an interface never
// changes under its id, so later members come on interfaces of their own, IItemholdStamps),
// and its outgoing dispinterface _IItemholdEvents (reached through IDispatch::Invoke only).
#pragma once

#include "com/automation.h"
#include "com/comtypes.h"
#include "com/unknwn.h"
#include "com/variant.h"

ORV_DEFINE_GUID(LIBID_ITEMHOLDLib, "6F629D61-1358-45B4-8695-EFB2CB974D3D");
ORV_DEFINE_GUID(CLSID_Itemhold, "EFCA596C-A8C3-4737-93F4-CB1C5A4420F7");
ORV_DEFINE_GUID(DIID__IItemholdEvents, "C100E3D5-D9BB-49CD-902F-4916AFB16178");

#define ITEMHOLD_VERSION_PROGID L"Itemhold.Itemhold.1"
#define ITEMHOLD_PROGID L"Itemhold.Itemhold"

// The methods without a direction attribute in the type library take their pointers as the
// others do; every method answers an HRESULT.
struct IItemhold : IDispatch {
    STDMETHOD(Connect)(IDispatch* pMapiFolder, BSTR* pbstrFolderEntryID, BSTR* pbstrDataSource, BSTR* pbstrTable,
                       BSTR* pbstrLogin, BSTR* pbstrPassword, int iTypeOfMessages) PURE;
    STDMETHOD(Disconnect)() PURE;
    STDMETHOD(GetOutlookFields)(BSTR* pbstrFolderEntryID, VARIANT* pbstrArrayFields, BSTR* pbstrDataSource,
                                BSTR* pbstrTable, VARIANT_BOOL* bAnsi, IDispatch* pMapiFolder) PURE;
    STDMETHOD(GetDefinitionPrimaryKeys)(BSTR* pbstrFolderEntryID, VARIANT* pbstrArrayFields, BSTR* pbstrDataSource,
                                        BSTR* pbstrTable) PURE;
    STDMETHOD(SetOutlookFields)(BSTR* pbstrFolderEntryID, VARIANT* pbstrArrayFields, BSTR* pbstrDataSource,
                                BSTR* pbstrTable, VARIANT_BOOL bAnsi) PURE;
    STDMETHOD(SetPrimaryKeys)(BSTR* pbstrFolderEntryID, VARIANT* pbstrArrayFields) PURE;
    STDMETHOD(IsLinked)(BSTR* pbstrFolderEntryID, VARIANT* pbLinked) PURE;
    STDMETHOD(SetSettings)(VARIANT* pbstrArraySettings) PURE;
    STDMETHOD(Load)(IDispatch* pDispVal, VARIANT_BOOL bSelectedOnly, VARIANT_BOOL bIgnoreNoLinked) PURE;
    STDMETHOD(Save)(IDispatch* pDispVal, VARIANT_BOOL bSelectedOnly) PURE;
    STDMETHOD(DeleteFolderLink)(BSTR* pbstrFolderEntryID) PURE;
    STDMETHOD(SetWhereFilter)(BSTR* bstrWhere, VARIANT_BOOL* pbIgnoreForUpdates, VARIANT_BOOL* pbIgnoreForDeletes) PURE;
    STDMETHOD(SetOutlookUser)(BSTR* bstrOutlookUser, BSTR* bstrUserEmail) PURE;
    STDMETHOD(SavePerItem)(IDispatch* mapiFolder, VARIANT* arrToSaveEntryID, VARIANT* arrToDelEntryID) PURE;
    STDMETHOD(FindCandidates)(IDispatch* nItem, BSTR* bstrPrimNames, BSTR* bstrPrimValues,
                              VARIANT* arrOutlookColDisplay, VARIANT* arrOutlookColValues, int* pCandidateStatus,
                              BSTR* bstrErrorText) PURE;
    STDMETHOD(SetSearchColsForFindCandidates)(VARIANT* arrSearchCols, VARIANT_BOOL bUseWildCard) PURE;
    STDMETHOD(GetNextCandidate)(BSTR* bstrPrimNames, BSTR* bstrPrimValues, VARIANT* arrRecColDisplay,
                                VARIANT* arrColValues, VARIANT_BOOL* pbFound) PURE;
    STDMETHOD(AssocCandidate)(IDispatch* nItem, BSTR* bstrPrimNames, BSTR* bstrPrimValues) PURE;
    STDMETHOD(SetOutlookFilter)(BSTR* bstrFilter) PURE;
    STDMETHOD(IsReadOnlyField)(BSTR* bstrField, VARIANT_BOOL* pbReadOnly) PURE;
    STDMETHOD(LoadPerItem)(IDispatch* mapiFolder, VARIANT* arrToLoadEntryID, VARIANT_BOOL bIgnoreNoLinked) PURE;
    STDMETHOD(GetChanges)(VARIANT* arrChangedEntryID, VARIANT* arrDeletedEntryID, VARIANT* arrAddEntryID) PURE;
    STDMETHOD(BlockChangesLog)() PURE;
    STDMETHOD(LoadDBChanges)(IDispatch* mapiFolder, BSTR* bstrKeyFormat, VARIANT* arrToLoadKey,
                             VARIANT* arrDelKey) PURE;
};
ORV_DECLARE_IID(IItemhold, "2644DD26-D387-41F7-AA2A-2AA28AF6DD48");

// The save stamps of a run, an extension of the item module's object: callers ask for it with
// QueryInterface and go without the stamps where an object does not have it.
struct IItemholdStamps : IUnknown {
    // The items saved since Connect or BlockChangesLog with the time of their last save: two
    // SAFEARRAYs of BSTR of one length, the entry ids and the decimal 64-bit FILETIME values.
    STDMETHOD(GetChangeStamps)(VARIANT* arrEntryID, VARIANT* arrStamp) PURE;
};
ORV_DECLARE_IID(IItemholdStamps, "2398EE2B-1369-49A4-A76F-0A1213FD7339");

// DISPIDs of IItemhold (not contiguous) and of _IItemholdEvents.
enum ItemholdDispId : DISPID {
    DISPID_ITEMHOLD_CONNECT = 1,
    DISPID_ITEMHOLD_DISCONNECT = 2,
    DISPID_ITEMHOLD_GETOUTLOOKFIELDS = 3,
    DISPID_ITEMHOLD_GETDEFINITIONPRIMARYKEYS = 4,
    DISPID_ITEMHOLD_SETOUTLOOKFIELDS = 5,
    DISPID_ITEMHOLD_SETPRIMARYKEYS = 6,
    DISPID_ITEMHOLD_ISLINKED = 7,
    DISPID_ITEMHOLD_SETSETTINGS = 8,
    DISPID_ITEMHOLD_LOAD = 9,
    DISPID_ITEMHOLD_SAVE = 10,
    DISPID_ITEMHOLD_DELETEFOLDERLINK = 13,
    DISPID_ITEMHOLD_SETWHEREFILTER = 14,
    DISPID_ITEMHOLD_SETOUTLOOKUSER = 15,
    DISPID_ITEMHOLD_SAVEPERITEM = 18,
    DISPID_ITEMHOLD_FINDCANDIDATES = 19,
    DISPID_ITEMHOLD_SETSEARCHCOLS = 20,
    DISPID_ITEMHOLD_GETNEXTCANDIDATE = 21,
    DISPID_ITEMHOLD_ASSOCCANDIDATE = 22,
    DISPID_ITEMHOLD_SETOUTLOOKFILTER = 23,
    DISPID_ITEMHOLD_ISREADONLYFIELD = 24,
    DISPID_ITEMHOLD_LOADPERITEM = 25,
    DISPID_ITEMHOLD_GETCHANGES = 26,
    DISPID_ITEMHOLD_BLOCKCHANGESLOG = 27,
    DISPID_ITEMHOLD_LOADDBCHANGES = 28,
};

enum ItemholdEventDispId : DISPID {
    DISPID_EVENT_SETSTATUSMESSAGE = 1,
    DISPID_EVENT_SETPROGRESSRANGE = 2,
    DISPID_EVENT_SETPROGRESSPOSITION = 3,
    DISPID_EVENT_INCREASEPROGRESSRANGE = 4,
    DISPID_EVENT_SETMESSAGE = 5,
    DISPID_EVENT_SHOWCHECKITDLG = 6,
    DISPID_EVENT_YESNODLG = 7,
    DISPID_EVENT_SETPROGRESSPOSITIONWITHTEXT = 8,
};
