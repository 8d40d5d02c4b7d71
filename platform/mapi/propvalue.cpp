// Property values as the store keeps them, and their conversion to and from SPropValue.
#include <algorithm>
#include <bit>
#include <cstring>
#include <cwchar>

#include "base/textconv.h"
#include "mapi/core.h"
#include "mapi/mapialloc.h"

namespace orv::mapi::core {
namespace {

// Size of one fixed-size value of a base type; 0 for variable-size types.
size_t FixedSize(ULONG base) {
    switch (base) {
        case PT_I2: case PT_BOOLEAN: return 2;
        case PT_LONG: case PT_R4: case PT_ERROR: return 4;
        case PT_DOUBLE: case PT_APPTIME: case PT_CURRENCY: case PT_I8: case PT_SYSTIME: return 8;
        case PT_CLSID: return 16;
        default: return 0;
    }
}
bool IsVariable(ULONG base) { return base == PT_STRING8 || base == PT_UNICODE || base == PT_BINARY; }

void Put32(std::vector<BYTE>& out, ULONG v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
ULONG Get32(const BYTE* p) { return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24; }

void PutBytes(std::vector<BYTE>& out, const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    out.insert(out.end(), b, b + n);
}

// Encodes one variable value (string or binary) without length prefix.
HRESULT EncodeVariable(ULONG base, const void* ptr, ULONG cb, std::vector<BYTE>& out) {
    if (base == PT_BINARY) {
        if (cb && !ptr) return MAPI_E_INVALID_PARAMETER;
        PutBytes(out, ptr, cb);
    } else if (base == PT_STRING8) {
        const char* s = static_cast<const char*>(ptr);
        if (s) PutBytes(out, s, std::strlen(s));
    } else {
        const wchar_t* s = static_cast<const wchar_t*>(ptr);
        if (s) {
            size_t n = std::wcslen(s), at = out.size();
            out.resize(at + 4 * n);
            BYTE* d = out.data() + at;
            for (size_t i = 0; i < n; ++i, d += 4) {
                ULONG c = static_cast<ULONG>(s[i]);
                d[0] = static_cast<BYTE>(c);
                d[1] = static_cast<BYTE>(c >> 8);
                d[2] = static_cast<BYTE>(c >> 16);
                d[3] = static_cast<BYTE>(c >> 24);
            }
        }
    }
    return S_OK;
}

const void* FixedPtr(ULONG base, const _PV& v) {
    switch (base) {
        case PT_I2: return &v.i;
        case PT_BOOLEAN: return &v.b;
        case PT_LONG: return &v.l;
        case PT_ERROR: return &v.err;
        case PT_R4: return &v.flt;
        case PT_DOUBLE: return &v.dbl;
        case PT_APPTIME: return &v.at;
        case PT_CURRENCY: return &v.cur;
        case PT_I8: return &v.li;
        case PT_SYSTIME: return &v.ft;
        default: return nullptr;
    }
}

// Pointer and count of the array of a multi-valued value (element size from the type).
void MultiArray(ULONG base, const _PV& v, ULONG& count, const void*& items) {
    count = v.MVi.cValues;  // every S*Array starts with cValues and a pointer
    switch (base) {
        case PT_I2: items = v.MVi.lpi; break;
        case PT_LONG: items = v.MVl.lpl; break;
        case PT_R4: items = v.MVflt.lpflt; break;
        case PT_DOUBLE: items = v.MVdbl.lpdbl; break;
        case PT_CURRENCY: items = v.MVcur.lpcur; break;
        case PT_APPTIME: items = v.MVat.lpat; break;
        case PT_SYSTIME: items = v.MVft.lpft; break;
        case PT_I8: items = v.MVli.lpli; break;
        case PT_CLSID: items = v.MVguid.lpguid; break;
        case PT_BINARY: items = v.MVbin.lpbin; break;
        case PT_STRING8: items = v.MVszA.lppszA; break;
        case PT_UNICODE: items = v.MVszW.lppszW; break;
        default: items = nullptr;
    }
}

HRESULT More(void* root, size_t n, void** out, DecodeSpace* space) {
    if (space) {
        const size_t take = (std::max<size_t>(n, 1) + 7) / 8 * 8;
        if (take <= space->left) {
            *out = space->next;
            space->next += take;
            space->left -= take;
            return S_OK;
        }
    }
    return MAPIAllocateMore(static_cast<ULONG>(n ? n : 1), root, out);
}

// Decodes one variable value into the SPropValue representation of `want` (STRING8,
// UNICODE or BINARY), allocating on `root`.
HRESULT DecodeVariable(ULONG stored, ULONG want, const BYTE* p, size_t n, void* root, void*& ptr, ULONG& cb,
                       DecodeSpace* space) {
    if (stored == PT_BINARY) {
        void* mem = nullptr;
        if (FAILED(More(root, n, &mem, space))) return MAPI_E_NOT_ENOUGH_MEMORY;
        if (n) std::memcpy(mem, p, n);
        ptr = mem;
        cb = static_cast<ULONG>(n);
        return S_OK;
    }
    if (stored == PT_UNICODE && want == PT_UNICODE) {
        // 32-bit groups to wide characters, straight into the block.
        const size_t chars = n / 4;
        void* mem = nullptr;
        if (FAILED(More(root, (chars + 1) * sizeof(wchar_t), &mem, space))) return MAPI_E_NOT_ENOUGH_MEMORY;
        auto* w = static_cast<wchar_t*>(mem);
        if constexpr (sizeof(wchar_t) == 4 && std::endian::native == std::endian::little) {
            if (chars) std::memcpy(w, p, chars * 4);  // the stored groups are the characters
        } else {
            for (size_t i = 0; i < chars; ++i) w[i] = static_cast<wchar_t>(Get32(p + 4 * i));
        }
        w[chars] = L'\0';
        ptr = mem;
        cb = 0;
        return S_OK;
    }
    std::wstring wide;
    std::string narrow;
    if (stored == PT_STRING8) {
        narrow.assign(reinterpret_cast<const char*>(p), n);
        if (want == PT_UNICODE) wide = Utf8ToWide(narrow);
    } else {
        for (size_t i = 0; i + 4 <= n; i += 4) wide.push_back(static_cast<wchar_t>(Get32(p + i)));
        if (want == PT_STRING8) narrow = WideToUtf8(wide);
    }
    if (want == PT_STRING8) {
        void* mem = nullptr;
        if (FAILED(More(root, narrow.size() + 1, &mem, space))) return MAPI_E_NOT_ENOUGH_MEMORY;
        std::memcpy(mem, narrow.c_str(), narrow.size() + 1);
        ptr = mem;
    } else {
        void* mem = nullptr;
        if (FAILED(More(root, (wide.size() + 1) * sizeof(wchar_t), &mem, space))) return MAPI_E_NOT_ENOUGH_MEMORY;
        std::memcpy(mem, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
        ptr = mem;
    }
    cb = 0;
    return S_OK;
}

bool StringTypes(ULONG a, ULONG b) {
    return (a == PT_STRING8 || a == PT_UNICODE) && (b == PT_STRING8 || b == PT_UNICODE);
}
}  // namespace

bool IsStorableType(ULONG type) {
    ULONG base = type & ~MV_FLAG;
    if (type & MV_FLAG) return FixedSize(base) && base != PT_BOOLEAN && base != PT_ERROR ? true : IsVariable(base);
    return FixedSize(base) != 0 || IsVariable(base);
}

HRESULT EncodeProp(const SPropValue& value, Prop& out) {
    ULONG type = PROP_TYPE(value.ulPropTag);
    ULONG base = type & ~MV_FLAG;
    if (PROP_ID(value.ulPropTag) == 0 || type == PT_ERROR) return MAPI_E_INVALID_PARAMETER;
    if (!IsStorableType(type)) return MAPI_E_INVALID_TYPE;
    out.tag = value.ulPropTag;
    out.data.clear();
    if (!(type & MV_FLAG)) {
        if (size_t n = FixedSize(base)) {
            if (base == PT_CLSID) {
                if (!value.Value.lpguid) return MAPI_E_INVALID_PARAMETER;
                PutBytes(out.data, value.Value.lpguid, 16);
            } else {
                PutBytes(out.data, FixedPtr(base, value.Value), n);
            }
            return S_OK;
        }
        if (base == PT_BINARY) return EncodeVariable(base, value.Value.bin.lpb, value.Value.bin.cb, out.data);
        return EncodeVariable(base, base == PT_STRING8 ? static_cast<const void*>(value.Value.lpszA)
                                                        : static_cast<const void*>(value.Value.lpszW),
                              0, out.data);
    }
    ULONG count = 0;
    const void* items = nullptr;
    MultiArray(base, value.Value, count, items);
    if (count && !items) return MAPI_E_INVALID_PARAMETER;
    Put32(out.data, count);
    for (ULONG i = 0; i < count; ++i) {
        if (size_t n = FixedSize(base)) {
            PutBytes(out.data, static_cast<const BYTE*>(items) + i * n, n);
            continue;
        }
        std::vector<BYTE> one;
        HRESULT hr;
        if (base == PT_BINARY) {
            const SBinary& b = static_cast<const SBinary*>(items)[i];
            hr = EncodeVariable(base, b.lpb, b.cb, one);
        } else {
            hr = EncodeVariable(base, static_cast<const void* const*>(items)[i], 0, one);
        }
        if (FAILED(hr)) return hr;
        Put32(out.data, static_cast<ULONG>(one.size()));
        PutBytes(out.data, one.data(), one.size());
    }
    return S_OK;
}

HRESULT DecodeProp(const Prop& prop, ULONG wantType, void* root, SPropValue& out, DecodeSpace* space) {
    ULONG stored = PROP_TYPE(prop.tag);
    if (wantType == PT_UNSPECIFIED) wantType = stored;
    if (wantType != stored && !StringTypes(stored & ~MV_FLAG, wantType & ~MV_FLAG)) return MAPI_E_NOT_FOUND;
    if ((wantType & MV_FLAG) != (stored & MV_FLAG)) return MAPI_E_NOT_FOUND;
    std::memset(&out, 0, sizeof(out));
    out.ulPropTag = CHANGE_PROP_TYPE(prop.tag, wantType);
    ULONG sbase = stored & ~MV_FLAG, wbase = wantType & ~MV_FLAG;
    const std::vector<BYTE>& d = prop.data;
    if (!(stored & MV_FLAG)) {
        if (size_t n = FixedSize(sbase)) {
            if (d.size() != n) return MAPI_E_CORRUPT_DATA;
            if (sbase == PT_CLSID) {
                void* mem = nullptr;
                if (FAILED(More(root, 16, &mem, space))) return MAPI_E_NOT_ENOUGH_MEMORY;
                std::memcpy(mem, d.data(), 16);
                out.Value.lpguid = static_cast<LPGUID>(mem);
            } else {
                std::memcpy(const_cast<void*>(FixedPtr(sbase, out.Value)), d.data(), n);
            }
            return S_OK;
        }
        void* ptr = nullptr;
        ULONG cb = 0;
        HRESULT hr = DecodeVariable(sbase, wbase, d.data(), d.size(), root, ptr, cb, space);
        if (FAILED(hr)) return hr;
        if (wbase == PT_BINARY) {
            out.Value.bin.cb = cb;
            out.Value.bin.lpb = static_cast<LPBYTE>(ptr);
        } else if (wbase == PT_STRING8) {
            out.Value.lpszA = static_cast<LPSTR>(ptr);
        } else {
            out.Value.lpszW = static_cast<LPWSTR>(ptr);
        }
        return S_OK;
    }
    if (d.size() < 4) return MAPI_E_CORRUPT_DATA;
    ULONG count = Get32(d.data());
    size_t pos = 4;
    size_t elem = FixedSize(sbase);
    size_t slot = elem ? elem : (wbase == PT_BINARY ? sizeof(SBinary) : sizeof(void*));
    if (count > d.size()) return MAPI_E_CORRUPT_DATA;
    void* arr = nullptr;
    if (FAILED(More(root, slot * count, &arr, space))) return MAPI_E_NOT_ENOUGH_MEMORY;
    for (ULONG i = 0; i < count; ++i) {
        BYTE* dst = static_cast<BYTE*>(arr) + i * slot;
        if (elem) {
            if (pos + elem > d.size()) return MAPI_E_CORRUPT_DATA;
            std::memcpy(dst, d.data() + pos, elem);
            pos += elem;
            continue;
        }
        if (pos + 4 > d.size()) return MAPI_E_CORRUPT_DATA;
        ULONG n = Get32(d.data() + pos);
        pos += 4;
        if (n > d.size() - pos) return MAPI_E_CORRUPT_DATA;
        void* ptr = nullptr;
        ULONG cb = 0;
        HRESULT hr = DecodeVariable(sbase, wbase, d.data() + pos, n, root, ptr, cb, space);
        if (FAILED(hr)) return hr;
        pos += n;
        if (wbase == PT_BINARY) {
            reinterpret_cast<SBinary*>(dst)->cb = cb;
            reinterpret_cast<SBinary*>(dst)->lpb = static_cast<LPBYTE>(ptr);
        } else {
            *reinterpret_cast<void**>(dst) = ptr;
        }
    }
    out.Value.MVi.cValues = count;
    out.Value.MVi.lpi = static_cast<short*>(arr);  // the union's arrays share their layout
    return S_OK;
}

Prop MakeLong(ULONG tag, LONG v) {
    Prop p{CHANGE_PROP_TYPE(tag, PT_LONG), {}};
    Put32(p.data, static_cast<ULONG>(v));
    return p;
}
Prop MakeBool(ULONG tag, bool v) { return Prop{CHANGE_PROP_TYPE(tag, PT_BOOLEAN), {BYTE(v ? 1 : 0), 0}}; }
Prop MakeBinary(ULONG tag, const std::vector<BYTE>& v) { return Prop{CHANGE_PROP_TYPE(tag, PT_BINARY), v}; }
Prop MakeTime(ULONG tag, ULONGLONG ft) {
    Prop p{CHANGE_PROP_TYPE(tag, PT_SYSTIME), {}};
    for (int i = 0; i < 8; ++i) p.data.push_back(static_cast<BYTE>(ft >> (8 * i)));
    return p;
}
Prop MakeWString(ULONG tag, const std::wstring& v) {
    Prop p{CHANGE_PROP_TYPE(tag, PT_UNICODE), {}};
    for (wchar_t c : v) Put32(p.data, static_cast<ULONG>(c));
    return p;
}
std::optional<LONG> ReadLong(const PropMap& m, ULONG id) {
    auto it = m.find(id);
    if (it == m.end() || PROP_TYPE(it->second.tag) != PT_LONG || it->second.data.size() != 4) return std::nullopt;
    return static_cast<LONG>(Get32(it->second.data.data()));
}
std::optional<std::wstring> ReadString(const PropMap& m, ULONG id) {
    auto it = m.find(id);
    if (it == m.end()) return std::nullopt;
    const auto& d = it->second.data;
    if (PROP_TYPE(it->second.tag) == PT_STRING8) return Utf8ToWide(std::string(d.begin(), d.end()));
    if (PROP_TYPE(it->second.tag) != PT_UNICODE) return std::nullopt;
    std::wstring w;
    for (size_t i = 0; i + 4 <= d.size(); i += 4) w.push_back(static_cast<wchar_t>(Get32(d.data() + i)));
    return w;
}

// ---- message trees -------------------------------------------------------------------
namespace {
// Message trees: the first form kept every value as it is in memory; the compact form (the
// one written) keeps Unicode values (also multi-valued) as a byte 1 and then each 32-bit
// group as a variable-length number (7 bits a byte, low bits first), which a text of
// Latin letters takes a quarter of the room; a byte 0 and the bytes as they are for a value
// that is no whole number of groups.
constexpr ULONG kMessageMark = 0x4F4D5347;
constexpr ULONG kCompactMessageMark = 0x4F4D5332;
constexpr ULONG kHeadMark = 0x4F484431;
// Values up to this size are kept in the head; larger ones are only named there.
constexpr size_t kHeadValueMax = 512;
constexpr ULONG kNotInHead = 0xFFFFFFFF;

bool Compactable(ULONG tag) { return (PROP_TYPE(tag) & ~MV_FLAG) == PT_UNICODE; }
size_t VarintSize(ULONG v) {
    size_t n = 1;
    for (; v >= 0x80; v >>= 7) ++n;
    return n;
}
// The size of a value in the compact form.
size_t CompactSize(const Prop& p) {
    if (!Compactable(p.tag)) return p.data.size();
    if (p.data.size() % 4) return 1 + p.data.size();
    size_t n = 1;
    for (size_t i = 0; i < p.data.size(); i += 4) n += VarintSize(Get32(p.data.data() + i));
    return n;
}
// The most room a value can take in the compact form (a group takes at most 5 bytes).
size_t CompactSizeBound(const Prop& p) {
    if (!Compactable(p.tag)) return p.data.size();
    return 1 + (p.data.size() % 4 ? p.data.size() : p.data.size() / 4 * 5);
}
void PutCompact(std::vector<BYTE>& out, const Prop& p) {
    if (!Compactable(p.tag)) {
        PutBytes(out, p.data.data(), p.data.size());
        return;
    }
    if (p.data.size() % 4) {
        out.push_back(0);
        PutBytes(out, p.data.data(), p.data.size());
        return;
    }
    // Written in place into room for the longest form, the unused rest cut off at the end.
    const size_t at = out.size();
    out.resize(at + CompactSizeBound(p));
    BYTE* d = out.data() + at;
    *d++ = 1;
    const BYTE* s = p.data.data();
    for (size_t i = 0; i < p.data.size(); i += 4) {
        ULONG v = Get32(s + i);
        for (; v >= 0x80; v >>= 7) *d++ = static_cast<BYTE>(v | 0x80);
        *d++ = static_cast<BYTE>(v);
    }
    out.resize(static_cast<size_t>(d - out.data()));
}
// A value in the compact form after its size, which is known once it is written.
void PutSizedCompact(std::vector<BYTE>& out, const Prop& p) {
    const size_t sizeAt = out.size();
    Put32(out, 0);
    PutCompact(out, p);
    const auto size = static_cast<ULONG>(out.size() - sizeAt - 4);
    for (int i = 0; i < 4; ++i) out[sizeAt + i] = static_cast<BYTE>(size >> (8 * i));
}
// Reads a value of `n` bytes in the compact form; false when damaged.
bool GetCompact(ULONG tag, const BYTE* p, size_t n, std::vector<BYTE>& data) {
    data.clear();
    if (!Compactable(tag)) {
        data.assign(p, p + n);
        return true;
    }
    if (n == 0) return false;
    if (p[0] == 0) {
        data.assign(p + 1, p + n);
        return true;
    }
    if (p[0] != 1) return false;
    // At most one group per byte: written in place, the unused rest cut off at the end.
    data.resize((n - 1) * 4);
    BYTE* out = data.data();
    for (size_t i = 1; i < n;) {
        std::uint64_t v = 0;
        int shift = 0;
        for (;;) {
            if (i >= n || shift > 28) return false;
            BYTE b = p[i++];
            v |= std::uint64_t(b & 0x7F) << shift;
            shift += 7;
            if (!(b & 0x80)) break;
        }
        if (v > 0xFFFFFFFFu) return false;
        for (int k = 0; k < 4; ++k) *out++ = static_cast<BYTE>(v >> (8 * k));
    }
    data.resize(static_cast<size_t>(out - data.data()));
    return true;
}

// The size of a property map as written, each value's size given by `valueSize`.
template <class ValueSize>
size_t PropMapSizeOf(const PropMap& m, ValueSize valueSize) {
    size_t n = 4;
    for (const auto& [id, p] : m) n += 8 + valueSize(p);
    return n;
}
// The size of a message tree as written, each value's size given by `valueSize`.
template <class ValueSize>
size_t MessageSizeOf(const MessageData& m, ValueSize valueSize) {
    size_t n = 4 + PropMapSizeOf(m.props, valueSize) + 4 + 4;
    for (const auto& r : m.recips) n += 4 + PropMapSizeOf(r.props, valueSize);
    n += 4 + 4;
    for (const auto& [num, a] : m.attachs) {
        n += 4 + PropMapSizeOf(a.props, valueSize) + 4;
        for (const auto& e : a.embedded) n += MessageSizeOf(e, valueSize);
    }
    return n;
}

struct Writer {
    std::vector<BYTE> out;
    bool compact = false;
    void U32(ULONG v) { Put32(out, v); }
    void Props(const PropMap& m) {
        U32(static_cast<ULONG>(m.size()));
        for (const auto& [id, p] : m) {
            U32(p.tag);
            if (compact) {
                PutSizedCompact(out, p);
            } else {
                U32(static_cast<ULONG>(p.data.size()));
                PutBytes(out, p.data.data(), p.data.size());
            }
        }
    }
    void Message(const MessageData& m) {
        compact = true;
        U32(kCompactMessageMark);
        Props(m.props);
        U32(m.nextRowId);
        U32(static_cast<ULONG>(m.recips.size()));
        for (const auto& r : m.recips) {
            U32(r.rowid);
            Props(r.props);
        }
        U32(m.nextAttachNum);
        U32(static_cast<ULONG>(m.attachs.size()));
        for (const auto& [num, a] : m.attachs) {
            U32(num);
            Props(a.props);
            U32(static_cast<ULONG>(a.embedded.size()));
            for (const auto& e : a.embedded) Message(e);
        }
    }
};
struct Reader {
    const std::vector<BYTE>& in;
    size_t pos = 0;
    int depth = 0;
    bool compact = false;
    bool U32(ULONG& v) {
        if (in.size() - pos < 4) return false;
        v = Get32(in.data() + pos);
        pos += 4;
        return true;
    }
    bool Props(PropMap& m) {
        ULONG n;
        if (!U32(n) || n > in.size()) return false;
        for (ULONG i = 0; i < n; ++i) {
            Prop p;
            ULONG len;
            if (!U32(p.tag) || !U32(len) || len > in.size() - pos) return false;
            const BYTE* b = in.data() + pos;
            if (compact) {
                if (!GetCompact(p.tag, b, len, p.data)) return false;
            } else {
                p.data.assign(b, b + len);
            }
            pos += len;
            // Written in the map's order: each one goes at the end.
            m.insert_or_assign(m.end(), PROP_ID(p.tag), std::move(p));
        }
        return true;
    }
    bool Message(MessageData& m) {
        ULONG mark, n;
        if (++depth > 32 || !U32(mark) || (mark != kMessageMark && mark != kCompactMessageMark)) return false;
        bool outer = compact;
        compact = mark == kCompactMessageMark;
        if (!Props(m.props) || !U32(m.nextRowId) || !U32(n) || n > in.size()) return false;
        for (ULONG i = 0; i < n; ++i) {
            RecipData r;
            if (!U32(r.rowid) || !Props(r.props)) return false;
            m.recips.push_back(std::move(r));
        }
        if (!U32(m.nextAttachNum) || !U32(n) || n > in.size()) return false;
        for (ULONG i = 0; i < n; ++i) {
            AttachData a;
            ULONG e;
            if (!U32(a.num) || !Props(a.props) || !U32(e) || e > 1) return false;
            if (e) {
                a.embedded.emplace_back();
                if (!Message(a.embedded.back())) return false;
            }
            ULONG num = a.num;
            m.attachs[num] = std::move(a);
        }
        compact = outer;
        --depth;
        return true;
    }
};
}  // namespace

void EncodeMessageInto(const MessageData& m, std::vector<BYTE>& out) {
    Writer w;
    w.out.swap(out);
    w.out.clear();
    // Room for the longest form, so that nothing is moved while the tree is written.
    w.out.reserve(MessageSizeOf(m, CompactSizeBound));
    w.Message(m);
    w.out.swap(out);
}
std::vector<BYTE> EncodeMessage(const MessageData& m) {
    std::vector<BYTE> out;
    EncodeMessageInto(m, out);
    // What the text values leave of the room is given back where it is much.
    if (out.capacity() > 2 * out.size() + 4096) out.shrink_to_fit();
    return out;
}
bool DecodeMessage(const std::vector<BYTE>& bytes, MessageData& out) {
    Reader r{bytes};
    out = MessageData{};
    return r.Message(out) && r.pos == bytes.size();
}
std::vector<BYTE> EncodePropMap(const PropMap& m) {
    Writer w;
    w.Props(m);
    return std::move(w.out);
}
bool DecodePropMap(const std::vector<BYTE>& bytes, PropMap& out) {
    Reader r{bytes};
    out.clear();
    return r.Props(out) && r.pos == bytes.size();
}

size_t EncodedMessageSize(const MessageData& m) { return MessageSizeOf(m, CompactSize); }

bool PropIdSet::Has(ULONG id) const { return all || std::binary_search(ids.begin(), ids.end(), id); }
void PropIdSet::Add(ULONG id) {
    if (all) return;
    auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it == ids.end() || *it != id) ids.insert(it, id);
}
bool PropIdSet::Covers(const PropIdSet& other) const {
    if (all) return true;
    if (other.all) return false;
    return std::includes(ids.begin(), ids.end(), other.ids.begin(), other.ids.end());
}

std::vector<BYTE> EncodeMessageHead(const MessageData& m, size_t encodedSize) {
    std::vector<BYTE> out;
    EncodeMessageHeadInto(m, encodedSize, out);
    return out;
}
void EncodeMessageHeadInto(const MessageData& m, size_t encodedSize, std::vector<BYTE>& out) {
    out.clear();
    size_t n = 16;
    for (const auto& [id, p] : m.props) n += 8 + (p.data.size() <= kHeadValueMax ? CompactSizeBound(p) : 0);
    out.reserve(n);
    Put32(out, kHeadMark);
    Put32(out, m.attachs.empty() ? 0 : 1);
    Put32(out, static_cast<ULONG>(encodedSize));
    Put32(out, static_cast<ULONG>(m.props.size()));
    for (const auto& [id, p] : m.props) {
        Put32(out, p.tag);
        if (p.data.size() > kHeadValueMax) {
            Put32(out, kNotInHead);
            continue;
        }
        PutSizedCompact(out, p);
    }
}

bool DecodeMessageHead(const BYTE* bytes, size_t size, const PropIdSet& want, MessageHead& out) {
    // The entries of the properties held before, taken again for the same ids (a table reads
    // the same columns of row after row).
    PropMap earlier;
    earlier.swap(out.props);
    out = MessageHead{};
    if (!bytes || size < 16 || Get32(bytes) != kHeadMark) return false;
    ULONG flags = Get32(bytes + 4);
    out.hasAttach = (flags & 1) != 0;
    out.size = Get32(bytes + 8);
    ULONG count = Get32(bytes + 12);
    size_t pos = 16;
    for (ULONG i = 0; i < count; ++i) {
        if (size - pos < 8) return false;
        ULONG tag = Get32(bytes + pos);
        ULONG n = Get32(bytes + pos + 4);
        pos += 8;
        bool wanted = want.Has(PROP_ID(tag));
        if (n == kNotInHead) {
            if (wanted) out.incomplete = true;
            continue;
        }
        if (n > size - pos) return false;
        if (wanted) {
            // Written in the order of the ids: each one goes at the end.
            auto node = earlier.extract(PROP_ID(tag));
            auto at = node ? out.props.insert(out.props.end(), std::move(node))
                           : out.props.emplace_hint(out.props.end(), PROP_ID(tag), Prop{});
            Prop& p = at->second;
            p.tag = tag;
            if (!GetCompact(tag, bytes + pos, n, p.data)) return false;
        }
        pos += n;
    }
    return pos == size;
}

}  // namespace orv::mapi::core
