// *Internal* to the COM runtime: calls between processes (activation of local servers,
// remote references and their proxies). comruntime.cpp calls it; nothing else does.
#pragma once

#include <string>

#include "com/guid.h"
#include "com/unknwn.h"

namespace orv::com::remote {

// A class object for a class served by a program: its CreateInstance finds the running
// server of the class in the home (or starts the program with "-Embedding") and creates the
// object there.
HRESULT LocalServerClassObject(REFCLSID clsid, const std::wstring& program, REFIID riid, void** ppv);

// The class objects this process serves to other processes: published in the home while
// registered for CLSCTX_LOCAL_SERVER and not suspended, so activations find this process.
// Publish is called on the thread that registered the class: creation requests run there.
void PublishClass(REFCLSID clsid);
void UnpublishClass(REFCLSID clsid);

// Cuts every remote reference to the object: their calls answer RPC_E_DISCONNECTED.
HRESULT DisconnectObject(IUnknown* object);

// How long the references of a peer that has gone are kept before they are dropped: 15
// seconds, longer than the 10-second watch a client keeps on its server's user, so that watch
// ends a server first. A test server shortens it.
void SetDeadPeerGrace(DWORD milliseconds);

}  // namespace orv::com::remote

namespace orv::com::detail {
// Implemented by the runtime: an object of a class this process registered for
// CLSCTX_LOCAL_SERVER (CO_E_SERVER_STOPPING when its class objects are suspended or revoked).
HRESULT CreateServedInstance(REFCLSID clsid, IUnknown** out);
}  // namespace orv::com::detail
