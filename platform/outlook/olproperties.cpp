// The properties of an item: its user properties, its ItemProperties (fields and user
// properties) and the property accessor (properties by schema name).
#include <algorithm>
#include <array>
#include <bit>
#include <cwchar>

#include "mapi/addrbook.h"
#include "outlook/olitem.h"

namespace orv::outlook {

namespace {

// ---- user properties ----------------------------------------------------------------------

// OlUserPropertyType <-> stored type.
ULONG StoredTypeOf(LONG olType) {
    switch (olType) {
        case 3: return PT_DOUBLE;     // olNumber
        case 5: return PT_SYSTIME;    // olDateTime
        case 6: return PT_BOOLEAN;    // olYesNo
        case 7: return PT_LONG;       // olDuration
        case 11: return PT_MV_UNICODE;  // olKeywords
        case 12: return PT_DOUBLE;    // olPercent
        case 14: return PT_CURRENCY;  // olCurrency
        case 20: return PT_LONG;      // olInteger
        case 0: case 1: case 18: case 19: return PT_UNICODE;
        default: return 0;
    }
}
LONG OlTypeOf(ULONG ptype) {
    switch (ptype) {
        case PT_DOUBLE: return 3;
        case PT_SYSTIME: return 5;
        case PT_BOOLEAN: return 6;
        case PT_LONG: return 20;
        case PT_MV_UNICODE: return 11;
        case PT_CURRENCY: return 14;
        default: return 1;
    }
}

struct UserProp {
    std::wstring name;
    ULONG tag = 0;
};

// The user properties of a message: the string-named properties of the user set it holds
// (except the categories' "Keywords").
HRESULT ListUserProps(IMessage* m, std::vector<UserProp>& out) {
    LPSPropTagArray tags = nullptr;
    HRESULT hr = m->GetPropList(MAPI_UNICODE, &tags);
    if (FAILED(hr)) return Fail(hr, L"The properties could not be listed.");
    std::vector<BYTE> buf(CbNewSPropTagArray(tags->cValues));
    auto* named = reinterpret_cast<LPSPropTagArray>(buf.data());
    named->cValues = 0;
    for (ULONG i = 0; i < tags->cValues; ++i)
        if (PROP_ID(tags->aulPropTag[i]) >= 0x8000) named->aulPropTag[named->cValues++] = tags->aulPropTag[i];
    MAPIFreeBuffer(tags);
    if (named->cValues == 0) return S_OK;
    ULONG count = 0;
    LPMAPINAMEID* names = nullptr;
    LPSPropTagArray inout = named;
    hr = m->GetNamesFromIDs(&inout, nullptr, 0, &count, &names);
    if (FAILED(hr)) return Fail(hr, L"The property names could not be read.");
    for (ULONG i = 0; i < count; ++i) {
        MAPINAMEID* n = names[i];
        if (!n || !n->lpguid || *n->lpguid != UserPropertySet() || n->ulKind != MNID_STRING) continue;
        std::wstring name = n->Kind.lpwstrName ? n->Kind.lpwstrName : L"";
        if (name == L"Keywords") continue;
        out.push_back({name, named->aulPropTag[i]});
    }
    MAPIFreeBuffer(names);
    std::sort(out.begin(), out.end(), [](const UserProp& a, const UserProp& b) { return a.tag < b.tag; });
    return S_OK;
}

class UserPropertyObj final : public ItemPartObj {
public:
    UserPropertyObj(AppRef app, ItemObj* item, UserProp p, bool itemProperty = false)
        : ItemPartObj(std::move(app), item), m_p(std::move(p)), m_itemProperty(itemProperty) {}

protected:
    const IID& PrimaryIid() const override { return m_itemProperty ? IID_ItemProperty : IID_UserProperty; }
    std::vector<Member> Members() const override {
        return {{L"Value", 0}, {L"Name", 0x70}, {L"Type", 0x6D}, {L"Delete", 0x6E}, {L"IsUserProperty", 0xFA08},
                {L"Formula", 0xFA0B}, {L"Parent", 0xF001}, {L"Class", 0xF00A}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        HRESULT hr = m_item->Check();
        if (FAILED(hr)) return hr;
        IMessage* m = m_item->Msg();
        if (put) {
            if (id != 0) return DISP_E_MEMBERNOTFOUND;
            if (FAILED(hr = VariantToProp(m, m_p.tag, *a.Value(), 0))) return hr;
            m_item->Changed();
            return S_OK;
        }
        if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
        switch (id) {
            case 0: {
                LPSPropValue v = nullptr;
                if (FAILED(HrGetOneProp(m, m_p.tag, &v))) {
                    VARTYPE vt = PROP_TYPE(m_p.tag) == PT_UNICODE ? VT_BSTR : VT_EMPTY;
                    return vt == VT_EMPTY ? S_OK : PutString(r, L"");
                }
                hr = PropToVariant(v, nullptr, PROP_TYPE(m_p.tag) == PT_MV_UNICODE ? VT_ARRAY : VT_EMPTY, r);
                MAPIFreeBuffer(v);
                return hr;
            }
            case 0x70: return PutString(r, m_p.name);
            case 0x6D: return PutLong(r, OlTypeOf(PROP_TYPE(m_p.tag)));
            case 0xFA08: return PutBool(r, true);
            case 0xFA0B: return PutString(r, L"");
            case 0xF00A: return PutLong(r, m_itemProperty ? 99 : 39);
            case 0xF001: return PutItem(r);
            case 0x6E: {
                if (FAILED(hr = DeleteProp(m, m_p.tag))) return Fail(hr, L"The property could not be deleted.");
                m_item->Changed();
                return S_OK;
            }
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    UserProp m_p;
    bool m_itemProperty;
};

class UserPropertiesObj final : public ItemPartObj {
public:
    UserPropertiesObj(AppRef app, ItemObj* item) : ItemPartObj(std::move(app), item) {}

protected:
    const IID& PrimaryIid() const override { return IID_UserProperties; }
    std::vector<Member> Members() const override {
        return {{L"Count", 0x50}, {L"Item", 0x51}, {L"Add", 0x66}, {L"Find", 0x67}, {L"Remove", 0x52},
                {L"Parent", 0xF001}, {L"Class", 0xF00A}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        HRESULT hr = m_item->Check();
        if (FAILED(hr)) return hr;
        IMessage* m = m_item->Msg();
        std::vector<UserProp> props;
        if (FAILED(hr = ListUserProps(m, props))) return hr;
        auto find = [&](const std::wstring& name) -> const UserProp* {
            for (auto& p : props)
                if (wcscasecmp(p.name.c_str(), name.c_str()) == 0) return &p;
            return nullptr;
        };
        switch (id) {
            case 0x50:
                if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
                return PutLong(r, static_cast<LONG>(props.size()));
            case 0x51:
            case 0x52: {
                if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
                const UserProp* p = nullptr;
                if (a.IsText(0)) {
                    std::wstring name;
                    a.String(0, name);
                    p = find(name);
                    if (!p) return Fail(MAPI_E_NOT_FOUND, L"The property \"" + name + L"\" was not found.");
                } else {
                    LONG i = 0;
                    if (FAILED(hr = a.Long(0, i))) return hr;
                    if (i < 1 || static_cast<size_t>(i) > props.size())
                        return Fail(DISP_E_BADINDEX, L"Array index out of bounds.");
                    p = &props[i - 1];
                }
                if (id == 0x51) return PutObject(r, new UserPropertyObj(m_app, m_item, *p));
                if (FAILED(hr = DeleteProp(m, p->tag))) return Fail(hr, L"The property could not be removed.");
                m_item->Changed();
                return S_OK;
            }
            case 0x67: {
                if (FAILED(hr = NeedArgs(a, 1, 2))) return hr;
                std::wstring name;
                if (FAILED(hr = a.String(0, name))) return hr;
                if (a.Has(1)) {
                    bool custom = true;
                    if (FAILED(hr = a.Bool(1, custom))) return hr;
                }
                const UserProp* p = find(name);
                return PutObject(r, p ? new UserPropertyObj(m_app, m_item, *p) : nullptr);
            }
            case 0x66: {
                // Add(Name, Type, AddToFolderFields, DisplayFormat)
                if (FAILED(hr = NeedArgs(a, 2, 4))) return hr;
                std::wstring name;
                LONG type = 0;
                bool toFolder = true;
                if (FAILED(hr = a.String(0, name)) || FAILED(hr = a.Long(1, type))) return hr;
                if (a.Has(2) && FAILED(hr = a.Bool(2, toFolder))) return hr;
                if (a.Has(3)) {
                    LONG fmt = 0;
                    if (FAILED(hr = a.Long(3, fmt))) return hr;
                }
                ULONG ptype = StoredTypeOf(type);
                if (name.empty() || !ptype) return Fail(E_INVALIDARG, L"The property name or type is not valid.");
                if (const UserProp* p = find(name)) {
                    if (PROP_TYPE(p->tag) != ptype)
                        return Fail(E_INVALIDARG, L"A property of this name and another type already exists.");
                    return PutObject(r, new UserPropertyObj(m_app, m_item, *p));
                }
                ULONG tag = NamedTag(m, UserPropertySet(), 0, name.c_str(), ptype, true);
                if (!tag) return Fail(MAPI_E_CALL_FAILED, L"The property could not be created.");
                VARIANT empty;
                VariantInit(&empty);
                if (ptype != PT_MV_UNICODE && ptype != PT_SYSTIME) {
                    if (FAILED(hr = VariantToProp(m, tag, empty, 0))) return hr;
                }
                m_item->Changed();
                if (toFolder) AddToFolder(name, type);
                return PutObject(r, new UserPropertyObj(m_app, m_item, UserProp{name, tag}));
            }
            case 0xF001: return PutItem(r);
            case 0xF00A: return PutLong(r, 38);  // olUserProperties
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    void AddToFolder(const std::wstring& name, LONG type);
};

// ---- item properties ----------------------------------------------------------------------

class ItemFieldObj final : public ItemPartObj {
public:
    ItemFieldObj(AppRef app, ItemObj* item, const FieldDef* f) : ItemPartObj(std::move(app), item), m_f(f) {}

protected:
    const IID& PrimaryIid() const override { return IID_ItemProperty; }
    std::vector<Member> Members() const override {
        return {{L"Value", 0}, {L"Name", 0x70}, {L"Type", 0x6D}, {L"IsUserProperty", 0xFA08}, {L"Parent", 0xF001},
                {L"Class", 0xF00A}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) {
            if (id != 0) return DISP_E_MEMBERNOTFOUND;
            return m_item->PutField(*m_f, *a.Value());
        }
        if (HRESULT hr = NeedArgs(a, 0, 0); FAILED(hr)) return hr;
        switch (id) {
            case 0: return m_item->GetField(*m_f, r);
            case 0x70: return PutString(r, m_f->name);
            case 0x6D: {
                LONG t = m_f->vt == VT_DATE ? 5 : m_f->vt == VT_BOOL ? 6 : m_f->vt == VT_I4 ? 3 : 1;
                return PutLong(r, t);
            }
            case 0xFA08: return PutBool(r, false);
            case 0xF00A: return PutLong(r, 99);  // olItemProperty
            case 0xF001: return PutItem(r);
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    const FieldDef* m_f;
};

}  // namespace

// Built once from the constant table (thread-safe static initialisation) and never changed.
const std::vector<const FieldDef*>& FieldsOfType(unsigned bit) {
    static const auto lists = [] {
        std::array<std::vector<const FieldDef*>, kItemTypes> out;
        for (unsigned slot = 0; slot < kItemTypes; ++slot)
            for (const FieldDef& f : Fields())
                if (f.items & (1u << slot)) out[slot].push_back(&f);
        return out;
    }();
    static const std::vector<const FieldDef*> none;
    const auto slot = static_cast<unsigned>(std::countr_zero(bit));
    return std::has_single_bit(bit) && slot < kItemTypes ? lists[slot] : none;
}

namespace {

// The fields of an item type that its ItemProperties list (without those flagged kUnlisted).
const std::vector<const FieldDef*>& ListedFieldsOfType(unsigned bit) {
    static const auto lists = [] {
        std::array<std::vector<const FieldDef*>, kItemTypes> out;
        for (unsigned slot = 0; slot < kItemTypes; ++slot)
            for (const FieldDef* f : FieldsOfType(1u << slot))
                if (!(f->flags & kUnlisted)) out[slot].push_back(f);
        return out;
    }();
    static const std::vector<const FieldDef*> none;
    const auto slot = static_cast<unsigned>(std::countr_zero(bit));
    return std::has_single_bit(bit) && slot < kItemTypes ? lists[slot] : none;
}

class ItemPropertiesObj final : public ItemPartObj {
public:
    ItemPropertiesObj(AppRef app, ItemObj* item) : ItemPartObj(std::move(app), item) {}

protected:
    const IID& PrimaryIid() const override { return IID_ItemProperties; }
    std::vector<Member> Members() const override {
        return {{L"Item", 0}, {L"Count", 0x50}, {L"Parent", 0xF001}, {L"Class", 0xF00A}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        HRESULT hr = m_item->Check();
        if (FAILED(hr)) return hr;
        // The fields come first, then the user properties, which are listed from the message
        // only when the call needs them (the collection is live: they are never kept).
        const std::vector<const FieldDef*>& fields = ListedFieldsOfType(ItemBit(m_item->Type()));
        std::vector<UserProp> user;
        auto listUser = [&] { return ListUserProps(m_item->Msg(), user); };
        switch (id) {
            case 0x50:
                if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
                if (FAILED(hr = listUser())) return hr;
                return PutLong(r, static_cast<LONG>(fields.size() + user.size()));
            case 0:
            case 0x51: {
                if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
                if (a.IsText(0)) {
                    std::wstring name;
                    a.String(0, name);
                    for (const FieldDef* f : FieldsOfType(ItemBit(m_item->Type())))
                        if (wcscasecmp(f->name, name.c_str()) == 0) return PutObject(r, new ItemFieldObj(m_app, m_item, f));
                    if (FAILED(hr = listUser())) return hr;
                    for (const UserProp& p : user)
                        if (wcscasecmp(p.name.c_str(), name.c_str()) == 0)
                            return PutObject(r, new UserPropertyObj(m_app, m_item, p, true));
                    return Fail(MAPI_E_NOT_FOUND, L"The property \"" + name + L"\" was not found.");
                }
                LONG i = 0;
                if (FAILED(hr = a.Long(0, i))) return hr;
                if (i < 0) return Fail(DISP_E_BADINDEX, L"Array index out of bounds.");
                const auto index = static_cast<size_t>(i);  // ItemProperties count from 0
                if (index < fields.size()) return PutObject(r, new ItemFieldObj(m_app, m_item, fields[index]));
                if (FAILED(hr = listUser())) return hr;
                if (index - fields.size() >= user.size()) return Fail(DISP_E_BADINDEX, L"Array index out of bounds.");
                return PutObject(r, new UserPropertyObj(m_app, m_item, user[index - fields.size()], true));
            }
            case 0xF001: return PutItem(r);
            case 0xF00A: return PutLong(r, 98);  // olItemProperties
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
};

// ---- property accessor --------------------------------------------------------------------

constexpr const wchar_t* kPropTagSchema = L"http://schemas.microsoft.com/mapi/proptag/0x";
constexpr const wchar_t* kIdSchema = L"http://schemas.microsoft.com/mapi/id/";
constexpr const wchar_t* kStringSchema = L"http://schemas.microsoft.com/mapi/string/";

bool StartsWith(const std::wstring& s, const wchar_t* p) { return s.compare(0, wcslen(p), p) == 0; }
bool ParseHex32(const std::wstring& s, ULONG& out) {
    if (s.size() != 8) return false;
    std::vector<BYTE> b;
    if (!BytesOfHex(s, b)) return false;
    out = (ULONG(b[0]) << 24) | (ULONG(b[1]) << 16) | (ULONG(b[2]) << 8) | b[3];
    return true;
}

class AccessorObj final : public ItemPartObj, public PropertyAccessor {
public:
    ORV_OL_DISPATCH_MEMBERS
    STDMETHODIMP GetProperty(BSTR name, VARIANT* value) override {
        if (!value) return E_POINTER;
        return TypedCall(0xFAFB, {Bstr(name)}, value);
    }
    STDMETHODIMP SetProperty(BSTR name, VARIANT value) override { return TypedCall(0xFAFC, {Bstr(name), value}, nullptr); }
    STDMETHODIMP DeleteProperty(BSTR name) override { return TypedCall(0xFB91, {Bstr(name)}, nullptr); }
    static VARIANT Bstr(BSTR b) {
        VARIANT v;
        v.vt = VT_BSTR;
        v.bstrVal = b;
        return v;
    }

    AccessorObj(AppRef app, ItemObj* item, IMAPIProp* prop, const RecipData* entry)
        : ItemPartObj(std::move(app), item), m_prop(prop) {
        if (m_prop) m_prop->AddRef();
        if (entry) m_entry = *entry;
    }
    ~AccessorObj() override {
        if (m_prop) m_prop->Release();
    }

protected:
    const IID& PrimaryIid() const override { return IID_PropertyAccessor; }
    void* FindInterface(REFIID riid) override {
        return riid == IID_PropertyAccessor ? static_cast<PropertyAccessor*>(this) : nullptr;
    }
    std::vector<Member> Members() const override {
        return {{L"GetProperty", 0xFAFB}, {L"SetProperty", 0xFAFC}, {L"DeleteProperty", 0xFB91},
                {L"Parent", 0xF001}, {L"Class", 0xF00A}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        HRESULT hr = S_OK;
        switch (id) {
            case 0xFAFB:
            case 0xFAFC:
            case 0xFB91: {
                if (FAILED(hr = NeedArgs(a, id == 0xFAFC ? 2 : 1, id == 0xFAFC ? 2 : 1))) return hr;
                std::wstring schema;
                if (FAILED(hr = a.String(0, schema))) return hr;
                if (m_item && FAILED(hr = m_item->Check())) return hr;
                IMAPIProp* p = m_item ? static_cast<IMAPIProp*>(m_item->Msg()) : m_prop;
                if (!p) return EntryProperty(id, schema, r);
                ULONG tag = 0;
                if (FAILED(hr = TagOf(p, schema, id == 0xFAFC, tag))) return hr;
                // Dates go both ways in UTC, as the store keeps them.
                if (id == 0xFAFC) {
                    if (FAILED(hr = VariantToProp(p, tag, *a.Raw(1), kUtcDate))) return hr;
                    if (m_item) m_item->Changed();
                    return S_OK;
                }
                if (id == 0xFB91) {
                    if (FAILED(hr = DeleteProp(p, tag))) return Fail(hr, L"The property could not be deleted.");
                    if (m_item) m_item->Changed();
                    return S_OK;
                }
                LPSPropValue v = nullptr;
                if (!tag || FAILED(HrGetOneProp(p, PROP_TYPE(tag) == PT_STRING8 ? CHANGE_PROP_TYPE(tag, PT_UNICODE) : tag, &v)))
                    return Fail(MAPI_E_NOT_FOUND, L"The property \"" + schema + L"\" is unknown or cannot be found.");
                hr = PropToVariant(v, nullptr, PROP_TYPE(v->ulPropTag) == PT_BINARY ? VT_ARRAY : VT_EMPTY, r, kUtcDate);
                MAPIFreeBuffer(v);
                return hr;
            }
            case 0xF00A: return PutLong(r, 112);  // olPropertyAccessor
            case 0xF001: return PutItem(r);
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // An address entry's properties: its own texts (PR_SMTP_ADDRESS and the like).
    HRESULT EntryProperty(DISPID id, const std::wstring& schema, VARIANT* r) {
        if (id != 0xFAFB) return Fail(MAPI_E_NO_ACCESS, L"The property cannot be changed.");
        ULONG tag = 0;
        if (!StartsWith(schema, kPropTagSchema) || !ParseHex32(schema.substr(wcslen(kPropTagSchema)), tag))
            return Fail(E_INVALIDARG, L"The property name \"" + schema + L"\" is not valid.");
        switch (PROP_ID(tag)) {
            case 0x39FE: {
                if (m_entry.addrType == L"SMTP" && !m_entry.address.empty()) return PutString(r, m_entry.address);
                orv::mapi::DirectoryUser user;
                if (m_entry.addrType == L"EX" && orv::mapi::FindDirectoryUser(m_entry.address, user) &&
                    !user.smtpAddress.empty())
                    return PutString(r, user.smtpAddress);
                break;
            }
            case 0x3003: if (!m_entry.address.empty()) return PutString(r, m_entry.address); break;
            case 0x3001: return PutString(r, m_entry.name);
            case 0x3002: return PutString(r, m_entry.addrType);
            default: break;
        }
        return Fail(MAPI_E_NOT_FOUND, L"The property \"" + schema + L"\" is unknown or cannot be found.");
    }
    HRESULT TagOf(IMAPIProp* p, const std::wstring& schema, bool create, ULONG& tag) {
        auto bad = [&] { return Fail(E_INVALIDARG, L"The property name \"" + schema + L"\" is not valid."); };
        if (StartsWith(schema, kPropTagSchema)) {
            if (!ParseHex32(schema.substr(wcslen(kPropTagSchema)), tag)) return bad();
            if (PROP_TYPE(tag) == PT_STRING8) tag = CHANGE_PROP_TYPE(tag, PT_UNICODE);
            return S_OK;
        }
        bool byId = StartsWith(schema, kIdSchema);
        if (!byId && !StartsWith(schema, kStringSchema)) return bad();
        std::wstring rest = schema.substr(wcslen(byId ? kIdSchema : kStringSchema));
        size_t slash = rest.find(L'/');
        GUID set{};
        if (slash == std::wstring::npos || !orv::TextToGuid(rest.substr(0, slash).c_str(), set)) return bad();
        std::wstring tail = rest.substr(slash + 1);
        if (byId) {
            // The id and type in hex, with or without "0x" (".../8083001F", ".../0x8083001F").
            ULONG idType = 0;
            if (tail.size() == 10 && tail[0] == L'0' && (tail[1] == L'x' || tail[1] == L'X')) tail = tail.substr(2);
            if (!ParseHex32(tail, idType)) return bad();
            ULONG type = PROP_TYPE(idType) == PT_STRING8 ? PT_UNICODE : PROP_TYPE(idType);
            tag = NamedTag(p, set, static_cast<LONG>(PROP_ID(idType)), nullptr, type, create);
        } else {
            if (tail.empty()) return bad();
            tag = NamedTag(p, set, 0, tail.c_str(), PT_UNICODE, create);
        }
        if (!tag && create) return Fail(MAPI_E_CALL_FAILED, L"The property could not be created.");
        return S_OK;
    }
    IMAPIProp* m_prop;
    RecipData m_entry;
};

}  // namespace

IDispatch* NewAccessorOf(AppRef app, ItemObj* item, IMAPIProp* prop, const RecipData* entry) {
    return static_cast<DispObject*>(new AccessorObj(std::move(app), item, prop, entry));
}

void UserPropertiesObj::AddToFolder(const std::wstring& name, LONG type) {
    // Adds the field to the item's folder too (as UserDefinedProperties.Add), ignoring a name
    // the folder already has.
    Bytes parent = GetBinary(m_item->Msg(), PR_PARENT_ENTRYID);
    if (parent.empty()) return;
    IDispatch* folder = NewFolder(m_app, parent);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT udp;
    VariantInit(&udp);
    if (SUCCEEDED(folder->Invoke(0xF816, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &udp, nullptr, nullptr)) &&
        udp.vt == VT_DISPATCH && udp.pdispVal) {
        VARIANT args[2];
        args[1].vt = VT_BSTR;
        args[1].bstrVal = SysAllocString(name.c_str());
        args[0].vt = VT_I4;
        args[0].lVal = type;
        DISPPARAMS dp{args, nullptr, 2, 0};
        VARIANT res;
        VariantInit(&res);
        IDispatch* found = nullptr;
        VARIANT findArg[1];
        findArg[0].vt = VT_BSTR;
        findArg[0].bstrVal = args[1].bstrVal;
        DISPPARAMS fdp{findArg, nullptr, 1, 0};
        if (SUCCEEDED(udp.pdispVal->Invoke(0x67, IID_NULL, 0, DISPATCH_METHOD, &fdp, &res, nullptr, nullptr)) &&
            res.vt == VT_DISPATCH)
            found = res.pdispVal;
        if (!found) {
            VariantClear(&res);
            EXCEPINFO ei{};
            udp.pdispVal->Invoke(0x66, IID_NULL, 0, DISPATCH_METHOD, &dp, &res, &ei, nullptr);
            ClearExcepInfo(&ei);
        }
        VariantClear(&res);
        SysFreeString(args[1].bstrVal);
    }
    VariantClear(&udp);
    folder->Release();
}

IDispatch* NewUserProperties(const AppRef& app, ItemObj* item) { return new UserPropertiesObj(app, item); }

IDispatch* NewItemProperties(const AppRef& app, ItemObj* item) { return new ItemPropertiesObj(app, item); }

}  // namespace orv::outlook
