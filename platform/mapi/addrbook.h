// The address book interface (IAddrBook) and the hook through which a session gets one.
//
// IMAPISession::OpenAddressBook asks the installed factory for an address book; without
// one it gives a minimal book whose CreateOneOff builds one-off entry ids
// (orv::mapi::MakeOneOffEntryID) and whose other methods answer MAPI_E_NO_SUPPORT.
// A fuller address book (entries, Address with a scriptable picker) installs its factory
// with orv::mapi::SetAddressBookFactory; the factory gets the session and returns a new
// reference.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mapi/mapidefs.h"

struct ADRPARM;  // the picker's parameters; defined by the full address book
typedef ADRPARM* LPADRPARM;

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

// One-off entry id: 4 flag bytes 0, the one-off provider uid, then the display name,
// address type and address as NUL-terminated UTF-8 texts.
ORV_PLATFORM_API std::vector<BYTE> MakeOneOffEntryID(const std::wstring& name, const std::wstring& addrType,
                                                     const std::wstring& address);
// Reads a one-off entry id; false when the bytes are not one.
ORV_PLATFORM_API bool ParseOneOffEntryID(const BYTE* bytes, ULONG cb, std::wstring& name, std::wstring& addrType,
                                         std::wstring& address);
}  // namespace orv::mapi
