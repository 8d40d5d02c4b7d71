// IUnknown, the root of every COM interface, and the way interface ids are declared.
//
// Interfaces are C++ abstract classes whose methods are pure virtual; the platform calls
// through them exactly as a COM client would. An interface id is declared with
// ORV_DECLARE_IID(Interface, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx") after the class, which
// gives IID_Interface and __uuidof(Interface)-style lookup through orv::IidOf<Interface>().
#pragma once

#include "com/comtypes.h"

#define STDMETHODCALLTYPE
#define STDMETHOD(name) virtual HRESULT STDMETHODCALLTYPE name
#define STDMETHOD_(type, name) virtual type STDMETHODCALLTYPE name
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0

namespace orv {
// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (no braces) at compile time.
constexpr unsigned HexDigit(char c) {
    return (c >= '0' && c <= '9') ? unsigned(c - '0')
         : (c >= 'a' && c <= 'f') ? unsigned(c - 'a' + 10)
         : (c >= 'A' && c <= 'F') ? unsigned(c - 'A' + 10)
         : throw "bad hex digit in GUID";
}
constexpr unsigned long long HexValue(const char* s, int n) {
    unsigned long long v = 0;
    for (int i = 0; i < n; ++i) v = (v << 4) | HexDigit(s[i]);
    return v;
}
constexpr GUID GuidFromText(const char (&s)[37]) {
    return GUID{static_cast<std::uint32_t>(HexValue(s, 8)),
                static_cast<std::uint16_t>(HexValue(s + 9, 4)),
                static_cast<std::uint16_t>(HexValue(s + 14, 4)),
                {static_cast<std::uint8_t>(HexValue(s + 19, 2)), static_cast<std::uint8_t>(HexValue(s + 21, 2)),
                 static_cast<std::uint8_t>(HexValue(s + 24, 2)), static_cast<std::uint8_t>(HexValue(s + 26, 2)),
                 static_cast<std::uint8_t>(HexValue(s + 28, 2)), static_cast<std::uint8_t>(HexValue(s + 30, 2)),
                 static_cast<std::uint8_t>(HexValue(s + 32, 2)), static_cast<std::uint8_t>(HexValue(s + 34, 2))}};
}
template <typename Interface>
struct IidTraits;  // specialised by ORV_DECLARE_IID
template <typename Interface>
constexpr const GUID& IidOf() { return IidTraits<Interface>::iid; }
}  // namespace orv

#define ORV_DEFINE_GUID(name, text) inline constexpr GUID name = ::orv::GuidFromText(text)
#define ORV_DECLARE_IID(Interface, text)                        \
    inline constexpr IID IID_##Interface = ::orv::GuidFromText(text); \
    template <>                                                 \
    struct orv::IidTraits<Interface> {                          \
        static constexpr const GUID& iid = IID_##Interface;     \
    }
#define __uuidof(Interface) (::orv::IidOf<Interface>())

struct IUnknown {
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) PURE;
    STDMETHOD_(ULONG, AddRef)() PURE;
    STDMETHOD_(ULONG, Release)() PURE;

    template <typename Q>
    HRESULT QueryInterface(Q** pp) { return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp)); }

protected:
    ~IUnknown() = default;
};
ORV_DECLARE_IID(IUnknown, "00000000-0000-0000-C000-000000000046");

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
typedef GUID* LPGUID;
typedef IUnknown* LPUNKNOWN;
