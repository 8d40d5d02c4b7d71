// The add-in with the host and the stand-in relay: the year table, the start delay and the one
// retry, the user and SMTP address the relay is started with, the relay stopped once at
// Outlook's end (also a fast quit through the Quit sink, and Outlook 2002's closing poll), a quit
// before the start starting nothing, and the ribbon: its document asked with "FORCE:", its
// callbacks passed on to the relay, a refused document and no relay. A relay that ends while
// Outlook runs: relayrestart_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>

#include "addin/addin_fixture.h"

namespace addintest {
namespace {

TEST(AddinYearTest, VersionTextsGiveTheirOutlookYears) {
    const struct {
        const wchar_t* version;
        int year;
    } cases[] = {{L"9.0.0.1", 2000}, {L"10.0.0.0", 2002}, {L"11.0.0.0", 2003}, {L"12.0.0.0", 2007},
                 {L"14.0.0.0", 2010}, {L"15.0.0.0", 2013}, {L"16.0.0.0", 2016}, {L"13.0.0.0", 2016},
                 {L"1.", 2000},       {L"16", 2000},       {L"", 2000},         {nullptr, 2000},
                 {L"1.0", 2016}};
    for (const auto& c : cases)
        EXPECT_EQ(c.year, addin::GetOutlookYear(c.version)) << (c.version ? orv::WideToUtf8(c.version) : "null");
}

TEST_F(AddinTest, StartDelayIsWrittenWhenMissingOrZeroAndKeptOtherwise) {
    DWORD value = 0;
    EXPECT_EQ(200u, addin::AccessStartDelay(0));  // no key: nothing written, nothing created
    EXPECT_FALSE(ReadStartDelay(value));
    const struct {
        bool present;
        DWORD stored, answer;
    } cases[] = {{false, 0, 200}, {true, 0, 200}, {true, 350, 350}};
    for (const auto& c : cases) {
        WriteStartDelay(c.present ? &c.stored : nullptr);
        EXPECT_EQ(c.answer, addin::AccessStartDelay(0));
        ASSERT_TRUE(ReadStartDelay(value));
        EXPECT_EQ(c.answer, value);
    }
    EXPECT_EQ(777u, addin::AccessStartDelay(777));
    ASSERT_TRUE(ReadStartDelay(value));
    EXPECT_EQ(777u, value);
}

TEST_F(AddinTest, TheRelayIsStartedWithTheUserAndSmtpOfTheAccountThatMatches) {
    using orv::outlook::test::AccountInfo;
    const struct {
        std::vector<AccountInfo> accounts;
        std::string started;  // user and SMTP address Start got
    } cases[] = {
        {{{L"Other", L"Other One", L"other@example.com"}, {L"Jane Roe", L"Jane", L"jane@example.com"}},
         "Jane Roe|jane@example.com"},
        {{{L"jroe", L"Jane Roe", L"roe@example.com"}}, "Jane Roe|roe@example.com"},
        {{{L"jane roe", L"JANE ROE", L"case@example.com"}}, "|"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(StandInFile("relay-standin.log"));
        ASSERT_EQ(S_OK, orv::outlook::test::SetAccounts(app.get(), c.accounts));
        ASSERT_EQ(S_OK, orv::outlook::test::SetCurrentUser(app.get(), L"Jane Roe"));
        ASSERT_EQ(S_OK, Host().Start());
        ASSERT_TRUE(PumpUntilRelayCall("Start"));
        EXPECT_EQ("Start|||false|true|false|" + c.started, RelayCalls().front());
        ASSERT_EQ(S_OK, Host().Quit(false));
        host.reset();
        addin::ResetProcessState();
    }
    EXPECT_TRUE(orv::MessageBoxSink::Shown().empty());
}

// The relay's creation waits for its program and serves the thread's messages meanwhile: the
// start timer that fires then neither creates a second relay nor waits on the first creation.
TEST_F(AddinTest, AStartTimerFiringWhileTheRelayIsCreatedWaitsForThatOneRelay) {
    ConfigureRelay({"slow start"});
    const DWORD shortDelay = 20;
    WriteStartDelay(&shortDelay);
    ASSERT_EQ(S_OK, Host().Start());
    ASSERT_TRUE(PumpUntilRelayCall("Start"));
    Pump(300, [] { return false; });
    EXPECT_EQ(1u, RelayCallCount("created"));
    EXPECT_EQ(1u, RelayCallCount("Start"));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(S_OK, Host().Quit(false));
}

TEST_F(AddinTest, OutlooksEndStopsTheRelayOnceAlsoAFastQuitThroughTheQuitSink) {
    for (bool fast : {false, true}) {
        std::filesystem::remove(StandInFile("relay-standin.log"));
        ASSERT_EQ(S_OK, Host().Start());
        ASSERT_TRUE(PumpUntilRelayCall("Start"));
        EXPECT_FALSE(addin::CConnect::ClosingPollRuns());  // only Outlook 2000 and 2002 poll
        ASSERT_EQ(S_OK, Host().Quit(fast));  // slow: Quit event, OnBeginShutdown, OnDisconnection
        EXPECT_EQ(1u, RelayCallCount("Stop")) << "fast " << fast;  // while the host still holds it
        host.reset();
        Pump(50);
        EXPECT_EQ(1u, RelayCallCount("Stop")) << "fast " << fast;
        EXPECT_EQ(1u, RelayCallCount("Start"));
        addin::ResetProcessState();
    }
}

TEST_F(AddinTest, AnAddinConnectedLaterStartsTheRelayAndHearsTheQuitWithoutStartupComplete) {
    WriteAddinLoadBehavior(kAddinProgId, 0);  // not loaded at the host's start
    ASSERT_EQ(S_OK, Host().Start());
    EXPECT_TRUE(Host().Connected().empty());
    ASSERT_EQ(S_OK, Host().Connect(kAddinProgId));  // OnConnection without OnStartupComplete
    ASSERT_TRUE(PumpUntilRelayCall("Start"));
    ASSERT_EQ(S_OK, Host().Quit(true));  // only the Quit event; the host still holds the add-in
    Pump(100);
    EXPECT_EQ(1u, RelayCallCount("Stop"));
}

TEST_F(AddinTest, BeginShutdownThenDisconnectionStopTheRelayOnce) {
    ASSERT_EQ(S_OK, Host().Start());
    ASSERT_TRUE(PumpUntilRelayCall("Start"));
    COMAddIn* record = nullptr;
    ASSERT_EQ(S_OK, Host().GetCOMAddIn(kAddinProgId, &record));
    IDispatch* published = nullptr;
    ASSERT_EQ(S_OK, record->get_Object(&published));
    record->Release();
    ASSERT_NE(nullptr, published);  // the add-in publishes itself once the relay started
    _IDTExtensibility2* addin = nullptr;
    ASSERT_EQ(S_OK, published->QueryInterface(IID__IDTExtensibility2, reinterpret_cast<void**>(&addin)));
    published->Release();
    EXPECT_EQ(S_OK, addin->OnBeginShutdown(nullptr));
    EXPECT_EQ(S_OK, addin->OnDisconnection(ext_dm_HostShutdown, nullptr));
    addin->Release();
    Pump(300);
    EXPECT_EQ(1u, RelayCallCount("Stop"));
}

TEST_F(AddinTest, Outlook2002PollsIsClosingAndStopsTheRelayWhenItCloses) {
    ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(app.get(), L"10.0.0.0"));
    ASSERT_EQ(S_OK, Host().Start());
    // Before 2013 the relay starts at once, and before 2003 without looking the user up.
    EXPECT_EQ(std::vector<std::string>{"Start|||false|true|false||"}, RelayCalls());
    EXPECT_TRUE(addin::CConnect::ClosingPollRuns());
    ASSERT_TRUE(PumpUntilRelayCall("IsClosing", 1, 3000));
    EXPECT_EQ(0u, RelayCallCount("Stop"));
    ConfigureRelay({"closing"});
    ASSERT_TRUE(PumpUntilRelayCall("Stop", 1, 3000));
    EXPECT_FALSE(addin::CConnect::ClosingPollRuns());
    ASSERT_EQ(S_OK, Host().Quit(false));
    host.reset();
    Pump(100);
    EXPECT_EQ(1u, RelayCallCount("Stop"));
}

TEST_F(AddinTest, AQuitBeforeTheStartDelayStartsNothing) {
    const DWORD delay = 3000;
    WriteStartDelay(&delay);
    for (bool fast : {false, true}) {
        ASSERT_EQ(S_OK, Host().Start());
        EXPECT_TRUE(addin::CConnect::StartPending());
        ASSERT_EQ(S_OK, Host().Quit(fast));
        host.reset();
        EXPECT_FALSE(addin::CConnect::StartPending()) << "fast " << fast;
        Pump(200);
    }
    EXPECT_EQ(0u, RelayCallCount("Start"));
}

TEST_F(AddinTest, AFailedStartRaisesTheStoredDelayBelow4000AndShutdownDropsTheRetry) {
    ConfigureRelay({"fail Start"});
    ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(app.get(), L"14.0.0.0"));  // starts at once
    const struct {
        DWORD stored, after;
    } cases[] = {{3900, 4100}, {4000, 4000}};
    for (const auto& c : cases) {
        std::filesystem::remove(StandInFile("relay-standin.log"));
        WriteStartDelay(&c.stored);
        ASSERT_EQ(S_OK, Host().Start());
        EXPECT_EQ(1u, RelayCallCount("Start"));
        DWORD value = 0;
        ASSERT_TRUE(ReadStartDelay(value));
        EXPECT_EQ(c.after, value);
        EXPECT_TRUE(addin::CConnect::StartPending());  // the retry
        ASSERT_EQ(S_OK, Host().Disconnect(kAddinProgId));
        EXPECT_FALSE(addin::CConnect::StartPending());
        host.reset();
        addin::ResetProcessState();
    }
    EXPECT_TRUE(orv::MessageBoxSink::Shown().empty());
}

TEST_F(AddinTest, AFailedStartIsRetriedOnceThenShownWithTheRelaysError) {
    ConfigureRelay({"fail Start"});
    ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(app.get(), L"14.0.0.0"));  // starts at once
    ASSERT_EQ(S_OK, Host().Start());
    EXPECT_EQ(1u, RelayCallCount("Start"));
    EXPECT_TRUE(BoxTexts().empty());
    ASSERT_TRUE(PumpUntilRelayCall("Start", 2, 6000));
    Pump(100);
    EXPECT_FALSE(addin::CConnect::StartPending());
    ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());
    const auto box = orv::MessageBoxSink::Shown().front();
    EXPECT_EQ(L"Orvantis Add-in", box.caption);
    EXPECT_EQ(0u, box.text.rfind(L"Error [", 0)) << orv::WideToUtf8(box.text);
    EXPECT_NE(std::wstring::npos, box.text.find(L": stand-in refused Start] (Method: InitOVMan) HRES: -2147467259"))
        << orv::WideToUtf8(box.text);
    EXPECT_EQ(2u, RelayCallCount("Start"));
}

TEST_F(AddinTest, TheRibbonIsAskedWithForceAndItsCallbacksReachTheRelay) {
    ASSERT_EQ(S_OK, Host().Start());
    EXPECT_EQ(std::vector<std::wstring>{L"FORCE:Microsoft.Outlook.Explorer"}, RibbonServed::Shared().asked);
    EXPECT_TRUE(Host().HasRibbon(kAddinProgId));
    EXPECT_EQ(std::vector<std::wstring>{L"ID253"}, RibbonServed::Shared().images);  // found by its name
    EXPECT_TRUE(Host().TakeReports().empty());
    ASSERT_TRUE(PumpUntilRelayCall("Start"));
    EXPECT_EQ(S_OK, Host().Click(kAddinProgId, L"ID33014"));
    EXPECT_EQ(S_OK, Host().Check(kAddinProgId, L"Showprogress", true));
    EXPECT_EQ(1u, RelayCallCount("RibbonClicked ID33014"));
    EXPECT_EQ(1u, RelayCallCount("RibbonCheckBoxClicked Showprogress true"));
    orv::host::RibbonControlState state;
    ASSERT_EQ(S_OK, Host().GetControlState(kAddinProgId, L"ID33014", state));
    EXPECT_TRUE(state.enabled);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(AddinTest, ARefusedRibbonDocumentLeavesTheAddinConnectedWithoutItsTab) {
    RibbonServed::Shared().document = L"<customUI xmlns=\"http://schemas.microsoft.com/office/2009/07/customui\"><ribbon>";
    ASSERT_EQ(S_OK, Host().Start());
    EXPECT_EQ(std::vector<std::wstring>{kAddinProgId}, Host().Connected());
    EXPECT_FALSE(Host().HasRibbon(kAddinProgId));
    EXPECT_FALSE(Host().TakeReports().empty());
    EXPECT_TRUE(PumpUntilRelayCall("Start"));
}

TEST_F(AddinTest, ARelayProgramThatEndsAtItsStartIsNamedInTheBoxWithItsExitCode) {
    ASSERT_TRUE(orvtest::WriteClassesText(L"CLSID\\" + orv::GuidToText(CLSID_CCOVRelaydesk) + L"\\LocalServer32",
                                          nullptr, L"/usr/bin/false"));
    ASSERT_EQ(S_OK, Host().Start());
    Pump(60000, [] { return orv::MessageBoxSink::ShownCount() > 0; });
    const std::wstring cause = L"The server program /usr/bin/false ended at its start (exit code 1) before it served its class.";
    EXPECT_EQ(std::vector<std::wstring>{L"Error create instance Pivotrelay.EXE: " + cause}, BoxTexts());
    // The host's report of the start names it too.
    const std::vector<std::wstring> reports = Host().TakeReports();
    EXPECT_NE(std::find(reports.begin(), reports.end(),
                        L"OnStartupComplete of an add-in failed: " + cause + L" (0x80080005)."),
              reports.end());
    EXPECT_EQ(S_OK, Host().Quit(false));
}

TEST_F(AddinTest, WithoutARelayTheAddinGoesOnAndAClickDoesAndShowsNothing) {
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + orv::GuidToText(CLSID_CCOVRelaydesk)).c_str()));
    ASSERT_EQ(S_OK, Host().Start());
    Pump(2000, [] { return orv::MessageBoxSink::ShownCount() > 0; });
    Pump(100);
    EXPECT_EQ(std::vector<std::wstring>{L"Error create instance Pivotrelay.EXE"}, BoxTexts());
    EXPECT_EQ(std::vector<std::wstring>{kAddinProgId}, Host().Connected());
    EXPECT_EQ(S_OK, Host().Click(kAddinProgId, L"ID33014"));
    EXPECT_EQ(S_OK, Host().Check(kAddinProgId, L"Showprogress", false));
    EXPECT_EQ(1u, orv::MessageBoxSink::ShownCount());
    EXPECT_EQ(S_OK, Host().Quit(false));
}

// The published add-in object, called late-bound by member name as the ribbon calls it.
class AddinRibbonCallsTest : public AddinTest {
protected:
    HRESULT CallWithControl(const wchar_t* member) {
        return oltest::Call(m_addin, member, {_variant_t(app.get())}).hr;
    }
};

TEST_F(AddinRibbonCallsTest, ARibbonLoadedBeforeTheRelayReachesItOnALaterEnabledQuestion) {
    // Outlook loads the ribbon (RibbonInit) before the start delay has run.
    StartAndTakeTheAddin();
    if (HasFatalFailure()) return;
    EXPECT_EQ(0u, RelayCallCount("RibbonInit"));
    const oltest::Result enabled = oltest::Call(m_addin, L"IsRibbonButtonEnabled", {_variant_t(app.get())});
    EXPECT_EQ(S_OK, enabled.hr);
    _variant_t answer = enabled.value;
    ASSERT_EQ(S_OK, VariantChangeType(&answer, &answer, 0, VT_I4));
    EXPECT_EQ(1, answer.lVal);
    EXPECT_EQ(1u, RelayCallCount("RibbonInit"));
    CallWithControl(L"IsRibbonButtonEnabled");
    EXPECT_EQ(1u, RelayCallCount("RibbonInit"));  // taken: no more retries
}

TEST_F(AddinRibbonCallsTest, ARefusedRibbonIsRetriedByEnabledQuestionsFifteenTimesAtMost) {
    StartAndTakeTheAddin();
    if (HasFatalFailure()) return;
    CallWithControl(L"IsRibbonButtonEnabled");  // the ribbon of the start reaches the relay
    ASSERT_EQ(1u, RelayCallCount("RibbonInit"));
    ConfigureRelay({"fail RibbonInit"});
    EXPECT_EQ(S_OK, CallWithControl(L"RibbonInit"));  // refused: kept, nothing shown
    for (int i = 0; i < 20; ++i) EXPECT_EQ(S_OK, CallWithControl(L"IsRibbonButtonEnabled"));
    // 15 keeps in all: two went to the start's ribbon before the relay was there (its load and
    // the first enabled question), so the refused one, 12 retries kept again and one last retry
    // that is not kept.
    EXPECT_EQ(1u + 14u, RelayCallCount("RibbonInit"));
    ConfigureRelay({});
    EXPECT_EQ(S_OK, CallWithControl(L"RibbonInit"));
    EXPECT_EQ(S_OK, CallWithControl(L"IsRibbonButtonEnabled"));
    EXPECT_EQ(1u + 14u + 1u, RelayCallCount("RibbonInit"));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST(AddinComErrorBoxTest, TheBoxNamesTheMessageTheDifferingDescriptionTheMethodAndTheResult) {
    const struct {
        HRESULT hr;
        const wchar_t* description;  // nullptr: no error information
        const wchar_t* text;
    } cases[] = {
        {E_FAIL, nullptr, L"Error [Unspecified error] (Method: SyncFolder) HRES: -2147467259"},
        {E_FAIL, L"", L"Error [Unspecified error] (Method: SyncFolder) HRES: -2147467259"},
        {E_FAIL, L"Unspecified error", L"Error [Unspecified error] (Method: SyncFolder) HRES: -2147467259"},
        {E_FAIL, L"the link is gone", L"Error [Unspecified error: the link is gone] (Method: SyncFolder) HRES: -2147467259"},
        {static_cast<HRESULT>(0x80040201), nullptr, L"Error [IDispatch error #1] (Method: SyncFolder) HRES: -2147220991"},
    };
    for (const auto& c : cases) {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        IErrorInfo* info = nullptr;
        if (c.description) {
            orv::SetErrorText(c.hr, L"Pivotrelay.COVRelaydesk.1", c.description);
            ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
        }
        addin::ShowComError(_com_error(c.hr, info), L"SyncFolder");
        ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());
        const auto box = orv::MessageBoxSink::Shown().front();
        EXPECT_EQ(c.text, box.text);
        EXPECT_EQ(L"Orvantis Add-in", box.caption);
        EXPECT_EQ(UINT(MB_OK | MB_ICONERROR), box.type);
    }
    orv::MessageBoxSink::Reset();
}

TEST_F(AddinRibbonCallsTest, PassedOnMembersReachTheRelayAndOnlySomeFailuresAreShown) {
    StartAndTakeTheAddin();
    if (HasFatalFailure()) return;
    oltest::Obj contacts = Folder(10);
    const struct {
        const wchar_t* member;
        std::vector<_variant_t> args;
        std::string call;    // as the relay saw it
        bool failureShown;   // a failing relay answer is boxed (and answered S_OK)
    } cases[] = {
        {L"OnBarClick", {_variant_t(33002L)}, "OnBarClick 33002", false},
        {L"SyncFolder", {_variant_t(contacts.get()), _variant_t(2L)}, "SyncFolder 2", true},
        {L"IsBusy", {}, "IsBusy", false},
        {L"CancelAllOperations", {}, "CancelAllOperations", false},
        {L"UpdateRibbonCheckBox", {_variant_t(app.get())}, "UpdateRibbonCheckBox", false},
    };
    for (const auto& c : cases) {
        const std::string name = orv::WideToUtf8(c.member);
        ConfigureRelay({});
        EXPECT_EQ(S_OK, oltest::Call(m_addin, c.member, c.args).hr) << name;
        EXPECT_EQ(1u, RelayCallCount(c.call)) << name;
        ConfigureRelay({"fail " + (name == "OnBarClick" ? std::string("OnBarClick") : name)});
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        const oltest::Result failed = oltest::Call(m_addin, c.member, c.args);
        EXPECT_EQ(2u, RelayCallCount(c.call)) << name;
        if (c.failureShown) {
            EXPECT_EQ(S_OK, failed.hr) << name;
            ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount()) << name;
            EXPECT_NE(std::wstring::npos, BoxTexts().front().find(L"(Method: " + std::wstring(c.member) + L")"));
        } else {
            EXPECT_TRUE(FAILED(failed.hr)) << name;  // the relay's answer, unchanged and unshown
            EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount()) << name;
        }
    }
}

TEST_F(AddinRibbonCallsTest, ARelayWithoutTheConnectionInterfaceAnswersNothingAndOnlyABarClickIsShown) {
    StartAndTakeTheAddin();
    if (HasFatalFailure()) return;
    ConfigureRelay({"no ITetherlink"});
    const oltest::Result busy = oltest::Call(m_addin, L"IsBusy");
    EXPECT_EQ(S_OK, busy.hr);
    EXPECT_EQ(S_OK, oltest::Call(m_addin, L"CancelAllOperations").hr);
    EXPECT_EQ(0u, RelayCallCount("IsBusy") + RelayCallCount("CancelAllOperations"));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(S_OK, oltest::Call(m_addin, L"OnBarClick", {_variant_t(33002L)}).hr);
    EXPECT_EQ(std::vector<std::wstring>{L"Error get interface: ITetherlink"}, BoxTexts());
    EXPECT_EQ(0u, RelayCallCount("OnBarClick"));
}

TEST_F(AddinRibbonCallsTest, WithoutTheInProcessConnectionTheRibbonIsMissingAndTheErrorShownOnce) {
    RevokeInProcessConnection();
    StartAndTakeTheAddin();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(Host().HasRibbon(kAddinProgId));
    const oltest::Result image = oltest::Call(m_addin, L"LoadRImage", {_variant_t(L"ID253")});
    EXPECT_EQ(S_OK, image.hr);
    EXPECT_EQ(nullptr, image.obj());
    EXPECT_EQ(S_OK, oltest::Call(m_addin, L"LoadRImage", {_variant_t(L"ID253")}).hr);
    EXPECT_EQ(std::vector<std::wstring>{L"Error create COM object: CLSID_Tetherlink"}, BoxTexts());
}

}  // namespace
}  // namespace addintest
