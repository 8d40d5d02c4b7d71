// A class object that lives as long as its program (not counted): creation is handed to the
// function given (a program serving one object, a module's single class, tests). A program that
// counts its server locks names the function LockServer hands them to.
#pragma once

#include "com/classfactory.h"

namespace orv::com {

template <class Create>
class StaticClassFactory final : public IClassFactory {
public:
    explicit StaticClassFactory(Create create, void (*lock)(BOOL) = nullptr) : m_create(create), m_lock(lock) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return m_create(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (m_lock) m_lock(lock);
        return S_OK;
    }

private:
    Create m_create;
    void (*m_lock)(BOOL);
};

}  // namespace orv::com
