// Stores, folders, messages and attachments of the emulated store.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <random>
#include <typeinfo>

#include "base/textconv.h"
#include "com/guid.h"
#include "mapi/mapialloc.h"
#include "mapi/mapiguid.h"
#include "mapi/mapitags.h"
#include "mapi/propobject.h"
#include "mapi/storage.h"

namespace orv::mapi::core {

namespace {
// 16 random bytes (search and record keys): from a generator of each thread, seeded once
// from a new GUID, as a GUID per key costs more than the save of a small message.
std::vector<BYTE> RandomKey() {
    thread_local std::mt19937_64 generator = [] {
        GUID g;
        CoCreateGuid(&g);
        std::uint64_t seed[2];
        std::memcpy(seed, &g, sizeof seed);
        std::seed_seq seq{seed[0], seed[0] >> 32, seed[1], seed[1] >> 32};
        return std::mt19937_64(seq);
    }();
    std::vector<BYTE> out(16);
    for (int half = 0; half < 2; ++half) {
        std::uint64_t v = generator();
        std::memcpy(out.data() + 8 * half, &v, 8);
    }
    return out;
}

std::vector<BYTE> Utf16Bytes(const std::vector<BYTE>& stored) {
    std::wstring w;
    for (size_t i = 0; i + 4 <= stored.size(); i += 4)
        w.push_back(static_cast<wchar_t>(ULONG(stored[i]) | ULONG(stored[i + 1]) << 8 | ULONG(stored[i + 2]) << 16 |
                                         ULONG(stored[i + 3]) << 24));
    std::u16string u = WideToUtf16(w);
    std::vector<BYTE> out;
    for (char16_t c : u) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    return out;
}

std::vector<BYTE> StoredFromUtf16(const std::vector<BYTE>& bytes) {
    std::u16string u;
    for (size_t i = 0; i + 2 <= bytes.size(); i += 2) u.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
    while (!u.empty() && u.back() == 0) u.pop_back();
    return MakeWString(0, Utf16ToWide(u)).data;
}

HRESULT TagArray(const std::vector<ULONG>& tags, LPSPropTagArray* out) {
    LPVOID mem = nullptr;
    if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewSPropTagArray(tags.size())), &mem) != S_OK)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    auto* arr = static_cast<LPSPropTagArray>(mem);
    arr->cValues = static_cast<ULONG>(tags.size());
    for (size_t i = 0; i < tags.size(); ++i) arr->aulPropTag[i] = tags[i];
    *out = arr;
    return S_OK;
}

HRESULT Problems(const std::vector<SPropProblem>& list, LPSPropProblemArray* out) {
    if (!out) return S_OK;
    *out = nullptr;
    if (list.empty()) return S_OK;
    LPVOID mem = nullptr;
    if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewSPropProblemArray(list.size())), &mem) != S_OK)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    auto* arr = static_cast<LPSPropProblemArray>(mem);
    arr->cProblem = static_cast<ULONG>(list.size());
    for (size_t i = 0; i < list.size(); ++i) arr->aProblem[i] = list[i];
    *out = arr;
    return S_OK;
}

// The id that `target` gives the name of the named property `id` of `store` (created there
// when new); 0 when the id has no name or the target refuses it.
ULONG TargetNamedId(const StoreCtx& store, IMAPIProp* target, ULONG id) {
    GUID g{};
    ULONG kind = 0;
    LONG num = 0;
    std::wstring name;
    if (!store.profile->NameFromId(store.info.id, id, g, kind, num, name)) return 0;
    MAPINAMEID nid{&g, kind, {}};
    if (kind == MNID_STRING) nid.Kind.lpwstrName = name.data();
    else nid.Kind.lID = num;
    LPMAPINAMEID list[1] = {&nid};
    LPSPropTagArray tags = nullptr;
    ULONG out = 0;
    if (target->GetIDsFromNames(1, list, MAPI_CREATE, &tags) == S_OK && tags->cValues == 1 &&
        PROP_TYPE(tags->aulPropTag[0]) != PT_ERROR)
        out = PROP_ID(tags->aulPropTag[0]);
    MAPIFreeBuffer(tags);
    return out;
}

// Renumbers the named properties of a property map, dropping those without a new id.
void RenumberNamed(PropMap& props, const std::function<ULONG(ULONG)>& map) {
    PropMap out;
    for (auto& [id, p] : props) {
        if (id < 0x8000) {
            out[id] = std::move(p);
            continue;
        }
        ULONG to = map(id);
        if (!to) continue;
        p.tag = PROP_TAG(PROP_TYPE(p.tag), to);
        out[to] = std::move(p);
    }
    props.swap(out);
}
void RenumberNamed(MessageData& m, const std::function<ULONG(ULONG)>& map) {
    RenumberNamed(m.props, map);
    for (auto& r : m.recips) RenumberNamed(r.props, map);
    for (auto& [num, a] : m.attachs) {
        RenumberNamed(a.props, map);
        for (auto& e : a.embedded) RenumberNamed(e, map);
    }
}

}  // namespace

HRESULT MakeMapiError(HRESULT hr, const std::wstring& text, ULONG flags, LPMAPIERROR* out) {
    if (!out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    if (flags & ~MAPI_UNICODE) return MAPI_E_UNKNOWN_FLAGS;
    std::wstring message = text.empty() ? L"" : text;
    const wchar_t* component = L"Orvantis message store";
    LPVOID mem = nullptr;
    if (MAPIAllocateBuffer(sizeof(MAPIERROR), &mem) != S_OK) return MAPI_E_NOT_ENOUGH_MEMORY;
    auto* err = static_cast<LPMAPIERROR>(mem);
    std::memset(err, 0, sizeof(*err));
    err->ulVersion = MAPI_ERROR_VERSION;
    err->ulLowLevelError = static_cast<ULONG>(hr);
    auto put = [&](const std::wstring& s) -> LPTSTR {
        LPVOID p = nullptr;
        if (flags & MAPI_UNICODE) {
            MAPIAllocateMore(static_cast<ULONG>((s.size() + 1) * sizeof(wchar_t)), err, &p);
            std::memcpy(p, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
        } else {
            std::string n = WideToUtf8(s);
            MAPIAllocateMore(static_cast<ULONG>(n.size() + 1), err, &p);
            std::memcpy(p, n.c_str(), n.size() + 1);
        }
        return static_cast<LPTSTR>(p);
    };
    err->lpszError = put(message);
    err->lpszComponent = put(component);
    *out = err;
    return S_OK;
}

HRESULT BuildPropArray(const PropMap& props, const std::vector<ULONG>& tags, ULONG flags, ULONG* count,
                       LPSPropValue* out) {
    return BuildPropArray(props, tags.data(), tags.size(), flags, count, out);
}

HRESULT BuildPropArray(const PropMap& props, const ULONG* tags, size_t tagCount, ULONG flags, ULONG* count,
                       LPSPropValue* out) {
    (void)flags;
    // The values' parts (texts as wide characters, bytes) mostly fit in their stored size and
    // a little more: they go into the same block as the values (what does not fit gets blocks
    // of its own).
    const size_t n = std::max<size_t>(tagCount, 1);
    const size_t head = (n * sizeof(SPropValue) + 15) / 16 * 16;
    size_t room = 0;
    for (size_t i = 0; i < tagCount; ++i)
        if (auto it = props.find(PROP_ID(tags[i])); it != props.end()) room += it->second.data.size() + 16;
    LPVOID mem = nullptr;
    if (MAPIAllocateBuffer(static_cast<ULONG>(head + room), &mem) != S_OK) return MAPI_E_NOT_ENOUGH_MEMORY;
    auto* arr = static_cast<LPSPropValue>(mem);
    DecodeSpace space{static_cast<BYTE*>(mem) + head, room};
    bool missing = false;
    for (size_t i = 0; i < tagCount; ++i) {
        ULONG tag = tags[i];
        auto it = props.find(PROP_ID(tag));
        HRESULT hr = MAPI_E_NOT_FOUND;
        if (it != props.end()) hr = DecodeProp(it->second, PROP_TYPE(tag), arr, arr[i], &space);
        if (FAILED(hr)) {
            std::memset(&arr[i], 0, sizeof(SPropValue));
            arr[i].ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(tag));
            arr[i].Value.err = hr == MAPI_E_NOT_ENOUGH_MEMORY ? hr : MAPI_E_NOT_FOUND;
            missing = true;
        }
    }
    *count = static_cast<ULONG>(tagCount);
    *out = arr;
    return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

HRESULT OneStoredProp(const PropMap& props, ULONG tag, ULONG* count, LPSPropValue* out) {
    return BuildPropArray(props, &tag, 1, 0, count, out);
}

void AddMessageComputed(const StoreCtx& store, const ObjectRow& row, bool hasAttach, size_t size, PropMap& props,
                        const PropIdSet* want) {
    auto wanted = [&](ULONG tag) { return !want || want->Has(PROP_ID(tag)); };
    // The entry id is made once; its last use takes it.
    const bool longTerm = store.info.longTermIds && wanted(PR_LONGTERM_ENTRYID_FROM_TABLE);
    int eidUses = (wanted(PR_ENTRYID) ? 1 : 0) + (longTerm ? 1 : 0) + (wanted(PR_RECORD_KEY) ? 1 : 0);
    std::vector<BYTE> eid;
    if (eidUses) eid = store.EntryId(kMessage, row.id);
    auto putEid = [&](ULONG tag) {
        Prop& p = props[PROP_ID(tag)];
        p.tag = tag;
        if (--eidUses == 0) p.data = std::move(eid);
        else p.data = eid;
    };
    if (wanted(PR_ENTRYID)) putEid(PR_ENTRYID);
    if (longTerm) putEid(PR_LONGTERM_ENTRYID_FROM_TABLE);
    if (wanted(PR_RECORD_KEY)) putEid(PR_RECORD_KEY);
    if (wanted(PR_STORE_ENTRYID))
        props[PROP_ID(PR_STORE_ENTRYID)] = MakeBinary(PR_STORE_ENTRYID, store.EntryId(kStore, store.info.id));
    const BYTE* g = reinterpret_cast<const BYTE*>(&store.info.guid);
    if (wanted(PR_STORE_RECORD_KEY))
        props[PROP_ID(PR_STORE_RECORD_KEY)] = MakeBinary(PR_STORE_RECORD_KEY, std::vector<BYTE>(g, g + 16));
    if (wanted(PR_PARENT_ENTRYID))
        props[PROP_ID(PR_PARENT_ENTRYID)] = MakeBinary(PR_PARENT_ENTRYID, store.EntryId(kFolder, row.parent));
    if (wanted(PR_OBJECT_TYPE)) props[PROP_ID(PR_OBJECT_TYPE)] = MakeLong(PR_OBJECT_TYPE, MAPI_MESSAGE);
    if (wanted(PR_HASATTACH)) props[PROP_ID(PR_HASATTACH)] = MakeBool(PR_HASATTACH, hasAttach);
    if (wanted(PR_MESSAGE_SIZE)) props[PROP_ID(PR_MESSAGE_SIZE)] = MakeLong(PR_MESSAGE_SIZE, static_cast<LONG>(size));
    if (wanted(PR_ACCESS))
        props[PROP_ID(PR_ACCESS)] = MakeLong(PR_ACCESS, MAPI_ACCESS_MODIFY | MAPI_ACCESS_READ | MAPI_ACCESS_DELETE);
    if (wanted(PR_ACCESS_LEVEL)) props[PROP_ID(PR_ACCESS_LEVEL)] = MakeLong(PR_ACCESS_LEVEL, MAPI_MODIFY);
    if (wanted(PR_INSTANCE_KEY)) props[PROP_ID(PR_INSTANCE_KEY)] = Prop{PR_INSTANCE_KEY, InstanceKeyOf(row.id)};
}

std::vector<BYTE> InstanceKeyOf(std::int64_t id) {
    std::vector<BYTE> key(8);
    for (int i = 0; i < 8; ++i) key[i] = static_cast<BYTE>(static_cast<std::uint64_t>(id) >> (8 * i));
    return key;
}

// The support mask of the store, as its store object keeps it (messages and folders answer
// it too).
static Prop StoreSupportMask(const StoreCtx& store) {
    PropMap props;
    auto row = store.profile->Load(store.info.id);
    if (row) DecodePropMap(row->data, props);
    return MakeLong(PR_STORE_SUPPORT_MASK, ReadLong(props, PROP_ID(PR_STORE_SUPPORT_MASK)).value_or(0));
}

void AddFolderComputed(const StoreCtx& store, const ObjectRow& row, PropMap& props, const PropIdSet* want) {
    auto wanted = [&](ULONG tag) { return !want || want->Has(PROP_ID(tag)); };
    std::vector<BYTE> eid = store.EntryId(kFolder, row.id);
    props[PROP_ID(PR_ENTRYID)] = MakeBinary(PR_ENTRYID, eid);
    if (store.info.longTermIds)
        props[PROP_ID(PR_LONGTERM_ENTRYID_FROM_TABLE)] = MakeBinary(PR_LONGTERM_ENTRYID_FROM_TABLE, eid);
    props[PROP_ID(PR_RECORD_KEY)] = MakeBinary(PR_RECORD_KEY, eid);
    props[PROP_ID(PR_STORE_ENTRYID)] = MakeBinary(PR_STORE_ENTRYID, store.EntryId(kStore, store.info.id));
    const BYTE* g = reinterpret_cast<const BYTE*>(&store.info.guid);
    props[PROP_ID(PR_STORE_RECORD_KEY)] = MakeBinary(PR_STORE_RECORD_KEY, std::vector<BYTE>(g, g + 16));
    props[PROP_ID(PR_PARENT_ENTRYID)] =
        MakeBinary(PR_PARENT_ENTRYID, store.EntryId(row.parent == store.info.id ? kFolder : kFolder,
                                                    row.parent == store.info.id ? row.id : row.parent));
    props[PROP_ID(PR_OBJECT_TYPE)] = MakeLong(PR_OBJECT_TYPE, MAPI_FOLDER);
    bool root = row.parent == store.info.id;
    props[PROP_ID(PR_FOLDER_TYPE)] = MakeLong(PR_FOLDER_TYPE, root ? FOLDER_ROOT : FOLDER_GENERIC);
    // The counts read the folder's rows: only when asked for.
    Profile& p = *store.profile;
    if (wanted(PR_CONTENT_COUNT))
        props[PROP_ID(PR_CONTENT_COUNT)] =
            MakeLong(PR_CONTENT_COUNT, static_cast<LONG>(p.CountChildren(row.id, kMessage, false)));
    if (wanted(PR_ASSOC_CONTENT_COUNT))
        props[PROP_ID(PR_ASSOC_CONTENT_COUNT)] =
            MakeLong(PR_ASSOC_CONTENT_COUNT, static_cast<LONG>(p.CountChildren(row.id, kMessage, true)));
    if (wanted(PR_SUBFOLDERS))
        props[PROP_ID(PR_SUBFOLDERS)] = MakeBool(PR_SUBFOLDERS, p.CountChildren(row.id, kFolder, std::nullopt) > 0);
    props[PROP_ID(PR_ACCESS)] = MakeLong(PR_ACCESS, 0x3F);
    props[PROP_ID(PR_ACCESS_LEVEL)] = MakeLong(PR_ACCESS_LEVEL, MAPI_MODIFY);
    props[PROP_ID(PR_INSTANCE_KEY)] = MakeBinary(PR_INSTANCE_KEY, InstanceKeyOf(row.id));
}

// ---- PropObject --------------------------------------------------------------------------
template <class T>
PropMap PropObject<T>::AllProps() {
    PropMap all = Stored();
    Computed(all);
    return all;
}

template <class T>
PropMap PropObject<T>::PropsFor(const std::vector<ULONG>& tags) {
    PropMap asked;
    for (ULONG tag : tags)
        if (PROP_ID(tag) == PROP_ID(PR_STORE_SUPPORT_MASK) && !AddSupportMask(asked)) return AllProps();
    // Computed properties are set or removed one by one, never read: made over the asked
    // stored ones, the asked ones come out as over all of them.
    PropIdSet want;
    want.all = false;
    const PropMap& stored = Stored();
    for (ULONG tag : tags) {
        want.Add(PROP_ID(tag));
        if (auto it = stored.find(PROP_ID(tag)); it != stored.end()) asked.insert(*it);
    }
    ComputedButSupportMask(asked, &want);
    return asked;
}

template <class T>
bool PropObject<T>::IsComputed(ULONG id) {
    PropMap c;
    Computed(c);
    return c.count(id) != 0;
}

template <class T>
STDMETHODIMP PropObject<T>::GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) {
    std::wstring text = hResult == m_lastHr ? m_lastText : std::wstring();
    return MakeMapiError(hResult, text, ulFlags, lppMAPIError);
}

template <class T>
STDMETHODIMP PropObject<T>::SaveChanges(ULONG ulFlags) {
    if (ulFlags & ~(KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE | FORCE_SAVE | MAPI_DEFERRED_ERRORS))
        return MAPI_E_UNKNOWN_FLAGS;
    if (!m_writable) return Fail(MAPI_E_NO_ACCESS, L"The object was opened read-only.");
    HRESULT hr;
    try {
        hr = Save(ulFlags);
    } catch (const StoreError& e) {
        return Fail(e.hr, Utf8ToWide(e.what));
    }
    if (SUCCEEDED(hr)) {
        m_dirty = false;
        if (ulFlags & KEEP_OPEN_READONLY) m_writable = false;
    }
    return hr;
}

template <class T>
STDMETHODIMP PropObject<T>::GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* out) {
    if (!count || !out) return MAPI_E_INVALID_PARAMETER;
    *count = 0;
    *out = nullptr;
    if (flags & ~MAPI_UNICODE) return MAPI_E_UNKNOWN_FLAGS;
    if (tags && tags->cValues == 0) return MAPI_E_INVALID_PARAMETER;
    PropMap all;
    std::vector<ULONG> list;
    try {
        // Tags that are never computed are read from the stored properties alone, with no
        // copy of the tag list; one of them into one block.
        if (tags && std::all_of(tags->aulPropTag, tags->aulPropTag + tags->cValues,
                                [this](ULONG tag) { return NeverComputed(PROP_ID(tag)); }))
            return tags->cValues == 1 ? OneStoredProp(Stored(), tags->aulPropTag[0], count, out)
                                      : BuildPropArray(Stored(), tags->aulPropTag, tags->cValues, flags, count, out);
        if (tags) list.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
        all = tags ? PropsFor(list) : AllProps();
    } catch (const StoreError& e) {
        return Fail(e.hr, Utf8ToWide(e.what));
    }
    if (!tags) {
        for (auto& [id, p] : all) {
            ULONG t = p.tag;
            list.push_back(t);
        }
    }
    return BuildPropArray(all, list, flags, count, out);
}

template <class T>
STDMETHODIMP PropObject<T>::GetPropList(ULONG flags, LPSPropTagArray* out) {
    if (!out) return MAPI_E_INVALID_PARAMETER;
    if (flags & ~MAPI_UNICODE) return MAPI_E_UNKNOWN_FLAGS;
    std::vector<ULONG> list;
    try {
        PropMap all = Stored();
        ComputedTags(all);
        for (auto& [id, p] : all) list.push_back(p.tag);
    } catch (const StoreError& e) {
        return Fail(e.hr, Utf8ToWide(e.what));
    }
    return TagArray(list, out);
}

template <class T>
STDMETHODIMP PropObject<T>::OpenProperty(ULONG tag, LPCIID iid, ULONG opts, ULONG flags, LPUNKNOWN* out) {
    (void)opts;
    if (!out || !iid) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    if (flags & ~(MAPI_CREATE | MAPI_MODIFY | MAPI_DEFERRED_ERRORS | MAPI_BEST_ACCESS)) return MAPI_E_UNKNOWN_FLAGS;
    if ((flags & (MAPI_CREATE | MAPI_MODIFY)) && !m_writable) return Fail(MAPI_E_NO_ACCESS, L"Read-only object.");
    if (*iid == IID_IStorage) return OpenStorageProperty(tag, flags, out);
    ULONG type = PROP_TYPE(tag);
    if (*iid == IID_IStreamDocfile) {
        // The bytes of an object property kept as a compound file, read as a stream.
        if (type != PT_OBJECT && type != PT_BINARY)
            return Fail(MAPI_E_INVALID_PARAMETER, L"Only binary and object properties open as compound files.");
        tag = CHANGE_PROP_TYPE(tag, PT_BINARY);
        type = PT_BINARY;
    } else if (type == PT_OBJECT) {
        return OpenObjectProperty(tag, iid, flags, out);
    } else if (*iid != IID_IStream && *iid != IID_ISequentialStream && *iid != IID_IUnknown) {
        return Fail(MAPI_E_INTERFACE_NOT_SUPPORTED, L"Interface not supported for this property.");
    }
    if (type != PT_BINARY && type != PT_STRING8 && type != PT_UNICODE)
        return Fail(MAPI_E_INVALID_PARAMETER, L"Only binary and string properties open as streams.");
    if (IsComputed(PROP_ID(tag)) && (flags & (MAPI_CREATE | MAPI_MODIFY))) return Fail(MAPI_E_COMPUTED, L"");
    std::vector<BYTE> bytes;
    if (!(flags & MAPI_CREATE)) {
        PropMap all = AllProps();
        auto it = all.find(PROP_ID(tag));
        if (it == all.end()) return Fail(MAPI_E_NOT_FOUND, L"Property not found.");
        ULONG stored = PROP_TYPE(it->second.tag);
        bool strings = (stored == PT_STRING8 || stored == PT_UNICODE) && (type == PT_STRING8 || type == PT_UNICODE);
        if (stored != type && !strings) return Fail(MAPI_E_NOT_FOUND, L"Property not found.");
        if (stored == PT_UNICODE && type == PT_UNICODE) {
            bytes = Utf16Bytes(it->second.data);
        } else if (stored == PT_UNICODE) {
            std::string n = WideToUtf8(*ReadString(all, PROP_ID(tag)));
            bytes.assign(n.begin(), n.end());
        } else if (stored == PT_STRING8 && type == PT_UNICODE) {
            std::wstring w = Utf8ToWide(std::string(it->second.data.begin(), it->second.data.end()));
            bytes = Utf16Bytes(MakeWString(0, w).data);
        } else {
            bytes = it->second.data;
        }
    }
    bool writable = (flags & (MAPI_CREATE | MAPI_MODIFY)) != 0;
    orv::StreamCommit commit;
    if (writable) {
        auto self = Keep(this);
        if (flags & MAPI_CREATE) {
            Prop p{tag, {}};
            Stored()[PROP_ID(tag)] = p;
            m_dirty = true;
        }
        commit = [self, tag](const std::vector<BYTE>& data) -> HRESULT {
            Prop p{tag, {}};
            p.data = PROP_TYPE(tag) == PT_UNICODE ? StoredFromUtf16(data) : data;
            if (PROP_TYPE(tag) == PT_STRING8)
                while (!p.data.empty() && p.data.back() == 0) p.data.pop_back();
            self->Stored()[PROP_ID(tag)] = p;
            self->m_dirty = true;
            return S_OK;
        };
    }
    *out = orv::CreateMemoryStream(std::move(bytes), writable, std::move(commit));
    return S_OK;
}

template <class T>
HRESULT PropObject<T>::OpenStorageProperty(ULONG tag, ULONG flags, LPUNKNOWN* out) {
    ULONG type = PROP_TYPE(tag);
    if (type != PT_OBJECT && type != PT_BINARY)
        return Fail(MAPI_E_NO_SUPPORT, L"Only binary and object properties open as storages.");
    // The storage's image is kept as the binary value of the property's id.
    const ULONG bin = PROP_TAG(PT_BINARY, PROP_ID(tag));
    bool writable = (flags & (MAPI_CREATE | MAPI_MODIFY)) != 0;
    if (writable && IsComputed(PROP_ID(tag))) return Fail(MAPI_E_COMPUTED, L"");
    std::vector<BYTE> bytes;
    if (!(flags & MAPI_CREATE)) {
        auto it = Stored().find(PROP_ID(tag));
        if (it == Stored().end() || PROP_TYPE(it->second.tag) != PT_BINARY)
            return Fail(MAPI_E_NOT_FOUND, L"The property holds no storage.");
        bytes = it->second.data;
    }
    orv::StreamCommit commit;
    if (writable) {
        auto self = Keep(this);
        commit = [self, bin](const std::vector<BYTE>& image) -> HRESULT {
            self->Stored()[PROP_ID(bin)] = Prop{bin, image};
            self->m_dirty = true;
            return S_OK;
        };
    }
    ILockBytes* lb = orv::CreateMemoryLockBytes(bytes, std::move(commit));
    if (!lb) return MAPI_E_NOT_ENOUGH_MEMORY;
    IStorage* stg = nullptr;
    HRESULT hr = (flags & MAPI_CREATE)
                     ? StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg)
                     : StgOpenStorageOnILockBytes(lb, nullptr,
                                                  (writable ? STGM_READWRITE : STGM_READ) | STGM_SHARE_EXCLUSIVE,
                                                  nullptr, 0, &stg);
    lb->Release();
    if (FAILED(hr)) return Fail(MAPI_E_CORRUPT_DATA, L"The property holds no valid storage.");
    *out = stg;
    return S_OK;
}

template <class T>
STDMETHODIMP PropObject<T>::SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) {
    if (problems) *problems = nullptr;
    if (count && !values) return MAPI_E_INVALID_PARAMETER;
    if (!m_writable) return Fail(MAPI_E_NO_ACCESS, L"The object was opened read-only.");
    std::vector<SPropProblem> list;
    ComputedCheck computed(*this);
    for (ULONG i = 0; i < count; ++i) {
        ULONG tag = values[i].ulPropTag;
        ULONG type = PROP_TYPE(tag);
        if (type == PT_ERROR || type == PT_NULL) continue;
        SCODE sc = S_OK;
        Prop p;
        if (computed(PROP_ID(tag))) sc = MAPI_E_COMPUTED;
        else sc = EncodeProp(values[i], p);
        if (sc != S_OK) {
            list.push_back({i, tag, sc});
            continue;
        }
        Stored()[PROP_ID(tag)] = std::move(p);
        m_dirty = true;
    }
    return Problems(list, problems);
}

template <class T>
STDMETHODIMP PropObject<T>::DeleteProps(LPSPropTagArray tags, LPSPropProblemArray* problems) {
    if (problems) *problems = nullptr;
    if (!tags) return MAPI_E_INVALID_PARAMETER;
    if (!m_writable) return Fail(MAPI_E_NO_ACCESS, L"The object was opened read-only.");
    std::vector<SPropProblem> list;
    ComputedCheck computed(*this);
    for (ULONG i = 0; i < tags->cValues; ++i) {
        ULONG id = PROP_ID(tags->aulPropTag[i]);
        if (computed(id)) {
            list.push_back({i, tags->aulPropTag[i], MAPI_E_COMPUTED});
            continue;
        }
        if (Stored().erase(id)) m_dirty = true;
    }
    return Problems(list, problems);
}

template <class T>
STDMETHODIMP PropObject<T>::CopyTo(ULONG ciidExclude, LPCIID rgiidExclude, LPSPropTagArray exclude, ULONG_PTR,
                                   LPMAPIPROGRESS, LPCIID iid, LPVOID dest, ULONG flags,
                                   LPSPropProblemArray* problems) {
    (void)ciidExclude;
    (void)rgiidExclude;
    if (problems) *problems = nullptr;
    if (!dest || !iid) return MAPI_E_INVALID_PARAMETER;
    if (flags & MAPI_MOVE) return MAPI_E_NO_SUPPORT;
    IMAPIProp* target = nullptr;
    if (FAILED(static_cast<IUnknown*>(dest)->QueryInterface(IID_IMAPIProp, reinterpret_cast<void**>(&target))))
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    PropMap stored = Stored();
    std::vector<SPropValue> values;
    LPVOID root = nullptr;
    MAPIAllocateBuffer(1, &root);
    for (auto& [id, p] : stored) {
        bool skip = false;
        if (exclude)
            for (ULONG i = 0; i < exclude->cValues; ++i)
                if (PROP_ID(exclude->aulPropTag[i]) == id) skip = true;
        if (skip) continue;
        SPropValue v;
        if (FAILED(DecodeProp(p, PT_UNSPECIFIED, root, v))) continue;
        // Named property ids belong to a store: the destination names them in its own.
        if (id >= 0x8000) {
            ULONG to = TargetNamedId(*m_store, target, id);
            if (!to) continue;
            v.ulPropTag = PROP_TAG(PROP_TYPE(v.ulPropTag), to);
        }
        values.push_back(v);
    }
    HRESULT hr = S_OK;
    if (flags & MAPI_NOREPLACE) {
        // Keep what the destination has already.
        std::vector<SPropValue> keep;
        for (auto& v : values) {
            LPSPropValue existing = nullptr;
            ULONG n = 0;
            SizedSPropTagArray(1, one) = {1, {CHANGE_PROP_TYPE(v.ulPropTag, PT_UNSPECIFIED)}};
            if (target->GetProps(LPSPropTagArrayOf(one), 0, &n, &existing) != S_OK) keep.push_back(v);
            MAPIFreeBuffer(existing);
        }
        values.swap(keep);
    }
    if (!values.empty()) hr = target->SetProps(static_cast<ULONG>(values.size()), values.data(), problems);
    MAPIFreeBuffer(root);
    if (SUCCEEDED(hr)) hr = CopyExtras(target, exclude);
    target->Release();
    return hr;
}

template <class T>
STDMETHODIMP PropObject<T>::CopyProps(LPSPropTagArray include, ULONG_PTR, LPMAPIPROGRESS, LPCIID iid, LPVOID dest,
                                      ULONG flags, LPSPropProblemArray* problems) {
    if (problems) *problems = nullptr;
    if (!include || !dest || !iid) return MAPI_E_INVALID_PARAMETER;
    (void)flags;
    IMAPIProp* target = nullptr;
    if (FAILED(static_cast<IUnknown*>(dest)->QueryInterface(IID_IMAPIProp, reinterpret_cast<void**>(&target))))
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    ULONG n = 0;
    LPSPropValue values = nullptr;
    HRESULT hr = GetProps(include, 0, &n, &values);
    if (SUCCEEDED(hr)) hr = target->SetProps(n, values, problems);
    MAPIFreeBuffer(values);
    target->Release();
    return hr;
}

template <class T>
STDMETHODIMP PropObject<T>::GetIDsFromNames(ULONG count, LPMAPINAMEID* names, ULONG flags, LPSPropTagArray* tags) {
    if (!tags) return MAPI_E_INVALID_PARAMETER;
    *tags = nullptr;
    if (flags & ~(MAPI_CREATE | MAPI_UNICODE)) return MAPI_E_UNKNOWN_FLAGS;
    if (!names || count == 0) {
        std::vector<ULONG> out;
        try {
            for (ULONG id : m_store->profile->NamedIds(m_store->info.id)) out.push_back(PROP_TAG(PT_UNSPECIFIED, id));
        } catch (const StoreError& e) {
            return Fail(e.hr, Utf8ToWide(e.what));
        }
        return TagArray(out, tags);
    }
    // The names' ids go straight into the answer's array.
    LPVOID mem = nullptr;
    if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewSPropTagArray(count)), &mem) != S_OK)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    auto* arr = static_cast<LPSPropTagArray>(mem);
    arr->cValues = count;
    bool errors = false;
    try {
        for (ULONG i = 0; i < count; ++i) {
            const MAPINAMEID* n = names[i];
            if (!n || !n->lpguid || (n->ulKind != MNID_ID && n->ulKind != MNID_STRING) ||
                (n->ulKind == MNID_STRING && !n->Kind.lpwstrName)) {
                MAPIFreeBuffer(arr);
                return MAPI_E_INVALID_PARAMETER;
            }
            ULONG id = m_store->profile->IdFromName(
                m_store->info.id, *n->lpguid, n->ulKind, n->Kind.lID,
                n->ulKind == MNID_STRING ? std::wstring_view(n->Kind.lpwstrName) : std::wstring_view(),
                (flags & MAPI_CREATE) != 0);
            arr->aulPropTag[i] = id ? PROP_TAG(PT_UNSPECIFIED, id) : PROP_TAG(PT_ERROR, 0);
            if (!id) errors = true;
        }
    } catch (const StoreError& e) {
        MAPIFreeBuffer(arr);
        return Fail(e.hr, Utf8ToWide(e.what));
    } catch (...) {
        MAPIFreeBuffer(arr);
        throw;
    }
    *tags = arr;
    return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
}

template <class T>
STDMETHODIMP PropObject<T>::GetNamesFromIDs(LPSPropTagArray* tags, LPGUID guid, ULONG flags, ULONG* count,
                                            LPMAPINAMEID** names) {
    if (!tags || !count || !names) return MAPI_E_INVALID_PARAMETER;
    *count = 0;
    *names = nullptr;
    if (flags & ~(MAPI_UNICODE | 0x1 /* MAPI_NO_STRINGS */ | 0x2 /* MAPI_NO_IDS */)) return MAPI_E_UNKNOWN_FLAGS;
    std::vector<ULONG> ids;
    bool fill = *tags == nullptr;
    try {
        if (fill) {
            for (ULONG id : m_store->profile->NamedIds(m_store->info.id)) ids.push_back(PROP_TAG(PT_UNSPECIFIED, id));
        } else {
            ids.assign((*tags)->aulPropTag, (*tags)->aulPropTag + (*tags)->cValues);
        }
        LPVOID mem = nullptr;
        if (MAPIAllocateBuffer(static_cast<ULONG>(std::max<size_t>(ids.size(), 1) * sizeof(LPMAPINAMEID)), &mem) !=
            S_OK)
            return MAPI_E_NOT_ENOUGH_MEMORY;
        auto* arr = static_cast<LPMAPINAMEID*>(mem);
        bool errors = false;
        std::vector<ULONG> kept;
        size_t n = 0;
        for (ULONG tag : ids) {
            GUID g{};
            ULONG kind = 0;
            LONG num = 0;
            std::wstring name;
            bool ok = PROP_ID(tag) >= 0x8000 && m_store->profile->NameFromId(m_store->info.id, PROP_ID(tag), g, kind, num, name);
            if (ok && guid && !(g == *guid)) ok = false;
            if (ok && (flags & 0x1) && kind == MNID_STRING) ok = false;
            if (ok && (flags & 0x2) && kind == MNID_ID) ok = false;
            if (!ok) {
                if (fill) continue;
                arr[n++] = nullptr;
                errors = true;
                continue;
            }
            LPVOID p = nullptr;
            MAPIAllocateMore(sizeof(MAPINAMEID), arr, &p);
            auto* nid = static_cast<LPMAPINAMEID>(p);
            MAPIAllocateMore(sizeof(GUID), arr, &p);
            *static_cast<GUID*>(p) = g;
            nid->lpguid = static_cast<LPGUID>(p);
            nid->ulKind = kind;
            if (kind == MNID_STRING) {
                MAPIAllocateMore(static_cast<ULONG>((name.size() + 1) * sizeof(wchar_t)), arr, &p);
                std::memcpy(p, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
                nid->Kind.lpwstrName = static_cast<LPWSTR>(p);
            } else {
                nid->Kind.lID = num;
            }
            arr[n++] = nid;
            kept.push_back(tag);
        }
        if (fill) {
            HRESULT hr = TagArray(kept, tags);
            if (FAILED(hr)) {
                MAPIFreeBuffer(arr);
                return hr;
            }
        }
        *count = static_cast<ULONG>(n);
        *names = arr;
        return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
    } catch (const StoreError& e) {
        return Fail(e.hr, Utf8ToWide(e.what));
    }
}

// ---- messages and attachments ------------------------------------------------------------
class MessageObj;

class AttachObj final : public PropObject<IAttach>, public MessageOwner {
public:
    AttachObj(StoreRef store, MessageObj* parent, AttachData data, bool writable);
    ~AttachObj() override;
    AttachData& Data() { return m_data; }
    void HoldOwner() override { AddRef(); }
    void ReleaseOwner() override { Release(); }
    HRESULT SaveMessage(const MessageData& m) override {
        m_data.embedded.assign(1, m);
        m_dirty = true;
        return S_OK;
    }

protected:
    PropMap& Stored() override { return m_data.props; }
    void Computed(PropMap& out) override {
        out[PROP_ID(PR_ATTACH_NUM)] = MakeLong(PR_ATTACH_NUM, static_cast<LONG>(m_data.num));
        out[PROP_ID(PR_OBJECT_TYPE)] = MakeLong(PR_OBJECT_TYPE, MAPI_ATTACH);
        if (!m_data.embedded.empty()) out[PROP_ID(PR_ATTACH_DATA_OBJ)] = Prop{PR_ATTACH_DATA_OBJ, {}};
    }
    bool IsComputed(ULONG id) override { return id == PROP_ID(PR_ATTACH_NUM) || id == PROP_ID(PR_OBJECT_TYPE); }
    HRESULT Save(ULONG flags) override;
    bool OwnInterface(REFIID riid) override { return riid == IID_IAttach; }
    HRESULT OpenObjectProperty(ULONG tag, LPCIID iid, ULONG flags, LPUNKNOWN* out) override;

private:
    MessageObj* m_parent;
    AttachData m_data;
};

class MessageObj final : public PropObject<IMessage> {
public:
    // A saved or new message of a folder (id 0: not saved yet).
    MessageObj(StoreRef store, std::int64_t folder, std::int64_t id, std::int64_t version, bool assoc, MessageData data,
               bool writable)
        : PropObject(std::move(store), writable), m_folder(folder), m_id(id), m_version(version), m_assoc(assoc),
          m_data(std::move(data)) {}
    // A message kept by an owner: an embedded message of an attachment, or one in a storage.
    MessageObj(StoreRef store, MessageOwner* owner, MessageData data, bool writable)
        : PropObject(std::move(store), writable), m_owner(owner), m_data(std::move(data)) {
        m_owner->HoldOwner();
    }
    ~MessageObj() override {
        if (m_owner) m_owner->ReleaseOwner();
    }

    MessageData& Data() { return m_data; }
    // The profile's change counter when this message was read or last saved by itself.
    void SetStamp(std::uint64_t stamp) { m_stamp = stamp; }
    bool StillCurrent() const {
        return m_id != 0 && !m_owner && m_stamp == m_store->profile->ChangeCounter();
    }
    // What a save changes of the object itself, kept by a caller that saves it inside a
    // transaction of its own and puts it back when that transaction rolls back.
    struct SaveState {
        std::int64_t id = 0;
        std::int64_t version = 0;
        bool dirty = false;
        bool writable = false;
    };
    SaveState KeptSaveState() const { return {m_id, m_version, m_dirty, m_writable}; }
    void PutBackSaveState(const SaveState& kept) {
        m_id = kept.id;
        m_version = kept.version;
        m_dirty = kept.dirty;
        m_writable = kept.writable;
    }
    // A message of a folder (not kept by an owner).
    bool InFolder() const { return !m_owner; }
    Profile* ProfileOf() const { return m_store->profile.get(); }

    STDMETHODIMP GetAttachmentTable(ULONG flags, LPMAPITABLE* out) override;
    STDMETHODIMP OpenAttach(ULONG num, LPCIID iid, ULONG flags, LPATTACH* out) override;
    STDMETHODIMP CreateAttach(LPCIID iid, ULONG flags, ULONG* num, LPATTACH* out) override;
    STDMETHODIMP DeleteAttach(ULONG num, ULONG_PTR, LPMAPIPROGRESS, ULONG flags) override;
    STDMETHODIMP GetRecipientTable(ULONG flags, LPMAPITABLE* out) override;
    STDMETHODIMP ModifyRecipients(ULONG flags, LPADRLIST mods) override;
    STDMETHODIMP SubmitMessage(ULONG flags) override;
    STDMETHODIMP SetReadFlag(ULONG flags) override;

protected:
    PropMap& Stored() override { return m_data.props; }
    void Computed(PropMap& out) override {
        ComputedButSupportMask(out);
        AddSupportMask(out);
    }
    bool AddSupportMask(PropMap& out) override {
        out[PROP_ID(PR_STORE_SUPPORT_MASK)] = StoreSupportMask(*m_store);
        return true;
    }
    void ComputedTags(PropMap& out) override {
        AddComputed(out, nullptr, false);
        out[PROP_ID(PR_STORE_SUPPORT_MASK)] = MakeLong(PR_STORE_SUPPORT_MASK, 0);
    }
    void ComputedButSupportMask(PropMap& out, const PropIdSet* want = nullptr) override {
        AddComputed(out, want, !want || want->Has(PROP_ID(PR_MESSAGE_SIZE)));
    }
    // The size encodes the whole message: only `withSize` computes it (else 0).
    void AddComputed(PropMap& out, const PropIdSet* want, bool withSize) {
        if (m_id) {
            ObjectRow row;
            row.id = m_id;
            row.parent = m_folder;
            row.store = m_store->info.id;
            const size_t size = withSize ? EncodedMessageSize(m_data) : 0;
            AddMessageComputed(*m_store, row, !m_data.attachs.empty(), size, out, want);
            out.erase(PROP_ID(PR_INSTANCE_KEY));
            out.erase(PROP_ID(PR_LONGTERM_ENTRYID_FROM_TABLE));
        } else {
            auto wanted = [want](ULONG tag) { return !want || want->Has(PROP_ID(tag)); };
            if (wanted(PR_OBJECT_TYPE)) out[PROP_ID(PR_OBJECT_TYPE)] = MakeLong(PR_OBJECT_TYPE, MAPI_MESSAGE);
            if (wanted(PR_HASATTACH)) out[PROP_ID(PR_HASATTACH)] = MakeBool(PR_HASATTACH, !m_data.attachs.empty());
            if (!m_owner) {
                if (wanted(PR_STORE_ENTRYID))
                    out[PROP_ID(PR_STORE_ENTRYID)] =
                        MakeBinary(PR_STORE_ENTRYID, m_store->EntryId(kStore, m_store->info.id));
                if (wanted(PR_PARENT_ENTRYID))
                    out[PROP_ID(PR_PARENT_ENTRYID)] = MakeBinary(PR_PARENT_ENTRYID, m_store->EntryId(kFolder, m_folder));
            }
        }
    }
    std::optional<bool> KnownComputed(ULONG id) override {
        // As Computed answers: more once the message is saved.
        switch (id) {
            case PROP_ID(PR_OBJECT_TYPE): case PROP_ID(PR_HASATTACH): case PROP_ID(PR_STORE_SUPPORT_MASK): return true;
            case PROP_ID(PR_STORE_ENTRYID): case PROP_ID(PR_PARENT_ENTRYID): return m_id != 0 || !m_owner;
            case PROP_ID(PR_ENTRYID): case PROP_ID(PR_RECORD_KEY): case PROP_ID(PR_STORE_RECORD_KEY):
            case PROP_ID(PR_MESSAGE_SIZE): case PROP_ID(PR_ACCESS): case PROP_ID(PR_ACCESS_LEVEL): return m_id != 0;
            default: return false;
        }
    }
    bool NeverComputed(ULONG id) override {
        // AddComputed also takes these two out of what a message answers.
        return !IsComputed(id) && id != PROP_ID(PR_LONGTERM_ENTRYID_FROM_TABLE);
    }
    bool IsComputed(ULONG id) override {
        switch (id) {
            case PROP_ID(PR_ENTRYID): case PROP_ID(PR_RECORD_KEY): case PROP_ID(PR_STORE_ENTRYID):
            case PROP_ID(PR_STORE_RECORD_KEY): case PROP_ID(PR_PARENT_ENTRYID): case PROP_ID(PR_OBJECT_TYPE):
            case PROP_ID(PR_HASATTACH): case PROP_ID(PR_MESSAGE_SIZE): case PROP_ID(PR_ACCESS):
            case PROP_ID(PR_ACCESS_LEVEL): case PROP_ID(PR_INSTANCE_KEY): case PROP_ID(PR_STORE_SUPPORT_MASK):
                return true;
            default:
                return false;
        }
    }
    HRESULT Save(ULONG flags) override {
        // The times go into the message itself and are put back when the save fails.
        const ULONG created = PROP_ID(PR_CREATION_TIME), modified = PROP_ID(PR_LAST_MODIFICATION_TIME);
        std::optional<Prop> oldCreated, oldModified;
        if (auto it = m_data.props.find(created); it != m_data.props.end()) oldCreated = it->second;
        if (auto it = m_data.props.find(modified); it != m_data.props.end()) oldModified = it->second;
        auto putBack = [&] {
            if (oldCreated) m_data.props[created] = *oldCreated;
            else m_data.props.erase(created);
            if (oldModified) m_data.props[modified] = *oldModified;
            else m_data.props.erase(modified);
        };
        ULONGLONG now = NowFileTime();
        if (!oldCreated) m_data.props[created] = MakeTime(PR_CREATION_TIME, now);
        m_data.props[modified] = MakeTime(PR_LAST_MODIFICATION_TIME, now);
        try {
            if (m_owner) {
                HRESULT hr = m_owner->SaveMessage(m_data);
                if (FAILED(hr)) {
                    putBack();
                    return Fail(hr, L"The message could not be kept by its owner.");
                }
                return S_OK;
            }
            Profile& p = *m_store->profile;
            if (!m_id) {
                try {
                    m_id = p.InsertMessage(m_store->info.id, m_folder, m_assoc, m_data);
                } catch (const StoreError& e) {
                    if (e.hr != MAPI_E_OBJECT_DELETED) throw;
                    putBack();
                    return Fail(MAPI_E_OBJECT_DELETED, L"The folder of the message no longer exists.");
                }
                m_version = 1;
            } else {
                m_version = p.UpdateMessage(m_id, m_version, (flags & FORCE_SAVE) != 0, m_data);
            }
            m_stamp = p.ChangeCounter();
        } catch (...) {
            putBack();
            throw;
        }
        return S_OK;
    }
    bool OwnInterface(REFIID riid) override { return riid == IID_IMessage; }
    HRESULT CopyExtras(IUnknown* dest, LPSPropTagArray exclude) override {
        auto* target = dynamic_cast<MessageObj*>(static_cast<IMAPIProp*>(dest));
        if (!target) return S_OK;
        auto excluded = [&](ULONG tag) {
            if (exclude)
                for (ULONG i = 0; i < exclude->cValues; ++i)
                    if (PROP_ID(exclude->aulPropTag[i]) == PROP_ID(tag)) return true;
            return false;
        };
        MessageData copy;
        copy.recips = m_data.recips;
        copy.attachs = m_data.attachs;
        if (target->m_store->profile != m_store->profile || target->m_store->info.id != m_store->info.id) {
            std::map<ULONG, ULONG> known;
            RenumberNamed(copy, [&](ULONG id) {
                auto it = known.find(id);
                if (it == known.end()) it = known.emplace(id, TargetNamedId(*m_store, target, id)).first;
                return it->second;
            });
        }
        if (!excluded(PR_MESSAGE_RECIPIENTS)) {
            target->m_data.recips = std::move(copy.recips);
            target->m_data.nextRowId = m_data.nextRowId;
        }
        if (!excluded(PR_MESSAGE_ATTACHMENTS)) {
            target->m_data.attachs = std::move(copy.attachs);
            target->m_data.nextAttachNum = m_data.nextAttachNum;
        }
        target->m_dirty = true;
        return S_OK;
    }

private:
    std::int64_t m_folder = 0;
    std::int64_t m_id = 0;
    std::int64_t m_version = 0;
    std::uint64_t m_stamp = ~std::uint64_t{0};
    bool m_assoc = false;
    MessageOwner* m_owner = nullptr;
    MessageData m_data;
};

AttachObj::AttachObj(StoreRef store, MessageObj* parent, AttachData data, bool writable)
    : PropObject(std::move(store), writable), m_parent(parent), m_data(std::move(data)) {
    m_parent->AddRef();
}
AttachObj::~AttachObj() { m_parent->Release(); }

IMessage* NewOwnedMessage(StoreRef store, MessageOwner* owner, MessageData data, bool writable) {
    return new MessageObj(std::move(store), owner, std::move(data), writable);
}

HRESULT AttachObj::Save(ULONG) {
    m_parent->Data().attachs[m_data.num] = m_data;
    return S_OK;
}

HRESULT AttachObj::OpenObjectProperty(ULONG tag, LPCIID iid, ULONG flags, LPUNKNOWN* out) {
    if (PROP_ID(tag) != PROP_ID(PR_ATTACH_DATA_OBJ)) return Fail(MAPI_E_NO_SUPPORT, L"");
    if (*iid != IID_IMessage) return Fail(MAPI_E_INTERFACE_NOT_SUPPORTED, L"Embedded messages open as IMessage.");
    MessageData data;
    if (!m_data.embedded.empty() && !(flags & MAPI_CREATE)) data = m_data.embedded.front();
    else if (m_data.embedded.empty() && !(flags & MAPI_CREATE)) return Fail(MAPI_E_NOT_FOUND, L"No embedded message.");
    if (flags & MAPI_CREATE) {
        m_data.embedded.assign(1, MessageData{});
        m_data.props.erase(PROP_ID(PR_ATTACH_DATA_OBJ));  // an object's bytes kept before
        m_data.props[PROP_ID(PR_ATTACH_METHOD)] = MakeLong(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG);
        m_dirty = true;
    }
    auto* msg = new MessageObj(m_store, this, std::move(data), m_writable && (flags & (MAPI_MODIFY | MAPI_CREATE)));
    *out = static_cast<IMessage*>(msg);
    return S_OK;
}

STDMETHODIMP MessageObj::GetAttachmentTable(ULONG flags, LPMAPITABLE* out) {
    if (!out) return MAPI_E_INVALID_PARAMETER;
    if (flags & ~MAPI_UNICODE) return MAPI_E_UNKNOWN_FLAGS;
    auto self = Keep(this);
    RowLoader loader = [self]() {
        std::vector<TableRow> rows;
        for (auto& [num, a] : self->Data().attachs) {
            TableRow r;
            r.props = a.props;
            r.props[PROP_ID(PR_ATTACH_NUM)] = MakeLong(PR_ATTACH_NUM, static_cast<LONG>(num));
            r.props[PROP_ID(PR_OBJECT_TYPE)] = MakeLong(PR_OBJECT_TYPE, MAPI_ATTACH);
            r.instanceKey = {BYTE(num & 0xFF), BYTE(num >> 8 & 0xFF), BYTE(num >> 16 & 0xFF), BYTE(num >> 24)};
            r.props[PROP_ID(PR_INSTANCE_KEY)] = MakeBinary(PR_INSTANCE_KEY, r.instanceKey);
            rows.push_back(std::move(r));
        }
        return rows;
    };
    *out = NewTable(m_store->profile, m_store->info.id, loader, nullptr,
                    {PR_ATTACH_NUM, PR_INSTANCE_KEY, PR_RECORD_KEY, PR_RENDERING_POSITION, PR_ATTACH_METHOD,
                     PR_ATTACH_FILENAME_W, PR_ATTACH_LONG_FILENAME_W, PR_DISPLAY_NAME_W, PR_ATTACH_SIZE});
    return S_OK;
}

STDMETHODIMP MessageObj::OpenAttach(ULONG num, LPCIID iid, ULONG flags, LPATTACH* out) {
    if (!out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    if (iid && *iid != IID_IAttach && *iid != IID_IMAPIProp && *iid != IID_IUnknown)
        return Fail(MAPI_E_INTERFACE_NOT_SUPPORTED, L"");
    if (flags & ~(MAPI_MODIFY | MAPI_BEST_ACCESS | MAPI_DEFERRED_ERRORS)) return MAPI_E_UNKNOWN_FLAGS;
    auto it = m_data.attachs.find(num);
    if (it == m_data.attachs.end()) return Fail(MAPI_E_NOT_FOUND, L"No attachment with this number.");
    bool writable = m_writable && (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS));
    *out = new AttachObj(m_store, this, it->second, writable);
    return S_OK;
}

STDMETHODIMP MessageObj::CreateAttach(LPCIID iid, ULONG flags, ULONG* num, LPATTACH* out) {
    if (!out || !num) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    if (iid && *iid != IID_IAttach && *iid != IID_IMAPIProp && *iid != IID_IUnknown)
        return Fail(MAPI_E_INTERFACE_NOT_SUPPORTED, L"");
    if (flags & ~MAPI_DEFERRED_ERRORS) return MAPI_E_UNKNOWN_FLAGS;
    if (!m_writable) return Fail(MAPI_E_NO_ACCESS, L"The message was opened read-only.");
    AttachData a;
    a.num = m_data.nextAttachNum++;
    a.props[PROP_ID(PR_RECORD_KEY)] = MakeBinary(PR_RECORD_KEY, RandomKey());
    *num = a.num;
    m_dirty = true;
    *out = new AttachObj(m_store, this, std::move(a), true);
    return S_OK;
}

STDMETHODIMP MessageObj::DeleteAttach(ULONG num, ULONG_PTR, LPMAPIPROGRESS, ULONG flags) {
    if (flags & ~ULONG(0x2) /* ATTACH_DIALOG */) return MAPI_E_UNKNOWN_FLAGS;
    if (!m_writable) return Fail(MAPI_E_NO_ACCESS, L"The message was opened read-only.");
    if (!m_data.attachs.erase(num)) return Fail(MAPI_E_NOT_FOUND, L"No attachment with this number.");
    m_dirty = true;
    return S_OK;
}

STDMETHODIMP MessageObj::GetRecipientTable(ULONG flags, LPMAPITABLE* out) {
    if (!out) return MAPI_E_INVALID_PARAMETER;
    if (flags & ~MAPI_UNICODE) return MAPI_E_UNKNOWN_FLAGS;
    auto self = Keep(this);
    RowLoader loader = [self]() {
        std::vector<TableRow> rows;
        for (auto& rc : self->Data().recips) {
            TableRow r;
            r.props = rc.props;
            r.props[PROP_ID(PR_ROWID)] = MakeLong(PR_ROWID, static_cast<LONG>(rc.rowid));
            r.props[PROP_ID(PR_OBJECT_TYPE)] = MakeLong(PR_OBJECT_TYPE, MAPI_MAILUSER);
            ULONG id = rc.rowid;
            r.instanceKey = {BYTE(id & 0xFF), BYTE(id >> 8 & 0xFF), BYTE(id >> 16 & 0xFF), BYTE(id >> 24)};
            r.props[PROP_ID(PR_INSTANCE_KEY)] = MakeBinary(PR_INSTANCE_KEY, r.instanceKey);
            rows.push_back(std::move(r));
        }
        return rows;
    };
    *out = NewTable(m_store->profile, m_store->info.id, loader, nullptr,
                    {PR_ROWID, PR_DISPLAY_NAME_W, PR_EMAIL_ADDRESS_W, PR_ADDRTYPE_W, PR_RECIPIENT_TYPE, PR_ENTRYID,
                     PR_INSTANCE_KEY});
    return S_OK;
}

STDMETHODIMP MessageObj::ModifyRecipients(ULONG flags, LPADRLIST mods) {
    if (flags & ~(MODRECIP_ADD | MODRECIP_MODIFY | MODRECIP_REMOVE)) return MAPI_E_UNKNOWN_FLAGS;
    if (!m_writable) return Fail(MAPI_E_NO_ACCESS, L"The message was opened read-only.");
    if (!mods) return MAPI_E_INVALID_PARAMETER;
    int ops = ((flags & MODRECIP_ADD) ? 1 : 0) + ((flags & MODRECIP_MODIFY) ? 1 : 0) + ((flags & MODRECIP_REMOVE) ? 1 : 0);
    if (ops > 1) return MAPI_E_INVALID_PARAMETER;
    auto toMap = [](const ADRENTRY& e, PropMap& m) -> HRESULT {
        if (e.cValues && !e.rgPropVals) return MAPI_E_INVALID_PARAMETER;
        for (ULONG i = 0; i < e.cValues; ++i) {
            ULONG t = e.rgPropVals[i].ulPropTag;
            if (PROP_TYPE(t) == PT_ERROR || PROP_TYPE(t) == PT_NULL || PROP_ID(t) == PROP_ID(PR_ROWID)) continue;
            Prop p;
            HRESULT hr = EncodeProp(e.rgPropVals[i], p);
            if (FAILED(hr)) return hr;
            m[PROP_ID(t)] = std::move(p);
        }
        return S_OK;
    };
    auto rowidOf = [](const ADRENTRY& e) -> std::optional<ULONG> {
        for (ULONG i = 0; i < e.cValues; ++i)
            if (e.rgPropVals && e.rgPropVals[i].ulPropTag == PR_ROWID) return e.rgPropVals[i].Value.ul;
        return std::nullopt;
    };
    std::vector<RecipData> recips = m_data.recips;
    ULONG next = m_data.nextRowId;
    if (ops == 0) recips.clear();  // replace the whole list
    for (ULONG i = 0; i < mods->cEntries; ++i) {
        const ADRENTRY& e = mods->aEntries[i];
        if (flags & (MODRECIP_MODIFY | MODRECIP_REMOVE)) {
            auto rowid = rowidOf(e);
            if (!rowid) return Fail(MAPI_E_INVALID_PARAMETER, L"A recipient to change needs PR_ROWID.");
            auto it = std::find_if(recips.begin(), recips.end(), [&](const RecipData& r) { return r.rowid == *rowid; });
            if (it == recips.end()) return Fail(MAPI_E_NOT_FOUND, L"No recipient with this row id.");
            if (flags & MODRECIP_REMOVE) {
                recips.erase(it);
            } else {
                PropMap m;
                HRESULT hr = toMap(e, m);
                if (FAILED(hr)) return hr;
                it->props = std::move(m);
            }
            continue;
        }
        RecipData r;
        HRESULT hr = toMap(e, r.props);
        if (FAILED(hr)) return hr;
        r.rowid = next++;
        recips.push_back(std::move(r));
    }
    m_data.recips = std::move(recips);
    m_data.nextRowId = next;
    m_dirty = true;
    return S_OK;
}

STDMETHODIMP MessageObj::SubmitMessage(ULONG flags) {
    if (flags & ~FORCE_SUBMIT) return MAPI_E_UNKNOWN_FLAGS;
    if (m_owner) return Fail(MAPI_E_NO_SUPPORT, L"Embedded messages are not submitted.");
    if (!m_writable) return Fail(MAPI_E_NO_ACCESS, L"The message was opened read-only.");
    if (m_data.recips.empty()) return Fail(MAPI_E_NO_RECIPIENTS, L"The message has no recipients.");
    LONG msgFlags = ReadLong(m_data.props, PROP_ID(PR_MESSAGE_FLAGS)).value_or(0);
    msgFlags |= MSGFLAG_SUBMIT;
    m_data.props[PROP_ID(PR_MESSAGE_FLAGS)] = MakeLong(PR_MESSAGE_FLAGS, msgFlags);
    m_data.props[PROP_ID(PR_CLIENT_SUBMIT_TIME)] = MakeTime(PR_CLIENT_SUBMIT_TIME, NowFileTime());
    // Submitted messages wait in the Outbox; a later transport takes them from there.
    try {
        HRESULT hr = Save(FORCE_SAVE);
        if (FAILED(hr)) return hr;
        std::int64_t outbox = m_store->profile->FolderByRole(m_store->info.id, kRoleOutbox);
        if (outbox && outbox != m_folder) {
            m_store->profile->Move(m_id, outbox);
            m_folder = outbox;
        }
    } catch (const StoreError& e) {
        return Fail(e.hr, Utf8ToWide(e.what));
    }
    m_writable = false;
    return S_OK;
}

STDMETHODIMP MessageObj::SetReadFlag(ULONG flags) {
    if (flags & ~(SUPPRESS_RECEIPT | CLEAR_READ_FLAG | MAPI_DEFERRED_ERRORS | GENERATE_RECEIPT_ONLY | CLEAR_RN_PENDING |
                  CLEAR_NRN_PENDING))
        return MAPI_E_UNKNOWN_FLAGS;
    LONG msgFlags = ReadLong(m_data.props, PROP_ID(PR_MESSAGE_FLAGS)).value_or(0);
    if (flags & CLEAR_READ_FLAG) msgFlags &= ~static_cast<LONG>(MSGFLAG_READ);
    else msgFlags |= MSGFLAG_READ;
    m_data.props[PROP_ID(PR_MESSAGE_FLAGS)] = MakeLong(PR_MESSAGE_FLAGS, msgFlags);
    if (!m_id || m_owner) return S_OK;
    try {
        auto row = m_store->profile->Load(m_id);
        if (!row) return Fail(MAPI_E_OBJECT_DELETED, L"");
        MessageData saved;
        if (!DecodeMessage(row->data, saved)) return Fail(MAPI_E_CORRUPT_DATA, L"");
        saved.props[PROP_ID(PR_MESSAGE_FLAGS)] = m_data.props[PROP_ID(PR_MESSAGE_FLAGS)];
        std::int64_t v = m_store->profile->UpdateMessage(m_id, row->version, false, saved);
        if (m_version == row->version) m_version = v;
    } catch (const StoreError& e) {
        return Fail(e.hr, Utf8ToWide(e.what));
    }
    return S_OK;
}

// ---- folders -----------------------------------------------------------------------------
// The rows of a folder's contents table: from each message's head (its tree only for rows
// without a usable head, or when a wanted value is kept in the tree alone).
class ContentsSource final : public RowSource {
public:
    ContentsSource(StoreRef store, std::int64_t folder, bool assoc)
        : m_store(std::move(store)), m_folder(folder), m_assoc(assoc) {}
    std::vector<TableRow> LoadAll(const PropIdSet& want) override {
        std::vector<TableRow> rows;
        m_store->profile->ForEachMessageHead(m_folder, m_assoc, [&](const HeadRow& h) {
            rows.emplace_back();
            RowOf(h, want, rows.back());
        });
        return rows;
    }
    bool CountRows(std::size_t& count) override {
        count = static_cast<std::size_t>(m_store->profile->CountChildren(m_folder, kMessage, m_assoc));
        return true;
    }
    bool LoadPage(const PropIdSet& want, std::int64_t afterId, std::size_t n, std::vector<TableRow>& out) override {
        // The rows `out` holds from the page before are filled again (their room used again).
        std::size_t used = 0;
        out.reserve(std::min<std::size_t>(n, 1024));
        m_store->profile->ForEachMessageHead(
            m_folder, m_assoc,
            [&](const HeadRow& h) {
                if (used == out.size()) out.emplace_back();
                RowOf(h, want, out[used++]);
            },
            n, afterId);
        out.resize(used);
        return true;
    }
    bool LoadOne(std::int64_t id, const PropIdSet& want, TableRow& out) override {
        bool member = false;
        m_store->profile->LoadMessageHead(id, [&](const HeadRow& h) {
            if (h.row.kind != kMessage || h.row.parent != m_folder || h.row.assoc != m_assoc) return;
            member = true;
            RowOf(h, want, out);
        });
        return member;
    }

private:
    void RowOf(const HeadRow& h, const PropIdSet& want, TableRow& r) {
        r.id = h.row.id;
        r.version = h.row.version;
        r.instanceKey = InstanceKeyOf(h.row.id);
        MessageHead head;
        head.props.swap(r.props);  // the row's entries, for the head to use again
        if (h.head && DecodeMessageHead(h.head, h.headSize, want, head) && !head.incomplete) {
            r.props.swap(head.props);
            AddMessageComputed(*m_store, h.row, head.hasAttach, head.size, r.props, &want);
            return;
        }
        std::vector<BYTE> tree;
        if (h.row.data.empty()) {
            auto row = m_store->profile->Load(h.row.id);
            if (row) tree = std::move(row->data);
        }
        const std::vector<BYTE>& bytes = h.row.data.empty() ? tree : h.row.data;
        MessageData data;
        // A damaged item is an error of the table, never a row that is not there: a reader
        // would take it for a deleted item.
        if (!DecodeMessage(bytes, data)) throw StoreError{MAPI_E_CORRUPT_DATA, "a message is damaged"};
        for (auto& [id, p] : data.props)
            if (want.Has(id)) r.props[id] = std::move(p);
        AddMessageComputed(*m_store, h.row, !data.attachs.empty(), bytes.size(), r.props, &want);
    }

    StoreRef m_store;
    std::int64_t m_folder;
    bool m_assoc;
};

class FolderObj final : public PropObject<IMAPIFolder> {
public:
    FolderObj(StoreRef store, ObjectRow row, PropMap props, bool writable)
        : PropObject(std::move(store), writable), m_row(std::move(row)), m_props(std::move(props)) {}

    STDMETHODIMP GetContentsTable(ULONG flags, LPMAPITABLE* out) override {
        if (!out) return MAPI_E_INVALID_PARAMETER;
        if (flags & ~(MAPI_UNICODE | MAPI_ASSOCIATED | MAPI_DEFERRED_ERRORS | SHOW_SOFT_DELETES | TBL_ASYNC))
            return MAPI_E_UNKNOWN_FLAGS;
        bool assoc = (flags & MAPI_ASSOCIATED) != 0;
        StoreRef store = m_store;
        std::int64_t folder = m_row.id;
        auto source = std::make_shared<ContentsSource>(store, folder, assoc);
        ChangeFilter filter = [folder](const Change& c) {
            return c.kind == kMessage && (c.parent == folder || c.oldParent == folder);
        };
        *out = NewTable(store->profile, store->info.id, source, filter,
                        {PR_INSTANCE_KEY, PR_ENTRYID, PR_MESSAGE_CLASS_W, PR_SUBJECT_W, PR_LAST_MODIFICATION_TIME,
                         PR_MESSAGE_FLAGS});
        return S_OK;
    }

    STDMETHODIMP GetHierarchyTable(ULONG flags, LPMAPITABLE* out) override {
        if (!out) return MAPI_E_INVALID_PARAMETER;
        const ULONG kConvenientDepth = 0x1;
        if (flags & ~(MAPI_UNICODE | MAPI_DEFERRED_ERRORS | kConvenientDepth | SHOW_SOFT_DELETES | TBL_ASYNC))
            return MAPI_E_UNKNOWN_FLAGS;
        bool deep = (flags & kConvenientDepth) != 0;
        StoreRef store = m_store;
        std::int64_t folder = m_row.id;
        RowLoader loader = [store, folder, deep]() {
            std::vector<TableRow> rows;
            std::function<void(std::int64_t, int)> walk = [&](std::int64_t parent, int depth) {
                for (auto& obj : store->profile->Children(parent, kFolder)) {
                    TableRow r;
                    if (!DecodePropMap(obj.data, r.props)) throw StoreError{MAPI_E_CORRUPT_DATA, "a folder is damaged"};
                    AddFolderComputed(*store, obj, r.props);
                    r.props[PROP_ID(PR_DEPTH)] = MakeLong(PR_DEPTH, depth);
                    r.id = obj.id;
                    r.instanceKey = r.props[PROP_ID(PR_INSTANCE_KEY)].data;
                    r.version = obj.version;
                    rows.push_back(std::move(r));
                    if (deep) walk(obj.id, depth + 1);
                }
            };
            walk(folder, 1);
            return rows;
        };
        ChangeFilter filter = [](const Change& c) { return c.kind == kFolder; };
        *out = NewTable(store->profile, store->info.id, loader, filter,
                        {PR_INSTANCE_KEY, PR_ENTRYID, PR_DISPLAY_NAME_W, PR_DEPTH, PR_CONTENT_COUNT, PR_SUBFOLDERS,
                         PR_CONTAINER_CLASS_W});
        return S_OK;
    }

    STDMETHODIMP OpenEntry(ULONG cb, LPENTRYID eid, LPCIID iid, ULONG flags, ULONG* type, LPUNKNOWN* out) override {
        if (!eid || cb == 0) return OpenObject(m_store, kFolder, m_row.id, iid, flags, type, out);
        return OpenEntryOfProfile(m_store->profile, cb, eid, iid, flags, type, out);
    }
    STDMETHODIMP SetSearchCriteria(LPSRestriction, LPENTRYLIST, ULONG) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP GetSearchCriteria(ULONG, LPSRestriction*, LPENTRYLIST*, ULONG*) override { return MAPI_E_NO_SUPPORT; }

    STDMETHODIMP CreateMessage(LPCIID iid, ULONG flags, LPMESSAGE* out) override {
        if (!out) return MAPI_E_INVALID_PARAMETER;
        *out = nullptr;
        if (iid && *iid != IID_IMessage && *iid != IID_IMAPIProp && *iid != IID_IUnknown)
            return Fail(MAPI_E_INTERFACE_NOT_SUPPORTED, L"");
        if (flags & ~(MAPI_ASSOCIATED | MAPI_DEFERRED_ERRORS)) return MAPI_E_UNKNOWN_FLAGS;
        MessageData data;
        data.props[PROP_ID(PR_SEARCH_KEY)] = MakeBinary(PR_SEARCH_KEY, RandomKey());
        data.props[PROP_ID(PR_MESSAGE_FLAGS)] =
            MakeLong(PR_MESSAGE_FLAGS, MSGFLAG_READ | MSGFLAG_UNSENT | ((flags & MAPI_ASSOCIATED) ? MSGFLAG_ASSOCIATED : 0));
        data.props[PROP_ID(PR_MESSAGE_CLASS)] = MakeWString(PR_MESSAGE_CLASS_W, L"IPM.Note");
        *out = new MessageObj(m_store, m_row.id, 0, 0, (flags & MAPI_ASSOCIATED) != 0, std::move(data), true);
        return S_OK;
    }

    STDMETHODIMP CopyMessages(LPENTRYLIST list, LPCIID iid, LPVOID dest, ULONG_PTR, LPMAPIPROGRESS,
                              ULONG flags) override {
        if (!list || !dest) return MAPI_E_INVALID_PARAMETER;
        if (flags & ~(MESSAGE_MOVE | MESSAGE_DIALOG | MAPI_DECLINE_OK)) return MAPI_E_UNKNOWN_FLAGS;
        (void)iid;
        auto* target = dynamic_cast<FolderObj*>(static_cast<IMAPIFolder*>(static_cast<IUnknown*>(dest)));
        if (!target || target->m_store->profile != m_store->profile || target->m_store->info.id != m_store->info.id)
            return Fail(MAPI_E_NO_SUPPORT, L"Messages are copied within one store.");
        bool partial = false;
        try {
            for (ULONG i = 0; i < list->cValues; ++i) {
                GUID g;
                int kind;
                std::int64_t id;
                const SBinary& b = list->lpbin[i];
                if (FAILED(Profile::ParseEntryId(b.lpb, b.cb, g, kind, id)) || kind != kMessage) {
                    partial = true;
                    continue;
                }
                auto row = m_store->profile->Load(id);
                if (!row || row->parent != m_row.id) {
                    partial = true;
                    continue;
                }
                if (flags & MESSAGE_MOVE) m_store->profile->Move(id, target->m_row.id);
                else m_store->profile->Insert(m_store->info.id, target->m_row.id, kMessage, row->assoc, row->data);
            }
        } catch (const StoreError& e) {
            return Fail(e.hr, Utf8ToWide(e.what));
        }
        return partial ? MAPI_W_PARTIAL_COMPLETION : S_OK;
    }

    STDMETHODIMP DeleteMessages(LPENTRYLIST list, ULONG_PTR, LPMAPIPROGRESS, ULONG flags) override {
        if (!list) return MAPI_E_INVALID_PARAMETER;
        if (flags & ~(MESSAGE_DIALOG | 0x8 /* DELETE_HARD_DELETE */)) return MAPI_E_UNKNOWN_FLAGS;
        if (list->cValues && !list->lpbin) return MAPI_E_INVALID_PARAMETER;
        bool partial = false;
        try {
            for (ULONG i = 0; i < list->cValues; ++i) {
                GUID g;
                int kind;
                std::int64_t id;
                const SBinary& b = list->lpbin[i];
                if (FAILED(Profile::ParseEntryId(b.lpb, b.cb, g, kind, id)) || kind != kMessage ||
                    !(g == m_store->info.guid)) {
                    partial = true;
                    continue;
                }
                auto row = m_store->profile->Load(id);
                if (!row || row->parent != m_row.id || !m_store->profile->Delete(id)) partial = true;
            }
        } catch (const StoreError& e) {
            return Fail(e.hr, Utf8ToWide(e.what));
        }
        return partial ? MAPI_W_PARTIAL_COMPLETION : S_OK;
    }

    STDMETHODIMP CreateFolder(ULONG type, LPTSTR name, LPTSTR comment, LPCIID iid, ULONG flags,
                              LPMAPIFOLDER* out) override {
        if (!out || !name) return MAPI_E_INVALID_PARAMETER;
        *out = nullptr;
        if (flags & ~(MAPI_UNICODE | OPEN_IF_EXISTS | MAPI_DEFERRED_ERRORS)) return MAPI_E_UNKNOWN_FLAGS;
        if (type != FOLDER_GENERIC && type != FOLDER_SEARCH) return MAPI_E_INVALID_PARAMETER;
        if (type == FOLDER_SEARCH) return Fail(MAPI_E_NO_SUPPORT, L"Search folders are not supported.");
        if (!m_writable) return Fail(MAPI_E_NO_ACCESS, L"The folder was opened read-only.");
        // LPTSTR is wide here; without MAPI_UNICODE the texts are 8-bit.
        std::wstring wname = (flags & MAPI_UNICODE) ? std::wstring(name)
                                                    : Utf8ToWide(reinterpret_cast<const char*>(name));
        std::wstring wcomment;
        if (comment)
            wcomment = (flags & MAPI_UNICODE) ? std::wstring(comment) : Utf8ToWide(reinterpret_cast<const char*>(comment));
        if (wname.empty()) return MAPI_E_INVALID_PARAMETER;
        try {
            for (auto& child : m_store->profile->Children(m_row.id, kFolder)) {
                PropMap cp;
                DecodePropMap(child.data, cp);
                auto n = ReadString(cp, PROP_ID(PR_DISPLAY_NAME_W));
                if (n && ::wcscasecmp(n->c_str(), wname.c_str()) == 0) {
                    if (!(flags & OPEN_IF_EXISTS)) return Fail(MAPI_E_COLLISION, L"A folder of this name exists.");
                    ULONG t;
                    return OpenObject(m_store, kFolder, child.id, iid, MAPI_MODIFY, &t, reinterpret_cast<LPUNKNOWN*>(out));
                }
            }
            PropMap props;
            props[PROP_ID(PR_DISPLAY_NAME_W)] = MakeWString(PR_DISPLAY_NAME_W, wname);
            if (!wcomment.empty()) props[PROP_ID(PR_COMMENT_W)] = MakeWString(PR_COMMENT_W, wcomment);
            ULONGLONG now = NowFileTime();
            props[PROP_ID(PR_CREATION_TIME)] = MakeTime(PR_CREATION_TIME, now);
            props[PROP_ID(PR_LAST_MODIFICATION_TIME)] = MakeTime(PR_LAST_MODIFICATION_TIME, now);
            std::int64_t id = m_store->profile->Insert(m_store->info.id, m_row.id, kFolder, false, EncodePropMap(props));
            ULONG t;
            return OpenObject(m_store, kFolder, id, iid, MAPI_MODIFY, &t, reinterpret_cast<LPUNKNOWN*>(out));
        } catch (const StoreError& e) {
            return Fail(e.hr, Utf8ToWide(e.what));
        }
    }
    STDMETHODIMP CopyFolder(ULONG, LPENTRYID, LPCIID, LPVOID, LPTSTR, ULONG_PTR, LPMAPIPROGRESS, ULONG) override {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP DeleteFolder(ULONG cb, LPENTRYID eid, ULONG_PTR, LPMAPIPROGRESS, ULONG flags) override {
        GUID g;
        int kind;
        std::int64_t id;
        if (FAILED(Profile::ParseEntryId(reinterpret_cast<const BYTE*>(eid), cb, g, kind, id)) || kind != kFolder)
            return MAPI_E_INVALID_ENTRYID;
        try {
            auto row = m_store->profile->Load(id);
            if (!row || row->parent != m_row.id) return MAPI_E_NOT_FOUND;
            if (!(flags & DEL_FOLDERS) && m_store->profile->CountChildren(id, kFolder, std::nullopt))
                return MAPI_E_HAS_FOLDERS;
            if (!(flags & DEL_MESSAGES) && m_store->profile->CountChildren(id, kMessage, std::nullopt))
                return MAPI_E_HAS_MESSAGES;
            m_store->profile->Delete(id);
        } catch (const StoreError& e) {
            return Fail(e.hr, Utf8ToWide(e.what));
        }
        return S_OK;
    }
    STDMETHODIMP SetReadFlags(LPENTRYLIST, ULONG_PTR, LPMAPIPROGRESS, ULONG) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP GetMessageStatus(ULONG, LPENTRYID, ULONG, ULONG*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SetMessageStatus(ULONG, LPENTRYID, ULONG, ULONG, ULONG*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SaveContentsSort(LPSSortOrderSet, ULONG) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP EmptyFolder(ULONG_PTR, LPMAPIPROGRESS, ULONG flags) override {
        try {
            for (auto& obj : m_store->profile->Children(m_row.id, kMessage))
                if (!obj.assoc || (flags & DEL_ASSOCIATED)) m_store->profile->Delete(obj.id);
        } catch (const StoreError& e) {
            return Fail(e.hr, Utf8ToWide(e.what));
        }
        return S_OK;
    }

protected:
    PropMap& Stored() override { return m_props; }
    void Computed(PropMap& out) override {
        ComputedButSupportMask(out);
        AddSupportMask(out);
    }
    bool AddSupportMask(PropMap& out) override {
        out[PROP_ID(PR_STORE_SUPPORT_MASK)] = StoreSupportMask(*m_store);
        return true;
    }
    void ComputedButSupportMask(PropMap& out, const PropIdSet* want = nullptr) override {
        AddFolderComputed(*m_store, m_row, out, want);
    }
    HRESULT Save(ULONG flags) override {
        m_props[PROP_ID(PR_LAST_MODIFICATION_TIME)] = MakeTime(PR_LAST_MODIFICATION_TIME, NowFileTime());
        m_row.version = m_store->profile->Update(m_row.id, m_row.version, (flags & FORCE_SAVE) != 0, EncodePropMap(m_props));
        return S_OK;
    }
    bool OwnInterface(REFIID riid) override { return riid == IID_IMAPIFolder || riid == IID_IMAPIContainer; }

private:
    ObjectRow m_row;
    PropMap m_props;
};

// ---- stores ------------------------------------------------------------------------------
class StoreObj final : public PropObject<IMsgStore> {
public:
    StoreObj(StoreRef store, PropMap props, std::int64_t version)
        : PropObject(std::move(store), true), m_props(std::move(props)), m_version(version) {}
    ~StoreObj() override {
        for (auto& [conn, sub] : m_subs) m_store->profile->Unsubscribe(sub);
    }
    // Advise and Unadvise may come from several threads at once (a sink gives up its
    // connection from the notification thread): m_subsLock guards the connections.

    STDMETHODIMP Advise(ULONG cb, LPENTRYID eid, ULONG mask, LPMAPIADVISESINK sink, ULONG_PTR* conn) override {
        if (!sink || !conn || mask == 0) return MAPI_E_INVALID_PARAMETER;
        std::int64_t target = 0;
        int targetKind = 0;
        if (eid && cb) {
            GUID g;
            if (FAILED(Profile::ParseEntryId(reinterpret_cast<const BYTE*>(eid), cb, g, targetKind, target)) ||
                !(g == m_store->info.guid))
                return Fail(MAPI_E_INVALID_ENTRYID, L"Not an entry id of this store.");
        }
        StoreRef store = m_store;
        auto keep = Keep(sink);
        auto sub = std::make_shared<Subscription>();
        sub->store = store->info.id;
        std::int64_t inbox = store->profile->FolderByRole(store->info.id, kRoleInbox);
        sub->callback = [store, keep, mask, target, targetKind, inbox](const Change& c) {
            bool match = target == 0 || c.obj == target ||
                         (targetKind == kFolder && (c.parent == target || c.oldParent == target));
            if (!match) return;
            ULONG ev = c.event == kCreated ? fnevObjectCreated
                     : c.event == kModified ? fnevObjectModified
                     : c.event == kDeleted ? fnevObjectDeleted : fnevObjectMoved;
            std::vector<ULONG> events;
            if (mask & ev) events.push_back(ev);
            if ((mask & fnevNewMail) && c.event == kCreated && c.kind == kMessage && c.parent == inbox && !c.assoc)
                events.push_back(fnevNewMail);
            for (ULONG e : events) {
                std::vector<BYTE> eidBytes = store->EntryId(c.kind, c.obj);
                std::vector<BYTE> parent = store->EntryId(kFolder, c.parent);
                std::vector<BYTE> oldParent = store->EntryId(kFolder, c.oldParent);
                NOTIFICATION n;
                std::memset(&n, 0, sizeof(n));
                n.ulEventType = e;
                if (e == fnevNewMail) {
                    n.info.newmail.cbEntryID = static_cast<ULONG>(eidBytes.size());
                    n.info.newmail.lpEntryID = reinterpret_cast<LPENTRYID>(eidBytes.data());
                    n.info.newmail.cbParentID = static_cast<ULONG>(parent.size());
                    n.info.newmail.lpParentID = reinterpret_cast<LPENTRYID>(parent.data());
                } else {
                    n.info.obj.cbEntryID = static_cast<ULONG>(eidBytes.size());
                    n.info.obj.lpEntryID = reinterpret_cast<LPENTRYID>(eidBytes.data());
                    n.info.obj.ulObjType = c.kind == kMessage ? MAPI_MESSAGE : MAPI_FOLDER;
                    n.info.obj.cbParentID = static_cast<ULONG>(parent.size());
                    n.info.obj.lpParentID = reinterpret_cast<LPENTRYID>(parent.data());
                    if (e == fnevObjectMoved) {
                        n.info.obj.cbOldID = n.info.obj.cbEntryID;
                        n.info.obj.lpOldID = n.info.obj.lpEntryID;
                        n.info.obj.cbOldParentID = static_cast<ULONG>(oldParent.size());
                        n.info.obj.lpOldParentID = reinterpret_cast<LPENTRYID>(oldParent.data());
                    }
                }
                keep->OnNotify(1, &n);
            }
        };
        std::uint64_t id;
        try {
            id = store->profile->Subscribe(sub);
        } catch (const StoreError& e) {
            return Fail(e.hr, Utf8ToWide(e.what));
        }
        std::lock_guard<std::mutex> g(m_subsLock);
        ULONG_PTR c = ++m_nextConn;
        m_subs[c] = id;
        *conn = c;
        return S_OK;
    }
    STDMETHODIMP Unadvise(ULONG_PTR conn) override {
        std::uint64_t sub;
        {
            std::lock_guard<std::mutex> g(m_subsLock);
            auto it = m_subs.find(conn);
            if (it == m_subs.end()) return MAPI_E_NOT_FOUND;
            sub = it->second;
            m_subs.erase(it);
        }
        m_store->profile->Unsubscribe(sub);
        return S_OK;
    }
    STDMETHODIMP CompareEntryIDs(ULONG cb1, LPENTRYID e1, ULONG cb2, LPENTRYID e2, ULONG flags, ULONG* result) override {
        if (!result || !e1 || !e2) return MAPI_E_INVALID_PARAMETER;
        if (flags) return MAPI_E_UNKNOWN_FLAGS;
        GUID g1, g2;
        int k1, k2;
        std::int64_t i1, i2;
        if (FAILED(Profile::ParseEntryId(reinterpret_cast<const BYTE*>(e1), cb1, g1, k1, i1)) ||
            FAILED(Profile::ParseEntryId(reinterpret_cast<const BYTE*>(e2), cb2, g2, k2, i2)))
            return MAPI_E_UNKNOWN_ENTRYID;
        *result = (g1 == g2 && k1 == k2 && i1 == i2) ? TRUE : FALSE;
        return S_OK;
    }
    STDMETHODIMP OpenEntry(ULONG cb, LPENTRYID eid, LPCIID iid, ULONG flags, ULONG* type, LPUNKNOWN* out) override {
        if (!eid || cb == 0) {
            std::int64_t root = m_store->profile->FolderByRole(m_store->info.id, kRoleRoot);
            return OpenObject(m_store, kFolder, root, iid, flags, type, out);
        }
        GUID g;
        int kind;
        std::int64_t id;
        HRESULT hr = Profile::ParseEntryId(reinterpret_cast<const BYTE*>(eid), cb, g, kind, id);
        if (FAILED(hr)) return Fail(hr, L"The entry id is not valid.");
        if (!(g == m_store->info.guid)) return OpenEntryOfProfile(m_store->profile, cb, eid, iid, flags, type, out);
        return OpenObject(m_store, kind, id, iid, flags, type, out);
    }
    STDMETHODIMP SetReceiveFolder(LPTSTR, ULONG, ULONG, LPENTRYID) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP GetReceiveFolder(LPTSTR, ULONG, ULONG* cb, LPENTRYID* eid, LPTSTR* cls) override {
        if (!cb || !eid) return MAPI_E_INVALID_PARAMETER;
        if (cls) *cls = nullptr;
        std::int64_t inbox = m_store->profile->FolderByRole(m_store->info.id, kRoleInbox);
        if (!inbox) return MAPI_E_NOT_FOUND;
        std::vector<BYTE> bytes = m_store->EntryId(kFolder, inbox);
        LPVOID mem = nullptr;
        if (MAPIAllocateBuffer(static_cast<ULONG>(bytes.size()), &mem) != S_OK) return MAPI_E_NOT_ENOUGH_MEMORY;
        std::memcpy(mem, bytes.data(), bytes.size());
        *cb = static_cast<ULONG>(bytes.size());
        *eid = static_cast<LPENTRYID>(mem);
        return S_OK;
    }
    STDMETHODIMP GetReceiveFolderTable(ULONG, LPMAPITABLE*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP StoreLogoff(ULONG* flags) override {
        if (flags) *flags = 0;
        return S_OK;
    }
    STDMETHODIMP AbortSubmit(ULONG, LPENTRYID, ULONG) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP GetOutgoingQueue(ULONG, LPMAPITABLE*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SetLockState(LPMESSAGE, ULONG) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP FinishedMsg(ULONG, ULONG, LPENTRYID) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP NotifyNewMail(LPNOTIFICATION) override { return MAPI_E_NO_SUPPORT; }

protected:
    PropMap& Stored() override { return m_props; }
    void Computed(PropMap& out) override { AddComputed(out, nullptr); }
    // The special folders' entry ids each cost a look-up in the profile: only the asked ones
    // are made.
    void ComputedButSupportMask(PropMap& out, const PropIdSet* want = nullptr) override { AddComputed(out, want); }
    bool NeverComputed(ULONG id) override {
        if (std::find(std::begin(kFixedComputed), std::end(kFixedComputed), id) != std::end(kFixedComputed))
            return false;
        return std::none_of(std::begin(kRoleFolders), std::end(kRoleFolders),
                            [id](const RoleFolder& r) { return PROP_ID(r.tag) == id; });
    }
    HRESULT Save(ULONG flags) override {
        m_version = m_store->profile->Update(m_store->info.id, m_version, (flags & FORCE_SAVE) != 0, EncodePropMap(m_props));
        return S_OK;
    }
    bool OwnInterface(REFIID riid) override { return riid == IID_IMsgStore; }

private:
    struct RoleFolder {
        ULONG tag;
        int role;
    };
    static constexpr RoleFolder kRoleFolders[] = {
        {PR_IPM_SUBTREE_ENTRYID, kRoleIpmSubtree}, {PR_IPM_OUTBOX_ENTRYID, kRoleOutbox},
        {PR_IPM_WASTEBASKET_ENTRYID, kRoleDeletedItems}, {PR_IPM_SENTMAIL_ENTRYID, kRoleSentItems},
        {PR_IPM_APPOINTMENT_ENTRYID, kRoleCalendar}, {PR_IPM_CONTACT_ENTRYID, kRoleContacts},
        {PR_IPM_JOURNAL_ENTRYID, kRoleJournal}, {PR_IPM_NOTE_ENTRYID, kRoleNotes},
        {PR_IPM_TASK_ENTRYID, kRoleTasks}, {PR_IPM_DRAFTS_ENTRYID, kRoleDrafts}};
    // The computed properties but the special folders' (whose presence depends on the store).
    static constexpr ULONG kFixedComputed[] = {
        PROP_ID(PR_ENTRYID),     PROP_ID(PR_STORE_ENTRYID), PROP_ID(PR_RECORD_KEY),
        PROP_ID(PR_STORE_RECORD_KEY), PROP_ID(PR_OBJECT_TYPE), PROP_ID(PR_MDB_PROVIDER),
        PROP_ID(PR_DEFAULT_STORE), PROP_ID(PR_VALID_FOLDER_MASK)};

    // The computed properties that `want` names (null: all of them).
    void AddComputed(PropMap& out, const PropIdSet* want) {
        auto wanted = [want](ULONG tag) { return !want || want->Has(PROP_ID(tag)); };
        const StoreCtx& s = *m_store;
        std::vector<BYTE> eid = s.EntryId(kStore, s.info.id);
        if (wanted(PR_ENTRYID)) out[PROP_ID(PR_ENTRYID)] = MakeBinary(PR_ENTRYID, eid);
        if (wanted(PR_STORE_ENTRYID)) out[PROP_ID(PR_STORE_ENTRYID)] = MakeBinary(PR_STORE_ENTRYID, eid);
        const BYTE* g = reinterpret_cast<const BYTE*>(&s.info.guid);
        if (wanted(PR_RECORD_KEY)) out[PROP_ID(PR_RECORD_KEY)] = MakeBinary(PR_RECORD_KEY, std::vector<BYTE>(g, g + 16));
        if (wanted(PR_STORE_RECORD_KEY))
            out[PROP_ID(PR_STORE_RECORD_KEY)] = MakeBinary(PR_STORE_RECORD_KEY, std::vector<BYTE>(g, g + 16));
        if (wanted(PR_OBJECT_TYPE)) out[PROP_ID(PR_OBJECT_TYPE)] = MakeLong(PR_OBJECT_TYPE, MAPI_STORE);
        if (wanted(PR_MDB_PROVIDER))
            out[PROP_ID(PR_MDB_PROVIDER)] = MakeBinary(PR_MDB_PROVIDER, std::vector<BYTE>(eid.begin() + 4, eid.begin() + 20));
        if (wanted(PR_DEFAULT_STORE)) out[PROP_ID(PR_DEFAULT_STORE)] = MakeBool(PR_DEFAULT_STORE, s.info.isDefault);
        for (const RoleFolder& r : kRoleFolders)
            if (wanted(r.tag))
                if (std::int64_t f = s.profile->FolderByRole(s.info.id, r.role))
                    out[PROP_ID(r.tag)] = MakeBinary(r.tag, s.EntryId(kFolder, f));
        if (wanted(PR_VALID_FOLDER_MASK)) out[PROP_ID(PR_VALID_FOLDER_MASK)] = MakeLong(PR_VALID_FOLDER_MASK, 0xFF);
    }

    PropMap m_props;
    std::int64_t m_version;
    std::mutex m_subsLock;
    ULONG_PTR m_nextConn = 0;
    std::map<ULONG_PTR, std::uint64_t> m_subs;
};

IMsgStore* NewMsgStore(StoreRef store) {
    auto row = store->profile->Load(store->info.id);
    PropMap props;
    if (row) DecodePropMap(row->data, props);
    return new StoreObj(std::move(store), std::move(props), row ? row->version : 0);
}

HRESULT OpenObject(const StoreRef& store, int kind, std::int64_t id, LPCIID iid, ULONG flags, ULONG* objType,
                   LPUNKNOWN* out) {
    if (!out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    if (flags & ~(MAPI_MODIFY | MAPI_BEST_ACCESS | MAPI_DEFERRED_ERRORS | SHOW_SOFT_DELETES | 0x400 /* MAPI_NO_CACHE */))
        return MAPI_E_UNKNOWN_FLAGS;
    bool writable = (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0;
    try {
        if (kind == kStore) {
            if (iid && *iid != IID_IMsgStore && *iid != IID_IMAPIProp && *iid != IID_IUnknown)
                return MAPI_E_INTERFACE_NOT_SUPPORTED;
            *out = NewMsgStore(store);
            if (objType) *objType = MAPI_STORE;
            return S_OK;
        }
        // Read before the object, so that a change saved meanwhile leaves the message not current.
        const std::uint64_t stamp = store->profile->ChangeCounter();
        auto row = store->profile->Load(id);
        if (!row || row->kind != kind || row->store != store->info.id) return MAPI_E_NOT_FOUND;
        if (kind == kFolder) {
            if (iid && *iid != IID_IMAPIFolder && *iid != IID_IMAPIContainer && *iid != IID_IMAPIProp &&
                *iid != IID_IUnknown)
                return MAPI_E_INTERFACE_NOT_SUPPORTED;
            PropMap props;
            if (!DecodePropMap(row->data, props)) return MAPI_E_CORRUPT_DATA;
            *out = static_cast<IMAPIFolder*>(new FolderObj(store, *row, std::move(props), writable));
            if (objType) *objType = MAPI_FOLDER;
            return S_OK;
        }
        if (iid && *iid != IID_IMessage && *iid != IID_IMAPIProp && *iid != IID_IUnknown)
            return MAPI_E_INTERFACE_NOT_SUPPORTED;
        MessageData data;
        if (!DecodeMessage(row->data, data)) return MAPI_E_CORRUPT_DATA;
        auto* message = new MessageObj(store, row->parent, row->id, row->version, row->assoc, std::move(data), writable);
        message->SetStamp(stamp);
        *out = static_cast<IMessage*>(message);
        if (objType) *objType = MAPI_MESSAGE;
        return S_OK;
    } catch (const StoreError& e) {
        return e.hr;
    }
}

HRESULT OpenEntryOfProfile(const std::shared_ptr<Profile>& profile, ULONG cb, LPENTRYID eid, LPCIID iid, ULONG flags,
                           ULONG* objType, LPUNKNOWN* out) {
    if (!out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    GUID g;
    int kind;
    std::int64_t id;
    HRESULT hr = Profile::ParseEntryId(reinterpret_cast<const BYTE*>(eid), cb, g, kind, id);
    if (FAILED(hr)) return hr;
    // A store this process has read already is not read again (its row does not change);
    // otherwise the store and the object are read in one transaction.
    HRESULT result = MAPI_E_NOT_FOUND;
    try {
        if (std::optional<StoreInfo> known = profile->KnownStore(g))
            return OpenObject(std::make_shared<StoreCtx>(StoreCtx{profile, *known}), kind, id, iid, flags, objType,
                              out);
        profile->ReadTransaction([&] {
            std::optional<StoreInfo> info = profile->StoreByGuid(g);
            if (!info) return;
            auto ctx = std::make_shared<StoreCtx>(StoreCtx{profile, *info});
            result = OpenObject(ctx, kind, id, iid, flags, objType, out);
        });
    } catch (const StoreError& e) {
        if (*out) (*out)->Release();
        *out = nullptr;
        return e.hr;
    }
    return result;
}

template class PropObject<IMsgStore>;
template class PropObject<IMAPIFolder>;
template class PropObject<IMessage>;
template class PropObject<IAttach>;

}  // namespace orv::mapi::core

namespace orv::mapi::core {
bool MessageDataOf(IMessage* message, MessageData& out) {
    auto* m = dynamic_cast<MessageObj*>(message);
    if (!m) return false;
    out = m->Data();
    return true;
}
}  // namespace orv::mapi::core

HRESULT SaveMessagesTogether(IMessage* const* messages, ULONG count, ULONG flags) {
    using orv::mapi::core::MessageObj;
    if (count == 0) return S_OK;
    if (!messages) return MAPI_E_INVALID_PARAMETER;
    std::vector<MessageObj*> objects;
    objects.reserve(count);
    orv::mapi::core::Profile* profile = nullptr;
    for (ULONG i = 0; i < count; ++i) {
        IMessage* message = messages[i];
        if (!message || typeid(*message) != typeid(MessageObj)) return MAPI_E_INVALID_PARAMETER;
        auto* object = static_cast<MessageObj*>(message);
        if (!object->InFolder() || (profile && object->ProfileOf() != profile)) return MAPI_E_INVALID_PARAMETER;
        if (std::find(objects.begin(), objects.end(), object) != objects.end()) return MAPI_E_INVALID_PARAMETER;
        profile = object->ProfileOf();
        objects.push_back(object);
    }
    std::vector<MessageObj::SaveState> kept;
    kept.reserve(count);
    for (MessageObj* object : objects) kept.push_back(object->KeptSaveState());
    HRESULT failed = S_OK;
    try {
        profile->Transaction([&] {
            for (MessageObj* object : objects) {
                const HRESULT hr = object->SaveChanges(flags);
                if (FAILED(hr)) {
                    failed = hr;
                    throw orv::mapi::core::StoreError{hr, "a save of the group failed"};
                }
            }
        });
    } catch (const orv::mapi::core::StoreError& e) {
        // Nothing of the group is stored: each message is unsaved again, as before the call.
        for (size_t i = 0; i < objects.size(); ++i) objects[i]->PutBackSaveState(kept[i]);
        return FAILED(failed) ? failed : e.hr;
    } catch (...) {
        for (size_t i = 0; i < objects.size(); ++i) objects[i]->PutBackSaveState(kept[i]);
        return MAPI_E_CALL_FAILED;
    }
    // The commit is a change of the profile: the messages hold what it stored.
    for (MessageObj* object : objects) object->SetStamp(profile->ChangeCounter());
    return S_OK;
}

bool MessageStillCurrent(IMessage* message) {
    // MessageObj is final: a message of its exact type is one (cheaper than a dynamic_cast,
    // and every read of an object model item asks).
    if (!message || typeid(*message) != typeid(orv::mapi::core::MessageObj)) return false;
    return static_cast<orv::mapi::core::MessageObj*>(message)->StillCurrent();
}
