// The COM runtime without the class store: apartments, class objects registered by the
// process, the running-object table and OleRun.
#include <gtest/gtest.h>

#include <thread>

#include "com/comruntime.h"
#include "com/comtoolkit.h"

namespace {
struct IPing : IUnknown {
    STDMETHOD(Ping)(long* count) PURE;
};
}  // namespace
ORV_DECLARE_IID(IPing, "5D3C2B1A-0F9E-4D8C-B7A6-958473625101");
ORV_DEFINE_GUID(CLSID_Ping, "5D3C2B1A-0F9E-4D8C-B7A6-958473625110");
ORV_DEFINE_GUID(CLSID_Unknown, "5D3C2B1A-0F9E-4D8C-B7A6-958473625111");

namespace {

int g_runs = 0;
HRESULT g_runResult = S_OK;

class CPing : public CComObjectRootEx<CComMultiThreadModel>,
              public CComCoClass<CPing, &CLSID_Ping>,
              public IPing {
public:
    DECLARE_NO_REGISTRY()
    BEGIN_COM_MAP(CPing)
        COM_INTERFACE_ENTRY(IPing)
    END_COM_MAP()
    STDMETHOD(Ping)(long* count) override {
        *count = ++m_count;
        return S_OK;
    }
    long m_count = 0;
};

class CRunnablePing : public CPing, public IRunnableObject {
public:
    BEGIN_COM_MAP(CRunnablePing)
        COM_INTERFACE_ENTRY(IPing)
        COM_INTERFACE_ENTRY(IRunnableObject)
    END_COM_MAP()
    STDMETHOD(GetRunningClass)(LPCLSID) override { return E_NOTIMPL; }
    STDMETHOD(Run)(LPBINDCTX) override {
        ++g_runs;
        return g_runResult;
    }
    STDMETHOD_(BOOL, IsRunning)() override { return g_runs > 0; }
    STDMETHOD(LockRunning)(BOOL, BOOL) override { return S_OK; }
    STDMETHOD(SetContainedObject)(BOOL) override { return S_OK; }
};

// Balances this thread's initialisation whatever the test does.
struct ComInit {
    explicit ComInit(DWORD model = COINIT_APARTMENTTHREADED) : hr(CoInitializeEx(nullptr, model)) {}
    ~ComInit() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
    HRESULT hr;
};

TEST(ComRuntime, InitialisationCountsPerThreadAndKeepsItsModel) {
    {
        ComInit first;
        ASSERT_EQ(first.hr, S_OK);
        ComInit second;
        EXPECT_EQ(second.hr, S_FALSE) << "already initialised on this thread";
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
        OleUninitialize();

        // Another thread has its own state.
        HRESULT other = E_FAIL, otherAgain = E_FAIL;
        std::thread t([&] {
            other = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            otherAgain = CoInitialize(nullptr);
            CoUninitialize();
        });
        t.join();
        EXPECT_EQ(other, S_OK);
        EXPECT_EQ(otherAgain, RPC_E_CHANGED_MODE);
    }
    // Fully uninitialised again: a new model may be chosen.
    ComInit mta(COINIT_MULTITHREADED);
    EXPECT_EQ(mta.hr, S_OK);
}

TEST(ComRuntime, ActivationNeedsAnInitialisedThreadOrAMultithreadedApartment) {
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_Unknown, nullptr, CLSCTX_ALL, IID_IUnknown, &p), CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);
    ComInit mta(COINIT_MULTITHREADED);
    HRESULT fromOtherThread = S_OK;
    std::thread t([&] {
        void* q = nullptr;
        fromOtherThread = CoCreateInstance(CLSID_Unknown, nullptr, CLSCTX_ALL, IID_IUnknown, &q);
    });
    t.join();
    EXPECT_EQ(fromOtherThread, REGDB_E_CLASSNOTREG) << "the multithreaded apartment serves every thread";
}

TEST(ComRuntime, RegisteredClassObjectsServeActivationInThisProcess) {
    ComInit init;
    CComObject<CComClassFactory>* factory = nullptr;
    ASSERT_EQ(CComObject<CComClassFactory>::CreateInstance(&factory), S_OK);
    factory->SetVoid(reinterpret_cast<void*>(&CPing::_CreatorClass::CreateInstance));
    factory->AddRef();

    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_Ping, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED,
                                    &cookie),
              S_OK);
    IPing* ping = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_Ping, nullptr, CLSCTX_ALL, IID_IPing, reinterpret_cast<void**>(&ping)),
              REGDB_E_CLASSNOTREG)
        << "suspended until resumed";
    EXPECT_EQ(CoResumeClassObjects(), S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_Ping, nullptr, CLSCTX_INPROC_SERVER, IID_IPing, reinterpret_cast<void**>(&ping)),
              REGDB_E_CLASSNOTREG)
        << "registered for another context";
    ASSERT_EQ(CoCreateInstance(CLSID_Ping, nullptr, CLSCTX_ALL, IID_IPing, reinterpret_cast<void**>(&ping)), S_OK);
    long n = 0;
    EXPECT_EQ(ping->Ping(&n), S_OK);
    EXPECT_EQ(n, 1);
    ping->Release();
    IPing* second = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Ping, nullptr, CLSCTX_LOCAL_SERVER, IID_IPing, reinterpret_cast<void**>(&second)),
              S_OK)
        << "multiple use";
    second->Release();

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_Ping, nullptr, CLSCTX_ALL, IID_IPing, reinterpret_cast<void**>(&ping)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(factory->Release(), 0u) << "revoking released the runtime's reference";

    // A single-use class object serves one activation.
    ASSERT_EQ(CComObject<CComClassFactory>::CreateInstance(&factory), S_OK);
    factory->SetVoid(reinterpret_cast<void*>(&CPing::_CreatorClass::CreateInstance));
    ASSERT_EQ(CoRegisterClassObject(CLSID_Ping, factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_Ping, nullptr, CLSCTX_ALL, IID_IPing, reinterpret_cast<void**>(&ping)), S_OK);
    ping->Release();
    EXPECT_EQ(CoCreateInstance(CLSID_Ping, nullptr, CLSCTX_ALL, IID_IPing, reinterpret_cast<void**>(&ping)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
}

TEST(ComRuntime, RunningObjectTableByClass) {
    ComInit init;
    IUnknown* found = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(GetActiveObject(CLSID_Ping, nullptr, &found), MK_E_UNAVAILABLE);
    EXPECT_EQ(found, nullptr);

    IPing* a = nullptr;
    IPing* b = nullptr;
    ASSERT_EQ(CPing::CreateInstance(&a), S_OK);
    ASSERT_EQ(CPing::CreateInstance(&b), S_OK);
    DWORD ra = 0, rb = 0;
    ASSERT_EQ(RegisterActiveObject(a, CLSID_Ping, ACTIVEOBJECT_STRONG, &ra), S_OK);
    EXPECT_EQ(RegisterActiveObject(b, CLSID_Ping, ACTIVEOBJECT_WEAK, &rb), MK_S_MONIKERALREADYREGISTERED);
    EXPECT_EQ(a->AddRef(), 3u) << "strong registration holds a reference";
    a->Release();
    EXPECT_EQ(b->AddRef(), 2u) << "weak registration holds none";
    b->Release();

    ASSERT_EQ(GetActiveObject(CLSID_Ping, nullptr, &found), S_OK);
    EXPECT_EQ(found, static_cast<IUnknown*>(a)) << "the earliest registration answers";
    found->Release();
    EXPECT_EQ(RevokeActiveObject(ra, nullptr), S_OK);
    EXPECT_EQ(RevokeActiveObject(ra, nullptr), E_INVALIDARG);
    ASSERT_EQ(GetActiveObject(CLSID_Ping, nullptr, &found), S_OK);
    EXPECT_EQ(found, static_cast<IUnknown*>(b));
    found->Release();
    EXPECT_EQ(RevokeActiveObject(rb, nullptr), S_OK);
    EXPECT_EQ(GetActiveObject(CLSID_Ping, nullptr, &found), MK_E_UNAVAILABLE);
    EXPECT_EQ(a->Release(), 0u);
    EXPECT_EQ(b->Release(), 0u);
}

TEST(ComRuntime, OleRunRunsRunnableObjectsOnly) {
    g_runs = 0;
    IPing* plain = nullptr;
    ASSERT_EQ(CPing::CreateInstance(&plain), S_OK);
    EXPECT_EQ(OleRun(plain), S_OK);
    EXPECT_EQ(g_runs, 0);
    plain->Release();

    CComObject<CRunnablePing>* runnable = nullptr;
    ASSERT_EQ(CComObject<CRunnablePing>::CreateInstance(&runnable), S_OK);
    runnable->AddRef();
    EXPECT_EQ(OleRun(runnable->GetUnknown()), S_OK);
    EXPECT_EQ(g_runs, 1);
    g_runResult = E_ABORT;
    EXPECT_EQ(OleRun(runnable->GetUnknown()), E_ABORT) << "the object's answer is passed on";
    g_runResult = S_OK;
    runnable->Release();
    EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
}

}  // namespace
