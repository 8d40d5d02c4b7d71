// Rich error information: IErrorInfo, ICreateErrorInfo, ISupportErrorInfo.
//
// - CreateErrorInfo gives a new error object (reference count 1) whose ICreateErrorInfo
//   side sets GUID, source, description, help file and help context, and whose IErrorInfo
//   side reads them back (each Get* returns a new BSTR the caller frees; unset texts are
//   NULL BSTRs).
// - Error information is held PER THREAD. SetErrorInfo(0, p) replaces the calling thread's
//   error object (AddRef on p, Release on the old one; p == NULL clears it).
//   GetErrorInfo(0, &p) hands the object over to the caller and clears the thread's slot;
//   with none set it gives *pp = NULL and S_FALSE. The reserved argument must be 0
//   (E_INVALIDARG otherwise); a NULL out pointer gives E_INVALIDARG.
// - A thread's leftover error object is released when the thread ends.
// IIDs are the documented values.
#pragma once

#include "com/bstr.h"
#include "com/unknwn.h"

struct IErrorInfo : IUnknown {
    STDMETHOD(GetGUID)(GUID* pGUID) PURE;
    STDMETHOD(GetSource)(BSTR* pBstrSource) PURE;
    STDMETHOD(GetDescription)(BSTR* pBstrDescription) PURE;
    STDMETHOD(GetHelpFile)(BSTR* pBstrHelpFile) PURE;
    STDMETHOD(GetHelpContext)(DWORD* pdwHelpContext) PURE;

protected:
    ~IErrorInfo() = default;
};
ORV_DECLARE_IID(IErrorInfo, "1CF2B120-547D-101B-8E65-08002B2BD119");

struct ICreateErrorInfo : IUnknown {
    STDMETHOD(SetGUID)(REFGUID rguid) PURE;
    STDMETHOD(SetSource)(LPOLESTR szSource) PURE;
    STDMETHOD(SetDescription)(LPOLESTR szDescription) PURE;
    STDMETHOD(SetHelpFile)(LPOLESTR szHelpFile) PURE;
    STDMETHOD(SetHelpContext)(DWORD dwHelpContext) PURE;

protected:
    ~ICreateErrorInfo() = default;
};
ORV_DECLARE_IID(ICreateErrorInfo, "22F03340-547D-101B-8E65-08002B2BD119");

struct ISupportErrorInfo : IUnknown {
    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) PURE;

protected:
    ~ISupportErrorInfo() = default;
};
ORV_DECLARE_IID(ISupportErrorInfo, "DF0B3D60-548F-101B-8E65-08002B2BD119");

ORV_PLATFORM_API HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
ORV_PLATFORM_API HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
ORV_PLATFORM_API HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);

namespace orv {
// Sets the calling thread's error information (a new error object with the GUID, source and
// description given; null texts are empty) and answers hr, so a failing method can end with
// `return orv::SetErrorText(hr, ...)`.
ORV_PLATFORM_API HRESULT SetErrorText(HRESULT hr, LPCOLESTR source, LPCOLESTR description,
                                      REFGUID guid = GUID_NULL);
}  // namespace orv
