// Connection points for classes written with the toolkit (comtoolkit.h).
//
//   class CWidget : ..., public IConnectionPointContainerImpl<CWidget>,
//                   public IConnectionPointImpl<CWidget, &DIID__IWidgetEvents> {
//       BEGIN_COM_MAP(CWidget) ... COM_INTERFACE_ENTRY(IConnectionPointContainer) END_COM_MAP()
//       BEGIN_CONNECTION_POINT_MAP(CWidget)
//           CONNECTION_POINT_ENTRY(DIID__IWidgetEvents)
//       END_CONNECTION_POINT_MAP()
//   };
//
// Each IConnectionPointImpl base is one connection point: a COM object that lives as long as
// its container (its AddRef and Release are the container's). Advise asks the sink for the
// point's interface id and keeps that reference; the cookies are 1, 2, 3... per point.
// The sinks are kept in m_vec in the order they were advised, and the point fires them in
// that order; a sink that unadvises leaves an empty slot (GetAt gives null for it) so that
// indices do not move under an iteration in progress. CComUnkArray<N> limits a point to N
// sinks (CONNECT_E_ADVISELIMIT beyond that); CComDynamicUnkArray has no limit.
// Unadvise of a cookie the point does not hold answers CONNECT_E_NOCONNECTION, as does
// FindConnectionPoint for an interface the container has no point for.
#pragma once

#include <utility>
#include <vector>

#include "com/comtoolkit.h"
#include "com/connpoint.h"

namespace orv::com {

// The sinks of one connection point, in advise order.
template <unsigned nMax>
class UnkArray {
public:
    UnkArray() = default;
    UnkArray(const UnkArray&) = delete;
    UnkArray& operator=(const UnkArray&) = delete;

    // Adds a sink (taking over the caller's reference); returns its cookie, 0 when full.
    DWORD Add(IUnknown* pUnk) {
        if (nMax != 0 && Count() >= nMax) return 0;
        m_items.push_back({m_nextCookie, pUnk});
        return m_nextCookie++;
    }
    // Removes a sink by cookie and gives back its reference; null when the cookie is unknown.
    IUnknown* Remove(DWORD dwCookie) {
        for (auto& item : m_items) {
            if (item.cookie == dwCookie && item.unk) {
                IUnknown* p = item.unk;
                item.unk = nullptr;
                if (Count() == 0) m_items.clear();
                return p;
            }
        }
        return nullptr;
    }
    int GetSize() const { return int(m_items.size()); }
    IUnknown* GetAt(int i) const { return i >= 0 && i < GetSize() ? m_items[std::size_t(i)].unk : nullptr; }
    DWORD GetCookieAt(int i) const { return i >= 0 && i < GetSize() ? m_items[std::size_t(i)].cookie : 0; }
    unsigned Count() const {
        unsigned n = 0;
        for (auto& item : m_items) n += item.unk != nullptr;
        return n;
    }
    // Takes every remaining sink out (the caller releases them).
    std::vector<IUnknown*> TakeAll() {
        std::vector<IUnknown*> all;
        for (auto& item : m_items)
            if (item.unk) all.push_back(item.unk);
        m_items.clear();
        return all;
    }

private:
    struct Item {
        DWORD cookie;
        IUnknown* unk;
    };
    std::vector<Item> m_items;
    DWORD m_nextCookie = 1;
};

// A snapshot enumerator over connection data (references held by the snapshot).
class EnumConnections : public IEnumConnections, public CComObjectRootEx<CComMultiThreadModel> {
public:
    BEGIN_COM_MAP(EnumConnections)
        COM_INTERFACE_ENTRY(IEnumConnections)
    END_COM_MAP()
    virtual ~EnumConnections() {
        for (auto& cd : m_items) cd.pUnk->Release();
    }
    void SetItems(std::vector<CONNECTDATA> items) { m_items = std::move(items); }

    STDMETHOD(Next)(ULONG c, CONNECTDATA* rgcd, ULONG* pcFetched) override {
        if (!rgcd || (c > 1 && !pcFetched)) return E_POINTER;
        ULONG n = 0;
        for (; n < c && m_pos < m_items.size(); ++n, ++m_pos) {
            rgcd[n] = m_items[m_pos];
            rgcd[n].pUnk->AddRef();
        }
        if (pcFetched) *pcFetched = n;
        return n == c ? S_OK : S_FALSE;
    }
    STDMETHOD(Skip)(ULONG c) override {
        const std::size_t left = m_items.size() - m_pos;
        m_pos += c < left ? c : left;
        return c <= left ? S_OK : S_FALSE;
    }
    STDMETHOD(Reset)() override {
        m_pos = 0;
        return S_OK;
    }
    STDMETHOD(Clone)(IEnumConnections** ppEnum) override;

private:
    std::vector<CONNECTDATA> m_items;
    std::size_t m_pos = 0;
};

inline HRESULT MakeEnumConnections(std::vector<CONNECTDATA> items, std::size_t pos, IEnumConnections** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    CComObject<EnumConnections>* e = nullptr;
    HRESULT hr = CComObject<EnumConnections>::CreateInstance(&e);
    if (FAILED(hr)) {
        for (auto& cd : items) cd.pUnk->Release();
        return hr;
    }
    e->SetItems(std::move(items));
    e->Skip(ULONG(pos));
    return e->QueryInterface(IID_IEnumConnections, reinterpret_cast<void**>(ppEnum));
}

inline HRESULT EnumConnections::Clone(IEnumConnections** ppEnum) {
    std::vector<CONNECTDATA> copy = m_items;
    for (auto& cd : copy) cd.pUnk->AddRef();
    return MakeEnumConnections(std::move(copy), m_pos, ppEnum);
}

// A snapshot enumerator over connection points (references held by the snapshot).
class EnumConnectionPoints : public IEnumConnectionPoints, public CComObjectRootEx<CComMultiThreadModel> {
public:
    BEGIN_COM_MAP(EnumConnectionPoints)
        COM_INTERFACE_ENTRY(IEnumConnectionPoints)
    END_COM_MAP()
    virtual ~EnumConnectionPoints() {
        for (auto* p : m_items) p->Release();
    }
    void SetItems(std::vector<IConnectionPoint*> items) { m_items = std::move(items); }

    STDMETHOD(Next)(ULONG c, IConnectionPoint** ppCP, ULONG* pcFetched) override {
        if (!ppCP || (c > 1 && !pcFetched)) return E_POINTER;
        ULONG n = 0;
        for (; n < c && m_pos < m_items.size(); ++n, ++m_pos) {
            ppCP[n] = m_items[m_pos];
            ppCP[n]->AddRef();
        }
        if (pcFetched) *pcFetched = n;
        return n == c ? S_OK : S_FALSE;
    }
    STDMETHOD(Skip)(ULONG c) override {
        const std::size_t left = m_items.size() - m_pos;
        m_pos += c < left ? c : left;
        return c <= left ? S_OK : S_FALSE;
    }
    STDMETHOD(Reset)() override {
        m_pos = 0;
        return S_OK;
    }
    STDMETHOD(Clone)(IEnumConnectionPoints** ppEnum) override {
        if (!ppEnum) return E_POINTER;
        *ppEnum = nullptr;
        CComObject<EnumConnectionPoints>* e = nullptr;
        HRESULT hr = CComObject<EnumConnectionPoints>::CreateInstance(&e);
        if (FAILED(hr)) return hr;
        for (auto* p : m_items) p->AddRef();
        e->SetItems(m_items);
        e->m_pos = m_pos;
        return e->QueryInterface(IID_IEnumConnectionPoints, reinterpret_cast<void**>(ppEnum));
    }

private:
    std::vector<IConnectionPoint*> m_items;
    std::size_t m_pos = 0;
};

// Where a class's connection point for one interface id sits (found by the point map).
template <const IID* piid>
class CPLocator {
public:
    IConnectionPoint* _cp = nullptr;
};

struct ConnMapEntry {
    const IID* piid;
    IConnectionPoint* (*get)(void* pThis);
};

}  // namespace orv::com

typedef orv::com::UnkArray<0> CComDynamicUnkArray;
template <unsigned nMax>
using CComUnkArray = orv::com::UnkArray<nMax>;

// One connection point of class T for the outgoing interface *piid.
template <class T, const IID* piid, class CDV = CComDynamicUnkArray>
class IConnectionPointImpl : public orv::com::CPLocator<piid> {
public:
    IConnectionPointImpl() : m_point(this) { this->_cp = &m_point; }
    IConnectionPointImpl(const IConnectionPointImpl&) = delete;
    IConnectionPointImpl& operator=(const IConnectionPointImpl&) = delete;
    ~IConnectionPointImpl() {
        for (IUnknown* p : m_vec.TakeAll()) p->Release();
    }

    // The sinks, in advise order (empty slots are null).
    CDV m_vec;

    // Every sink present now, each with a reference the caller releases; taken under the
    // object's lock so that an advise or unadvise during the firing does not disturb it.
    std::vector<IUnknown*> SnapshotSinks() {
        T* pT = static_cast<T*>(this);
        std::vector<IUnknown*> sinks;
        pT->Lock();
        for (int i = 0; i < m_vec.GetSize(); ++i) {
            if (IUnknown* p = m_vec.GetAt(i)) {
                p->AddRef();
                sinks.push_back(p);
            }
        }
        pT->Unlock();
        return sinks;
    }

private:
    class Point : public IConnectionPoint {
    public:
        explicit Point(IConnectionPointImpl* owner) : m_owner(owner) {}
        STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override {
            if (!ppv) return E_POINTER;
            *ppv = nullptr;
            if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
            *ppv = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        STDMETHOD_(ULONG, AddRef)() override { return Owner()->GetUnknown()->AddRef(); }
        STDMETHOD_(ULONG, Release)() override { return Owner()->GetUnknown()->Release(); }

        STDMETHOD(GetConnectionInterface)(IID* pIID) override {
            if (!pIID) return E_POINTER;
            *pIID = *piid;
            return S_OK;
        }
        STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) override {
            if (!ppCPC) return E_POINTER;
            return Owner()->GetUnknown()->QueryInterface(IID_IConnectionPointContainer,
                                                         reinterpret_cast<void**>(ppCPC));
        }
        STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) override {
            if (!pdwCookie) return E_POINTER;
            *pdwCookie = 0;
            if (!pUnkSink) return E_POINTER;
            IUnknown* sink = nullptr;
            if (FAILED(pUnkSink->QueryInterface(*piid, reinterpret_cast<void**>(&sink))) || !sink)
                return CONNECT_E_CANNOTCONNECT;
            T* pT = Owner();
            pT->Lock();
            DWORD cookie = m_owner->m_vec.Add(sink);
            pT->Unlock();
            if (cookie == 0) {
                sink->Release();
                return CONNECT_E_ADVISELIMIT;
            }
            *pdwCookie = cookie;
            return S_OK;
        }
        STDMETHOD(Unadvise)(DWORD dwCookie) override {
            T* pT = Owner();
            pT->Lock();
            IUnknown* sink = m_owner->m_vec.Remove(dwCookie);
            pT->Unlock();
            if (!sink) return CONNECT_E_NOCONNECTION;
            sink->Release();
            return S_OK;
        }
        STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) override {
            if (!ppEnum) return E_POINTER;
            T* pT = Owner();
            std::vector<CONNECTDATA> items;
            pT->Lock();
            for (int i = 0; i < m_owner->m_vec.GetSize(); ++i) {
                if (IUnknown* p = m_owner->m_vec.GetAt(i)) {
                    p->AddRef();
                    items.push_back(CONNECTDATA{p, m_owner->m_vec.GetCookieAt(i)});
                }
            }
            pT->Unlock();
            return orv::com::MakeEnumConnections(std::move(items), 0, ppEnum);
        }

    private:
        T* Owner() { return static_cast<T*>(m_owner); }
        IConnectionPointImpl* m_owner;
    };
    Point m_point;
};

// The connection-point container of class T, answered from T's connection-point map.
template <class T>
class IConnectionPointContainerImpl : public IConnectionPointContainer {
public:
    STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) override {
        if (!ppCP) return E_POINTER;
        *ppCP = nullptr;
        T* pT = static_cast<T*>(this);
        for (const orv::com::ConnMapEntry* e = T::GetConnMap(); e->piid; ++e) {
            if (*e->piid == riid) {
                IConnectionPoint* cp = e->get(static_cast<void*>(pT));
                cp->AddRef();
                *ppCP = cp;
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }
    STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) override {
        if (!ppEnum) return E_POINTER;
        *ppEnum = nullptr;
        T* pT = static_cast<T*>(this);
        std::vector<IConnectionPoint*> points;
        for (const orv::com::ConnMapEntry* e = T::GetConnMap(); e->piid; ++e) {
            IConnectionPoint* cp = e->get(static_cast<void*>(pT));
            cp->AddRef();
            points.push_back(cp);
        }
        CComObject<orv::com::EnumConnectionPoints>* en = nullptr;
        HRESULT hr = CComObject<orv::com::EnumConnectionPoints>::CreateInstance(&en);
        if (FAILED(hr)) {
            for (auto* p : points) p->Release();
            return hr;
        }
        en->SetItems(std::move(points));
        return en->QueryInterface(IID_IEnumConnectionPoints, reinterpret_cast<void**>(ppEnum));
    }
};

#define BEGIN_CONNECTION_POINT_MAP(x)                               \
    typedef x _CPMapClass;                                          \
    static const ::orv::com::ConnMapEntry* GetConnMap() {           \
        static const ::orv::com::ConnMapEntry _cpmap[] = {
#define CONNECTION_POINT_ENTRY(iid)                                                    \
    {&(iid), [](void* p) -> IConnectionPoint* {                                        \
         return static_cast<::orv::com::CPLocator<&(iid)>*>(static_cast<_CPMapClass*>(p))->_cp; \
     }},
#define END_CONNECTION_POINT_MAP() \
    {nullptr, nullptr}};           \
    return _cpmap;                 \
    }

// Advises a sink on the connection point of an object for an interface id (the usual
// QueryInterface / FindConnectionPoint / Advise sequence).
inline HRESULT AtlAdvise(IUnknown* pUnkCP, IUnknown* pUnk, const IID& iid, LPDWORD pdw) {
    if (!pUnkCP) return E_INVALIDARG;
    IConnectionPointContainer* cpc = nullptr;
    HRESULT hr = pUnkCP->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
    if (FAILED(hr)) return hr;
    IConnectionPoint* cp = nullptr;
    hr = cpc->FindConnectionPoint(iid, &cp);
    cpc->Release();
    if (FAILED(hr)) return hr;
    hr = cp->Advise(pUnk, pdw);
    cp->Release();
    return hr;
}

inline HRESULT AtlUnadvise(IUnknown* pUnkCP, const IID& iid, DWORD dw) {
    if (!pUnkCP) return E_INVALIDARG;
    IConnectionPointContainer* cpc = nullptr;
    HRESULT hr = pUnkCP->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
    if (FAILED(hr)) return hr;
    IConnectionPoint* cp = nullptr;
    hr = cpc->FindConnectionPoint(iid, &cp);
    cpc->Release();
    if (FAILED(hr)) return hr;
    hr = cp->Unadvise(dw);
    cp->Release();
    return hr;
}
