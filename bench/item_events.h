// The event sink of the item module's object that the benchmarks advise: a stack object (its
// reference counts count nothing) whose every event goes to OnEvent, which answers S_OK unless
// a benchmark's own sink answers otherwise.
#pragma once

#include "com/automation.h"
#include "itemhold/interfaces.h"

class BenchItemSink : public IDispatch {
public:
    virtual ~BenchItemSink() = default;
    virtual HRESULT OnEvent(DISPID, DISPPARAMS*) { return S_OK; }

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID__IItemholdEvents) return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 1; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(GetTypeInfoCount)(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        return OnEvent(id, params);
    }
};
