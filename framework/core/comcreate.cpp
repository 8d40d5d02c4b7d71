#include "framework/core/comcreate.h"

#include "com/comruntime.h"
#include "framework/core/errortexts.h"

HRESULT CreateProductObject(const CLSID& clsid, const IID& iid, LPCTSTR progId, void** ppv) {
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
    ShowCreateObjectError(progId);
    return FAILED(hr) ? hr : E_FAIL;
}
