// The test local server: a program (orvtest_localserver) that serves the class
// "OrvTest.Remote" to other processes, and the late-bound members of its object.
#pragma once

#include "com/guid.h"

ORV_DEFINE_GUID(CLSID_TestRemote, "6A1D0C55-2E7B-4F3C-9D21-5B8E7A6C4F10");

namespace localserver {
enum Member : int {
    kEcho = 1,            // Echo(value) -> value
    kBump = 2,            // Bump(ref...): each by-reference argument changed by its type
    kCallBack = 3,        // CallBack(sink, n): 0 when n is 0, else sink.Ping(this, n - 1) + 1
    kFail = 4,            // DISP_E_EXCEPTION with EXCEPINFO and IErrorInfo
    kFailQuietly = 5,     // E_ACCESSDENIED with IErrorInfo only
    kSelf = 6,            // this object (VT_DISPATCH)
    kPid = 7,             // the server's process id
    kWait = 8,            // Wait(ms): sleeps, then answers ms
    kMakeChild = 9,       // a new child object (VT_DISPATCH), kept by this object
    kDisconnectChild = 10,// CoDisconnectObject on the child
    kPing = 11,           // a sink's member: Ping(object, n)
};
constexpr wchar_t kSource[] = L"OrvTest.Remote";
constexpr wchar_t kFailText[] = L"Nothing to do here";
}  // namespace localserver
