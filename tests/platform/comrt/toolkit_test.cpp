// The class-writing toolkit used inside one module (this test program): object lifetime
// and the module lock count, the COM map, class factories, aggregation and connection
// points with a custom (vtable) event interface.
#include <gtest/gtest.h>

#include <vector>

#include "com/comcp.h"
#include "com/comtoolkit.h"

namespace {

struct ICounter : IUnknown {
    STDMETHOD(Increment)(long by) PURE;
    STDMETHOD(get_Value)(long* value) PURE;
};
struct ICounterEvents : IUnknown {
    STDMETHOD(OnChanged)(long value) PURE;
};
struct IUnrelated : IUnknown {
    STDMETHOD(Nothing)() PURE;
};
}  // namespace
ORV_DECLARE_IID(ICounter, "2F6E1D0A-7C1B-4D7E-9E51-0B6A7C3D1F01");
ORV_DECLARE_IID(ICounterEvents, "2F6E1D0A-7C1B-4D7E-9E51-0B6A7C3D1F02");
ORV_DECLARE_IID(IUnrelated, "2F6E1D0A-7C1B-4D7E-9E51-0B6A7C3D1F03");
ORV_DEFINE_GUID(CLSID_TestCounter, "2F6E1D0A-7C1B-4D7E-9E51-0B6A7C3D1F10");
ORV_DEFINE_GUID(kOther, "2F6E1D0A-7C1B-4D7E-9E51-0B6A7C3D1FFF");

namespace {

int g_finalReleases = 0;
bool g_failConstruct = false;

class CCounter : public CComObjectRootEx<CComSingleThreadModel>,
                 public CComCoClass<CCounter, &CLSID_TestCounter>,
                 public ICounter,
                 public IConnectionPointContainerImpl<CCounter>,
                 public IConnectionPointImpl<CCounter, &IID_ICounterEvents, CComUnkArray<3>> {
public:
    DECLARE_NO_REGISTRY()
    BEGIN_COM_MAP(CCounter)
        COM_INTERFACE_ENTRY(ICounter)
        COM_INTERFACE_ENTRY(IConnectionPointContainer)
    END_COM_MAP()
    BEGIN_CONNECTION_POINT_MAP(CCounter)
        CONNECTION_POINT_ENTRY(IID_ICounterEvents)
    END_CONNECTION_POINT_MAP()

    HRESULT FinalConstruct() { return g_failConstruct ? E_OUTOFMEMORY : S_OK; }
    void FinalRelease() { ++g_finalReleases; }

    STDMETHOD(Increment)(long by) override {
        m_value += by;
        HRESULT hr = S_OK;
        for (IUnknown* sink : SnapshotSinks()) {
            hr = static_cast<ICounterEvents*>(sink)->OnChanged(m_value);
            sink->Release();
        }
        return hr;
    }
    STDMETHOD(get_Value)(long* value) override {
        if (!value) return E_POINTER;
        *value = m_value;
        return S_OK;
    }

private:
    long m_value = 0;
};

// A sink that records which sink saw which value, in call order.
std::vector<std::pair<int, long>> g_calls;

class CSink : public CComObjectRootEx<CComSingleThreadModel>, public ICounterEvents {
public:
    BEGIN_COM_MAP(CSink)
        COM_INTERFACE_ENTRY(ICounterEvents)
    END_COM_MAP()
    STDMETHOD(OnChanged)(long value) override {
        g_calls.emplace_back(m_id, value);
        return S_OK;
    }
    int m_id = 0;
};

ICounterEvents* MakeCounterSink(int id) {
    CComObject<CSink>* s = nullptr;
    EXPECT_EQ(CComObject<CSink>::CreateInstance(&s), S_OK);
    s->m_id = id;
    s->AddRef();
    return s;
}

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_finalReleases = 0;
        g_failConstruct = false;
        baseLocks = orv::com::ModuleLockCount();
    }
    void TearDown() override { EXPECT_EQ(orv::com::ModuleLockCount(), baseLocks) << "something leaked a lock"; }
    long baseLocks = 0;
};

TEST_F(ToolkitTest, ObjectsHoldTheModuleAndAnswerTheirComMap) {
    CComObject<CCounter>* obj = nullptr;
    ASSERT_EQ(CComObject<CCounter>::CreateInstance(&obj), S_OK);
    EXPECT_EQ(obj->m_dwRef.load(), 0) << "created with reference count 0";
    EXPECT_EQ(orv::com::ModuleLockCount(), baseLocks + 1);

    ICounter* counter = nullptr;
    ASSERT_EQ(obj->QueryInterface(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
    IUnknown* unk1 = nullptr;
    IUnknown* unk2 = nullptr;
    ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk1)), S_OK);
    IConnectionPointContainer* cpc = nullptr;
    ASSERT_EQ(counter->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)), S_OK);
    ASSERT_EQ(cpc->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk2)), S_OK);
    EXPECT_EQ(unk1, unk2) << "one identity whatever interface is asked";
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(counter->QueryInterface(IID_IUnrelated, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(counter->QueryInterface(IID_ICounter, nullptr), E_POINTER);

    EXPECT_EQ(counter->Release(), 3u);
    unk1->Release();
    unk2->Release();
    EXPECT_EQ(g_finalReleases, 0);
    EXPECT_EQ(cpc->Release(), 0u);
    EXPECT_EQ(g_finalReleases, 1);
}

TEST_F(ToolkitTest, FailedFinalConstructDestroysTheObject) {
    g_failConstruct = true;
    CComObject<CCounter>* obj = reinterpret_cast<CComObject<CCounter>*>(1);
    EXPECT_EQ(CComObject<CCounter>::CreateInstance(&obj), E_OUTOFMEMORY);
    EXPECT_EQ(obj, nullptr);
    ICounter* counter = nullptr;
    EXPECT_EQ(CCounter::CreateInstance(&counter), E_OUTOFMEMORY);
    EXPECT_EQ(counter, nullptr);
}

TEST_F(ToolkitTest, CachedClassFactoryHoldsTheModuleOnlyForClients) {
    BEGIN_OBJECT_MAP(map)
        OBJECT_ENTRY(CLSID_TestCounter, CCounter)
    END_OBJECT_MAP()
    {
        CComModule module;
        module.Init(map, nullptr);
        IClassFactory* cf = nullptr;
        EXPECT_EQ(module.GetClassObject(CLSID_TestCounter, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);
        EXPECT_EQ(module.GetLockCount(), baseLocks + 1) << "the client's factory reference holds the module";
        IClassFactory* cf2 = nullptr;
        EXPECT_EQ(module.GetClassObject(CLSID_TestCounter, IID_IClassFactory, reinterpret_cast<void**>(&cf2)), S_OK);
        EXPECT_EQ(cf, cf2) << "the factory is cached";
        cf2->Release();

        EXPECT_EQ(cf->CreateInstance(nullptr, IID_ICounter, nullptr), E_POINTER);
        ICounter* c = nullptr;
        ASSERT_EQ(cf->CreateInstance(nullptr, IID_ICounter, reinterpret_cast<void**>(&c)), S_OK);
        EXPECT_EQ(c->Increment(5), S_OK);
        c->Release();

        EXPECT_EQ(cf->LockServer(TRUE), S_OK);
        cf->Release();
        EXPECT_EQ(module.DllCanUnloadNow(), S_FALSE) << "LockServer(TRUE) keeps the module";
        EXPECT_EQ(cf->LockServer(FALSE), S_OK);  // the cache still holds the factory
        EXPECT_EQ(module.DllCanUnloadNow(), baseLocks == 0 ? S_OK : S_FALSE);

        void* p = nullptr;
        EXPECT_EQ(module.GetClassObject(kOther, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    }  // the module's end releases the cached factory
}

// A minimal outer object that aggregates a CCounter.
class COuter : public IUnrelated {
public:
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (iid == IID_IUnknown || iid == IID_IUnrelated) {
            *ppv = static_cast<IUnrelated*>(this);
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(iid, ppv) : E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ULONG(++refs); }
    STDMETHOD_(ULONG, Release)() override { return ULONG(--refs); }
    STDMETHOD(Nothing)() override { return S_OK; }
    long refs = 1;
    IUnknown* inner = nullptr;
};

TEST_F(ToolkitTest, AggregatedObjectDelegatesToItsOuterUnknown) {
    COuter outer;
    IClassFactory* cf = nullptr;
    {
        CComObject<CComClassFactory>* f = nullptr;
        ASSERT_EQ(CComObject<CComClassFactory>::CreateInstance(&f), S_OK);
        f->SetVoid(reinterpret_cast<void*>(&CCounter::_CreatorClass::CreateInstance));
        ASSERT_EQ(f->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);
    }
    void* p = nullptr;
    EXPECT_EQ(cf->CreateInstance(&outer, IID_ICounter, &p), CLASS_E_NOAGGREGATION)
        << "an aggregate is only reached through its inner IUnknown first";
    EXPECT_EQ(outer.refs, 1);
    cf->Release();
    ASSERT_EQ(CCounter::_CreatorClass::CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
    EXPECT_EQ(outer.refs, 1) << "the inner unknown does not count on the outer";

    ICounter* counter = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
    EXPECT_EQ(outer.refs, 2) << "interfaces of the inner object count on the outer";
    IUnrelated* back = nullptr;
    ASSERT_EQ(counter->QueryInterface(IID_IUnrelated, reinterpret_cast<void**>(&back)), S_OK)
        << "the inner object answers for the outer";
    EXPECT_EQ(back, static_cast<IUnrelated*>(&outer));
    back->Release();
    counter->Release();
    EXPECT_EQ(outer.refs, 1);
    EXPECT_EQ(outer.inner->Release(), 0u);
    EXPECT_EQ(g_finalReleases, 1);
}

TEST_F(ToolkitTest, ConnectionPointFiresSinksInAdviseOrder) {
    ICounter* counter = nullptr;
    ASSERT_EQ(CCounter::CreateInstance(&counter), S_OK);
    IConnectionPointContainer* cpc = nullptr;
    ASSERT_EQ(counter->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)), S_OK);
    IConnectionPoint* cp = nullptr;
    EXPECT_EQ(cpc->FindConnectionPoint(IID_IUnrelated, &cp), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(cp, nullptr);
    ASSERT_EQ(cpc->FindConnectionPoint(IID_ICounterEvents, &cp), S_OK);
    IID iid{};
    EXPECT_EQ(cp->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, IID_ICounterEvents);
    IConnectionPointContainer* back = nullptr;
    ASSERT_EQ(cp->GetConnectionPointContainer(&back), S_OK);
    EXPECT_EQ(back, cpc);
    back->Release();

    // Sinks 3, 1, 2 advised in that order are called in that order.
    ICounterEvents* sinks[4] = {nullptr, MakeCounterSink(1), MakeCounterSink(2), MakeCounterSink(3)};
    DWORD cookies[4] = {};
    ASSERT_EQ(cp->Advise(sinks[3], &cookies[3]), S_OK);
    ASSERT_EQ(cp->Advise(sinks[1], &cookies[1]), S_OK);
    ASSERT_EQ(cp->Advise(sinks[2], &cookies[2]), S_OK);
    EXPECT_NE(cookies[1], cookies[2]);
    EXPECT_NE(cookies[2], cookies[3]);
    DWORD extra = 99;
    EXPECT_EQ(cp->Advise(sinks[1], &extra), CONNECT_E_ADVISELIMIT) << "the point holds three sinks";
    EXPECT_EQ(extra, 0u);
    COuter notASink;
    EXPECT_EQ(cp->Advise(&notASink, &extra), CONNECT_E_CANNOTCONNECT);

    EXPECT_EQ(counter->Increment(2), S_OK);
    EXPECT_EQ(g_calls, (std::vector<std::pair<int, long>>{{3, 2}, {1, 2}, {2, 2}}));

    IEnumConnections* en = nullptr;
    ASSERT_EQ(cp->EnumConnections(&en), S_OK);
    CONNECTDATA cd[4] = {};
    ULONG fetched = 0;
    EXPECT_EQ(en->Next(4, cd, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    EXPECT_EQ(cd[0].dwCookie, cookies[3]);
    EXPECT_EQ(cd[2].dwCookie, cookies[2]);
    for (ULONG i = 0; i < fetched; ++i) cd[i].pUnk->Release();
    en->Release();

    // Unadvising keeps the order of the others; an unknown cookie is refused.
    EXPECT_EQ(cp->Unadvise(cookies[1]), S_OK);
    EXPECT_EQ(cp->Unadvise(cookies[1]), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(cp->Unadvise(12345), CONNECT_E_NOCONNECTION);
    DWORD again = 0;
    ASSERT_EQ(cp->Advise(sinks[1], &again), S_OK);
    EXPECT_NE(again, cookies[1]) << "cookies are not reused";
    g_calls.clear();
    EXPECT_EQ(counter->Increment(1), S_OK);
    EXPECT_EQ(g_calls, (std::vector<std::pair<int, long>>{{3, 3}, {2, 3}, {1, 3}}));

    IEnumConnectionPoints* points = nullptr;
    ASSERT_EQ(cpc->EnumConnectionPoints(&points), S_OK);
    IConnectionPoint* listed[2] = {};
    EXPECT_EQ(points->Next(2, listed, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(listed[0], cp);
    listed[0]->Release();
    points->Release();

    cp->Release();
    cpc->Release();
    EXPECT_EQ(counter->Release(), 0u) << "the points' references were the container's";
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(sinks[i]->Release(), 0u) << "the container released sink " << i;
}

}  // namespace
