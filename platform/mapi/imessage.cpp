// Messages kept in a storage.
#include "mapi/imessage.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "base/textconv.h"
#include "mapi/mapitags.h"
#include "mapi/objects.h"

struct _MSGSESS {
    std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
};

namespace {
using namespace orv::mapi::core;

const wchar_t kPropsStream[] = L"__properties_version1.0";
const wchar_t kNamesStream[] = L"__nameid_version1.0";

HRESULT StorageError(HRESULT hr) {
    if (hr == STG_E_ACCESSDENIED) return MAPI_E_NO_ACCESS;
    if (hr == E_OUTOFMEMORY || hr == STG_E_INSUFFICIENTMEMORY || hr == STG_E_MEDIUMFULL) return MAPI_E_NOT_ENOUGH_MEMORY;
    return MAPI_E_CALL_FAILED;
}

// Whether every property is one a save of this system writes: an id (named ones named in the
// message's name space), a type it stores, and a value in that type's form (it reads back and
// is written again to the same bytes). Anything else is damage that a copy of the message
// would silently leave out.
bool WellFormedProps(const PropMap& props, const std::set<ULONG>& named) {
    LPVOID root = nullptr;
    if (MAPIAllocateBuffer(1, &root) != S_OK) return false;
    bool ok = true;
    for (const auto& [id, p] : props) {
        const ULONG type = PROP_TYPE(p.tag);
        SPropValue value;
        Prop again;
        if (id == 0 || type == PT_ERROR || !IsStorableType(type) || (id >= 0x8000 && !named.count(id)) ||
            FAILED(DecodeProp(p, PT_UNSPECIFIED, root, value)) || FAILED(EncodeProp(value, again)) ||
            again.tag != p.tag || again.data != p.data) {
            ok = false;
            break;
        }
    }
    MAPIFreeBuffer(root);
    return ok;
}

bool WellFormedMessage(const MessageData& message, const std::set<ULONG>& named) {
    if (!WellFormedProps(message.props, named)) return false;
    for (const RecipData& recip : message.recips)
        if (!WellFormedProps(recip.props, named)) return false;
    for (const auto& [num, attach] : message.attachs) {
        if (!WellFormedProps(attach.props, named)) return false;
        for (const MessageData& embedded : attach.embedded)
            if (!WellFormedMessage(embedded, named)) return false;
    }
    return true;
}

// Reads a whole stream of the storage; S_FALSE when there is none.
HRESULT ReadStream(IStorage* stg, const wchar_t* name, std::vector<BYTE>& out) {
    IStream* s = nullptr;
    HRESULT hr = stg->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
    if (hr == STG_E_FILENOTFOUND) return S_FALSE;
    if (FAILED(hr)) return StorageError(hr);
    STATSTG st;
    hr = s->Stat(&st, STATFLAG_NONAME);
    if (SUCCEEDED(hr) && st.cbSize.QuadPart > 0x7FFFFFFFull) hr = MAPI_E_CORRUPT_DATA;
    if (SUCCEEDED(hr)) {
        out.resize(static_cast<size_t>(st.cbSize.QuadPart));
        ULONG read = 0;
        hr = s->Read(out.data(), static_cast<ULONG>(out.size()), &read);
        if (SUCCEEDED(hr) && read != out.size()) hr = MAPI_E_CORRUPT_DATA;
    }
    s->Release();
    return FAILED(hr) ? (hr == MAPI_E_CORRUPT_DATA ? hr : StorageError(hr)) : S_OK;
}

HRESULT WriteStream(IStorage* stg, const wchar_t* name, const std::vector<BYTE>& bytes) {
    IStream* s = nullptr;
    HRESULT hr = stg->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
    if (FAILED(hr)) return StorageError(hr);
    ULONG written = 0;
    hr = s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    if (SUCCEEDED(hr) && written != bytes.size()) hr = STG_E_WRITEFAULT;
    s->Release();
    return FAILED(hr) ? StorageError(hr) : S_OK;
}

void PutU32(std::vector<BYTE>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

bool GetU32(const std::vector<BYTE>& in, size_t& pos, std::uint32_t& v) {
    if (in.size() - pos < 4) return false;
    v = std::uint32_t(in[pos]) | std::uint32_t(in[pos + 1]) << 8 | std::uint32_t(in[pos + 2]) << 16 |
        std::uint32_t(in[pos + 3]) << 24;
    pos += 4;
    return true;
}

// The named properties of the message's own name space.
std::vector<BYTE> EncodeNames(Profile& names, std::int64_t store) {
    std::vector<BYTE> out;
    std::vector<ULONG> ids = names.NamedIds(store);
    PutU32(out, static_cast<std::uint32_t>(ids.size()));
    for (ULONG id : ids) {
        GUID g{};
        ULONG kind = 0;
        LONG num = 0;
        std::wstring name;
        names.NameFromId(store, id, g, kind, num, name);
        PutU32(out, id);
        PutU32(out, g.Data1);
        PutU32(out, std::uint32_t(g.Data2) | std::uint32_t(g.Data3) << 16);
        out.insert(out.end(), g.Data4, g.Data4 + 8);
        PutU32(out, kind);
        PutU32(out, static_cast<std::uint32_t>(num));
        std::u16string u = orv::WideToUtf16(name);
        PutU32(out, static_cast<std::uint32_t>(u.size()));
        for (char16_t c : u) {
            out.push_back(static_cast<BYTE>(c & 0xFF));
            out.push_back(static_cast<BYTE>(c >> 8));
        }
    }
    return out;
}

// Recreates the names in a fresh name space; each must get its recorded id back.
bool DecodeNames(const std::vector<BYTE>& in, Profile& names, std::int64_t store) {
    size_t pos = 0;
    std::uint32_t count;
    if (!GetU32(in, pos, count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id, d1, d23, kind, num, len;
        GUID g{};
        if (!GetU32(in, pos, id) || !GetU32(in, pos, d1) || !GetU32(in, pos, d23) || in.size() - pos < 8) return false;
        g.Data1 = d1;
        g.Data2 = static_cast<std::uint16_t>(d23);
        g.Data3 = static_cast<std::uint16_t>(d23 >> 16);
        std::memcpy(g.Data4, in.data() + pos, 8);
        pos += 8;
        if (!GetU32(in, pos, kind) || !GetU32(in, pos, num) || !GetU32(in, pos, len)) return false;
        if ((kind != MNID_ID && kind != MNID_STRING) || len > (in.size() - pos) / 2) return false;
        std::u16string u;
        for (std::uint32_t k = 0; k < len; ++k) u.push_back(static_cast<char16_t>(in[pos + 2 * k] | in[pos + 2 * k + 1] << 8));
        pos += size_t(len) * 2;
        if (names.IdFromName(store, g, kind, static_cast<LONG>(num), orv::Utf16ToWide(u), true) != id) return false;
    }
    return pos == in.size();
}

// Keeps a message in its storage.
class StorageOwner final : public MessageOwner {
public:
    StorageOwner(std::shared_ptr<std::atomic<bool>> closed, IStorage* stg, StoreRef names, bool commit,
                 MSGCALLRELEASE* onRelease, ULONG callerData)
        : m_closed(std::move(closed)), m_stg(stg), m_names(std::move(names)), m_commit(commit),
          m_onRelease(onRelease), m_callerData(callerData) {
        m_stg->AddRef();
    }
    void SetMessage(IMessage* message) { m_message = message; }

    void HoldOwner() override { ++m_refs; }
    void ReleaseOwner() override {
        if (--m_refs) return;
        if (m_onRelease) m_onRelease(m_callerData, m_message);
        delete this;
    }
    HRESULT SaveMessage(const MessageData& data) override {
        if (*m_closed) return MAPI_E_CALL_FAILED;
        std::vector<BYTE> names;
        try {
            names = EncodeNames(*m_names->profile, m_names->info.id);
        } catch (const StoreError& e) {
            return e.hr;
        }
        HRESULT hr = WriteStream(m_stg, kNamesStream, names);
        if (SUCCEEDED(hr)) hr = WriteStream(m_stg, kPropsStream, EncodeMessage(data));
        if (SUCCEEDED(hr) && m_commit) {
            hr = m_stg->Commit(STGC_DEFAULT);
            if (FAILED(hr)) hr = StorageError(hr);
        }
        return hr;
    }

private:
    ~StorageOwner() { m_stg->Release(); }

    std::atomic<ULONG> m_refs{0};
    std::shared_ptr<std::atomic<bool>> m_closed;
    IStorage* m_stg;
    StoreRef m_names;
    bool m_commit;
    MSGCALLRELEASE* m_onRelease;
    ULONG m_callerData;
    IMessage* m_message = nullptr;
};
}  // namespace

LPMALLOC MAPIGetDefaultMalloc() { return orv::com::TaskAllocator(); }

SCODE OpenIMsgSession(LPMALLOC lpMalloc, ULONG ulFlags, LPMSGSESS* lppMsgSess) {
    if (!lppMsgSess) return MAPI_E_INVALID_PARAMETER;
    *lppMsgSess = nullptr;
    if (!lpMalloc) return MAPI_E_INVALID_PARAMETER;
    if (ulFlags & ~MAPI_UNICODE) return MAPI_E_UNKNOWN_FLAGS;
    *lppMsgSess = new _MSGSESS;
    return S_OK;
}

void CloseIMsgSession(LPMSGSESS lpMsgSess) {
    if (!lpMsgSess) return;
    *lpMsgSess->closed = true;
    delete lpMsgSess;
}

SCODE OpenIMsgOnIStg(LPMSGSESS lpMsgSess, LPALLOCATEBUFFER lpAllocateBuffer, LPALLOCATEMORE lpAllocateMore,
                     LPFREEBUFFER lpFreeBuffer, LPMALLOC lpMalloc, LPVOID, LPSTORAGE lpStg,
                     MSGCALLRELEASE* lpfMsgCallRelease, ULONG ulCallerData, ULONG ulFlags, LPMESSAGE* lppMsg) {
    if (!lppMsg) return MAPI_E_INVALID_PARAMETER;
    *lppMsg = nullptr;
    if (!lpMsgSess || !lpStg || !lpAllocateBuffer || !lpAllocateMore || !lpFreeBuffer || !lpMalloc)
        return MAPI_E_INVALID_PARAMETER;
    if (ulFlags & ~(IMSG_NO_ISTG_COMMIT | MAPI_UNICODE)) return MAPI_E_UNKNOWN_FLAGS;
    STATSTG st;
    HRESULT hr = lpStg->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr)) return StorageError(hr);
    bool writable = (st.grfMode & (STGM_WRITE | STGM_READWRITE)) != 0;

    std::vector<BYTE> props, names;
    hr = ReadStream(lpStg, kPropsStream, props);
    if (FAILED(hr)) return hr;
    bool existing = hr == S_OK;
    if (existing) {
        hr = ReadStream(lpStg, kNamesStream, names);
        if (FAILED(hr)) return hr;
    }
    MessageData data;
    if (existing && !DecodeMessage(props, data)) return MAPI_E_CORRUPT_DATA;

    // The message's named properties live in a name space of its own.
    StoreRef ctx;
    try {
        auto profile = Profile::Open("message", "", true);
        StoreInfo info = profile->CreateStore(L"Message", STORE_UNICODE_OK | STORE_ATTACH_OK, false);
        if (!names.empty() && !DecodeNames(names, *profile, info.id)) return MAPI_E_CORRUPT_DATA;
        if (existing) {
            const std::vector<ULONG> ids = profile->NamedIds(info.id);
            if (!WellFormedMessage(data, std::set<ULONG>(ids.begin(), ids.end()))) return MAPI_E_CORRUPT_DATA;
        }
        ctx = std::make_shared<StoreCtx>(StoreCtx{profile, info});
    } catch (const StoreError& e) {
        return e.hr;
    }
    auto* owner = new StorageOwner(lpMsgSess->closed, lpStg, ctx, !(ulFlags & IMSG_NO_ISTG_COMMIT), lpfMsgCallRelease,
                                   ulCallerData);
    IMessage* message = NewOwnedMessage(ctx, owner, std::move(data), writable);
    owner->SetMessage(message);
    *lppMsg = message;
    return S_OK;
}

namespace orv::mapi {

namespace {

// The content of a message as it is compared: save times and part counters left out.
void NormaliseContent(core::MessageData& data) {
    data.props.erase(PROP_ID(PR_CREATION_TIME));
    data.props.erase(PROP_ID(PR_LAST_MODIFICATION_TIME));
    data.nextRowId = 0;
    data.nextAttachNum = 0;
    std::map<ULONG, core::AttachData> numbered;
    ULONG next = 0;
    for (auto& [num, attach] : data.attachs) {
        attach.num = next;
        attach.props.erase(PROP_ID(PR_CREATION_TIME));
        attach.props.erase(PROP_ID(PR_LAST_MODIFICATION_TIME));
        attach.props.erase(PROP_ID(PR_RECORD_KEY));
        for (auto& embedded : attach.embedded) NormaliseContent(embedded);
        numbered[next++] = std::move(attach);
    }
    data.attachs = std::move(numbered);
    ULONG row = 0;
    for (auto& recip : data.recips) recip.rowid = row++;
}

}  // namespace

BOOL SameMessageContent(IMessage* first, IMessage* second) {
    core::MessageData a, b;
    if (!first || !second || !core::MessageDataOf(first, a) || !core::MessageDataOf(second, b)) return FALSE;
    NormaliseContent(a);
    NormaliseContent(b);
    return core::EncodeMessage(a) == core::EncodeMessage(b);
}

}  // namespace orv::mapi
