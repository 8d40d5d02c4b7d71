#include "hookwell/auxlink.h"

#include "com/comruntime.h"
#include "com/variant.h"

namespace hookwell {

BOOL CAuxComponentLink::Connect(IDispatch* application, int mode) {
    Release();
    IUnknown* unknown = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AuxComponent, nullptr, CLSCTX_ALL, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown))))
        return FALSE;
    IAuxComponent* component = nullptr;
    HRESULT hr = OleRun(unknown);
    if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IAuxComponent, reinterpret_cast<void**>(&component));
    unknown->Release();
    if (FAILED(hr) || !component) return FALSE;
    hr = S_OK;
    if (mode == 3) {
        VARIANT app;
        VariantInit(&app);
        app.vt = VT_DISPATCH;
        app.pdispVal = application;
        hr = component->SetApplication(app);
    }
    if (hr == S_OK) hr = component->Switch(mode, VARIANT_TRUE);
    if (hr != S_OK) {
        component->Release();
        return FALSE;
    }
    m_component = component;
    m_application = application;
    if (m_application) m_application->AddRef();
    m_mode = mode;
    return TRUE;
}

void CAuxComponentLink::Release() {
    if (m_component) {
        if (m_mode != -1) m_component->Switch(m_mode, VARIANT_FALSE);
        if (m_application) m_application->Release();
        m_application = nullptr;
        m_component->Release();
        m_component = nullptr;
    }
    m_mode = -1;
}

}  // namespace hookwell
