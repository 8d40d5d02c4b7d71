// Dual interfaces for classes written with the toolkit: the IDispatch side of an interface
// answered from a table of DISPIDs and names that belongs to the interface.
//
//   struct IWidget : IDispatch {
//       STDMETHOD(Add)(LONG a, LONG b, LONG* sum) PURE;
//       STDMETHOD(get_Name)(BSTR* name) PURE;
//       STDMETHOD(put_Name)(BSTR name) PURE;
//       STDMETHOD(get_Ready)(VARIANT_BOOL* ready) PURE;
//   };
//   ORV_DECLARE_IID(IWidget, "...");
//   BEGIN_DISP_TABLE(IWidget)
//       DISP_METHOD(1, L"Add", &IWidget::Add)
//       DISP_PROPGET(2, L"Name", &IWidget::get_Name)
//       DISP_PROPPUT(2, L"Name", &IWidget::put_Name)
//       DISP_PROPGET_VT(3, L"Ready", &IWidget::get_Ready, VT_BOOL)   // result type named
//   END_DISP_TABLE()
//
//   class CWidget : ..., public IDispatchImpl<IWidget, &IID_IWidget, &LIBID_WidgetLib> { ... };
//
// GetIDsOfNames looks the first name up without regard to case (DISP_E_UNKNOWNNAME and
// DISPID_UNKNOWN when absent; names of parameters are not known, so further names are
// DISPID_UNKNOWN with DISP_E_UNKNOWNNAME). Invoke:
// - finds the entry by DISPID and kind (a method or a property get answers DISPATCH_METHOD
//   and DISPATCH_PROPERTYGET; DISPATCH_PROPERTYPUT needs exactly one named argument,
//   DISPID_PROPERTYPUT, else DISP_E_PARAMNOTFOUND); DISP_E_MEMBERNOTFOUND otherwise;
// - takes the arguments from DISPPARAMS in reverse order (rgvarg[cArgs-1] is the first
//   parameter), other named arguments give DISP_E_NONAMEDARGS, a wrong count
//   DISP_E_BADPARAMCOUNT;
// - coerces each argument to its parameter's type with VariantChangeType after following
//   VT_BYREF (DISP_E_TYPEMISMATCH with *puArgErr = the rgvarg index when it cannot);
// - gives a trailing pointer parameter of a method or property get back as the result
//   (not for DISP_METHOD_ARGS members, whose parameters are all arguments); a pointer
//   parameter passed by reference with its own type (VT_BOOL for a VARIANT_BOOL*) points at
//   the caller's storage, any other receives a copy of its argument (no write-back);
// - when the method fails: fills EXCEPINFO from the thread's error information (source,
//   description, help file and context; scode = the method's HRESULT) and answers
//   DISP_E_EXCEPTION; without an EXCEPINFO it answers the method's HRESULT and leaves the
//   error information with the thread.
// Parameter types: LONG/int and long (VT_I4), ULONG/unsigned (VT_UI4), SHORT (VT_I2, which
// also carries VARIANT_BOOL), USHORT, BYTE, char, LONGLONG, ULONGLONG, float, double (VT_R8,
// also DATE), bool (VT_BOOL), BSTR (VT_BSTR), VARIANT, IDispatch*, IUnknown*.
// An interface without a table answers every name and DISPID as unknown (sinks override
// Invoke themselves). GetTypeInfoCount answers 0; GetTypeInfo E_NOTIMPL.
#pragma once

#include <cwchar>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "com/comcp.h"
#include "com/comtoolkit.h"
#include "com/automation.h"
#include "com/errorinfo.h"
#include "com/variant.h"

namespace orv::com {

// One member of a dual interface I.
template <class I>
struct DispEntry {
    DISPID id;
    const wchar_t* name;
    WORD kind;          // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
    VARTYPE resultVt;   // VT_EMPTY: the natural type of the result parameter
    HRESULT (*invoke)(I* self, DISPPARAMS* params, VARIANT* result, UINT* argErr);
};

// The table of an interface; specialised by BEGIN_DISP_TABLE.
template <class I>
struct DispTable {
    static std::span<const DispEntry<I>> Get() { return {}; }
};

namespace disp {

// How a C++ parameter type travels in a VARIANT.
template <class P>
struct Arg;
#define ORV_DISP_SCALAR(type, vtype, member)                      \
    template <>                                                   \
    struct Arg<type> {                                            \
        static constexpr VARTYPE vt = vtype;                      \
        static type Get(const VARIANT& v) { return static_cast<type>(v.member); } \
        static void Put(VARIANT& v, type x) {                     \
            v.vt = vtype;                                         \
            v.member = x;                                         \
        }                                                         \
    };
ORV_DISP_SCALAR(int, VT_I4, lVal)
ORV_DISP_SCALAR(long, VT_I4, lVal)
ORV_DISP_SCALAR(unsigned int, VT_UI4, ulVal)
ORV_DISP_SCALAR(unsigned long, VT_UI4, ulVal)
ORV_DISP_SCALAR(short, VT_I2, iVal)
ORV_DISP_SCALAR(unsigned short, VT_UI2, uiVal)
ORV_DISP_SCALAR(unsigned char, VT_UI1, bVal)
ORV_DISP_SCALAR(char, VT_I1, cVal)
ORV_DISP_SCALAR(long long, VT_I8, llVal)
ORV_DISP_SCALAR(unsigned long long, VT_UI8, ullVal)
ORV_DISP_SCALAR(float, VT_R4, fltVal)
ORV_DISP_SCALAR(double, VT_R8, dblVal)
#undef ORV_DISP_SCALAR
template <>
struct Arg<bool> {
    static constexpr VARTYPE vt = VT_BOOL;
    static bool Get(const VARIANT& v) { return v.boolVal != 0; }
    static void Put(VARIANT& v, bool x) {
        v.vt = VT_BOOL;
        v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE;
    }
};
template <>
struct Arg<BSTR> {
    static constexpr VARTYPE vt = VT_BSTR;
    static BSTR Get(const VARIANT& v) { return v.bstrVal; }
    static void Put(VARIANT& v, BSTR x) {  // takes ownership
        v.vt = VT_BSTR;
        v.bstrVal = x;
    }
};
template <>
struct Arg<IDispatch*> {
    static constexpr VARTYPE vt = VT_DISPATCH;
    static IDispatch* Get(const VARIANT& v) { return v.pdispVal; }
    static void Put(VARIANT& v, IDispatch* x) {  // takes the reference
        v.vt = VT_DISPATCH;
        v.pdispVal = x;
    }
};
template <>
struct Arg<IUnknown*> {
    static constexpr VARTYPE vt = VT_UNKNOWN;
    static IUnknown* Get(const VARIANT& v) { return v.punkVal; }
    static void Put(VARIANT& v, IUnknown* x) {
        v.vt = VT_UNKNOWN;
        v.punkVal = x;
    }
};
template <>
struct Arg<VARIANT> {
    static constexpr VARTYPE vt = VT_VARIANT;
    static VARIANT Get(const VARIANT& v) { return v; }
    static void Put(VARIANT& v, VARIANT x) { v = x; }
};

template <class P>
constexpr bool kIsOut = std::is_pointer_v<P> && !std::is_same_v<P, BSTR> && !std::is_same_v<P, IDispatch*> &&
                        !std::is_same_v<P, IUnknown*>;

// Loads one argument into the parameter's type. Holds what it converted until the call ends.
template <class P>
class InSlot {
public:
    InSlot() {
        VariantInit(&m_deref);
        VariantInit(&m_value);
    }
    ~InSlot() {
        VariantClear(&m_value);
        VariantClear(&m_deref);
    }
    InSlot(const InSlot&) = delete;
    InSlot& operator=(const InSlot&) = delete;
    HRESULT Load(VARIANT* arg) {
        HRESULT hr = VariantCopyInd(&m_deref, arg);
        if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
        if constexpr (std::is_same_v<P, VARIANT>) {
            std::swap(m_value, m_deref);
            return S_OK;
        } else {
            hr = VariantChangeType(&m_value, &m_deref, 0, Arg<P>::vt);
            return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
        }
    }
    P Value() { return Arg<P>::Get(m_value); }

private:
    VARIANT m_deref;
    VARIANT m_value;
};

// A pointer parameter before the result: it points at a copy of its argument (or at the
// caller's own storage when the argument is passed by reference with the exact type).
template <class PP>
class RefSlot {
    using P = std::remove_pointer_t<PP>;

public:
    HRESULT Load(VARIANT* arg) {
        if constexpr (!std::is_same_v<P, VARIANT>) {
            const VARTYPE vt = VARTYPE(arg->vt & ~VT_BYREF);
            // (a VARIANT_BOOL travels as VT_BOOL and is a SHORT here)
            if ((arg->vt & VT_BYREF) && (vt == Arg<P>::vt || (std::is_same_v<P, short> && vt == VT_BOOL))) {
                m_ptr = static_cast<PP>(arg->byref);
                return S_OK;
            }
        } else if (arg->vt == (VT_BYREF | VT_VARIANT)) {
            m_ptr = arg->pvarVal;
            return S_OK;
        }
        HRESULT hr = m_in.Load(arg);
        if (FAILED(hr)) return hr;
        m_copy = m_in.Value();
        m_ptr = &m_copy;
        return S_OK;
    }
    PP Value() { return m_ptr; }

private:
    InSlot<P> m_in;
    P m_copy{};
    PP m_ptr = nullptr;
};

template <class P>
using SlotFor = std::conditional_t<kIsOut<P>, RefSlot<P>, InSlot<P>>;

// The result parameter: storage the method writes, then moved into the result VARIANT.
template <class PP>
class ResultSlot {
    using P = std::remove_pointer_t<PP>;

public:
    ResultSlot() {
        if constexpr (std::is_same_v<P, VARIANT>) VariantInit(&m_value);
    }
    PP Ptr() { return &m_value; }
    HRESULT Store(VARIANT* result, VARTYPE wanted) {
        VARIANT v;
        VariantInit(&v);
        Arg<P>::Put(v, m_value);
        if (wanted != VT_EMPTY && v.vt != wanted) {
            HRESULT hr = VariantChangeType(&v, &v, 0, wanted);
            if (FAILED(hr)) {
                VariantClear(&v);
                return hr;
            }
        }
        if (result) {
            VariantClear(result);
            *result = v;
        } else {
            VariantClear(&v);
        }
        return S_OK;
    }

private:
    P m_value{};
};

template <class I, class... Args, std::size_t... Is>
HRESULT InvokeWith(I* self, HRESULT (I::*pmf)(Args...), bool withResult, VARTYPE resultVt, DISPPARAMS* dp,
                   VARIANT* result, UINT* argErr, std::index_sequence<Is...>) {
    constexpr std::size_t total = sizeof...(Args);
    using Last = std::tuple_element_t<total - 1, std::tuple<Args...>>;
    constexpr std::size_t inCount = total - 1;
    if (dp->cArgs != inCount + (withResult ? 0 : 1)) return DISP_E_BADPARAMCOUNT;
    const UINT n = dp->cArgs;
    std::tuple<SlotFor<std::tuple_element_t<Is, std::tuple<Args...>>>...> slots;
    HRESULT hr = S_OK;
    // Parameter i is rgvarg[n - 1 - i].
    ((SUCCEEDED(hr) ? (hr = std::get<Is>(slots).Load(&dp->rgvarg[n - 1 - Is]),
                       (FAILED(hr) && argErr) ? (*argErr = UINT(n - 1 - Is)) : 0)
                    : 0),
     ...);
    if (FAILED(hr)) return hr;
    if (withResult) {
        if constexpr (kIsOut<Last>) {
            ResultSlot<Last> out;
            hr = (self->*pmf)(std::get<Is>(slots).Value()..., out.Ptr());
            if (FAILED(hr)) return hr;
            HRESULT stored = out.Store(result, resultVt);
            return FAILED(stored) ? stored : hr;
        }
        return DISP_E_MEMBERNOTFOUND;
    } else {
        SlotFor<Last> last;
        hr = last.Load(&dp->rgvarg[0]);
        if (FAILED(hr)) {
            if (argErr) *argErr = 0;
            return hr;
        }
        return (self->*pmf)(std::get<Is>(slots).Value()..., last.Value());
    }
}

// The invoker of one member function, chosen at compile time. Without lastIsResult every
// parameter, a trailing pointer too, is taken from the arguments.
template <auto pmf, WORD kind, VARTYPE resultVt, bool lastIsResult = true>
struct Invoker;
template <class I, class... Args, HRESULT (I::*pmf)(Args...), WORD kind, VARTYPE resultVt, bool lastIsResult>
struct Invoker<pmf, kind, resultVt, lastIsResult> {
    static HRESULT Call(I* self, DISPPARAMS* dp, VARIANT* result, UINT* argErr) {
        if constexpr (sizeof...(Args) == 0) {
            if (dp->cArgs != 0) return DISP_E_BADPARAMCOUNT;
            return (self->*pmf)();
        } else {
            using Last = std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>;
            constexpr bool withResult = lastIsResult && kind != DISPATCH_PROPERTYPUT && kIsOut<Last>;
            return InvokeWith(self, pmf, withResult, resultVt, dp, result, argErr,
                              std::make_index_sequence<sizeof...(Args) - 1>{});
        }
    }
};

// The shared parts of GetIDsOfNames and Invoke (not templates: the same for every table).
inline HRESULT GetIDsOfNames(const wchar_t* const* names, UINT cNames, DISPID* ids,
                             const std::vector<std::pair<const wchar_t*, DISPID>>& members) {
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < cNames; ++i) ids[i] = DISPID_UNKNOWN;
    if (cNames == 0) return S_OK;
    for (auto& [name, id] : members) {
        if (names[0] && wcscasecmp(names[0], name) == 0) {
            ids[0] = id;
            break;
        }
    }
    if (ids[0] == DISPID_UNKNOWN || cNames > 1) hr = DISP_E_UNKNOWNNAME;
    return hr;
}

// Moves the thread's error information into EXCEPINFO for a failed member.
inline void FillExcepInfo(EXCEPINFO* ei, HRESULT hr) {
    *ei = EXCEPINFO{};
    ei->scode = hr;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        info->GetSource(&ei->bstrSource);
        info->GetDescription(&ei->bstrDescription);
        info->GetHelpFile(&ei->bstrHelpFile);
        info->GetHelpContext(&ei->dwHelpContext);
        info->Release();
    }
}

}  // namespace disp
}  // namespace orv::com

#define BEGIN_DISP_TABLE(I)                                          \
    template <>                                                      \
    struct orv::com::DispTable<I> {                                  \
        typedef I _DispInterface;                                    \
        static std::span<const ::orv::com::DispEntry<I>> Get() {     \
            static const ::orv::com::DispEntry<I> _entries[] = {
#define ORV_DISP_ENTRY(id, name, pmf, kind, vt) \
    {id, name, kind, vt, &::orv::com::disp::Invoker<pmf, kind, vt>::Call},
#define DISP_METHOD(id, name, pmf) ORV_DISP_ENTRY(id, name, pmf, DISPATCH_METHOD, VT_EMPTY)
#define DISP_METHOD_VT(id, name, pmf, vt) ORV_DISP_ENTRY(id, name, pmf, DISPATCH_METHOD, vt)
// A method whose parameters are all arguments (no result parameter): pointer parameters are
// passed by reference and written back through it.
#define DISP_METHOD_ARGS(id, name, pmf) \
    {id, name, DISPATCH_METHOD, VT_EMPTY, &::orv::com::disp::Invoker<pmf, DISPATCH_METHOD, VT_EMPTY, false>::Call},
#define DISP_PROPGET(id, name, pmf) ORV_DISP_ENTRY(id, name, pmf, DISPATCH_PROPERTYGET, VT_EMPTY)
#define DISP_PROPGET_VT(id, name, pmf, vt) ORV_DISP_ENTRY(id, name, pmf, DISPATCH_PROPERTYGET, vt)
#define DISP_PROPPUT(id, name, pmf) ORV_DISP_ENTRY(id, name, pmf, DISPATCH_PROPERTYPUT, VT_EMPTY)
#define END_DISP_TABLE() \
    };                   \
    return _entries;     \
    }                    \
    };

// The dispatch implementation of the dual interface T (its IDispatch side answered from
// T's table). The type library id and version are kept for the class's own use.
template <class T, const IID* piid = &orv::IidTraits<T>::iid, const GUID* plibid = nullptr, WORD wMajor = 1,
          WORD wMinor = 0>
class IDispatchImpl : public orv::com::NoTypeInfo<T> {
public:
    static const IID& GetDispIID() { return *piid; }
    static const GUID* GetTypeLibId() { return plibid; }

    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        std::vector<std::pair<const wchar_t*, DISPID>> members;
        for (auto& e : orv::com::DispTable<T>::Get()) members.emplace_back(e.name, e.id);
        return orv::com::disp::GetIDsOfNames(rgszNames, cNames, rgDispId, members);
    }
    STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        if (!pDispParams) pDispParams = &none;
        const bool put = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
        if (put) {
            if (pDispParams->cNamedArgs != 1 || !pDispParams->rgdispidNamedArgs ||
                pDispParams->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                return DISP_E_PARAMNOTFOUND;
        } else if (pDispParams->cNamedArgs != 0) {
            return DISP_E_NONAMEDARGS;
        }
        const orv::com::DispEntry<T>* entry = nullptr;
        for (auto& e : orv::com::DispTable<T>::Get()) {
            if (e.id != dispIdMember) continue;
            if (put ? e.kind == DISPATCH_PROPERTYPUT
                    : (e.kind != DISPATCH_PROPERTYPUT && (wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))) {
                entry = &e;
                break;
            }
        }
        if (!entry) return DISP_E_MEMBERNOTFOUND;
        if (pVarResult) VariantInit(pVarResult);
        HRESULT hr = entry->invoke(static_cast<T*>(this), pDispParams, pVarResult, puArgErr);
        const bool dispatchError = hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_TYPEMISMATCH ||
                                   hr == DISP_E_MEMBERNOTFOUND;
        if (FAILED(hr) && !dispatchError && pExcepInfo) {
            orv::com::disp::FillExcepInfo(pExcepInfo, hr);
            return DISP_E_EXCEPTION;
        }
        return hr;
    }
};

namespace orv::com {

// Raises an event on every sink of a connection point, in advise order: each sink gets
// AddRef, IDispatch::Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, the
// arguments (last parameter first), a result that is cleared afterwards), Release. Answers
// the HRESULT of the last sink's Invoke; S_OK when no sink is advised.
template <class ConnectionPoint>
HRESULT FireDispatchEvent(ConnectionPoint* point, DISPID id, VARIANT* rgvarg, UINT cArgs) {
    HRESULT hr = S_OK;
    for (IUnknown* sink : point->SnapshotSinks()) {
        DISPPARAMS dp{rgvarg, nullptr, cArgs, 0};
        VARIANT result;
        VariantInit(&result);
        hr = static_cast<IDispatch*>(sink)->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, &result,
                                                   nullptr, nullptr);
        VariantClear(&result);
        sink->Release();
    }
    return hr;
}

}  // namespace orv::com
