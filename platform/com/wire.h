// *Internal*: the messages that carry COM calls between processes, and their reader.
//
// A message on a connection is a frame: a 32-bit little-endian length (at most kMaxFrame)
// followed by that many bytes of body. A body opens with its kind (one byte) and a 64-bit
// call number, then the fields of its kind. Numbers are little-endian; a text is its length
// in characters (32 bits, 0xFFFFFFFF for a NULL BSTR) then 32-bit characters; a GUID is its
// 16 bytes. A VARIANT is its type then its value; VT_BYREF values travel as the value they
// point to; a SAFEARRAY as its element type, dimensions (count and lower bound each) and
// elements; an interface as a remote reference (owner process id, object number; both zero
// for NULL), or, for an object that crosses by identity (com/crossing.h), the owner 0xFFFFFFFF,
// the object number 0 and the texts that name it (a count of at most kMaxIdentity, then the
// texts; the first is its kind). The reader checks every length and type against what is left and against the
// limits below: a body that is cut short, too deep, too large or has unknown kinds or types is
// refused whole (false), and whatever it had built so far is freed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/automation.h"
#include "com/safearray.h"

namespace orv::com::wire {

constexpr uint32_t kMaxFrame = 64u << 20;     // one message
constexpr uint32_t kMaxText = 16u << 20;      // characters of one text
constexpr uint32_t kMaxArgs = 1024;           // arguments of one call
constexpr uint32_t kMaxElements = 1u << 20;   // elements of one array
constexpr uint32_t kMaxDims = 8;              // dimensions of one array
constexpr int kMaxDepth = 8;                  // variants inside variants
constexpr uint32_t kMaxIdentity = 64;         // texts naming an object that crosses by identity
constexpr uint32_t kIdentityOwner = 0xFFFFFFFFu;

enum class Kind : uint8_t {
    Invoke = 1,         // object, dispid, lcid, flags, args, named ids, want result
    GetIDsOfNames = 2,  // object, lcid, names
    QueryInterface = 3, // object, iid
    Release = 4,        // object, count (no answer)
    Create = 5,         // clsid (an object of a class this process registered)
    Reply = 6,          // hr, then what the call's kind answers
    Active = 7,         // clsid (the object this process registered as running)
};

// A remote reference as it travels: the process that owns the object and its number there.
// Or an object named by what it is (owner kIdentityOwner): the texts that name it.
struct RemoteRef {
    uint32_t owner = 0;
    uint64_t object = 0;
    std::vector<std::wstring> identity;
    bool Null() const { return owner == 0 && object == 0; }
    bool ByIdentity() const { return owner == kIdentityOwner; }
};

// Turns interfaces into remote references and back while a message is written or read.
struct RefMarshal {
    virtual ~RefMarshal() = default;
    // The reference to send for a local interface pointer (which may itself be a proxy).
    virtual RemoteRef Out(IUnknown* object) = 0;
    // The local interface for a received reference (IUnknown, or IDispatch when asked);
    // false refuses the message.
    virtual bool In(const RemoteRef& ref, bool dispatch, IUnknown** out) = 0;
};

class Writer {
public:
    explicit Writer(RefMarshal* refs = nullptr) : m_refs(refs) {}
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void U64(uint64_t v) { Raw(&v, 8); }
    void Guid(const GUID& g) { Raw(&g, sizeof g); }
    void Text(const wchar_t* s, uint32_t length);
    void Bstr(BSTR b);
    void Ref(IUnknown* object);
    void Variant(const VARIANT& v);  // a VT_BYREF value as what it points to
    void Array(const SAFEARRAY* a);
    void Raw(const void* p, size_t n);
    // The frame: length then body.
    std::vector<uint8_t> Frame() const;
    const std::vector<uint8_t>& Body() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    RefMarshal* m_refs;
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size, RefMarshal* refs = nullptr) : m_p(data), m_left(size), m_refs(refs) {}
    bool U8(uint8_t& v) { return Raw(&v, 1); }
    bool U16(uint16_t& v) { return Raw(&v, 2); }
    bool U32(uint32_t& v) { return Raw(&v, 4); }
    bool U64(uint64_t& v) { return Raw(&v, 8); }
    bool Guid(GUID& g) { return Raw(&g, sizeof g); }
    bool Text(std::wstring& s);
    bool Bstr(BSTR& b);  // the caller owns b (NULL on failure)
    bool Ref(bool dispatch, IUnknown** out);
    // A variant the caller owns (VariantClear); never VT_BYREF. VT_EMPTY on failure.
    bool Variant(VARIANT& v, int depth = 0);
    bool Array(VARTYPE elem, SAFEARRAY*& a, int depth);
    bool Raw(void* p, size_t n);
    bool AtEnd() const { return m_left == 0; }

private:
    const uint8_t* m_p;
    size_t m_left;
    RefMarshal* m_refs;
};

// The texts of rich error information (EXCEPINFO or IErrorInfo) as they travel.
struct ErrorText {
    bool present = false;
    GUID guid{};
    uint32_t code = 0;  // EXCEPINFO: scode; IErrorInfo: unused
    uint16_t wCode = 0;
    uint32_t helpContext = 0;
    std::wstring source, description, helpFile;
    void Write(Writer& w) const;
    bool Read(Reader& r);
};

// The header of every body.
struct Header {
    Kind kind{};
    uint64_t call = 0;
    Kind answers{};  // a reply: the kind of the call it answers
};
void WriteHeader(Writer& w, Kind kind, uint64_t call, Kind answers = Kind::Reply);
bool ReadHeader(Reader& r, Header& h);

// An IDispatch::Invoke on its way: the arguments in DISPPARAMS order (last argument first),
// with which of them the callee may change (by-reference ones).
struct InvokeCall {
    uint64_t object = 0;
    // The dual interface whose dispatch part is called; IID_NULL: the object's IDispatch. An
    // object may answer two dual interfaces whose DISPIDs overlap.
    GUID iid{};
    int32_t dispid = 0;
    uint32_t lcid = 0;
    uint16_t flags = 0;
    bool wantResult = false;
    std::vector<VARIANT> args;
    std::vector<uint16_t> byrefTypes;  // per argument: 0, or the VT_BYREF type the caller passed
    std::vector<int32_t> named;
    InvokeCall() = default;
    InvokeCall(const InvokeCall&) = delete;
    InvokeCall& operator=(const InvokeCall&) = delete;
    ~InvokeCall();
    bool Read(Reader& r);
};
void WriteInvoke(Writer& w, uint64_t object, REFIID iid, DISPID dispid, LCID lcid, WORD flags,
                 const DISPPARAMS& params, bool wantResult);

// What an Invoke answers: the result, the new values of the by-reference arguments (by
// index), the argument in error, EXCEPINFO and the thread's error information.
struct InvokeAnswer {
    VARIANT result{};
    std::vector<std::pair<uint32_t, VARIANT>> byref;
    uint32_t argErr = 0;
    ErrorText excep;
    ErrorText errorInfo;
    InvokeAnswer() = default;
    InvokeAnswer(const InvokeAnswer&) = delete;
    InvokeAnswer& operator=(const InvokeAnswer&) = delete;
    ~InvokeAnswer();
    void Write(Writer& w) const;
    bool Read(Reader& r);
};

// GetIDsOfNames: the names asked (at least one) and the ids answered.
void WriteNames(Writer& w, uint64_t object, uint32_t lcid, LPOLESTR* names, UINT count);
bool ReadNames(Reader& r, uint64_t& object, uint32_t& lcid, std::vector<std::wstring>& names);
void WriteIds(Writer& w, const DISPID* ids, UINT count);
bool ReadIds(Reader& r, std::vector<DISPID>& ids);

// Whether the value can travel: its types (inside arrays of variants too) are those above, and
// it nests no deeper than the reader takes. A value that cannot is refused by the sender
// (DISP_E_BADVARTYPE) rather than sent in a form the peer would refuse.
bool Crosses(const VARIANT& v, int depth = 0);

// Reads a whole message body of any kind, freeing what it built: true when well formed and
// nothing is left over. The references it carries go to refs when given (which must answer
// them with NULL). The fuzz target's entry.
bool CheckBody(const uint8_t* data, size_t size, RefMarshal* refs = nullptr);

}  // namespace orv::com::wire
