// The class object of a test's stand-in class (CComObject<T> per instance, no aggregation),
// registered in the test's process with CoRegisterClassObject.
#pragma once

#include "com/comruntime.h"
#include "com/comtoolkit.h"
#include "com/refobject.h"

namespace orvtest {

template <class T>
class RecordingFactory final : public orv::com::RefObject<IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        CComObject<T>* object = nullptr;
        HRESULT hr = CComObject<T>::CreateInstance(&object);
        if (FAILED(hr)) return hr;
        object->AddRef();
        hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

// Registers T's class object under the class id; the cookie for CoRevokeClassObject.
template <class T>
DWORD RegisterRecordingClass(REFCLSID clsid) {
    DWORD cookie = 0;
    auto* factory = new RecordingFactory<T>;
    CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    factory->Release();
    return cookie;
}

}  // namespace orvtest
