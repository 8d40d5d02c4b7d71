// Folders, folder collections, item collections, stores and a folder's user-defined fields.
#include <cwchar>

#include "mapi/mapiguid.h"
#include "outlook/olinterfaces.h"
#include "outlook/olobjects.h"

namespace orv::outlook {
namespace {

// Where a folder keeps the user-defined fields of its items: a multi-valued text of
// "name<TAB>type" entries in a string-named property of this set.
ORV_DEFINE_GUID(kFolderFieldsSet, "5C1E9B40-7A4D-4E0B-9B1F-3D2A6C8E0F11");
constexpr const wchar_t* kFolderFieldsName = L"UserDefinedFields";

// Rows of a table with the given columns (whole table).
HRESULT QueryAll(IMAPITable* table, std::vector<ULONG> cols, LPSRowSet* rows) {
    std::vector<BYTE> buf(CbNewSPropTagArray(cols.size()));
    auto* tags = reinterpret_cast<LPSPropTagArray>(buf.data());
    tags->cValues = static_cast<ULONG>(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) tags->aulPropTag[i] = cols[i];
    return HrQueryAllRows(table, tags, nullptr, nullptr, 0, rows);
}

Bytes RowBinary(const SRow& row, size_t col) {
    const SPropValue& v = row.lpProps[col];
    if (PROP_TYPE(v.ulPropTag) != PT_BINARY) return {};
    return Bytes(v.Value.bin.lpb, v.Value.bin.lpb + v.Value.bin.cb);
}
std::wstring RowText(const SRow& row, size_t col) {
    const SPropValue& v = row.lpProps[col];
    return PROP_TYPE(v.ulPropTag) == PT_UNICODE && v.Value.lpszW ? v.Value.lpszW : L"";
}

// The top folder (IPM subtree) of each store of the profile, with the store's name.
struct TopFolder {
    Bytes eid;
    std::wstring name;
};
HRESULT TopFolders(const AppRef& app, std::vector<TopFolder>& out) {
    std::vector<StoreEntry> stores;
    HRESULT hr = ListStores(app, stores);
    if (FAILED(hr)) return hr;
    for (const StoreEntry& e : stores) {
        IMsgStore* store = nullptr;
        if (FAILED(OpenStoreOf(app, e.eid, &store))) continue;
        Bytes top = GetBinary(store, PR_IPM_SUBTREE_ENTRYID);
        store->Release();
        if (!top.empty()) out.push_back({top, e.name});
    }
    return S_OK;
}

bool IsTopFolder(IMAPIFolder* f, IMsgStore* store) {
    Bytes top = GetBinary(store, PR_IPM_SUBTREE_ENTRYID);
    return !top.empty() && top == GetBinary(f, PR_ENTRYID);
}

std::wstring StoreName(IMsgStore* store) { return GetText(store, PR_DISPLAY_NAME_W).value_or(L""); }

// ---- store ------------------------------------------------------------------------------

class StoreObj final : public DispObject {
public:
    StoreObj(AppRef app, Bytes eid) : DispObject(std::move(app)), m_eid(std::move(eid)) {}

protected:
    const IID& PrimaryIid() const override { return IID__Store; }
    std::vector<Member> Members() const override {
        return {{L"Application", 0xF000}, {L"Class", 0xF00A}, {L"Session", 0xF00B}, {L"Parent", 0xF001},
                {L"DisplayName", 0x3001}, {L"StoreID", 0x3108}, {L"ExchangeStoreType", 0xFADA},
                {L"IsDataFileStore", 0xFADF}, {L"FilePath", 0xFADD}, {L"IsCachedExchange", 0xFADE},
                {L"MAPIOBJECT", 0xF100}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        if (HRESULT hr = NeedArgs(a, 0, 0); FAILED(hr)) return hr;
        IMsgStore* store = nullptr;
        HRESULT hr = OpenStoreOf(m_app, m_eid, &store);
        if (FAILED(hr)) return hr;
        switch (id) {
            case 0x3001: hr = PutString(r, StoreName(store)); break;
            case 0x3108: hr = PutString(r, HexOf(m_eid)); break;
            case 0xFADA: hr = PutLong(r, ExchangeType(store)); break;
            case 0xFADF: hr = PutBool(r, ExchangeType(store) == olNotExchange); break;
            case 0xFADE: hr = PutBool(r, m_app->connectionMode >= 200 && m_app->connectionMode < 800); break;
            case 0xFADD: hr = PutString(r, L""); break;
            case 0xF100: hr = PutUnknown(r, store); break;
            case 0xF00A: hr = PutLong(r, 105); break;  // olStore
            case 0xF000: hr = m_app->app ? (m_app->app->AddRef(), PutObject(r, m_app->app)) : E_FAIL; break;
            case 0xF00B:
            case 0xF001: hr = PutObject(r, NewNamespace(m_app)); break;
            default: hr = DISP_E_MEMBERNOTFOUND;
        }
        store->Release();
        return hr;
    }

private:
    // The store's own ExchangeStoreType (see test::SetExchangeStoreType).
    LONG ExchangeType(IMsgStore* store) {
        {
            std::lock_guard<std::mutex> g(m_app->lock);
            auto it = m_app->storeTypes.find(m_eid);
            if (it != m_app->storeTypes.end()) return it->second;
        }
        if (GetLong(store, PR_STORE_SUPPORT_MASK).value_or(0) & STORE_PUBLIC_FOLDERS) return olExchangePublicFolder;
        if (IsDefaultStore()) return m_app->storeType;
        return m_app->storeType == olPrimaryExchangeMailbox ? LONG(olExchangeMailbox) : LONG(olNotExchange);
    }
    // Whether the stores table marks this store as the profile's default one.
    bool IsDefaultStore() {
        IMAPISession* s = nullptr;
        if (FAILED(m_app->Session(&s))) return false;
        IMAPITable* t = nullptr;
        HRESULT hr = s->GetMsgStoresTable(0, &t);
        s->Release();
        if (FAILED(hr)) return false;
        SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_DEFAULT_STORE}};
        LPSRowSet rows = nullptr;
        hr = HrQueryAllRows(t, LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows);
        t->Release();
        if (FAILED(hr)) return false;
        bool found = false;
        for (ULONG i = 0; i < rows->cRows && !found; ++i) {
            const SPropValue* v = rows->aRow[i].lpProps;
            if (v[0].ulPropTag != PR_ENTRYID || v[1].ulPropTag != PR_DEFAULT_STORE || !v[1].Value.b) continue;
            found = Bytes(v[0].Value.bin.lpb, v[0].Value.bin.lpb + v[0].Value.bin.cb) == m_eid;
        }
        FreeProws(rows);
        return found;
    }
    Bytes m_eid;
};

// ---- a folder's user-defined fields -----------------------------------------------------

class UserDefinedPropsObj;
class UserDefinedPropObj final : public DispObject {
public:
    UserDefinedPropObj(AppRef app, Bytes folder, std::wstring name, LONG type)
        : DispObject(std::move(app)), m_folder(std::move(folder)), m_name(std::move(name)), m_type(type) {}

protected:
    const IID& PrimaryIid() const override { return IID_UserProperty; }
    std::vector<Member> Members() const override {
        return {{L"Name", 0x70}, {L"Type", 0x6D}, {L"DisplayFormat", 0xFA0C}, {L"Delete", 0x6E}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override;

private:
    Bytes m_folder;
    std::wstring m_name;
    LONG m_type;
};

struct FieldEntry {
    std::wstring name;
    LONG type;
};

HRESULT ReadFolderFields(const AppRef& app, const Bytes& folder, IMAPIFolder** keep, ULONG* tagOut,
                         std::vector<FieldEntry>& out) {
    IMAPIFolder* f = nullptr;
    HRESULT hr = OpenFolder(app, folder, &f);
    if (FAILED(hr)) return hr;
    ULONG tag = NamedTag(f, kFolderFieldsSet, 0, kFolderFieldsName, PT_MV_UNICODE, true);
    LPSPropValue v = nullptr;
    if (tag && SUCCEEDED(HrGetOneProp(f, tag, &v))) {
        for (ULONG i = 0; i < v->Value.MVszW.cValues; ++i) {
            std::wstring e = v->Value.MVszW.lppszW[i];
            size_t tab = e.find(L'\t');
            out.push_back({e.substr(0, tab), tab == std::wstring::npos ? 1 : static_cast<LONG>(std::wcstol(e.c_str() + tab + 1, nullptr, 10))});
        }
        MAPIFreeBuffer(v);
    }
    if (tagOut) *tagOut = tag;
    if (keep) *keep = f;
    else f->Release();
    return S_OK;
}

HRESULT WriteFolderFields(IMAPIFolder* f, ULONG tag, const std::vector<FieldEntry>& fields) {
    std::vector<std::wstring> texts;
    for (auto& e : fields) texts.push_back(e.name + L"\t" + std::to_wstring(e.type));
    std::vector<LPWSTR> ptrs;
    for (auto& t : texts) ptrs.push_back(t.data());
    HRESULT hr;
    if (ptrs.empty()) {
        hr = DeleteProp(f, tag);
    } else {
        SPropValue pv{};
        pv.ulPropTag = tag;
        pv.Value.MVszW.cValues = static_cast<ULONG>(ptrs.size());
        pv.Value.MVszW.lppszW = ptrs.data();
        hr = f->SetProps(1, &pv, nullptr);
    }
    if (SUCCEEDED(hr)) hr = f->SaveChanges(KEEP_OPEN_READWRITE);
    if (FAILED(hr)) return Fail(hr, L"The folder's fields could not be saved.");
    return S_OK;
}

HRESULT UserDefinedPropObj::Call(DISPID id, bool put, Args& a, VARIANT* r) {
    if (put) return DISP_E_MEMBERNOTFOUND;
    if (HRESULT hr = NeedArgs(a, 0, 0); FAILED(hr)) return hr;
    switch (id) {
        case 0x70: return PutString(r, m_name);
        case 0x6D: return PutLong(r, m_type);
        case 0xFA0C: return PutLong(r, 1);
        case 0x6E: {
            IMAPIFolder* f = nullptr;
            ULONG tag = 0;
            std::vector<FieldEntry> fields;
            HRESULT hr = ReadFolderFields(m_app, m_folder, &f, &tag, fields);
            if (FAILED(hr)) return hr;
            std::erase_if(fields, [&](const FieldEntry& e) { return wcscasecmp(e.name.c_str(), m_name.c_str()) == 0; });
            hr = WriteFolderFields(f, tag, fields);
            f->Release();
            return hr;
        }
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

class UserDefinedPropsObj final : public DispObject {
public:
    UserDefinedPropsObj(AppRef app, Bytes folder) : DispObject(std::move(app)), m_folder(std::move(folder)) {}

protected:
    const IID& PrimaryIid() const override { return IID_UserDefinedProperties; }
    std::vector<Member> Members() const override {
        return {{L"Count", 0x50}, {L"Item", 0x51}, {L"Add", 0x66}, {L"Find", 0x67}, {L"Remove", 0x52},
                {L"Parent", 0xF001}, {L"Class", 0xF00A}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        IMAPIFolder* f = nullptr;
        ULONG tag = 0;
        std::vector<FieldEntry> fields;
        HRESULT hr = ReadFolderFields(m_app, m_folder, &f, &tag, fields);
        if (FAILED(hr)) return hr;
        struct Rel {
            IMAPIFolder* f;
            ~Rel() { f->Release(); }
        } rel{f};
        switch (id) {
            case 0x50:
                if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
                return PutLong(r, static_cast<LONG>(fields.size()));
            case 0x51:
            case 0x52: {
                if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
                size_t index = 0;
                if (FAILED(hr = IndexOf(a, fields, index))) return hr;
                if (id == 0x51)
                    return PutObject(r, new UserDefinedPropObj(m_app, m_folder, fields[index].name, fields[index].type));
                fields.erase(fields.begin() + static_cast<long>(index));
                return WriteFolderFields(f, tag, fields);
            }
            case 0x67: {
                if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
                std::wstring name;
                if (FAILED(hr = a.String(0, name))) return hr;
                for (auto& e : fields)
                    if (wcscasecmp(e.name.c_str(), name.c_str()) == 0)
                        return PutObject(r, new UserDefinedPropObj(m_app, m_folder, e.name, e.type));
                return PutObject(r, nullptr);
            }
            case 0x66: {
                if (FAILED(hr = NeedArgs(a, 2, 4))) return hr;
                std::wstring name;
                LONG type = 0;
                if (FAILED(hr = a.String(0, name)) || FAILED(hr = a.Long(1, type))) return hr;
                if (name.empty() || name.find(L'\t') != std::wstring::npos)
                    return Fail(E_INVALIDARG, L"The field name is not valid.");
                for (auto& e : fields)
                    if (wcscasecmp(e.name.c_str(), name.c_str()) == 0)
                        return Fail(E_INVALIDARG, L"A field of this name already exists in this folder.");
                // The name becomes a named property of the store, as the items' user properties are.
                NamedTag(f, UserPropertySet(), 0, name.c_str(), PT_UNICODE, true);
                fields.push_back({name, type});
                if (FAILED(hr = WriteFolderFields(f, tag, fields))) return hr;
                return PutObject(r, new UserDefinedPropObj(m_app, m_folder, name, type));
            }
            case 0xF00A: return PutLong(r, 172);
            case 0xF001: return PutObject(r, NewFolder(m_app, m_folder));
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    HRESULT IndexOf(Args& a, const std::vector<FieldEntry>& fields, size_t& index) {
        if (a.IsText(0)) {
            std::wstring name;
            a.String(0, name);
            for (size_t i = 0; i < fields.size(); ++i)
                if (wcscasecmp(fields[i].name.c_str(), name.c_str()) == 0) {
                    index = i;
                    return S_OK;
                }
            return Fail(E_INVALIDARG, L"The field was not found.");
        }
        LONG i = 0;
        if (HRESULT hr = a.Long(0, i); FAILED(hr)) return hr;
        if (i < 1 || static_cast<size_t>(i) > fields.size())
            return Fail(DISP_E_BADINDEX, L"Array index out of bounds.");
        index = static_cast<size_t>(i - 1);
        return S_OK;
    }
    Bytes m_folder;
};

// ---- folder -----------------------------------------------------------------------------

class FolderObj final : public DispObject, public MAPIFolder {
public:
    FolderObj(AppRef app, Bytes eid) : DispObject(std::move(app)), m_eid(std::move(eid)) {}
    const Bytes& Eid() const { return m_eid; }
    bool CrossingTexts(std::vector<std::wstring>& texts) override {
        IMAPIFolder* f = nullptr;
        if (FAILED(OpenFolder(m_app, m_eid, &f))) return false;
        texts = {L"Folder", HexOf(GetBinary(f, PR_STORE_ENTRYID)), HexOf(m_eid)};
        f->Release();
        return true;
    }

    ORV_OL_DISPATCH_MEMBERS
    STDMETHODIMP get_Application(IDispatch** p) override { return TypedObject(0xF000, p); }
    STDMETHODIMP get_Session(IDispatch** p) override { return TypedObject(0xF00B, p); }
    STDMETHODIMP get_Parent(IDispatch** p) override { return TypedObject(0xF001, p); }
    STDMETHODIMP get_EntryID(BSTR* p) override { return TypedBstr(0xF01E, p); }
    STDMETHODIMP get_StoreID(BSTR* p) override { return TypedBstr(0x3108, p); }
    STDMETHODIMP get_Name(BSTR* p) override { return TypedBstr(0x3001, p); }
    STDMETHODIMP get_FolderPath(BSTR* p) override { return TypedBstr(0xFA78, p); }
    STDMETHODIMP get_DefaultItemType(LONG* p) override { return TypedLong(0x3106, p); }
    STDMETHODIMP get_DefaultMessageClass(BSTR* p) override { return TypedBstr(0x3107, p); }
    STDMETHODIMP get_Items(IDispatch** p) override { return TypedObject(0x3100, p); }
    STDMETHODIMP get_Folders(IDispatch** p) override { return TypedObject(0x2103, p); }
    STDMETHODIMP get_Store(IDispatch** p) override { return TypedObject(0xFAD9, p); }
    STDMETHODIMP get_UserDefinedProperties(IDispatch** p) override { return TypedObject(0xF816, p); }

protected:
    const IID& PrimaryIid() const override { return IID_MAPIFolder; }
    void* FindInterface(REFIID riid) override { return riid == IID_MAPIFolder ? static_cast<MAPIFolder*>(this) : nullptr; }
    std::vector<Member> Members() const override {
        return {{L"Application", 0xF000}, {L"Class", 0xF00A}, {L"Session", 0xF00B}, {L"Parent", 0xF001},
                {L"DefaultItemType", 0x3106}, {L"DefaultMessageClass", 0x3107}, {L"Description", 0x3004},
                {L"EntryID", 0xF01E}, {L"Folders", 0x2103}, {L"Items", 0x3100}, {L"Name", 0x3001},
                {L"StoreID", 0x3108}, {L"UnReadItemCount", 0x3603}, {L"Delete", 0xF045}, {L"MoveTo", 0xF034},
                {L"Display", 0x3104}, {L"FolderPath", 0xFA78}, {L"Store", 0xFAD9},
                {L"UserDefinedProperties", 0xF816}, {L"MAPIOBJECT", 0xF100}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override;

private:
    HRESULT Path(IMAPIFolder* f, IMsgStore* store, std::wstring& out);
    Bytes m_eid;
};

HRESULT FolderObj::Path(IMAPIFolder* f, IMsgStore* store, std::wstring& out) {
    Bytes top = GetBinary(store, PR_IPM_SUBTREE_ENTRYID);
    std::vector<std::wstring> names;
    Bytes cur = m_eid;
    IMAPIFolder* walk = f;
    walk->AddRef();
    for (int depth = 0; depth < 64 && cur != top; ++depth) {
        names.push_back(GetText(walk, PR_DISPLAY_NAME_W).value_or(L""));
        Bytes parent = GetBinary(walk, PR_PARENT_ENTRYID);
        walk->Release();
        walk = nullptr;
        if (parent.empty() || parent == cur || FAILED(OpenFolder(m_app, parent, &walk))) break;
        cur = parent;
    }
    if (walk) walk->Release();
    out = L"\\\\" + StoreName(store);
    for (auto it = names.rbegin(); it != names.rend(); ++it) out += L"\\" + *it;
    return S_OK;
}

HRESULT FolderObj::Call(DISPID id, bool put, Args& a, VARIANT* r) {
    IMAPIFolder* f = nullptr;
    HRESULT hr = OpenFolder(m_app, m_eid, &f);
    if (FAILED(hr)) return hr;
    struct Rel {
        IMAPIFolder* f;
        ~Rel() { f->Release(); }
    } rel{f};
    if (put) {
        if (id != 0x3001 && id != 0x3004) return DISP_E_MEMBERNOTFOUND;
        VARIANT v;
        VariantInit(&v);
        if (FAILED(VariantChangeType(&v, a.Value(), 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
        std::wstring text = v.bstrVal ? v.bstrVal : L"";
        VariantClear(&v);
        if (id == 0x3001 && text.empty()) return Fail(E_INVALIDARG, L"A folder name cannot be empty.");
        hr = SetText(f, id == 0x3001 ? PR_DISPLAY_NAME_W : PR_COMMENT_W, text);
        if (SUCCEEDED(hr)) hr = f->SaveChanges(KEEP_OPEN_READWRITE);
        return FAILED(hr) ? Fail(hr, L"The folder could not be changed.") : S_OK;
    }
    const bool method = id == 0xF034;
    if (!method && FAILED(hr = NeedArgs(a, 0, id == 0x3104 ? 0 : 0))) return hr;
    Bytes storeEid = GetBinary(f, PR_STORE_ENTRYID);
    switch (id) {
        case 0xF000:
            if (!m_app->app) return Fail(E_FAIL, L"The application has ended.");
            m_app->app->AddRef();
            return PutObject(r, m_app->app);
        case 0xF00A: return PutLong(r, 2);  // olFolder
        case 0xF00B: return PutObject(r, NewNamespace(m_app));
        case 0xF001: {
            IMsgStore* store = nullptr;
            if (FAILED(hr = OpenStoreOf(m_app, storeEid, &store))) return hr;
            bool top = IsTopFolder(f, store);
            store->Release();
            if (top) return PutObject(r, NewNamespace(m_app));
            return PutObject(r, NewFolder(m_app, GetBinary(f, PR_PARENT_ENTRYID)));
        }
        case 0x3106: return PutLong(r, ItemTypeOfContainerClass(GetText(f, PR_CONTAINER_CLASS_W).value_or(L"")));
        case 0x3107:
            return PutString(r, MessageClassOf(ItemTypeOfContainerClass(GetText(f, PR_CONTAINER_CLASS_W).value_or(L""))));
        case 0x3004: return PutString(r, GetText(f, PR_COMMENT_W).value_or(L""));
        case 0xF01E: return PutString(r, HexOf(m_eid));
        case 0x2103: return PutObject(r, NewFolders(m_app, m_eid));
        case 0x3100: return PutObject(r, NewItems(m_app, m_eid, L""));
        case 0x3001: {
            IMsgStore* store = nullptr;
            if (FAILED(hr = OpenStoreOf(m_app, storeEid, &store))) return hr;
            std::wstring name = IsTopFolder(f, store) ? StoreName(store) : GetText(f, PR_DISPLAY_NAME_W).value_or(L"");
            store->Release();
            return PutString(r, name);
        }
        case 0x3108: return PutString(r, HexOf(storeEid));
        case 0x3603: return PutLong(r, GetLong(f, PR_CONTENT_UNREAD).value_or(0));
        case 0x3104: return S_OK;  // Display: nothing is shown
        case 0xFA78: {
            IMsgStore* store = nullptr;
            if (FAILED(hr = OpenStoreOf(m_app, storeEid, &store))) return hr;
            std::wstring path;
            hr = Path(f, store, path);
            store->Release();
            return FAILED(hr) ? hr : PutString(r, path);
        }
        case 0xFAD9: return PutObject(r, new StoreObj(m_app, storeEid));
        case 0xF816: return PutObject(r, new UserDefinedPropsObj(m_app, m_eid));
        case 0xF100: return PutUnknown(r, f);
        case 0xF045: {
            Bytes parent = GetBinary(f, PR_PARENT_ENTRYID);
            IMAPIFolder* p = nullptr;
            if (parent.empty() || FAILED(OpenFolder(m_app, parent, &p)))
                return Fail(E_FAIL, L"This folder cannot be deleted.");
            hr = p->DeleteFolder(static_cast<ULONG>(m_eid.size()), reinterpret_cast<LPENTRYID>(m_eid.data()), 0, nullptr,
                                 DEL_FOLDERS | DEL_MESSAGES | DEL_ASSOCIATED);
            p->Release();
            return FAILED(hr) ? Fail(hr, L"The folder could not be deleted.") : S_OK;
        }
        case 0xF034: {
            if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
            IDispatch* dest = nullptr;
            if (FAILED(hr = a.Object(0, &dest))) return hr;
            Bytes target = FolderEidOf(dest);
            if (dest) dest->Release();
            if (target.empty()) return Fail(E_INVALIDARG, L"The destination is not a folder.");
            return Fail(MAPI_E_NO_SUPPORT, L"Folders cannot be moved in this store.");
        }
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

// ---- folder collection --------------------------------------------------------------------

class FoldersObj final : public DispObject {
public:
    FoldersObj(AppRef app, Bytes parent) : DispObject(std::move(app)), m_parent(std::move(parent)) {}

protected:
    const IID& PrimaryIid() const override { return IID__Folders; }
    std::vector<Member> Members() const override {
        return {{L"Application", 0xF000}, {L"Class", 0xF00A}, {L"Session", 0xF00B}, {L"Parent", 0xF001},
                {L"Count", 0x50},         {L"Item", 0x51},    {L"Add", 0x5F},         {L"Remove", 0x54},
                {L"GetFirst", 0x56},      {L"GetLast", 0x58}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        std::vector<TopFolder> list;
        HRESULT hr = List(list);
        if (FAILED(hr)) return hr;
        switch (id) {
            case 0x50:
                if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
                return PutLong(r, static_cast<LONG>(list.size()));
            case 0x56:
            case 0x58:
                if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
                if (list.empty()) return PutObject(r, nullptr);
                return PutObject(r, NewFolder(m_app, id == 0x56 ? list.front().eid : list.back().eid));
            case 0x51:
            case 0x54: {
                if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
                size_t index = 0;
                if (a.IsText(0)) {
                    std::wstring name;
                    a.String(0, name);
                    auto it = std::find_if(list.begin(), list.end(),
                                           [&](const TopFolder& t) { return wcscasecmp(t.name.c_str(), name.c_str()) == 0; });
                    if (it == list.end()) return Fail(MAPI_E_NOT_FOUND, L"The folder \"" + name + L"\" was not found.");
                    index = static_cast<size_t>(it - list.begin());
                } else {
                    LONG i = 0;
                    if (FAILED(hr = a.Long(0, i))) return hr;
                    if (i < 1 || static_cast<size_t>(i) > list.size())
                        return Fail(DISP_E_BADINDEX, L"Array index out of bounds.");
                    index = static_cast<size_t>(i - 1);
                }
                if (id == 0x51) return PutObject(r, NewFolder(m_app, list[index].eid));
                if (m_parent.empty()) return Fail(E_FAIL, L"A store cannot be removed here.");
                IMAPIFolder* p = nullptr;
                if (FAILED(hr = OpenFolder(m_app, m_parent, &p))) return hr;
                hr = p->DeleteFolder(static_cast<ULONG>(list[index].eid.size()),
                                     reinterpret_cast<LPENTRYID>(list[index].eid.data()), 0, nullptr,
                                     DEL_FOLDERS | DEL_MESSAGES | DEL_ASSOCIATED);
                p->Release();
                return FAILED(hr) ? Fail(hr, L"The folder could not be deleted.") : S_OK;
            }
            case 0x5F: {
                if (FAILED(hr = NeedArgs(a, 1, 2))) return hr;
                std::wstring name;
                if (FAILED(hr = a.String(0, name))) return hr;
                LONG type = -1;
                if (a.Has(1) && FAILED(hr = a.Long(1, type))) return hr;
                if (m_parent.empty()) return Fail(E_FAIL, L"A store cannot be added here.");
                if (name.empty()) return Fail(E_INVALIDARG, L"A folder name cannot be empty.");
                IMAPIFolder* p = nullptr;
                if (FAILED(hr = OpenFolder(m_app, m_parent, &p))) return hr;
                std::wstring cls = GetText(p, PR_CONTAINER_CLASS_W).value_or(L"IPF.Note");
                switch (type) {
                    case -1: break;
                    case olFolderInbox: case olFolderDrafts: case olFolderOutbox: case olFolderSentMail:
                    case olFolderDeletedItems: cls = L"IPF.Note"; break;
                    case olFolderCalendar: cls = L"IPF.Appointment"; break;
                    case olFolderContacts: cls = L"IPF.Contact"; break;
                    case olFolderJournal: cls = L"IPF.Journal"; break;
                    case olFolderNotes: cls = L"IPF.StickyNote"; break;
                    case olFolderTasks: cls = L"IPF.Task"; break;
                    default: p->Release(); return Fail(E_INVALIDARG, L"The folder type is not valid.");
                }
                IMAPIFolder* child = nullptr;
                hr = p->CreateFolder(FOLDER_GENERIC, name.data(), nullptr, nullptr, MAPI_UNICODE, &child);
                p->Release();
                if (FAILED(hr)) return Fail(hr, L"The folder could not be created.");
                hr = SetText(child, PR_CONTAINER_CLASS_W, cls);
                if (SUCCEEDED(hr)) hr = child->SaveChanges(KEEP_OPEN_READWRITE);
                Bytes eid = GetBinary(child, PR_ENTRYID);
                child->Release();
                if (FAILED(hr)) return Fail(hr, L"The folder could not be created.");
                return PutObject(r, NewFolder(m_app, eid));
            }
            case 0xF000:
                if (!m_app->app) return Fail(E_FAIL, L"The application has ended.");
                m_app->app->AddRef();
                return PutObject(r, m_app->app);
            case 0xF00A: return PutLong(r, 15);  // olFolders
            case 0xF00B: return PutObject(r, NewNamespace(m_app));
            case 0xF001: return PutObject(r, m_parent.empty() ? NewNamespace(m_app) : NewFolder(m_app, m_parent));
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    HRESULT List(std::vector<TopFolder>& out) {
        if (m_parent.empty()) return TopFolders(m_app, out);
        IMAPIFolder* f = nullptr;
        HRESULT hr = OpenFolder(m_app, m_parent, &f);
        if (FAILED(hr)) return hr;
        IMAPITable* t = nullptr;
        hr = f->GetHierarchyTable(MAPI_UNICODE, &t);
        f->Release();
        LPSRowSet rows = nullptr;
        if (SUCCEEDED(hr)) hr = QueryAll(t, {PR_ENTRYID, PR_DISPLAY_NAME_W}, &rows);
        if (t) t->Release();
        if (FAILED(hr)) return Fail(hr, L"The folders could not be listed.");
        for (ULONG i = 0; i < rows->cRows; ++i) out.push_back({RowBinary(rows->aRow[i], 0), RowText(rows->aRow[i], 1)});
        FreeProws(rows);
        return S_OK;
    }
    Bytes m_parent;
};

// ---- item collection --------------------------------------------------------------------

// The item type of a folder's items, as its filters read field names.
unsigned FolderItemBit(IMAPIFolder* f) {
    return ItemBit(ItemTypeOfContainerClass(GetText(f, PR_CONTAINER_CLASS_W).value_or(L"")));
}
// A collection's filter over a folder's items; a collection without one restricts nothing.
HRESULT FolderFilter(IMAPIFolder* f, const std::wstring& filter, RestrictionPtr& res) {
    res.reset();
    return filter.empty() ? S_OK : ParseFilter(filter, FolderItemBit(f), f, res);
}

class ItemsObj final : public DispObject {
public:
    ItemsObj(AppRef app, Bytes folder, std::wstring filter)
        : DispObject(std::move(app)), m_folder(std::move(folder)), m_filter(std::move(filter)) {}
    ~ItemsObj() override {
        if (m_table) m_table->Release();
    }
    bool CrossingTexts(std::vector<std::wstring>& texts) override {
        texts = {L"Items", HexOf(m_folder), m_filter};
        return true;
    }

protected:
    const IID& PrimaryIid() const override { return IID__Items; }
    std::vector<Member> Members() const override {
        return {{L"Application", 0xF000}, {L"Class", 0xF00A},    {L"Session", 0xF00B},  {L"Parent", 0xF001},
                {L"Count", 0x50},         {L"Item", 0x51},       {L"Add", 0x5F},        {L"Find", 0x62},
                {L"FindNext", 0x63},      {L"GetFirst", 0x56},   {L"GetLast", 0x58},    {L"GetNext", 0x57},
                {L"GetPrevious", 0x59},   {L"Remove", 0x54},     {L"Restrict", 0x64},   {L"IncludeRecurrences", 0xCE}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override;

private:
    // The entry ids of the collection, in table order (with an extra filter: of the items
    // that match it as well).
    HRESULT Rows(std::vector<Bytes>& out, const std::wstring& extraFilter = L"");
    // The number of items and the entry id of one by position (from 0), read from the
    // collection's own contents table: made on first use, it follows the folder's changes
    // from then on, so a count or a position costs no reading of the whole folder.
    HRESULT RowCount(size_t& count);
    HRESULT RowAt(size_t index, Bytes& eid);
    // The folder (opened on every call: a folder deleted meanwhile fails as before) and the
    // collection's table.
    HRESULT KeptTable(IMAPITable*& table);
    // The entry id of the item an Item or Remove argument names: a number from 1, or a subject.
    HRESULT At(Args& a, Bytes& eid);
    Bytes m_folder;
    std::wstring m_filter;
    IMAPITable* m_table = nullptr;  // owned; PR_ENTRYID only, restricted by m_filter
    size_t m_cursor = 0;
    std::wstring m_findFilter;
    bool m_includeRecurrences = false;
};

HRESULT ItemsObj::KeptTable(IMAPITable*& table) {
    table = nullptr;
    IMAPIFolder* f = nullptr;
    HRESULT hr = OpenFolder(m_app, m_folder, &f);
    if (FAILED(hr)) return hr;
    Releaser keep{f};
    if (!m_table) {
        RestrictionPtr res;
        if (FAILED(hr = FolderFilter(f, m_filter, res))) return hr;
        IMAPITable* t = nullptr;
        if (FAILED(hr = f->GetContentsTable(MAPI_UNICODE, &t))) return Fail(hr, L"The items could not be listed.");
        SizedSPropTagArray(1, cols) = {1, {PR_ENTRYID}};
        hr = t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
        if (SUCCEEDED(hr) && res) hr = t->Restrict(RootOf(res.get()), 0);
        if (FAILED(hr)) {
            t->Release();
            return Fail(hr, L"The items could not be listed.");
        }
        m_table = t;
    }
    table = m_table;
    return S_OK;
}

HRESULT ItemsObj::RowCount(size_t& count) {
    count = 0;
    IMAPITable* t = nullptr;
    HRESULT hr = KeptTable(t);
    if (FAILED(hr)) return hr;
    ULONG n = 0;
    if (FAILED(hr = t->GetRowCount(0, &n))) return Fail(hr, L"The items could not be listed.");
    count = n;
    return S_OK;
}

HRESULT ItemsObj::RowAt(size_t index, Bytes& eid) {
    eid.clear();
    IMAPITable* t = nullptr;
    HRESULT hr = KeptTable(t);
    if (FAILED(hr)) return hr;
    LONG sought = 0;
    LPSRowSet rows = nullptr;
    if (FAILED(hr = t->SeekRow(BOOKMARK_BEGINNING, static_cast<LONG>(index), &sought)) ||
        FAILED(hr = t->QueryRows(1, 0, &rows)))
        return Fail(hr, L"The items could not be listed.");
    const bool found = static_cast<size_t>(sought) == index && rows->cRows == 1;
    if (found) eid = RowBinary(rows->aRow[0], 0);
    FreeProws(rows);
    return found ? S_OK : Fail(DISP_E_BADINDEX, L"Array index out of bounds.");
}

HRESULT ItemsObj::Rows(std::vector<Bytes>& out, const std::wstring& extraFilter) {
    IMAPIFolder* f = nullptr;
    HRESULT hr = OpenFolder(m_app, m_folder, &f);
    if (FAILED(hr)) return hr;
    Releaser keep{f};
    std::wstring filter = m_filter;
    if (!extraFilter.empty()) filter = filter.empty() ? extraFilter : L"(" + filter + L") AND (" + extraFilter + L")";
    RestrictionPtr res;
    if (FAILED(hr = FolderFilter(f, filter, res))) return hr;
    IMAPITable* t = nullptr;
    if (FAILED(hr = f->GetContentsTable(MAPI_UNICODE, &t))) return Fail(hr, L"The items could not be listed.");
    std::vector<BYTE> buf(CbNewSPropTagArray(1));
    auto* tags = reinterpret_cast<LPSPropTagArray>(buf.data());
    tags->cValues = 1;
    tags->aulPropTag[0] = PR_ENTRYID;
    LPSRowSet rows = nullptr;
    hr = HrQueryAllRows(t, tags, res ? RootOf(res.get()) : nullptr, nullptr, 0, &rows);
    t->Release();
    if (FAILED(hr)) return Fail(hr, L"The items could not be listed.");
    for (ULONG i = 0; i < rows->cRows; ++i) out.push_back(RowBinary(rows->aRow[i], 0));
    FreeProws(rows);
    return S_OK;
}

HRESULT ItemsObj::At(Args& a, Bytes& eid) {
    if (a.IsText(0)) {
        // By the default property (Subject).
        std::wstring name;
        a.String(0, name);
        std::vector<Bytes> rows;
        if (HRESULT hr = Rows(rows); FAILED(hr)) return hr;
        for (size_t i = 0; i < rows.size(); ++i) {
            IUnknown* unk = nullptr;
            if (FAILED(OpenEntry(m_app, rows[i], &unk))) continue;
            IMAPIProp* p = nullptr;
            unk->QueryInterface(IID_IMAPIProp, reinterpret_cast<void**>(&p));
            unk->Release();
            bool match = p && wcscasecmp(GetText(p, PR_SUBJECT_W).value_or(L"").c_str(), name.c_str()) == 0;
            if (p) p->Release();
            if (match) {
                eid = rows[i];
                return S_OK;
            }
        }
        return Fail(MAPI_E_NOT_FOUND, L"The item \"" + name + L"\" was not found.");
    }
    LONG i = 0;
    if (HRESULT hr = a.Long(0, i); FAILED(hr)) return hr;
    if (i < 1) return Fail(DISP_E_BADINDEX, L"Array index out of bounds.");
    return RowAt(static_cast<size_t>(i - 1), eid);
}

HRESULT ItemsObj::Call(DISPID id, bool put, Args& a, VARIANT* r) {
    HRESULT hr = S_OK;
    if (put) {
        if (id != 0xCE) return DISP_E_MEMBERNOTFOUND;
        VARIANT v;
        VariantInit(&v);
        if (FAILED(VariantChangeType(&v, a.Value(), 0, VT_BOOL))) return DISP_E_TYPEMISMATCH;
        m_includeRecurrences = v.boolVal != 0;
        return S_OK;
    }
    switch (id) {
        case 0xCE: return PutBool(r, m_includeRecurrences);
        case 0x50: {
            if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
            size_t count = 0;
            if (FAILED(hr = RowCount(count))) return hr;
            return PutLong(r, static_cast<LONG>(count));
        }
        case 0x51:
        case 0x54: {
            if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
            Bytes eid;
            if (FAILED(hr = At(a, eid))) return hr;
            if (id == 0x51) {
                IDispatch* item = nullptr;
                if (FAILED(hr = OpenItem(m_app, eid, &item))) return hr;
                return PutObject(r, item);
            }
            IMAPIFolder* f = nullptr;
            if (FAILED(hr = OpenFolder(m_app, m_folder, &f))) return hr;
            SBinary bin{static_cast<ULONG>(eid.size()), eid.data()};
            ENTRYLIST list{1, &bin};
            hr = f->DeleteMessages(&list, 0, nullptr, 0);
            f->Release();
            return FAILED(hr) ? Fail(hr, L"The item could not be removed.") : S_OK;
        }
        case 0x56:
        case 0x57:
        case 0x58:
        case 0x59:
        case 0x62:
        case 0x63: {
            std::wstring extra;
            if (id == 0x62) {
                if (FAILED(hr = NeedArgs(a, 1, 1)) || FAILED(hr = a.String(0, extra))) return hr;
                m_findFilter = extra;
            } else if (FAILED(hr = NeedArgs(a, 0, 0))) {
                return hr;
            }
            if (id == 0x63) extra = m_findFilter;
            // Find and FindNext go over the items that match the find filter too; the others
            // over the collection's own table.
            std::vector<Bytes> rows;
            size_t count = 0;
            if (id == 0x62 || id == 0x63) {
                if (FAILED(hr = Rows(rows, extra))) return hr;
                count = rows.size();
            } else if (FAILED(hr = RowCount(count))) {
                return hr;
            }
            if (id == 0x56 || id == 0x62) m_cursor = 0;
            else if (id == 0x58) m_cursor = count ? count - 1 : 0;
            else if (id == 0x57 || id == 0x63) ++m_cursor;
            else if (m_cursor == 0) m_cursor = count;
            else --m_cursor;
            if (m_cursor >= count) return PutObject(r, nullptr);
            Bytes eid;
            if (id == 0x62 || id == 0x63) eid = rows[m_cursor];
            else if (FAILED(hr = RowAt(m_cursor, eid))) return hr;
            IDispatch* item = nullptr;
            if (FAILED(hr = OpenItem(m_app, eid, &item))) return hr;
            return PutObject(r, item);
        }
        case 0x5F: {
            if (FAILED(hr = NeedArgs(a, 0, 1))) return hr;
            IMAPIFolder* f = nullptr;
            if (FAILED(hr = OpenFolder(m_app, m_folder, &f))) return hr;
            Releaser keep{f};
            LONG type = ItemTypeOfContainerClass(GetText(f, PR_CONTAINER_CLASS_W).value_or(L""));
            std::wstring cls = MessageClassOf(type);
            if (a.Has(0)) {
                if (a.IsText(0)) {
                    a.String(0, cls);
                    if (cls.empty()) return Fail(E_INVALIDARG, L"The message class is not valid.");
                    type = ItemTypeOfClass(cls);
                } else {
                    if (FAILED(hr = a.Long(0, type))) return hr;
                    if (type < 0 || type > 7) return Fail(E_INVALIDARG, L"The item type is not valid.");
                    cls = MessageClassOf(type);
                }
            }
            IDispatch* item = nullptr;
            if (FAILED(hr = CreateItem(m_app, f, type, cls, &item))) return hr;
            return PutObject(r, item);
        }
        case 0x64: {
            if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
            std::wstring filter;
            if (FAILED(hr = a.String(0, filter))) return hr;
            IMAPIFolder* f = nullptr;
            if (FAILED(hr = OpenFolder(m_app, m_folder, &f))) return hr;
            RestrictionPtr check;
            hr = ParseFilter(filter, FolderItemBit(f), f, check);
            f->Release();
            if (FAILED(hr)) return hr;
            std::wstring combined = m_filter.empty() ? filter : L"(" + m_filter + L") AND (" + filter + L")";
            return PutObject(r, new ItemsObj(m_app, m_folder, combined));
        }
        case 0xF000:
            if (!m_app->app) return Fail(E_FAIL, L"The application has ended.");
            m_app->app->AddRef();
            return PutObject(r, m_app->app);
        case 0xF00A: return PutLong(r, 16);  // olItems
        case 0xF00B: return PutObject(r, NewNamespace(m_app));
        case 0xF001: return PutObject(r, NewFolder(m_app, m_folder));
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

}  // namespace

IDispatch* NewFolder(const AppRef& app, const Bytes& eid) { return static_cast<DispObject*>(new FolderObj(app, eid)); }
IDispatch* NewFolders(const AppRef& app, const Bytes& parentEid) { return new FoldersObj(app, parentEid); }
IDispatch* NewItems(const AppRef& app, const Bytes& folderEid, const std::wstring& filter) {
    return new ItemsObj(app, folderEid, filter);
}
Bytes FolderEidOf(IDispatch* folder) {
    auto* f = dynamic_cast<FolderObj*>(folder);
    return f ? f->Eid() : Bytes{};
}

}  // namespace orv::outlook
