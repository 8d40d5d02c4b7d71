// Internal to the add-in host: IUnknown and IDispatch of the host's small objects.
#pragma once

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "com/automation.h"
#include "com/dispresult.h"
#include "com/refobject.h"

namespace orv::host {

// IUnknown and IDispatch of the host's small objects: members by name from a table, each
// call handed to Member with its arguments in call order.
template <class I>
class HostObject : public orv::com::RefObject<I, IDispatch> {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        if (!n) return E_POINTER;
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!names || !ids) return E_POINTER;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            if (i == 0)
                for (auto& [name, id] : Names())
                    if (wcscasecmp(name, names[0]) == 0) ids[0] = id;
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* dp, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        std::vector<VARIANT*> args;
        for (UINT i = dp ? dp->cArgs : 0; i > 0; --i) args.push_back(&dp->rgvarg[i - 1]);
        return Member(id, flags, args, result);
    }

protected:
    virtual std::vector<std::pair<const wchar_t*, DISPID>> Names() const = 0;
    virtual HRESULT Member(DISPID id, WORD flags, const std::vector<VARIANT*>& args, VARIANT* result) = 0;

    static HRESULT PutText(VARIANT* r, const std::wstring& text) { return com::PutString(r, text); }
    static HRESULT PutDispatch(VARIANT* r, IDispatch* d) {
        if (!r) return S_OK;
        if (d) d->AddRef();
        r->vt = VT_DISPATCH;
        r->pdispVal = d;
        return S_OK;
    }
    static HRESULT OutText(BSTR* out, const std::wstring& text) {
        if (!out) return E_POINTER;
        *out = SysAllocString(text.c_str());
        return S_OK;
    }
    static HRESULT OutDispatch(IDispatch** out, IDispatch* d) {
        if (!out) return E_POINTER;
        if (d) d->AddRef();
        *out = d;
        return S_OK;
    }
};

}  // namespace orv::host
