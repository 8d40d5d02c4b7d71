// The test local server: a program (orvtest_localserver) that serves the class
// "OrvTest.Remote" to other processes, and the late-bound members of its object.
#pragma once

#include "com/comdisp.h"
#include "com/guid.h"
#include "com/typedproxy.h"

ORV_DEFINE_GUID(CLSID_TestRemote, "6A1D0C55-2E7B-4F3C-9D21-5B8E7A6C4F10");
// The same object served from a thread of the multithreaded apartment ("OrvTest.RemoteFree").
ORV_DEFINE_GUID(CLSID_TestRemoteFree, "C2A4E6F8-1B3D-4F5A-8C7E-9D0B2F4A6C81");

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
    kDescribe = 12,       // Describe(object): what the object is in this process (see below)
    kSaveSubject = 13,    // SaveSubject(item, text): sets the item's Subject here and saves it
    kRibbonControlText = 14,  // RibbonControlText(control): "<Id>|<Tag>" through IRibbonControl
    kInvalidateControl = 15,  // InvalidateControl(ribbon, id): IRibbonUI::InvalidateControl
    kActivePid = 16,          // ActivePid(clsid text): Pid of the running object of that class
    kSessionSubject = 17,     // SessionSubject(namespace, entry id hex[, new subject]): the message's
                              // Subject read (and, given a new one, written and saved) through
                              // the namespace's MAPIOBJECT, a MAPI session of this process
    kAdviseOn = 18,           // AdviseOn(object, interface id text): a counting sink of this process
                              // advised on the object's point of that interface; the cookie
    kUnadviseFrom = 19,       // UnadviseFrom(object, interface id text, cookie): the HRESULT of the unadvise
    kEventsHeard = 20,        // the events the sinks of AdviseOn heard, all together
    kMakeSource = 21,         // a new event source of this process (localserver/eventsource.h)
    kWaitForSignal = 22,      // WaitForSignal(): waits (20 seconds at most) until Signal is called
                              // after it began; true when it was
    kSignal = 23,             // Signal(): ends every WaitForSignal running
    kWaiting = 24,            // the count of calls in WaitForSignal now
};
// What Describe answers: "proxy" for another process's object; else by the object model's
// Class: "namespace:" + "own session" when its MAPIOBJECT is this process's own session,
// "folder:" or "item:" + its EntryID, "items:" or "selection:" + its Count.
constexpr wchar_t kSource[] = L"OrvTest.Remote";
constexpr wchar_t kFailText[] = L"Nothing to do here";
}  // namespace localserver

// A dual interface of the test object, answered by its IDispatch: the client reaches it
// through a typed face of its proxy (com/typedproxy.h).
struct ITestDual : IDispatch {
    STDMETHOD(Echo)(BSTR in, BSTR* out) PURE;
    STDMETHOD(Pid)(LONG* pid) PURE;
    STDMETHOD(Fail)() PURE;
};
ORV_DECLARE_IID(ITestDual, "0C3E5B7A-8D21-4F6B-A1C9-3E7D5B2F8A64");
BEGIN_DISP_TABLE(ITestDual)
    DISP_METHOD(localserver::kEcho, L"Echo", &ITestDual::Echo)
    DISP_PROPGET(localserver::kPid, L"Pid", &ITestDual::Pid)
    DISP_METHOD(localserver::kFail, L"Fail", &ITestDual::Fail)
END_DISP_TABLE()

// A second dual interface of the test object, answered apart from its IDispatch: a dispatch part
// of its own whose DISPID 1 is another member than the object's (Echo). Both processes register
// its typed face.
struct ITestSecond : IDispatch {
    STDMETHOD(Which)(LONG* which) PURE;  // 2: the call reached this interface
};
ORV_DECLARE_IID(ITestSecond, "5B0F2E4C-7A13-4D8E-9C62-1F4A8B3D7E05");
BEGIN_DISP_TABLE(ITestSecond)
    DISP_PROPGET(1, L"Which", &ITestSecond::Which)
END_DISP_TABLE()

namespace localserver {
class TestSecondFace final : public orv::com::TypedFace<ITestSecond> {
public:
    using TypedFace::TypedFace;
    STDMETHODIMP Which(LONG* which) override {
        return Result(L"Which", DISPATCH_PROPERTYGET, VT_I4, [&](VARIANT& r) { *which = r.lVal; });
    }
};
}  // namespace localserver
