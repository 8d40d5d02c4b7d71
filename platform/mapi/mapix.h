// MAPI sessions: MAPIInitialize/MAPIUninitialize, MAPILogonEx and IMAPISession.
//
// - MAPIInitialize counts calls; each needs one MAPIUninitialize. Accepted flags:
//   MAPI_MULTITHREAD_NOTIFICATIONS, MAPI_NO_COINIT, MAPI_NT_SERVICE (others:
//   MAPI_E_UNKNOWN_FLAGS); a version other than MAPI_INIT_VERSION gives MAPI_E_VERSION.
//   Notifications are always delivered on a thread of the store's own.
// - MAPILogonEx opens a session on a profile (see mapi/profile.h for where profiles live).
//   A null or empty profile name, or MAPI_USE_DEFAULT, means the default profile, which is
//   created when it does not exist; a named profile must exist (else MAPI_E_LOGON_FAILED).
//   MAPI_ALLOW_OTHERS makes the new session the shared session of its profile; a logon
//   without MAPI_NEW_SESSION returns the shared session of the profile when there is one
//   (a new reference). Without MAPIInitialize: MAPI_E_NOT_INITIALIZED.
// - IMAPISession: GetMsgStoresTable (one row per store: PR_ENTRYID, PR_DISPLAY_NAME,
//   PR_DEFAULT_STORE, PR_RECORD_KEY, PR_INSTANCE_KEY, PR_MDB_PROVIDER, PR_RESOURCE_FLAGS,
//   PR_OBJECT_TYPE), OpenMsgStore (by the store's entry id), OpenEntry (any entry id of the
//   profile's stores), CompareEntryIDs, OpenAddressBook (mapi/addrbook.h), GetLastError,
//   Logoff (further calls answer MAPI_E_END_OF_SESSION). Methods that are not part of the
//   store answer MAPI_E_NO_SUPPORT.
#pragma once

#include <string>

#include "mapi/addrbook.h"
#include "mapi/mapialloc.h"
#include "mapi/mapidefs.h"

struct MAPIINIT_0 {
    ULONG ulVersion;
    ULONG ulFlags;
};
typedef MAPIINIT_0* LPMAPIINIT_0;
#define MAPI_INIT_VERSION 0
#define MAPI_MULTITHREAD_NOTIFICATIONS ((ULONG)0x00000001)
#define MAPI_NO_COINIT ((ULONG)0x00000008)
#define MAPI_NT_SERVICE ((ULONG)0x00010000)

// MAPILogonEx flags
#define MAPI_LOGON_UI ((ULONG)0x00000001)
#define MAPI_NEW_SESSION ((ULONG)0x00000002)
#define MAPI_ALLOW_OTHERS ((ULONG)0x00000008)
#define MAPI_EXPLICIT_PROFILE ((ULONG)0x00000010)
#define MAPI_EXTENDED ((ULONG)0x00000020)
#define MAPI_USE_DEFAULT ((ULONG)0x00000040)
#define MAPI_FORCE_DOWNLOAD ((ULONG)0x00001000)
#define MAPI_SERVICE_UI_ALWAYS ((ULONG)0x00002000)
#define MAPI_NO_MAIL ((ULONG)0x00008000)
#define MAPI_PASSWORD_UI ((ULONG)0x00020000)
#define MAPI_TIMEOUT_SHORT ((ULONG)0x00100000)
#define MAPI_LOGOFF_SHARED ((ULONG)0x00000001)
#define MAPI_LOGOFF_UI ((ULONG)0x00000002)

struct IMAPISession : public IUnknown {
    STDMETHOD(GetLastError)(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) PURE;
    STDMETHOD(GetMsgStoresTable)(ULONG ulFlags, LPMAPITABLE* lppTable) PURE;
    STDMETHOD(OpenMsgStore)(ULONG_PTR ulUIParam, ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface,
                            ULONG ulFlags, LPMDB* lppMDB) PURE;
    STDMETHOD(OpenAddressBook)(ULONG_PTR ulUIParam, LPCIID lpInterface, ULONG ulFlags, LPADRBOOK* lppAdrBook) PURE;
    STDMETHOD(OpenProfileSection)(LPMAPIUID lpUID, LPCIID lpInterface, ULONG ulFlags, LPUNKNOWN* lppProfSect) PURE;
    STDMETHOD(GetStatusTable)(ULONG ulFlags, LPMAPITABLE* lppTable) PURE;
    STDMETHOD(OpenEntry)(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                         ULONG* lpulObjType, LPUNKNOWN* lppUnk) PURE;
    STDMETHOD(CompareEntryIDs)(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2,
                               ULONG ulFlags, ULONG* lpulResult) PURE;
    STDMETHOD(Advise)(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink,
                      ULONG_PTR* lpulConnection) PURE;
    STDMETHOD(Unadvise)(ULONG_PTR ulConnection) PURE;
    STDMETHOD(QueryIdentity)(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) PURE;
    STDMETHOD(Logoff)(ULONG_PTR ulUIParam, ULONG ulFlags, ULONG ulReserved) PURE;
    STDMETHOD(SetDefaultStore)(ULONG ulFlags, ULONG cbEntryID, LPENTRYID lpEntryID) PURE;
};
ORV_DECLARE_IID(IMAPISession, "00020300-0000-0000-C000-000000000046");
typedef IMAPISession* LPMAPISESSION;

ORV_PLATFORM_API HRESULT MAPIInitialize(LPVOID lpMapiInit);
ORV_PLATFORM_API void MAPIUninitialize();
// Extension of this platform for an object model over its stores: whether `message`, a saved
// message opened from a folder or by entry id, still shows what the store holds, that is no
// change was saved to its profile in this process since the message was read or last saved
// itself (changes saved by other processes are seen when it is opened again). False for any
// other object.
ORV_PLATFORM_API bool MessageStillCurrent(IMessage* message);
// Extension of this platform: saves the messages (each as SaveChanges with `flags`) in one
// transaction of their profile's file, so that the store holds all of their changes or none,
// and pays for one commit. The messages must be distinct messages of folders of one profile
// (opened or created through this platform's stores), else MAPI_E_INVALID_PARAMETER and
// nothing is saved. When a save of the group fails, none is stored, each message stays as it
// was before the call (its changes unsaved), and that save's error is returned (the message's
// GetLastError tells it). S_OK for no messages.
ORV_PLATFORM_API HRESULT SaveMessagesTogether(IMessage* const* messages, ULONG count, ULONG flags);
// Extension of this platform: the profile a logon by this name opens (the name itself, or the
// process's default profile for an empty name).
ORV_PLATFORM_API std::string MAPIProfileNameOf(const std::string& name);
ORV_PLATFORM_API HRESULT MAPILogonEx(ULONG_PTR ulUIParam, LPTSTR lpszProfileName, LPTSTR lpszPassword, ULONG ulFlags,
                                     LPMAPISESSION* lppSession);

// Notification delivery: the store hands every notification to its sinks on a thread of its
// own. HrDispatchNotifications returns once every notification of the changes saved so far
// (by this process, and those of other processes its stores have seen) has been handed to
// the sinks advised in this process; a sink that takes long makes it wait as long. Called
// on the notification thread itself (from a sink) it returns at once, as waiting there would
// wait for itself. Flags other than 0: MAPI_E_UNKNOWN_FLAGS; without MAPIInitialize:
// MAPI_E_NOT_INITIALIZED. MAPI32 exports it by name.
ORV_PLATFORM_API HRESULT HrDispatchNotifications(ULONG ulFlags);
