// The relay program as the add-in meets it: registered by its switches, started by activation,
// attached to a running host program (add-in mode) or to one it activates (no-add-in mode),
// passing ribbon clicks on to the connection object with the busy handling, and ending once
// the host's process has gone.
#include "relay_fixture.h"

#include <sstream>

#include "outlook/outlook.h"
#include "registry/winreg.h"
#include "sync/syncapi.h"

namespace relayprocess_test {
using namespace relaytest;

const std::wstring kClassKey = L"CLSID\\" + orv::GuidToText(CLSID_CCOVRelaydesk);

bool ReadText(HKEY root, const std::wstring& key, const wchar_t* value, std::wstring& out) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    wchar_t buf[1024] = {};
    DWORD type = 0, cb = sizeof(buf) - sizeof(wchar_t);
    const LONG err = RegQueryValueExW(h, value, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &cb);
    RegCloseKey(h);
    if (err != ERROR_SUCCESS) return false;
    out = buf;
    return true;
}
bool KeyExists(HKEY root, const std::wstring& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

int RunRelay(const char* argument) {
    orvtest::ChildProcess relay(RelayProgram(), {argument});
    return relay.Wait();
}

TEST_F(RelayTest, SwitchesWriteAndRemoveExactlyTheClassKeys) {
    orvtest::ScopedHome home("relayswitches");
    HKEY userClasses = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &userClasses, nullptr),
              ERROR_SUCCESS);
    const struct {
        const char* add;
        const char* remove;
        HKEY root;   // where the keys go
        HKEY other;  // left alone
    } cases[] = {
        {"-RegServer", "/unregserver", HKEY_CLASSES_ROOT, userClasses},
        {"/REGSERVERPERUSER", "-UnregServerPerUser", userClasses, HKEY_CLASSES_ROOT},
    };
    const std::wstring appId = orv::GuidToText(APPID_Pivotrelay);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.add);
        // Neighbours the switches must not touch.
        for (HKEY root : {c.root, c.other}) {
            HKEY h = nullptr;
            ASSERT_EQ(RegCreateKeyExW(root, L"CLSID\\{00000000-1111-2222-3333-444444444444}", 0, nullptr, 0,
                                      KEY_ALL_ACCESS, nullptr, &h, nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(h);
            ASSERT_EQ(RegCreateKeyExW(root, L"AppID\\Other.EXE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(h);
        }
        ASSERT_EQ(RunRelay(c.add), 0);
        std::wstring text;
        const struct {
            std::wstring key;
            const wchar_t* value;
            std::wstring expected;
        } written[] = {
            {L"AppID\\" + appId, nullptr, L"Pivotrelay"},
            {L"AppID\\Pivotrelay.EXE", L"AppID", appId},
            {L"Pivotrelay.COVRelaydesk.1", nullptr, L"CCOVRelaydesk Object"},
            {L"Pivotrelay.COVRelaydesk.1\\CLSID", nullptr, orv::GuidToText(CLSID_CCOVRelaydesk)},
            {L"Pivotrelay.COVRelaydesk", nullptr, L"CCOVRelaydesk Object"},
            {L"Pivotrelay.COVRelaydesk\\CLSID", nullptr, orv::GuidToText(CLSID_CCOVRelaydesk)},
            {L"Pivotrelay.COVRelaydesk\\CurVer", nullptr, L"Pivotrelay.COVRelaydesk.1"},
            {kClassKey, nullptr, L"CCOVRelaydesk Object"},
            {kClassKey, L"AppID", appId},
            {kClassKey + L"\\ProgID", nullptr, L"Pivotrelay.COVRelaydesk.1"},
            {kClassKey + L"\\VersionIndependentProgID", nullptr, L"Pivotrelay.COVRelaydesk"},
            {kClassKey + L"\\LocalServer32", nullptr, orv::Utf8ToWide(RelayProgram())},
            {kClassKey + L"\\LocalServer32", L"ThreadingModel", L"apartment"},
            {kClassKey + L"\\TypeLib", nullptr, orv::GuidToText(LIBID_PivotrelayLib)},
        };
        for (const auto& w : written) {
            ASSERT_TRUE(ReadText(c.root, w.key, w.value, text)) << orv::WideToUtf8(w.key);
            EXPECT_EQ(text, w.expected) << orv::WideToUtf8(w.key);
            EXPECT_FALSE(KeyExists(c.other, w.key)) << orv::WideToUtf8(w.key) << " written in the other hive";
        }
        EXPECT_TRUE(KeyExists(c.root, kClassKey + L"\\Programmable"));
        ASSERT_EQ(RunRelay(c.add), 0) << "registering twice";
        ASSERT_EQ(RunRelay(c.remove), 0);
        for (const auto& w : written) EXPECT_FALSE(KeyExists(c.root, w.key)) << orv::WideToUtf8(w.key);
        for (HKEY root : {c.root, c.other}) {
            EXPECT_TRUE(KeyExists(root, L"CLSID\\{00000000-1111-2222-3333-444444444444}"));
            EXPECT_TRUE(KeyExists(root, L"AppID\\Other.EXE"));
        }
        ASSERT_EQ(RunRelay(c.remove), 0) << "removing what is gone";
    }
    RegCloseKey(userClasses);
    EXPECT_EQ(RunRelay("-Fly"), 2);
}

// --help prints the usage on standard output; an unknown argument is refused with the usage on
// standard error.
TEST_F(RelayTest, HelpPrintsTheUsageAndAnUnknownArgumentIsRefused) {
    const orvtest::ProgramRun help = orvtest::RunCaught(RelayProgram(), {"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: Pivotrelay", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const orvtest::ProgramRun unknown = orvtest::RunCaught(RelayProgram(), {"--fly"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err.rfind("Pivotrelay: unknown argument \"--fly\"\nUsage: Pivotrelay", 0), 0u) << unknown.err;
}

// A profile for the host and the relay and the stand-in registered in the home.
void PrepareRelayHome(const std::string& profile) {
    ASSERT_EQ(orv::mapi::test::CreateFileProfile(profile), S_OK);
    ASSERT_EQ(RunRelay("-RegServer"), 0);
}

// Whether the host program's application is in the running-object table (waited for).
bool HostIsRunning() {
    IUnknown* running = nullptr;
    for (int i = 0; i < 2000 && GetActiveObject(CLSID_OutlookApplication, nullptr, &running) != S_OK; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!running) return false;
    running->Release();
    return true;
}

ICOVRelaydesk* ActivateRelay() {
    ICOVRelaydesk* relay = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_CCOVRelaydesk, nullptr, CLSCTX_LOCAL_SERVER, IID_ICOVRelaydesk,
                               reinterpret_cast<void**>(&relay)),
              S_OK);
    return relay;
}

// The process publishing a class in the home (a served class or a running object).
HANDLE ServerOf(const char* kind, REFCLSID clsid) {
    DWORD pid = 0;
    std::ifstream(orv::OrvantisHome() + "/com/" + kind + "-" + orv::WideToUtf8(orv::GuidToText(clsid))) >> pid;
    return pid ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid) : nullptr;
}

TEST_F(RelayTest, AddinModeAttachesToTheRunningHostForwardsClicksAndEndsWhenTheHostIsGone) {
    orvtest::ScopedHome home("relayaddin");
    PrepareRelayHome("Host");
    orvtest::ChildProcess host(HostProgram(), {"start Host"});
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(HostIsRunning());

    ICOVRelaydesk* relay = ActivateRelay();
    ASSERT_NE(relay, nullptr);
    VARIANT_BOOL visible = VARIANT_TRUE;
    EXPECT_EQ(relay->IsMarketingVisible(nullptr, &visible), S_OK);
    EXPECT_EQ(visible, VARIANT_FALSE) << "answered before Start";
    EXPECT_EQ(Click(relay, L"ID33014"), E_NOTIMPL);
    EXPECT_EQ(ErrorText(), L"Pivotrelay.COVRelaydesk.1: Tetherlink interface not started");

    BSTR empty = SysAllocString(L"");
    BSTR user = SysAllocString(L"Ann Smith");
    BSTR smtp = SysAllocString(L"ann@example.org");
    // Without the connection object's class: its own error, the host stays untouched.
    EXPECT_EQ(relay->Start(empty, empty, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE, user, smtp), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(ErrorText(), L"Pivotrelay.COVRelaydesk.1: Error create Tetherlink object");
    RegisterRecordingTetherlink();
    Steer("tetherlink.failconnect", "");
    EXPECT_EQ(relay->Start(empty, empty, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE, user, smtp), S_OK)
        << "a connection that fails to attach is not the relay's failure";
    Unsteer("tetherlink.failconnect");
    EXPECT_EQ(relay->Start(empty, empty, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE, user, smtp), S_OK);
    EXPECT_TRUE(Called("OnConnectOutside app 0 [Ann Smith] [ann@example.org]"));
    EXPECT_TRUE(Called("hosted classes crypto eventlog")) << "the relay offers the classes the modules create";

    // The relay stands in for the connection object: its ITetherlink reaches the connection's
    // members, although ITetherlink's DISPIDs 1 to 3 are others than ICOVRelaydesk's (OnBarClick
    // is 1, as Start is).
    ITetherlink* link = nullptr;
    ASSERT_EQ(relay->QueryInterface(IID_ITetherlink, reinterpret_cast<void**>(&link)), S_OK);
    ForgetCalls();
    EXPECT_EQ(link->OnBarClick(33003), S_OK);
    VARIANT_BOOL busy = VARIANT_TRUE;
    EXPECT_EQ(link->IsBusy(&busy), S_OK);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OnBarClick 33003", "IsBusy"}));
    link->Release();
    SysFreeString(empty);
    SysFreeString(user);
    SysFreeString(smtp);

    // Clicks while a run is under way ("-1") or not.
    const struct {
        const char* what;
        const char* busy;    // IsBusy's answer, nullptr: not busy
        const char* answer;  // to the relay's question
        bool stopsAtOnce;    // CancelAllOperations ends the run
        const wchar_t* id;
        std::vector<std::string> calls;  // what the connection sees after the busy checks
    } cases[] = {
        {"help while busy", "-1", nullptr, false, L"ID33020", {"RibbonClicked ID33020"}},
        {"mailing while busy", "-1", nullptr, false, L"ID33024", {"RibbonClicked ID33024"}},
        {"a run while busy", "-1", nullptr, false, L"ID33014",
         {"IsBusy", "box Another operation is in progress. Please wait or cancel the operation."}},
        {"no control while busy", "-1", nullptr, false, nullptr,
         {"IsBusy", "box Another operation is in progress. Please wait or cancel the operation."}},
        {"no control", nullptr, nullptr, false, nullptr, {"IsBusy", "RibbonClicked <none>"}},
        {"a run while IsBusy answers 1", "1", nullptr, false, L"ID33014", {"IsBusy", "RibbonClicked ID33014"}},
        {"configuration, No", "-1", "no", false, L"ID33002",
         {"IsBusy", "box Another operation is in progress. Cancel the operation ?"}},
        {"configuration, Yes, the run stops", "-1", "yes", true, L"ID33002",
         {"IsBusy", "box Another operation is in progress. Cancel the operation ?", "CancelAllOperations", "IsBusy",
          "RibbonClicked ID33002"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.busy) Steer("tetherlink.busy", c.busy);
        else Unsteer("tetherlink.busy");
        if (c.answer) Steer("tetherlink.answer", c.answer);
        else Unsteer("tetherlink.answer");
        if (c.stopsAtOnce) Steer("tetherlink.cancelstops", "");
        else Unsteer("tetherlink.cancelstops");
        ForgetCalls();
        EXPECT_EQ(Click(relay, c.id), S_OK);
        EXPECT_EQ(Calls(), c.calls);
    }

    // Yes while the run goes on: the configuration opens from the poll once the run has ended;
    // a busy answer of 1 still counts as busy there.
    Unsteer("tetherlink.cancelstops");
    Steer("tetherlink.busy", "-1");
    Steer("tetherlink.answer", "yes");
    ForgetCalls();
    EXPECT_EQ(Click(relay, L"ID33002"), S_OK);
    EXPECT_EQ(Click(relay, L"ID33002"), S_OK) << "a second Yes while the poll runs";
    Steer("tetherlink.busy", "1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(Called("OnBarClick 33002")) << "the run goes on";
    Unsteer("tetherlink.busy");
    EXPECT_TRUE(WaitForCall("OnBarClick 33002", 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int opened = 0;
    for (const auto& line : Calls()) opened += line == "OnBarClick 33002";
    EXPECT_EQ(opened, 1) << "one poll, one opening";
    for (const auto& line : Calls()) EXPECT_NE(line, "RibbonClicked ID33002");

    // The host dies during a run: the watch cancels the run at once, the relay stops once the
    // run has returned, and its program ends although this client still holds the relay.
    HANDLE relayProcess = ServerOf("class", CLSID_CCOVRelaydesk);
    ASSERT_NE(relayProcess, nullptr);
    Unsteer("tetherlink.busy");
    ForgetCalls();
    std::thread hostDies([&host] {
        if (!WaitForCall("RibbonClicked ID33001")) return;
        host.Kill();
        WaitForCall("CancelAllOperations", 20000);
        Steer("tetherlink.release", "");
    });
    EXPECT_EQ(Click(relay, L"ID33001"), S_OK);
    hostDies.join();
    EXPECT_EQ(WaitForSingleObject(relayProcess, 10000), WAIT_OBJECT_0) << "ended after the host, with a client left";
    CloseHandle(relayProcess);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IsBusy", "RibbonClicked ID33001", "CancelAllOperations", "run ended",
                                                 "OnDisconnectOutside"}));
    EXPECT_NE(relay->Stop(), S_OK) << "the relay's clients are cut";
    relay->Release();
}

TEST_F(RelayTest, NoAddinModeActivatesTheHostLogsOnAndStopQuitsTheHostWithoutExplorer) {
    orvtest::ScopedHome home("relaynoaddin");
    PrepareRelayHome(MAPIProfileNameOf(""));
    {
        orvtest::ChildProcess reg(HostProgram(), {"-RegServer"});
        ASSERT_EQ(reg.Wait(), 0);
    }
    RegisterRecordingTetherlink();
    ICOVRelaydesk* relay = ActivateRelay();
    ASSERT_NE(relay, nullptr);
    BSTR empty = SysAllocString(L"");
    EXPECT_EQ(relay->Start(nullptr, empty, VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE, empty, empty), S_OK)
        << orv::WideToUtf8(ErrorText());
    SysFreeString(empty);
    EXPECT_TRUE(Called("OnConnectNoAddIn app"));
    HANDLE hostProcess = ServerOf("class", CLSID_OutlookApplication);
    ASSERT_NE(hostProcess, nullptr) << "the host started by activation";
    EXPECT_EQ(relay->Stop(), S_OK);
    EXPECT_TRUE(Called("OnDisconnectOutside"));
    EXPECT_EQ(WaitForSingleObject(hostProcess, 20000), WAIT_OBJECT_0) << "quit: it showed no explorer";
    CloseHandle(hostProcess);
    EXPECT_EQ(Click(relay, L"ID33014"), E_NOTIMPL) << "stopped";
    HANDLE relayProcess = ServerOf("class", CLSID_CCOVRelaydesk);
    relay->Release();
    if (relayProcess) {
        EXPECT_EQ(WaitForSingleObject(relayProcess, 20000), WAIT_OBJECT_0) << "ends with its last object";
        CloseHandle(relayProcess);
    }
}

// The core size limit (soft and hard) of a running process, as /proc shows it; empty when
// the line is not there.
std::string CoreLimitOf(DWORD pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);) {
        if (line.rfind("Max core file size", 0) != 0) continue;
        std::istringstream words(line.substr(18));
        std::string soft, hard;
        words >> soft >> hard;
        return soft + " " + hard;
    }
    return {};
}

DWORD PublishedPid(const char* kind, REFCLSID clsid) {
    DWORD pid = 0;
    std::ifstream(orv::OrvantisHome() + "/com/" + kind + "-" + orv::WideToUtf8(orv::GuidToText(clsid))) >> pid;
    return pid;
}

// The host and the relay hold database passwords: a crash of either writes no core file.
TEST_F(RelayTest, TheHostAndTheRelayWriteNoCoreFile) {
    orvtest::ScopedHome home("relaycore");
    PrepareRelayHome("Host");
    orvtest::ChildProcess host(HostProgram(), {"start Host"});
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(HostIsRunning());
    EXPECT_EQ(CoreLimitOf(static_cast<DWORD>(host.pid())), "0 0") << "the host";

    ICOVRelaydesk* relay = ActivateRelay();
    ASSERT_NE(relay, nullptr);
    const DWORD relayPid = PublishedPid("class", CLSID_CCOVRelaydesk);
    ASSERT_NE(relayPid, 0u);
    EXPECT_EQ(CoreLimitOf(relayPid), "0 0") << "the relay";
    HANDLE relayProcess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, relayPid);
    relay->Release();
    if (relayProcess) {
        EXPECT_EQ(WaitForSingleObject(relayProcess, 20000), WAIT_OBJECT_0) << "ends with its last object";
        CloseHandle(relayProcess);
    }
    host.Kill();
}

}  // namespace relayprocess_test
