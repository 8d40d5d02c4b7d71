// The application object, the namespace, explorer and inspectors, accounts, the class
// registration and the test interface.
#include <cwchar>

#include "com/comruntime.h"
#include "mapi/addrbook.h"
#include "mapi/mapitest.h"
#include "mapi/mapiguid.h"
#include "outlook/olinterfaces.h"
#include "outlook/olobjects.h"
#include "registry/winreg.h"

namespace orv::outlook {
namespace {

// A list of objects (selection, inspectors) with Count and Item.
class ListObj final : public DispObject {
public:
    ListObj(AppRef app, std::vector<IDispatch*> items, const IID& iid, LONG cls)
        : DispObject(std::move(app)), m_items(std::move(items)), m_iid(iid), m_cls(cls) {
        for (IDispatch* d : m_items) d->AddRef();
    }
    ~ListObj() override {
        for (IDispatch* d : m_items) d->Release();
    }
    // A selection of saved items crosses as their entry ids.
    bool CrossingTexts(std::vector<std::wstring>& texts) override {
        if (m_iid != IID__Selection) return false;
        texts = {L"Selection"};
        for (IDispatch* d : m_items) {
            const Bytes eid = ItemEidOf(d);
            if (eid.empty()) return false;
            texts.push_back(HexOf(eid));
        }
        return true;
    }

protected:
    const IID& PrimaryIid() const override { return m_iid; }
    std::vector<Member> Members() const override {
        return {{L"Count", 0x50}, {L"Item", 0x51}, {L"Application", 0xF000}, {L"Class", 0xF00A},
                {L"Session", 0xF00B}, {L"Parent", 0xF001}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        HRESULT hr = S_OK;
        switch (id) {
            case 0x50:
                if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
                return PutLong(r, static_cast<LONG>(m_items.size()));
            case 0x51: {
                if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
                LONG i = 0;
                if (FAILED(hr = a.Long(0, i))) return hr;
                if (i < 1 || static_cast<size_t>(i) > m_items.size())
                    return Fail(DISP_E_BADINDEX, L"Array index out of bounds.");
                m_items[i - 1]->AddRef();
                return PutObject(r, m_items[i - 1]);
            }
            case 0xF000: return AppOf(m_app, r);
            case 0xF00A: return PutLong(r, m_cls);
            case 0xF00B: return PutObject(r, NewNamespace(m_app));
            case 0xF001: return AppOf(m_app, r);
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    std::vector<IDispatch*> m_items;
    const IID& m_iid;
    LONG m_cls;
};

// An inspector of an item: its current item, Display and Close.
class InspectorObj final : public DispObject, public _Inspector {
public:
    InspectorObj(AppRef app, IDispatch* item) : DispObject(std::move(app)), m_item(item) { m_item->AddRef(); }
    ~InspectorObj() override { m_item->Release(); }

    ORV_OL_DISPATCH_MEMBERS
    STDMETHODIMP get_CurrentItem(IDispatch** p) override { return TypedObject(0x2102, p); }
    STDMETHODIMP Close(LONG mode) override {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = mode;
        return TypedCall(0x2103, {v}, nullptr);
    }
    STDMETHODIMP Display(VARIANT modal) override { return TypedCall(0x2104, {modal}, nullptr); }

protected:
    const IID& PrimaryIid() const override { return IID__Inspector; }
    void* FindInterface(REFIID riid) override { return riid == IID__Inspector ? static_cast<_Inspector*>(this) : nullptr; }
    std::vector<Member> Members() const override {
        return {{L"CurrentItem", 0x2102}, {L"Close", 0x2103}, {L"Display", 0x2104}, {L"Application", 0xF000},
                {L"Class", 0xF00A}, {L"Session", 0xF00B}, {L"Parent", 0xF001}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        HRESULT hr = NeedArgs(a, 0, id == 0x2103 || id == 0x2104 ? 1 : 0);
        if (FAILED(hr)) return hr;
        switch (id) {
            case 0x2102: m_item->AddRef(); return PutObject(r, m_item);
            case 0x2104: ShowInInspector(m_app, m_item); return S_OK;  // nothing is drawn; it is listed
            case 0x2103: {
                LONG mode = 1;  // olDiscard
                if (a.Has(0) && FAILED(hr = a.Long(0, mode))) return hr;
                if (mode == 0) {
                    DISPPARAMS none{nullptr, nullptr, 0, 0};
                    EXCEPINFO ei{};
                    hr = m_item->Invoke(0xF048, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &ei, nullptr);
                    if (FAILED(hr)) {
                        std::wstring text = ei.bstrDescription ? ei.bstrDescription : L"The item could not be saved.";
                        HRESULT code = ei.scode ? ei.scode : hr;
                        ClearExcepInfo(&ei);
                        return Fail(code, text);
                    }
                }
                std::lock_guard<std::mutex> g(m_app->lock);
                auto& list = m_app->inspectors;
                for (auto it = list.begin(); it != list.end(); ++it)
                    if (*it == m_item) {
                        (*it)->Release();
                        list.erase(it);
                        break;
                    }
                return S_OK;
            }
            case 0xF000:
            case 0xF001: return AppOf(m_app, r);
            case 0xF00A: return PutLong(r, 35);  // olInspector
            case 0xF00B: return PutObject(r, NewNamespace(m_app));
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    IDispatch* m_item;
};

class InspectorsObj final : public DispObject {
public:
    explicit InspectorsObj(AppRef app) : DispObject(std::move(app)) {}

protected:
    const IID& PrimaryIid() const override { return IID__Inspectors; }
    std::vector<Member> Members() const override {
        return {{L"Count", 0x50}, {L"Item", 0x51}, {L"Application", 0xF000}, {L"Class", 0xF00A},
                {L"Session", 0xF00B}, {L"Parent", 0xF001}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        std::vector<IDispatch*> items;
        {
            std::lock_guard<std::mutex> g(m_app->lock);
            items = m_app->inspectors;
        }
        HRESULT hr = S_OK;
        switch (id) {
            case 0x50:
                if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
                return PutLong(r, static_cast<LONG>(items.size()));
            case 0x51: {
                if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
                LONG i = 0;
                if (FAILED(hr = a.Long(0, i))) return hr;
                if (i < 1 || static_cast<size_t>(i) > items.size())
                    return Fail(DISP_E_BADINDEX, L"Array index out of bounds.");
                return PutObject(r, new InspectorObj(m_app, items[i - 1]));
            }
            case 0xF000:
            case 0xF001: return AppOf(m_app, r);
            case 0xF00A: return PutLong(r, 56);  // olInspectors
            case 0xF00B: return PutObject(r, NewNamespace(m_app));
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }
};

// An account of the profile.
class AccountObj final : public DispObject {
public:
    AccountObj(AppRef app, test::AccountInfo info) : DispObject(std::move(app)), m_info(std::move(info)) {}

protected:
    const IID& PrimaryIid() const override { return IID__Account; }
    std::vector<Member> Members() const override {
        return {{L"DisplayName", 0x3001}, {L"UserName", 0xFAD3}, {L"SmtpAddress", 0xFAD4}, {L"AccountType", 0xFAD2},
                {L"Class", 0xF00A}, {L"Session", 0xF00B}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        if (HRESULT hr = NeedArgs(a, 0, 0); FAILED(hr)) return hr;
        switch (id) {
            case 0x3001: return PutString(r, m_info.displayName);
            case 0xFAD3: return PutString(r, m_info.userName);
            case 0xFAD4: return PutString(r, m_info.smtpAddress);
            case 0xFAD2: return PutLong(r, 5);  // olOtherAccount
            case 0xF00A: return PutLong(r, 105);
            case 0xF00B: return PutObject(r, NewNamespace(m_app));
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    test::AccountInfo m_info;
};

HRESULT DefaultStore(const AppRef& app, IMsgStore** store) {
    IMAPISession* s = nullptr;
    HRESULT hr = app->Session(&s);
    if (FAILED(hr)) return hr;
    hr = orv::mapi::test::OpenDefaultStore(s, store);
    s->Release();
    return FAILED(hr) ? Fail(hr, L"The default store could not be opened.") : S_OK;
}

// The store whose name or owner is the recipient's name or address.
HRESULT StoreOfRecipient(const AppRef& app, const std::wstring& name, const std::wstring& address, IMsgStore** out) {
    *out = nullptr;
    std::vector<StoreEntry> stores;
    HRESULT hr = ListStores(app, stores);
    if (FAILED(hr)) return hr;
    for (const StoreEntry& e : stores) {
        bool match = (!name.empty() && wcscasecmp(e.name.c_str(), name.c_str()) == 0) ||
                     (!address.empty() && wcscasecmp(e.name.c_str(), address.c_str()) == 0);
        if (match) return OpenStoreOf(app, e.eid, out);
    }
    return Fail(MAPI_E_NOT_FOUND, L"The shared folder of \"" + name + L"\" cannot be opened.");
}

class NamespaceObj final : public DispObject {
public:
    explicit NamespaceObj(AppRef app) : DispObject(std::move(app)) {}
    bool CrossingTexts(std::vector<std::wstring>& texts) override {
        texts = {L"NameSpace"};
        return true;
    }

protected:
    const IID& PrimaryIid() const override { return IID__NameSpace; }
    std::vector<Member> Members() const override {
        return {{L"Application", 0xF000}, {L"Class", 0xF00A}, {L"Session", 0xF00B}, {L"Parent", 0xF001},
                {L"CurrentUser", 0x2101}, {L"Folders", 0x2103}, {L"Type", 0x2104}, {L"CreateRecipient", 0x210A},
                {L"GetDefaultFolder", 0x210B}, {L"GetFolderFromID", 0x2108}, {L"GetItemFromID", 0x2109},
                {L"GetRecipientFromID", 0x2107}, {L"GetSharedDefaultFolder", 0x210C}, {L"Logoff", 0x2106},
                {L"Logon", 0x2105}, {L"PickFolder", 0x210E}, {L"Offline", 0xFA4C},
                {L"ExchangeConnectionMode", 0xFBC1}, {L"Accounts", 0xFAD0}, {L"CurrentProfileName", 0xFAD5},
                {L"GetAddressEntryFromID", 0xFB04}, {L"CompareEntryIDs", 0xFBFC}, {L"MAPIOBJECT", 0xF100}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override;
};

HRESULT NamespaceObj::Call(DISPID id, bool put, Args& a, VARIANT* r) {
    if (put) return DISP_E_MEMBERNOTFOUND;
    HRESULT hr = S_OK;
    switch (id) {
        case 0x2108:
        case 0x2109: {
            // GetFolderFromID / GetItemFromID(EntryID, StoreID)
            if (FAILED(hr = NeedArgs(a, 1, 2))) return hr;
            std::wstring text, storeText;
            if (FAILED(hr = a.String(0, text))) return hr;
            if (a.Has(1) && FAILED(hr = a.String(1, storeText))) return hr;
            Bytes eid, storeEid;
            if (!BytesOfHex(text, eid)) return Fail(E_INVALIDARG, L"Could not open the item. Try again.");
            if (!storeText.empty() && !BytesOfHex(storeText, storeEid))
                return Fail(E_INVALIDARG, L"The store ID is not valid.");
            if (!storeEid.empty() && FAILED(hr = CheckStore(m_app, storeEid))) return hr;
            if (id == 0x2108) {
                IMAPIFolder* f = nullptr;
                if (FAILED(hr = OpenFolder(m_app, eid, &f))) return hr;
                // A folder is found only in its own store.
                const bool otherStore = !storeEid.empty() && GetBinary(f, PR_STORE_ENTRYID) != storeEid;
                f->Release();
                if (otherStore) return Fail(MAPI_E_NOT_FOUND, L"The folder is not in the given store.");
                return PutObject(r, NewFolder(m_app, eid));
            }
            IDispatch* item = nullptr;
            if (FAILED(hr = OpenItem(m_app, eid, &item))) return hr;
            return PutObject(r, item);
        }
        case 0x210B: {
            if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
            LONG type = 0;
            if (FAILED(hr = a.Long(0, type))) return hr;
            IMsgStore* store = nullptr;
            if (FAILED(hr = DefaultStore(m_app, &store))) return hr;
            Bytes eid;
            hr = DefaultFolderEid(m_app, store, type, eid);
            store->Release();
            return FAILED(hr) ? hr : PutObject(r, NewFolder(m_app, eid));
        }
        case 0x210C: {
            if (FAILED(hr = NeedArgs(a, 2, 2))) return hr;
            IDispatch* recip = nullptr;
            LONG type = 0;
            if (FAILED(hr = a.Object(0, &recip))) return hr;
            std::wstring name, address;
            bool ok = recip && RecipientText(recip, name, address);
            if (recip) recip->Release();
            if (!ok) return Fail(E_INVALIDARG, L"The recipient is not valid.");
            if (FAILED(hr = a.Long(1, type))) return hr;
            IMsgStore* store = nullptr;
            if (FAILED(hr = StoreOfRecipient(m_app, name, address, &store))) return hr;
            Bytes eid;
            hr = DefaultFolderEid(m_app, store, type, eid);
            store->Release();
            return FAILED(hr) ? hr : PutObject(r, NewFolder(m_app, eid));
        }
        case 0x210A: {
            if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
            std::wstring name;
            if (FAILED(hr = a.String(0, name))) return hr;
            if (name.empty()) return Fail(E_INVALIDARG, L"A recipient needs a name or an address.");
            return PutObject(r, NewRecipient(m_app, name));
        }
        case 0xFB04:
        case 0x2107: {
            if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
            std::wstring text;
            if (FAILED(hr = a.String(0, text))) return hr;
            // A one-off entry, or a user of the address book's directory (by its Exchange address).
            Bytes eid;
            std::wstring name, type, address, exchange;
            const bool hex = BytesOfHex(text, eid);
            const bool oneOff = hex && orv::mapi::ParseOneOffEntryID(eid.data(), static_cast<ULONG>(eid.size()), name, type, address);
            orv::mapi::DirectoryUser user;
            const bool directory = hex && !oneOff &&
                                   orv::mapi::ParseDirectoryEntryID(eid.data(), static_cast<ULONG>(eid.size()), exchange) &&
                                   orv::mapi::FindDirectoryUser(exchange, user);
            if (!oneOff && !directory) return Fail(MAPI_E_NOT_FOUND, L"The address entry could not be found.");
            IDispatch* recip = NewRecipient(m_app, directory ? exchange : name + L" <" + address + L">");
            if (id == 0x2107) return PutObject(r, recip);
            // The entry of the resolved recipient.
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            VARIANT ok;
            VariantInit(&ok);
            recip->Invoke(0x71, IID_NULL, 0, DISPATCH_METHOD, &none, &ok, nullptr, nullptr);
            VARIANT entry;
            VariantInit(&entry);
            hr = recip->Invoke(0x79, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &entry, nullptr, nullptr);
            recip->Release();
            if (FAILED(hr) || entry.vt != VT_DISPATCH || !entry.pdispVal) {
                VariantClear(&entry);
                return Fail(MAPI_E_NOT_FOUND, L"The address entry could not be found.");
            }
            return PutObject(r, entry.pdispVal);
        }
        default: break;
    }
    if (id == 0x2105) return NeedArgs(a, 0, 4);
    if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
    switch (id) {
        case 0xF000:
        case 0xF001: return AppOf(m_app, r);
        case 0xF00A: return PutLong(r, 1);  // olNamespace
        case 0xF00B: AddRef(); return PutObject(r, this);
        case 0x2101: {
            std::wstring name;
            {
                std::lock_guard<std::mutex> g(m_app->lock);
                name = m_app->currentUser;
            }
            if (name.empty()) {
                IMsgStore* store = nullptr;
                if (FAILED(hr = DefaultStore(m_app, &store))) return hr;
                name = GetText(store, PR_DISPLAY_NAME_W).value_or(L"");
                store->Release();
            }
            return PutObject(r, NewRecipient(m_app, name));
        }
        case 0x2103: return PutObject(r, NewFolders(m_app, {}));
        case 0x2104: return PutString(r, L"MAPI");
        case 0x2106: return S_OK;
        case 0x210E: {
            test::PickFolderHook hook;
            {
                std::lock_guard<std::mutex> g(m_app->lock);
                hook = m_app->pickFolder;
            }
            return PutObject(r, hook ? hook() : nullptr);
        }
        case 0xFA4C: return PutBool(r, m_app->offline);
        case 0xFBC1: return PutLong(r, m_app->connectionMode);
        case 0xFAD0: {
            std::vector<test::AccountInfo> infos;
            bool set = false;
            {
                std::lock_guard<std::mutex> g(m_app->lock);
                infos = m_app->accounts;
                set = m_app->accountsSet;
            }
            if (!set) {
                // One account named after the default store.
                IMsgStore* store = nullptr;
                if (FAILED(hr = DefaultStore(m_app, &store))) return hr;
                std::wstring name = GetText(store, PR_DISPLAY_NAME_W).value_or(L"");
                store->Release();
                std::wstring profile(m_app->profile.begin(), m_app->profile.end());
                infos.push_back({profile.empty() ? name : profile, name,
                                 (profile.empty() ? std::wstring(L"user") : profile) + L"@localhost"});
            }
            std::vector<IDispatch*> accounts;
            for (auto& info : infos) accounts.push_back(new AccountObj(m_app, info));
            IDispatch* list = NewList(m_app, accounts, IID_Accounts, 106);
            for (IDispatch* d : accounts) d->Release();
            return PutObject(r, list);
        }
        case 0xFAD5: return PutString(r, std::wstring(m_app->profile.begin(), m_app->profile.end()));
        case 0xF100: {
            IMAPISession* s = nullptr;
            if (FAILED(hr = m_app->Session(&s))) return hr;
            PutUnknown(r, s);
            s->Release();
            return S_OK;
        }
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

class ApplicationObj final : public DispObject, public IConnectionPointContainer {
public:
    explicit ApplicationObj(AppRef app)
        : DispObject(std::move(app)), m_events(static_cast<DispObject*>(this), this, DIID_ApplicationEvents) {
        m_app->app = static_cast<DispObject*>(this);
        m_app->explorersObj = NewExplorers(m_app);
    }
    ~ApplicationObj() override {
        m_events.Clear();
        // The explorers, the selection and the inspectors hold items that hold the shared
        // state: let them go with the application.
        DropExplorers(m_app);
        std::vector<IDispatch*> held;
        {
            std::lock_guard<std::mutex> g(m_app->lock);
            m_app->app = nullptr;
            held.swap(m_app->inspectors);
            m_app->quitHandler = nullptr;
        }
        for (IDispatch* d : held) d->Release();
    }

    ORV_OL_DISPATCH_MEMBERS
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override { return m_events.Find(riid, cp); }
    void Fire(DISPID id, const wchar_t* name) { m_events.Fire(m_app, id, name); }

protected:
    const IID& PrimaryIid() const override { return IID__Application; }
    void* FindInterface(REFIID riid) override {
        return riid == IID_IConnectionPointContainer ? static_cast<IConnectionPointContainer*>(this) : nullptr;
    }
    std::vector<Member> Members() const override {
        return {{L"Application", 0xF000}, {L"Class", 0xF00A}, {L"Session", 0xF00B}, {L"Parent", 0xF001},
                {L"Name", 0x3001}, {L"Version", 0x116}, {L"ActiveExplorer", 0x111}, {L"ActiveInspector", 0x112},
                {L"CreateItem", 0x10A}, {L"GetNamespace", 0x110}, {L"Quit", 0x113}, {L"Explorers", 0x119},
                {L"Inspectors", 0x11A}, {L"ProductCode", 0x11C}, {L"DefaultProfileName", 0xFAD6},
                {L"ActiveWindow", 0x11F}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        HRESULT hr = S_OK;
        switch (id) {
            case 0x110: {
                if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
                std::wstring type;
                if (FAILED(hr = a.String(0, type))) return hr;
                if (wcscasecmp(type.c_str(), L"MAPI") != 0) return Fail(E_INVALIDARG, L"The namespace type is not valid.");
                return PutObject(r, NewNamespace(m_app));
            }
            case 0x10A: {
                if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
                LONG type = 0;
                if (FAILED(hr = a.Long(0, type))) return hr;
                if (type < 0 || type > 7) return Fail(E_INVALIDARG, L"The item type is not valid.");
                IMsgStore* store = nullptr;
                if (FAILED(hr = DefaultStore(m_app, &store))) return hr;
                static const LONG folders[] = {olFolderDrafts, olFolderCalendar, olFolderContacts, olFolderTasks,
                                               olFolderJournal, olFolderNotes, olFolderInbox, olFolderContacts};
                Bytes eid;
                hr = DefaultFolderEid(m_app, store, folders[type], eid);
                store->Release();
                if (FAILED(hr)) return hr;
                IDispatch* item = nullptr;
                if (FAILED(hr = CreateItem(m_app, eid, type, MessageClassOf(type), &item))) return hr;
                return PutObject(r, item);
            }
            default: break;
        }
        if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
        switch (id) {
            case 0xF000: AddRef(); return PutObject(r, static_cast<DispObject*>(this));
            case 0xF001: return PutObject(r, nullptr);
            case 0xF00A: return PutLong(r, 0);  // olApplication
            case 0xF00B: return PutObject(r, NewNamespace(m_app));
            case 0x3001: return PutString(r, L"Outlook");
            case 0x116: {
                std::lock_guard<std::mutex> g(m_app->lock);
                return PutString(r, m_app->version);
            }
            case 0x111:
            case 0x11F: return PutObject(r, ActiveExplorerOf(m_app));
            case 0x112: {
                std::lock_guard<std::mutex> g(m_app->lock);
                if (m_app->inspectors.empty()) return PutObject(r, nullptr);
                return PutObject(r, new InspectorObj(m_app, m_app->inspectors.back()));
            }
            case 0x11A: return PutObject(r, new InspectorsObj(m_app));
            case 0x119: {
                EnsureFirstExplorer(m_app);
                std::lock_guard<std::mutex> g(m_app->lock);
                if (!m_app->explorersObj) return PutObject(r, nullptr);
                m_app->explorersObj->AddRef();
                return PutObject(r, m_app->explorersObj);
            }
            case 0x11C: return PutString(r, L"");
            case 0xFAD6: return PutString(r, std::wstring(m_app->profile.begin(), m_app->profile.end()));
            case 0x113: {
                std::function<void()> handler;
                {
                    std::lock_guard<std::mutex> g(m_app->lock);
                    handler = m_app->quitHandler;
                }
                if (handler) handler();
                else test::RaiseQuit(static_cast<DispObject*>(this), false);
                std::vector<IDispatch*> held;
                {
                    std::lock_guard<std::mutex> g(m_app->lock);
                    held.swap(m_app->inspectors);
                }
                for (IDispatch* d : held) d->Release();
                return S_OK;
            }
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    EventPoint m_events;
};


ApplicationObj* AppObjOf(IDispatch* app) { return app ? dynamic_cast<ApplicationObj*>(app) : nullptr; }

// ---- class registration ---------------------------------------------------------------------

class AppFactory final : public IClassFactory {
public:
    explicit AppFactory(std::string profile) : m_profile(std::move(profile)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG n = --m_refs;
        if (!n) delete this;
        return n;
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        IDispatch* app = nullptr;
        HRESULT hr = CreateApplication(m_profile, &app);
        if (FAILED(hr)) return hr;
        hr = app->QueryInterface(riid, ppv);
        app->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    std::atomic<ULONG> m_refs{1};
    std::string m_profile;
};

std::mutex g_regLock;
DWORD g_classCookie = 0;

}  // namespace

IDispatch* NewNamespace(const AppRef& app) { return new NamespaceObj(app); }

HRESULT AppOf(const AppRef& app, VARIANT* r) {
    if (!app->app) return Fail(E_FAIL, L"The application has ended.");
    app->app->AddRef();
    return PutObject(r, app->app);
}

IDispatch* NewList(const AppRef& app, std::vector<IDispatch*> items, const IID& iid, LONG cls) {
    return new ListObj(app, std::move(items), iid, cls);
}

IDispatch* NewInspector(const AppRef& app, IDispatch* item) { return static_cast<DispObject*>(new InspectorObj(app, item)); }

void ShowInInspector(const AppRef& app, IDispatch* item) {
    std::lock_guard<std::mutex> g(app->lock);
    for (IDispatch* d : app->inspectors)
        if (d == item) return;
    item->AddRef();
    app->inspectors.push_back(item);
}

HRESULT CreateApplication(const std::string& profile, IDispatch** app) {
    if (!app) return E_POINTER;
    auto state = std::make_shared<AppState>();
    state->profile = profile;
    *app = static_cast<DispObject*>(new ApplicationObj(state));
    return S_OK;
}

HRESULT RegisterApplicationClass(const std::string& profile) {
    std::lock_guard<std::mutex> g(g_regLock);
    if (g_classCookie) return S_FALSE;
    std::wstring clsid = orv::GuidToText(CLSID_OutlookApplication);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, (std::wstring(kOutlookProgId) + L"\\CLSID").c_str(), 0, nullptr, 0,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                   static_cast<DWORD>((clsid.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, (L"CLSID\\" + clsid + L"\\ProgID").c_str(), 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kOutlookProgId),
                       static_cast<DWORD>((wcslen(kOutlookProgId) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    auto* factory = new AppFactory(profile);
    HRESULT hr = CoRegisterClassObject(CLSID_OutlookApplication, factory, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER,
                                       REGCLS_MULTIPLEUSE, &g_classCookie);
    factory->Release();
    if (FAILED(hr)) g_classCookie = 0;
    return hr;
}

void RevokeApplicationClass() {
    std::lock_guard<std::mutex> g(g_regLock);
    if (g_classCookie) CoRevokeClassObject(g_classCookie);
    g_classCookie = 0;
}

HRESULT RegisterRunningApplication(IDispatch* app, DWORD* registration) {
    if (!app || !registration) return E_POINTER;
    return RegisterActiveObject(app, CLSID_OutlookApplication, ACTIVEOBJECT_STRONG, registration);
}

namespace test {
namespace {
HRESULT WithApp(IDispatch* app, const std::function<void(AppState&)>& fn) {
    ApplicationObj* a = AppObjOf(app);
    if (!a) return E_INVALIDARG;
    std::lock_guard<std::mutex> g(a->App()->lock);
    fn(*a->App());
    return S_OK;
}
}  // namespace

HRESULT SetVersion(IDispatch* app, const std::wstring& version) {
    return WithApp(app, [&](AppState& s) { s.version = version; });
}
HRESULT SetExchangeConnectionMode(IDispatch* app, LONG mode) {
    return WithApp(app, [&](AppState& s) { s.connectionMode = mode; });
}
HRESULT SetOffline(IDispatch* app, bool offline) {
    return WithApp(app, [&](AppState& s) { s.offline = offline; });
}
HRESULT SetExchangeStoreType(IDispatch* app, LONG type) {
    return WithApp(app, [&](AppState& s) { s.storeType = type; });
}
HRESULT SetStoreExchangeType(IDispatch* app, const std::vector<BYTE>& storeEntryId, LONG type) {
    return WithApp(app, [&](AppState& s) { s.storeTypes[storeEntryId] = type; });
}
HRESULT FailNextCall(IDispatch* app, const std::wstring& member, HRESULT hr) {
    std::wstring key = member;
    for (auto& c : key) c = static_cast<wchar_t>(std::towlower(c));
    return WithApp(app, [&](AppState& s) {
        s.failOnce[key] = hr;
        s.anyFailOnce.store(true, std::memory_order_release);
    });
}
HRESULT DeferNextFailureTexts(IDispatch* app) {
    return WithApp(app, [](AppState& s) { s.deferFailureTexts = true; });
}
HRESULT SetPickFolderHook(IDispatch* app, PickFolderHook hook) {
    return WithApp(app, [&](AppState& s) { s.pickFolder = std::move(hook); });
}
HRESULT SetAccounts(IDispatch* app, const std::vector<AccountInfo>& accounts) {
    return WithApp(app, [&](AppState& s) {
        s.accounts = accounts;
        s.accountsSet = true;
    });
}
HRESULT SetCurrentUser(IDispatch* app, const std::wstring& name) {
    return WithApp(app, [&](AppState& s) { s.currentUser = name; });
}
HRESULT SetQuitHandler(IDispatch* app, std::function<void()> handler) {
    return WithApp(app, [&](AppState& s) { s.quitHandler = std::move(handler); });
}
HRESULT RaiseStartup(IDispatch* app) {
    ApplicationObj* a = AppObjOf(app);
    if (!a) return E_INVALIDARG;
    a->Fire(kEventStartup, L"Startup");
    return S_OK;
}
HRESULT RaiseQuit(IDispatch* app, bool fast) {
    ApplicationObj* a = AppObjOf(app);
    if (!a) return E_INVALIDARG;
    app->AddRef();
    if (!fast) CloseExplorers(a->App());
    a->Fire(kEventQuit, L"Quit");
    app->Release();
    return S_OK;
}
HRESULT OpenInspector(IDispatch* app, IDispatch* item) {
    if (!item) return E_POINTER;
    return WithApp(app, [&](AppState& s) {
        item->AddRef();
        s.inspectors.push_back(item);
    });
}

namespace {
HRESULT InvokeOn(IDispatch* obj, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
    std::reverse(args.begin(), args.end());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS dp{args.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr, static_cast<UINT>(args.size()),
                  flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    EXCEPINFO ei{};
    HRESULT hr = obj->Invoke(id, IID_NULL, 0, flags, &dp, result, &ei, nullptr);
    HRESULT code = hr == DISP_E_EXCEPTION && ei.scode ? ei.scode : hr;
    ClearExcepInfo(&ei);
    return code;
}
DISPID IdOf(IDispatch* obj, const std::wstring& name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name.c_str());
    obj->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
    return id;
}
}  // namespace

HRESULT AddFolder(IDispatch* parent, const std::wstring& name, LONG itemType, IDispatch** folder) {
    if (!parent || !folder) return E_POINTER;
    *folder = nullptr;
    VARIANT folders;
    VariantInit(&folders);
    HRESULT hr = InvokeOn(parent, 0x2103, DISPATCH_PROPERTYGET, {}, &folders);
    if (FAILED(hr)) return hr;
    static const LONG types[] = {olFolderInbox, olFolderCalendar, olFolderContacts, olFolderTasks,
                                 olFolderJournal, olFolderNotes, olFolderInbox, olFolderContacts};
    VARIANT n, t, res;
    n.vt = VT_BSTR;
    n.bstrVal = SysAllocString(name.c_str());
    t.vt = VT_I4;
    t.lVal = types[itemType >= 0 && itemType <= 7 ? itemType : 0];
    VariantInit(&res);
    hr = InvokeOn(folders.pdispVal, 0x5F, DISPATCH_METHOD, {n, t}, &res);
    SysFreeString(n.bstrVal);
    VariantClear(&folders);
    if (FAILED(hr)) return hr;
    if (itemType == olPostItem) {
        IMAPIFolder* f = nullptr;
        ApplicationObj* dummy = nullptr;
        (void)dummy;
        auto* fo = dynamic_cast<DispObject*>(res.pdispVal);
        if (fo && SUCCEEDED(OpenFolder(fo->App(), FolderEidOf(res.pdispVal), &f))) {
            SetText(f, PR_CONTAINER_CLASS_W, L"IPF.Post");
            f->SaveChanges(KEEP_OPEN_READWRITE);
            f->Release();
        }
    }
    *folder = res.pdispVal;
    return S_OK;
}

HRESULT AddItem(IDispatch* folder, LONG itemType, const std::vector<FieldValue>& values, IDispatch** item) {
    if (!folder || !item) return E_POINTER;
    *item = nullptr;
    VARIANT items, res;
    VariantInit(&items);
    VariantInit(&res);
    HRESULT hr = InvokeOn(folder, 0x3100, DISPATCH_PROPERTYGET, {}, &items);
    if (FAILED(hr)) return hr;
    VARIANT t;
    t.vt = VT_BSTR;
    t.bstrVal = SysAllocString(MessageClassOf(itemType));
    hr = InvokeOn(items.pdispVal, 0x5F, DISPATCH_METHOD, {t}, &res);
    SysFreeString(t.bstrVal);
    VariantClear(&items);
    if (FAILED(hr)) return hr;
    IDispatch* it = res.pdispVal;
    for (const FieldValue& v : values) {
        DISPID id = IdOf(it, v.name);
        if (id == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        else hr = InvokeOn(it, id, DISPATCH_PROPERTYPUT, {v.value}, nullptr);
        if (FAILED(hr)) {
            it->Release();
            return hr;
        }
    }
    if (FAILED(hr = InvokeOn(it, 0xF048, DISPATCH_METHOD, {}, nullptr))) {
        it->Release();
        return hr;
    }
    *item = it;
    return S_OK;
}

}  // namespace test

HRESULT SetCommandBarsProvider(IDispatch* app, CommandBarsProvider provider) {
    return test::WithApp(app, [&](AppState& s) { s.commandBars = std::move(provider); });
}

}  // namespace orv::outlook
