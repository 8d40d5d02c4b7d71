// IDispatch and the argument and exception structures of late-bound calls.
//
// - DISPPARAMS holds the arguments in REVERSE order: rgvarg[cArgs-1] is the first argument
//   of the call, rgvarg[0] the last. Named arguments come first in rgvarg (rgvarg[i] goes
//   with rgdispidNamedArgs[i]); a property put passes its value as the one named argument
//   DISPID_PROPERTYPUT.
// - A missing optional argument is passed as VT_ERROR with DISP_E_PARAMNOTFOUND.
// - A method that fails with rich information returns DISP_E_EXCEPTION and fills EXCEPINFO
//   (the caller frees its BSTRs; pfnDeferredFillIn, when set, is called first to fill it).
// - ITypeInfo is declared only as an opaque interface: objects of this platform answer
//   GetTypeInfo with E_NOTIMPL and GetTypeInfoCount with 0.
// IIDs are the documented values. IID_NULL (the riid argument of Invoke) is in com/guid.h.
#pragma once

#include "com/guid.h"
#include "com/variant.h"

typedef DISPID MEMBERID;

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPID_NEWENUM (-4)
#define DISPID_EVALUATE (-5)
#define DISPID_CONSTRUCTOR (-6)
#define DISPID_DESTRUCTOR (-7)
#define DISPID_COLLECT (-8)

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};
typedef EXCEPINFO* LPEXCEPINFO;

// Opaque: type information is not provided by this platform.
struct ITypeInfo : IUnknown {
protected:
    ~ITypeInfo() = default;
};
ORV_DECLARE_IID(ITypeInfo, "00020401-0000-0000-C000-000000000046");

struct IDispatch : IUnknown {
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) PURE;
    STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) PURE;
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) PURE;
    STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) PURE;

protected:
    ~IDispatch() = default;
};
ORV_DECLARE_IID(IDispatch, "00020400-0000-0000-C000-000000000046");
typedef IDispatch* LPDISPATCH;

namespace orv::com {
// The type-information members every IDispatch of this platform answers (no type information:
// GetTypeInfoCount gives 0, GetTypeInfo E_NOTIMPL), over `Base`, which is or derives from IDispatch.
template <class Base>
class NoTypeInfo : public Base {
public:
    using Base::Base;
    STDMETHOD(GetTypeInfoCount)(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
};
}  // namespace orv::com

// Reads the argument at a position of the call (0 = the first argument as written), found
// among the named arguments by that DISPID or else among the positional ones (remember the
// reverse order), converted with VariantChangeType into *pvarResult (which must hold nothing
// that needs freeing). Missing: DISP_E_PARAMNOTFOUND. Not convertible: the conversion's error
// (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW) with *puArgErr set to the argument's index in rgvarg.
ORV_PLATFORM_API HRESULT DispGetParam(DISPPARAMS* pdispparams, UINT position, VARTYPE vtTarg, VARIANT* pvarResult,
                                      UINT* puArgErr);

// Frees the BSTRs of an EXCEPINFO and zeroes it.
inline void ClearExcepInfo(EXCEPINFO* ei) {
    if (!ei) return;
    SysFreeString(ei->bstrSource);
    SysFreeString(ei->bstrDescription);
    SysFreeString(ei->bstrHelpFile);
    *ei = EXCEPINFO{};
}
