// The COM runtime of the platform: apartments, activation of registered classes, the
// process's class-object table and its running-object table.
//
// Initialisation. CoInitializeEx counts per thread: the first call on a thread answers S_OK,
// later calls with the same model S_FALSE (each successful call needs its CoUninitialize);
// a call with the other model answers RPC_E_CHANGED_MODE and counts nothing. CoInitialize and
// OleInitialize are CoInitializeEx with COINIT_APARTMENTTHREADED. Activation functions answer
// CO_E_NOTINITIALIZED on a thread that is not initialised, unless some thread of the process
// holds the multithreaded model (its apartment then serves every thread, as on Windows). When
// the last initialisation of the process ends, libraries that can be unloaded are unloaded.
// Objects of this process are called directly from whatever thread calls them; objects of
// another process are reached through proxies (below).
//
// Activation. CoGetClassObject/CoCreateInstance first look in the class objects that this
// process registered with CoRegisterClassObject (for a matching context), then in the
// HKEY_CLASSES_ROOT hive:
//   CLSID\{clsid}\InprocServer32  default value = absolute path of the module's shared
//                                 library (written by the module's DllRegisterServer).
// With CLSCTX_INPROC_SERVER in the context, the library is loaded with dlopen (once per
// process; it stays loaded until CoFreeUnusedLibraries finds that its DllCanUnloadNow answers
// S_OK) and its DllGetClassObject gives the class object. A library that cannot be loaded
// gives CO_E_DLLNOTFOUND, one without DllGetClassObject CO_E_ERRORINDLL.
//
// Local servers. A class that has only
//   CLSID\{clsid}\LocalServer32  default value = absolute path of the program serving it
// is activated with CLSCTX_LOCAL_SERVER in the context: the class object given is this
// process's own, and each CreateInstance on it finds the running server of the class in the
// Orvantis home, or starts the program with the single argument "-Embedding" and waits until
// it has published its class object. A program publishes a class while it has it registered
// with CoRegisterClassObject(CLSCTX_LOCAL_SERVER) and not suspended (REGCLS_SUSPENDED until
// CoResumeClassObjects). A running server is reused; clients that race share one server (one
// activation of a class at a time per home); a server that is stopping is never used: the
// activation starts a new one. A program that ends before publishing, or does not publish
// within 120 seconds, gives CO_E_SERVER_EXEC_FAILURE. The server's lifetime is its count of
// CoAddRefServerProcess/CoReleaseServerProcess: when CoReleaseServerProcess takes it to zero
// the class objects are suspended and unpublished (creation requests then answer
// CO_E_SERVER_STOPPING) and the program ends when it chooses to (after its message loop).
//
// Calls between processes. Each process that serves objects listens on a Unix socket in
// "<home>/com" (mode 0700, owned by the user; a home of any depth: a path longer than a socket
// address is reached through the opened directory); a connection whose peer is another user is
// closed at once. An interface pointer that crosses (an activation's result, VT_DISPATCH and
// VT_UNKNOWN values, in arguments, results and by-reference values, SAFEARRAY elements too)
// becomes a remote reference: the receiving process gets one proxy per remote object (so
// QueryInterface(IID_IUnknown) identity holds; a reference that comes back to its own process
// is the object itself). A proxy carries IDispatch (GetIDsOfNames, Invoke: every VARIANT type
// of safearray.h, by-reference arguments written back, named arguments, the result,
// EXCEPINFO and the callee's IErrorInfo, which becomes the caller's), QueryInterface,
// AddRef and Release; GetTypeInfo is not carried (E_NOTIMPL). Another interface is answered
// by the proxy's IDispatch face when the remote object gives its IDispatch for it (a
// dispinterface, such as an event sink's, or a dual interface): only IDispatch methods are
// called through it. Other interfaces answer E_NOINTERFACE.
// A proxy is used on the thread that received it (else RPC_E_WRONG_THREAD; one received in
// the multithreaded apartment on any thread). An object handed out by a thread of a
// single-threaded apartment is called on that thread, through its messages: a thread that
// serves objects runs a message loop, and a thread waiting for its call's answer serves the
// calls that come to it meanwhile and dispatches its sent and posted messages and timers
// (there are no time-outs). An object handed out in the multithreaded apartment is called on
// the thread of this process that read the call (another thread then reads the connection
// meanwhile). A waiting caller reads the answer from the socket itself while no other thread
// of the process reads that connection. A peer that has ended gives RPC_S_SERVER_UNAVAILABLE
// at once, also to a call already waiting. After CoDisconnectObject, calls through the proxies of
// that object give RPC_E_DISCONNECTED. The references a peer held are dropped 15 seconds
// after it has gone. A malformed message closes its connection; the process goes on. Not
// carried: references passed on to a third process (they arrive as NULL).
// Objects of a kind registered in com/crossing.h (the message store's objects) do not cross
// as references: they are named by what they are and arrive as the receiving process's own
// objects (NULL when they cannot be opened there). A proxy asked for a dual interface with a
// typed face (com/typedproxy.h) answers with that face instead of its IDispatch; so does one
// asked for an interface with a face and a stub (pointfaces.cpp: IConnectionPointContainer
// and IConnectionPoint, so that a sink advises on another process's object and hears its
// events; an advise a process made is undone when that process's connection ends).
//
// ProgIDs. CLSIDFromProgID reads HKCR\<ProgID>\CLSID (default value); a ProgID without CLSID
// key but with CurVer follows CurVer to the current version's ProgID. Unknown ProgID or bad
// text: CO_E_CLASSSTRING. ProgIDFromCLSID reads HKCR\CLSID\{clsid}\ProgID into task memory;
// REGDB_E_CLASSNOTREG when absent.
//
// Running objects. RegisterActiveObject puts an object in the process's table under its
// CLSID (ACTIVEOBJECT_STRONG holds a reference, ACTIVEOBJECT_WEAK does not: the object must
// revoke itself before it goes away); GetActiveObject gives the earliest registered object of
// that CLSID (MK_E_UNAVAILABLE when none); RevokeActiveObject removes it by its registration
// number (E_INVALIDARG when unknown). A second registration of one CLSID answers
// MK_S_MONIKERALREADYREGISTERED and is kept behind the first. The table is seen by the other
// processes of the Orvantis home: when GetActiveObject finds nothing of this process's own, it
// gives a proxy of the object that the process which registered the class first (and still
// runs it) holds; that process serves the request on the thread that registered the object.
//
// OleRun asks the object for IRunnableObject and runs it; an object without it is running.
#pragma once

#include "com/classfactory.h"
#include "com/guid.h"

typedef enum tagCOINIT {
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_MULTITHREADED = 0x0,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8
} COINIT;

typedef enum tagCLSCTX {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_INPROC_SERVER16 = 0x8,
    CLSCTX_REMOTE_SERVER = 0x10
} CLSCTX;
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

typedef enum tagREGCLS {
    REGCLS_SINGLEUSE = 0,
    REGCLS_MULTIPLEUSE = 1,
    REGCLS_MULTI_SEPARATE = 2,
    REGCLS_SUSPENDED = 4
} REGCLS;

#define ACTIVEOBJECT_STRONG 0x0
#define ACTIVEOBJECT_WEAK 0x1

struct IBindCtx;
typedef IBindCtx* LPBINDCTX;

// An object that must be put into the running state before use (OleRun).
struct IRunnableObject : IUnknown {
    STDMETHOD(GetRunningClass)(LPCLSID lpClsid) PURE;
    STDMETHOD(Run)(LPBINDCTX pbc) PURE;
    STDMETHOD_(BOOL, IsRunning)() PURE;
    STDMETHOD(LockRunning)(BOOL fLock, BOOL fLastUnlockCloses) PURE;
    STDMETHOD(SetContainedObject)(BOOL fContained) PURE;
};
ORV_DECLARE_IID(IRunnableObject, "00000126-0000-0000-C000-000000000046");

// Entry points every in-process server exports (looked up by name with dlsym).
typedef HRESULT (*LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT (*LPFNCANUNLOADNOW)();

ORV_PLATFORM_API HRESULT CoInitialize(LPVOID pvReserved);
ORV_PLATFORM_API HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
ORV_PLATFORM_API void CoUninitialize();
ORV_PLATFORM_API HRESULT OleInitialize(LPVOID pvReserved);
ORV_PLATFORM_API void OleUninitialize();

ORV_PLATFORM_API HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid,
                                          LPVOID* ppv);
ORV_PLATFORM_API HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                          LPVOID* ppv);
ORV_PLATFORM_API void CoFreeUnusedLibraries();
ORV_PLATFORM_API void CoFreeUnusedLibrariesEx(DWORD dwUnloadDelay, DWORD dwReserved);

ORV_PLATFORM_API HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
ORV_PLATFORM_API HRESULT CLSIDFromProgIDEx(LPCOLESTR lpszProgID, LPCLSID lpclsid);
ORV_PLATFORM_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);

ORV_PLATFORM_API HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags,
                                               LPDWORD lpdwRegister);
ORV_PLATFORM_API HRESULT CoRevokeClassObject(DWORD dwRegister);
ORV_PLATFORM_API HRESULT CoResumeClassObjects();
ORV_PLATFORM_API ULONG CoAddRefServerProcess();
ORV_PLATFORM_API ULONG CoReleaseServerProcess();
ORV_PLATFORM_API HRESULT CoDisconnectObject(LPUNKNOWN pUnk, DWORD dwReserved);

ORV_PLATFORM_API HRESULT OleRun(LPUNKNOWN pUnknown);
ORV_PLATFORM_API HRESULT RegisterActiveObject(IUnknown* punk, REFCLSID rclsid, DWORD dwFlags, DWORD* pdwRegister);
ORV_PLATFORM_API HRESULT RevokeActiveObject(DWORD dwRegister, void* pvReserved);
ORV_PLATFORM_API HRESULT GetActiveObject(REFCLSID rclsid, void* pvReserved, IUnknown** ppunk);

namespace orv::com {
// Whether the shared library at this path is currently loaded by the runtime (for tests and
// diagnostics).
ORV_PLATFORM_API bool IsServerLoaded(const char* path);
// Whether another process holds references to this object of this process (a program that
// serves one object ends when none is held any more).
ORV_PLATFORM_API bool HeldByOtherProcesses(IUnknown* object);
// Runs the calls of other processes that wait for this thread (only those: no other message
// is taken), as a wait for an answer does. Long work that serves no messages calls it where a
// call may come in, so that a caller is answered while the work goes on.
ORV_PLATFORM_API void ServeWaitingCalls();
// Whether the call running now came in through ServeWaitingCalls (between the steps of such work).
ORV_PLATFORM_API bool ServingWaitingCalls();
}  // namespace orv::com
