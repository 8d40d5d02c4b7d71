// The address book (IAddrBook), its dialog as a scriptable hook, and the hook through which
// a session gets a fuller book.
//
// IMAPISession::OpenAddressBook asks the installed factory for an address book; without
// one it gives the platform's own book:
// - CreateOneOff builds one-off entry ids (orv::mapi::MakeOneOffEntryID).
// - OpenEntry of a one-off entry id gives a read-only mail user (IMailUser, MAPI_MAILUSER)
//   answering PR_ENTRYID, PR_DISPLAY_NAME, PR_ADDRTYPE, PR_EMAIL_ADDRESS and PR_OBJECT_TYPE;
//   any other entry id gives MAPI_E_UNKNOWN_ENTRYID, a truncated one MAPI_E_INVALID_ENTRYID.
// - Address shows the address-book dialog: there is no screen, so the installed dialog hook
//   (orv::mapi::SetAddressDialogHook) answers in place of the user; without a hook the
//   dialog counts as cancelled (MAPI_E_USER_CANCEL). The hook gets the parent window, the
//   flags, the caption and the titles of the recipient wells (8-bit texts read as UTF-8
//   unless ADRPARM's flags hold MAPI_UNICODE) and fills the chosen entries, each for one
//   well. On S_OK, *lppAdrList (any list it held is freed with FreePadrlist) becomes a new
//   list with one entry per choice: PR_DISPLAY_NAME, PR_EMAIL_ADDRESS (only when the choice
//   has one), PR_ADDRTYPE (8-bit or, with MAPI_UNICODE, wide texts), PR_ENTRYID (one-off),
//   PR_RECIPIENT_TYPE (the well's entry of lpulDestComps, else MAPI_TO, MAPI_CC, MAPI_BCC by
//   well) and PR_OBJECT_TYPE. With no wells (cDestFields 0) the list is left alone. A
//   failure of the hook is the answer of Address and leaves the list alone. Modeless
//   dialogs (DIALOG_SDI) answer MAPI_E_NO_SUPPORT.
// - The other methods answer MAPI_E_NO_SUPPORT.
// A fuller address book installs its factory with orv::mapi::SetAddressBookFactory; the
// factory gets the session and returns a new reference.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mapi/mapidefs.h"

typedef BOOL (*LPFNABSDI)(ULONG_PTR ulUIParam, LPVOID lpvmsg);
typedef void (*LPFNDISMISS)(ULONG_PTR ulUIParam, LPVOID lpvContext);
typedef void (*LPFNBUTTON)(ULONG_PTR ulUIParam, LPVOID lpvContext, ULONG cbEntryID, LPENTRYID lpSelection,
                           ULONG ulFlags);

// Parameters of the address-book dialog.
struct ADRPARM {
    ULONG cbABContEntryID;
    LPENTRYID lpABContEntryID;
    ULONG ulFlags;
    LPVOID lpReserved;
    ULONG ulHelpContext;
    LPTSTR lpszHelpFileName;
    LPFNABSDI lpfnABSDI;
    LPFNDISMISS lpfnDismiss;
    LPVOID lpvDismissContext;
    LPTSTR lpszCaption;
    LPTSTR lpszNewEntryTitle;
    LPTSTR lpszDestWellsTitle;
    ULONG cDestFields;
    ULONG nDestFieldFocus;
    LPTSTR* lppszDestTitles;
    ULONG* lpulDestComps;
    LPSRestriction lpContRestriction;
    LPSRestriction lpHierRestriction;
};
typedef ADRPARM* LPADRPARM;

#define DIALOG_MODAL ((ULONG)0x00000001)
#define DIALOG_SDI ((ULONG)0x00000002)
#define DIALOG_OPTIONS ((ULONG)0x00000004)
#define ADDRESS_ONE ((ULONG)0x00000008)
#define AB_SELECTONLY ((ULONG)0x00000010)
#define AB_RESOLVE ((ULONG)0x00000020)

struct IMailUser : public IMAPIProp {};
ORV_DECLARE_IID(IMailUser, "0002030A-0000-0000-C000-000000000046");
typedef IMailUser* LPMAILUSER;

struct IAddrBook : public IMAPIProp {
    STDMETHOD(OpenEntry)(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                         ULONG* lpulObjType, LPUNKNOWN* lppUnk) PURE;
    STDMETHOD(CompareEntryIDs)(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2,
                               ULONG ulFlags, ULONG* lpulResult) PURE;
    STDMETHOD(Advise)(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink,
                      ULONG_PTR* lpulConnection) PURE;
    STDMETHOD(Unadvise)(ULONG_PTR ulConnection) PURE;
    STDMETHOD(CreateOneOff)(LPTSTR lpszName, LPTSTR lpszAdrType, LPTSTR lpszAddress, ULONG ulFlags,
                            ULONG* lpcbEntryID, LPENTRYID* lppEntryID) PURE;
    STDMETHOD(NewEntry)(ULONG_PTR ulUIParam, ULONG ulFlags, ULONG cbEIDContainer, LPENTRYID lpEIDContainer,
                        ULONG cbEIDNewEntryTpl, LPENTRYID lpEIDNewEntryTpl, ULONG* lpcbEIDNewEntry,
                        LPENTRYID* lppEIDNewEntry) PURE;
    STDMETHOD(ResolveName)(ULONG_PTR ulUIParam, ULONG ulFlags, LPTSTR lpszNewEntryTitle, LPADRLIST lpAdrList) PURE;
    STDMETHOD(Address)(ULONG_PTR* lpulUIParam, LPADRPARM lpAdrParms, LPADRLIST* lppAdrList) PURE;
    STDMETHOD(Details)(ULONG_PTR* lpulUIParam, void* lpfnDismiss, LPVOID lpvDismissContext, ULONG cbEntryID,
                       LPENTRYID lpEntryID, void* lpfButtonCallback, LPVOID lpvButtonContext, LPTSTR lpszButtonText,
                       ULONG ulFlags) PURE;
    STDMETHOD(RecipOptions)(ULONG_PTR ulUIParam, ULONG ulFlags, LPADRENTRY lpRecip) PURE;
    STDMETHOD(QueryDefaultRecipOpt)(LPTSTR lpszAdrType, ULONG ulFlags, ULONG* lpcValues,
                                    LPSPropValue* lppOptions) PURE;
    STDMETHOD(GetPAB)(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) PURE;
    STDMETHOD(SetPAB)(ULONG cbEntryID, LPENTRYID lpEntryID) PURE;
    STDMETHOD(GetDefaultDir)(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) PURE;
    STDMETHOD(SetDefaultDir)(ULONG cbEntryID, LPENTRYID lpEntryID) PURE;
    STDMETHOD(GetSearchPath)(ULONG ulFlags, LPSRowSet* lppSearchPath) PURE;
    STDMETHOD(SetSearchPath)(ULONG ulFlags, LPSRowSet lpSearchPath) PURE;
    STDMETHOD(PrepareRecips)(ULONG ulFlags, LPSPropTagArray lpPropTagArray, LPADRLIST lpRecipList) PURE;
};
ORV_DECLARE_IID(IAddrBook, "00020309-0000-0000-C000-000000000046");
typedef IAddrBook* LPADRBOOK;

#define AB_NO_DIALOG ((ULONG)0x00000001)

struct IMAPISession;

namespace orv::mapi {
using AddressBookFactory = std::function<HRESULT(IMAPISession* session, IAddrBook** book)>;
// Installs (or, with an empty function, removes) the process-wide address-book factory.
ORV_PLATFORM_API void SetAddressBookFactory(AddressBookFactory factory);

// The address-book dialog as the hook sees it, and one entry chosen in it.
struct AddressDialog {
    ULONG_PTR parent = 0;
    ULONG flags = 0;
    std::wstring caption;
    std::vector<std::wstring> wellTitles;  // one per recipient well (empty titles when none given)
};
struct AddressChoice {
    std::wstring displayName;
    std::wstring emailAddress;  // empty: the entry has no e-mail address
    std::wstring addrType = L"SMTP";
    ULONG well = 0;  // index of the recipient well the entry was put into
};
// Answers S_OK with the chosen entries, or the failure Address answers (MAPI_E_USER_CANCEL...).
using AddressDialogHook = std::function<HRESULT(const AddressDialog& dialog, std::vector<AddressChoice>& chosen)>;
// Installs (or, with an empty function, removes) the process-wide dialog hook.
ORV_PLATFORM_API void SetAddressDialogHook(AddressDialogHook hook);

// The directory of the platform's address book (the users of an Exchange organisation):
// process-wide, empty until set. A directory user has a display name, an alias and an SMTP
// address; its Exchange address (addrType "EX") is a distinguished name made of the alias
// ("/o=Orvantis/ou=Directory/cn=Recipients/cn=<alias>") and its entry id is 4 flag bytes 0,
// the directory's provider uid and that address as a NUL-terminated UTF-8 text. OpenEntry of
// it gives a mail user that also answers PR_SMTP_ADDRESS and PR_ACCOUNT.
struct DirectoryUser {
    std::wstring displayName;
    std::wstring alias;
    std::wstring smtpAddress;
};
ORV_PLATFORM_API void SetDirectoryUsers(std::vector<DirectoryUser> users);
ORV_PLATFORM_API std::wstring DirectoryAddressOf(const DirectoryUser& user);
ORV_PLATFORM_API std::vector<BYTE> DirectoryEntryIdOf(const DirectoryUser& user);
// The directory user a text names: its display name, alias, Exchange address or SMTP address
// (any case); false when none does.
ORV_PLATFORM_API bool FindDirectoryUser(const std::wstring& text, DirectoryUser& out);
// The Exchange address a directory entry id names; false when the bytes are not one.
ORV_PLATFORM_API bool ParseDirectoryEntryID(const BYTE* bytes, ULONG cb, std::wstring& address);

// One-off entry id: 4 flag bytes 0, the one-off provider uid, then the display name,
// address type and address as NUL-terminated UTF-8 texts.
ORV_PLATFORM_API std::vector<BYTE> MakeOneOffEntryID(const std::wstring& name, const std::wstring& addrType,
                                                     const std::wstring& address);
// Reads a one-off entry id; false when the bytes are not one.
ORV_PLATFORM_API bool ParseOneOffEntryID(const BYTE* bytes, ULONG cb, std::wstring& name, std::wstring& addrType,
                                         std::wstring& address);
}  // namespace orv::mapi
