#include "com/comruntime.h"

#include <dlfcn.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/resources.h"
#include "base/textconv.h"
#include "com/classstore.h"
#include "com/remote.h"

namespace {

// ---- apartments ---------------------------------------------------------------------------

struct ThreadInit {
    int count = 0;
    DWORD model = 0;
};
thread_local ThreadInit t_init;
std::atomic<int> g_initCount{0};  // successful initialisations not yet undone, all threads
std::atomic<int> g_mtaCount{0};   // of those, the multithreaded ones

bool ActivationAllowed() { return t_init.count > 0 || g_mtaCount.load() > 0; }

// ---- loaded in-process servers ------------------------------------------------------------

struct LoadedServer {
    void* handle = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
};

std::recursive_mutex& ServersLock() {
    static std::recursive_mutex m;
    return m;
}
std::map<std::string, LoadedServer>& Servers() {
    static std::map<std::string, LoadedServer> s;
    return s;
}

HRESULT LoadServer(const std::string& path, LoadedServer& out) {
    auto& servers = Servers();
    auto it = servers.find(path);
    if (it != servers.end()) {
        out = it->second;
        return S_OK;
    }
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return CO_E_DLLNOTFOUND;
    LoadedServer s;
    s.handle = h;
    s.getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(h, "DllGetClassObject"));
    s.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(dlsym(h, "DllCanUnloadNow"));
    if (!s.getClassObject) {
        dlclose(h);
        return CO_E_ERRORINDLL;
    }
    servers.emplace(path, s);
    out = s;
    return S_OK;
}

// ---- class objects registered by this process ---------------------------------------------

struct RegisteredClass {
    CLSID clsid;
    IUnknown* object;
    DWORD context;
    DWORD flags;
    bool suspended;
    bool used;  // a single-use class object serves one activation
};
std::mutex g_classLock;
std::map<DWORD, RegisteredClass> g_classes;
DWORD g_nextClassCookie = 1;
std::atomic<ULONG> g_serverProcessRefs{0};

// Finds a registered class object for the context and takes a reference to it.
IUnknown* FindRegisteredClass(REFCLSID clsid, DWORD context) {
    std::lock_guard<std::mutex> lock(g_classLock);
    for (auto& [cookie, c] : g_classes) {
        if (c.clsid != clsid || !(c.context & context) || c.suspended) continue;
        if (c.used) continue;
        if ((c.flags & ~DWORD(REGCLS_SUSPENDED)) == REGCLS_SINGLEUSE) c.used = true;
        c.object->AddRef();
        return c.object;
    }
    return nullptr;
}

}  // namespace

// ---- initialisation -----------------------------------------------------------------------

HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit) {
    const DWORD model = (dwCoInit & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
    if (t_init.count > 0) {
        if (t_init.model != model) return RPC_E_CHANGED_MODE;
        ++t_init.count;
        ++g_initCount;
        return S_FALSE;
    }
    t_init.count = 1;
    t_init.model = model;
    ++g_initCount;
    if (model == COINIT_MULTITHREADED) ++g_mtaCount;
    return S_OK;
}

HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
    if (t_init.count <= 0) return;
    if (--t_init.count == 0 && t_init.model == COINIT_MULTITHREADED) --g_mtaCount;
    if (--g_initCount == 0) CoFreeUnusedLibraries();
}

HRESULT OleInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }
void OleUninitialize() { CoUninitialize(); }

// ---- activation ---------------------------------------------------------------------------

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    if (!ActivationAllowed()) return CO_E_NOTINITIALIZED;
    if (IUnknown* registered = FindRegisteredClass(rclsid, dwClsContext)) {
        HRESULT hr = registered->QueryInterface(riid, ppv);
        registered->Release();
        return hr;
    }
    if (!(dwClsContext & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_HANDLER))) return E_INVALIDARG;
    std::wstring path;
    const orv::com::detail::ServerKind kind = orv::com::detail::FindServer(rclsid, path);
    if (kind == orv::com::detail::ServerKind::LocalOnly && (dwClsContext & CLSCTX_LOCAL_SERVER))
        return orv::com::remote::LocalServerClassObject(rclsid, path, riid, ppv);
    if (kind != orv::com::detail::ServerKind::Inproc || !(dwClsContext & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    std::lock_guard<std::recursive_mutex> lock(ServersLock());
    LoadedServer server;
    HRESULT hr = LoadServer(orv::WideToUtf8(path), server);
    if (FAILED(hr)) return hr;
    // Held under the lock: the class object it returns keeps the server locked, so an
    // unload cannot slip in between.
    return server.getClassObject(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    if (pUnkOuter && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    return hr;
}

void CoFreeUnusedLibrariesEx(DWORD, DWORD) {
    std::lock_guard<std::recursive_mutex> lock(ServersLock());
    auto& servers = Servers();
    for (auto it = servers.begin(); it != servers.end();) {
        if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
            dlclose(it->second.handle);
            orv::ForgetModuleResources();
            it = servers.erase(it);
        } else {
            ++it;
        }
    }
}

void CoFreeUnusedLibraries() { CoFreeUnusedLibrariesEx(0, 0); }

bool orv::com::IsServerLoaded(const char* path) {
    std::lock_guard<std::recursive_mutex> lock(ServersLock());
    return Servers().count(path) != 0;
}

// ---- class objects of this process --------------------------------------------------------

HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags,
                              LPDWORD lpdwRegister) {
    if (!pUnk || !lpdwRegister) return E_INVALIDARG;
    *lpdwRegister = 0;
    if (!ActivationAllowed()) return CO_E_NOTINITIALIZED;
    pUnk->AddRef();
    {
        std::lock_guard<std::mutex> lock(g_classLock);
        const DWORD cookie = g_nextClassCookie++;
        g_classes[cookie] =
            RegisteredClass{rclsid, pUnk, dwClsContext, flags, (flags & REGCLS_SUSPENDED) != 0, false};
        *lpdwRegister = cookie;
    }
    if ((dwClsContext & CLSCTX_LOCAL_SERVER) && !(flags & REGCLS_SUSPENDED))
        orv::com::remote::PublishClass(rclsid);
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
    IUnknown* object = nullptr;
    CLSID revoked = CLSID_NULL;
    {
        std::lock_guard<std::mutex> lock(g_classLock);
        auto it = g_classes.find(dwRegister);
        if (it == g_classes.end()) return CO_E_OBJNOTREG;
        object = it->second.object;
        if (it->second.context & CLSCTX_LOCAL_SERVER) revoked = it->second.clsid;
        g_classes.erase(it);
    }
    if (revoked != CLSID_NULL) orv::com::remote::UnpublishClass(revoked);
    object->Release();
    return S_OK;
}

HRESULT CoResumeClassObjects() {
    std::vector<CLSID> served;
    {
        std::lock_guard<std::mutex> lock(g_classLock);
        for (auto& [cookie, c] : g_classes) {
            if (c.suspended && (c.context & CLSCTX_LOCAL_SERVER)) served.push_back(c.clsid);
            c.suspended = false;
        }
    }
    for (const CLSID& clsid : served) orv::com::remote::PublishClass(clsid);
    return S_OK;
}

ULONG CoAddRefServerProcess() { return ++g_serverProcessRefs; }

ULONG CoReleaseServerProcess() {
    ULONG cur = g_serverProcessRefs.load();
    while (cur > 0 && !g_serverProcessRefs.compare_exchange_weak(cur, cur - 1)) {
    }
    if (cur == 0) return 0;
    if (cur == 1) {  // the last reference suspends every class object: the server is stopping
        std::vector<CLSID> served;
        {
            std::lock_guard<std::mutex> lock(g_classLock);
            for (auto& [cookie, c] : g_classes) {
                if (!c.suspended && (c.context & CLSCTX_LOCAL_SERVER)) served.push_back(c.clsid);
                c.suspended = true;
            }
        }
        for (const CLSID& clsid : served) orv::com::remote::UnpublishClass(clsid);
    }
    return cur - 1;
}

HRESULT orv::com::detail::CreateServedInstance(REFCLSID clsid, IUnknown** out) {
    *out = nullptr;
    IUnknown* registered = FindRegisteredClass(clsid, CLSCTX_LOCAL_SERVER);
    if (!registered) return CO_E_SERVER_STOPPING;
    IClassFactory* factory = nullptr;
    HRESULT hr = registered->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
    registered->Release();
    if (FAILED(hr) || !factory) return E_NOINTERFACE;
    hr = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(out));
    factory->Release();
    return hr;
}

bool orv::com::detail::InMultithreadedApartment() { return t_init.count > 0 && t_init.model == COINIT_MULTITHREADED; }

bool orv::com::HeldByOtherProcesses(IUnknown* object) { return orv::com::remote::HeldElsewhere(object); }

void orv::com::ServeWaitingCalls() { orv::com::remote::ServeWaitingCalls(); }
bool orv::com::ServingWaitingCalls() { return orv::com::remote::ServingWaitingCalls(); }

HRESULT CoDisconnectObject(LPUNKNOWN pUnk, DWORD) { return orv::com::remote::DisconnectObject(pUnk); }

// ---- running objects ----------------------------------------------------------------------

HRESULT OleRun(LPUNKNOWN pUnknown) {
    if (!pUnknown) return E_INVALIDARG;
    IRunnableObject* runnable = nullptr;
    if (FAILED(pUnknown->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))) || !runnable)
        return S_OK;
    HRESULT hr = runnable->Run(nullptr);
    runnable->Release();
    return hr;
}

namespace {
struct ActiveObject {
    CLSID clsid;
    IUnknown* object;
    bool strong;
};
std::mutex g_rotLock;
std::map<DWORD, ActiveObject> g_rot;  // ordered by registration number = registration order
DWORD g_nextRotCookie = 1;
}  // namespace

HRESULT RegisterActiveObject(IUnknown* punk, REFCLSID rclsid, DWORD dwFlags, DWORD* pdwRegister) {
    if (!punk || !pdwRegister) return E_INVALIDARG;
    const bool strong = (dwFlags & ACTIVEOBJECT_WEAK) == 0;
    if (strong) punk->AddRef();
    bool already = false;
    {
        std::lock_guard<std::mutex> lock(g_rotLock);
        for (auto& [cookie, a] : g_rot)
            if (a.clsid == rclsid) already = true;
        const DWORD cookie = g_nextRotCookie++;
        g_rot[cookie] = ActiveObject{rclsid, punk, strong};
        *pdwRegister = cookie;
    }
    if (!already) orv::com::remote::PublishActive(rclsid);
    return already ? MK_S_MONIKERALREADYREGISTERED : S_OK;
}

HRESULT RevokeActiveObject(DWORD dwRegister, void*) {
    ActiveObject a{};
    bool last = true;
    {
        std::lock_guard<std::mutex> lock(g_rotLock);
        auto it = g_rot.find(dwRegister);
        if (it == g_rot.end()) return E_INVALIDARG;
        a = it->second;
        g_rot.erase(it);
        for (auto& [cookie, other] : g_rot)
            if (other.clsid == a.clsid) last = false;
    }
    if (last) orv::com::remote::UnpublishActive(a.clsid);
    if (a.strong) a.object->Release();
    return S_OK;
}

HRESULT orv::com::detail::LocalActiveObject(REFCLSID clsid, IUnknown** out) {
    *out = nullptr;
    std::lock_guard<std::mutex> lock(g_rotLock);
    for (auto& [cookie, a] : g_rot) {
        if (a.clsid == clsid) {
            a.object->AddRef();
            *out = a.object;
            return S_OK;
        }
    }
    return MK_E_UNAVAILABLE;
}

HRESULT GetActiveObject(REFCLSID rclsid, void*, IUnknown** ppunk) {
    if (!ppunk) return E_INVALIDARG;
    *ppunk = nullptr;
    // This process's own first; else the object another process of the home runs.
    if (SUCCEEDED(orv::com::detail::LocalActiveObject(rclsid, ppunk))) return S_OK;
    return orv::com::remote::ActiveElsewhere(rclsid, ppunk);
}
