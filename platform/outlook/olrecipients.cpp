// Recipients of an item (its recipient table) and its reply recipients, their address
// entries, and the resolution of a name or an address.
#include <algorithm>
#include <cstring>
#include <functional>

#include "mapi/addrbook.h"
#include "outlook/olitem.h"

namespace orv::outlook {

namespace {

HRESULT ReadRecipientTable(IMessage* m, std::vector<RecipData>& out) {
    IMAPITable* t = nullptr;
    HRESULT hr = m->GetRecipientTable(MAPI_UNICODE, &t);
    if (FAILED(hr)) return Fail(hr, L"The recipients could not be read.");
    SizedSPropTagArray(6, cols) = {6, {PR_ROWID, PR_DISPLAY_NAME_W, PR_EMAIL_ADDRESS_W, PR_ADDRTYPE_W, PR_RECIPIENT_TYPE,
                                       PR_ENTRYID}};
    LPSRowSet rows = nullptr;
    hr = HrQueryAllRows(t, LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows);
    t->Release();
    if (FAILED(hr)) return Fail(hr, L"The recipients could not be read.");
    for (ULONG i = 0; i < rows->cRows; ++i) {
        const SPropValue* v = rows->aRow[i].lpProps;
        RecipData d;
        if (v[0].ulPropTag == PR_ROWID) d.rowid = v[0].Value.l;
        if (v[1].ulPropTag == PR_DISPLAY_NAME_W) d.name = v[1].Value.lpszW;
        if (v[2].ulPropTag == PR_EMAIL_ADDRESS_W) d.address = v[2].Value.lpszW;
        if (v[3].ulPropTag == PR_ADDRTYPE_W) d.addrType = v[3].Value.lpszW;
        if (v[4].ulPropTag == PR_RECIPIENT_TYPE) d.type = v[4].Value.l;
        if (v[5].ulPropTag == PR_ENTRYID) d.entryId.assign(v[5].Value.bin.lpb, v[5].Value.bin.lpb + v[5].Value.bin.cb);
        out.push_back(d);
    }
    FreeProws(rows);
    return S_OK;
}

HRESULT WriteRecipientRow(IMessage* m, const RecipData& d, ULONG how) {
    std::wstring name = d.name, address = d.address, type = d.addrType;
    Bytes eid = d.entryId;
    std::vector<SPropValue> v;
    auto add = [&](ULONG tag) -> SPropValue& {
        v.push_back(SPropValue{});
        v.back().ulPropTag = tag;
        return v.back();
    };
    if (how != MODRECIP_ADD) add(PR_ROWID).Value.l = d.rowid;
    add(PR_DISPLAY_NAME_W).Value.lpszW = name.data();
    add(PR_RECIPIENT_TYPE).Value.l = d.type;
    if (!address.empty()) {
        add(PR_EMAIL_ADDRESS_W).Value.lpszW = address.data();
        add(PR_ADDRTYPE_W).Value.lpszW = type.data();
        add(PR_SMTP_ADDRESS_W).Value.lpszW = address.data();
    }
    if (!eid.empty()) {
        SPropValue& e = add(PR_ENTRYID);
        e.Value.bin.cb = static_cast<ULONG>(eid.size());
        e.Value.bin.lpb = eid.data();
    }
    std::vector<BYTE> buf(CbNewADRLIST(1));
    auto* list = reinterpret_cast<LPADRLIST>(buf.data());
    list->cEntries = 1;
    list->aEntries[0].cValues = static_cast<ULONG>(v.size());
    list->aEntries[0].rgPropVals = v.data();
    HRESULT hr = m->ModifyRecipients(how, list);
    return FAILED(hr) ? Fail(hr, L"The recipient could not be changed.") : S_OK;
}

// The reply-to list of a message: PR_REPLY_RECIPIENT_ENTRIES, a flat entry list (entry count,
// byte count, then per entry its length and bytes padded to four), with the names joined by
// ";" in PR_REPLY_RECIPIENT_NAMES. A resolved entry is a one-off entry id; an unresolved one
// has no bytes and only its name. The row ids of the list are the positions.
HRESULT ReadReplyList(IMessage* m, std::vector<RecipData>& out) {
    Bytes flat = GetBinary(m, PR_REPLY_RECIPIENT_ENTRIES);
    std::wstring names = GetText(m, PR_REPLY_RECIPIENT_NAMES_W).value_or(L"");
    std::vector<std::wstring> nameList;
    for (size_t start = 0; !names.empty();) {
        size_t end = names.find(L';', start);
        nameList.push_back(names.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    auto readUlong = [&](size_t at, ULONG& v) {
        if (at + 4 > flat.size()) return false;
        std::memcpy(&v, flat.data() + at, 4);
        return true;
    };
    ULONG count = 0, cb = 0;
    if (flat.empty()) return S_OK;
    if (!readUlong(0, count) || !readUlong(4, cb)) return Fail(MAPI_E_CORRUPT_DATA, L"The reply recipients could not be read.");
    size_t at = 8;
    for (ULONG i = 0; i < count; ++i) {
        ULONG length = 0;
        if (!readUlong(at, length) || at + 4 + length > flat.size())
            return Fail(MAPI_E_CORRUPT_DATA, L"The reply recipients could not be read.");
        RecipData d;
        d.rowid = static_cast<LONG>(i);
        if (i < nameList.size()) d.name = nameList[i];
        const BYTE* bytes = flat.data() + at + 4;
        if (length) {
            d.entryId.assign(bytes, bytes + length);
            orv::mapi::ParseOneOffEntryID(bytes, length, d.name, d.addrType, d.address);
        }
        out.push_back(d);
        at += 4 + ((length + 3) & ~3u);
    }
    return S_OK;
}

HRESULT WriteReplyList(IMessage* m, const std::vector<RecipData>& list) {
    if (list.empty()) {
        SizedSPropTagArray(2, tags) = {2, {PR_REPLY_RECIPIENT_ENTRIES, PR_REPLY_RECIPIENT_NAMES_W}};
        m->DeleteProps(LPSPropTagArrayOf(tags), nullptr);
        return S_OK;
    }
    Bytes flat(8);
    std::wstring names;
    auto putUlong = [](Bytes& b, size_t at, ULONG v) { std::memcpy(b.data() + at, &v, 4); };
    for (const RecipData& d : list) {
        Bytes eid = d.entryId;
        if (eid.empty() && !d.address.empty()) eid = orv::mapi::MakeOneOffEntryID(d.name, d.addrType, d.address);
        size_t at = flat.size();
        flat.resize(at + 4 + ((eid.size() + 3) & ~size_t(3)));
        putUlong(flat, at, static_cast<ULONG>(eid.size()));
        std::copy(eid.begin(), eid.end(), flat.begin() + static_cast<std::ptrdiff_t>(at + 4));
        if (!names.empty()) names += L";";
        names += d.name;
    }
    putUlong(flat, 0, static_cast<ULONG>(list.size()));
    putUlong(flat, 4, static_cast<ULONG>(flat.size() - 8));
    SPropValue v[2] = {};
    v[0].ulPropTag = PR_REPLY_RECIPIENT_ENTRIES;
    v[0].Value.bin.cb = static_cast<ULONG>(flat.size());
    v[0].Value.bin.lpb = flat.data();
    v[1].ulPropTag = PR_REPLY_RECIPIENT_NAMES_W;
    v[1].Value.lpszW = names.data();
    HRESULT hr = m->SetProps(2, v, nullptr);
    return FAILED(hr) ? Fail(hr, L"The reply recipients could not be changed.") : S_OK;
}

}  // namespace

HRESULT ReadRecipients(IMessage* m, std::vector<RecipData>& out, RecipList which) {
    return which == RecipList::Table ? ReadRecipientTable(m, out) : ReadReplyList(m, out);
}

namespace {

HRESULT WriteRecipient(IMessage* m, const RecipData& d, ULONG how, RecipList which = RecipList::Table) {
    if (which == RecipList::Table) return WriteRecipientRow(m, d, how);
    std::vector<RecipData> list;
    HRESULT hr = ReadReplyList(m, list);
    if (FAILED(hr)) return hr;
    if (how == MODRECIP_ADD) {
        list.push_back(d);
    } else {
        auto at = std::find_if(list.begin(), list.end(), [&](const RecipData& x) { return x.rowid == d.rowid; });
        if (at == list.end()) return Fail(MAPI_E_NOT_FOUND, L"The recipient has been removed.");
        if (how == MODRECIP_REMOVE) list.erase(at);
        else *at = d;
    }
    return WriteReplyList(m, list);
}

// Resolution: a name of the address book's directory (display name, alias, Exchange or SMTP
// address) resolves to that Exchange user; "Name <address>" or an address with "@" to an
// SMTP one-off entry.
bool ResolveText(RecipData& d) {
    std::wstring text = d.address.empty() ? d.name : d.address;
    orv::mapi::DirectoryUser user;
    if (orv::mapi::FindDirectoryUser(text, user)) {
        d.name = user.displayName;
        d.address = orv::mapi::DirectoryAddressOf(user);
        d.addrType = L"EX";
        d.entryId = orv::mapi::DirectoryEntryIdOf(user);
        return true;
    }
    size_t lt = text.find(L'<'), gt = text.rfind(L'>');
    std::wstring name = d.name, addr = text;
    if (lt != std::wstring::npos && gt != std::wstring::npos && gt > lt) {
        addr = text.substr(lt + 1, gt - lt - 1);
        name = text.substr(0, lt);
        while (!name.empty() && name.back() == L' ') name.pop_back();
        if (name.empty()) name = addr;
    }
    if (addr.find(L'@') == std::wstring::npos || addr.find(L' ') != std::wstring::npos) return false;
    if (name == text) name = addr;
    d.name = name;
    d.address = addr;
    d.addrType = L"SMTP";
    d.entryId = orv::mapi::MakeOneOffEntryID(name, L"SMTP", addr);
    return true;
}

class AddressEntryObj final : public DispObject {
public:
    // The entry of a recipient: a change of its name or address is the recipient's change too
    // (`owner`, held, takes it through `changed`).
    using ChangeSink = std::function<HRESULT(const RecipData&)>;
    AddressEntryObj(AppRef app, RecipData d, IDispatch* owner = nullptr, ChangeSink changed = {})
        : DispObject(std::move(app)), m_d(std::move(d)), m_owner(owner), m_changed(std::move(changed)) {
        if (m_owner) m_owner->AddRef();
    }
    ~AddressEntryObj() override {
        if (m_owner) m_owner->Release();
    }

protected:
    const IID& PrimaryIid() const override { return IID_AddressEntry; }
    std::vector<Member> Members() const override {
        return {{L"Address", 0x3003}, {L"Name", 0x3001}, {L"Type", 0x3002}, {L"ID", 0xF01E},
                {L"MAPIOBJECT", 0xF100}, {L"PropertyAccessor", 0xFAFD}, {L"Session", 0xF00B}, {L"Class", 0xF00A},
                {L"GetExchangeUser", 0xFAE7}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override;

private:
    RecipData m_d;
    IDispatch* m_owner;
    ChangeSink m_changed;
};

HRESULT AddressEntryObj::Call(DISPID id, bool put, Args& a, VARIANT* r) {
    if (put) {
        if (id != 0x3003 && id != 0x3001) return DISP_E_MEMBERNOTFOUND;
        VARIANT v;
        VariantInit(&v);
        if (FAILED(VariantChangeType(&v, a.Value(), 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
        RecipData changed = m_d;
        (id == 0x3003 ? changed.address : changed.name) = v.bstrVal ? v.bstrVal : L"";
        VariantClear(&v);
        // A one-off entry names its address itself: it is made again for the new texts.
        if (!changed.address.empty()) {
            if (changed.addrType.empty()) changed.addrType = L"SMTP";
            changed.entryId = orv::mapi::MakeOneOffEntryID(changed.name, changed.addrType, changed.address);
        } else {
            changed.entryId.clear();
        }
        if (m_changed) {
            if (HRESULT hr = m_changed(changed); FAILED(hr)) return hr;
        }
        m_d = std::move(changed);
        return S_OK;
    }
    if (HRESULT hr = NeedArgs(a, 0, 0); FAILED(hr)) return hr;
    switch (id) {
        case 0x3003: return PutString(r, m_d.address);
        case 0x3001: return PutString(r, m_d.name);
        case 0x3002: return PutString(r, m_d.addrType);
        case 0xF01E: return PutString(r, HexOf(m_d.entryId));
        case 0xF00A: return PutLong(r, 8);  // olAddressEntry
        case 0xF00B: return PutObject(r, NewNamespace(m_app));
        case 0xFAFD: return PutObject(r, NewAccessorOf(m_app, nullptr, nullptr, &m_d));
        case 0xFAE7: return PutObject(r, nullptr);
        case 0xF100: {
            IMAPISession* s = nullptr;
            HRESULT hr = m_app->Session(&s);
            if (FAILED(hr)) return hr;
            IAddrBook* book = nullptr;
            hr = s->OpenAddressBook(0, nullptr, AB_NO_DIALOG, &book);
            s->Release();
            if (FAILED(hr)) return Fail(hr, L"The address book could not be opened.");
            IUnknown* unk = nullptr;
            ULONG type = 0;
            hr = m_d.entryId.empty() ? MAPI_E_NOT_FOUND
                                     : book->OpenEntry(static_cast<ULONG>(m_d.entryId.size()),
                                                       reinterpret_cast<LPENTRYID>(m_d.entryId.data()), nullptr, 0, &type, &unk);
            book->Release();
            if (FAILED(hr)) return Fail(hr, L"The address entry could not be opened.");
            PutUnknown(r, unk);
            unk->Release();
            return S_OK;
        }
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

class RecipientObj final : public ItemPartObj, public Recipient {
public:
    // Bound to a row of an item's recipients or reply-to list, or free-standing (item null).
    RecipientObj(AppRef app, ItemObj* item, RecipData d, RecipList which = RecipList::Table)
        : ItemPartObj(std::move(app), item), m_d(std::move(d)), m_which(which) {}
    const RecipData& Data() const { return m_d; }

    ORV_OL_DISPATCH_MEMBERS
    STDMETHODIMP get_Name(BSTR* p) override { return TypedBstr(0x3001, p); }
    STDMETHODIMP get_Address(BSTR* p) override { return TypedBstr(0x3003, p); }
    STDMETHODIMP get_Type(LONG* p) override { return TypedLong(0xC15, p); }
    STDMETHODIMP put_Type(LONG t) override {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = t;
        return TypedPut(0xC15, v);
    }
    STDMETHODIMP get_Resolved(VARIANT_BOOL* p) override { return TypedBool(0x64, p); }
    STDMETHODIMP Resolve(VARIANT_BOOL* p) override { return TypedBool(0x71, p); }
    STDMETHODIMP get_AddressEntry(IDispatch** p) override { return TypedObject(0x79, p); }

protected:
    const IID& PrimaryIid() const override { return IID_Recipient; }
    void* FindInterface(REFIID riid) override { return riid == IID_Recipient ? static_cast<Recipient*>(this) : nullptr; }
    std::vector<Member> Members() const override {
        return {{L"Application", 0xF000}, {L"Class", 0xF00A}, {L"Session", 0xF00B}, {L"Parent", 0x6D},
                {L"Address", 0x3003},     {L"AddressEntry", 0x79}, {L"EntryID", 0xF01E}, {L"Index", 0x5B},
                {L"Name", 0x3001},        {L"Resolved", 0x64}, {L"Type", 0xC15},      {L"Delete", 0x6E},
                {L"Resolve", 0x71},       {L"PropertyAccessor", 0xFAFD}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        HRESULT hr = Load();
        if (FAILED(hr)) return hr;
        if (put) {
            if (id != 0xC15) return DISP_E_MEMBERNOTFOUND;
            VARIANT v;
            VariantInit(&v);
            if (FAILED(VariantChangeType(&v, a.Value(), 0, VT_I4))) return DISP_E_TYPEMISMATCH;
            m_d.type = v.lVal;
            return Store();
        }
        if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
        switch (id) {
            case 0x3003: return PutString(r, m_d.address);
            case 0x3001: return PutString(r, m_d.name);
            case 0x64: return PutBool(r, !m_d.entryId.empty());
            case 0xC15: return PutLong(r, m_d.type);
            case 0xF01E: return PutString(r, HexOf(m_d.entryId));
            case 0x5B: return PutLong(r, m_index);
            case 0x79:
                if (m_d.entryId.empty()) return PutObject(r, nullptr);
                return PutObject(r, new AddressEntryObj(m_app, m_d, static_cast<DispObject*>(this),
                                                        [this](const RecipData& d) { return TakeEntry(d); }));
            case 0x71: {
                bool ok = !m_d.entryId.empty() || ResolveText(m_d);
                if (ok && FAILED(hr = Store())) return hr;
                return PutBool(r, ok);
            }
            case 0x6E:
                if (!m_item) return S_OK;
                if (FAILED(hr = WriteRecipient(m_item->Msg(), m_d, MODRECIP_REMOVE, m_which))) return hr;
                m_item->Changed();
                return S_OK;
            case 0xFAFD: return PutObject(r, NewAccessorOf(m_app, nullptr, nullptr, &m_d));
            case 0xF00A: return PutLong(r, 4);  // olRecipient
            case 0xF00B: return PutObject(r, NewNamespace(m_app));
            case 0x6D: return PutItem(r);
            case 0xF000: return AppOf(m_app, r);
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // The name, address and entry of its address entry, changed there.
    HRESULT TakeEntry(const RecipData& entry) {
        if (HRESULT hr = Load(); FAILED(hr)) return hr;
        m_d.name = entry.name;
        m_d.address = entry.address;
        m_d.addrType = entry.addrType;
        m_d.entryId = entry.entryId;
        return Store();
    }
    HRESULT Load() {
        if (!m_item) return S_OK;
        if (HRESULT hr = m_item->Check(); FAILED(hr)) return hr;
        std::vector<RecipData> all;
        HRESULT hr = ReadRecipients(m_item->Msg(), all, m_which);
        if (FAILED(hr)) return hr;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].rowid == m_d.rowid) {
                m_d = all[i];
                m_index = static_cast<LONG>(i + 1);
                return S_OK;
            }
        return Fail(MAPI_E_NOT_FOUND, L"The recipient has been removed.");
    }
    HRESULT Store() {
        if (!m_item) return S_OK;
        HRESULT hr = WriteRecipient(m_item->Msg(), m_d, MODRECIP_MODIFY, m_which);
        if (SUCCEEDED(hr)) m_item->Changed();
        return hr;
    }
    RecipData m_d;
    RecipList m_which;
    LONG m_index = 0;
};

class RecipientsObj final : public ItemPartObj {
public:
    RecipientsObj(AppRef app, ItemObj* item, RecipList which = RecipList::Table)
        : ItemPartObj(std::move(app), item), m_which(which) {}

protected:
    const IID& PrimaryIid() const override { return IID_Recipients; }
    std::vector<Member> Members() const override {
        return {{L"Count", 0x50}, {L"Item", 0x51}, {L"Add", 0x6F}, {L"Remove", 0x54}, {L"ResolveAll", 0x7E},
                {L"Parent", 0xF001}, {L"Class", 0xF00A}, {L"Session", 0xF00B}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        HRESULT hr = m_item->Check();
        if (FAILED(hr)) return hr;
        std::vector<RecipData> all;
        if (FAILED(hr = ReadRecipients(m_item->Msg(), all, m_which))) return hr;
        switch (id) {
            case 0x50:
                if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
                return PutLong(r, static_cast<LONG>(all.size()));
            case 0x51:
            case 0x54: {
                if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
                LONG i = 0;
                if (FAILED(hr = a.Long(0, i))) return hr;
                if (i < 1 || static_cast<size_t>(i) > all.size()) return Fail(DISP_E_BADINDEX, L"Array index out of bounds.");
                if (id == 0x51) return PutObject(r, new RecipientObj(m_app, m_item, all[i - 1], m_which));
                if (FAILED(hr = WriteRecipient(m_item->Msg(), all[i - 1], MODRECIP_REMOVE, m_which))) return hr;
                m_item->Changed();
                return S_OK;
            }
            case 0x6F: {
                if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
                RecipData d;
                if (FAILED(hr = a.String(0, d.name))) return hr;
                if (d.name.empty()) return Fail(E_INVALIDARG, L"A recipient needs a name or an address.");
                if (FAILED(hr = WriteRecipient(m_item->Msg(), d, MODRECIP_ADD, m_which))) return hr;
                m_item->Changed();
                std::vector<RecipData> after;
                if (FAILED(hr = ReadRecipients(m_item->Msg(), after, m_which)) || after.empty())
                    return Fail(E_FAIL, L"The recipient could not be added.");
                auto newest = std::max_element(after.begin(), after.end(),
                                               [](const RecipData& x, const RecipData& y) { return x.rowid < y.rowid; });
                return PutObject(r, new RecipientObj(m_app, m_item, *newest, m_which));
            }
            case 0x7E: {
                bool all_ok = true;
                for (auto& d : all) {
                    if (!d.entryId.empty()) continue;
                    if (ResolveText(d)) {
                        if (FAILED(hr = WriteRecipient(m_item->Msg(), d, MODRECIP_MODIFY, m_which))) return hr;
                        m_item->Changed();
                    } else {
                        all_ok = false;
                    }
                }
                return PutBool(r, all_ok);
            }
            case 0xF001: return PutItem(r);
            case 0xF00A: return PutLong(r, 17);  // olRecipients
            case 0xF00B: return PutObject(r, NewNamespace(m_app));
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    RecipList m_which;
};

}  // namespace

IDispatch* NewRecipients(const AppRef& app, ItemObj* item, RecipList which) {
    return new RecipientsObj(app, item, which);
}

IDispatch* NewRecipient(const AppRef& app, const std::wstring& name) {
    RecipData d;
    d.name = name;
    return static_cast<DispObject*>(new RecipientObj(app, nullptr, d));
}

bool RecipientText(IDispatch* recipient, std::wstring& name, std::wstring& address) {
    auto* r = dynamic_cast<RecipientObj*>(recipient);
    if (!r) return false;
    name = r->Data().name;
    address = r->Data().address;
    return true;
}

}  // namespace orv::outlook
