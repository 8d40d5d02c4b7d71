// The relay object in this process, on an Outlook application of the test: the texts of Start's
// failures with the step under way, the arguments of Logon, what Stop does to Outlook, a Stop
// that arrives during a run, the ribbon document asked with "FORCE:", the watch started once,
// and the interfaces the object answers.
#include "relay_fixture.h"

#include "Pivotrelay/relaydesk.h"
#include "outlook/outlook.h"
#include "win/message.h"
#include "win/timer.h"

namespace relaydesk_test {
using namespace relaytest;
using pivotrelay::CCOVRelaydesk;

// What the test's Outlook answers and what it was asked.
struct OutlookScript {
    HRESULT getNamespace = S_OK;
    bool noNamespace = false;
    HRESULT defaultFolder = S_OK;
    HRESULT logon = S_OK;
    const wchar_t* description = nullptr;  // of a failure
    bool window = false;                   // ActiveWindow gives a window
    std::vector<std::wstring> calls;
};

std::wstring ArgText(const VARIANT& v) {
    if (v.vt == VT_BSTR) return L"[" + std::wstring(orv::BstrView(v.bstrVal)) + L"]";
    if (v.vt == VT_BOOL) return v.boolVal == VARIANT_TRUE ? L"true" : v.boolVal ? L"other" : L"false";
    if (v.vt == VT_I4) return std::to_wstring(v.lVal);
    return L"vt" + std::to_wstring(v.vt);
}

class FakeOutlookObject final : public orv::com::RefObject<IDispatch> {
public:
    FakeOutlookObject(OutlookScript* script, bool nameSpace) : m_script(script), m_nameSpace(nameSpace) {}
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        static const wchar_t* const kNames[] = {L"GetNamespace", L"ActiveWindow", L"Quit", L"GetDefaultFolder",
                                                L"Logon"};
        for (DISPID i = 0; i < 5; ++i)
            if (wcscmp(names[0], kNames[i]) == 0) {
                *ids = i + 1;
                return S_OK;
            }
        *ids = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT* result, EXCEPINFO*, UINT*) override {
        static const wchar_t* const kNames[] = {L"", L"GetNamespace", L"ActiveWindow", L"Quit", L"GetDefaultFolder",
                                                L"Logon"};
        std::wstring call = kNames[id];
        for (UINT i = dp ? dp->cArgs : 0; i > 0; --i) call += L" " + ArgText(dp->rgvarg[i - 1]);
        m_script->calls.push_back(call);
        switch (id) {
            case 1:
                if (FAILED(m_script->getNamespace)) return Fail(m_script->getNamespace);
                if (!m_script->noNamespace) return Object(result, new FakeOutlookObject(m_script, true));
                return S_OK;
            case 2:
                if (m_script->window) return Object(result, new FakeOutlookObject(m_script, false));
                return S_OK;
            case 3: return S_OK;
            case 4:
                if (FAILED(m_script->defaultFolder)) return Fail(m_script->defaultFolder);
                return Object(result, new FakeOutlookObject(m_script, false));
            case 5: return FAILED(m_script->logon) ? Fail(m_script->logon) : m_script->logon;
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    HRESULT Fail(HRESULT hr) {
        if (m_script->description) return orv::SetErrorText(hr, L"Outlook", m_script->description);
        SetErrorInfo(0, nullptr);
        return hr;
    }
    static HRESULT Object(VARIANT* result, IDispatch* object) {
        if (!result) {
            object->Release();
            return S_OK;
        }
        result->vt = VT_DISPATCH;
        result->pdispVal = object;
        return S_OK;
    }
    OutlookScript* m_script;
    bool m_nameSpace;
};

class RelayObjectTest : public RelayTest {
protected:
    void SetUp() override {
        RelayTest::SetUp();
        if (HasFatalFailure()) return;
        m_home = std::make_unique<orvtest::ScopedHome>("relayobject");
        RegisterRecordingTetherlink();
        m_outlook = new FakeOutlookObject(&m_script, false);
        ASSERT_EQ(RegisterActiveObject(m_outlook, CLSID_OutlookApplication, ACTIVEOBJECT_STRONG, &m_running), S_OK);
        ASSERT_EQ(CComObject<CCOVRelaydesk>::CreateInstance(&m_relay), S_OK);
        m_relay->AddRef();
    }
    void TearDown() override {
        if (m_relay) m_relay->Release();
        if (m_running) RevokeActiveObject(m_running, nullptr);
        if (m_outlook) m_outlook->Release();
        m_home.reset();
        RelayTest::TearDown();
    }
    HRESULT Start(bool noAddin, const wchar_t* profile = nullptr, VARIANT_BOOL reuse = VARIANT_TRUE) {
        BSTR p = profile ? SysAllocString(profile) : nullptr;
        BSTR empty = SysAllocString(L"");
        const HRESULT hr =
            m_relay->Start(p, empty, VARIANT_FALSE, reuse, noAddin ? VARIANT_TRUE : VARIANT_FALSE, empty, empty);
        SysFreeString(p);
        SysFreeString(empty);
        return hr;
    }
    std::wstring Description() {
        const std::wstring text = ErrorText();
        const size_t colon = text.find(L": ");
        return colon == std::wstring::npos ? text : text.substr(colon + 2);
    }

    std::unique_ptr<orvtest::ScopedHome> m_home;
    OutlookScript m_script;
    IDispatch* m_outlook = nullptr;
    DWORD m_running = 0;
    CComObject<CCOVRelaydesk>* m_relay = nullptr;
};

TEST_F(RelayObjectTest, StartFailuresNameTheirCauseAndTheStepUnderWay) {
    const HRESULT kNoText = static_cast<HRESULT>(0x80047777);
    const struct {
        const char* what;
        bool noAddin;
        HRESULT getNamespace, defaultFolder, logon;
        bool noNamespace;
        const wchar_t* description;
        HRESULT expected;
        std::wstring text;
    } cases[] = {
        {"namespace fails", false, E_ACCESSDENIED, S_OK, S_OK, false, L"Profile locked", E_ACCESSDENIED,
         L"Profile locked[Last call:OutlookApp.GetNamespace]"},
        {"no namespace", false, S_OK, S_OK, S_OK, true, nullptr, E_FAIL, L"Error get MAPI namespace"},
        {"inbox fails without any text", false, S_OK, kNoText, S_OK, false, nullptr, kNoText,
         L"Unknown exception during Start.[Last call:OutlookApp.GetNamespace]"},
        {"logon fails", true, S_OK, S_OK, MAPI_E_LOGON_FAILED, false, L"Logon refused", MAPI_E_LOGON_FAILED,
         L"Logon refused[Last call:OutlookApp.Logon]"},
        {"logon answers S_FALSE", true, S_OK, S_OK, S_FALSE, false, nullptr, S_FALSE, L"Error MAPI Logon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_script = OutlookScript{};
        m_script.getNamespace = c.getNamespace;
        m_script.defaultFolder = c.defaultFolder;
        m_script.logon = c.logon;
        m_script.noNamespace = c.noNamespace;
        m_script.description = c.description;
        ForgetCalls();
        EXPECT_EQ(Start(c.noAddin), c.expected);
        EXPECT_EQ(Description(), c.text);
        EXPECT_TRUE(Calls().empty()) << "no connection object made";
    }
}

TEST_F(RelayObjectTest, NoAddinLogonGetsEmptyTextsAndTheReuseFlagAndStopQuitsOnlyWithoutWindow) {
    const struct {
        const wchar_t* profile;
        VARIANT_BOOL reuse;
        bool window;
        std::vector<std::wstring> calls;
    } cases[] = {
        {nullptr, VARIANT_TRUE, false,
         {L"GetNamespace [MAPI]", L"Logon [] [] false true", L"ActiveWindow", L"Quit"}},
        {L"Work", 1, true, {L"GetNamespace [MAPI]", L"Logon [Work] [] false true", L"ActiveWindow"}},
        {nullptr, VARIANT_FALSE, true, {L"GetNamespace [MAPI]", L"Logon [] [] false false", L"ActiveWindow"}},
    };
    for (const auto& c : cases) {
        m_script = OutlookScript{};
        m_script.window = c.window;
        ASSERT_EQ(Start(true, c.profile, c.reuse), S_OK);
        EXPECT_TRUE(Called("OnConnectNoAddIn app"));
        EXPECT_FALSE(m_relay->IsWatching()) << "no watch in no-add-in mode";
        EXPECT_EQ(m_relay->Stop(), S_OK);
        EXPECT_EQ(m_script.calls, c.calls);
    }
    m_script = OutlookScript{};
    ASSERT_EQ(Start(false), S_OK);
    EXPECT_EQ(m_relay->Stop(), S_OK);
    EXPECT_EQ(m_script.calls, (std::vector<std::wstring>{L"GetNamespace [MAPI]", L"GetDefaultFolder 6"}))
        << "add-in mode keeps no Outlook and never quits it";
}

CComObject<CCOVRelaydesk>* g_stoppingRelay = nullptr;
HRESULT g_stopAnswer = E_UNEXPECTED;

TEST_F(RelayObjectTest, StopDuringARunCancelsItAnswersAtOnceAndStopsOnceTheRunReturned) {
    ASSERT_EQ(Start(false), S_OK);
    EXPECT_FALSE(m_relay->IsWatching()) << "no process named OUTLOOK.EXE: no watch";
    ForgetCalls();
    g_stoppingRelay = m_relay;
    // Outlook quits while the run goes on: its Stop arrives on the relay's thread.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        g_stopAnswer = g_stoppingRelay->Stop();
        Steer("tetherlink.release", "");
    });
    ASSERT_NE(timer, 0u);
    EXPECT_EQ(Click(m_relay, L"ID33001"), S_OK);
    Unsteer("tetherlink.release");
    EXPECT_EQ(g_stopAnswer, S_OK);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IsBusy", "RibbonClicked ID33001", "CancelAllOperations",
                                                 "run ended", "OnDisconnectOutside"}));
    EXPECT_EQ(Click(m_relay, L"ID33014"), E_NOTIMPL) << "stopped";
}

TEST_F(RelayObjectTest, RibbonDocumentIsAskedWithForceAndInterfacesAnswerAsDeclared) {
    BSTR xml = nullptr;
    BSTR id = SysAllocString(L"Microsoft.Outlook.Explorer");
    EXPECT_EQ(m_relay->GetCustomUI(id, &xml), E_FAIL);
    EXPECT_EQ(Description(), L"Error get IRibbonExtensibility (Start not called)");
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(m_relay->RibbonInit(nullptr), E_NOTIMPL);
    EXPECT_EQ(m_relay->IsBusy(&flag), E_NOTIMPL);
    EXPECT_EQ(Description(), L"Tetherlink interface not started");
    ASSERT_EQ(Start(false), S_OK);
    ForgetCalls();
    EXPECT_EQ(m_relay->GetCustomUI(id, &xml), S_OK);
    EXPECT_EQ(orv::BstrView(xml), L"<customUI/>");
    SysFreeString(xml);
    EXPECT_EQ(m_relay->GetCustomUI(nullptr, &xml), S_OK);
    SysFreeString(xml);
    SysFreeString(id);
    EXPECT_EQ(m_relay->RibbonInit(nullptr), S_OK);
    EXPECT_EQ(m_relay->OnBarClick(33010), S_OK);
    EXPECT_EQ(m_relay->SyncFolder(nullptr, 4), S_OK);
    EXPECT_EQ(m_relay->OnConnectOutside(nullptr, 0, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"GetCustomUI FORCE:Microsoft.Outlook.Explorer", "GetCustomUI FORCE:",
                                                 "RibbonInit none", "OnBarClick 33010", "SyncFolder none 4"}));

    ITetherlink* link = nullptr;
    ASSERT_EQ(m_relay->QueryInterface(IID_ITetherlink, reinterpret_cast<void**>(&link)), S_OK);
    link->Release();
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(m_relay->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICOVRelaydesk), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITetherlink), S_FALSE);
    support->Release();
    IProvideClassInfo* info = nullptr;
    ASSERT_EQ(m_relay->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&info)), S_OK);
    ITypeInfo* type = nullptr;
    EXPECT_EQ(info->GetClassInfo(&type), E_NOTIMPL);
    info->Release();
}

TEST_F(RelayObjectTest, SecondStartKeepsTheOneWatchWhichStopsTheRelayWhenTheHostIsGone) {
    ASSERT_EQ(orv::mapi::test::CreateFileProfile("Host"), S_OK);
    orvtest::ChildProcess host(HostProgram(), {"start Host"});
    ASSERT_TRUE(host.Started());
    CProcessInfo found;
    for (int i = 0; i < 2000 && !FindProcessByName(L"OUTLOOK.EXE", &found); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(found.GetHandle(), nullptr);
    ASSERT_EQ(Start(false), S_OK);
    ASSERT_TRUE(m_relay->IsWatching());
    const HANDLE watch = m_relay->Watch().TimerHandle();
    ASSERT_EQ(Start(false), S_OK);
    EXPECT_EQ(m_relay->Watch().TimerHandle(), watch) << "no second timer";
    // The host goes: the watch's next tick, on this thread, stops the relay.
    ForgetCalls();
    host.Kill();
    for (int i = 0; i < 1500 && m_relay->IsWatching(); ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(m_relay->IsWatching());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OnDisconnectOutside"}));
    EXPECT_EQ(Click(m_relay, L"ID33014"), E_NOTIMPL) << "stopped";
}

}  // namespace relaydesk_test
