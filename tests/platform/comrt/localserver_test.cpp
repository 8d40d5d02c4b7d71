// A class served by another program: activation of the test local server, calls through its
// proxies (every VARIANT type, by-reference values, call-backs, errors, identity), waits that
// serve messages, and the ends of a peer (killed, disconnected, fed a malformed message).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/textconv.h"
#include "com/comruntime.h"
#include "com/connpoint.h"
#include "com/errorinfo.h"
#include "com/safearray.h"
#include "localserver/localserver_client.h"
#include "process/process.h"
#include "registry/winreg.h"
#include "support/child_process.h"
#include "support/com_server.h"
#include "support/test_env.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"
#include "win/message.h"
#include "win/timer.h"
#include "win/window.h"

namespace localserver_test {

using namespace localserver;

void RegisterLocalServer(const std::wstring& program) {
    ASSERT_TRUE(orvtest::WriteClassesText(L"CLSID\\" + orv::GuidToText(CLSID_TestRemote) + L"\\LocalServer32",
                                          nullptr, program));
}

std::string ServerProgram() { return (orvtest::TestBinDir() / "orvtest_localserver").string(); }

// True once the process has ended (within the time).
bool Ended(DWORD pid, DWORD timeoutMs = 10000) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!h) return true;
    const bool ended = WaitForSingleObject(h, timeoutMs) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
}

VARIANT Int(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}

// A late-bound call; arguments first to last.
HRESULT Call(IDispatch* d, DISPID id, std::vector<VARIANT> args, VARIANT* result = nullptr,
             EXCEPINFO* ei = nullptr) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS dp{reversed.data(), nullptr, UINT(reversed.size()), 0};
    return d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, result, ei, nullptr);
}

LONG CallInt(IDispatch* d, DISPID id, std::vector<VARIANT> args = {}) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(Call(d, id, std::move(args), &r), S_OK);
    return r.vt == VT_I4 ? r.lVal : -999;
}

IUnknown* Identity(IUnknown* p) {
    IUnknown* id = nullptr;
    p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&id));
    id->Release();  // still held by p
    return id;
}

// A sink of this process: Ping(object, n) calls object.CallBack(this, n) and answers its
// result; it counts how deep the calls nest.
class PingSink : public IDispatch {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<IDispatch*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }  // lives on the test's stack
    STDMETHODIMP GetTypeInfoCount(UINT* c) override {
        *c = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        if (id != kPing || dp->cArgs != 2 || dp->rgvarg[1].vt != VT_DISPATCH) return DISP_E_MEMBERNOTFOUND;
        ++pings;
        VARIANT self;
        self.vt = VT_DISPATCH;
        self.pdispVal = this;
        return Call(dp->rgvarg[1].pdispVal, kCallBack, {self, dp->rgvarg[0]}, result);
    }
    std::atomic<ULONG> refs{1};
    int pings = 0;
};

// Handles this thread's messages until the condition holds (the releases of a peer arrive
// as messages to the thread that serves the object).
template <typename Condition>
bool PumpUntil(Condition done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

class LocalServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        RegisterLocalServer(orv::Utf8ToWide(ServerProgram()));
    }
    void TearDown() override { CoUninitialize(); }

    IDispatch* Create(REFCLSID clsid = CLSID_TestRemote) {
        IDispatch* d = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch,
                                   reinterpret_cast<void**>(&d)),
                  S_OK);
        return d;
    }
};

TEST_F(LocalServerTest, RacingClientsShareOneServerThatEndsAfterTheLastRelease) {
    orvtest::TempDir dir("race");
    const std::string out = (dir.path() / "pid").string(), go = (dir.path() / "go").string();
    orvtest::ChildProcess other("orvtest_localserver", {"client", out, go});
    ASSERT_TRUE(other.Started());
    IDispatch* thing = Create();  // races the other client's activation
    ASSERT_NE(thing, nullptr);
    const DWORD server = static_cast<DWORD>(CallInt(thing, kPid));
    while (!std::filesystem::exists(out)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    DWORD seenByOther = 0;
    std::ifstream(out) >> seenByOther;
    EXPECT_EQ(seenByOther, server) << "one server for both clients";

    thing->Release();
    EXPECT_FALSE(Ended(server, 300)) << "the other client still holds its object";
    std::ofstream(go).put('1');
    EXPECT_EQ(other.Wait(), 0);
    EXPECT_TRUE(Ended(server)) << "gone after the last release";

    thing = Create();
    ASSERT_NE(thing, nullptr);
    EXPECT_NE(static_cast<DWORD>(CallInt(thing, kPid)), server) << "an ended server is not used again";
    thing->Release();
}

TEST_F(LocalServerTest, KilledClientsObjectsAreReleasedSoTheServerEnds) {
    orvtest::TempDir dir("killed");
    const std::string out = (dir.path() / "pid").string();
    orvtest::ChildProcess client("orvtest_localserver", {"client", out, (dir.path() / "never").string()});
    ASSERT_TRUE(client.Started());
    while (!std::filesystem::exists(out) && client.Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    DWORD server = 0;
    std::ifstream(out) >> server;
    ASSERT_NE(server, 0u);
    client.Kill();  // holding the object
    EXPECT_TRUE(Ended(server)) << "the dead client's reference is dropped after the grace period";
}

// A server program that ends before it serves its class: the activation fails after trying
// three of them, and its error information names the cause with the exit code.
TEST_F(LocalServerTest, ServerProgramEndingAtItsStartIsNamedInTheError) {
    RegisterLocalServer(L"/bin/false");
    IDispatch* d = nullptr;
    EXPECT_EQ(CO_E_SERVER_EXEC_FAILURE,
              CoCreateInstance(CLSID_TestRemote, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&d)));
    EXPECT_EQ(nullptr, d);
    const std::wstring why = TakeErrorDescription();
    EXPECT_NE(std::wstring::npos, why.find(L"/bin/false ended at its start (exit code 1)")) << orv::WideToUtf8(why);
}

// A home deep in the file system: the sockets of its servers have paths longer than a socket
// address holds, and the server is reached all the same.
TEST_F(LocalServerTest, AServerIsReachedFromAHomeDeeperThanASocketAddressHolds) {
    orvtest::TempDir base("deep");
    const std::filesystem::path home = base.path() / std::string(100, 'h');
    std::filesystem::create_directories(home);
    std::filesystem::permissions(home, std::filesystem::perms::owner_all);
    ASSERT_GT((home / "com" / "4194304.sock").string().size(), sizeof(sockaddr_un{}.sun_path));
    const std::string saved = std::getenv("ORVANTIS_HOME") ? std::getenv("ORVANTIS_HOME") : "";
    ::setenv("ORVANTIS_HOME", home.c_str(), 1);
    RegisterLocalServer(orv::Utf8ToWide(ServerProgram()));
    IDispatch* thing = nullptr;
    const HRESULT hr =
        CoCreateInstance(CLSID_TestRemote, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&thing));
    const std::wstring why = FAILED(hr) ? TakeErrorDescription() : std::wstring();
    DWORD server = 0;
    if (thing) {
        server = static_cast<DWORD>(CallInt(thing, kPid));
        thing->Release();
    }
    ::setenv("ORVANTIS_HOME", saved.c_str(), 1);
    EXPECT_EQ(S_OK, hr) << orv::WideToUtf8(why);
    EXPECT_NE(0u, server);
    EXPECT_TRUE(server == 0 || Ended(server)) << "gone after the last release";
}

TEST_F(LocalServerTest, StoppingServerIsNeverUsed) {
    IDispatch* thing = Create();
    ASSERT_NE(thing, nullptr);
    const DWORD first = static_cast<DWORD>(CallInt(thing, kPid));
    thing->Release();  // the server stops: its class objects are suspended before it ends
    // A client that read the publication just before the server stopped finds it still there.
    const std::filesystem::path published =
        orv::OrvantisHome() + "/com/class-" + orv::WideToUtf8(orv::GuidToText(CLSID_TestRemote));
    ASSERT_TRUE(PumpUntil([&] { return !std::filesystem::exists(published); })) << "unpublished when stopping";
    std::ofstream(published) << first << "\n";
    thing = Create();
    ASSERT_NE(thing, nullptr);
    EXPECT_NE(static_cast<DWORD>(CallInt(thing, kPid)), first);
    EXPECT_TRUE(Ended(first));
    thing->Release();
}

// Variants compared by value; objects by identity.
void ExpectSameVariant(const VARIANT& a, const VARIANT& b, const std::string& what) {
    ASSERT_EQ(a.vt, b.vt) << what;
    if (a.vt & VT_ARRAY) {
        SAFEARRAY *x = a.parray, *y = b.parray;
        ASSERT_EQ(SafeArrayGetDim(x), SafeArrayGetDim(y)) << what;
        ULONG count = 1;
        for (UINT d = 1; d <= SafeArrayGetDim(x); ++d) {
            LONG lx, ux, ly, uy;
            SafeArrayGetLBound(x, d, &lx);
            SafeArrayGetUBound(x, d, &ux);
            SafeArrayGetLBound(y, d, &ly);
            SafeArrayGetUBound(y, d, &uy);
            EXPECT_EQ(lx, ly) << what;
            EXPECT_EQ(ux, uy) << what;
            count *= ULONG(ux - lx + 1);
        }
        const VARTYPE elem = a.vt & VT_TYPEMASK;
        for (ULONG i = 0; i < count; ++i) {
            VARIANT ex, ey;
            VariantInit(&ex);
            VariantInit(&ey);
            ex.vt = ey.vt = elem;
            const auto* px = static_cast<const uint8_t*>(x->pvData) + i * x->cbElements;
            const auto* py = static_cast<const uint8_t*>(y->pvData) + i * y->cbElements;
            if (elem == VT_VARIANT) {
                ExpectSameVariant(*reinterpret_cast<const VARIANT*>(px), *reinterpret_cast<const VARIANT*>(py), what);
                continue;
            }
            std::memcpy(&ex.llVal, px, x->cbElements);
            std::memcpy(&ey.llVal, py, y->cbElements);
            ExpectSameVariant(ex, ey, what);
        }
        return;
    }
    switch (a.vt) {
        case VT_EMPTY:
        case VT_NULL: return;
        case VT_BSTR:
            EXPECT_EQ(orv::BstrView(a.bstrVal), orv::BstrView(b.bstrVal)) << what;
            EXPECT_EQ(a.bstrVal == nullptr, b.bstrVal == nullptr) << what;
            return;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            EXPECT_EQ(a.punkVal == nullptr, b.punkVal == nullptr) << what;
            if (a.punkVal && b.punkVal) {
                EXPECT_EQ(Identity(a.punkVal), Identity(b.punkVal)) << what;
            }
            return;
        case VT_DECIMAL:
            EXPECT_EQ(a.decVal.Lo64, b.decVal.Lo64) << what;
            EXPECT_EQ(a.decVal.Hi32, b.decVal.Hi32) << what;
            EXPECT_EQ(a.decVal.scale, b.decVal.scale) << what;
            EXPECT_EQ(a.decVal.sign, b.decVal.sign) << what;
            return;
        default:
            EXPECT_EQ(std::memcmp(&a.llVal, &b.llVal, orv::VarTypeElementSize(a.vt)), 0) << what;
    }
}

SAFEARRAY* Texts(std::vector<std::wstring> texts) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 1, ULONG(texts.size()));
    for (LONG i = 0; i < LONG(texts.size()); ++i) {
        BSTR b = orv::BstrFromView(texts[i]);
        LONG at = i + 1;
        SafeArrayPutElement(a, &at, b);
        SysFreeString(b);
    }
    return a;
}

TEST_F(LocalServerTest, EveryVariantTypeCrossesAndComesBack) {
    IDispatch* thing = Create();
    ASSERT_NE(thing, nullptr);
    PingSink sink;
    std::vector<std::pair<std::string, VARIANT>> cases;
    auto add = [&](const char* name, VARTYPE vt, auto set) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        set(v);
        cases.emplace_back(name, v);
    };
    add("empty", VT_EMPTY, [](VARIANT&) {});
    add("null", VT_NULL, [](VARIANT&) {});
    add("i1", VT_I1, [](VARIANT& v) { v.cVal = -5; });
    add("ui1", VT_UI1, [](VARIANT& v) { v.bVal = 250; });
    add("i2", VT_I2, [](VARIANT& v) { v.iVal = -30000; });
    add("ui2", VT_UI2, [](VARIANT& v) { v.uiVal = 60000; });
    add("i4", VT_I4, [](VARIANT& v) { v.lVal = -2000000000; });
    add("ui4", VT_UI4, [](VARIANT& v) { v.ulVal = 4000000000u; });
    add("int", VT_INT, [](VARIANT& v) { v.intVal = -7; });
    add("uint", VT_UINT, [](VARIANT& v) { v.uintVal = 7; });
    add("i8", VT_I8, [](VARIANT& v) { v.llVal = -(1LL << 60); });
    add("ui8", VT_UI8, [](VARIANT& v) { v.ullVal = ~0ULL; });
    add("r4", VT_R4, [](VARIANT& v) { v.fltVal = 1.5f; });
    add("r8", VT_R8, [](VARIANT& v) { v.dblVal = -0.1; });
    add("cy", VT_CY, [](VARIANT& v) { v.cyVal.int64 = 123456789; });
    add("date", VT_DATE, [](VARIANT& v) { v.date = 45000.25; });
    add("bool", VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; });
    add("error", VT_ERROR, [](VARIANT& v) { v.scode = DISP_E_PARAMNOTFOUND; });
    add("text with a NUL", VT_BSTR, [](VARIANT& v) { v.bstrVal = SysAllocStringLen(L"a\0b\u00e9\U0001F600", 5); });
    add("empty text", VT_BSTR, [](VARIANT& v) { v.bstrVal = SysAllocString(L""); });
    add("null text", VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; });
    add("decimal", VT_DECIMAL, [](VARIANT& v) {
        DECIMAL d{};
        d.scale = 4;
        d.sign = DECIMAL_NEG;
        d.Hi32 = 7;
        d.Lo64 = 99;
        v.decVal = d;
        v.vt = VT_DECIMAL;
    });
    add("null object", VT_DISPATCH, [](VARIANT& v) { v.pdispVal = nullptr; });
    add("own object", VT_DISPATCH, [&](VARIANT& v) {
        sink.AddRef();
        v.pdispVal = &sink;
    });
    add("own object as unknown", VT_UNKNOWN, [&](VARIANT& v) {
        sink.AddRef();
        v.punkVal = &sink;
    });
    add("texts", VT_ARRAY | VT_BSTR, [](VARIANT& v) { v.parray = Texts({L"one", L"", L"three"}); });
    add("empty texts", VT_ARRAY | VT_BSTR, [](VARIANT& v) { v.parray = Texts({}); });
    add("grid of numbers", VT_ARRAY | VT_I4, [](VARIANT& v) {
        SAFEARRAYBOUND b[2] = {{2, 0}, {3, -1}};
        v.parray = SafeArrayCreate(VT_I4, 2, b);
        for (int i = 0; i < 6; ++i) static_cast<LONG*>(v.parray->pvData)[i] = i * 11;
    });
    add("variants", VT_ARRAY | VT_VARIANT, [](VARIANT& v) {
        v.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
        auto* e = static_cast<VARIANT*>(v.parray->pvData);
        e[0].vt = VT_R8;
        e[0].dblVal = 2.5;
        e[1].vt = VT_ARRAY | VT_BSTR;
        e[1].parray = Texts({L"nested"});
    });
    for (auto& [name, value] : cases) {
        VARIANT back;
        VariantInit(&back);
        ASSERT_EQ(Call(thing, kEcho, {value}, &back), S_OK) << name;
        ExpectSameVariant(value, back, name);
        VariantClear(&back);
        VariantClear(&value);
    }
    // What cannot travel is refused before it is sent; the connection goes on.
    VARIANT record;
    VariantInit(&record);
    record.vt = 36;  // VT_RECORD
    VARIANT deep;
    VariantInit(&deep);
    VARIANT* at = &deep;
    for (int i = 0; i < 12; ++i) {
        at->vt = VT_ARRAY | VT_VARIANT;
        at->parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
        at = static_cast<VARIANT*>(at->parray->pvData);
    }
    for (VARIANT* refused : {&record, &deep}) {
        VARIANT back;
        VariantInit(&back);
        UINT argErr = 99;
        DISPPARAMS dp{refused, nullptr, 1, 0};
        EXPECT_EQ(thing->Invoke(kEcho, IID_NULL, 0, DISPATCH_METHOD, &dp, &back, nullptr, &argErr),
                  DISP_E_BADVARTYPE);
        EXPECT_EQ(argErr, 0u);
    }
    VariantClear(&deep);

    VARIANT back;
    VariantInit(&back);
    ASSERT_EQ(Call(thing, kSelf, {}, &back), S_OK);
    EXPECT_EQ(Identity(back.pdispVal), Identity(thing)) << "one proxy per remote object";
    VariantClear(&back);
    EXPECT_TRUE(PumpUntil([&] { return sink.refs == 1u; })) << "the server released what it was given";
    thing->Release();
}

// A timer whose handler is slow keeps the waiting caller busy, so that a release that comes
// just after an answer is often served before the answer is seen.
LRESULT CALLBACK SlowTimerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_TIMER) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 0;
    }
    return DefWindowProcW(h, msg, w, l);
}

// The peer's release of an echoed reference can be served before the echo is read; the
// echo must still name this process's live object.
TEST_F(LocalServerTest, OwnObjectEchoedBackStaysAliveWhileItsReleaseRacesTheAnswer) {
    IDispatch* thing = Create();
    ASSERT_NE(thing, nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = SlowTimerProc;
    wc.lpszClassName = L"LocalServerTestSlowTimer";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetTimer(window, 1, 1, nullptr);
    PingSink sink;
    for (int i = 0; i < 300; ++i) {
        VARIANT v;
        VariantInit(&v);
        sink.AddRef();
        if (i % 2) {
            v.vt = VT_UNKNOWN;
            v.punkVal = &sink;
        } else {
            v.vt = VT_DISPATCH;
            v.pdispVal = &sink;
        }
        VARIANT back;
        VariantInit(&back);
        ASSERT_EQ(Call(thing, kEcho, {v}, &back), S_OK) << i;
        EXPECT_EQ(back.punkVal, static_cast<IUnknown*>(&sink)) << i;
        VariantClear(&back);
        VariantClear(&v);
    }
    KillTimer(window, 1);
    DestroyWindow(window);
    thing->Release();
    EXPECT_TRUE(PumpUntil([&] { return sink.refs == 1u; })) << "the server released what it was given";
}

TEST_F(LocalServerTest, ByReferenceValuesAreWrittenBack) {
    IDispatch* thing = Create();
    ASSERT_NE(thing, nullptr);
    LONG number = 41;
    double real = 1.25;
    VARIANT_BOOL flag = VARIANT_TRUE;
    BSTR text = SysAllocString(L"abc");
    DECIMAL dec{};
    dec.Lo64 = 9;
    VARIANT any = Int(5);
    SAFEARRAY* list = Texts({L"old"});
    IDispatch* object = nullptr;
    auto ref = [](VARTYPE vt, void* p) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt | VT_BYREF;
        v.byref = p;
        return v;
    };
    ASSERT_EQ(Call(thing, kBump,
                   {ref(VT_I4, &number), ref(VT_R8, &real), ref(VT_BOOL, &flag), ref(VT_BSTR, &text),
                    ref(VT_DECIMAL, &dec), ref(VT_VARIANT, &any), ref(VT_ARRAY | VT_BSTR, &list),
                    ref(VT_DISPATCH, &object)}),
              S_OK);
    EXPECT_EQ(number, 42);
    EXPECT_EQ(real, 2.5);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EXPECT_EQ(orv::BstrView(text), L"abc+");
    EXPECT_EQ(dec.Lo64, 10u);
    ASSERT_EQ(any.vt, VT_ARRAY | VT_BSTR);
    VARIANT expected;
    expected.vt = VT_ARRAY | VT_BSTR;
    expected.parray = Texts({L"x", L"y"});
    expected.parray->rgsabound[0].lLbound = 0;
    ExpectSameVariant(expected, any, "a variant by reference");
    VariantClear(&expected);
    VARIANT listed;
    listed.vt = VT_ARRAY | VT_BSTR;
    listed.parray = list;
    expected.vt = VT_ARRAY | VT_BSTR;
    expected.parray = Texts({L"old", L"new"});
    ExpectSameVariant(expected, listed, "a list of texts by reference");
    VariantClear(&expected);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Identity(object), Identity(thing)) << "an object written back";
    SysFreeString(text);
    VariantClear(&any);
    VariantClear(&listed);
    object->Release();
    thing->Release();
}

TEST_F(LocalServerTest, SinksAreCalledBackInsideTheCallFourDeepAndErrorsReachTheCaller) {
    IDispatch* thing = Create();
    ASSERT_NE(thing, nullptr);
    PingSink sink;
    VARIANT self;
    self.vt = VT_DISPATCH;
    self.pdispVal = &sink;
    EXPECT_EQ(CallInt(thing, kCallBack, {self, Int(3)}), 3);
    EXPECT_EQ(sink.pings, 3) << "test -> server -> sink -> server -> sink -> server -> sink -> server";
    EXPECT_TRUE(PumpUntil([&] { return sink.refs == 1u; }));

    EXCEPINFO ei{};
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(Call(thing, kFail, {}, &r, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(ei.scode, E_FAIL);
    EXPECT_EQ(orv::BstrView(ei.bstrSource), kSource);
    EXPECT_EQ(orv::BstrView(ei.bstrDescription), kFailText);
    ClearExcepInfo(&ei);
    EXPECT_EQ(Call(thing, kFailQuietly, {}, &r), E_ACCESSDENIED);
    EXPECT_EQ(TakeErrorDescription(), kFailText);
    IErrorInfo* info = nullptr;
    EXPECT_EQ(Call(thing, 999, {}, &r), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE) << "no error information left from an earlier call";

    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"echo");
    EXPECT_EQ(thing->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, kEcho);
    name = const_cast<LPOLESTR>(L"Nothing");
    EXPECT_EQ(thing->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    IUnknown* other = nullptr;
    EXPECT_EQ(thing->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&other)), E_NOINTERFACE)
        << "the server has it, but not as its IDispatch: no proxy face for it";
    EXPECT_EQ(thing->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
    thing->Release();
}

// Counts what reaches a window of the test while a call waits.
std::atomic<int> g_timerTicks{0}, g_posted{0};
LRESULT CountingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_TIMER) ++g_timerTicks;
    if (msg == WM_APP + 7) ++g_posted;
    return DefWindowProcW(h, msg, w, l);
}

TEST_F(LocalServerTest, WaitingCallerHandlesTimersAndPostedMessages) {
    IDispatch* thing = Create();
    ASSERT_NE(thing, nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = L"LocalServerTestCounter";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    g_timerTicks = 0;
    g_posted = 0;
    SetTimer(window, 1, 10, nullptr);
    PostMessageW(window, WM_APP + 7, 0, 0);
    EXPECT_EQ(CallInt(thing, kWait, {Int(300)}), 300);
    EXPECT_EQ(g_posted, 1);
    EXPECT_GE(g_timerTicks, 2);
    KillTimer(window, 1);
    DestroyWindow(window);

    // Another thread may not use this thread's proxy.
    HRESULT fromThread = S_OK;
    std::thread([&] {
        VARIANT r;
        VariantInit(&r);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        fromThread = thing->Invoke(kPid, IID_NULL, 0, DISPATCH_METHOD, &none, &r, nullptr, nullptr);
    }).join();
    EXPECT_EQ(fromThread, RPC_E_WRONG_THREAD);
    thing->Release();
}

TEST_F(LocalServerTest, KilledServerGivesItsCallerServerUnavailableAtOnce) {
    IDispatch* thing = Create();
    ASSERT_NE(thing, nullptr);
    const pid_t server = CallInt(thing, kPid);
    std::thread killer([server] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(server, SIGKILL);
    });
    const auto start = std::chrono::steady_clock::now();
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(Call(thing, kWait, {Int(60000)}, &r), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    killer.join();
    EXPECT_EQ(Call(thing, kPid, {}, &r), RPC_S_SERVER_UNAVAILABLE);
    thing->Release();

    thing = Create();  // the caller goes on: a new server
    ASSERT_NE(thing, nullptr);
    EXPECT_NE(CallInt(thing, kPid), server);
    thing->Release();
}

TEST_F(LocalServerTest, DisconnectedObjectAnswersDisconnected) {
    IDispatch* thing = Create();
    ASSERT_NE(thing, nullptr);
    VARIANT child;
    VariantInit(&child);
    ASSERT_EQ(Call(thing, kMakeChild, {}, &child), S_OK);
    ASSERT_EQ(child.vt, VT_DISPATCH);
    EXPECT_GT(CallInt(child.pdispVal, kPid), 0);
    ASSERT_EQ(Call(thing, kDisconnectChild, {}), S_OK);
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(Call(child.pdispVal, kPid, {}, &r), RPC_E_DISCONNECTED);
    VariantClear(&child);
    EXPECT_GT(CallInt(thing, kPid), 0) << "the rest of the server goes on";
    thing->Release();
}

TEST_F(LocalServerTest, MalformedMessageClosesItsConnectionAndTheServerGoesOn) {
    IDispatch* thing = Create();
    ASSERT_NE(thing, nullptr);
    const LONG server = CallInt(thing, kPid);
    const std::string path = orv::OrvantisHome() + "/com/" + std::to_string(server) + ".sock";
    EXPECT_EQ(std::filesystem::status(orv::OrvantisHome() + "/com").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    struct Garbage {
        const char* what;
        std::vector<uint8_t> frame;
    };
    const Garbage garbage[] = {
        {"unknown kind", {10, 0, 0, 0, 99, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"cut short", {12, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"too large", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"empty", {0, 0, 0, 0}},
    };
    for (const auto& g : garbage) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << g.what;
        ASSERT_EQ(send(fd, g.frame.data(), g.frame.size(), MSG_NOSIGNAL), ssize_t(g.frame.size())) << g.what;
        if (std::string(g.what) == "cut short") shutdown(fd, SHUT_WR);
        char byte = 0;
        EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << g.what << ": the connection is closed without an answer";
        close(fd);
    }
    EXPECT_EQ(CallInt(thing, kPid), server) << "the server goes on";
    thing->Release();
}

// The same object served from the multithreaded apartment: its calls run on the server's thread
// that read them, not on an apartment's thread.
class FreeThreadedServerTest : public LocalServerTest {
protected:
    void SetUp() override {
        LocalServerTest::SetUp();
        ASSERT_TRUE(orvtest::WriteClassesText(L"CLSID\\" + orv::GuidToText(CLSID_TestRemoteFree) + L"\\LocalServer32",
                                              nullptr, orv::Utf8ToWide(ServerProgram())));
    }
    IDispatch* CreateFree() { return Create(CLSID_TestRemoteFree); }
};

TEST_F(FreeThreadedServerTest, CallsAnswerAndCallBackIntoTheCallersApartment) {
    IDispatch* thing = CreateFree();
    ASSERT_NE(thing, nullptr);
    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"across");
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(Call(thing, kEcho, {text}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_BSTR);
    EXPECT_EQ(orv::BstrView(r.bstrVal), L"across");
    VariantClear(&r);
    VariantClear(&text);

    // The sink lives in this single-threaded apartment: the server's calls of it run here, inside
    // the calls this thread waits for.
    PingSink sink;
    VARIANT self;
    self.vt = VT_DISPATCH;
    self.pdispVal = &sink;
    EXPECT_EQ(CallInt(thing, kCallBack, {self, Int(3)}), 3);
    EXPECT_EQ(sink.pings, 3);
    EXPECT_TRUE(PumpUntil([&] { return sink.refs == 1u; }));

    EXCEPINFO ei{};
    EXPECT_EQ(Call(thing, kFail, {}, &r, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(orv::BstrView(ei.bstrDescription), kFailText);
    ClearExcepInfo(&ei);
    VARIANT child;
    VariantInit(&child);
    ASSERT_EQ(Call(thing, kMakeChild, {}, &child), S_OK);
    ASSERT_EQ(child.vt, VT_DISPATCH);
    EXPECT_GT(CallInt(child.pdispVal, kPid), 0) << "an object made inside a free-threaded call is served too";
    VariantClear(&child);
    thing->Release();
}

TEST_F(FreeThreadedServerTest, CallWaitingForAnotherCallOfTheSameProcessDoesNotHoldItUp) {
    IDispatch* thing = CreateFree();
    ASSERT_NE(thing, nullptr);
    std::atomic<HRESULT> waited{E_PENDING};
    std::atomic<bool> signalled{false};
    std::thread waiter([&] {
        CoInitialize(nullptr);
        IDispatch* own = CreateFree();
        if (own) {
            VARIANT r;
            VariantInit(&r);
            waited = Call(own, kWaitForSignal, {}, &r);
            signalled = r.vt == VT_BOOL && r.boolVal == VARIANT_TRUE;
            own->Release();
        }
        CoUninitialize();
    });
    // Both threads' calls come to the server over the one connection of this process: the
    // waiting call must not keep the others from being read.
    EXPECT_TRUE(PumpUntil([&] { return CallInt(thing, kWaiting) == 1; }));
    EXPECT_EQ(Call(thing, kSignal, {}), S_OK);
    waiter.join();
    EXPECT_EQ(waited.load(), S_OK);
    EXPECT_TRUE(signalled.load()) << "Signal reached the server while WaitForSignal ran";
    thing->Release();
}

TEST_F(FreeThreadedServerTest, KilledServerGivesItsCallerServerUnavailableAtOnce) {
    IDispatch* thing = CreateFree();
    ASSERT_NE(thing, nullptr);
    const pid_t server = CallInt(thing, kPid);
    std::thread killer([&] {
        IDispatch* other = nullptr;
        CoInitialize(nullptr);
        // Killed once the call below runs in the server.
        if (SUCCEEDED(CoCreateInstance(CLSID_TestRemoteFree, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                       reinterpret_cast<void**>(&other)))) {
            PumpUntil([&] { return CallInt(other, kWaiting) == 1; });
            other->Release();
        }
        CoUninitialize();
        kill(server, SIGKILL);
    });
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(Call(thing, kWaitForSignal, {}, &r), RPC_S_SERVER_UNAVAILABLE);
    killer.join();
    EXPECT_EQ(Call(thing, kPid, {}, &r), RPC_S_SERVER_UNAVAILABLE);
    thing->Release();
}

}  // namespace localserver_test
