// CItemhold: the one creatable class of the item module (CLSID_Itemhold, ProgIDs
// "Itemhold.Itemhold.1" and "Itemhold.Itemhold"). The database interface object of Ledgerlane
// creates one per folder-link connection, advises its event sink, configures it, connects it
// and runs transfers; everything a run says goes out as _IItemholdEvents events.
//
// COM shape: aggregatable, single-threaded; COM map IItemhold, IDispatch (the dual
// interface), ISupportErrorInfo (S_OK for IID_IItemhold only), IConnectionPointContainer with
// the one point _IItemholdEvents. IDispatch is served from the DISPID table below; every
// parameter is an argument (the interface has no result parameters), pointers passed by
// reference are written back. Registration: the two ProgID keys and the class key (rebuilt on
// registration) with ProgID, VersionIndependentProgID, Programmable, InprocServer32 = the
// module's path with ThreadingModel "Apartment", and TypeLib.
//
// Run messages (runmessages.cpp). The message level (iTypeOfMessages of Connect) decides what
// reaches the sinks: status lines at level 0; progress at 0, 3, 4; warnings at 0, 2, 3;
// errors and information at 0..4; level 5 raises nothing (errors are still counted).
// SetMessage carries status 1 for warnings, 2 for errors, -1 for information. Every message
// operation answers FALSE only when the run is cancelled: a sink that answers E_ABORT sets
// the cancelled flag, which stays set until the next Connect, and from then on every message
// operation answers FALSE. Errors are cut at ":END_WARNING_ONLY". The Report* operations show
// the error and set rich error information with this class as the source (AtlReportError),
// answering the HRESULT the calling method returns. A COM error or framework exception raised
// inside a method is reported so and never crosses the COM boundary.
//
// Configuration methods (itemholdobj.cpp): SetSettings (16 positions: a flag is on only when
// the entry's leading digits read exactly 1; position 8 is the connection's query time-out in
// seconds, kept as given however long (a negative one reads as 30); a shorter array leaves it
// as it is), SetWhereFilter, SetOutlookUser, SetOutlookFilter, IsLinked (the folder section's
// "MandatoryKey" is not empty), SetOutlookFields and SetPrimaryKeys (the folder link's field
// and key descriptions written in groups of 7 and 6; a length that is no multiple of the group
// writes nothing: 2026), GetDefinitionPrimaryKeys and IsReadOnlyField (over the loaded field
// links) and DeleteFolderLink (the folder section with everything below
// it; an id holding a "\" is refused with 2030).
//
// Runs (rundriver.cpp): Load and Save run over all items of the linked folder or, with
// bSelectedOnly exactly VARIANT_TRUE, over the active explorer's selection from the last item
// to the first (items outside a set Outlook filter are skipped with 2080). A store run first
// warns of the after-save delete (61625) or move (61798); the link's start statement runs before
// the items ("Start SQL Statement failed", E_FAIL); the key file is written back at the end of
// every run that reached the statement, and a failed write fails the run.
//
// Connection (connect.cpp): Connect starts the run (message level, counters, cancelled flag,
// connected flag), reads the folder link ("Folders\<entry id>"; an empty "MandatoryKey" is
// 2022), connects the database, builds the field links, opens the key file, makes the table
// record (a table the database lacks fails with the driver's text) and the move-after-save
// folder; a failed Connect closes the connection and the key file again. At its end Connect
// notes the folder's items open in an inspector (not with the admin option
// "BlockInspectorRefresh" 1). Disconnect writes the key file, shows the items the load
// refreshed in their inspector again, runs the end statement (not after counted errors or a
// cancel), closes the connection and, once a Connect started a run, reports the summary (not at
// level 5).
//
// Session data (syncsession.cpp): the key-file pair store of the link's open key file, the
// item keys on the item or in the key file, the skip rules of items, the key storage.
#pragma once

#include <functional>

#include "base/collections.h"
#include "base/cstring.h"
#include "base/exceptions.h"
#include "com/comcp.h"
#include "com/comdisp.h"
#include "com/comerror.h"
#include "com/comtoolkit.h"
#include "framework/data/dbtransaction.h"
#include "framework/outlook/keystorage.h"
#include "framework/outlook/mapiinit.h"
#include "itemhold/dbconnection.h"
#include "itemhold/entryidlist.h"
#include "itemhold/fieldlinkarray.h"
#include "itemhold/interfaces.h"
#include "itemhold/keytextset.h"
#include "itemhold/itemholdevents.h"
#include "itemhold/sessiondata.h"
#include "itemhold/writestamps.h"
#include "time/timevalue.h"

BEGIN_DISP_TABLE(IItemhold)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_CONNECT, L"Connect", &IItemhold::Connect)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_DISCONNECT, L"Disconnect", &IItemhold::Disconnect)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_GETOUTLOOKFIELDS, L"GetOutlookFields", &IItemhold::GetOutlookFields)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_GETDEFINITIONPRIMARYKEYS, L"GetDefinitionPrimaryKeys",
                     &IItemhold::GetDefinitionPrimaryKeys)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_SETOUTLOOKFIELDS, L"SetOutlookFields", &IItemhold::SetOutlookFields)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_SETPRIMARYKEYS, L"SetPrimaryKeys", &IItemhold::SetPrimaryKeys)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_ISLINKED, L"IsLinked", &IItemhold::IsLinked)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_SETSETTINGS, L"SetSettings", &IItemhold::SetSettings)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_LOAD, L"Load", &IItemhold::Load)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_SAVE, L"Save", &IItemhold::Save)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_DELETEFOLDERLINK, L"DeleteFolderLink", &IItemhold::DeleteFolderLink)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_SETWHEREFILTER, L"SetWhereFilter", &IItemhold::SetWhereFilter)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_SETOUTLOOKUSER, L"SetOutlookUser", &IItemhold::SetOutlookUser)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_SAVEPERITEM, L"SavePerItem", &IItemhold::SavePerItem)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_FINDCANDIDATES, L"FindCandidates", &IItemhold::FindCandidates)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_SETSEARCHCOLS, L"SetSearchColsForFindCandidates",
                     &IItemhold::SetSearchColsForFindCandidates)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_GETNEXTCANDIDATE, L"GetNextCandidate", &IItemhold::GetNextCandidate)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_ASSOCCANDIDATE, L"AssocCandidate", &IItemhold::AssocCandidate)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_SETOUTLOOKFILTER, L"SetOutlookFilter", &IItemhold::SetOutlookFilter)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_ISREADONLYFIELD, L"IsReadOnlyField", &IItemhold::IsReadOnlyField)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_LOADPERITEM, L"LoadPerItem", &IItemhold::LoadPerItem)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_GETCHANGES, L"GetChanges", &IItemhold::GetChanges)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_BLOCKCHANGESLOG, L"BlockChangesLog", &IItemhold::BlockChangesLog)
    DISP_METHOD_ARGS(DISPID_ITEMHOLD_LOADDBCHANGES, L"LoadDBChanges", &IItemhold::LoadDBChanges)
END_DISP_TABLE()

// Message and error texts of the object.
#define IDS_ITEMHOLD_NO_FOLDER_ID 2021u         // "No folder ID specified."
#define IDS_ITEMHOLD_NOT_LINKED 2022u           // "There is no information about the link beteen this folder..."
#define IDS_ITEMHOLD_CANT_CONNECT 2024u         // "Can't connect to database."
#define IDS_ITEMHOLD_FIELDS_NOT_LOADED 2031u    // "An error occured while loading the outlook field definitions."
#define IDS_ITEMHOLD_CONNECTED 2033u            // "Connected to database"
#define IDS_ITEMHOLD_DISCONNECTED_RATE 2034u    // "Disconnected from database. ... Items/second:%s"
#define IDS_ITEMHOLD_DISCONNECTED 2082u         // "Disconnected from database. ... Items:%d"
#define IDS_ITEMHOLD_ATTACHMENTS_IGNORED 61617u // "Attachment support ignored"
#define IDS_ITEMHOLD_ATTACHMENTS_CONNECTING 61618u     // "Creating attachments connection"
#define IDS_ITEMHOLD_ATTACHMENTS_CONNECT_FAILED 61619u // "Can't connect attachments database, error:%s"
#define IDS_ITEMHOLD_NO_ATTACHMENT_NUMBER 62715u       // "Attachment nr is not linked to a database field..."
#define IDS_ITEMHOLD_DYNAMIC_PARAM 61623u       // "Dynamic param error:%s"
#define IDS_ITEMHOLD_ARRAY_CONVERSION 2026u     // "An error occured during data conversion (array)."
#define IDS_ITEMHOLD_INVALID_ARGUMENTS 2030u    // "Invalid argument(s) used to Interface call."
#define IDS_ITEMHOLD_PRIVATE_SKIPPED 2045u      // "Item not saved because it is private:%s"
#define IDS_ITEMHOLD_REGISTRY_SAVE 2068u        // "Can't save values in registry."
#define IDS_ITEMHOLD_EMPTY_PRIMARY_KEY 57345u   // "%s Items has empty primary key(s)!..."
#define IDS_ITEMHOLD_DISTLIST_SKIPPED 61614u    // "Item ignored because it is a Distribution list:%s"
#define IDS_ITEMHOLD_DELETE_AFTER_SAVE 61625u   // "\"Delete after save\" option is enabled!..."
#define IDS_ITEMHOLD_MOVE_AFTER_SAVE 61798u     // "\"Move after save\" option is enabled!... %s"
// Load and Save runs.
#define IDS_ITEMHOLD_NO_SELECTION 2067u         // "No Outlook Items selected"
#define IDS_ITEMHOLD_OUTSIDE_FILTER 2080u       // "Item %s ignored because the Outlook Filter. "
#define IDS_ITEMHOLD_USING_FILTER 33062u        // "Using Outlook Filter:%s"
#define IDS_ITEMHOLD_MAPI_INIT_FAILED 57409u    // "Unkown error: MAPIInitialize"
// Database changes, per-item loads and deletes.
#define IDS_ITEMHOLD_OUTLOOK_DELETED 101u       // "Deleted: %s"
#define IDS_ITEMHOLD_ERROR_ITEM 126u            // "Error Item:%s"
#define IDS_ITEMHOLD_NO_ITEM_HANDLE 2025u       // "No handle to the item is available."
#define IDS_ITEMHOLD_RECORD_NOT_FOUND 2046u     // "Record not found. Item %s not deleted from the database."
#define IDS_ITEMHOLD_RECORD_DELETED 2053u       // "Deleted:%s"
#define IDS_ITEMHOLD_DELETE_NOT_LINKED 2055u    // "%s is not linked to a database record. ..."
#define IDS_ITEMHOLD_DELETE_OUTLOOK_TITLE 2064u // "Delete Outlook Items"
#define IDS_ITEMHOLD_DELETE_DB_TITLE 2065u      // "Delete Database Items"
#define IDS_ITEMHOLD_NO_OUTLOOK_DELETED 2066u   // "No Outlook Items deleted"
#define IDS_ITEMHOLD_NO_RECORDS_DELETED 2077u   // "No database records deleted"
#define IDS_ITEMHOLD_DELETED_KEY_NO_ITEM 2079u  // "Outlook item not found. Record  (key value: %s) not deleted ..."
#define IDS_ITEMHOLD_PRIVATE_IGNORED 61613u     // "Item ignored because it is private:%s"
#define IDS_ITEMHOLD_PREPARING_DELETE 61622u    // "Preparing delete of %s item(s)..."
#define IDS_ITEMHOLD_FILES_DELETED 61791u       // "(%d extracted file(s) deleted, %d read only)"
#define IDS_ITEMHOLD_ATTACHMENT_ROWS_DELETED 61792u  // "(%d attachment record(s) deleted)"
#define IDS_ITEMHOLD_MEETING_REINSERTED 61794u  // "Meeting %s re-inserted by Outlook. Ignoring meeting request delete."
// Loading one row into an item, and the conflict rules.
#define IDS_ITEMHOLD_NOT_LINKED_ITEM 2028u      // "%s is not linked to a database record. Hit \"Store item\"..."
#define IDS_ITEMHOLD_UPDATED 2037u              // "Updated: %s"
#define IDS_ITEMHOLD_LOAD_FAILED 2038u          // "Failed to load: %s"
#define IDS_ITEMHOLD_PRIVATE_NOT_LOADED 2054u   // "Item not loaded because it is private:%s"
#define IDS_ITEMHOLD_KEY_PROPERTIES 2063u       // "User properties could not be created to store primary keys in..."
#define IDS_ITEMHOLD_INSERTED 2069u             // "Inserted: %s"
#define IDS_ITEMHOLD_UNCHANGED 2073u            // "Updated: %s (unchanged)"
#define IDS_ITEMHOLD_ATTACHMENTS_LOADED 57346u  // " ->>Attachments loaded from Database (%d new, %d updated, %d deleted)"
#define IDS_ITEMHOLD_NO_MODIFICATION_COLUMN 57405u   // "Column LastModificationTime is not linked to a Table Column..."
#define IDS_ITEMHOLD_CONFLICT_IGNORED 57406u         // "ModificationTime Conflict Item %s: Ignoring item"
#define IDS_ITEMHOLD_CONFLICT_OUTLOOK_WINS 57407u    // "ModificationTime Conflict Item %s: Outlook overrules..."
#define IDS_ITEMHOLD_CONFLICT_DATABASE_WINS 57408u   // "ModificationTime Conflict Item %s: Database overrules..."
#define IDS_ITEMHOLD_EQUAL_TIMES 57416u              // "Item: %s Outlook modification time equals DB time: Ignoring item"
#define IDS_ITEMHOLD_NO_MESSAGE 61616u               // "Can't get IMessage interface"
#define IDS_ITEMHOLD_REFRESHING_OPEN_ITEM 61790u     // "Item: %s open in a dialog. Refreshing data"
// Load all and the folder scans.
#define IDS_ITEMHOLD_NO_ITEMS_HANDLE 2032u      // "Can't get a handle to the items in this folder."
#define IDS_ITEMHOLD_COUNTING_ROWS 2081u        // "Getting number of rows in the database."
#define IDS_ITEMHOLD_ROW_COUNT_FAILED 61629u    // "Can't determinate the record count:%s"
#define IDS_ITEMHOLD_LOADING_ITEMS 2057u        // "Loading items"
#define IDS_ITEMHOLD_NOT_LOADED_NO_UPDATE 2052u // "Item not loaded because it is already in Outlook (...):%s"
#define IDS_ITEMHOLD_SUMMARY 2062u              // "Summary:"
#define IDS_ITEMHOLD_LOAD_SUMMARY 2058u         // "->Successfully loaded %d items(...)"
#define IDS_ITEMHOLD_COUNT_NOT_LOADED 2059u     // "-> %s items were not loaded"
#define IDS_ITEMHOLD_COUNT_PRIVATE 2060u        // "-> %s items were not loaded because they are private"
#define IDS_ITEMHOLD_COUNT_FAILED 2061u         // "-> %s items were not loaded"
#define IDS_ITEMHOLD_SCANNING 2056u             // "Scanning Outlook items"
#define IDS_ITEMHOLD_DELETE_ALL 121u            // "Delete all Folder Items?"
#define IDS_ITEMHOLD_DELETE_ALL_PRIVATE 122u    // "Delete all Folder Items? (private items will be ignored)"
#define IDS_ITEMHOLD_ITEMS_DELETED 125u         // "%d Outlook Items deleted"
// Store all, the delete-all pass and candidate matching.
#define IDS_ITEMHOLD_RECORDS_DELETED 123u           // "%d database records deleted"
#define IDS_ITEMHOLD_DELETE_ALL_QUESTION 124u       // "Delete all database records?"
#define IDS_ITEMHOLD_STORE_UPDATED 2041u            // "Updated: %s"
#define IDS_ITEMHOLD_SAVE_FAILED 2042u              // "Failed to save: %s"
#define IDS_ITEMHOLD_NO_DB_UPDATE 2043u             // "Item not updated in database (No DB update option ON):%s"
#define IDS_ITEMHOLD_PREPARING_SAVE 2047u           // "Preparing to save items"
#define IDS_ITEMHOLD_STORE_SUMMARY 2048u            // "-> Successfully saved %d items(...)"
#define IDS_ITEMHOLD_NOT_SAVED_COUNT 2051u          // "-> %s items ware not saved because"
#define IDS_ITEMHOLD_STORE_INSERTED 2070u           // "Inserted: %s"
#define IDS_ITEMHOLD_STORE_UNCHANGED 2071u          // "Updated: %s  (unchanged)"
#define IDS_ITEMHOLD_NO_KEY_VALUES 2074u            // "Item will be inserted without primary key value(s)!:%s"
#define IDS_ITEMHOLD_DELETING_RECORDS 2076u         // "Deleting database records"
#define IDS_ITEMHOLD_NO_DB_INSERT 2078u             // "Item not inserted to database (No DB insert option ON):%s"
#define IDS_ITEMHOLD_ALL_FIELDS_EMPTY 61630u        // "All Outlook item (%s) fields are empty, Item ignored! ..."
// Storing one item into its row (storeitem.cpp).
#define IDS_ITEMHOLD_ATTACHMENTS_SAVED 57347u   // " ->>Attachments saved to Database (%d inserted, ...)"
#define IDS_ITEMHOLD_DELETED_AFTER_SAVE 61624u  // "Delete after save: %s"
#define IDS_ITEMHOLD_USING_MASTER 61627u        // "Recurring appointment %s. Using recurrence master ..."
#define IDS_ITEMHOLD_MASTER_DONE 61628u         // "Recurring appointment %s. Recurrence master ... Ignoring occurrence."
#define IDS_ITEMHOLD_MOVED_AFTER_SAVE 61797u    // "Moved after save: %s"

namespace itemhold {

class COutlookItemWrapper;
class CPrimKeyArray;
class CLinkRunLock;

// A BSTR property of a typed folder (raised as a COM error, with the folder's error
// information, when the folder refuses it). In connect.cpp.
CString FolderText(MAPIFolder* folder, HRESULT (STDMETHODCALLTYPE MAPIFolder::*getter)(BSTR*));
class CMAPIItems;

// The positional options of SetSettings that the module keeps, by their position.
enum ItemholdOption : int {
    kOptNoPrivate = 0,
    kOptNoOutlookUpdate = 1,
    kOptNoDbUpdate = 2,
    kOptDelOutlookItem = 5,
    kOptDelDbRecord = 6,
    kOptBlockDeleteConfirm = 7,
    kOptBlockDbDeleteConfirm = 9,
    kOptDeleteAllBeforeLoadAll = 10,
    kOptDeleteAllBeforeStoreAll = 11,
    kOptUpdateOnly = 15,
};
inline constexpr int kSettingsCount = 16;
inline constexpr int kSettingsTimeoutPosition = 8;


// Message kinds of the level filter.
enum class MessageKind { Status, Progress, Warning, Error, Info };
// Whether a message of the kind is raised at the message level.
bool IsRaisedAtLevel(MessageKind kind, int level);

// The entries of a "ConflictResolution" text ("," list): last-modification use, conflict
// resolution, ignore-equal-times; a missing or empty entry is 0, numbers read as the C library
// reads them (leading digits).
void ParseConflictResolution(const CString& list, int values[3]);
// The summary of a run at Disconnect (2082, or 2034 with whole items per second when the run
// took a second or more and processed items); times in the locale's date and time.
CString DisconnectSummaryText(const CTime& start, const CTime& end, int items);
// The first placeholder of the linked folder's owner ("{EXCHANGE_FOLDER_OWNER}", its
// "_ENTRYID" and "_EMAIL" forms, "{EXCHANGE_FOLDER_USER_NAME}") that the text names while the
// owner record has no value for it; empty when there is none.
CString FindUnresolvedOwnerPlaceholder(const CString& text, const CExchangeFolderInfo& owner);

class CItemhold : public CComObjectRootEx<CComSingleThreadModel>,
                  public CComCoClass<CItemhold, &CLSID_Itemhold>,
                  public ISupportErrorInfoImpl<&IID_IItemhold>,
                  public IDispatchImpl<IItemhold, &IID_IItemhold, &LIBID_ITEMHOLDLib, 1, 0>,
                  public IItemholdStamps,
                  public CProxy_IItemholdEvents<CItemhold>,
                  public IConnectionPointContainerImpl<CItemhold>,
                  public CExternErrorHandler,
                  public CSyncSessionData {
public:
    CItemhold();
    ~CItemhold() override;

    static HRESULT UpdateRegistry(BOOL bRegister);

    BEGIN_COM_MAP(CItemhold)
        COM_INTERFACE_ENTRY(IItemhold)
        COM_INTERFACE_ENTRY(IItemholdStamps)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(ISupportErrorInfo)
        COM_INTERFACE_ENTRY(IConnectionPointContainer)
    END_COM_MAP()

    BEGIN_CONNECTION_POINT_MAP(CItemhold)
        CONNECTION_POINT_ENTRY(DIID__IItemholdEvents)
    END_CONNECTION_POINT_MAP()

    void FinalRelease();

    // ---- IItemhold ---------------------------------------------------------------------
    STDMETHOD(Connect)(IDispatch* pMapiFolder, BSTR* pbstrFolderEntryID, BSTR* pbstrDataSource, BSTR* pbstrTable,
                       BSTR* pbstrLogin, BSTR* pbstrPassword, int iTypeOfMessages) override;
    STDMETHOD(Disconnect)() override;
    STDMETHOD(GetOutlookFields)(BSTR* pbstrFolderEntryID, VARIANT* pbstrArrayFields, BSTR* pbstrDataSource,
                                BSTR* pbstrTable, VARIANT_BOOL* bAnsi, IDispatch* pMapiFolder) override;
    STDMETHOD(GetDefinitionPrimaryKeys)(BSTR* pbstrFolderEntryID, VARIANT* pbstrArrayFields, BSTR* pbstrDataSource,
                                        BSTR* pbstrTable) override;
    STDMETHOD(SetOutlookFields)(BSTR* pbstrFolderEntryID, VARIANT* pbstrArrayFields, BSTR* pbstrDataSource,
                                BSTR* pbstrTable, VARIANT_BOOL bAnsi) override;
    STDMETHOD(SetPrimaryKeys)(BSTR* pbstrFolderEntryID, VARIANT* pbstrArrayFields) override;
    STDMETHOD(IsLinked)(BSTR* pbstrFolderEntryID, VARIANT* pbLinked) override;
    STDMETHOD(SetSettings)(VARIANT* pbstrArraySettings) override;
    STDMETHOD(Load)(IDispatch* pDispVal, VARIANT_BOOL bSelectedOnly, VARIANT_BOOL bIgnoreNoLinked) override;
    STDMETHOD(Save)(IDispatch* pDispVal, VARIANT_BOOL bSelectedOnly) override;
    STDMETHOD(DeleteFolderLink)(BSTR* pbstrFolderEntryID) override;
    STDMETHOD(SetWhereFilter)(BSTR* bstrWhere, VARIANT_BOOL* pbIgnoreForUpdates,
                              VARIANT_BOOL* pbIgnoreForDeletes) override;
    STDMETHOD(SetOutlookUser)(BSTR* bstrOutlookUser, BSTR* bstrUserEmail) override;
    STDMETHOD(SavePerItem)(IDispatch* mapiFolder, VARIANT* arrToSaveEntryID, VARIANT* arrToDelEntryID) override;
    STDMETHOD(FindCandidates)(IDispatch* nItem, BSTR* bstrPrimNames, BSTR* bstrPrimValues,
                              VARIANT* arrOutlookColDisplay, VARIANT* arrOutlookColValues, int* pCandidateStatus,
                              BSTR* bstrErrorText) override;
    STDMETHOD(SetSearchColsForFindCandidates)(VARIANT* arrSearchCols, VARIANT_BOOL bUseWildCard) override;
    STDMETHOD(GetNextCandidate)(BSTR* bstrPrimNames, BSTR* bstrPrimValues, VARIANT* arrRecColDisplay,
                                VARIANT* arrColValues, VARIANT_BOOL* pbFound) override;
    STDMETHOD(AssocCandidate)(IDispatch* nItem, BSTR* bstrPrimNames, BSTR* bstrPrimValues) override;
    STDMETHOD(SetOutlookFilter)(BSTR* bstrFilter) override;
    STDMETHOD(IsReadOnlyField)(BSTR* bstrField, VARIANT_BOOL* pbReadOnly) override;
    STDMETHOD(LoadPerItem)(IDispatch* mapiFolder, VARIANT* arrToLoadEntryID, VARIANT_BOOL bIgnoreNoLinked) override;
    STDMETHOD(GetChanges)(VARIANT* arrChangedEntryID, VARIANT* arrDeletedEntryID, VARIANT* arrAddEntryID) override;
    STDMETHOD(BlockChangesLog)() override;
    STDMETHOD(GetChangeStamps)(VARIANT* arrEntryID, VARIANT* arrStamp) override;
    STDMETHOD(LoadDBChanges)(IDispatch* mapiFolder, BSTR* bstrKeyFormat, VARIANT* arrToLoadKey,
                             VARIANT* arrDelKey) override;

    // ---- run messages (runmessages.cpp) -----------------------------------------------------
    BOOL ShowError(LPCTSTR text);
    BOOL ShowErrorId(UINT id, LPCTSTR text = nullptr);
    BOOL ShowItemError(UINT id, COutlookItemWrapper* item);
    BOOL ShowWarning(LPCTSTR text);
    BOOL ShowWarningId(UINT id, LPCTSTR text = nullptr);
    BOOL ShowItemWarning(UINT id, COutlookItemWrapper* item);
    BOOL ShowInfo(LPCTSTR text);
    BOOL ShowInfoId(UINT id, LPCTSTR text = nullptr);
    BOOL ShowStatus(LPCTSTR text);
    BOOL ShowStatusId(UINT id, LPCTSTR text = nullptr);
    BOOL ShowItemStatus(UINT id, COutlookItemWrapper* item);
    BOOL ShowProgress(LONG position);
    BOOL ShowProgressText(LONG position, LPCTSTR text);
    // The warnings collected (by the field links) in the list, at levels 0, 2 and 3 each
    // prefixed with the item's subject and ":"; the list is emptied at every level. Without a
    // list, the field links' own.
    BOOL FlushFieldWarnings(CStringArray& warnings, COutlookItemWrapper* item);
    BOOL FlushFieldWarnings(COutlookItemWrapper* item) { return FlushFieldWarnings(m_fieldLinks.m_warnings, item); }
    BOOL WarnAfterSaveOptions();
    // The event's answer through the cancel protocol: TRUE unless the run is cancelled.
    BOOL TakeAnswer(HRESULT answer);

    HRESULT ReportErrorText(LPCTSTR text, HRESULT hr);
    HRESULT ReportErrorId(UINT id, HRESULT hr);
    HRESULT ReportComError(const _com_error& error, HRESULT* out = nullptr);
    HRESULT ReportException(CException* exception, HRESULT* out = nullptr);
    HRESULT ReportRegistryError(LPCTSTR section, LPCTSTR key, LPCTSTR value);
    // Writes a profile text (null: removes the value); a failure is reported (2068).
    HRESULT WriteFolderValue(LPCTSTR section, LPCTSTR key, LPCTSTR value);

    // The item's name (ItemName) when the wrapper holds an item and the kind is shown at the level
    // (0 status: level 0; 1 warning: levels 0, 2, 3; 2: every level); else empty.
    CString GetItemDescription(COutlookItemWrapper* item, int kind);
    // The name of an item in the run's messages: its subject; a contact without one by its full
    // name, file-as or company; else its entry id ("(item <id>)").
    CString ItemName(COutlookItemWrapper* item);
    // The reason of a failure as a message shows it: the caught text, or when it has none the
    // text of the code (its hexadecimal value when the code has no text).
    static CString ReasonText(const CString& error, HRESULT hr = E_FAIL);
    // The Subject; in a contacts folder with " (" + Email1Address + " )" when there is one.
    CString GetItemDisplayText(COutlookItemWrapper* item);

    // ---- CExternErrorHandler ------------------------------------------------------------------
    HRESULT ReportError(LPCTSTR text, HRESULT hr) override;
    HRESULT CheckResult(HRESULT hr) override;
    int ShowMessage(LPCTSTR text) override;

    // ---- CSyncSessionData (syncsession.cpp) -------------------------------------------------
    CExchangeFolderInfo* GetFolderInfo() override;
    const COutlookUserInfo* GetOutlookUserInfo() override;
    BOOL StorePrimKeys(LPCTSTR entryId, LPCTSTR first, LPCTSTR second, LPCTSTR ignored, BOOL& changed) override;
    BOOL ReadPrimKeys(LPCTSTR entryId, CString& first, CString& second) override;
    void NoteItemSaved(IDispatch* item, IMessage* message) override;
    void NoteItemChangedElsewhere(IMessage* message) override;

    // The item's stored key. A key marked "not stored yet" (runpoints.h) reads as none unless
    // `notStored` is given; then it reads without its mark and *notStored tells.
    BOOL ReadItemKeys(COutlookItemWrapper* item, CString& names, CString& values, BOOL* notStored = nullptr);
    BOOL WriteItemKeys(COutlookItemWrapper* item, LPCTSTR names, LPCTSTR values, BOOL& changed);
    // The item's key is that of its row, which exists: written without the mark "not stored
    // yet" (into the key file with one); FALSE when it could not be written.
    BOOL ConfirmItemKey(COutlookItemWrapper& item, const CStringArray& names, const CStringArray& values);
    // The key on the item's own properties, whatever the link's key storage (with a key file:
    // a new item's key until the file holds it).
    BOOL ReadItemOwnKeys(COutlookItemWrapper& item, CString& names, CString& values);
    // With a key file: the marked key a new item carried on its own properties until the file
    // held it goes (called once the file holds the item's key).
    void DropOwnKeyMark(COutlookItemWrapper& item);
    // A folder scan's key of one item into the key array (never into its in-memory key cache);
    // an item whose key is not stored yet is noted (IsKeyNotStored) so that no run takes it for
    // one whose row was deleted. A key of empty names and values is no key: not entered.
    void AddScannedKey(CPrimKeyArray& keys, CString names, LPCTSTR values, LPCTSTR entryId, BOOL keepUnfit);
    BOOL IsKeyNotStored(const CString& entryId) const;
    // An item whose key is marked "not stored yet" (IsKeyNotStored, `entryId`) and the row of
    // that key, the current row of the connection's record. S_OK: the row holds the item's
    // values, it is the item's row. S_FALSE: it does not (the key went to another row: an
    // insert rolled back left it to the database to give again, or another writer took it
    // before the item's insert): the key is taken off the item, which keeps its values for the
    // next store to insert as a new row, and the row is to be loaded as the new item it is.
    // E_FAIL when the key could not be taken off (reported; the row is left alone), E_ABORT
    // after a cancel.
    HRESULT CheckRowOfMarkedKey(itemhold::CDBConnection& connection, COutlookItemWrapper& item, const CString& entryId,
                                const CString& keyText);
    // Takes the item's stored key off (key file, or the item's own properties); FALSE when it
    // could not.
    BOOL DropItemKey(COutlookItemWrapper& item);
    // Takes the lock of the connected link's runs (runpoints.h) for a run over `folder`; a lock
    // another run holds is reported and answered with its failure code (the run writes nothing).
    HRESULT LockLinkRuns(CLinkRunLock& lock, MAPIFolder* folder);
    // The item's keys split into arrays, only the columns of the field links (FilterKeyColumns).
    BOOL ReadItemKeyArrays(CStringArray& names, CStringArray& values, COutlookItemWrapper* item);
    BOOL FilterKeyColumns(CStringArray& names, CStringArray& values, const CString& namesText,
                          const CString& valuesText);
    // With meetingCopy, a meeting's key also goes to the registry copy (StoreMeetingKeysInRegistry).
    BOOL WriteItemKeyArrays(const CStringArray& names, const CStringArray& values, COutlookItemWrapper* item,
                            BOOL& changed, BOOL meetingCopy = FALSE);
    // TRUE when the item travels; FALSE for a distribution list, or a private item with the
    // no-private option, hr S_OK (E_ABORT when the warning cancelled the run).
    BOOL CheckItemSkipped(COutlookItemWrapper* item, HRESULT& hr);

    // ---- connection (connect.cpp) ---------------------------------------------------------
    // "ConflictResolution" of the section: last-modification use, conflict resolution and
    // ignore-equal-times, "," separated (a missing or empty entry is 0).
    void ReadConflictResolution(LPCTSTR section);
    // The table record of the links made on the connection (S_OK), with a column per linked
    // link; body columns marked. Attachment links make no record here (E_FAIL).
    HRESULT CreateRecordObject(CDB_FieldLinkArray& links, BOOL attachment);
    // The session's folder name and full path, the folder owner, the WHERE filter and the
    // placeholders of the record's five statements. A filter of blanks only is emptied and
    // reported (62712) and the run goes on; an owner placeholder (FindUnresolvedOwnerPlaceholder)
    // that the filter, a statement or a new-value statement names without the owner's value
    // fails the Connect (E_FAIL, reported) instead of being replaced by nothing.
    HRESULT SetFolderNames(MAPIFolder* folder);
    // The record's start (TRUE) or end statement: TRUE when there is nothing to run (no record,
    // errors counted in the run, cancelled, a blank statement) or it ran; FALSE when the status
    // was cancelled or the statement failed.
    BOOL ExecuteStartEndSQL(BOOL start);
    // The placeholders of a statement replaced by the connection's user and folder values.
    void ExpandPlaceholders(CString& text);

    // ---- runs: Load and Save (rundriver.cpp) ------------------------------------------------
    // direction 0 load, 1 store; only selectedOnly == VARIANT_TRUE takes the selected items.
    HRESULT RunTransfer(int direction, IDispatch* folder, VARIANT_BOOL selectedOnly, VARIANT_BOOL ignoreNoLinked);
    // The EntryIDs (keys) of the folder's items that pass the Outlook filter; 0 with no filter.
    HRESULT CollectFilteredEntryIDs(CMapStringToString& entryIds, MAPIFolder* folder);
    // Whether the item is among those EntryIDs; an item outside them is warned (2080) and
    // FALSE comes back, with `abort` set when the user cancelled at the warning.
    BOOL PassesOutlookFilter(COutlookItemWrapper& item, CMapStringToString& entryIds, BOOL& abort);
    // YesNoDlg with type 36: IDYES, IDNO, or 0 without a sink.
    int AskYesNo(LPCTSTR text);
    // At Connect: the cached address book reopened, the store's support mask read again.
    void PrepareFolderMapi(MAPIFolder* folder);
    // The selection of the folder's active explorer, last item first (RunTransfer).
    HRESULT RunSelectedItems(int direction, MAPIFolder* folder, BOOL ignoreNotLinked);
    // SetProgressRange(0, maximum) at levels 0, 3, 4; FALSE when the run is cancelled.
    BOOL ShowProgressRange(LONG maximum);
    // The progress range 0..maximum, then position 0; FALSE when the run is cancelled.
    BOOL StartProgress(LONG maximum);
    // A filter is set when its text is longer than one character.
    BOOL HasOutlookFilter() const { return m_outlookFilter.GetLength() > 1; }
    int GetProcessedCount() const { return m_processedCount; }
    // The MAPI initialisation made when the object was created.
    CMAPIInitWithSession& GetMapiInit() { return m_mapi; }
    // Open inspectors (connect.cpp): the EntryIDs of the linked folder's items open in an
    // inspector at Connect (none with "BlockInspectorRefresh" 1); the load sets an entry's value
    // to the EntryID when it refreshed the item, and Disconnect shows those items again.
    void RememberOpenInspectors(MAPIFolder* folder);
    void RedisplayRefreshedItems();
    CMapStringToString& GetOpenItems() { return m_openItems; }

    // ---- runs: one record into an item (loadrecord.cpp) ---------------------------------------
    // Takes the item over. keyNames/keyValues only for an item just created for a row.
    HRESULT LoadRecordIntoItem(IDispatch* item, CDispatchArray* deleteList, BOOL skipConflictCheck,
                               BOOL ignoreNotLinked, CStringArray* keyNames = nullptr,
                               CStringArray* keyValues = nullptr);
    // names/values may both be null (only the key is written); *changed = 1 when anything changed.
    HRESULT WriteRecordToItem(const CStringArray* names, const CStringArray* values, COutlookItemWrapper& item,
                              int* changed, int writeOption, const CStringArray* keyNames,
                              const CStringArray* keyValues, BOOL meetingCopy);
    // FALSE ends the caller's run (E_ABORT).
    BOOL LoadItemAttachments(COutlookItemWrapper& item, itemhold::CDBConnection& connection);
    // The item's Send without arguments; FALSE with the error's text when Outlook refuses it.
    static BOOL SendItem(COutlookItemWrapper& item, CString& error);
    // The registry copy of a meeting's key ("AppointmentGlobalObjectID\<folder>\<global object
    // id>", values HWPRIMNAMES and HWPRIMVALUES); FALSE when the item has no global object id.
    static BOOL StoreMeetingKeysInRegistry(COutlookItemWrapper* item, LPCTSTR names, LPCTSTR values);
    // "AppointmentGlobalObjectID\<first>\<second>".
    static CString GetAppointmentGlobalIdName(LPCTSTR first, LPCTSTR second);
    // The text of a string id used as the format of the arguments (the text itself without any).
    template <typename... A>
    static CString FormatIdText(UINT id, const A&... args) {
        CString pattern;
        pattern.LoadString(id);
        if constexpr (sizeof...(A) == 0) {
            return pattern;
        } else {
            CString text;
            text.Format(pattern.GetString(), args...);
            return text;
        }
    }
    // The row was read (S_OK); otherwise the failure was reported (2038 and the driver's text) and
    // the item added to the delete list only when no row of the key exists (S_FALSE), or E_ABORT.
    HRESULT ReadRecordForItem(COutlookItemWrapper& item, const CStringArray& keyNames, const CStringArray& keyValues,
                              CStringArray& names, CStringArray& values, CDispatchArray* deleteList);
    // Adds "Trace: Field ..." for every link of the pass that wrote a value of the row.
    void AddWriteTraces(const CStringArray& names, COutlookItemWrapper& item, BOOL mapiPass);
    // Closes the item's open inspector without saving and holds the item anew (61790).
    BOOL RefreshOpenItem(COutlookItemWrapper& item, const CString& entryId);

    // ---- runs: conflicts and modification times (conflicts.cpp) ------------------------------
    // direction 0 load, 1 store. TRUE: transfer in that direction. Both out-values set to 0 first.
    // `written` (when given) receives the result of the transfer the other way that the rule
    // ran instead (S_OK when none ran). While m_deferredStores is set, an item that wins a load
    // is not stored at once but its entry id added there: the load's query may still be open.
    BOOL ResolveConflict(COutlookItemWrapper& item, const CStringArray& rowNames, const CStringArray& rowValues,
                         int direction, int* cancelled, int* equalTimes, HRESULT* written = nullptr);
    // The position of the column in the row names (the cached one while it still names the
    // column, else the first exact match, cached); -1 when the row has no such column.
    INT_PTR FindModificationColumn(const CStringArray& rowNames, const CString& column);
    // A conflict warning naming the item; TRUE when it was not cancelled (or not raised at the level).
    BOOL WarnConflict(UINT id, COutlookItemWrapper& item);

    // ---- runs: Load all and Outlook item deletes (loadall.cpp) -------------------------------
    HRESULT LoadAll(MAPIFolder* folder);
    HRESULT ScanFolderItems(MAPIFolder* folder, CPrimKeyArray& keys, CDispatchArray& deleteList, BOOL noDeleteAll);
    HRESULT ScanFilteredFolderItems(MAPIFolder* folder, CPrimKeyArray& keys, CDispatchArray& deleteList,
                                    BOOL noDeleteAll);
    // Replaces *items (an Items collection, reference owned by the caller) by its Restrict result
    // when a filter is set; FALSE when the user cancelled.
    BOOL ApplyOutlookFilter(IDispatch** items);
    void CreateFolderItem(CString& entryId, IDispatch* items, COutlookItemWrapper& item, const VARIANT& storeId,
                          LPCTSTR formClass);
    // CreateFolderItem for a row's item: the item carries the row's key from its first save on.
    void CreateKeyedFolderItem(CString& entryId, IDispatch* items, COutlookItemWrapper& item, const VARIANT& storeId,
                               LPCTSTR formClass, const CStringArray& keyNames, const CStringArray& keyValues);

private:
    // One row of a Load all: S_OK goes on with the next row, any other result ends the run
    // (already reported; E_ABORT for a cancel).
    HRESULT LoadAllRow(struct CLoadAllRun& run);
    // The items that won a conflict of the load stored, its rows' query closed: S_OK, or E_ABORT
    // after a cancel; a failed store is the run's failure (kept in the run).
    HRESULT StoreConflictWinners(struct CLoadAllRun& run, const CStringArray& entryIds);
    // The scanned item of the key texts marked as met by a row (an item that could not be read).
    void KeepScannedItem(CPrimKeyArray& keys, const CString& names, const CString& values);
    HRESULT LoadRowIntoFoundItem(struct CLoadAllRun& run, const CString& entryId, const CStringArray& names,
                                 const CStringArray& values);
    HRESULT LoadRowIntoNewItem(struct CLoadAllRun& run, const CStringArray& keyNames, const CStringArray& keyValues,
                               const CStringArray& names, const CStringArray& values);
    // The start of a scan over the rows: progress, status, the delete-all choice (FALSE:
    // cancelled).
    BOOL BeginScan(BOOL noDeleteAll, LONG rows, BOOL& deleteAll);
    BOOL ChooseDeleteAll(BOOL noDeleteAll, LONG rows, BOOL& deleteAll);
    // An item deleted from the folder by the run: out of the key storage, and on the deleted
    // list while the change log is not blocked.
    void ForgetDeletedItem(const CString& entryId);
    // The end of a scan: progress at the end, and after a delete-all the count (FALSE: cancelled).
    BOOL EndScan(CPrimKeyArray& keys, LONG rows, BOOL deleteAll, int deleted);
    // FALSE when the item is private under the no-private option (warned; E_ABORT in hr on a cancel).
    BOOL IsScannedItemKept(IDispatch* item, HRESULT& hr);
    // The row's key a new item carries from its creation on (on the item itself, before its
    // first save), so that no saved item of a row exists without its key.
    void GiveNewItemItsKey(COutlookItemWrapper& item);
    // Sends a loaded item (after insert or update); FALSE when the run is cancelled.
    BOOL SendLoadedItem(COutlookItemWrapper& item, BOOL inserted);
    CStringArray m_newItemKeyNames;
    CStringArray m_newItemKeyValues;

public:

    // ---- runs: database changes and per-item loads (dbchanges.cpp) ---------------------------
    // *cancelled = 1 when the user cancelled.
    void DeleteOutlookItems(CDispatchArray& list, int* cancelled);
    // The folder's form class, the class its new items are made of: its default post class
    // (PR_DEF_POST_MSGCLASS) where that differs from its DefaultMessageClass; empty when the two
    // are equal or the property cannot be read.
    static CString FolderFormClass(MAPIFolder* folder);
    // ShowCheckItDlg with the texts (one line per candidate) and the title: S_OK with the
    // answer's position texts when the user answered yes, S_FALSE when no, E_ABORT when the sink
    // cancelled; any other failure of the event is reported as an error and returned.
    HRESULT AskWhichItems(const CStringArray& texts, UINT titleId, CStringArray& chosen);
    // A position text of the answer read as a number in 0..count-1 (empty reads as 0); FALSE
    // for a text that names no candidate.
    static BOOL ReadChosenPosition(const CString& text, INT_PTR count, INT_PTR& position);
    // The text of a COM error or framework exception caught while one item was handled (the
    // exception is deleted).
    static CString CaughtErrorText(const _com_error& error);
    static CString CaughtErrorText(CException* exception);
    // An optional array argument read into texts: missing (no VARIANT, empty, null or omitted)
    // gives none; FALSE for anything that is not an array of texts.
    static BOOL ReadOptionalTexts(VARIANT* variant, CStringArray& texts);
    // Whether the names are the key columns (TAB list): each once, in any order, without regard
    // to case.
    static BOOL AreKeyColumns(const CStringArray& names, const CString& keyColumns);
    // Whether the row of a key is in the table (under the link's filter, or anywhere in it with
    // wholeTable): 1 found, 0 definitely not found, -1 the look-up failed (reported as an error
    // naming the key).
    int ProbeRowByKey(const CStringArray& names, const CStringArray& values, const CString& keyText,
                      BOOL wholeTable = FALSE);
    // Before a listed item is deleted, when the link extracts attachments to files and deletes
    // extracted files: the attachment rows of the item's key and their extracted files, counted;
    // only when the key names every key column and its row is gone from the whole table (a row
    // outside the filter keeps its attachments). FALSE when the run is to stop.
    BOOL DeleteItemAttachmentRows(COutlookItemWrapper& item, int& filesDeleted, int& readOnlyFiles);
    // One key of LoadDBChanges: its item loaded, created, or put on the delete list; S_FALSE for
    // a key whose value count does not fit the key format (reported, nothing touched).
    HRESULT LoadChangedKey(const CString& keyText, BOOL deleted, const CStringArray& names, CPrimKeyArray& keys,
                           MAPIFolder* folder, CDispatchArray& deleteList, const VARIANT& storeId,
                           const CString& formClass);

    // ---- runs: new keys (newkeys.cpp) ----------------------------------------------------------
    // markerKind 0: statements without "[AUTO INCREMENT]", 1: with it. Always TRUE. keyMissing
    // (when given) becomes 1 when the statement of a key column gave no value (no row, NULL or
    // an empty text) and 2 when one failed; it is never lowered.
    BOOL GenerateNewKeys(CStringArray& names, CStringArray& values, CStringArray& nonKeyNames,
                         CStringArray& nonKeyValues, BOOL skipKeyColumns, int markerKind, int* markerFound,
                         int* keyMissing = nullptr);
    // Whether a key column of the record has no value (after its new values were set, before the
    // insert, or after it when `inserted`): such a row could not be found again by the item.
    // Reports the item with the columns as an error; `goOn` is FALSE when that report was
    // cancelled.
    BOOL RefuseRowWithoutKey(COutlookItemWrapper& item, BOOL inserted, BOOL& goOn);

    // ---- runs: one item into a record (storeitem.cpp) ----------------------------------------
    // Borrows the item (holds a reference of its own while it works), unlike LoadRecordIntoItem.
    HRESULT StoreItem(IDispatch* item, BOOL skipConflictCheck);
    struct CSavedItemKey;
    // Finds the item's row (its stored key, a meeting copy's key, else its key fields) and sets
    // the record's key values. The key the item held as it was read is copied into `heldKey`
    // when given (held FALSE when none could be read).
    HRESULT LocateRecord(COutlookItemWrapper& item, BOOL& found, int& state, BOOL& hasKeyValues,
                         BOOL& storeMeetingCopy, CSavedItemKey* heldKey = nullptr);
    // Whether the current row of the connection's record (found by key, or read by a query)
    // holds the item's linked values, the modification time aside (a binary column never
    // counts as holding them). The record is left as it was.
    BOOL RowHoldsItemValues(itemhold::CDBConnection& connection, COutlookItemWrapper& item);
    BOOL FindMeetingKeyCopy(CString& names, CString& values, COutlookItemWrapper& item, BOOL& storeMeetingCopy);
    // FALSE only when the user cancelled; skip set when the item is to be ignored; the wrapper
    // may be moved to the recurrence master.
    BOOL CheckRecurrence(COutlookItemWrapper& item, CMapStringToString& recurrenceMap, BOOL& skip);
    HRESULT ApplyAfterSaveAction(COutlookItemWrapper& item);
    BOOL StoreItemAttachments(COutlookItemWrapper& item, itemhold::CDBConnection& connection);
    // Before a row is inserted with key values known already (generated by plain new-value
    // statements), they become the item's key, so that a store repeated after a crash between
    // the insert and the key write finds the row instead of inserting it again. The key the
    // item held is kept in `saved` for RestoreItemKey. FALSE when there was nothing to write.
    struct CSavedItemKey {
        BOOL held = FALSE;
        BOOL notStored = FALSE;  // the key carried the mark "not stored yet"
        CString names;
        CString values;
    };
    BOOL WriteKeyBeforeInsert(COutlookItemWrapper& item, CSavedItemKey& saved);
    // The row WriteKeyBeforeInsert wrote the key for is inserted: the key loses its mark "not
    // stored yet" (a failure is left to the key write that follows). With mayWait the save
    // may wait in m_heldConfirmation (the caller writes nothing more to the item).
    void ConfirmInsertedKey(COutlookItemWrapper& item, BOOL mayWait = FALSE);
    // The confirmation waiting in m_heldConfirmation saved now (a failure leaves the key
    // marked, which the next run confirms).
    void SaveHeldConfirmation();
    // Puts back the key WriteKeyBeforeInsert replaced (the row was not inserted after all); an
    // item that held none has its key taken off (DropItemKey), never a key of empty texts.
    void RestoreItemKey(COutlookItemWrapper& item, const CSavedItemKey& saved);
    // The insert of a new row whose values "[AUTO INCREMENT]" statements read after it (a key
    // the database assigns), kept in a transaction of the record's connection until its item
    // holds the key, so that a run stopped before that leaves no row behind (newkeys.cpp).
    // - Begin: before the insert; FALSE when no transaction was begun (the connection is in
    //   one already, or refuses it): the insert then commits at once.
    // - Commit: once the statements gave the key: the key goes onto the item (or into the key
    //   file's journal) marked "not stored yet" unless it is there already (keyWrittenBefore,
    //   `saved` as WriteKeyBeforeInsert left it), then the insert is committed; the caller's
    //   key write (ConfirmInsertedKey) drops the mark. A failure is reported and returned, and
    //   the insert abandoned.
    // - Abandon (and the destructor of an insert left uncommitted): the insert is rolled back
    //   and a key written for it taken back, so that no item keeps a key the database may give
    //   to another row.
    class CAutoKeyInsert {
    public:
        CAutoKeyInsert(CItemhold& owner, COutlookItemWrapper& item, CSavedItemKey& saved, BOOL keyWrittenBefore)
            : m_owner(owner), m_item(item), m_saved(saved), m_keyWritten(keyWrittenBefore) {}
        ~CAutoKeyInsert() { Abandon(); }
        CAutoKeyInsert(const CAutoKeyInsert&) = delete;
        CAutoKeyInsert& operator=(const CAutoKeyInsert&) = delete;
        BOOL Begin();
        BOOL IsOpen() const { return m_transaction.m_open; }
        HRESULT Commit();
        void Abandon();

    private:
        CItemhold& m_owner;
        COutlookItemWrapper& m_item;
        CSavedItemKey& m_saved;
        BOOL m_keyWritten;
        CDBTransaction m_transaction{nullptr};
    };
    // An existing row that the store left unchanged (the item already had its values) is the
    // item's row all the same: the row's key goes onto the item (key file or item properties)
    // unless the item holds it already, so that the next Load all finds the item instead of
    // making another one for the row. The failure of the key write, else S_OK.
    // `heldKey`, when given, is the key LocateRecord read from the item; the caller makes sure
    // that nothing wrote the item's key since, and the key is not read again.
    HRESULT KeepRowKeyOnItem(COutlookItemWrapper& item, BOOL meetingCopy, const CSavedItemKey* heldKey = nullptr);
    // The error naming the item whose handling a COM error or framework exception ended (after
    // its collected warnings, withWarnings); an error raised while they are reported is passed
    // over, as the failure itself is reported next.
    void NameFailedItem(COutlookItemWrapper& item, BOOL withWarnings);

    // ---- runs: Store all and the delete-all pass (storeall.cpp) ------------------------------
    HRESULT StoreAll(MAPIFolder* folder);
    HRESULT DeleteAllRecords(MAPIFolder* folder, BOOL& deleted);
    // The outcomes counted by one Store all.
    struct CStoreCounts {
        int updated = 0;
        int inserted = 0;
        int unchanged = 0;
        int conflicts = 0;
        int failed = 0;
    };
    // One item of the Store all walk (the 1-based index of the rows or of the Items
    // collection): the result of its last record operation; stop set when the walk ends at
    // once, without its summary (a cancel, a failed look-up, a failed after-save step).
    HRESULT StoreAllItem(COutlookItemWrapper& item, itemhold::CMAPIItems* rows, IDispatch* items, LONG index,
                         CMapStringToString& recurrence, CStoreCounts& counts, CStringArray* trace, BOOL& stop);
    // A key as one text: names and values, each TAB-joined.
    static CString StoredKeyText(const CStringArray& names, const CStringArray& values);

    // ---- runs: per-item store and record deletes (saveperitem.cpp) ---------------------------
    // A deleted item's key: key names and values (TAB lists) and the display text.
    using CPrimKeyCacheArray = CArray<CPrimKeyCache, const CPrimKeyCache&>;
    // 0 (keys chosen), S_FALSE (the user answered no: nothing to delete) or E_ABORT.
    HRESULT CollectDeletedKeys(const CStringArray& deletedEntryIds, const VARIANT& storeId, CPrimKeyCacheArray& keys);
    // 0 key found, 1 skip the item, or E_ABORT.
    HRESULT GetDeletedItemKey(const CString& entryId, const VARIANT& storeId, CPrimKeyCache& key);
    HRESULT DeleteItemRecord(const CPrimKeyCache& key, BOOL& deleted);
    // The meeting re-insert check of a deleted item's key: 1 (warned, skip), E_ABORT, or 0 (not
    // a re-inserted meeting).
    HRESULT CheckReinsertedMeeting(const CString& names, const CString& values, const CString& text);

    // ---- state ----------------------------------------------------------------------------
    // Starts a run: message level, counters, cancelled flag, run start time, connected flag.
    void StartRun(int messageLevel);
    BOOL GetOption(ItemholdOption option) const { return m_options[option]; }
    int GetMessageLevel() const { return m_messageLevel; }
    void SetMessageLevel(int level) { m_messageLevel = level; }
    int GetErrorCount() const { return m_errorCount; }
    BOOL IsCancelled() const { return m_cancelled; }
    BOOL IsConnected() const { return m_connected; }
    itemhold::CDBConnection& GetConnection() { return m_connection; }
    CDB_FieldLinkArray& GetFieldLinks() { return m_fieldLinks; }
    CKeyStorage& GetKeyStorage() { return m_keyStorage; }
    const CString& GetWhereFilter() const { return m_whereFilter; }
    BOOL IgnoreWhereForUpdates() const { return m_ignoreWhereForUpdates; }
    BOOL IgnoreWhereForDeletes() const { return m_ignoreWhereForDeletes; }
    const CString& GetOutlookFilter() const { return m_outlookFilter; }

    // Options of the after-save actions (set from the folder link by the connection).
    BOOL m_deleteAfterSave = FALSE;
    CString m_moveAfterSaveFolderPath;
    IDispatch* m_pMoveAfterSaveFolder = nullptr;

private:
    // Runs a method's body; a COM error or framework exception it raises is reported and its
    // HRESULT returned, so that nothing crosses the COM boundary.
    HRESULT Guarded(const std::function<HRESULT()>& body);
    void ReleaseSessionObjects();
    // Connect from the folder on (a COM error raised here is reported by the caller).
    HRESULT ConnectSteps(IDispatch* pMapiFolder, const CString& entryId, CString dataSource, const CString& table,
                         CString login, CString password, const CString& section);
    void CloseAfterFailedConnect();

    CMAPIInitWithSession m_mapi;
    CTime m_runStart;
    CTime m_runEnd;
    int m_processedCount = 0;
    int m_connected = 0;
    int m_errorCount = 0;
    int m_cancelled = 0;
    CDB_FieldLinkArray m_fieldLinks;
    itemhold::CDBConnection m_connection;
    CKeyStorage m_keyStorage;
    BOOL m_options[kSettingsCount] = {};
    CMapStringToString m_meetingKeys;
    // The keys (StoredKeyText) of the rows the running Store all inserted: a stored key naming
    // one of them is stale (its row did not exist when the run began; the key was given anew).
    // Kept packed: a run that inserts a whole folder adds one per item.
    CKeyTextSet m_runInsertedKeys;
    // The running Store all's confirmation of a new row's key (the mark "not stored yet" taken
    // off) that waits to be saved with the next item's key in one store transaction (null
    // outside Store all). It is saved before the next row write, whatever comes first, and at
    // the end of the walk: a run killed meanwhile leaves the item's key marked with its row
    // written, as one killed right after the insert.
    COutlookItemWrapper* m_heldConfirmation = nullptr;
    // The items of the last folder scan whose key is not stored yet (by entry id).
    CMapStringToString m_notStoredItems;
    // The running Store all's column names and values of the item in hand, read into the same
    // arrays item after item so that their texts' room serves again (one run at a time).
    CStringArray m_storeColumns, m_storeValues;
    CMapStringToString m_openItems;
    BOOL m_submitAfterInsert = FALSE;
    BOOL m_submitAfterUpdate = FALSE;
    BOOL m_changeLogBlocked = FALSE;
    CString m_whereFilter;
    BOOL m_ignoreWhereForUpdates = FALSE;
    BOOL m_ignoreWhereForDeletes = FALSE;
    CString m_outlookFilter;
    CStringArray m_searchColumns;
    BOOL m_useWildcard = TRUE;
    int m_messageLevel = 0;
    int m_modificationTimeIndex = -1;
    // The items that won a conflict of Load all, stored once its rows' query is closed.
    CStringArray* m_deferredStores = nullptr;
    int m_useLastModificationTime = 0;
    int m_ignoreEqualTimes = 0;
    int m_conflictResolution = 0;
    ULONG m_keyNamesTag = 0;
    ULONG m_keyValuesTag = 0;
    // What the runs changed, added and deleted in Outlook (GetChanges), kept compactly: a run
    // over a large folder adds an entry id per item to one or two of them.
    CEntryIdList m_changedEntryIds;
    CEntryIdList m_addedEntryIds;
    CEntryIdList m_deletedEntryIds;
    // The time of each item's last save while the change log runs (GetChangeStamps).
    CWriteStamps m_writeStamps;
};

}  // namespace itemhold
