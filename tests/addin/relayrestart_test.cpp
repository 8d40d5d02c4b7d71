// A relay whose program ends while Outlook runs: the add-in's watch finds it, or a command passed
// on to it does, and a new relay is started as at the start (with the same user and address and
// the ribbon object); the person is told once per end. A relay that keeps ending is started
// again three times in a row, then given up with a box. The stand-in relay program is killed
// (SIGKILL) or told to end inside a member; the row of restarts is shown with a relay inside the
// test's process that is told its end.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "addin/addin_fixture.h"
#include "com/staticfactory.h"
#include "hookwell/dispatch_stub.h"
#include "process/homeprocesses.h"

namespace addintest {
namespace {

const std::wstring kRestartedText = addin::kRelayRestartedText;
const std::wstring kRestartedCommandText = std::wstring(addin::kRelayRestartedText) + addin::kRelayCommandLostText;

class RelayRestartTest : public AddinTest {
protected:
    // The add-in started and its relay given the ribbon (loaded before the relay started, it
    // reaches the relay on the next enabled question).
    void StartWithTheRibbon() {
        StartAndTakeTheAddin();
        if (HasFatalFailure()) return;
        oltest::Call(m_addin, L"IsRibbonButtonEnabled", {_variant_t(app.get())});
        ASSERT_EQ(1u, RelayCallCount("RibbonInit"));
    }

    // Kills the relay program that runs now (one not killed before).
    void KillRelay() {
        DWORD relay = 0;
        ASSERT_TRUE(Pump(30000, [&] {
            for (DWORD id : orv::HomeProcessesRunning(L"orv_addin_relay_standin"))
                if (!m_killed.count(id)) relay = id;
            return relay != 0;
        })) << "no relay program runs";
        m_killed.insert(relay);
        ASSERT_EQ(0, ::kill(static_cast<pid_t>(relay), SIGKILL));
        // Ended before the test goes on: a kill is carried out when the system gets to it, and a
        // command sent meanwhile could still be served. No messages are served while waiting,
        // so the add-in's watch does not see the end before the command does.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (true) {
            const std::vector<DWORD> running = orv::HomeProcessesRunning(L"orv_addin_relay_standin");
            if (std::find(running.begin(), running.end(), relay) == running.end()) break;
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the killed relay does not end";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    static bool PumpUntilBoxes(size_t count) {
        return Pump(30000, [&] { return orv::MessageBoxSink::ShownCount() >= count; });
    }
    HRESULT Command(const std::string& member) {
        if (member == "RibbonClicked") return Host().Click(kAddinProgId, L"ID33014");
        if (member == "RibbonCheckBoxClicked") return Host().Check(kAddinProgId, L"Showprogress", true);
        if (member == "SyncFolder")
            return oltest::Call(m_addin, L"SyncFolder", {_variant_t(Folder(10).get()), _variant_t(0L)}).hr;
        return oltest::Call(m_addin, L"OnBarClick", {_variant_t(33002L)}).hr;
    }
    std::vector<std::string> StartCalls() const {
        std::vector<std::string> starts;
        for (const auto& c : RelayCalls())
            if (c.rfind("Start", 0) == 0) starts.push_back(c);
        return starts;
    }

    std::set<DWORD> m_killed;
};

TEST_F(RelayRestartTest, AKilledRelayIsStartedAgainAsAtTheStartWithTheRibbonAndSaidOnce) {
    ASSERT_EQ(S_OK, orv::outlook::test::SetAccounts(app.get(), {{L"jroe", L"Jane Roe", L"roe@example.com"}}));
    ASSERT_EQ(S_OK, orv::outlook::test::SetCurrentUser(app.get(), L"Jane Roe"));
    StartWithTheRibbon();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(addin::CConnect::RelayWatchRuns());
    KillRelay();
    ASSERT_TRUE(PumpUntilRelayCall("Start", 2, 30000)) << "the ended relay was not started again";
    ASSERT_TRUE(PumpUntilBoxes(1));
    EXPECT_EQ(2u, RelayCallCount("created"));
    const std::vector<std::string> starts = StartCalls();
    ASSERT_EQ(2u, starts.size());
    EXPECT_EQ("Start|||false|true|false|Jane Roe|roe@example.com", starts[1]);
    EXPECT_EQ(2u, RelayCallCount("RibbonInit"));  // the new relay has the ribbon
    ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());
    const auto box = orv::MessageBoxSink::Shown().front();
    EXPECT_EQ(kRestartedText, box.text);
    EXPECT_EQ(L"Orvantis Add-in", box.caption);
    EXPECT_EQ(UINT(MB_OK | MB_ICONWARNING), box.type);
    // The new relay serves the next click; the end was said once, with no box of the click.
    EXPECT_EQ(S_OK, Host().Click(kAddinProgId, L"ID33014"));
    EXPECT_EQ(1u, RelayCallCount("RibbonClicked ID33014"));
    EXPECT_EQ(1u, orv::MessageBoxSink::ShownCount());
    EXPECT_EQ(S_OK, Host().Quit(false));
    EXPECT_FALSE(addin::CConnect::RelayWatchRuns());
    EXPECT_EQ(1u, RelayCallCount("Stop"));
}

// A command finds the relay ended, whether it ended inside the command or before it: the relay is
// started again and the one box says that the command did not run; the command chosen again
// reaches the new relay.
TEST_F(RelayRestartTest, ACommandThatFindsTheRelayEndedStartsItAgainAndAsksForTheCommandAgain) {
    StartWithTheRibbon();
    if (HasFatalFailure()) return;
    const struct {
        std::string member;
        std::string call;  // as the relay records it
        bool killedBefore;  // else the relay ends inside the command
    } cases[] = {
        {"RibbonClicked", "RibbonClicked ID33014", false},
        {"RibbonClicked", "RibbonClicked ID33014", true},
        {"RibbonCheckBoxClicked", "RibbonCheckBoxClicked Showprogress true", false},
        {"SyncFolder", "SyncFolder 0", false},
        {"OnBarClick", "OnBarClick 33002", false},
        {"OnBarClick", "OnBarClick 33002", true},
    };
    size_t relays = 1;
    for (const auto& c : cases) {
        const std::string name = c.member + (c.killedBefore ? " after a kill" : " ending in it");
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        const size_t calls = RelayCallCount(c.call);
        if (c.killedBefore) KillRelay();
        else ConfigureRelay({"die " + c.member});
        EXPECT_EQ(S_OK, Command(c.member)) << name;
        ++relays;
        EXPECT_EQ(relays, RelayCallCount("created")) << name;
        EXPECT_EQ(relays, RelayCallCount("Start")) << name;
        EXPECT_EQ(std::vector<std::wstring>{kRestartedCommandText}, BoxTexts()) << name;
        ConfigureRelay({});
        EXPECT_EQ(S_OK, Command(c.member)) << name;
        EXPECT_EQ(calls + (c.killedBefore ? 1 : 2), RelayCallCount(c.call)) << name;
        EXPECT_EQ(1u, orv::MessageBoxSink::ShownCount()) << name;
    }
    EXPECT_TRUE(addin::CConnect::RelayWatchRuns());
}

// A relay that ends again after each restart is started again three times in a row, then given
// up with a box, and the watch ends. A command the restarted relay carried out ends the row.
TEST_F(RelayRestartTest, ARelayThatKeepsEndingIsStartedAgainThreeTimesInARowThenGivenUp) {
    const struct {
        const char* name;
        bool commandAfterFirstRestart;
        std::vector<std::wstring> boxes;
    } cases[] = {
        {"ended 4 times", false, {kRestartedText, kRestartedText, kRestartedText, addin::kRelayGivenUpText}},
        {"ended 4 times, a command after the first restart", true,
         {kRestartedText, kRestartedText, kRestartedText, kRestartedText}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(StandInFile("relay-standin.log"));
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        StartWithTheRibbon();
        if (HasFatalFailure()) return;
        for (size_t end = 1; end <= 4; ++end) {
            KillRelay();
            ASSERT_TRUE(PumpUntilBoxes(end)) << c.name << ": end " << end << " was not told";
            if (end == 1 && c.commandAfterFirstRestart) {
                EXPECT_EQ(S_OK, Host().Click(kAddinProgId, L"ID33014"));
                EXPECT_EQ(1u, RelayCallCount("RibbonClicked ID33014"));
            }
        }
        EXPECT_EQ(c.boxes, BoxTexts()) << c.name;
        const bool givenUp = c.boxes.back() == addin::kRelayGivenUpText;
        EXPECT_EQ(givenUp ? 4u : 5u, RelayCallCount("Start")) << c.name;
        EXPECT_EQ(!givenUp, addin::CConnect::RelayWatchRuns()) << c.name;
        if (givenUp) {  // without a relay a click does and shows nothing
            EXPECT_EQ(S_OK, Host().Click(kAddinProgId, L"ID33014"));
            EXPECT_EQ(4u, orv::MessageBoxSink::ShownCount());
            EXPECT_EQ(0u, RelayCallCount("RibbonClicked"));
        }
        ASSERT_EQ(S_OK, Host().Quit(false));
        host.reset();
        m_addin->Release();
        m_addin = nullptr;
        addin::ResetProcessState();
    }
}

// A relay whose program ends in each start: the restarts follow one another at once, and the
// person sees only the box that gives it up.
TEST_F(RelayRestartTest, ARelayThatEndsInEachStartIsGivenUpWithOneBox) {
    StartWithTheRibbon();
    if (HasFatalFailure()) return;
    ConfigureRelay({"die Start"});
    KillRelay();
    ASSERT_TRUE(PumpUntilBoxes(1));
    EXPECT_EQ(std::vector<std::wstring>{addin::kRelayGivenUpText}, BoxTexts());
    EXPECT_EQ(UINT(MB_OK | MB_ICONERROR), orv::MessageBoxSink::Shown().front().type);
    EXPECT_EQ(1u + 3u, RelayCallCount("created"));
    EXPECT_EQ(1u + 3u, RelayCallCount("Start"));
    EXPECT_FALSE(addin::CConnect::RelayWatchRuns());
    EXPECT_EQ(S_OK, Host().Quit(false));
    EXPECT_EQ(1u, orv::MessageBoxSink::ShownCount());
}

// The one retry of a first start whose relay program ended in it is made with a new relay.
TEST_F(RelayRestartTest, AFirstStartWhoseRelayEndedIsRetriedWithANewRelay) {
    ConfigureRelay({"die Start"});
    ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(app.get(), L"14.0.0.0"));  // starts at once
    ASSERT_EQ(S_OK, Host().Start());
    ASSERT_TRUE(PumpUntilRelayCall("Start", 2, 30000)) << "the retry did not reach a relay";
    ASSERT_TRUE(PumpUntilBoxes(1));
    EXPECT_EQ(2u, RelayCallCount("created"));
    const std::wstring tail =
        L"(Method: InitOVMan) HRES: " + std::to_wstring(static_cast<int>(RPC_S_SERVER_UNAVAILABLE));
    ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());
    EXPECT_NE(std::wstring::npos, BoxTexts().front().find(tail)) << orv::WideToUtf8(BoxTexts().front());
    EXPECT_FALSE(addin::CConnect::RelayWatchRuns());
}

// The relays of the in-process relay class: how many were made and started, and which have
// ended (the first `endedUpTo` made; their calls answer `endedAnswer`).
struct InProcessRelays {
    int made = 0, started = 0, endedUpTo = 0;
    HRESULT endedAnswer = RPC_S_SERVER_UNAVAILABLE;
    static InProcessRelays& Shared() {
        static InProcessRelays relays;
        return relays;
    }
};

// A relay object inside the test's process: there is no program to end, so it is told its end.
class InProcessRelay final : public hookwelltest::DispatchStub<ICOVRelaydesk, IDispatch> {
public:
    InProcessRelay() : m_number(++InProcessRelays::Shared().made) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!Ended() || riid == IID_IUnknown) return DispatchStub::QueryInterface(riid, ppv);
        if (ppv) *ppv = nullptr;
        return Answer();
    }
    STDMETHODIMP Start(BSTR, BSTR, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, BSTR, BSTR) override {
        if (!Ended()) ++InProcessRelays::Shared().started;
        return Answer();
    }
    STDMETHODIMP Stop() override { return Answer(); }
    STDMETHODIMP Config() override { return Answer(); }
    STDMETHODIMP RibbonClicked(IDispatch*) override { return Answer(); }
    STDMETHODIMP RibbonCheckBoxClicked(IDispatch*, VARIANT_BOOL) override { return Answer(); }
    STDMETHODIMP LoadRImage(BSTR, IPictureDisp**) override { return E_NOTIMPL; }
    STDMETHODIMP UpdateRibbonCheckBox(IDispatch*, VARIANT_BOOL*) override { return Answer(); }
    STDMETHODIMP RibbonInit(IDispatch*) override { return Answer(); }
    STDMETHODIMP IsMarketingVisible(IDispatch*, VARIANT_BOOL*) override { return Answer(); }
    STDMETHODIMP IsRibbonButtonEnabled(IDispatch*, VARIANT_BOOL*) override { return Answer(); }
    STDMETHODIMP SyncFolder(IDispatch*, int) override { return Answer(); }

    static HRESULT Create(REFIID riid, void** ppv) {
        auto* relay = new InProcessRelay();
        const HRESULT hr = relay->QueryInterface(riid, ppv);
        relay->Release();
        return hr;
    }

private:
    bool Ended() const { return m_number <= InProcessRelays::Shared().endedUpTo; }
    HRESULT Answer() const { return Ended() ? InProcessRelays::Shared().endedAnswer : S_OK; }
    const int m_number;
};

// The add-in with the in-process relay class, its watch's polls made by the test.
class InProcessRelayTest : public AddinTest {
protected:
    void SetUp() override {
        AddinTest::SetUp();
        if (HasFatalFailure()) return;
        InProcessRelays::Shared() = InProcessRelays{};
        ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_CCOVRelaydesk, &m_factory, CLSCTX_INPROC_SERVER,
                                              REGCLS_MULTIPLEUSE, &m_relayCookie));
    }
    void TearDown() override {
        EndSession();
        if (m_relayCookie) CoRevokeClassObject(m_relayCookie);
        AddinTest::TearDown();
    }
    void StartTheAddin() {
        ASSERT_EQ(S_OK, Host().Start());
        ASSERT_TRUE(Pump(10000, [] { return InProcessRelays::Shared().started >= 1; }));
        COMAddIn* record = nullptr;
        ASSERT_EQ(S_OK, Host().GetCOMAddIn(kAddinProgId, &record));
        ASSERT_EQ(S_OK, record->get_Object(&m_addin));
        record->Release();
        ASSERT_NE(nullptr, m_addin);
        m_connect = static_cast<addin::CConnect*>(static_cast<ITetherlink*>(m_addin));
    }
    void EndSession() {
        if (m_addin) m_addin->Release();
        m_addin = nullptr;
        m_connect = nullptr;
        if (host) host->Quit(true);
        host.reset();
        addin::ResetProcessState();
    }
    // The relays made so far end: their calls answer as given.
    static void EndRelays(HRESULT answer) {
        InProcessRelays& relays = InProcessRelays::Shared();
        relays.endedAnswer = answer;
        relays.endedUpTo = relays.made;
    }

    addin::CConnect* m_connect = nullptr;

private:
    orv::com::StaticClassFactory<HRESULT (*)(REFIID, void**)> m_factory{&InProcessRelay::Create};
    DWORD m_relayCookie = 0;
};

// A restarted relay proves itself by 60 answered polls, which end the row of restarts; after 59
// the next end is the fourth in a row and gives the relay up. Both answers of a relay whose
// program ended count as its end.
TEST_F(InProcessRelayTest, SixtyAnsweredPollsEndTheRowOfRestartsAndFiftyNineDoNot) {
    const struct {
        HRESULT ended;
        int answeredPolls;
        bool givenUp;
    } cases[] = {
        {RPC_S_SERVER_UNAVAILABLE, 59, true},
        {RPC_S_SERVER_UNAVAILABLE, 60, false},
        {RPC_E_DISCONNECTED, 59, true},
        {RPC_E_DISCONNECTED, 60, false},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.answeredPolls) + " polls, ended with " + std::to_string(c.ended);
        InProcessRelays::Shared() = InProcessRelays{};
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        StartTheAddin();
        if (HasFatalFailure()) return;
        for (size_t end = 1; end <= 3; ++end) {
            EndRelays(c.ended);
            m_connect->CheckRelay();
            EXPECT_EQ(end, orv::MessageBoxSink::ShownCount()) << name;
        }
        for (int i = 0; i < c.answeredPolls; ++i) m_connect->CheckRelay();
        EXPECT_EQ(3u, orv::MessageBoxSink::ShownCount()) << name;
        EndRelays(c.ended);
        m_connect->CheckRelay();
        const std::vector<std::wstring> boxes = BoxTexts();
        ASSERT_EQ(4u, boxes.size()) << name;
        EXPECT_EQ(c.givenUp ? std::wstring(addin::kRelayGivenUpText) : kRestartedText, boxes.back()) << name;
        EXPECT_EQ(c.givenUp ? 4 : 5, InProcessRelays::Shared().made) << name;
        EXPECT_EQ(!c.givenUp, addin::CConnect::RelayWatchRuns()) << name;
        EndSession();
    }
}

}  // namespace
}  // namespace addintest
