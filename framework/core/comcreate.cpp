#include "framework/core/comcreate.h"

#include "com/comruntime.h"
#include "framework/core/errortexts.h"

HRESULT CreateRunningObject(const CLSID& clsid, const IID& iid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IUnknown* unknown = nullptr;
    HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown));
    if (SUCCEEDED(hr) && unknown) {
        hr = ::OleRun(unknown);
        if (SUCCEEDED(hr)) hr = unknown->QueryInterface(iid, ppv);
        unknown->Release();
    }
    if (hr == S_OK && *ppv) return S_OK;
    if (*ppv) {
        static_cast<IUnknown*>(*ppv)->Release();
        *ppv = nullptr;
    }
    return FAILED(hr) ? hr : E_FAIL;
}

HRESULT CreateProductObject(const CLSID& clsid, const IID& iid, LPCTSTR progId, void** ppv) {
    const HRESULT hr = CreateRunningObject(clsid, iid, ppv);
    if (hr == E_POINTER && !ppv) return hr;
    if (FAILED(hr)) ShowCreateObjectError(progId);
    return hr;
}
