// The running-object table across processes: an object registered as running in one process
// is what GetActiveObject gives every other process of the home, until it is revoked.
#include <gtest/gtest.h>
#include <unistd.h>

#include "com/comruntime.h"
#include "com/refobject.h"
#include "localserver/localserver_client.h"

namespace runningobject_test {

using namespace localserver;

ORV_DEFINE_GUID(CLSID_RunningThing, "2B8F4C1D-6E3A-4D57-9B0C-7A1E5F3D2C84");

// Answers Pid with this process's id.
class PidObject final : public orv::com::RefObject<IDispatch> {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* r, EXCEPINFO*, UINT*) override {
        if (id != kPid || !r) return DISP_E_MEMBERNOTFOUND;
        r->vt = VT_I4;
        r->lVal = static_cast<LONG>(getpid());
        return S_OK;
    }
};

class RunningObjectTest : public TestServerFixture {
protected:
    // The Pid of the running object of the class as the server process finds it.
    HRESULT PidSeenByServer(LONG& pid) {
        VARIANT arg;
        arg.vt = VT_BSTR;
        arg.bstrVal = SysAllocString(orv::GuidToText(CLSID_RunningThing).c_str());
        VARIANT r;
        VariantInit(&r);
        HRESULT hr = CallServer(kActivePid, {arg}, &r);
        SysFreeString(arg.bstrVal);
        pid = r.vt == VT_I4 ? r.lVal : -1;
        VariantClear(&r);
        return hr;
    }
};

TEST_F(RunningObjectTest, RegisteredObjectIsSeenByAnotherProcessOfTheHomeUntilRevoked) {
    LONG pid = 0;
    EXPECT_EQ(PidSeenByServer(pid), MK_E_UNAVAILABLE) << "nothing runs yet";

    auto* thing = new PidObject;
    DWORD cookie = 0;
    ASSERT_EQ(RegisterActiveObject(thing, CLSID_RunningThing, ACTIVEOBJECT_STRONG, &cookie), S_OK);
    thing->Release();
    ASSERT_EQ(PidSeenByServer(pid), S_OK);
    EXPECT_EQ(pid, LONG(getpid())) << "the server called this process's object";

    IUnknown* own = nullptr;
    ASSERT_EQ(GetActiveObject(CLSID_RunningThing, nullptr, &own), S_OK);
    EXPECT_EQ(own, static_cast<IUnknown*>(thing)) << "in its own process it is the object itself";
    own->Release();

    ASSERT_EQ(RevokeActiveObject(cookie, nullptr), S_OK);
    EXPECT_EQ(PidSeenByServer(pid), MK_E_UNAVAILABLE) << "revoked";
}

}  // namespace runningobject_test
