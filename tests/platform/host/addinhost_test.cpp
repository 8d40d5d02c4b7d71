// The add-in host: add-ins registered with "LoadBehavior" 3 (machine or user key) are made by
// ProgID and connected at start, others at run time; the quit order; COMAddIn.Object; an
// add-in that fails to connect is reported and left unconnected.
#include "platform/host/host_fixture.h"

namespace hosttest {

TEST_F(HostTest, StartConnectsTheAddinsOfLoadBehaviorThreeFromEitherKey) {
    AddinScript& machine = Register(L"Test.Machine", 3, HKEY_LOCAL_MACHINE);
    Register(L"Test.User", 3, HKEY_CURRENT_USER);
    Register(L"Test.OnDemand", 2, HKEY_LOCAL_MACHINE);
    machine.publishObject = true;
    AdviseSink(app.get(), DIID_ApplicationEvents, L"event", &log);
    ASSERT_EQ(S_OK, Host().Start());
    EXPECT_EQ((std::vector<std::wstring>{L"Test.Machine", L"Test.User"}), Host().Connected());
    const std::vector<std::wstring> expected = {
        L"Test.Machine: OnConnection 1 app", L"Test.User: OnConnection 1 app", L"Test.Machine: OnStartupComplete",
        L"Test.User: OnStartupComplete", L"event:Startup"};
    EXPECT_EQ(expected, log);
    EXPECT_TRUE(Host().TakeReports().empty());
    // The first explorer is open.
    EXPECT_EQ(1, app.obj(L"Explorers").get(L"Count").value.lVal);

    // The add-in's record: its ProgID, connection state and published object.
    ASSERT_NE(nullptr, machine.record);
    BSTR progId = nullptr;
    ASSERT_EQ(S_OK, machine.record->get_ProgId(&progId));
    EXPECT_STREQ(L"Test.Machine", progId);
    SysFreeString(progId);
    IDispatch* object = nullptr;
    ASSERT_EQ(S_OK, machine.record->get_Object(&object));
    ASSERT_NE(nullptr, object);
    _IDTExtensibility2* ext = nullptr;
    EXPECT_EQ(S_OK, object->QueryInterface(IID__IDTExtensibility2, reinterpret_cast<void**>(&ext)));
    if (ext) ext->Release();
    object->Release();
    Obj record(machine.record, true);
    EXPECT_EQ(VARIANT_TRUE, record.get(L"Connect").value.boolVal);
    EXPECT_EQ(L"Test.Machine", record.text(L"ProgId"));
}

TEST_F(HostTest, AnAddinConnectedLaterGetsModeZeroAndNoStartupComplete) {
    AddinScript& later = Register(L"Test.Later", 2);
    ASSERT_EQ(S_OK, Host().Start());
    ASSERT_TRUE(Host().Connected().empty());
    ASSERT_EQ(S_OK, Host().Connect(L"Test.Later"));
    EXPECT_EQ((std::vector<std::wstring>{L"Test.Later: OnConnection 0 app"}), log);
    // Disconnected through its record, and connected again.
    log.clear();
    Obj record(later.record, true);
    ASSERT_EQ(S_OK, record.put(L"Connect", false));
    EXPECT_TRUE(Host().Connected().empty());
    ASSERT_EQ(S_OK, Host().Connect(L"Test.Later"));
    ASSERT_EQ(S_OK, Host().Disconnect(L"Test.Later"));
    EXPECT_EQ((std::vector<std::wstring>{L"Test.Later: OnDisconnection 1", L"Test.Later: OnConnection 0 app",
                                         L"Test.Later: OnDisconnection 1"}),
              log);
}

TEST_F(HostTest, QuitClosesExplorersThenQuitsThenShutsTheAddinsDown) {
    AdviseSink(app.get(), DIID_ApplicationEvents, L"event", &log);
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast quit" : "quit");
        Register(fast ? L"Test.Fast" : L"Test.Slow", 3);
        host.reset();
        ASSERT_EQ(S_OK, Host().Start());
        Obj explorer = app.obj(L"ActiveExplorer");
        AdviseSink(explorer.get(), DIID_ExplorerEvents, L"event", &log);
        log.clear();
        if (fast) ASSERT_EQ(S_OK, Host().Quit(true));
        else ASSERT_EQ(S_OK, app.call(L"Quit"));
        const std::vector<std::wstring> expected =
            fast ? std::vector<std::wstring>{L"event:Quit"}
                 : std::vector<std::wstring>{L"event:Close", L"event:Quit", L"Test.Slow: OnBeginShutdown",
                                             L"Test.Slow: OnDisconnection 0"};
        EXPECT_EQ(expected, log);
        EXPECT_TRUE(Host().Connected().empty());
        // The next round starts from a clean registry of add-ins.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, orv::host::kAddinsKey);
        log.clear();
    }
}

TEST_F(HostTest, AnAddinThatCannotConnectIsReportedAndLeftUnconnected) {
    Register(L"Test.Refuses", 3).onConnection = E_ACCESSDENIED;
    Register(L"Test.Fine", 3);
    HKEY key = nullptr;  // registered, but no class behind the ProgID
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(orv::host::kAddinsKey) + L"\\Test.Missing").c_str(),
                                             0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    DWORD three = 3;
    RegSetValueExW(key, L"LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&three), sizeof three);
    RegCloseKey(key);
    ASSERT_EQ(S_OK, Host().Start());
    EXPECT_EQ(std::vector<std::wstring>{L"Test.Fine"}, Host().Connected());
    std::vector<std::wstring> reports = Host().TakeReports();
    ASSERT_EQ(2u, reports.size());
    EXPECT_NE(std::wstring::npos, reports[0].find(L"Test.Refuses failed to connect (0x80070005)"));
    EXPECT_NE(std::wstring::npos, reports[1].find(L"Test.Missing could not be made"));
}

}  // namespace hosttest
