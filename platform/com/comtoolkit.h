// The toolkit for writing COM classes, compiled into each module.
//
// Everything here is header-only on purpose: each module (shared library or program) gets
// its own copy, so its lock count, object map and class factories are its own, as a
// module's COM state must be.
//
// A class:
//
//   class CWidget : public CComObjectRootEx<CComSingleThreadModel>,
//                   public CComCoClass<CWidget, &CLSID_Widget>,
//                   public IDispatchImpl<IWidget, &IID_IWidget, &LIBID_WidgetLib>,   // comdisp.h
//                   public ISupportErrorInfoImpl<&IID_IWidget> {                      // errorreport.h
//   public:
//       DECLARE_REGISTRY_DATA(kWidgetRegistry)          // registrar.h rows
//       BEGIN_COM_MAP(CWidget)
//           COM_INTERFACE_ENTRY(IWidget)                  // the first entry is the identity
//           COM_INTERFACE_ENTRY(IDispatch)
//           COM_INTERFACE_ENTRY(ISupportErrorInfo)
//       END_COM_MAP()
//       ...
//   };
//
// Objects are created through CComObject<T> (reference count starts at 0; the object holds
// the module's lock count up while it exists), CComAggObject<T> when aggregated, or by the
// class factory that CComCoClass declares (CComClassFactory, cached by the object map; a
// client's reference to it and IClassFactory::LockServer(TRUE) also hold the module).
// FinalConstruct runs after construction (a failure destroys the object and is returned);
// FinalRelease runs before destruction.
//
// A module:
//
//   CComModule _Module;
//   BEGIN_OBJECT_MAP(ObjectMap)
//       OBJECT_ENTRY(CLSID_Widget, CWidget)
//   END_OBJECT_MAP()
//   // at module start: _Module.Init(ObjectMap, nullptr, &LIBID_WidgetLib);
//   ORV_COM_MODULE_EXPORTS(_Module)   // module/comexports.h: DllGetClassObject,
//                                      // DllCanUnloadNow, DllRegisterServer, DllUnregisterServer
//
// DllCanUnloadNow answers S_OK only when the module's lock count is 0 (no objects, no
// locks, no class factory held by a client). The module's Term (run by the CComModule's
// destructor at unload at the latest) releases the cached class factories.
#pragma once

#include <atomic>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <new>

#include "com/classfactory.h"
#include "com/comruntime.h"
#include "com/registrar.h"

// ---- per-module state ---------------------------------------------------------------------

namespace orv::com {

struct ModuleState {
    std::atomic<long> lockCount{0};
    std::mutex mapLock;
};
// One per module: the toolkit is compiled with hidden visibility into each module.
inline ModuleState g_moduleState;

inline long ModuleLock() { return ++g_moduleState.lockCount; }
inline long ModuleUnlock() { return --g_moduleState.lockCount; }
inline long ModuleLockCount() { return g_moduleState.lockCount.load(); }

// One row of a COM map: an interface id and how to reach that interface from the object.
struct ComMapEntry {
    const IID* piid;
    IUnknown* (*get)(void* pThis);
};

// QueryInterface over a COM map; the first row is the object's identity (IID_IUnknown).
inline HRESULT QueryFromMap(void* pThis, const ComMapEntry* entries, REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!entries || !entries[0].piid) return E_NOINTERFACE;
    IUnknown* found = nullptr;
    if (iid == IID_IUnknown) {
        found = entries[0].get(pThis);
    } else {
        for (const ComMapEntry* e = entries; e->piid; ++e) {
            if (*e->piid == iid) {
                found = e->get(pThis);
                break;
            }
        }
    }
    if (!found) return E_NOINTERFACE;
    found->AddRef();
    *ppv = found;
    return S_OK;
}

typedef HRESULT (*CreatorFunc)(void* pv, REFIID riid, void** ppv);

// One class of a module's object map.
struct ObjectMapEntry {
    const CLSID* pclsid;
    HRESULT (*pfnUpdateRegistry)(BOOL bRegister);
    CreatorFunc pfnGetClassObject;  // makes the class factory; pv = pfnCreateInstance
    CreatorFunc pfnCreateInstance;  // makes an instance; pv = outer unknown or null
    IUnknown* pCF;                  // the cached class factory
    const wchar_t* (*pfnGetObjectDescription)();
    void (*pfnObjectMain)(bool bStarting);
};

}  // namespace orv::com

// ---- thread models and the object root ----------------------------------------------------

class CComSingleThreadModel {
public:
    struct CriticalSection {
        void Lock() {}
        void Unlock() {}
    };
};

class CComMultiThreadModel {
public:
    struct CriticalSection {
        void Lock() { m.lock(); }
        void Unlock() { m.unlock(); }
        std::recursive_mutex m;
    };
};

typedef CComSingleThreadModel CComObjectThreadModel;

class CComObjectRootBase {
public:
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}
    void SetVoid(void*) {}
    void InternalFinalConstructAddRef() {}
    void InternalFinalConstructRelease() {}
    static void ObjectMain(bool) {}

    ULONG OuterAddRef() { return m_pOuterUnknown->AddRef(); }
    ULONG OuterRelease() { return m_pOuterUnknown->Release(); }
    HRESULT OuterQueryInterface(REFIID iid, void** ppv) { return m_pOuterUnknown->QueryInterface(iid, ppv); }

    std::atomic<long> m_dwRef{0};
    IUnknown* m_pOuterUnknown = nullptr;  // the controlling unknown of an aggregated object
};

template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
public:
    typedef ThreadModel _ThreadModel;
    ULONG InternalAddRef() { return ULONG(++m_dwRef); }
    ULONG InternalRelease() { return ULONG(--m_dwRef); }
    void Lock() { m_critsec.Lock(); }
    void Unlock() { m_critsec.Unlock(); }

private:
    typename ThreadModel::CriticalSection m_critsec;
};

typedef CComObjectRootEx<CComObjectThreadModel> CComObjectRoot;

// Keeps the object alive while FinalConstruct hands out and releases references to itself.
#define DECLARE_PROTECT_FINAL_CONSTRUCT()                            \
    void InternalFinalConstructAddRef() { this->InternalAddRef(); } \
    void InternalFinalConstructRelease() { this->InternalRelease(); }

// ---- COM map ------------------------------------------------------------------------------

#define BEGIN_COM_MAP(x)                                                                         \
public:                                                                                          \
    typedef x _ComMapClass;                                                                      \
    IUnknown* GetUnknown() { return _GetEntries()[0].get(this); }                                \
    IUnknown* _GetRawUnknown() { return _GetEntries()[0].get(this); }                            \
    HRESULT _InternalQueryInterface(REFIID iid, void** ppvObject) {                              \
        return ::orv::com::QueryFromMap(static_cast<void*>(this), _GetEntries(), iid, ppvObject); \
    }                                                                                            \
    static const ::orv::com::ComMapEntry* _GetEntries() {                                        \
        static const ::orv::com::ComMapEntry _entries[] = {

// The interface I of the class.
#define COM_INTERFACE_ENTRY(I)                                                \
    {&__uuidof(I), [](void* p) -> IUnknown* {                                 \
         return static_cast<I*>(static_cast<_ComMapClass*>(p));               \
     }},
// The interface I answered for another interface id (e.g. a dispinterface id of IDispatch).
#define COM_INTERFACE_ENTRY_IID(iid, I)                                       \
    {&(iid), [](void* p) -> IUnknown* {                                       \
         return static_cast<I*>(static_cast<_ComMapClass*>(p));               \
     }},
// I reached through the base I2 where the class has I more than once (e.g. IDispatch).
#define COM_INTERFACE_ENTRY2(I, I2)                                           \
    {&__uuidof(I), [](void* p) -> IUnknown* {                                 \
         return static_cast<I*>(static_cast<I2*>(static_cast<_ComMapClass*>(p))); \
     }},
#define COM_INTERFACE_ENTRY2_IID(iid, I, I2)                                  \
    {&(iid), [](void* p) -> IUnknown* {                                       \
         return static_cast<I*>(static_cast<I2*>(static_cast<_ComMapClass*>(p))); \
     }},

// Also declares the IUnknown members once more in the class, so that calls to them from
// inside the class are not ambiguous; CComObject and its kin implement them.
#define END_COM_MAP()                                                            \
    {nullptr, nullptr}};                                                         \
    return _entries;                                                             \
    }                                                                            \
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override = 0;        \
    STDMETHOD_(ULONG, AddRef)() override = 0;                                    \
    STDMETHOD_(ULONG, Release)() override = 0;                                   \
    template <typename Q>                                                        \
    HRESULT QueryInterface(Q** pp) {                                             \
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));        \
    }

// ---- object wrappers ----------------------------------------------------------------------

// A reference-counted object of class Base that holds the module lock while it exists.
template <class Base>
class CComObject : public Base {
public:
    typedef Base _BaseClass;
    explicit CComObject(void* = nullptr) { ::orv::com::ModuleLock(); }
    virtual ~CComObject() {
        this->m_dwRef = 1L << 30;  // guards against a second destruction from FinalRelease
        this->FinalRelease();
        ::orv::com::ModuleUnlock();
    }
    STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override {
        ULONG l = this->InternalRelease();
        if (l == 0) delete this;
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override {
        return this->_InternalQueryInterface(iid, ppvObject);
    }
    template <typename Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

    // Creates an object with reference count 0 after a successful FinalConstruct.
    static HRESULT CreateInstance(CComObject<Base>** pp) {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        auto* p = new (std::nothrow) CComObject<Base>();
        if (!p) return E_OUTOFMEMORY;
        p->SetVoid(nullptr);
        p->InternalFinalConstructAddRef();
        HRESULT hr = p->FinalConstruct();
        p->InternalFinalConstructRelease();
        if (FAILED(hr)) {
            delete p;
            return hr;
        }
        *pp = p;
        return S_OK;
    }
};

// Like CComObject, but the module is held only while a client holds a reference beyond the
// cache's own one (class factories kept by the object map).
template <class Base>
class CComObjectCached : public Base {
public:
    typedef Base _BaseClass;
    explicit CComObjectCached(void* = nullptr) {}
    virtual ~CComObjectCached() {
        this->m_dwRef = 1L << 30;
        this->FinalRelease();
    }
    STDMETHOD_(ULONG, AddRef)() override {
        ULONG l = this->InternalAddRef();
        if (l == 2) ::orv::com::ModuleLock();
        return l;
    }
    STDMETHOD_(ULONG, Release)() override {
        ULONG l = this->InternalRelease();
        if (l == 0)
            delete this;
        else if (l == 1)
            ::orv::com::ModuleUnlock();
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override {
        return this->_InternalQueryInterface(iid, ppvObject);
    }
};

// A reference-counted object that does not hold the module.
template <class Base>
class CComObjectNoLock : public Base {
public:
    typedef Base _BaseClass;
    explicit CComObjectNoLock(void* = nullptr) {}
    virtual ~CComObjectNoLock() {
        this->m_dwRef = 1L << 30;
        this->FinalRelease();
    }
    STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override {
        ULONG l = this->InternalRelease();
        if (l == 0) delete this;
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override {
        return this->_InternalQueryInterface(iid, ppvObject);
    }
};

// The inner object of an aggregate: its IUnknown members go to the controlling unknown.
template <class Base>
class CComContainedObject : public Base {
public:
    typedef Base _BaseClass;
    explicit CComContainedObject(void* pv) { this->m_pOuterUnknown = static_cast<IUnknown*>(pv); }
    STDMETHOD_(ULONG, AddRef)() override { return this->OuterAddRef(); }
    STDMETHOD_(ULONG, Release)() override { return this->OuterRelease(); }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override {
        return this->OuterQueryInterface(iid, ppvObject);
    }
    IUnknown* GetControllingUnknown() { return this->m_pOuterUnknown; }
};

// An aggregated object: the non-delegating IUnknown the outer object holds, with the
// class itself inside. Holds the module lock while it exists.
template <class Contained>
class CComAggObject : public IUnknown, public CComObjectRootEx<typename Contained::_ThreadModel> {
public:
    explicit CComAggObject(void* pv) : m_contained(pv) { ::orv::com::ModuleLock(); }
    virtual ~CComAggObject() {
        this->m_dwRef = 1L << 30;
        m_contained.FinalRelease();
        ::orv::com::ModuleUnlock();
    }
    HRESULT FinalConstruct() { return m_contained.FinalConstruct(); }
    void FinalRelease() {}
    void InternalFinalConstructAddRef() { m_contained.InternalFinalConstructAddRef(); }
    void InternalFinalConstructRelease() { m_contained.InternalFinalConstructRelease(); }
    STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override {
        ULONG l = this->InternalRelease();
        if (l == 0) delete this;
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        if (iid == IID_IUnknown) {
            *ppvObject = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_contained._InternalQueryInterface(iid, ppvObject);
    }

    CComContainedObject<Contained> m_contained;
};

// ---- creators -----------------------------------------------------------------------------

// Makes a T (CComObject<X> or CComAggObject<X>), runs FinalConstruct and asks it for riid.
template <class T>
class CComCreator {
public:
    static HRESULT CreateInstance(void* pv, REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        T* p = new (std::nothrow) T(pv);
        if (!p) return E_OUTOFMEMORY;
        p->SetVoid(pv);
        p->InternalFinalConstructAddRef();
        HRESULT hr = p->FinalConstruct();
        p->InternalFinalConstructRelease();
        if (SUCCEEDED(hr)) hr = p->QueryInterface(riid, ppv);
        if (FAILED(hr)) delete p;
        return hr;
    }
};

// First creator without an outer unknown, second with one.
template <class Plain, class Aggregated>
class CComCreator2 {
public:
    static HRESULT CreateInstance(void* pv, REFIID riid, void** ppv) {
        return pv == nullptr ? Plain::CreateInstance(nullptr, riid, ppv) : Aggregated::CreateInstance(pv, riid, ppv);
    }
};

template <HRESULT hr>
class CComFailCreator {
public:
    static HRESULT CreateInstance(void*, REFIID, void** ppv) {
        if (ppv) *ppv = nullptr;
        return hr;
    }
};

#define DECLARE_AGGREGATABLE(x) \
    typedef CComCreator2<CComCreator<CComObject<x>>, CComCreator<CComAggObject<x>>> _CreatorClass;
#define DECLARE_NOT_AGGREGATABLE(x) \
    typedef CComCreator2<CComCreator<CComObject<x>>, CComFailCreator<CLASS_E_NOAGGREGATION>> _CreatorClass;

// ---- class factory ------------------------------------------------------------------------

class CComClassFactory : public IClassFactory, public CComObjectRootEx<CComMultiThreadModel> {
public:
    BEGIN_COM_MAP(CComClassFactory)
        COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    virtual ~CComClassFactory() = default;

    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObj) override {
        if (!ppvObj) return E_POINTER;
        *ppvObj = nullptr;
        if (pUnkOuter && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
        if (!m_pfnCreateInstance) return E_UNEXPECTED;
        return m_pfnCreateInstance(pUnkOuter, riid, ppvObj);
    }
    STDMETHOD(LockServer)(BOOL fLock) override {
        if (fLock)
            ::orv::com::ModuleLock();
        else
            ::orv::com::ModuleUnlock();
        return S_OK;
    }
    void SetVoid(void* pv) { m_pfnCreateInstance = reinterpret_cast<::orv::com::CreatorFunc>(pv); }

    ::orv::com::CreatorFunc m_pfnCreateInstance = nullptr;
};

#define DECLARE_CLASSFACTORY_EX(cf) typedef CComCreator<CComObjectCached<cf>> _ClassFactoryCreatorClass;
#define DECLARE_CLASSFACTORY() DECLARE_CLASSFACTORY_EX(CComClassFactory)

// ---- registration -------------------------------------------------------------------------

// The class's registration rows (registrar.h), applied with this module's path.
#define DECLARE_REGISTRY_DATA(table)                                                            \
    static HRESULT UpdateRegistry(BOOL bRegister) {                                             \
        return ::orv::com::UpdateRegistryFromData(                                              \
            table, std::size(table),                                                            \
            ::orv::com::ModulePathOf(reinterpret_cast<const void*>(&::orv::com::ModuleLockCount)), \
            bRegister);                                                                         \
    }
#define DECLARE_NO_REGISTRY() \
    static HRESULT UpdateRegistry(BOOL) { return S_OK; }

// ---- co-class -----------------------------------------------------------------------------

// The creatable-class part of a class: its CLSID, its class factory, aggregation, and
// Error() for rich error information with this class as the source.
template <class T, const CLSID* pclsid>
class CComCoClass {
public:
    DECLARE_CLASSFACTORY()
    DECLARE_AGGREGATABLE(T)

    static const CLSID& GetObjectCLSID() { return *pclsid; }
    static const wchar_t* GetObjectDescription() { return nullptr; }

    // AtlReportError (errorreport.h) with this class's id.
    static HRESULT Error(LPCOLESTR lpszDesc, const IID& iid = GUID_NULL, HRESULT hRes = 0) {
        return AtlReportError(T::GetObjectCLSID(), lpszDesc, iid, hRes);
    }
    static HRESULT Error(LPCOLESTR lpszDesc, HRESULT hRes) {
        return AtlReportError(T::GetObjectCLSID(), lpszDesc, GUID_NULL, hRes);
    }
    static HRESULT Error(UINT nID, const IID& iid = GUID_NULL, HRESULT hRes = 0) {
        return AtlReportError(T::GetObjectCLSID(), nID, iid, hRes);
    }

    template <class Q>
    static HRESULT CreateInstance(IUnknown* punkOuter, Q** pp) {
        return T::_CreatorClass::CreateInstance(punkOuter, __uuidof(Q), reinterpret_cast<void**>(pp));
    }
    template <class Q>
    static HRESULT CreateInstance(Q** pp) {
        return T::_CreatorClass::CreateInstance(nullptr, __uuidof(Q), reinterpret_cast<void**>(pp));
    }
};

// ---- object map and module ----------------------------------------------------------------

#define BEGIN_OBJECT_MAP(x) static ::orv::com::ObjectMapEntry x[] = {
#define OBJECT_ENTRY(clsid, class)                                                             \
    {&(clsid), &class ::UpdateRegistry, &class ::_ClassFactoryCreatorClass::CreateInstance,    \
     &class ::_CreatorClass::CreateInstance, nullptr, &class ::GetObjectDescription, &class ::ObjectMain},
// A class that is registered but not creatable through the module's class factory.
#define OBJECT_ENTRY_NON_CREATEABLE(clsid, class) \
    {&(clsid), &class ::UpdateRegistry, nullptr, nullptr, nullptr, nullptr, &class ::ObjectMain},
#define END_OBJECT_MAP() {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}};

class CComModule {
public:
    CComModule() = default;
    CComModule(const CComModule&) = delete;
    CComModule& operator=(const CComModule&) = delete;
    ~CComModule() { Term(); }

    // Takes the object map (null-terminated) and the type library id; every entry is told
    // that the module starts.
    HRESULT Init(::orv::com::ObjectMapEntry* p, HINSTANCE h, const GUID* plibid = nullptr) {
        m_pObjMap = p;
        m_hInst = h;
        m_plibid = plibid;
        for (auto* e = m_pObjMap; e && e->pclsid; ++e)
            if (e->pfnObjectMain) e->pfnObjectMain(true);
        return S_OK;
    }
    // Releases the cached class factories and tells every entry that the module ends.
    void Term() {
        for (auto* e = m_pObjMap; e && e->pclsid; ++e) {
            IUnknown* cf = nullptr;
            {
                std::lock_guard<std::mutex> lock(::orv::com::g_moduleState.mapLock);
                cf = e->pCF;
                e->pCF = nullptr;
            }
            if (cf) cf->Release();
            if (e->pfnObjectMain) e->pfnObjectMain(false);
        }
        m_pObjMap = nullptr;
    }

    LONG Lock() { return LONG(::orv::com::ModuleLock()); }
    LONG Unlock() { return LONG(::orv::com::ModuleUnlock()); }
    LONG GetLockCount() { return LONG(::orv::com::ModuleLockCount()); }
    HINSTANCE GetModuleInstance() { return m_hInst; }
    HINSTANCE GetResourceInstance() { return m_hInst; }
    const GUID* GetTypeLibId() { return m_plibid; }

    // The class factory of a class of the map (made once and cached);
    // CLASS_E_CLASSNOTAVAILABLE for other classes.
    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        for (auto* e = m_pObjMap; e && e->pclsid; ++e) {
            if (*e->pclsid != rclsid || !e->pfnGetClassObject) continue;
            std::lock_guard<std::mutex> lock(::orv::com::g_moduleState.mapLock);
            if (!e->pCF) {
                HRESULT hr = e->pfnGetClassObject(reinterpret_cast<void*>(e->pfnCreateInstance), IID_IUnknown,
                                                  reinterpret_cast<void**>(&e->pCF));
                if (FAILED(hr)) return hr;
            }
            return e->pCF->QueryInterface(riid, ppv);
        }
        return CLASS_E_CLASSNOTAVAILABLE;
    }

    // Applies the registration rows of every class of the map (or of one class). The type
    // library needs no registration here: its id is written by the rows themselves.
    HRESULT RegisterServer(BOOL = FALSE, const CLSID* pCLSID = nullptr) { return Update(TRUE, pCLSID); }
    HRESULT UnregisterServer(BOOL = FALSE, const CLSID* pCLSID = nullptr) { return Update(FALSE, pCLSID); }

    HRESULT DllCanUnloadNow() { return GetLockCount() == 0 ? S_OK : S_FALSE; }

    ::orv::com::ObjectMapEntry* m_pObjMap = nullptr;
    HINSTANCE m_hInst = nullptr;
    const GUID* m_plibid = nullptr;

private:
    HRESULT Update(BOOL bRegister, const CLSID* pCLSID) {
        for (auto* e = m_pObjMap; e && e->pclsid; ++e) {
            if (pCLSID && *pCLSID != *e->pclsid) continue;
            HRESULT hr = e->pfnUpdateRegistry ? e->pfnUpdateRegistry(bRegister) : S_OK;
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }
};

// Rich error reporting (AtlReportError, ISupportErrorInfoImpl) completes the toolkit.
#include "com/errorreport.h"
