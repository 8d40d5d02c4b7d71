// COM entry points of Hookwell: the only symbols the library exports.
#include "com/comtypes.h"

#define ORV_COM_EXPORT extern "C" __attribute__((visibility("default")))

ORV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID, REFIID, void** ppv) {
    if (ppv) *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

ORV_COM_EXPORT HRESULT DllCanUnloadNow() { return S_OK; }

ORV_COM_EXPORT HRESULT DllRegisterServer() { return S_OK; }

ORV_COM_EXPORT HRESULT DllUnregisterServer() { return S_OK; }
