// The connection object: its three ways of connecting and their starts, its stop, the
// outside flag's hold on shutdown, the version levels, the auxiliary component and cancel;
// and the registered class created by ProgID and called by vtable and IDispatch.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "base/textconv.h"
#include "com/comvariant.h"
#include "hookwell/dispatch_stub.h"
#include "framework/outlook/olversion.h"
#include "hookwell/manager_fixture.h"
#include "hookwell/modulestate.h"
#include "hookwell/sinkkeycache.h"
#include "support/com_server.h"
#include "support/recording_factory.h"
#include "sync/syncapi.h"
#include "ui/msgbox.h"
#include "win/message.h"

namespace hookwelltest {
namespace {

void PumpTetherlinkFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG msg;
    while (std::chrono::steady_clock::now() < end) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        Sleep(2);
    }
}

class TetherlinkTest : public EventManagerTest {
protected:
    void SetUp() override {
        EventManagerTest::SetUp();
        if (HasFatalFailure()) return;
        m_outlook.Open("tetherlink");
        // A connection object of its own for each test, not yet connected.
        m_link->Shutdown();
        m_link->Release();
        ASSERT_EQ(S_OK, CComObject<hookwell::CTetherlink>::CreateInstance(&m_link));
        m_link->AddRef();
    }
    void TearDown() override {
        if (m_link) m_link->OnDisconnectOutside();
        EventManagerTest::TearDown();
        m_outlook.Close();
    }
    IDispatch* App() { return m_outlook.outlook.get(); }
    bool Started() {
        hookwell::CEventManager* manager = m_link->GetEventManager();
        return manager->GetSafeHwnd() != nullptr && m_link->HasFolders();
    }

    OutlookWithFolder m_outlook;
};

TEST_F(TetherlinkTest, OutsideStartsAfterItsTimerAndKeepsTheUserOnlyWithBothTexts) {
    ResetEvent(hookwell::ExecDBChangesEvent());
    _bstr_t user(L"Jane Roe"), mail(L"jane@example.com");
    ASSERT_EQ(S_OK, m_link->OnConnectOutside(App(), 7, user, mail));
    EXPECT_EQ(m_link, hookwell::CTetherlink::PendingStart());
    EXPECT_FALSE(m_link->HasFolders());
    PumpTetherlinkFor(300);
    EXPECT_EQ(nullptr, hookwell::CTetherlink::PendingStart());
    EXPECT_TRUE(Started());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hookwell::ExecDBChangesEvent(), 0));
    EXPECT_EQ(L"Jane Roe", std::wstring(m_link->GetOutlookUser().m_userName.GetString()));
    EXPECT_TRUE(m_app->IsOutside());
    ASSERT_EQ(S_OK, m_link->OnDisconnectOutside());
    EXPECT_FALSE(m_link->HasApplication());
    EXPECT_FALSE(m_app->IsOutside());

    CComObject<hookwell::CTetherlink>* second = nullptr;
    ASSERT_EQ(S_OK, CComObject<hookwell::CTetherlink>::CreateInstance(&second));
    second->AddRef();
    second->OnConnectOutside(App(), 0, user, nullptr);
    EXPECT_TRUE(second->GetOutlookUser().m_userName.IsEmpty());
    second->OnDisconnectOutside();
    second->Release();
}

// A command can come before the delayed start: the object says it is busy until the start ran,
// and a run already under way keeps its window and database interface object until it ends.
TEST_F(TetherlinkTest, TheDelayedStartWaitsForARunUnderWayAndTheObjectIsBusyUntilItRan) {
    ASSERT_EQ(S_OK, m_link->OnConnectOutside(App(), 0, nullptr, nullptr));
    VARIANT_BOOL busy = VARIANT_FALSE;
    ASSERT_EQ(S_OK, m_link->IsBusy(&busy));
    EXPECT_EQ(VARIANT_TRUE, busy) << "not started yet";
    hookwell::CEventManager* manager = m_link->GetEventManager();
    ASSERT_NE(nullptr, manager);
    manager->SetBusy(1);
    PumpTetherlinkFor(300);
    EXPECT_EQ(m_link, hookwell::CTetherlink::PendingStart()) << "the run goes on";
    EXPECT_EQ(manager, m_link->ExistingEventManager());
    EXPECT_FALSE(Started());
    manager->SetBusy(0);
    PumpTetherlinkFor(300);
    EXPECT_EQ(nullptr, hookwell::CTetherlink::PendingStart());
    EXPECT_TRUE(Started());
    ASSERT_EQ(S_OK, m_link->IsBusy(&busy));
    EXPECT_EQ(VARIANT_FALSE, busy);
    ASSERT_EQ(S_OK, m_link->OnDisconnectOutside());
}

TEST_F(TetherlinkTest, NoAddInStartsAtOnceAndInsideAfterItsLongerTimer) {
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
    EXPECT_TRUE(Started());
    EXPECT_EQ(nullptr, hookwell::CTetherlink::PendingStart());
    m_link->OnDisconnectOutside();

    CComObject<hookwell::CTetherlink>* inside = nullptr;
    ASSERT_EQ(S_OK, CComObject<hookwell::CTetherlink>::CreateInstance(&inside));
    inside->AddRef();
    ASSERT_EQ(S_OK, inside->OnConnection(App(), ext_cm_AfterStartup, nullptr, nullptr));
    EXPECT_EQ(inside, hookwell::CTetherlink::PendingStart());
    PumpTetherlinkFor(100);
    EXPECT_FALSE(inside->HasFolders());
    PumpTetherlinkFor(300);
    EXPECT_TRUE(inside->HasFolders());
    inside->OnDisconnection(ext_dm_HostShutdown, nullptr);
    EXPECT_FALSE(inside->HasApplication());
    inside->Release();
}

// The stop frees the key cache of change tracking (and writes its cache file), also when the
// object was started without an add-in.
TEST_F(TetherlinkTest, TheStopFreesTheKeyCache) {
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
    hookwell::GetKeyCache();
    ASSERT_TRUE(hookwell::HasKeyCache());
    ASSERT_EQ(S_OK, m_link->OnDisconnectOutside());
    EXPECT_FALSE(hookwell::HasKeyCache());
}

TEST_F(TetherlinkTest, StartupModeWaitsAndDisconnectingBeforeTheTimerStartsNothing) {
    ASSERT_EQ(S_OK, m_link->OnConnection(App(), ext_cm_Startup, nullptr, nullptr));
    EXPECT_EQ(nullptr, hookwell::CTetherlink::PendingStart());
    ASSERT_EQ(S_OK, m_link->OnStartupComplete(nullptr));
    EXPECT_EQ(m_link, hookwell::CTetherlink::PendingStart());
    m_link->OnDisconnection(ext_dm_UserClosed, nullptr);
    EXPECT_EQ(nullptr, hookwell::CTetherlink::PendingStart());
    PumpTetherlinkFor(300);
    EXPECT_FALSE(m_link->HasFolders());
    EXPECT_FALSE(m_link->HasApplication());
}

TEST_F(TetherlinkTest, DisconnectionWhileOutsideOnlySetsClosing) {
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
    ASSERT_EQ(S_OK, m_link->OnDisconnection(ext_dm_HostShutdown, nullptr));
    VARIANT_BOOL closing = VARIANT_FALSE;
    ASSERT_EQ(S_OK, m_link->IsClosing(&closing));
    EXPECT_EQ(VARIANT_TRUE, closing);
    EXPECT_TRUE(m_link->HasApplication());
    EXPECT_TRUE(m_link->HasFolders());
    // A closing object starts nothing more.
    EXPECT_FALSE(m_link->ConnectEvents());
    ASSERT_EQ(S_OK, m_link->OnDisconnectOutside());
    EXPECT_FALSE(m_link->HasApplication());
}

TEST_F(TetherlinkTest, ApplicationThatIsNotOutlooksGivesSFalse) {
    IDispatch* notOutlook = m_outlook.folder.get();
    EXPECT_EQ(S_FALSE, m_link->OnConnectOutside(notOutlook, 0, nullptr, nullptr));
    EXPECT_EQ(nullptr, hookwell::CTetherlink::PendingStart());
    EXPECT_FALSE(m_link->HasApplication());
    EXPECT_EQ(S_FALSE, m_link->OnConnectNoAddIn(nullptr));
}

// An application object whose query for Outlook's interface fails with an error of its own.
class TetherlinkFailingApplication : public DispatchStub<IDispatch> {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID__Application) {
            *ppv = nullptr;
            return E_OUTOFMEMORY;
        }
        return DispatchStub<IDispatch>::QueryInterface(riid, ppv);
    }
};

TEST_F(TetherlinkTest, FailedQueryForOutlookAnswersItsErrorAndLeavesTheObjectUsable) {
    auto* failing = new TetherlinkFailingApplication;
    EXPECT_EQ(E_OUTOFMEMORY, m_link->OnConnection(failing, ext_cm_AfterStartup, nullptr, nullptr));
    failing->Release();
    EXPECT_FALSE(m_link->HasApplication());
    EXPECT_EQ(nullptr, hookwell::CTetherlink::PendingStart());
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
    EXPECT_TRUE(Started());
}

TEST_F(TetherlinkTest, VersionLevelFollowsTheFirstTwoCharacters) {
    const struct {
        const wchar_t* version;
        int level;
    } cases[] = {{L"16.0.0", 6}, {L"9.0", 0}, {L"15.0", 5}, {L"8.0", -1}, {L"12", -1}};
    for (const auto& c : cases) {
        orv::outlook::detail::ResetOutlookVersion();
        ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(App(), c.version));
        m_link->OnConnection(App(), ext_cm_Startup, nullptr, nullptr);
        EXPECT_EQ(c.level, GetOutlookVersionLevel()) << c.version;
        m_link->OnDisconnection(ext_dm_HostShutdown, nullptr);
    }
    orv::outlook::detail::ResetOutlookVersion();
}

// A connection object that notes when it is destroyed.
class TetherlinkNotingEnd : public hookwell::CTetherlink {
public:
    ~TetherlinkNotingEnd() override {
        if (m_ended) *m_ended = true;
    }
    bool* m_ended = nullptr;
};

// Outlook's application answering through the real one; when the start first asks it for its
// explorers it lets the connection object go as a stop of the relay does (disconnect, then the
// last release), while the start is still inside its call.
class TetherlinkStoppingApplication : public orv::com::RefObject<IDispatch> {
public:
    TetherlinkStoppingApplication(IDispatch* outlook, ITetherlink* link, const bool* linkEnded)
        : m_outlook(outlook), m_link(link), m_linkEnded(linkEnded) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID__Application) {
            AddRef();
            *ppv = static_cast<IDispatch*>(this);
            return S_OK;
        }
        return orv::com::RefObject<IDispatch>::QueryInterface(riid, ppv);
    }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { return m_outlook->GetTypeInfoCount(n); }
    STDMETHODIMP GetTypeInfo(UINT i, LCID lcid, ITypeInfo** info) override { return m_outlook->GetTypeInfo(i, lcid, info); }
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
        if (m_link && count == 1 && std::wstring(names[0]) == L"Explorers") {
            ITetherlink* link = m_link;
            m_link = nullptr;
            link->OnDisconnectOutside();
            link->Release();
            m_endedInsideTheStart = *m_linkEnded;
            m_stopped = true;
        }
        return m_outlook->GetIDsOfNames(riid, names, count, lcid, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excepInfo, UINT* argErr) override {
        return m_outlook->Invoke(id, riid, lcid, flags, params, result, excepInfo, argErr);
    }
    bool m_stopped = false;
    bool m_endedInsideTheStart = false;

private:
    IDispatch* m_outlook;
    ITetherlink* m_link;  // its last reference, released by the stop
    const bool* m_linkEnded;
};

// A stop of the relay that comes in while the delayed start waits inside a call into Outlook
// releases the last reference of the object: the object lives on until the start has returned.
TEST_F(TetherlinkTest, StopDuringTheDelayedStartEndsTheObjectOnlyAfterTheStartReturned) {
    bool ended = false;
    CComObject<TetherlinkNotingEnd>* link = nullptr;
    ASSERT_EQ(S_OK, CComObject<TetherlinkNotingEnd>::CreateInstance(&link));
    link->m_ended = &ended;
    link->AddRef();
    auto* outlook = new TetherlinkStoppingApplication(App(), link, &ended);
    ASSERT_EQ(S_OK, link->OnConnectOutside(outlook, 0, nullptr, nullptr));
    EXPECT_EQ(link, hookwell::CTetherlink::PendingStart());
    for (int waited = 0; waited < 5000 && !ended; waited += 50) PumpTetherlinkFor(50);
    EXPECT_TRUE(outlook->m_stopped) << "the start never asked for the explorers";
    EXPECT_FALSE(outlook->m_endedInsideTheStart) << "the object was destroyed under its own start";
    EXPECT_TRUE(ended) << "the object outlived its last reference";
    EXPECT_EQ(nullptr, hookwell::CTetherlink::PendingStart());
    outlook->Release();
}

// ---- a stop while the start is under way ---------------------------------------------------------

// Outlook's application as the start sees it, passed through to the real one; the chosen call of
// a member first runs `during`, as a stop served while the start waits for Outlook's answer, and
// then fails as a call to a host that has gone.
class TetherlinkInterruptingApplication : public orv::com::RefObject<IDispatch> {
public:
    TetherlinkInterruptingApplication(IDispatch* outlook, const wchar_t* member, int call, std::function<void()> during)
        : m_outlook(outlook), m_member(member), m_call(call), m_during(std::move(during)) {
        m_outlook->AddRef();
    }
    ~TetherlinkInterruptingApplication() override { m_outlook->Release(); }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { return m_outlook->GetTypeInfoCount(n); }
    STDMETHODIMP GetTypeInfo(UINT i, LCID lcid, ITypeInfo** info) override {
        return m_outlook->GetTypeInfo(i, lcid, info);
    }
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
        if (count == 1 && m_member == names[0] && ++m_calls == m_call) {
            m_during();
            return kOutlookGone;  // the host quit meanwhile: the call under way fails
        }
        return m_outlook->GetIDsOfNames(riid, names, count, lcid, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* info, UINT* argError) override {
        return m_outlook->Invoke(id, riid, lcid, flags, params, result, info, argError);
    }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID__Application || riid == IID_IDispatch) return static_cast<IDispatch*>(this);
        return RefObject<IDispatch>::FindInterface(riid);
    }

private:
    static constexpr HRESULT kOutlookGone = static_cast<HRESULT>(0x800706BA);
    IDispatch* m_outlook;
    std::wstring m_member;
    int m_call;
    int m_calls = 0;
    std::function<void()> m_during;
};

// The start's calls serve the thread's messages while they wait, so the relay's stop (or
// Outlook's own disconnection) can come in meanwhile: at its first call, while it reads the
// schedule, or while its watch task runs in the task window. The start keeps what it uses, does
// nothing more and shows no error of the call the stop cut off; the stop is carried out once the
// start has returned, and the object ends released.
TEST_F(TetherlinkTest, AStopThatComesInDuringTheStartIsCarriedOutOnceTheStartReturned) {
    enum class Way { Relay, OutlooksDisconnection, OutlooksShutdownThenDisconnection };
    const struct {
        Way way;
        const wchar_t* member;  // Outlook's member whose call the stop interrupts, else
        int call;
        const wchar_t* dbiCall;  // the database interface object's
        const char* when;
    } cases[] = {
        {Way::Relay, L"Explorers", 1, nullptr, "the relay's stop at the start's first call"},
        {Way::Relay, L"Session", 3, nullptr, "the relay's stop during the watch task"},
        {Way::Relay, L"", 0, L"GetSyncSettings", "the relay's stop while the schedule is read"},
        {Way::OutlooksDisconnection, L"Session", 1, nullptr, "Outlook's disconnection while the explorer is hooked"},
        {Way::OutlooksShutdownThenDisconnection, L"Session", 2, nullptr, "Outlook's shutdown while the folders are looked up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        CComObject<hookwell::CTetherlink>* link = nullptr;
        ASSERT_EQ(S_OK, CComObject<hookwell::CTetherlink>::CreateInstance(&link));
        link->AddRef();
        bool stopped = false, heldDuringStop = false, closingDuringStop = false;
        hookwell::CEventManager* managerAtStop = nullptr;
        const auto stop = [&] {
            stopped = true;
            managerAtStop = link->ExistingEventManager();
            if (c.way == Way::Relay) {
                link->OnDisconnectOutside();
            } else {
                link->OnBeginShutdown(nullptr);
                if (c.way == Way::OutlooksDisconnection) link->OnDisconnection(ext_dm_HostShutdown, nullptr);
            }
            heldDuringStop = link->HasApplication() && link->ExistingEventManager() == managerAtStop;
            closingDuringStop = link->IsClosingFlag();
            // The relay lets its reference go at once; the start holds the object.
            if (c.way == Way::Relay) link->Release();
        };
        auto* outlook = new TetherlinkInterruptingApplication(App(), c.member, c.call, stop);
        auto& dbi = orvtest::RecordingDBInterface::Shared();
        dbi.results.clear();
        dbi.before = nullptr;
        if (c.dbiCall) {
            dbi.results[c.dbiCall] = {static_cast<HRESULT>(0x800706BA), L"Outlook has gone"};
            dbi.before = [&, name = std::wstring(c.dbiCall)](const std::wstring& call) {
                if (call == name && !stopped) stop();
            };
        }
        orv::MessageBoxSink::Reset();
        SetEvent(hookwell::ExecDBChangesEvent());
        if (c.way == Way::Relay) ASSERT_EQ(S_OK, link->OnConnectOutside(outlook, 0, nullptr, nullptr));
        else ASSERT_EQ(S_OK, link->OnConnection(outlook, ext_cm_AfterStartup, nullptr, nullptr));
        if (c.way != Way::Relay) link->AddRef();  // the test's own reference, kept for the checks below
        PumpTetherlinkFor(600);
        dbi.before = nullptr;
        dbi.results.clear();
        EXPECT_TRUE(stopped);
        EXPECT_TRUE(heldDuringStop) << "what the start uses stays until it has returned";
        EXPECT_TRUE(closingDuringStop) << "the start's remaining steps see the stop";
        EXPECT_EQ(nullptr, hookwell::CTetherlink::PendingStart());
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hookwell::ExecDBChangesEvent(), 0)) << "detection goes on";
        EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount())
            << orv::WideToUtf8(orv::MessageBoxSink::ShownCount() ? orv::MessageBoxSink::Shown()[0].text : L"");
        if (c.way != Way::Relay) {
            EXPECT_FALSE(link->HasApplication()) << "the stop was carried out";
            EXPECT_FALSE(link->HasFolders());
            EXPECT_FALSE(link->IsClosingFlag());
            if (c.way == Way::OutlooksDisconnection) {
                EXPECT_EQ(nullptr, link->ExistingEventManager());
            }
            if (c.way == Way::OutlooksShutdownThenDisconnection) {
                link->OnDisconnection(ext_dm_HostShutdown, nullptr);
                EXPECT_EQ(nullptr, link->ExistingEventManager());
            }
            link->Release();
            link->Release();
        }
        outlook->AddRef();
        EXPECT_EQ(1u, outlook->Release()) << "the object let Outlook's application go";
        outlook->Release();
    }
}

// ---- the auxiliary component ---------------------------------------------------------------------

class RecordingAuxComponent : public CComObjectRootEx<CComSingleThreadModel>, public IAuxComponent {
public:
    BEGIN_COM_MAP(RecordingAuxComponent)
        COM_INTERFACE_ENTRY(IAuxComponent)
    END_COM_MAP()
    static std::vector<std::wstring>& AuxCalls() {
        static std::vector<std::wstring> calls;
        return calls;
    }
    STDMETHOD(SetApplication)(VARIANT application) override {
        AuxCalls().push_back(application.vt == VT_DISPATCH && application.pdispVal ? L"SetApplication" : L"bad");
        return S_OK;
    }
    STDMETHOD(Switch)(int mode, VARIANT_BOOL on) override {
        AuxCalls().push_back(L"Switch " + std::to_wstring(mode) + (on ? L" on" : L" off"));
        return S_OK;
    }
};

TEST_F(TetherlinkTest, AuxiliaryComponentIsHandedOutlookAndSwitchedOnAndOff) {
    RecordingAuxComponent::AuxCalls().clear();
    const DWORD cookie = orvtest::RegisterRecordingClass<RecordingAuxComponent>(CLSID_AuxComponent);
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
    EXPECT_EQ(3, m_link->AuxLink().GetMode());
    m_link->OnDisconnectOutside();
    CoRevokeClassObject(cookie);
    EXPECT_EQ((std::vector<std::wstring>{L"SetApplication", L"Switch 3 on", L"Switch 3 off"}),
              RecordingAuxComponent::AuxCalls());
}

TEST_F(TetherlinkTest, CancelReachesTheBusyRunsObjectAndAFailureLeavesTheObjectUsable) {
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
    hookwell::CEventManager* manager = m_link->GetEventManager();
    IDBInterface* dbi = nullptr;
    ASSERT_NE(nullptr, manager->GetDBInterface(&dbi));
    dbi->Release();
    VARIANT_BOOL value = VARIANT_FALSE;
    ASSERT_EQ(S_OK, m_link->IsBusy(&value));
    EXPECT_EQ(VARIANT_FALSE, value);
    manager->SetBusy(1);
    ASSERT_EQ(S_OK, m_link->IsBusy(&value));
    EXPECT_EQ(VARIANT_TRUE, value);
    Calls().clear();
    value = VARIANT_FALSE;
    EXPECT_EQ(S_OK, m_link->CancelAllOperations(&value));
    EXPECT_EQ(VARIANT_TRUE, value);
    orvtest::RecordingDBInterface::Shared().results[L"CancelAll"] = {E_FAIL, L"cannot cancel"};
    EXPECT_EQ(E_FAIL, m_link->CancelAllOperations(&value));
    EXPECT_EQ(VARIANT_TRUE, value);
    EXPECT_EQ((std::vector<std::wstring>{L"CancelAll", L"CancelAll"}), Calls());
    manager->SetBusy(0);
    EXPECT_EQ(S_OK, m_link->CancelAllOperations(nullptr));
}

// ---- the registered class -------------------------------------------------------------------------

TEST_F(TetherlinkTest, RegisteredClassIsMadeByProgIdAndAnswersThroughIDispatch) {
    ASSERT_EQ(S_OK, orvtest::CallModuleEntry(HOOKWELL_MODULE_PATH, "DllRegisterServer"));
    CLSID clsid{};
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"Hookwell.Tetherlink", &clsid));
    EXPECT_EQ(CLSID_Tetherlink, clsid);
    ITetherlink* link = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITetherlink,
                                     reinterpret_cast<void**>(&link)));
    VARIANT_BOOL closing = VARIANT_TRUE;
    EXPECT_EQ(S_OK, link->IsClosing(&closing));
    EXPECT_EQ(VARIANT_FALSE, closing);
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(L"IsClosing");
    ASSERT_EQ(S_OK, link->GetIDsOfNames(IID_NULL, &name, 1, 0, &id));
    EXPECT_EQ(DISPID_TL_ISCLOSING, id);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK, link->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
    EXPECT_EQ(VT_BOOL, result.vt);
    _IDTExtensibility2* addin = nullptr;
    ASSERT_EQ(S_OK, link->QueryInterface(IID__IDTExtensibility2, reinterpret_cast<void**>(&addin)));
    addin->Release();
    link->Release();
    CoFreeUnusedLibraries();
}

}  // namespace
}  // namespace hookwelltest
