// *Internal* to the COM runtime: calls between processes (activation of local servers,
// remote references and their proxies). comruntime.cpp calls it; nothing else does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "com/guid.h"
#include "com/typedproxy.h"
#include "com/unknwn.h"

namespace orv::com::remote {

// What the process registers by name (kinds of crossing objects, typed faces): kept to the end
// of the process, as reader threads and late releases may still ask.
template <class T>
class Registry {
public:
    static Registry& Get() {
        static auto* r = new Registry;
        return *r;
    }
    void Put(const std::wstring& name, const T& value) {
        std::lock_guard<std::mutex> g(m_lock);
        m_byName[name] = value;
    }
    bool Find(const std::wstring& name, T& out) {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_byName.find(name);
        if (it == m_byName.end()) return false;
        out = it->second;
        return true;
    }
    std::vector<T> All() {
        std::lock_guard<std::mutex> g(m_lock);
        std::vector<T> all;
        for (auto& [name, value] : m_byName) all.push_back(value);
        return all;
    }

private:
    std::mutex m_lock;
    std::map<std::wstring, T> m_byName;
};

// A class object for a class served by a program: its CreateInstance finds the running
// server of the class in the home (or starts the program with "-Embedding") and creates the
// object there.
HRESULT LocalServerClassObject(REFCLSID clsid, const std::wstring& program, REFIID riid, void** ppv);

// The class objects this process serves to other processes: published in the home while
// registered for CLSCTX_LOCAL_SERVER and not suspended, so activations find this process.
// Publish is called on the thread that registered the class: creation requests run there.
void PublishClass(REFCLSID clsid);
void UnpublishClass(REFCLSID clsid);

// The running objects of this process seen by the other processes of the home: the first
// registration of a class in the process publishes it (unless a live process of the home
// published it first), the last revocation takes it back. ActiveElsewhere gives the object
// another process of the home published (MK_E_UNAVAILABLE when none). Publish is called on the
// thread that registered the object: requests for it run there.
void PublishActive(REFCLSID clsid);
void UnpublishActive(REFCLSID clsid);
HRESULT ActiveElsewhere(REFCLSID clsid, IUnknown** out);

// Runs the incoming calls posted to this thread's apartment window (nothing else).
void ServeWaitingCalls();
bool ServingWaitingCalls();

// Cuts every remote reference to the object: their calls answer RPC_E_DISCONNECTED.
HRESULT DisconnectObject(IUnknown* object);

// How long the references of a peer that has gone are kept before they are dropped: 15
// seconds, longer than the 10-second watch a client keeps on its server's user, so that watch
// ends a server first. A test server shortens it.
void SetDeadPeerGrace(DWORD milliseconds);

// Objects that cross by identity (com/crossing.h): the texts naming an object (false when no
// kind names it), and this process's own object for received texts.
bool IdentifyForCrossing(IUnknown* object, std::vector<std::wstring>& texts);
HRESULT OpenCrossing(const std::vector<std::wstring>& texts, IDispatch** out);

// The typed face registered for an interface (com/typedproxy.h) made for a proxy, with what
// destroys it; null when none is registered.
IUnknown* MakeTypedFace(REFIID iid, IDispatch* proxy, FaceDestroyer& destroy);
// Whether a typed face is registered for the interface: it is then known as a dual interface,
// whose pointer is also an IDispatch of its own, unless a stub is registered for it.
bool HasTypedFace(REFIID iid);
// The stub registered for an interface that is no dual interface, made over the object's
// pointer of it (com/typedproxy.h); null when none is registered.
IDispatch* MakeInterfaceStub(REFIID iid, IUnknown* asked);

// While a call of another process runs on this thread: an action run on this thread once that
// process's connection has ended (what it left connected undone). Answers a key for
// ForgetWhenCallerGone; 0 (nothing noted) outside such a call. A caller already gone has its
// action posted at once.
uint64_t WhenCallerGone(std::function<void()> action);
// The noted action is dropped without running (what it would undo was undone otherwise).
void ForgetWhenCallerGone(uint64_t key);

// Whether another process holds references to this process's object.
bool HeldElsewhere(IUnknown* object);

// Whether the object is a proxy of another process's object (for tests).
bool IsProxy(IUnknown* object);

}  // namespace orv::com::remote

namespace orv::com::detail {
// Implemented by the runtime: an object of a class this process registered for
// CLSCTX_LOCAL_SERVER (CO_E_SERVER_STOPPING when its class objects are suspended or revoked).
HRESULT CreateServedInstance(REFCLSID clsid, IUnknown** out);
// The object this process registered as running for the class (RegisterActiveObject), AddRef'ed.
HRESULT LocalActiveObject(REFCLSID clsid, IUnknown** out);
// Whether the calling thread is initialised for the multithreaded apartment.
bool InMultithreadedApartment();
}  // namespace orv::com::detail
