// Fixture of the add-in's tests: a fresh Orvantis home, COM, an application object on a memory
// profile, the add-in host over it, the add-in class (built into the test program) registered
// by its ProgID with its add-in key, the recording stand-in relay program registered as the
// relay's local server, and an in-process stand-in of the connection object that serves the
// ribbon document. The stand-in relay writes each call it gets to a log in the home and answers
// as the home's configuration file says.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "addin/connect.h"
#include "addin/modulestate.h"
#include "base/textconv.h"
#include "com/processclass.h"
#include "host/addinhost.h"
#include "platform/outlook/outlook_fixture.h"
#include "registry/winreg.h"
#include "support/com_server.h"
#include "support/recording_factory.h"
#include "support/scoped_home.h"
#include "ui/msgbox.h"
#include "win/message.h"

namespace addintest {

inline constexpr const wchar_t* kAddinProgId = L"OrvantisSync.Connect";

// A ribbon document whose callbacks are the add-in's.
inline const wchar_t kAddinRibbon[] =
    L"<customUI xmlns=\"http://schemas.microsoft.com/office/2009/07/customui\" onLoad=\"RibbonInit\"\n"
    L"  loadImage=\"LoadRImage\">\n"
    L" <ribbon><tabs><tab id=\"Main\" label=\"Main\"><group id=\"Sync\" label=\"Synchronize\">\n"
    L"  <button id=\"ID33014\" label=\"Load all\" image=\"ID253\" getEnabled=\"IsRibbonButtonEnabled\" onAction=\"RibbonClicked\"/>\n"
    L"  <checkBox id=\"Showprogress\" label=\"Show progress\" onAction=\"RibbonCheckBoxClicked\"/>\n"
    L" </group></tab></tabs></ribbon>\n"
    L"</customUI>\n";

// What the in-process connection object stand-in was asked, and its ribbon document.
struct RibbonServed {
    std::vector<std::wstring> asked;   // GetCustomUI's ribbon ids
    std::vector<std::wstring> images;  // LoadRImage's image ids
    std::wstring document = kAddinRibbon;
    static RibbonServed& Shared() {
        static RibbonServed served;
        return served;
    }
};

// The in-process connection object: only its ribbon document is used.
class RibbonOnlyTetherlink : public CComObjectRootEx<CComSingleThreadModel>,
                             public IDispatchImpl<ITetherlink, &IID_ITetherlink, &LIBID_HOOKWELLLib, 1, 0>,
                             public IDispatchImpl<IRibbonExtensibility, &IID_IRibbonExtensibility> {
public:
    BEGIN_COM_MAP(RibbonOnlyTetherlink)
        COM_INTERFACE_ENTRY(ITetherlink)
        COM_INTERFACE_ENTRY2(IDispatch, ITetherlink)
        COM_INTERFACE_ENTRY(IRibbonExtensibility)
    END_COM_MAP()
    STDMETHODIMP GetCustomUI(BSTR id, BSTR* xml) override {
        RibbonServed::Shared().asked.push_back(id ? id : L"");
        *xml = SysAllocString(RibbonServed::Shared().document.c_str());
        return S_OK;
    }
    STDMETHODIMP OnBarClick(int) override { return E_NOTIMPL; }
    STDMETHODIMP OnConnectOutside(IDispatch*, int, BSTR, BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP OnDisconnectOutside() override { return E_NOTIMPL; }
    STDMETHODIMP RibbonClicked(IDispatch*) override { return E_NOTIMPL; }
    STDMETHODIMP RibbonCheckBoxClicked(IDispatch*, VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP LoadRImage(BSTR id, IPictureDisp** image) override {
        RibbonServed::Shared().images.push_back(id ? id : L"");
        *image = nullptr;
        return S_OK;
    }
    STDMETHODIMP UpdateRibbonCheckBox(IDispatch*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP RibbonInit(IDispatch*) override { return E_NOTIMPL; }
    STDMETHODIMP IsMarketingVisible(IDispatch*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP IsRibbonButtonEnabled(IDispatch*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP SyncFolder(IDispatch*, int) override { return E_NOTIMPL; }
    STDMETHODIMP IsBusy(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP IsClosing(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP OnConnectNoAddIn(IDispatch*) override { return E_NOTIMPL; }
    STDMETHODIMP CancelAllOperations(VARIANT_BOOL*) override { return E_NOTIMPL; }
};

inline void WriteAddinLoadBehavior(const wchar_t* progId, DWORD loadBehavior) {
    HKEY key = nullptr;
    const std::wstring path = std::wstring(orv::host::kAddinsKey) + L"\\" + progId;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    RegSetValueExW(key, L"LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&loadBehavior), sizeof(DWORD));
    RegCloseKey(key);
}

class AddinTest : public oltest::OutlookTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        OutlookTest::SetUp();
        if (HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        addin::ResetProcessState();
        RibbonServed::Shared() = RibbonServed{};
        std::filesystem::remove(StandInFile("relay-standin.log"));
        ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(app.get(), L"16.0.0.0"));
        RegisterStandInRelay();
        m_tetherlinkCookie = orvtest::RegisterRecordingClass<RibbonOnlyTetherlink>(CLSID_Tetherlink);
        if (!m_builtInClass) return;
        // The add-in objects of the test program's own add-in class.
        auto* factory = new orvtest::RecordingFactory<addin::CConnect>();
        ASSERT_EQ(S_OK, orv::com::RegisterProcessClass(CLSID_Connect, kAddinProgId, factory, &m_connectCookie));
        factory->Release();
        WriteAddinLoadBehavior(kAddinProgId, 3);
    }
    void TearDown() override {
        if (m_addin) m_addin->Release();
        m_addin = nullptr;
        // A host that quits (fast: the Quit event only) lets the add-in stop its relay, which ends.
        if (host) host->Quit(true);
        host.reset();
        if (m_tetherlinkCookie) CoRevokeClassObject(m_tetherlinkCookie);
        if (m_connectCookie) orv::com::RevokeProcessClass(&m_connectCookie);
        addin::ResetProcessState();
        OutlookTest::TearDown();
        orv::MessageBoxSink::Reset();
        CoUninitialize();
    }

    // The host started, the relay with it, and the object the add-in published taken.
    void StartAndTakeTheAddin() {
        ASSERT_EQ(S_OK, Host().Start());
        ASSERT_TRUE(PumpUntilRelayCall("Start"));
        COMAddIn* record = nullptr;
        ASSERT_EQ(S_OK, Host().GetCOMAddIn(kAddinProgId, &record));
        ASSERT_EQ(S_OK, record->get_Object(&m_addin));
        record->Release();
        ASSERT_NE(nullptr, m_addin);
    }

    void RevokeInProcessConnection() {
        if (m_tetherlinkCookie) CoRevokeClassObject(m_tetherlinkCookie);
        m_tetherlinkCookie = 0;
    }
    std::filesystem::path StandInFile(const char* name) const { return home.path() / name; }
    static void RegisterStandInRelay() {
        ASSERT_TRUE(orvtest::WriteClassesText(
            L"CLSID\\" + orv::GuidToText(CLSID_CCOVRelaydesk) + L"\\LocalServer32", nullptr,
            orv::Utf8ToWide((orvtest::TestBinDir() / "orv_addin_relay_standin").string())));
    }
    // What the stand-in relay is told to do (lines of its configuration file).
    void ConfigureRelay(const std::vector<std::string>& lines) {
        std::ofstream cfg(StandInFile("relay-standin.cfg"), std::ios::trunc);
        for (auto& l : lines) cfg << l << "\n";
    }
    // The calls the stand-in relay got so far (with the objects it made, when asked).
    std::vector<std::string> RelayCalls(bool withCreations = false) const {
        std::vector<std::string> calls;
        std::ifstream log(StandInFile("relay-standin.log"));
        for (std::string l; std::getline(log, l);)
            if (withCreations || l != "created") calls.push_back(l);
        return calls;
    }
    size_t RelayCallCount(const std::string& prefix) const {
        size_t n = 0;
        for (auto& c : RelayCalls(true))
            if (c.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    orv::host::AddinHost& Host() {
        if (!host) host = std::make_unique<orv::host::AddinHost>(app.get());
        return *host;
    }
    // Serves this thread's messages and timers for a while, or until `done` holds.
    static bool Pump(int ms, const std::function<bool()>& done = {}) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        MSG msg;
        while (std::chrono::steady_clock::now() < end) {
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
            if (done && done()) return true;
            Sleep(5);
        }
        return done ? done() : true;
    }
    bool PumpUntilRelayCall(const std::string& prefix, size_t count = 1, int ms = 10000) {
        return Pump(ms, [&] { return RelayCallCount(prefix) >= count; });
    }
    static std::vector<std::wstring> BoxTexts() {
        std::vector<std::wstring> texts;
        for (auto& b : orv::MessageBoxSink::Shown()) texts.push_back(b.text);
        return texts;
    }
    static void WriteStartDelay(const DWORD* value) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, addin::kAdminOptionsKey, 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        if (value) RegSetValueExW(key, L"OutlookStartDelay", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), 4);
        else RegDeleteValueW(key, L"OutlookStartDelay");
        RegCloseKey(key);
    }
    static bool ReadStartDelay(DWORD& value) {
        DWORD size = sizeof(value);
        return RegGetValueW(HKEY_CURRENT_USER, addin::kAdminOptionsKey, L"OutlookStartDelay", RRF_RT_REG_DWORD,
                            nullptr, &value, &size) == ERROR_SUCCESS;
    }

    orvtest::ScopedHome home{"addinhome"};
    std::unique_ptr<orv::host::AddinHost> host;
    IDispatch* m_addin = nullptr;  // the add-in's published object (StartAndTakeTheAddin)
    bool m_builtInClass = true;  // false: the add-in comes from the module's own registration

private:
    DWORD m_connectCookie = 0;
    DWORD m_tetherlinkCookie = 0;
};

}  // namespace addintest
