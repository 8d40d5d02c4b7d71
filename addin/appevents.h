// The Quit sink: an IDispatch advised to Outlook's ApplicationEvents connection point that acts
// on the Quit event (DISPID 0xF007) only. It holds its handler without a reference; on Quit it
// drops the handler first and then calls its OnQuit, so a handler is told once.
#pragma once

#include "com/refobject.h"
#include "outlook/outlook.h"

namespace addin {

class CHandlerAppEvents {
public:
    virtual void OnQuit() = 0;

protected:
    ~CHandlerAppEvents() = default;
};

class CApplicationEvents final : public orv::com::RefObject<IDispatch> {
public:
    explicit CApplicationEvents(CHandlerAppEvents* handler) : m_handler(handler) {}
    // The handler goes away before the sink may: it is forgotten.
    void Forget() { m_handler = nullptr; }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        if (id != orv::outlook::kEventQuit) return S_OK;
        CHandlerAppEvents* handler = m_handler;
        m_handler = nullptr;
        if (handler) handler->OnQuit();
        return S_OK;
    }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == DIID_ApplicationEvents) return static_cast<IDispatch*>(this);
        return RefObject::FindInterface(riid);
    }

private:
    CHandlerAppEvents* m_handler;
};

}  // namespace addin
