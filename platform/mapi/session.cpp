// MAPIInitialize, MAPILogonEx and sessions.
#include <cstring>
#include <mutex>

#include "base/textconv.h"
#include "com/refobject.h"
#include "mapi/mapiguid.h"
#include "mapi/mapitags.h"
#include "mapi/mapix.h"
#include "mapi/objects.h"

namespace orv::mapi {
namespace {
using namespace core;

std::mutex& InitLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}
int g_initCount = 0;

std::map<std::string, IMAPISession*>& SharedSessions() {
    static auto* m = new std::map<std::string, IMAPISession*>;
    return *m;
}

AddressBookFactory& Factory() {
    static auto* f = new AddressBookFactory;
    return *f;
}

class Session final : public orv::com::RefObject<IMAPISession> {
public:
    Session(std::shared_ptr<Profile> profile, std::string name) : m_profile(std::move(profile)), m_name(std::move(name)) {}

    STDMETHODIMP GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR* out) override {
        return MakeMapiError(hr, hr == m_lastHr ? m_lastText : L"", flags, out);
    }
    STDMETHODIMP GetMsgStoresTable(ULONG flags, LPMAPITABLE* out) override {
        if (!out) return MAPI_E_INVALID_PARAMETER;
        if (!m_profile) return MAPI_E_END_OF_SESSION;
        if (flags & ~MAPI_UNICODE) return MAPI_E_UNKNOWN_FLAGS;
        auto profile = m_profile;
        RowLoader loader = [profile]() {
            std::vector<TableRow> rows;
            for (auto& s : profile->Stores()) {
                TableRow r;
                std::vector<BYTE> eid = profile->EntryId(s.guid, kStore, s.id);
                r.props[PROP_ID(PR_ENTRYID)] = MakeBinary(PR_ENTRYID, eid);
                const BYTE* g = reinterpret_cast<const BYTE*>(&s.guid);
                r.props[PROP_ID(PR_RECORD_KEY)] = MakeBinary(PR_RECORD_KEY, std::vector<BYTE>(g, g + 16));
                r.props[PROP_ID(PR_DISPLAY_NAME)] = MakeWString(PR_DISPLAY_NAME_W, s.name);
                r.props[PROP_ID(PR_DEFAULT_STORE)] = MakeBool(PR_DEFAULT_STORE, s.isDefault);
                r.props[PROP_ID(PR_MDB_PROVIDER)] =
                    MakeBinary(PR_MDB_PROVIDER, std::vector<BYTE>(eid.begin() + 4, eid.begin() + 20));
                r.props[PROP_ID(PR_RESOURCE_FLAGS)] = MakeLong(PR_RESOURCE_FLAGS, s.isDefault ? 0x2 : 0);
                r.props[PROP_ID(PR_OBJECT_TYPE)] = MakeLong(PR_OBJECT_TYPE, MAPI_STORE);
                r.instanceKey.assign(g, g + 16);
                r.props[PROP_ID(PR_INSTANCE_KEY)] = MakeBinary(PR_INSTANCE_KEY, r.instanceKey);
                rows.push_back(std::move(r));
            }
            return rows;
        };
        *out = NewTable(profile, 0, loader, nullptr,
                        {PR_ENTRYID, PR_DISPLAY_NAME_W, PR_DEFAULT_STORE, PR_RECORD_KEY, PR_INSTANCE_KEY});
        return S_OK;
    }
    STDMETHODIMP OpenMsgStore(ULONG_PTR, ULONG cb, LPENTRYID eid, LPCIID iid, ULONG flags, LPMDB* out) override {
        if (!out) return MAPI_E_INVALID_PARAMETER;
        *out = nullptr;
        if (!m_profile) return MAPI_E_END_OF_SESSION;
        if (flags & ~(MDB_NO_DIALOG | MAPI_BEST_ACCESS | MDB_WRITE | MDB_TEMPORARY | MDB_NO_MAIL | MAPI_DEFERRED_ERRORS |
                      0x40 /* MDB_ONLINE */ | 0x400 /* MAPI_NO_CACHE */))
            return MAPI_E_UNKNOWN_FLAGS;
        if (iid && *iid != IID_IMsgStore && *iid != IID_IMAPIProp && *iid != IID_IUnknown)
            return MAPI_E_INTERFACE_NOT_SUPPORTED;
        GUID g;
        int kind;
        std::int64_t id;
        HRESULT hr = Profile::ParseEntryId(reinterpret_cast<const BYTE*>(eid), cb, g, kind, id);
        if (FAILED(hr) || kind != kStore) return Fail(MAPI_E_INVALID_ENTRYID, L"Not a store entry id.");
        try {
            auto info = m_profile->StoreByGuid(g);
            if (!info) return Fail(MAPI_E_NOT_FOUND, L"No such store in this profile.");
            *out = NewMsgStore(std::make_shared<StoreCtx>(StoreCtx{m_profile, *info}));
        } catch (const StoreError& e) {
            return Fail(e.hr, Utf8ToWide(e.what));
        }
        return S_OK;
    }
    STDMETHODIMP OpenAddressBook(ULONG_PTR, LPCIID iid, ULONG flags, LPADRBOOK* out) override {
        if (!out) return MAPI_E_INVALID_PARAMETER;
        *out = nullptr;
        if (!m_profile) return MAPI_E_END_OF_SESSION;
        if (flags & ~(AB_NO_DIALOG | 0x2)) return MAPI_E_UNKNOWN_FLAGS;
        if (iid && *iid != IID_IAddrBook && *iid != IID_IUnknown && *iid != IID_IMAPIProp)
            return MAPI_E_INTERFACE_NOT_SUPPORTED;
        AddressBookFactory factory;
        {
            std::lock_guard<std::mutex> g(InitLock());
            factory = Factory();
        }
        if (factory) return factory(this, out);
        *out = NewAddressBook();
        return S_OK;
    }
    STDMETHODIMP OpenProfileSection(LPMAPIUID, LPCIID, ULONG, LPUNKNOWN*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP GetStatusTable(ULONG, LPMAPITABLE*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP OpenEntry(ULONG cb, LPENTRYID eid, LPCIID iid, ULONG flags, ULONG* type, LPUNKNOWN* out) override {
        if (!out) return MAPI_E_INVALID_PARAMETER;
        *out = nullptr;
        if (!m_profile) return MAPI_E_END_OF_SESSION;
        if (!eid || cb == 0) return MAPI_E_INVALID_ENTRYID;
        HRESULT hr = OpenEntryOfProfile(m_profile, cb, eid, iid, flags, type, out);
        return FAILED(hr) ? Fail(hr, L"The entry could not be opened.") : hr;
    }
    STDMETHODIMP CompareEntryIDs(ULONG cb1, LPENTRYID e1, ULONG cb2, LPENTRYID e2, ULONG, ULONG* result) override {
        if (!result || !e1 || !e2) return MAPI_E_INVALID_PARAMETER;
        GUID g1, g2;
        int k1, k2;
        std::int64_t i1, i2;
        if (SUCCEEDED(Profile::ParseEntryId(reinterpret_cast<const BYTE*>(e1), cb1, g1, k1, i1)) &&
            SUCCEEDED(Profile::ParseEntryId(reinterpret_cast<const BYTE*>(e2), cb2, g2, k2, i2))) {
            *result = g1 == g2 && k1 == k2 && i1 == i2;
            return S_OK;
        }
        *result = cb1 == cb2 && std::memcmp(e1, e2, cb1) == 0;
        return S_OK;
    }
    STDMETHODIMP Advise(ULONG, LPENTRYID, ULONG, LPMAPIADVISESINK, ULONG_PTR*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP Unadvise(ULONG_PTR) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP QueryIdentity(ULONG*, LPENTRYID*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP Logoff(ULONG_PTR, ULONG, ULONG) override {
        bool wasShared = false;
        {
            std::lock_guard<std::mutex> g(InitLock());
            auto it = SharedSessions().find(m_name);
            if (it != SharedSessions().end() && it->second == this) {
                SharedSessions().erase(it);
                wasShared = true;
            }
        }
        m_profile.reset();
        if (wasShared) Release();  // the reference the shared-session table held; the caller still holds one
        return S_OK;
    }
    STDMETHODIMP SetDefaultStore(ULONG, ULONG, LPENTRYID) override { return MAPI_E_NO_SUPPORT; }

    const std::shared_ptr<Profile>& GetProfile() const { return m_profile; }

private:
    HRESULT Fail(HRESULT hr, const std::wstring& text) {
        m_lastHr = hr;
        m_lastText = text;
        return hr;
    }
    std::shared_ptr<Profile> m_profile;
    std::string m_name;
    HRESULT m_lastHr = S_OK;
    std::wstring m_lastText;
};
}  // namespace

void SetAddressBookFactory(AddressBookFactory factory) {
    std::lock_guard<std::mutex> g(InitLock());
    Factory() = std::move(factory);
}

}  // namespace orv::mapi

using namespace orv::mapi;

HRESULT MAPIInitialize(LPVOID lpMapiInit) {
    if (lpMapiInit) {
        auto* init = static_cast<MAPIINIT_0*>(lpMapiInit);
        if (init->ulVersion != MAPI_INIT_VERSION) return MAPI_E_VERSION;
        if (init->ulFlags & ~(MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT | MAPI_NT_SERVICE))
            return MAPI_E_UNKNOWN_FLAGS;
    }
    std::lock_guard<std::mutex> g(InitLock());
    ++g_initCount;
    return S_OK;
}

void MAPIUninitialize() {
    std::vector<IMAPISession*> drop;
    {
        std::lock_guard<std::mutex> g(InitLock());
        if (g_initCount > 0) --g_initCount;
        if (g_initCount == 0) {
            for (auto& [name, s] : SharedSessions()) drop.push_back(s);
            SharedSessions().clear();
        }
    }
    for (auto* s : drop) s->Release();
}

std::string MAPIProfileNameOf(const std::string& name) {
    return name.empty() ? orv::mapi::core::DefaultProfileName() : name;
}

HRESULT MAPILogonEx(ULONG_PTR, LPTSTR lpszProfileName, LPTSTR, ULONG ulFlags, LPMAPISESSION* lppSession) {
    if (!lppSession) return MAPI_E_INVALID_PARAMETER;
    *lppSession = nullptr;
    const ULONG known = MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_ALLOW_OTHERS | MAPI_EXPLICIT_PROFILE | MAPI_EXTENDED |
                        MAPI_USE_DEFAULT | MAPI_FORCE_DOWNLOAD | MAPI_SERVICE_UI_ALWAYS | MAPI_NO_MAIL |
                        MAPI_NT_SERVICE | MAPI_PASSWORD_UI | MAPI_TIMEOUT_SHORT | MAPI_UNICODE | 0x4 /* MAPI_DIALOG */;
    if (ulFlags & ~known) return MAPI_E_UNKNOWN_FLAGS;
    std::string name;
    if (lpszProfileName && *lpszProfileName && !(ulFlags & MAPI_USE_DEFAULT))
        name = (ulFlags & MAPI_UNICODE) ? orv::WideToUtf8(lpszProfileName)
                                        : std::string(reinterpret_cast<const char*>(lpszProfileName));
    bool useDefault = name.empty();
    if (useDefault) name = orv::mapi::core::DefaultProfileName();
    {
        std::lock_guard<std::mutex> g(InitLock());
        if (g_initCount == 0) return MAPI_E_NOT_INITIALIZED;
        if (!(ulFlags & MAPI_NEW_SESSION)) {
            auto it = SharedSessions().find(name);
            if (it != SharedSessions().end()) {
                it->second->AddRef();
                *lppSession = it->second;
                return S_OK;
            }
        }
    }
    std::shared_ptr<orv::mapi::core::Profile> profile;
    HRESULT hr = orv::mapi::core::OpenProfile(name, useDefault, profile);
    if (FAILED(hr)) return hr;
    auto* session = new Session(profile, name);
    if (ulFlags & MAPI_ALLOW_OTHERS) {
        std::lock_guard<std::mutex> g(InitLock());
        auto& shared = SharedSessions()[name];
        if (shared) shared->Release();
        session->AddRef();
        shared = session;
    }
    *lppSession = session;
    return S_OK;
}

HRESULT HrDispatchNotifications(ULONG ulFlags) {
    if (ulFlags != 0) return MAPI_E_UNKNOWN_FLAGS;
    {
        std::lock_guard<std::mutex> g(InitLock());
        if (g_initCount == 0) return MAPI_E_NOT_INITIALIZED;
    }
    orv::mapi::core::AwaitDeliveryOfAllProfiles();
    return S_OK;
}
