// A COM server module end to end: registration by its own DllRegisterServer into this
// test's private HKEY_CLASSES_ROOT hive, activation by ProgID and CLSID, its dual
// interface called directly and through IDispatch, its events, its errors, and its unloading.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/textconv.h"
#include "com/comcp.h"
#include "com/comdisp.h"
#include "com/comruntime.h"
#include "com/comtoolkit.h"
#include "registry/winreg.h"
#include "server/testserver.h"
#include "support/com_server.h"
#include "support/test_env.h"

namespace {

std::string ServerPath() { return (orvtest::TestBinDir() / ORVTEST_COMSERVER_FILE).string(); }

HRESULT CallServerEntry(const char* name) { return orvtest::CallModuleEntry(ServerPath(), name); }
using orvtest::ClassesKeyExists;
using orvtest::ReadClassesText;

void WriteClassesText(const std::wstring& key, const wchar_t* value, const std::wstring& text) {
    ASSERT_TRUE(orvtest::WriteClassesText(key, value, text));
}

ORV_DEFINE_GUID(kLocalOnly, "9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C20");
ORV_DEFINE_GUID(kMissingLibrary, "9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C21");
ORV_DEFINE_GUID(kNotAServer, "9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C22");

const std::wstring kClassKey = L"CLSID\\{9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C01}";

class ComServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CallServerEntry("DllRegisterServer"), S_OK);
    }
    void TearDown() override {
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    // Created the way the modules create each other: all contexts, run, then query.
    ICalculator* Create() {
        IUnknown* unk = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_TestCalculator, nullptr, CLSCTX_ALL, IID_IUnknown,
                                   reinterpret_cast<void**>(&unk)),
                  S_OK);
        if (!unk) return nullptr;
        EXPECT_EQ(OleRun(unk), S_OK);
        ICalculator* calc = nullptr;
        EXPECT_EQ(unk->QueryInterface(IID_ICalculator, reinterpret_cast<void**>(&calc)), S_OK);
        unk->Release();
        return calc;
    }

    static HRESULT Call(IDispatch* d, const wchar_t* name, std::vector<VARIANT> argsFirstToLast, VARIANT* result,
                        WORD flags = DISPATCH_METHOD, EXCEPINFO* ei = nullptr, UINT* argErr = nullptr) {
        DISPID id = 0;
        LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
        HRESULT hr = d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(hr)) return hr;
        std::vector<VARIANT> reversed(argsFirstToLast.rbegin(), argsFirstToLast.rend());
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS dp{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr, UINT(reversed.size()),
                      flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
        return d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &dp, result, ei, argErr);
    }
};

VARIANT I4(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
// Text arguments live in a test-owned list so that they are freed once.
struct Bstrs {
    ~Bstrs() {
        for (BSTR b : all) SysFreeString(b);
    }
    VARIANT Text(const wchar_t* s) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_BSTR;
        x.bstrVal = SysAllocString(s);
        all.push_back(x.bstrVal);
        return x;
    }
    std::vector<BSTR> all;
};

TEST_F(ComServerTest, RegistrationWritesTheClassKeysOnceAndRemovesThem) {
    std::wstring text;
    ASSERT_TRUE(ReadClassesText(TESTCALC_PROGID, nullptr, text));
    EXPECT_EQ(text, L"Calculator Class");
    ASSERT_TRUE(ReadClassesText(std::wstring(TESTCALC_PROGID) + L"\\CLSID", nullptr, text));
    EXPECT_EQ(text, L"{9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C01}");
    ASSERT_TRUE(ReadClassesText(std::wstring(TESTCALC_VI_PROGID) + L"\\CurVer", nullptr, text));
    EXPECT_EQ(text, TESTCALC_PROGID);
    ASSERT_TRUE(ReadClassesText(kClassKey, nullptr, text));
    EXPECT_EQ(text, L"Calculator Class");
    ASSERT_TRUE(ReadClassesText(kClassKey + L"\\ProgID", nullptr, text));
    EXPECT_EQ(text, TESTCALC_PROGID);
    ASSERT_TRUE(ReadClassesText(kClassKey + L"\\VersionIndependentProgID", nullptr, text));
    EXPECT_EQ(text, TESTCALC_VI_PROGID);
    ASSERT_TRUE(ReadClassesText(kClassKey + L"\\InprocServer32", nullptr, text));
    EXPECT_EQ(orv::WideToUtf8(text), std::filesystem::canonical(ServerPath()).string());
    EXPECT_FALSE(ReadClassesText(kClassKey + L"\\InprocServer32", L"ThreadingModel", text));
    EXPECT_TRUE(ClassesKeyExists(kClassKey + L"\\Programmable"));
    ASSERT_TRUE(ReadClassesText(kClassKey + L"\\TypeLib", nullptr, text));
    EXPECT_EQ(text, L"{9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C02}");

    // Registering again rebuilds the class key: something left below it goes.
    WriteClassesText(kClassKey + L"\\Stale", nullptr, L"old");
    WriteClassesText(L"CLSID\\{00000000-1111-2222-3333-444444444444}", nullptr, L"Other class");
    ASSERT_EQ(CallServerEntry("DllRegisterServer"), S_OK);
    EXPECT_FALSE(ClassesKeyExists(kClassKey + L"\\Stale"));
    EXPECT_TRUE(ClassesKeyExists(kClassKey + L"\\InprocServer32"));

    ASSERT_EQ(CallServerEntry("DllUnregisterServer"), S_OK);
    EXPECT_FALSE(ClassesKeyExists(TESTCALC_PROGID));
    EXPECT_FALSE(ClassesKeyExists(TESTCALC_VI_PROGID));
    EXPECT_FALSE(ClassesKeyExists(kClassKey));
    EXPECT_TRUE(ClassesKeyExists(L"CLSID\\{00000000-1111-2222-3333-444444444444}")) << "CLSID itself is kept";
    EXPECT_EQ(CallServerEntry("DllUnregisterServer"), S_OK) << "unregistering twice is no error";

    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(TESTCALC_PROGID, &clsid), CO_E_CLASSSTRING);
    IUnknown* unk = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestCalculator, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&unk)),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ComServerTest, CreatedByProgIdAndByClsid) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(TESTCALC_PROGID, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestCalculator);
    ASSERT_EQ(CLSIDFromProgIDEx(TESTCALC_VI_PROGID, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestCalculator);
    WriteClassesText(L"OrvTest.Alias", nullptr, L"An alias");
    WriteClassesText(L"OrvTest.Alias\\CurVer", nullptr, TESTCALC_PROGID);
    ASSERT_EQ(CLSIDFromProgID(L"OrvTest.Alias", &clsid), S_OK) << "a ProgID without CLSID follows CurVer";
    EXPECT_EQ(clsid, CLSID_TestCalculator);
    WriteClassesText(L"OrvTest.Loop", nullptr, L"Loops");
    WriteClassesText(L"OrvTest.Loop\\CurVer", nullptr, L"OrvTest.Loop");
    EXPECT_EQ(CLSIDFromProgID(L"OrvTest.Loop", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(L"OrvTest.Missing", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(L"CLSID\\..", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), CO_E_CLASSSTRING);

    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_TestCalculator, &progId), S_OK);
    EXPECT_STREQ(progId, TESTCALC_PROGID);
    CoTaskMemFree(progId);
    EXPECT_EQ(ProgIDFromCLSID(IID_ICalculator, &progId), REGDB_E_CLASSNOTREG);

    ASSERT_EQ(CLSIDFromProgID(TESTCALC_VI_PROGID, &clsid), S_OK);
    ICalculator* byProgId = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ICalculator,
                               reinterpret_cast<void**>(&byProgId)),
              S_OK);
    ICalculator* byClsid = Create();
    ASSERT_NE(byClsid, nullptr);
    EXPECT_NE(byProgId, byClsid) << "two objects";
    LONG r = 0;
    EXPECT_EQ(byProgId->Subtract(10, 4, &r), S_OK);
    EXPECT_EQ(r, 6);
    byProgId->Release();
    byClsid->Release();

    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestCalculator, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &p),
              REGDB_E_CLASSNOTREG)
        << "no local server registered";
}

TEST_F(ComServerTest, DualInterfaceDirectAndThroughInvoke) {
    ICalculator* calc = Create();
    ASSERT_NE(calc, nullptr);
    LONG r = 0;
    ASSERT_EQ(calc->Subtract(7, 5, &r), S_OK);
    EXPECT_EQ(r, 2);

    IDispatch* d = nullptr;
    ASSERT_EQ(calc->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    UINT count = 9;
    EXPECT_EQ(d->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);

    DISPID id = 0;
    LPOLESTR names[2] = {const_cast<LPOLESTR>(L"sUbTrAcT"), const_cast<LPOLESTR>(L"a")};
    ASSERT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXPECT_EQ(id, 1);
    DISPID ids[2] = {0, 0};
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 2, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    names[0] = const_cast<LPOLESTR>(L"Multiply");
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);

    Bstrs text;
    VARIANT result;
    VariantInit(&result);
    // Arguments travel last first: Subtract(7, 5) is 2, not -2.
    ASSERT_EQ(Call(d, L"Subtract", {I4(7), I4(5)}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 2);
    // Arguments are coerced to the parameter types.
    ASSERT_EQ(Call(d, L"subtract", {text.Text(L"40"), I4(2)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 38);
    UINT argErr = 99;
    EXPECT_EQ(Call(d, L"Subtract", {I4(1), text.Text(L"many")}, &result, DISPATCH_METHOD, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u) << "index into rgvarg of the second parameter";
    EXPECT_EQ(Call(d, L"Subtract", {I4(1)}, &result), DISP_E_BADPARAMCOUNT);
    // A by-reference argument is followed.
    LONG referenced = 9;
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_I4 | VT_BYREF;
    byRef.plVal = &referenced;
    ASSERT_EQ(Call(d, L"Subtract", {byRef, I4(4)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 5);

    // Properties: a put needs the named argument DISPID_PROPERTYPUT.
    ASSERT_EQ(Call(d, L"Total", {I4(77)}, nullptr, DISPATCH_PROPERTYPUT), S_OK);
    LONG total = 0;
    EXPECT_EQ(calc->get_Total(&total), S_OK);
    EXPECT_EQ(total, 77);
    ASSERT_EQ(Call(d, L"Total", {}, &result, DISPATCH_PROPERTYGET), S_OK);
    EXPECT_EQ(result.lVal, 77);
    ASSERT_EQ(Call(d, L"Total", {}, &result, DISPATCH_METHOD | DISPATCH_PROPERTYGET), S_OK);
    VARIANT one = I4(1);
    DISPPARAMS unnamed{&one, nullptr, 1, 0};
    EXPECT_EQ(d->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(d->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &unnamed, &result, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    DISPID named = 0;
    DISPPARAMS withNamed{&one, &named, 1, 1};
    EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &withNamed, &result, nullptr, nullptr), DISP_E_NONAMEDARGS);
    EXPECT_EQ(d->Invoke(1, IID_ICalculator, 0, DISPATCH_METHOD, &unnamed, &result, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);

    // Text and double in, text out; the result type named in the table.
    ASSERT_EQ(Call(d, L"Describe", {text.Text(L"pi"), text.Text(L"2.5")}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_STREQ(result.bstrVal, L"pi=2.5");
    VariantClear(&result);
    ASSERT_EQ(Call(d, L"IsPositive", {I4(3)}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);

    d->Release();
    calc->Release();
}

// A sink of the calculator's events that records its calls.
std::vector<std::pair<int, LONG>> g_events;

class CEventSink : public CComObjectRootEx<CComSingleThreadModel>, public IDispatchImpl<_ICalculatorEvents> {
public:
    BEGIN_COM_MAP(CEventSink)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY_IID(DIID__ICalculatorEvents, IDispatch)
    END_COM_MAP()
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override {
        if (id != 1 || dp->cArgs != 2 || dp->rgvarg[1].vt != VT_I4 || dp->rgvarg[0].vt != VT_BSTR)
            return DISP_E_MEMBERNOTFOUND;
        g_events.emplace_back(m_id, dp->rgvarg[1].lVal);
        return m_answer;
    }
    int m_id = 0;
    HRESULT m_answer = S_OK;
};

IUnknown* MakeSink(int id, HRESULT answer = S_OK) {
    CComObject<CEventSink>* s = nullptr;
    EXPECT_EQ(CComObject<CEventSink>::CreateInstance(&s), S_OK);
    s->m_id = id;
    s->m_answer = answer;
    s->AddRef();
    return s->GetUnknown();
}

TEST_F(ComServerTest, ConnectionPointCallsSinksInAdviseOrder) {
    g_events.clear();
    ICalculator* calc = Create();
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->Notify(1), S_OK) << "no sink: nothing to do";

    IUnknown* second = MakeSink(2, E_ABORT);
    IUnknown* first = MakeSink(1);
    DWORD c2 = 0, c1 = 0;
    ASSERT_EQ(AtlAdvise(calc, second, DIID__ICalculatorEvents, &c2), S_OK);
    ASSERT_EQ(AtlAdvise(calc, first, DIID__ICalculatorEvents, &c1), S_OK);
    EXPECT_EQ(calc->Notify(42), S_OK) << "the answer of the last sink advised";
    EXPECT_EQ(g_events, (std::vector<std::pair<int, LONG>>{{2, 42}, {1, 42}}));

    EXPECT_EQ(AtlUnadvise(calc, DIID__ICalculatorEvents, c1 + c2 + 100), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(AtlUnadvise(calc, DIID__ICalculatorEvents, c1), S_OK);
    g_events.clear();
    EXPECT_EQ(calc->Notify(5), E_ABORT);
    EXPECT_EQ(g_events, (std::vector<std::pair<int, LONG>>{{2, 5}}));
    EXPECT_EQ(AtlAdvise(calc, first, IID_ICalculator, &c1), CONNECT_E_NOCONNECTION);

    calc->Release();  // the object releases the sink still advised
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(second->Release(), 0u);
}

TEST_F(ComServerTest, FailuresReachTheCallerAsErrorInfo) {
    ICalculator* calc = Create();
    ASSERT_NE(calc, nullptr);
    ISupportErrorInfo* sei = nullptr;
    ASSERT_EQ(calc->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&sei)), S_OK);
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_ICalculator), S_OK);
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    sei->Release();

    LONG r = 0;
    EXPECT_EQ(calc->Divide(1, 0, &r), E_INVALIDARG);
    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    ASSERT_NE(info, nullptr);
    BSTR source = nullptr, description = nullptr;
    GUID guid{};
    info->GetSource(&source);
    info->GetDescription(&description);
    info->GetGUID(&guid);
    EXPECT_STREQ(source, TESTCALC_PROGID) << "the class's ProgID is the source";
    EXPECT_STREQ(description, L"Division by zero");
    EXPECT_EQ(guid, IID_ICalculator);
    SysFreeString(source);
    SysFreeString(description);
    info->Release();
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE) << "taken once";

    // Through IDispatch the same failure arrives as EXCEPINFO.
    IDispatch* d = nullptr;
    ASSERT_EQ(calc->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    EXCEPINFO ei{};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(Call(d, L"Divide", {I4(1), I4(0)}, &result, DISPATCH_METHOD, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(ei.scode, E_INVALIDARG);
    EXPECT_STREQ(ei.bstrSource, TESTCALC_PROGID);
    EXPECT_STREQ(ei.bstrDescription, L"Division by zero");
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrHelpFile);

    // An empty description reads "Unknown Error".
    EXPECT_EQ(calc->FailQuietly(), E_FAIL);
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    info->GetDescription(&description);
    EXPECT_STREQ(description, L"Unknown Error");
    SysFreeString(description);
    info->Release();

    d->Release();
    calc->Release();
}

TEST_F(ComServerTest, UnloadedWhenUnusedAndLoadedAgain) {
    const std::string path = std::filesystem::canonical(ServerPath()).string();
    ICalculator* calc = Create();
    ASSERT_NE(calc, nullptr);
    LONG created = 0;
    EXPECT_EQ(calc->get_CreatedSinceLoad(&created), S_OK);
    EXPECT_EQ(created, 1);
    ICalculator* another = Create();
    ASSERT_NE(another, nullptr);
    EXPECT_EQ(another->get_CreatedSinceLoad(&created), S_OK);
    EXPECT_EQ(created, 2);
    another->Release();

    // The class factory held by a client keeps the module too.
    IClassFactory* cf = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_TestCalculator, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&cf)),
              S_OK);
    calc->Release();
    CoFreeUnusedLibraries();
    EXPECT_TRUE(orv::com::IsServerLoaded(path.c_str())) << "a client holds the class factory";
    EXPECT_EQ(cf->LockServer(TRUE), S_OK);
    cf->Release();
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_TRUE(orv::com::IsServerLoaded(path.c_str())) << "locked";
    ASSERT_EQ(CoGetClassObject(CLSID_TestCalculator, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&cf)),
              S_OK);
    EXPECT_EQ(cf->LockServer(FALSE), S_OK);
    cf->Release();

    CoFreeUnusedLibraries();
    EXPECT_FALSE(orv::com::IsServerLoaded(path.c_str()));
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library is really unloaded";

    calc = Create();
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->get_CreatedSinceLoad(&created), S_OK);
    EXPECT_EQ(created, 1) << "a fresh load of the module";
    calc->Release();
}

TEST_F(ComServerTest, UnusableRegistrationsGiveClearErrors) {
    WriteClassesText(L"CLSID\\" + orv::GuidToText(kLocalOnly) + L"\\LocalServer32", nullptr, L"/usr/bin/true");
    WriteClassesText(L"CLSID\\" + orv::GuidToText(kMissingLibrary) + L"\\InprocServer32", nullptr,
                     L"/nonexistent/libnothing.so");
    WriteClassesText(L"CLSID\\" + orv::GuidToText(kNotAServer) + L"\\InprocServer32", nullptr,
                     orv::Utf8ToWide(std::filesystem::canonical(
                                         orvtest::BinDir() / "liborvplatform.so")
                                         .string()));
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(kLocalOnly, nullptr, CLSCTX_ALL, IID_IUnknown, &p), CO_E_SERVER_EXEC_FAILURE)
        << "the program ends without registering its class";
    EXPECT_EQ(CoCreateInstance(kLocalOnly, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), REGDB_E_CLASSNOTREG)
        << "not served in this process";
    WriteClassesText(L"CLSID\\" + orv::GuidToText(kLocalOnly) + L"\\LocalServer32", nullptr, L"/nonexistent/server");
    EXPECT_EQ(CoCreateInstance(kLocalOnly, nullptr, CLSCTX_ALL, IID_IUnknown, &p), CO_E_SERVER_EXEC_FAILURE);
    EXPECT_EQ(CoCreateInstance(kMissingLibrary, nullptr, CLSCTX_ALL, IID_IUnknown, &p), CO_E_DLLNOTFOUND);
    EXPECT_EQ(CoCreateInstance(kNotAServer, nullptr, CLSCTX_ALL, IID_IUnknown, &p), CO_E_ERRORINDLL);
    EXPECT_EQ(p, nullptr);
}

}  // namespace
