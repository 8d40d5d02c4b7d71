// The mail client's object model over the emulated message store.
//
// The objects (application, namespace, folders, items and their collections) are IDispatch
// objects answering the documented DISPIDs and names of the object model; the same items are
// reached through Extended MAPI (platform/mapi), and every call reads and writes the store:
// nothing is kept here that another session could change, except the open message of an
// item object, which keeps its unsaved changes until Save (SaveChanges of the store, so a
// save after another session saved the same item answers the store's conflict).
//
// - The application object is made by CreateApplication (profile name; empty: the default
//   profile of the process, see mapi/mapitest.h) or, once RegisterApplicationClass has run,
//   through CoCreateInstance(CLSID_OutlookApplication) or the ProgID "Outlook.Application",
//   and GetActiveObject while one is running.
// - Properties of items follow one table (olfields.h): a DISPID below 0x8000 that is a MAPI
//   property id reads and writes that property, DISPIDs from 0x8000 named properties of the
//   item type's property set; the message class follows the item type.
// - Failures: late-bound calls answer DISP_E_EXCEPTION with an EXCEPINFO whose source and
//   description are set (scode: the failure); a wrong argument type DISP_E_TYPEMISMATCH, a
//   wrong number of arguments DISP_E_BADPARAMCOUNT, an unknown DISPID DISP_E_MEMBERNOTFOUND.
//   Typed calls (olinterfaces.h) answer the failure's HRESULT and leave IErrorInfo with the
//   thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "com/automation.h"
#include "mapi/mapidefs.h"
#include "win/window.h"

// Class id of the application object (the documented value) and its ProgID.
ORV_DEFINE_GUID(CLSID_OutlookApplication, "0006F03A-0000-0000-C000-000000000046");
inline constexpr const wchar_t* kOutlookProgId = L"Outlook.Application";

// Interface ids the objects answer in QueryInterface (documented values).
ORV_DEFINE_GUID(IID__Application, "00063001-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__NameSpace, "00063002-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__Explorer, "00063003-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__Inspector, "00063005-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID_MAPIFolder, "00063006-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__Inspectors, "00063008-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__ContactItem, "00063021-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__DistListItem, "00063081-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__JournalItem, "00063022-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__NoteItem, "00063025-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__PostItem, "00063024-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__MeetingItem, "00063062-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__AppointmentItem, "00063033-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__MailItem, "00063034-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__TaskItem, "00063035-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__Folders, "00063040-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__Items, "00063041-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID_Recipient, "00063045-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID_Recipients, "0006303B-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID_Attachments, "0006303C-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID_RecurrencePattern, "00063044-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID_UserProperties, "0006303D-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID_UserProperty, "00063042-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID_ItemProperties, "000630A8-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID_ItemProperty, "000630A9-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID_AddressEntry, "0006304B-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID_PropertyAccessor, "0006302D-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID_UserDefinedProperties, "000610DB-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__Store, "000630C7-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID_Accounts, "000630C4-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__Account, "000630C5-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__Selection, "00063087-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(IID__Explorers, "0006300A-0000-0000-C000-000000000046");
// The event interfaces (dispinterfaces) of the application, the Explorers collection and an
// explorer, found through IConnectionPointContainer on those objects.
ORV_DEFINE_GUID(DIID_ApplicationEvents, "0006304E-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(DIID_ExplorersEvents, "00063078-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(DIID_ExplorerEvents, "0006304F-0000-0000-C000-000000000046");

namespace orv::outlook {

// OlItemType
enum ItemType : LONG {
    olMailItem = 0, olAppointmentItem = 1, olContactItem = 2, olTaskItem = 3, olJournalItem = 4, olNoteItem = 5,
    olPostItem = 6, olDistributionListItem = 7,
    // not an OlItemType: a meeting request (message class IPM.Schedule.Meeting.Request)
    kMeetingRequestItem = 8
};
// OlDefaultFolders
enum DefaultFolder : LONG {
    olFolderDeletedItems = 3, olFolderOutbox = 4, olFolderSentMail = 5, olFolderInbox = 6, olFolderCalendar = 9,
    olFolderContacts = 10, olFolderJournal = 11, olFolderNotes = 12, olFolderTasks = 13, olFolderDrafts = 16
};
// OlExchangeStoreType
enum ExchangeStoreType : LONG {
    olPrimaryExchangeMailbox = 0, olExchangeMailbox = 1, olExchangePublicFolder = 2, olNotExchange = 3,
    olAdditionalExchangeMailbox = 4
};

// The message class of an item type ("IPM.Note", "IPM.Contact", ...), and the item type of
// a message class (by its first part; unknown classes are mail).
const wchar_t* MessageClassOf(LONG itemType);
LONG ItemTypeOfClass(const std::wstring& messageClass);

// Makes an application object on a profile (logs on when first asked for its session).
ORV_PLATFORM_API HRESULT CreateApplication(const std::string& profile, IDispatch** app);

// Registers the application class in this process: its class object for CoCreateInstance
// (by class id and by the ProgID, whose keys it writes under HKEY_CLASSES_ROOT), on the given
// profile (empty: the default profile). Revoke with RevokeApplicationClass.
ORV_PLATFORM_API HRESULT RegisterApplicationClass(const std::string& profile);
ORV_PLATFORM_API void RevokeApplicationClass();
// Puts an application object into the running-object table (GetActiveObject); answers the
// registration number for RevokeActiveObject.
ORV_PLATFORM_API HRESULT RegisterRunningApplication(IDispatch* app, DWORD* registration);

// An explorer's command bars (Explorer.CommandBars): made by the provider that the add-in host
// sets on the application, once per explorer, which holds them until it closes; without a
// provider the member is not found, and a provider's failure is the member's.
using CommandBarsProvider = std::function<HRESULT(IDispatch* app, IDispatch** bars)>;
ORV_PLATFORM_API HRESULT SetCommandBarsProvider(IDispatch* app, CommandBarsProvider provider);

// DISPIDs of the events. ApplicationEvents: Startup, Quit. ExplorersEvents: NewExplorer
// (Explorer). ExplorerEvents: Activate, FolderSwitch, BeforeFolderSwitch (NewFolder, Cancel as
// VT_BOOL|VT_BYREF), ViewSwitch, BeforeViewSwitch, Deactivate, SelectionChange, Close.
enum EventId : DISPID {
    kEventStartup = 0xF006, kEventQuit = 0xF007,
    kEventNewExplorer = 0xF001,
    kEventActivate = 0xF001, kEventFolderSwitch = 0xF002, kEventBeforeFolderSwitch = 0xF003,
    kEventViewSwitch = 0xF004, kEventBeforeViewSwitch = 0xF005, kEventDeactivate = 0xF006,
    kEventSelectionChange = 0xF007, kEventClose = 0xF008
};
// The window class of an explorer's (headless) top-level window.
inline constexpr const wchar_t* kExplorerWindowClass = L"rctrl_renwnd32";

namespace test {
// Explorers. Each explorer has its own current folder (empty: the Inbox of the default store)
// and selection, a top-level window of class kExplorerWindowClass titled after its folder, and
// the ExplorerEvents connection point. The first explorer is opened when first asked for
// (ActiveExplorer, Explorers, SetSelection) unless one was opened before; once every explorer
// is closed, ActiveExplorer answers nothing.
// OpenExplorer: a new explorer on `folder` (null: the Inbox); NewExplorer reaches the sinks of
// the Explorers collection, then it is activated. Activating fires Deactivate on the explorer
// that was active, then Activate; ActiveExplorer and ActiveWindow follow. Closing fires Close,
// takes the explorer out of the collection and destroys its window; when it was active, the
// explorer opened last becomes active (Activate). SwitchFolder fires BeforeFolderSwitch (a sink
// that sets Cancel keeps the folder: S_FALSE), then FolderSwitch and SelectionChange (the
// selection is emptied). SelectItems sets the selection and fires SelectionChange.
ORV_PLATFORM_API HRESULT OpenExplorer(IDispatch* app, IDispatch* folder, IDispatch** explorer);
ORV_PLATFORM_API HRESULT ActivateExplorer(IDispatch* explorer);
ORV_PLATFORM_API HRESULT CloseExplorer(IDispatch* explorer);
ORV_PLATFORM_API HRESULT SwitchFolder(IDispatch* explorer, IDispatch* folder);
ORV_PLATFORM_API HRESULT SelectItems(IDispatch* explorer, const std::vector<IDispatch*>& items);
ORV_PLATFORM_API HWND ExplorerWindow(IDispatch* explorer);
// The application's events: Startup; Quit (unless `fast`, every explorer is closed first, the
// last opened first). Application.Quit runs the quit handler when one is set (the add-in host
// sets its quit sequence), else RaiseQuit(app, false).
ORV_PLATFORM_API HRESULT RaiseStartup(IDispatch* app);
ORV_PLATFORM_API HRESULT RaiseQuit(IDispatch* app, bool fast);
ORV_PLATFORM_API HRESULT SetQuitHandler(IDispatch* app, std::function<void()> handler);
// Reports of sinks that failed or threw while an event was fired (taken out).
ORV_PLATFORM_API std::vector<std::wstring> TakeSinkFaults(IDispatch* app);

// Accounts of the profile (NameSpace.Accounts) and the current user's name
// (NameSpace.CurrentUser). Without them: one account named after the default store, and the
// default store's name.
struct AccountInfo {
    std::wstring userName;
    std::wstring displayName;
    std::wstring smtpAddress;
};
ORV_PLATFORM_API HRESULT SetAccounts(IDispatch* app, const std::vector<AccountInfo>& accounts);
ORV_PLATFORM_API HRESULT SetCurrentUser(IDispatch* app, const std::wstring& name);

// Settings of one application object (the object made by CreateApplication).
ORV_PLATFORM_API HRESULT SetVersion(IDispatch* app, const std::wstring& version);
ORV_PLATFORM_API HRESULT SetExchangeConnectionMode(IDispatch* app, LONG mode);
ORV_PLATFORM_API HRESULT SetOffline(IDispatch* app, bool offline);
// The ExchangeStoreType of the profile's default store (default olNotExchange). Every store
// answers its own type: the one SetStoreExchangeType gave it; else a public store (support
// mask STORE_PUBLIC_FOLDERS) olExchangePublicFolder; the default store this type; a further
// mailbox store beside an Exchange mailbox (olPrimaryExchangeMailbox) olExchangeMailbox (a
// shared or delegated mailbox), beside any other olNotExchange (a data file).
ORV_PLATFORM_API HRESULT SetExchangeStoreType(IDispatch* app, LONG type);
ORV_PLATFORM_API HRESULT SetStoreExchangeType(IDispatch* app, const std::vector<BYTE>& storeEntryId, LONG type);
// The next call of the named member (e.g. L"Save", L"GetItemFromID") on any object of the
// application fails once with `hr` (a COM error with a description).
ORV_PLATFORM_API HRESULT FailNextCall(IDispatch* app, const std::wstring& member, HRESULT hr);
// The next failure set up by FailNextCall answers its late-bound caller with an EXCEPINFO
// without source and description and with pfnDeferredFillIn set: called on the same thread,
// it fills both texts (as an immediate answer would) and returns S_OK.
ORV_PLATFORM_API HRESULT DeferNextFailureTexts(IDispatch* app);
// PickFolder answers the folder this hook gives (null: the user cancelled).
using PickFolderHook = std::function<IDispatch*()>;
ORV_PLATFORM_API HRESULT SetPickFolderHook(IDispatch* app, PickFolderHook hook);
// The current selection of the active explorer (items of the object model); SelectionChange.
ORV_PLATFORM_API HRESULT SetSelection(IDispatch* app, const std::vector<IDispatch*>& items);
// Opens an inspector on an item (Application.Inspectors).
ORV_PLATFORM_API HRESULT OpenInspector(IDispatch* app, IDispatch* item);

// Quick building: a folder below `parent` (a MAPIFolder) of the given default item type,
// and an item of `type` in a folder with property values by name (Subject, Email1Address...).
struct FieldValue {
    std::wstring name;
    VARIANT value;  // borrowed
};
ORV_PLATFORM_API HRESULT AddFolder(IDispatch* parent, const std::wstring& name, LONG itemType, IDispatch** folder);
ORV_PLATFORM_API HRESULT AddItem(IDispatch* folder, LONG itemType, const std::vector<FieldValue>& values,
                                 IDispatch** item);
}  // namespace test

}  // namespace orv::outlook
