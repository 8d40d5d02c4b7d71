// Store helpers of the object model: opening entries, reading and writing properties, named
// property tags, and the conversions between properties and VARIANTs.
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "mapi/mapiguid.h"
#include "mapi/mapitest.h"
#include "outlook/olobjects.h"

namespace orv::outlook {

HRESULT OpenEntry(const AppRef& app, const Bytes& eid, IUnknown** out, ULONG* type) {
    *out = nullptr;
    IMAPISession* s = nullptr;
    HRESULT hr = app->Session(&s);
    if (FAILED(hr)) return hr;
    ULONG t = 0;
    hr = s->OpenEntry(static_cast<ULONG>(eid.size()), reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(eid.data())),
                      nullptr, MAPI_BEST_ACCESS | MAPI_MODIFY, &t, out);
    s->Release();
    if (FAILED(hr)) {
        *out = nullptr;
        return Fail(hr, hr == MAPI_E_INVALID_ENTRYID ? L"The entry ID is not valid."
                                                     : L"The item or folder could not be found. It may have been moved or deleted.");
    }
    if (type) *type = t;
    return S_OK;
}

HRESULT OpenFolder(const AppRef& app, const Bytes& eid, IMAPIFolder** out) {
    *out = nullptr;
    IUnknown* unk = nullptr;
    ULONG type = 0;
    HRESULT hr = OpenEntry(app, eid, &unk, &type);
    if (FAILED(hr)) return hr;
    hr = type == MAPI_FOLDER ? unk->QueryInterface(IID_IMAPIFolder, reinterpret_cast<void**>(out)) : MAPI_E_NOT_FOUND;
    unk->Release();
    if (FAILED(hr)) return Fail(MAPI_E_NOT_FOUND, L"The entry ID does not name a folder.");
    return S_OK;
}

HRESULT OpenStoreOf(const AppRef& app, const Bytes& storeEid, IMsgStore** out) {
    *out = nullptr;
    IMAPISession* s = nullptr;
    HRESULT hr = app->Session(&s);
    if (FAILED(hr)) return hr;
    hr = s->OpenMsgStore(0, static_cast<ULONG>(storeEid.size()),
                         reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(storeEid.data())), nullptr,
                         MDB_NO_DIALOG | MAPI_BEST_ACCESS, out);
    s->Release();
    if (FAILED(hr)) return Fail(hr, L"The store could not be opened.");
    return S_OK;
}

HRESULT CheckStore(const AppRef& app, const Bytes& storeEid) {
    {
        std::lock_guard<std::mutex> g(app->lock);
        if (app->knownStores.count(storeEid)) return S_OK;
    }
    IMsgStore* store = nullptr;
    HRESULT hr = OpenStoreOf(app, storeEid, &store);
    if (FAILED(hr)) return hr;
    store->Release();
    std::lock_guard<std::mutex> g(app->lock);
    app->knownStores.insert(storeEid);
    return S_OK;
}

HRESULT ListStores(const AppRef& app, std::vector<StoreEntry>& out) {
    IMAPISession* s = nullptr;
    HRESULT hr = app->Session(&s);
    if (FAILED(hr)) return hr;
    IMAPITable* t = nullptr;
    hr = s->GetMsgStoresTable(0, &t);
    s->Release();
    LPSRowSet rows = nullptr;
    SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_DISPLAY_NAME_W}};
    if (SUCCEEDED(hr)) hr = HrQueryAllRows(t, LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows);
    if (t) t->Release();
    if (FAILED(hr)) return Fail(hr, L"The stores could not be listed.");
    for (ULONG i = 0; i < rows->cRows; ++i) {
        const SPropValue* v = rows->aRow[i].lpProps;
        if (v[0].ulPropTag != PR_ENTRYID) continue;
        out.push_back({Bytes(v[0].Value.bin.lpb, v[0].Value.bin.lpb + v[0].Value.bin.cb),
                       v[1].ulPropTag == PR_DISPLAY_NAME_W ? v[1].Value.lpszW : L""});
    }
    FreeProws(rows);
    return S_OK;
}

std::optional<std::wstring> GetText(IMAPIProp* p, ULONG tag) {
    LPSPropValue v = nullptr;
    if (!p || FAILED(HrGetOneProp(p, CHANGE_PROP_TYPE(tag, PT_UNICODE), &v))) return std::nullopt;
    std::wstring s = v->Value.lpszW ? v->Value.lpszW : L"";
    MAPIFreeBuffer(v);
    return s;
}

std::optional<LONG> GetLong(IMAPIProp* p, ULONG tag) {
    LPSPropValue v = nullptr;
    if (!p || FAILED(HrGetOneProp(p, tag, &v))) return std::nullopt;
    LONG l = PROP_TYPE(tag) == PT_BOOLEAN ? (v->Value.b ? 1 : 0) : v->Value.l;
    MAPIFreeBuffer(v);
    return l;
}

Bytes GetBinary(IMAPIProp* p, ULONG tag) {
    Bytes out;
    LPSPropValue v = nullptr;
    if (p && SUCCEEDED(HrGetOneProp(p, tag, &v))) out.assign(v->Value.bin.lpb, v->Value.bin.lpb + v->Value.bin.cb);
    MAPIFreeBuffer(v);
    return out;
}

HRESULT SetText(IMAPIProp* p, ULONG tag, const std::wstring& v) {
    std::wstring copy = v;
    SPropValue pv{};
    pv.ulPropTag = CHANGE_PROP_TYPE(tag, PT_UNICODE);
    pv.Value.lpszW = copy.data();
    return p->SetProps(1, &pv, nullptr);
}

HRESULT SetLong(IMAPIProp* p, ULONG tag, LONG v) {
    SPropValue pv{};
    pv.ulPropTag = tag;
    if (PROP_TYPE(tag) == PT_BOOLEAN) pv.Value.b = v ? 1 : 0;
    else pv.Value.l = v;
    return p->SetProps(1, &pv, nullptr);
}

HRESULT DeleteProp(IMAPIProp* p, ULONG tag) {
    SizedSPropTagArray(1, del) = {1, {tag}};
    return p->DeleteProps(LPSPropTagArrayOf(del), nullptr);
}

ULONG NamedTag(IMAPIProp* p, const GUID& set, LONG lid, const wchar_t* name, ULONG type, bool create) {
    GUID g = set;
    MAPINAMEID id{&g, name ? ULONG(MNID_STRING) : ULONG(MNID_ID), {}};
    if (name) id.Kind.lpwstrName = const_cast<LPWSTR>(name);  // only read
    else id.Kind.lID = lid;
    LPMAPINAMEID ids[1] = {&id};
    LPSPropTagArray tags = nullptr;
    HRESULT hr = p->GetIDsFromNames(1, ids, create ? MAPI_CREATE : 0, &tags);
    ULONG tag = 0;
    if (SUCCEEDED(hr) && tags && tags->cValues == 1 && PROP_TYPE(tags->aulPropTag[0]) != PT_ERROR)
        tag = CHANGE_PROP_TYPE(tags->aulPropTag[0], type);
    MAPIFreeBuffer(tags);
    return tag;
}

ULONG FieldTag(IMAPIProp* p, const FieldDef& f, bool create) {
    if (!f.set) return f.tag;
    return NamedTag(p, *f.set, f.lid, f.strName, PROP_TYPE(f.tag), create);
}

HRESULT EmptyValue(VARTYPE vt, unsigned flags, VARIANT* out) {
    switch (vt) {
        case VT_BSTR: return PutString(out, L"");
        case VT_I4: return PutLong(out, 0);
        case VT_BOOL: return PutBool(out, false);
        case VT_DATE: return PutDate(out, (flags & kNoneDate) ? kNoDate : kNoDate);
        case VT_R8:
            if (out) {
                out->vt = VT_R8;
                out->dblVal = 0;
            }
            return S_OK;
        default: return S_OK;
    }
}

namespace {
std::wstring Join(const SWStringArray& a) {
    std::wstring s;
    for (ULONG i = 0; i < a.cValues; ++i) {
        if (i) s += L", ";
        s += a.lppszW[i] ? a.lppszW[i] : L"";
    }
    return s;
}
std::vector<std::wstring> Split(const std::wstring& s) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find_first_of(L",;", start);
        if (end == std::wstring::npos) end = s.size();
        std::wstring part = s.substr(start, end - start);
        size_t a = part.find_first_not_of(L' '), b = part.find_last_not_of(L' ');
        if (a != std::wstring::npos) parts.push_back(part.substr(a, b - a + 1));
        start = end + 1;
    }
    return parts;
}
}  // namespace

HRESULT PropToVariant(const SPropValue* v, const FieldDef* f, VARTYPE vt, VARIANT* out, unsigned moreFlags) {
    const unsigned flags = (f ? f->flags : 0) | moreFlags;
    switch (PROP_TYPE(v->ulPropTag)) {
        case PT_UNICODE:
            if (vt == VT_BSTR || vt == VT_EMPTY) return PutString(out, v->Value.lpszW ? v->Value.lpszW : L"");
            break;
        case PT_STRING8:
            if (vt == VT_BSTR || vt == VT_EMPTY) {
                std::string s = v->Value.lpszA ? v->Value.lpszA : "";
                return PutString(out, std::wstring(s.begin(), s.end()));
            }
            break;
        case PT_MV_UNICODE:
            if (vt == VT_BSTR) return PutString(out, Join(v->Value.MVszW));
            if (out) {
                SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 0, v->Value.MVszW.cValues);
                if (!sa) return E_OUTOFMEMORY;
                for (LONG i = 0; i < static_cast<LONG>(v->Value.MVszW.cValues); ++i) {
                    BSTR b = SysAllocString(v->Value.MVszW.lppszW[i] ? v->Value.MVszW.lppszW[i] : L"");
                    SafeArrayPutElement(sa, &i, b);
                    SysFreeString(b);
                }
                out->vt = VT_ARRAY | VT_BSTR;
                out->parray = sa;
            }
            return S_OK;
        case PT_I2: return PutLong(out, v->Value.i);
        case PT_LONG:
            if (vt == VT_BOOL) return PutBool(out, v->Value.l != 0);
            return PutLong(out, v->Value.l);
        case PT_BOOLEAN: return PutBool(out, v->Value.b != 0);
        case PT_DOUBLE:
            if (vt == VT_I4) return PutLong(out, static_cast<LONG>(v->Value.dbl));
            if (out) {
                out->vt = VT_R8;
                out->dblVal = v->Value.dbl;
            }
            return S_OK;
        case PT_CURRENCY:
            if (out) {
                out->vt = VT_CY;
                out->cyVal.int64 = v->Value.cur.int64;
            }
            return S_OK;
        case PT_SYSTIME:
            return PutDate(out, (flags & kUtcDate) ? FileTimeToUtcDate(v->Value.ft) : FileTimeToLocalDate(v->Value.ft));
        case PT_BINARY:
            if (vt == VT_BSTR)
                return PutString(out, HexOf(Bytes(v->Value.bin.lpb, v->Value.bin.lpb + v->Value.bin.cb)));
            if (out) {
                SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, v->Value.bin.cb);
                if (!sa) return E_OUTOFMEMORY;
                void* data = nullptr;
                SafeArrayAccessData(sa, &data);
                if (v->Value.bin.cb) memcpy(data, v->Value.bin.lpb, v->Value.bin.cb);
                SafeArrayUnaccessData(sa);
                out->vt = VT_ARRAY | VT_UI1;
                out->parray = sa;
            }
            return S_OK;
        default: break;
    }
    return Fail(DISP_E_TYPEMISMATCH, L"The property has a type that cannot be shown.");
}

HRESULT VariantToProp(IMAPIProp* p, ULONG tag, const VARIANT& value, unsigned flags) {
    VARIANT src;
    VariantInit(&src);
    HRESULT hr = VariantCopyInd(&src, &value);
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    struct Clear {
        VARIANT* v;
        ~Clear() { VariantClear(v); }
    } clear{&src};
    auto as = [&](VARTYPE vt, VARIANT& out) {
        VariantInit(&out);
        return FAILED(VariantChangeType(&out, &src, 0, vt)) ? DISP_E_TYPEMISMATCH : S_OK;
    };
    SPropValue pv{};
    pv.ulPropTag = tag;
    VARIANT c;
    VariantInit(&c);
    struct ClearC {
        VARIANT* v;
        ~ClearC() { VariantClear(v); }
    } clearC{&c};
    std::wstring text;
    std::vector<std::wstring> parts;
    std::vector<LPWSTR> ptrs;
    std::vector<BYTE> bytes;
    switch (PROP_TYPE(tag)) {
        case PT_UNICODE:
        case PT_STRING8:
            if (FAILED(as(VT_BSTR, c))) return DISP_E_TYPEMISMATCH;
            text.assign(c.bstrVal ? c.bstrVal : L"", c.bstrVal ? SysStringLen(c.bstrVal) : 0);
            pv.ulPropTag = CHANGE_PROP_TYPE(tag, PT_UNICODE);
            pv.Value.lpszW = text.data();
            break;
        case PT_MV_UNICODE:
            if (src.vt == (VT_ARRAY | VT_BSTR)) {
                LONG lo = 0, hi = -1;
                SafeArrayGetLBound(src.parray, 1, &lo);
                SafeArrayGetUBound(src.parray, 1, &hi);
                for (LONG i = lo; i <= hi; ++i) {
                    BSTR b = nullptr;
                    SafeArrayGetElement(src.parray, &i, &b);
                    parts.emplace_back(b ? b : L"");
                    SysFreeString(b);
                }
            } else {
                if (FAILED(as(VT_BSTR, c))) return DISP_E_TYPEMISMATCH;
                parts = Split(c.bstrVal ? c.bstrVal : L"");
            }
            if (parts.empty()) return DeleteProp(p, tag);
            for (auto& s : parts) ptrs.push_back(s.data());
            pv.Value.MVszW.cValues = static_cast<ULONG>(ptrs.size());
            pv.Value.MVszW.lppszW = ptrs.data();
            break;
        case PT_I2:
            if (FAILED(as(VT_I4, c))) return DISP_E_TYPEMISMATCH;
            pv.Value.i = static_cast<short>(c.lVal);
            break;
        case PT_LONG:
            if (FAILED(as(VT_I4, c))) return DISP_E_TYPEMISMATCH;
            pv.Value.l = c.lVal;
            break;
        case PT_BOOLEAN:
            if (FAILED(as(VT_BOOL, c))) return DISP_E_TYPEMISMATCH;
            pv.Value.b = c.boolVal ? 1 : 0;
            break;
        case PT_DOUBLE:
            if (FAILED(as(VT_R8, c))) return DISP_E_TYPEMISMATCH;
            pv.Value.dbl = c.dblVal;
            break;
        case PT_CURRENCY:
            if (FAILED(as(VT_CY, c))) return DISP_E_TYPEMISMATCH;
            pv.Value.cur.int64 = c.cyVal.int64;
            break;
        case PT_SYSTIME: {
            if (FAILED(as(VT_DATE, c))) return DISP_E_TYPEMISMATCH;
            if (c.date == kNoDate) return DeleteProp(p, tag);
            const bool converted = (flags & kUtcDate) ? UtcDateToFileTime(c.date, pv.Value.ft)
                                                      : LocalDateToFileTime(c.date, pv.Value.ft);
            if (!converted) return Fail(E_INVALIDARG, L"The date is out of range.");
            break;
        }
        case PT_BINARY:
            if (src.vt == (VT_ARRAY | VT_UI1)) {
                LONG lo = 0, hi = -1;
                SafeArrayGetLBound(src.parray, 1, &lo);
                SafeArrayGetUBound(src.parray, 1, &hi);
                void* data = nullptr;
                SafeArrayAccessData(src.parray, &data);
                bytes.assign(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + (hi - lo + 1));
                SafeArrayUnaccessData(src.parray);
            } else {
                if (FAILED(as(VT_BSTR, c))) return DISP_E_TYPEMISMATCH;
                if (!BytesOfHex(c.bstrVal ? c.bstrVal : L"", bytes) && c.bstrVal && *c.bstrVal)
                    return DISP_E_TYPEMISMATCH;
            }
            pv.Value.bin.cb = static_cast<ULONG>(bytes.size());
            pv.Value.bin.lpb = bytes.data();
            break;
        default: return Fail(E_INVALIDARG, L"The property cannot be set.");
    }
    hr = p->SetProps(1, &pv, nullptr);
    if (FAILED(hr)) return Fail(hr, L"The property could not be set.");
    return S_OK;
}

unsigned ItemBit(LONG itemType) { return itemType >= 0 && itemType <= 8 ? 1u << itemType : kMail; }

const wchar_t* MessageClassOf(LONG itemType) {
    switch (itemType) {
        case olAppointmentItem: return L"IPM.Appointment";
        case olContactItem: return L"IPM.Contact";
        case olTaskItem: return L"IPM.Task";
        case olJournalItem: return L"IPM.Activity";
        case olNoteItem: return L"IPM.StickyNote";
        case olPostItem: return L"IPM.Post";
        case olDistributionListItem: return L"IPM.DistList";
        case kMeetingRequestItem: return L"IPM.Schedule.Meeting.Request";
        default: return L"IPM.Note";
    }
}

LONG ItemTypeOfClass(const std::wstring& cls) {
    auto starts = [&](const wchar_t* prefix) {
        size_t n = wcslen(prefix);
        return cls.size() >= n && wcsncasecmp(cls.c_str(), prefix, n) == 0 && (cls.size() == n || cls[n] == L'.');
    };
    if (starts(L"IPM.Schedule.Meeting.Request")) return kMeetingRequestItem;
    if (starts(L"IPM.Appointment")) return olAppointmentItem;
    if (starts(L"IPM.Contact")) return olContactItem;
    if (starts(L"IPM.DistList")) return olDistributionListItem;
    if (starts(L"IPM.Task")) return olTaskItem;
    if (starts(L"IPM.Activity")) return olJournalItem;
    if (starts(L"IPM.StickyNote")) return olNoteItem;
    if (starts(L"IPM.Post")) return olPostItem;
    return olMailItem;
}

LONG ItemTypeOfContainerClass(const std::wstring& cls) {
    auto starts = [&](const wchar_t* prefix) { return wcsncasecmp(cls.c_str(), prefix, wcslen(prefix)) == 0; };
    if (starts(L"IPF.Appointment")) return olAppointmentItem;
    if (starts(L"IPF.Contact")) return olContactItem;
    if (starts(L"IPF.Task")) return olTaskItem;
    if (starts(L"IPF.Journal")) return olJournalItem;
    if (starts(L"IPF.StickyNote")) return olNoteItem;
    if (starts(L"IPF.Post")) return olPostItem;
    return olMailItem;
}

const wchar_t* ContainerClassOf(LONG itemType) {
    switch (itemType) {
        case olAppointmentItem: return L"IPF.Appointment";
        case olContactItem:
        case olDistributionListItem: return L"IPF.Contact";
        case olTaskItem: return L"IPF.Task";
        case olJournalItem: return L"IPF.Journal";
        case olNoteItem: return L"IPF.StickyNote";
        case olPostItem: return L"IPF.Post";
        default: return L"IPF.Note";
    }
}

HRESULT DefaultFolderEid(const AppRef&, IMsgStore* store, LONG folderType, Bytes& out) {
    using orv::mapi::test::Folder;
    Folder which;
    switch (folderType) {
        case olFolderDeletedItems: which = Folder::DeletedItems; break;
        case olFolderOutbox: which = Folder::Outbox; break;
        case olFolderSentMail: which = Folder::SentItems; break;
        case olFolderInbox: which = Folder::Inbox; break;
        case olFolderCalendar: which = Folder::Calendar; break;
        case olFolderContacts: which = Folder::Contacts; break;
        case olFolderJournal: which = Folder::Journal; break;
        case olFolderNotes: which = Folder::Notes; break;
        case olFolderTasks: which = Folder::Tasks; break;
        case olFolderDrafts: which = Folder::Drafts; break;
        default: return Fail(E_INVALIDARG, L"The folder type is not valid.");
    }
    IMAPIFolder* f = nullptr;
    HRESULT hr = orv::mapi::test::OpenStandardFolder(store, which, &f);
    if (FAILED(hr)) return Fail(hr, L"The default folder could not be opened.");
    out = orv::mapi::test::EntryIdOf(f);
    f->Release();
    return S_OK;
}

}  // namespace orv::outlook
