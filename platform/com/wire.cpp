#include "com/wire.h"

#include <bit>
#include <cstring>
#include <cwchar>

namespace orv::com::wire {

namespace {

bool IsScalar(VARTYPE vt) {
    switch (vt) {
        case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_BOOL: case VT_I4: case VT_UI4:
        case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: case VT_I8: case VT_UI8: case VT_R8:
        case VT_CY: case VT_DATE:
            return true;
        default:
            return false;
    }
}

bool IsArrayElement(VARTYPE vt) {
    return IsScalar(vt) || vt == VT_BSTR || vt == VT_VARIANT || vt == VT_DISPATCH || vt == VT_UNKNOWN ||
           vt == VT_DECIMAL;
}

// Where the value of a variant lives: its own union, or what a by-reference variant points to.
const void* ValueOf(const VARIANT& v) {
    return (v.vt & VT_BYREF) ? v.byref : static_cast<const void*>(&v.llVal);
}

void WriteDecimal(Writer& w, const DECIMAL& d) {
    w.U8(d.scale);
    w.U8(d.sign);
    w.U32(d.Hi32);
    w.U64(d.Lo64);
}

bool ReadDecimal(Reader& r, DECIMAL& d) {
    d = DECIMAL{};
    uint32_t hi = 0;
    uint64_t lo = 0;
    if (!r.U8(d.scale) || !r.U8(d.sign) || !r.U32(hi) || !r.U64(lo)) return false;
    d.Hi32 = hi;
    d.Lo64 = lo;
    return true;
}

}  // namespace

// ---- writing ------------------------------------------------------------------------------

void Writer::Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    m_bytes.insert(m_bytes.end(), b, b + n);
}

// A character travels as its 32 bits, little-endian: a wchar_t here, copied whole.
static_assert(sizeof(wchar_t) == 4 && std::endian::native == std::endian::little);

void Writer::Text(const wchar_t* s, uint32_t length) {
    U32(length);
    Raw(s, size_t{length} * 4);
}

void Writer::Bstr(BSTR b) {
    if (!b) {
        U32(0xFFFFFFFFu);
        return;
    }
    Text(b, SysStringLen(b));
}

void Writer::Ref(IUnknown* object) {
    RemoteRef ref = object && m_refs ? m_refs->Out(object) : RemoteRef{};
    if (ref.ByIdentity() && (ref.identity.empty() || ref.identity.size() > kMaxIdentity)) ref = RemoteRef{};
    U32(ref.owner);
    U64(ref.ByIdentity() ? 0 : ref.object);
    if (!ref.ByIdentity()) return;
    U32(static_cast<uint32_t>(ref.identity.size()));
    for (const std::wstring& t : ref.identity) Text(t.data(), static_cast<uint32_t>(t.size()));
}

void Writer::Variant(const VARIANT& v) {
    const VARTYPE vt = v.vt & ~VT_BYREF;
    const bool byref = (v.vt & VT_BYREF) != 0;
    if (byref && !v.byref) {  // nothing to point at: an empty value
        U16(VT_EMPTY);
        return;
    }
    if (vt == VT_VARIANT) {
        if (byref) Variant(*v.pvarVal);
        else U16(VT_EMPTY);
        return;
    }
    if (vt & VT_ARRAY) {
        if ((vt & VT_TYPEMASK) != vt - VT_ARRAY || !IsArrayElement(vt & VT_TYPEMASK)) {
            U16(VT_EMPTY);
            return;
        }
        U16(vt);
        Array(byref ? *v.pparray : v.parray);
        return;
    }
    const void* value = ValueOf(v);
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
            U16(vt);
            return;
        case VT_BSTR:
            U16(vt);
            Bstr(*static_cast<const BSTR*>(value));
            return;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            U16(vt);
            Ref(*static_cast<IUnknown* const*>(value));
            return;
        case VT_DECIMAL:
            U16(vt);
            WriteDecimal(*this, byref ? *v.pdecVal : v.decVal);
            return;
        default:
            if (!IsScalar(vt)) {  // a type that does not cross (records, pointers)
                U16(VT_EMPTY);
                return;
            }
            U16(vt);
            Raw(value, VarTypeElementSize(vt));
    }
}

void Writer::Array(const SAFEARRAY* a) {
    VARTYPE vt = VT_EMPTY;
    if (!a || FAILED(SafeArrayGetVartype(const_cast<SAFEARRAY*>(a), &vt))) {
        U16(0);  // no dimensions: a NULL array
        return;
    }
    U16(a->cDims);
    size_t count = 1;
    for (USHORT d = 0; d < a->cDims; ++d) {  // leftmost dimension first
        const SAFEARRAYBOUND& b = a->rgsabound[a->cDims - 1 - d];
        U32(b.cElements);
        U32(static_cast<uint32_t>(b.lLbound));
        count *= b.cElements;
    }
    const auto* data = static_cast<const uint8_t*>(a->pvData);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = data + i * a->cbElements;
        switch (vt) {
            case VT_BSTR: Bstr(*reinterpret_cast<const BSTR*>(e)); break;
            case VT_VARIANT: Variant(*reinterpret_cast<const VARIANT*>(e)); break;
            case VT_DISPATCH:
            case VT_UNKNOWN: Ref(*reinterpret_cast<IUnknown* const*>(e)); break;
            case VT_DECIMAL: WriteDecimal(*this, *reinterpret_cast<const DECIMAL*>(e)); break;
            default: Raw(e, a->cbElements);
        }
    }
}

std::vector<uint8_t> Writer::Frame() const {
    std::vector<uint8_t> out(4 + m_bytes.size());
    const uint32_t n = static_cast<uint32_t>(m_bytes.size());
    std::memcpy(out.data(), &n, 4);
    if (n) std::memcpy(out.data() + 4, m_bytes.data(), n);
    return out;
}

// ---- reading ------------------------------------------------------------------------------

bool Reader::Raw(void* p, size_t n) {
    if (n > m_left) return false;
    std::memcpy(p, m_p, n);
    m_p += n;
    m_left -= n;
    return true;
}

bool Reader::Text(std::wstring& s) {
    uint32_t n = 0;
    if (!U32(n)) return false;
    if (n == 0xFFFFFFFFu) n = 0;
    if (n > kMaxText || n > m_left / 4) return false;
    s.resize(n);
    return Raw(s.data(), size_t{n} * 4);
}

bool Reader::Bstr(BSTR& b) {
    b = nullptr;
    uint32_t n = 0;
    if (!U32(n)) return false;
    if (n == 0xFFFFFFFFu) return true;
    if (n > kMaxText || n > m_left / 4) return false;
    b = SysAllocStringLen(nullptr, n);
    if (!b) return false;
    if (Raw(b, size_t{n} * 4)) return true;
    SysFreeString(b);
    b = nullptr;
    return false;
}

bool Reader::Ref(bool dispatch, IUnknown** out) {
    *out = nullptr;
    RemoteRef ref;
    if (!U32(ref.owner) || !U64(ref.object)) return false;
    if (ref.ByIdentity()) {
        uint32_t count = 0;
        if (ref.object != 0 || !U32(count) || count == 0 || count > kMaxIdentity) return false;
        ref.identity.resize(count);
        for (std::wstring& t : ref.identity)
            if (!Text(t)) return false;
    }
    if (ref.Null() || !m_refs) return true;  // without a marshal the reference is only checked
    return m_refs->In(ref, dispatch, out);
}

bool Reader::Variant(VARIANT& v, int depth) {
    VariantInit(&v);
    if (depth > kMaxDepth) return false;
    uint16_t vt = 0;
    if (!U16(vt)) return false;
    if (vt & VT_ARRAY) {
        const VARTYPE elem = vt & VT_TYPEMASK;
        if (vt != (VT_ARRAY | elem) || !IsArrayElement(elem)) return false;
        SAFEARRAY* a = nullptr;
        if (!Array(elem, a, depth + 1)) return false;
        if (a) {
            VARTYPE actual = VT_EMPTY;
            SafeArrayGetVartype(a, &actual);
            if (actual != elem) {
                SafeArrayDestroy(a);
                return false;
            }
        }
        v.vt = vt;
        v.parray = a;
        return true;
    }
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
            v.vt = vt;
            return true;
        case VT_BSTR: {
            BSTR b = nullptr;
            if (!Bstr(b)) return false;
            v.vt = VT_BSTR;
            v.bstrVal = b;
            return true;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            IUnknown* p = nullptr;
            if (!Ref(vt == VT_DISPATCH, &p)) return false;
            v.vt = vt;
            v.punkVal = p;
            return true;
        }
        case VT_DECIMAL: {
            DECIMAL d;
            if (!ReadDecimal(*this, d)) return false;
            v.decVal = d;
            v.vt = VT_DECIMAL;
            return true;
        }
        default:
            if (!IsScalar(vt)) return false;
            if (!Raw(&v.llVal, VarTypeElementSize(vt))) return false;
            v.vt = vt;
            return true;
    }
}

bool Reader::Array(VARTYPE elem, SAFEARRAY*& a, int depth) {
    a = nullptr;
    uint16_t dims = 0;
    if (!U16(dims)) return false;
    if (dims == 0) return true;
    if (dims > kMaxDims) return false;
    SAFEARRAYBOUND bounds[kMaxDims];
    uint64_t count = 1;
    for (uint16_t d = 0; d < dims; ++d) {
        uint32_t n = 0, lb = 0;
        if (!U32(n) || !U32(lb)) return false;
        bounds[d] = SAFEARRAYBOUND{n, static_cast<LONG>(lb)};
        count *= n;
        if (count > kMaxElements) return false;
    }
    // Every element takes at least one byte of the message: a count beyond what is left is
    // refused before anything is allocated.
    if (count > m_left) return false;
    a = SafeArrayCreate(elem, dims, bounds);
    if (!a) return false;
    auto* data = static_cast<uint8_t*>(a->pvData);
    bool ok = true;
    for (uint64_t i = 0; ok && i < count; ++i) {
        uint8_t* e = data + i * a->cbElements;
        switch (elem) {
            case VT_BSTR: ok = Bstr(*reinterpret_cast<BSTR*>(e)); break;
            case VT_VARIANT: ok = Variant(*reinterpret_cast<VARIANT*>(e), depth); break;
            case VT_DISPATCH:
            case VT_UNKNOWN: ok = Ref(elem == VT_DISPATCH, reinterpret_cast<IUnknown**>(e)); break;
            case VT_DECIMAL: ok = ReadDecimal(*this, *reinterpret_cast<DECIMAL*>(e)); break;
            default: ok = Raw(e, a->cbElements);
        }
    }
    if (!ok) {
        SafeArrayDestroy(a);
        a = nullptr;
    }
    return ok;
}

// ---- messages -----------------------------------------------------------------------------

void ErrorText::Write(Writer& w) const {
    w.U8(present ? 1 : 0);
    if (!present) return;
    w.Guid(guid);
    w.U32(code);
    w.U16(wCode);
    w.U32(helpContext);
    w.Text(source.data(), static_cast<uint32_t>(source.size()));
    w.Text(description.data(), static_cast<uint32_t>(description.size()));
    w.Text(helpFile.data(), static_cast<uint32_t>(helpFile.size()));
}

bool ErrorText::Read(Reader& r) {
    uint8_t p = 0;
    if (!r.U8(p) || p > 1) return false;
    present = p == 1;
    if (!present) return true;
    return r.Guid(guid) && r.U32(code) && r.U16(wCode) && r.U32(helpContext) && r.Text(source) &&
           r.Text(description) && r.Text(helpFile);
}

bool Crosses(const VARIANT& v, int depth) {
    if (depth > kMaxDepth) return false;
    const VARTYPE vt = v.vt & ~VT_BYREF;
    const bool byref = (v.vt & VT_BYREF) != 0;
    if (byref && !v.byref) return true;  // travels as an empty value
    if (vt == VT_VARIANT) return byref && Crosses(*v.pvarVal, depth);
    if (vt & VT_ARRAY) {
        const VARTYPE elem = vt & VT_TYPEMASK;
        if (vt != (VT_ARRAY | elem) || !IsArrayElement(elem)) return false;
        const SAFEARRAY* a = byref ? *v.pparray : v.parray;
        if (!a || elem != VT_VARIANT) return true;
        size_t count = 1;
        for (USHORT d = 0; d < a->cDims; ++d) count *= a->rgsabound[d].cElements;
        const auto* e = static_cast<const VARIANT*>(a->pvData);
        for (size_t i = 0; i < count; ++i)
            if (!Crosses(e[i], depth + 1)) return false;
        return true;
    }
    return vt == VT_EMPTY || vt == VT_NULL || vt == VT_BSTR || vt == VT_DISPATCH || vt == VT_UNKNOWN ||
           vt == VT_DECIMAL || IsScalar(vt);
}

void WriteHeader(Writer& w, Kind kind, uint64_t call, Kind answers) {
    w.U8(static_cast<uint8_t>(kind));
    w.U64(call);
    if (kind == Kind::Reply) w.U8(static_cast<uint8_t>(answers));
}

bool ReadHeader(Reader& r, Header& h) {
    uint8_t k = 0;
    if (!r.U8(k) || k < uint8_t(Kind::Invoke) || k > uint8_t(Kind::Active)) return false;
    h.kind = static_cast<Kind>(k);
    if (!r.U64(h.call)) return false;
    if (h.kind != Kind::Reply) return true;
    uint8_t a = 0;
    if (!r.U8(a) || a < uint8_t(Kind::Invoke) || a > uint8_t(Kind::Active) || a == uint8_t(Kind::Release) ||
        a == uint8_t(Kind::Reply))
        return false;
    h.answers = static_cast<Kind>(a);
    return true;
}

// The byte after the flags: bit 0 the result is wanted, bit 1 an interface id follows.
constexpr uint8_t kWantResult = 1;
constexpr uint8_t kOnInterface = 2;

void WriteInvoke(Writer& w, uint64_t object, REFIID iid, DISPID dispid, LCID lcid, WORD flags,
                 const DISPPARAMS& params, bool wantResult) {
    w.U64(object);
    w.U32(static_cast<uint32_t>(dispid));
    w.U32(lcid);
    w.U16(flags);
    const bool onInterface = iid != IID_NULL;
    w.U8((wantResult ? kWantResult : 0) | (onInterface ? kOnInterface : 0));
    if (onInterface) w.Guid(iid);
    w.U32(params.cArgs);
    for (UINT i = 0; i < params.cArgs; ++i) {
        const VARIANT& a = params.rgvarg[i];
        w.U16((a.vt & VT_BYREF) ? a.vt : 0);
        w.Variant(a);
    }
    w.U32(params.cNamedArgs);
    for (UINT i = 0; i < params.cNamedArgs; ++i) w.U32(static_cast<uint32_t>(params.rgdispidNamedArgs[i]));
}

InvokeCall::~InvokeCall() {
    for (VARIANT& v : args) VariantClear(&v);
}

bool InvokeCall::Read(Reader& r) {
    uint32_t id = 0, count = 0, namedCount = 0;
    uint8_t want = 0;
    if (!r.U64(object) || !r.U32(id) || !r.U32(lcid) || !r.U16(flags) || !r.U8(want) ||
        (want & ~(kWantResult | kOnInterface)))
        return false;
    iid = IID_NULL;
    if ((want & kOnInterface) && (!r.Guid(iid) || iid == IID_NULL)) return false;
    if (!r.U32(count)) return false;
    dispid = static_cast<int32_t>(id);
    wantResult = (want & kWantResult) != 0;
    if (count > kMaxArgs) return false;
    args.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t byref = 0;
        if (!r.U16(byref)) return false;
        if (byref && (!(byref & VT_BYREF) || (byref & ~(VT_BYREF | VT_ARRAY | VT_TYPEMASK)))) return false;
        args.emplace_back();
        if (!r.Variant(args.back())) return false;
        byrefTypes.push_back(byref);
    }
    if (!r.U32(namedCount) || namedCount > count) return false;
    for (uint32_t i = 0; i < namedCount; ++i) {
        uint32_t n = 0;
        if (!r.U32(n)) return false;
        named.push_back(static_cast<int32_t>(n));
    }
    return true;
}

InvokeAnswer::~InvokeAnswer() {
    VariantClear(&result);
    for (auto& [index, v] : byref) VariantClear(&v);
}

void InvokeAnswer::Write(Writer& w) const {
    w.Variant(result);
    w.U32(static_cast<uint32_t>(byref.size()));
    for (const auto& [index, v] : byref) {
        w.U32(index);
        w.Variant(v);
    }
    w.U32(argErr);
    excep.Write(w);
    errorInfo.Write(w);
}

bool InvokeAnswer::Read(Reader& r) {
    uint32_t count = 0;
    if (!r.Variant(result) || !r.U32(count) || count > kMaxArgs) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        if (!r.U32(index) || index >= kMaxArgs) return false;
        byref.emplace_back(index, VARIANT{});
        if (!r.Variant(byref.back().second)) return false;
    }
    return r.U32(argErr) && excep.Read(r) && errorInfo.Read(r);
}

void WriteNames(Writer& w, uint64_t object, uint32_t lcid, LPOLESTR* names, UINT count) {
    w.U64(object);
    w.U32(lcid);
    w.U32(count);
    for (UINT i = 0; i < count; ++i) {
        const wchar_t* n = names[i] ? names[i] : L"";
        w.Text(n, static_cast<uint32_t>(std::wcslen(n)));
    }
}

bool ReadNames(Reader& r, uint64_t& object, uint32_t& lcid, std::vector<std::wstring>& names) {
    uint32_t count = 0;
    if (!r.U64(object) || !r.U32(lcid) || !r.U32(count) || count == 0 || count > kMaxArgs) return false;
    names.resize(count);
    for (auto& n : names)
        if (!r.Text(n)) return false;
    return true;
}

void WriteIds(Writer& w, const DISPID* ids, UINT count) {
    w.U32(count);
    for (UINT i = 0; i < count; ++i) w.U32(static_cast<uint32_t>(ids[i]));
}

bool ReadIds(Reader& r, std::vector<DISPID>& ids) {
    uint32_t count = 0;
    if (!r.U32(count) || count > kMaxArgs) return false;
    ids.resize(count);
    for (auto& id : ids) {
        uint32_t v = 0;
        if (!r.U32(v)) return false;
        id = static_cast<DISPID>(v);
    }
    return true;
}

bool CheckBody(const uint8_t* data, size_t size, RefMarshal* refs) {
    Reader r(data, size, refs);
    Header h;
    if (!ReadHeader(r, h)) return false;
    uint64_t object = 0;
    uint32_t n = 0;
    uint32_t hr = 0;
    switch (h.kind) {
        case Kind::Invoke: {
            InvokeCall call;
            if (!call.Read(r)) return false;
            break;
        }
        case Kind::GetIDsOfNames: {
            uint32_t lcid = 0;
            std::vector<std::wstring> names;
            if (!ReadNames(r, object, lcid, names)) return false;
            break;
        }
        case Kind::QueryInterface: {
            GUID iid;
            if (!r.U64(object) || !r.Guid(iid)) return false;
            break;
        }
        case Kind::Release:
            if (!r.U64(object) || !r.U32(n)) return false;
            break;
        case Kind::Create:
        case Kind::Active: {
            GUID clsid;
            if (!r.Guid(clsid)) return false;
            break;
        }
        case Kind::Reply: {
            if (!r.U32(hr)) return false;
            if (h.answers == Kind::Invoke) {
                InvokeAnswer answer;
                if (!answer.Read(r)) return false;
            } else if (h.answers == Kind::GetIDsOfNames) {
                std::vector<DISPID> ids;
                if (!ReadIds(r, ids)) return false;
            } else {  // QueryInterface, Create and Active answer a reference
                IUnknown* p = nullptr;
                if (!r.Ref(false, &p)) return false;
            }
            break;
        }
    }
    return r.AtEnd();
}

}  // namespace orv::com::wire
