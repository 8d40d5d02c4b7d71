// Typed faces of proxies: a dual interface of another process's object called early-bound
// (its members carried as late-bound calls), with identity, errors and the ribbon's interfaces.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "com/comruntime.h"
#include "com/errorinfo.h"
#include "com/refobject.h"
#include "com/typedproxy.h"
#include "host/officeaddin.h"
#include "localserver/localserver_client.h"
#include "support/com_server.h"
#include "support/test_env.h"

namespace typedface_test {

using namespace localserver;

class TestDualFace final : public orv::com::TypedFace<ITestDual> {
public:
    using TypedFace::TypedFace;
    STDMETHODIMP Echo(BSTR in, BSTR* out) override {
        *out = nullptr;
        return Result(L"Echo", DISPATCH_METHOD, VT_BSTR, [&](VARIANT& r) {
            *out = r.bstrVal;
            r.vt = VT_EMPTY;
        }, Text(in));
    }
    STDMETHODIMP Pid(LONG* pid) override {
        return Result(L"Pid", DISPATCH_PROPERTYGET, VT_I4, [&](VARIANT& r) { *pid = r.lVal; });
    }
    STDMETHODIMP Fail() override { return Method(L"Fail"); }
};

// The ribbon objects of this process, late-bound by name as the host's are.
template <class I>
class RibbonThing : public orv::com::RefObject<I, IDispatch> {  // counted: a release may come late
public:
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        const std::wstring name = names[0];
        *ids = name == L"Id" || name == L"InvalidateControl" ? 1 : name == L"Tag" ? 3 : DISPID_UNKNOWN;
        return *ids == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
};

class TestRibbonControl final : public RibbonThing<IRibbonControl> {
public:
    STDMETHODIMP get_Id(BSTR* id) override { return (*id = SysAllocString(L"ID33014")) ? S_OK : E_OUTOFMEMORY; }
    STDMETHODIMP get_Context(IDispatch** w) override {
        *w = nullptr;
        return S_OK;
    }
    STDMETHODIMP get_Tag(BSTR* tag) override { return (*tag = SysAllocString(L"sync")) ? S_OK : E_OUTOFMEMORY; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* r, EXCEPINFO*, UINT*) override {
        if (id != 1 && id != 3) return DISP_E_MEMBERNOTFOUND;
        r->vt = VT_BSTR;
        return id == 1 ? get_Id(&r->bstrVal) : get_Tag(&r->bstrVal);
    }
};

class TestRibbonUI final : public RibbonThing<IRibbonUI> {
public:
    STDMETHODIMP Invalidate() override { return S_OK; }
    STDMETHODIMP InvalidateControl(BSTR id) override {
        invalidated.emplace_back(orv::BstrView(id));
        return S_OK;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override {
        if (id != 1 || dp->cArgs != 1 || dp->rgvarg[0].vt != VT_BSTR) return DISP_E_MEMBERNOTFOUND;
        return InvalidateControl(dp->rgvarg[0].bstrVal);
    }
    std::vector<std::wstring> invalidated;
};

class TypedFaceTest : public TestServerFixture {};

TEST_F(TypedFaceTest, DualInterfaceIsCalledEarlyBoundWithItsErrorsAndIdentity) {
    orv::com::RegisterTypedProxy<TestDualFace>(IID_ITestDual);
    ITestDual* dual = nullptr;
    ASSERT_EQ(server->QueryInterface(IID_ITestDual, reinterpret_cast<void**>(&dual)), S_OK);
    ITestDual* again = nullptr;
    ASSERT_EQ(server->QueryInterface(IID_ITestDual, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, dual) << "one face per interface";
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    dual->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    server->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    EXPECT_EQ(a, b) << "the face is one of the proxy's interfaces";
    a->Release();
    b->Release();

    BSTR in = SysAllocString(L"h\u00e9llo"), out = nullptr;
    EXPECT_EQ(dual->Echo(in, &out), S_OK);
    EXPECT_EQ(orv::BstrView(out), L"h\u00e9llo");
    SysFreeString(in);
    SysFreeString(out);
    LONG pid = 0;
    EXPECT_EQ(dual->Pid(&pid), S_OK);
    EXPECT_GT(pid, 0);
    EXPECT_NE(pid, LONG(getpid()));

    EXPECT_EQ(dual->Fail(), E_FAIL) << "the member's own HRESULT, not DISP_E_EXCEPTION";
    EXPECT_EQ(TakeErrorDescription(), kFailText);
    again->Release();
    dual->Release();
}

// Two dual interfaces of one object share DISPIDs: each face reaches its own interface's
// member; without a face of its own such an interface is not answered at all.
TEST_F(TypedFaceTest, ASecondDualInterfaceWithItsOwnDispatchIsCalledThroughItsFaceOnly) {
    ITestSecond* second = nullptr;
    EXPECT_EQ(server->QueryInterface(IID_ITestSecond, reinterpret_cast<void**>(&second)), E_NOINTERFACE)
        << "its calls would reach the object's IDispatch";
    orv::com::RegisterTypedProxy<TestSecondFace>(IID_ITestSecond);
    ASSERT_EQ(server->QueryInterface(IID_ITestSecond, reinterpret_cast<void**>(&second)), S_OK);
    LONG which = 0;
    EXPECT_EQ(second->Which(&which), S_OK);
    EXPECT_EQ(which, 2);

    // The object's own DISPID 1 is Echo, still reached through its IDispatch.
    VARIANT text, back;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"first");
    VariantInit(&back);
    DISPPARAMS dp{&text, nullptr, 1, 0};
    EXPECT_EQ(server->Invoke(kEcho, IID_NULL, 0, DISPATCH_METHOD, &dp, &back, nullptr, nullptr), S_OK);
    EXPECT_EQ(orv::BstrView(back.bstrVal), L"first");
    VariantClear(&back);
    VariantClear(&text);
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    server->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();
    second->Release();
}

TEST_F(TypedFaceTest, RibbonInterfacesAreCalledEarlyBoundFromAnotherProcess) {
    auto* control = new TestRibbonControl;
    auto* ribbon = new TestRibbonUI;
    VARIANT r;
    VariantInit(&r);
    VARIANT arg;
    arg.vt = VT_DISPATCH;
    arg.pdispVal = control;
    ASSERT_EQ(CallServer(kRibbonControlText, {arg}, &r), S_OK);
    EXPECT_EQ(orv::BstrView(r.bstrVal), L"ID33014|sync");
    VariantClear(&r);

    VARIANT id;
    id.vt = VT_BSTR;
    id.bstrVal = SysAllocString(L"ID33002");
    arg.pdispVal = ribbon;
    EXPECT_EQ(CallServer(kInvalidateControl, {arg, id}, &r), S_OK);
    SysFreeString(id.bstrVal);
    EXPECT_EQ(ribbon->invalidated, std::vector<std::wstring>{L"ID33002"});
    control->Release();
    ribbon->Release();
}

}  // namespace typedface_test
