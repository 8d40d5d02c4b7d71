// Events between the test process and the test local server: an object that raises events
// through its connection point, and a sink that counts what it hears. Both processes use them.
#pragma once


#include "com/automation.h"
#include "com/comcp.h"
#include "com/comtoolkit.h"
#include "com/connpoint.h"
#include "com/refobject.h"

ORV_DEFINE_GUID(DIID_TestEvents, "3C9A7E12-4B6D-4F81-A2E5-7D0C9B1F6E23");

namespace localserver {

enum EventSourceMember : DISPID {
    kRaise = 1,      // Raise(n): calls Ping(n) on every sink; answers how many sinks were called
    kSinkCount = 2,  // the sinks advised now
};
constexpr DISPID kEventPing = 11;

// An object with one connection point for DIID_TestEvents, written with the toolkit as the
// modules write theirs.
class EventSource : public CComObjectRootEx<CComSingleThreadModel>,
                    public IDispatch,
                    public IConnectionPointContainerImpl<EventSource>,
                    public IConnectionPointImpl<EventSource, &DIID_TestEvents> {
public:
    BEGIN_COM_MAP(EventSource)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IConnectionPointContainer)
    END_COM_MAP()
    BEGIN_CONNECTION_POINT_MAP(EventSource)
        CONNECTION_POINT_ENTRY(DIID_TestEvents)
    END_CONNECTION_POINT_MAP()

    // A new source with one reference (the caller's).
    static EventSource* Make() {
        CComObject<EventSource>* source = nullptr;
        if (FAILED(CComObject<EventSource>::CreateInstance(&source))) return nullptr;
        source->AddRef();
        return source;
    }

    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (!result) return E_INVALIDARG;
        VariantInit(result);
        result->vt = VT_I4;
        if (id == kSinkCount) {
            result->lVal = static_cast<LONG>(SinkCount());
            return S_OK;
        }
        if (id != kRaise || !dp || dp->cArgs != 1) return DISP_E_MEMBERNOTFOUND;
        result->lVal = Raise(dp->rgvarg[0]);
        return S_OK;
    }
    // Calls Ping(value) on every sink; how many answered S_OK.
    LONG Raise(VARIANT value) {
        LONG called = 0;
        for (IUnknown* sink : SnapshotSinks()) {
            DISPPARAMS dp{&value, nullptr, 1, 0};
            // A sink of a dispinterface is its IDispatch.
            if (static_cast<IDispatch*>(sink)->Invoke(kEventPing, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr,
                                                       nullptr) == S_OK)
                ++called;
            sink->Release();
        }
        return called;
    }
    unsigned SinkCount() const { return m_vec.Count(); }
};

// A sink of one outgoing interface that counts the events it hears (any DISPID) and keeps the
// last one's DISPID.
class CountingSink final : public orv::com::RefObject<IDispatch> {
public:
    explicit CountingSink(REFIID events) : m_events(events) {}
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        ++heard;
        last = id;
        return S_OK;
    }
    LONG heard = 0;
    DISPID last = 0;

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == m_events) return static_cast<IDispatch*>(this);
        return RefObject::FindInterface(riid);
    }

private:
    IID m_events;
};

}  // namespace localserver
