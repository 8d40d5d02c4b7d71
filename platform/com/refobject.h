// A small base for COM objects of the platform: reference counting and QueryInterface over
// a fixed list of interfaces.
//
// orv::com::RefObject<I, Bases...> implements IUnknown for a class that implements the
// interface I, whose base interfaces (other than IUnknown) are listed as Bases; it answers
// IID_IUnknown, I and each of Bases with the same pointer. An object starts with one
// reference (the creator's) and deletes itself on the last Release. A class that answers
// more interfaces overrides FindInterface and calls the base for the rest.
#pragma once

#include <atomic>

#include "com/unknwn.h"

namespace orv::com {

template <class I, class... Bases>
class RefObject : public I {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = FindInterface(riid);
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG n = --m_refs;
        if (n == 0) delete this;
        return n;
    }

protected:
    RefObject() = default;
    virtual ~RefObject() = default;
    virtual void* FindInterface(REFIID riid) {
        if (riid == IID_IUnknown || riid == orv::IidOf<I>() || ((riid == orv::IidOf<Bases>()) || ...))
            return static_cast<I*>(this);
        return nullptr;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

}  // namespace orv::com
