// Outlook's explorer windows followed by the connection object: each window's sink and
// toolbar (up to Outlook 2007), the buttons' clicks, the toolbar's stored state per folder,
// and what closing windows ends.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "base/textconv.h"
#include "framework/core/adminoptions.h"
#include "framework/core/foldersection.h"
#include "framework/outlook/olversion.h"
#include "hookwell/dispatch_stub.h"
#include "hookwell/explorerevents.h"
#include "hookwell/manager_fixture.h"
#include "hookwell/modulestate.h"
#include "hookwell/ribbon_stub.h"
#include "host/commandbars.h"
#include "time/clock.h"
#include "win/clipboard.h"
#include "ui/msgbox.h"
#include "win/message.h"
#include "win/window.h"

namespace hookwelltest {
namespace {

using oltest::Obj;

constexpr int kToolbarButtonIds[] = {33002, 33010, 33014, 33006, 33019, 33020};

void PumpExplorerEventsFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG msg;
    while (std::chrono::steady_clock::now() < end) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_COMBAR_BUTTON) continue;
            ::DispatchMessageW(&msg);
        }
        Sleep(2);
    }
}

class ExplorerEventsTest : public EventManagerTest {
protected:
    void SetUp() override {
        EventManagerTest::SetUp();
        if (HasFatalFailure()) return;
        orv::outlook::detail::ResetOutlookVersion();
        m_outlook.Open("explorers");
        ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(App(), L"12.0.0.0"));
        ASSERT_EQ(S_OK, orv::host::InstallCommandBars(App()));
        m_link->Shutdown();
        m_link->Release();
        ASSERT_EQ(S_OK, CComObject<hookwell::CTetherlink>::CreateInstance(&m_link));
        m_link->AddRef();
        orvtest::RecordingDBInterface::Shared().linked = VARIANT_TRUE;
    }
    void TearDown() override {
        if (m_link) m_link->OnDisconnection(ext_dm_HostShutdown, nullptr);
        EventManagerTest::TearDown();
        m_outlook.Close();
        orv::ResetClock();
        orv::outlook::detail::ResetOutlookVersion();
    }
    IDispatch* App() { return m_outlook.outlook.get(); }
    void Start() {
        ASSERT_EQ(S_OK, m_link->OnConnection(App(), ext_cm_AfterStartup, nullptr, nullptr));
        for (int i = 0; i < 100 && !m_link->HasFolders(); ++i) PumpExplorerEventsFor(20);
        ASSERT_TRUE(m_link->HasFolders());
    }
    Obj Explorer() { return m_outlook.outlook.obj(L"ActiveExplorer"); }
    // The toolbar of a window (empty when it has none).
    static Obj ToolbarOf(const Obj& explorer) {
        oltest::Result bars = oltest::Get(explorer.get(), L"CommandBars");
        if (FAILED(bars.hr)) return Obj();
        oltest::Result bar = oltest::Get(bars.obj(), L"Item", {_variant_t(L"Orvantis")});
        return SUCCEEDED(bar.hr) ? Obj(bar) : Obj();
    }
    static Obj Button(const Obj& toolbar, int id) {
        Obj controls = toolbar.obj(L"Controls");
        const long count = controls.get(L"Count").value.lVal;
        for (long i = 1; i <= count; ++i) {
            Obj control = controls.obj(L"Item", {i});
            if (control.text(L"Tag") == L"106" + std::to_wstring(id)) return control;
        }
        return Obj();
    }
    std::wstring BarValue(const std::wstring& name) {
        return m_app->GetProfileString(L"Commandbars\\Orvantis", name.c_str(), L"<none>").GetString();
    }
    int BarInt(const std::wstring& name) { return m_app->GetProfileInt(L"Commandbars\\Orvantis", name.c_str(), -99); }
    Obj OpenSecondWindow() {
        IDispatch* explorer = nullptr;
        EXPECT_EQ(S_OK, orv::outlook::test::OpenExplorer(App(), m_outlook.folder.get(), &explorer));
        return Obj(explorer);
    }

    OutlookWithFolder m_outlook;
};

TEST_F(ExplorerEventsTest, PrimaryWindowGetsItsToolbarWhenAdvisedAndASecondOnItsFirstEvent) {
    ASSERT_TRUE(orv::SetClipboardText(nullptr, L"the user's text"));
    Start();
    Obj primary = Explorer();
    Obj toolbar = ToolbarOf(primary);
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(VARIANT_TRUE, toolbar.get(L"Visible").value.boolVal);  // it holds buttons
    Obj controls = toolbar.obj(L"Controls");
    ASSERT_EQ(7, controls.get(L"Count").value.lVal);
    Obj marker = controls.obj(L"Item", {1L});
    EXPECT_EQ(L"_106$", marker.text(L"Tag"));
    EXPECT_EQ(VARIANT_FALSE, marker.get(L"Visible").value.boolVal);
    EXPECT_EQ(VARIANT_FALSE, marker.get(L"Enabled").value.boolVal);
    for (int i = 0; i < 6; ++i) {
        Obj button = controls.obj(L"Item", {long(i + 2)});
        const int id = kToolbarButtonIds[i];
        SCOPED_TRACE(id);
        EXPECT_EQ(L"106" + std::to_wstring(id), button.text(L"Tag"));
        EXPECT_EQ(std::to_wstring(id), button.text(L"OnAction"));
        EXPECT_EQ(id == 33020 ? 1 : 3, button.get(L"Style").value.lVal);
        orv::LoadedImage face;
        EXPECT_TRUE(orv::host::test::ButtonFace(button.get(), face));
        EXPECT_EQ(-1, BarInt(std::to_wstring(id) + L"CustomAction"));  // first run
    }
    EXPECT_EQ(L"Load all", Button(toolbar, 33014).text(L"Caption"));
    // The clipboard holds the help button's face.
    ASSERT_TRUE(OpenClipboard(nullptr));
    orv::LoadedImage onClipboard, helpFace;
    HANDLE bitmap = GetClipboardData(CF_BITMAP);
    EXPECT_TRUE(bitmap && orv::GetLoadedImage(bitmap, onClipboard));
    CloseClipboard();
    ASSERT_TRUE(orv::host::test::ButtonFace(Button(toolbar, 33020).get(), helpFace));
    EXPECT_EQ(helpFace.pixels, onClipboard.pixels);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));

    // A later window: ordinal 1, its toolbar built by its first event (Activate).
    Obj second = OpenSecondWindow();
    ASSERT_EQ(2u, m_link->ExplorerSinks().size());
    EXPECT_EQ(1, m_link->ExplorerSinks()[1]->m_ordinal);
    EXPECT_TRUE(m_link->ExplorerSinks()[1]->m_hasCommandBar);
    EXPECT_TRUE(ToolbarOf(second));
}

TEST_F(ExplorerEventsTest, SettingsAndVersionDecideWhetherAndHowTheToolbarIsBuilt) {
    struct Case {
        const wchar_t* version;
        int blockToolbar, blockFaces;
        bool toolbar;
        long style;  // of Load all
        bool clipboardKept;
    } const cases[] = {
        {L"12.0.0.0", 1, 0, false, 0, true},
        {L"12.0.0.0", 0, 1, true, 2, true},
        {L"14.0.0.0", 0, 0, false, 0, true},
        {L"12.0.0.0", -1, -1, true, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.version) + L" " + std::to_wstring(c.blockToolbar) + L" " +
                     std::to_wstring(c.blockFaces));
        if (m_link) {
            m_link->OnDisconnection(ext_dm_HostShutdown, nullptr);
            m_link->Release();
        }
        ASSERT_EQ(S_OK, CComObject<hookwell::CTetherlink>::CreateInstance(&m_link));
        m_link->AddRef();
        orv::outlook::detail::ResetOutlookVersion();
        ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(App(), c.version));
        m_app->WriteProfileInt(L"Settings", L"BlockToolbarLoad", c.blockToolbar);
        m_app->WriteProfileInt(L"Settings", L"BlockToolbarBitmapLoad", c.blockFaces);
        ASSERT_TRUE(orv::SetClipboardText(nullptr, L"kept"));
        Start();
        Obj toolbar = c.version[1] == L'2' ? ToolbarOf(Explorer()) : Obj();
        EXPECT_EQ(c.toolbar, bool(toolbar));
        if (toolbar) {
            for (int id : kToolbarButtonIds)
                EXPECT_EQ(c.style == 2 ? 2 : (id == 33020 ? 1 : 3), Button(toolbar, id).get(L"Style").value.lVal);
        }
        std::wstring text;
        EXPECT_EQ(c.clipboardKept, orv::GetClipboardText(nullptr, text) && text == L"kept");
        if (c.blockToolbar < 0 && c.version[1] == L'2') {
            // Negative values are stored as 0.
            EXPECT_EQ(0, m_app->GetProfileInt(L"Settings", L"BlockToolbarLoad", -5));
            EXPECT_EQ(0, m_app->GetProfileInt(L"Settings", L"BlockToolbarBitmapLoad", -5));
        }
    }
}

TEST_F(ExplorerEventsTest, ClickPostsTheButtonsNumberOnceWhileOneWaits) {
    Start();
    Obj toolbar = ToolbarOf(Explorer());
    ASSERT_TRUE(toolbar);
    TakePostedBarCommands();
    Obj loadAll = Button(toolbar, 33014);
    EXPECT_EQ(S_OK, orv::host::test::ClickButton(loadAll.get()));
    EXPECT_EQ(S_OK, orv::host::test::ClickButton(Button(toolbar, 33002).get()));  // one waits already
    EXPECT_EQ(std::vector<LPARAM>{33014}, TakePostedBarCommands());
    ASSERT_EQ(S_OK, loadAll.put(L"OnAction", L"not a number"));
    EXPECT_EQ(S_OK, orv::host::test::ClickButton(loadAll.get()));
    EXPECT_EQ(std::vector<LPARAM>{0}, TakePostedBarCommands());
}

TEST_F(ExplorerEventsTest, StoredButtonSettingsAreAppliedAndBadOnesLeftOrWrittenBack) {
    const std::wstring section = L"Commandbars\\Orvantis";
    auto put = [&](const wchar_t* name, const wchar_t* text) {
        ASSERT_TRUE(m_app->WriteProfileString(section.c_str(), name, text));
    };
    auto putInt = [&](const wchar_t* name, int value) {
        ASSERT_TRUE(m_app->WriteProfileInt(section.c_str(), name, value));
    };
    put(L"33002", L"2,1");      // applied
    put(L"33010", L"2");        // one part: ignored
    put(L"33014", L"2,1,1");    // three parts: ignored
    put(L"33002Caption", L"Setup");
    put(L"33010Caption", L"Load item");  // the built-in text
    put(L"33014Caption", L"");           // changes nothing
    putInt(L"33006Show", 2);             // hides
    putInt(L"33002CustomAction", 2);     // binds
    putInt(L"33010CustomAction", 5);
    putInt(L"33014CustomAction", -2);
    Start();
    Obj toolbar = ToolbarOf(Explorer());
    ASSERT_TRUE(toolbar);
    Obj setup = Button(toolbar, 33002);
    EXPECT_EQ(2, setup.get(L"Style").value.lVal);
    EXPECT_EQ(VARIANT_TRUE, setup.get(L"BeginGroup").value.boolVal);
    EXPECT_EQ(L"Setup", setup.text(L"Caption"));
    EXPECT_EQ(L"2", setup.text(L"OnAction"));
    EXPECT_EQ(2, BarInt(L"33002CustomAction"));
    for (int id : {33010, 33014}) {
        Obj button = Button(toolbar, id);
        EXPECT_EQ(3, button.get(L"Style").value.lVal);
        EXPECT_EQ(VARIANT_FALSE, button.get(L"BeginGroup").value.boolVal);
        EXPECT_EQ(std::to_wstring(id), button.text(L"OnAction"));
        EXPECT_EQ(-1, BarInt(std::to_wstring(id) + L"CustomAction"));
    }
    EXPECT_EQ(L"Load all", Button(toolbar, 33014).text(L"Caption"));
    EXPECT_EQ(VARIANT_FALSE, Button(toolbar, 33006).get(L"Visible").value.boolVal);
    EXPECT_EQ(VARIANT_TRUE, Button(toolbar, 33019).get(L"Visible").value.boolVal);
    // Restored again: a stored caption equal to the built-in one, or an empty one, leaves the
    // caption the toolbar shows; another one replaces it.
    ASSERT_EQ(S_OK, Button(toolbar, 33010).put(L"Caption", L"Mine"));
    ASSERT_EQ(S_OK, Button(toolbar, 33014).put(L"Caption", L"Mine too"));
    ASSERT_EQ(S_OK, setup.put(L"Caption", L"Changed"));
    hookwell::CExplorerEvents* sink = m_link->ExplorerSinks()[0];
    sink->m_lastFolder.Empty();
    sink->OnFolderSwitch();
    EXPECT_EQ(L"Mine", Button(toolbar, 33010).text(L"Caption"));
    EXPECT_EQ(L"Mine too", Button(toolbar, 33014).text(L"Caption"));
    EXPECT_EQ(L"Setup", setup.text(L"Caption"));
}

TEST_F(ExplorerEventsTest, LinkedFolderDisablesLoadAllOnlyWhileShownAndStateIsSavedOnLeaving) {
    // A section without a link is removed when the start lists the links.
    const CString section = GetFolderSection(m_outlook.entryId.c_str());
    ASSERT_TRUE(m_app->WriteProfileString(section, L"DataSource", L"dsn"));
    ASSERT_TRUE(m_app->WriteProfileString(section, L"Table", L"contacts"));
    ASSERT_TRUE(m_app->WriteProfileInt(section, L"DisableTBARLoadAll", 1));
    Start();
    Obj primary = Explorer();
    Obj toolbar = ToolbarOf(primary);
    ASSERT_TRUE(toolbar);
    Obj inbox = primary.obj(L"CurrentFolder");
    ASSERT_EQ(S_OK, orv::outlook::test::SwitchFolder(primary.get(), m_outlook.folder.get()));
    EXPECT_EQ(VARIANT_FALSE, Button(toolbar, 33014).get(L"Enabled").value.boolVal);
    EXPECT_EQ(VARIANT_TRUE, Button(toolbar, 33010).get(L"Enabled").value.boolVal);
    // The user moves the toolbar and removes Store all; leaving the folder saves both.
    ASSERT_EQ(S_OK, toolbar.put(L"Left", 40L));
    ASSERT_EQ(S_OK, orv::host::test::DeleteControl(Button(toolbar, 33019).get()));
    ASSERT_EQ(S_OK, orv::outlook::test::SwitchFolder(primary.get(), inbox.get()));  // never cancelled
    EXPECT_EQ(VARIANT_TRUE, Button(toolbar, 33014).get(L"Enabled").value.boolVal);
    EXPECT_EQ(L"1,40,0,0,1", BarValue(L"Position"));
    EXPECT_EQ(0, BarInt(L"33019Show"));
    EXPECT_EQ(L"3,0", BarValue(L"33014"));
    EXPECT_EQ(L"Load all", BarValue(L"33014Caption"));
    EXPECT_EQ(1, BarInt(L"33014Show"));
}

TEST_F(ExplorerEventsTest, AfterTheConfigurationEveryToolbarFollowsTheChangedLink) {
    const CString section = GetFolderSection(m_outlook.entryId.c_str());
    ASSERT_TRUE(m_app->WriteProfileString(section, L"DataSource", L"dsn"));
    ASSERT_TRUE(m_app->WriteProfileString(section, L"Table", L"contacts"));
    Start();
    Obj primary = Explorer();
    ASSERT_EQ(S_OK, orv::outlook::test::SwitchFolder(primary.get(), m_outlook.folder.get()));
    Obj second = OpenSecondWindow();  // on the same folder
    Obj toolbars[] = {ToolbarOf(primary), ToolbarOf(second)};
    for (const Obj& toolbar : toolbars) {
        ASSERT_TRUE(toolbar);
        ASSERT_EQ(VARIANT_TRUE, Button(toolbar, 33014).get(L"Enabled").value.boolVal);
    }
    // The configuration dialog disables Load all for the folder; no window switches folder.
    ASSERT_TRUE(m_app->WriteProfileInt(section, L"DisableTBARLoadAll", 1));
    ASSERT_EQ(S_OK, m_link->ExistingEventManager()->RunConfiguration());
    for (const Obj& toolbar : toolbars) {
        EXPECT_EQ(VARIANT_FALSE, Button(toolbar, 33014).get(L"Enabled").value.boolVal);
        EXPECT_EQ(VARIANT_TRUE, Button(toolbar, 33010).get(L"Enabled").value.boolVal);
    }
}

TEST_F(ExplorerEventsTest, AToolbarLeftWithOnlyItsMarkerTakesItsPlaceButStaysHidden) {
    Start();
    Obj primary = Explorer();
    Obj toolbar = ToolbarOf(primary);
    ASSERT_TRUE(toolbar);
    for (int id : kToolbarButtonIds) ASSERT_EQ(S_OK, orv::host::test::DeleteControl(Button(toolbar, id).get()));
    ASSERT_EQ(S_OK, toolbar.put(L"Visible", false));
    ASSERT_TRUE(m_app->WriteProfileString(L"Commandbars\\Orvantis", L"Position", L"1,10,20,3,4"));
    orv::SetClockTime(1800000000);
    // Restored again for the folder shown, as after the configuration dialog.
    hookwell::CExplorerEvents* sink = m_link->ExplorerSinks()[0];
    sink->m_lastFolder.Empty();
    sink->OnFolderSwitch();
    EXPECT_EQ(VARIANT_FALSE, toolbar.get(L"Visible").value.boolVal);
    EXPECT_EQ(10, toolbar.get(L"Left").value.lVal);
    EXPECT_EQ(20, toolbar.get(L"Top").value.lVal);
    EXPECT_EQ(3, toolbar.get(L"RowIndex").value.lVal);
    EXPECT_EQ(4, toolbar.get(L"Position").value.lVal);
    // A dead button is looked for again at most once every 5 seconds: a control given its tag
    // meanwhile is found only after that.
    Obj again = toolbar.obj(L"Controls").obj(L"Add", {1L});
    ASSERT_EQ(S_OK, again.put(L"Tag", L"10633014"));
    hookwell::CCommandBarButtonInfo* loadAll = sink->m_buttons[2];
    ASSERT_EQ(33014, loadAll->m_id);
    EXPECT_FALSE(loadAll->IsAlive(sink));
    orv::SetClockTime(1800000005);
    EXPECT_TRUE(loadAll->IsAlive(sink));
}

TEST_F(ExplorerEventsTest, ClosingASecondaryWindowEndsOnlyItsSinkAndThePrimaryEndsTheManager) {
    orvtest::RecordingDBInterface::Shared().syncEnabled = VARIANT_TRUE;  // every minute
    orvtest::RecordingDBInterface::Shared().syncKind = 1;
    orvtest::RecordingDBInterface::Shared().syncMinutes = 1;
    Start();
    Obj primary = Explorer();
    ASSERT_EQ(S_OK, orv::outlook::test::SwitchFolder(primary.get(), m_outlook.folder.get()));  // its sink attached
    hookwell::CEventManager* manager = m_link->ExistingEventManager();
    ASSERT_EQ(60000u, manager->ArmedTimerPeriod(1));
    ASSERT_LT(0, manager->SinkHandler().GetSinkCount());
    Obj second = OpenSecondWindow();
    ASSERT_EQ(2u, m_link->ExplorerSinks().size());
    ASSERT_EQ(S_OK, orv::outlook::test::CloseExplorer(second.get()));
    ASSERT_EQ(1u, m_link->ExplorerSinks().size());
    EXPECT_EQ(0, m_link->ExplorerSinks()[0]->m_ordinal);
    EXPECT_FALSE(m_link->IsClosingFlag());
    ASSERT_NE(nullptr, m_link->ExistingEventManager()->GetSafeHwnd());
    ASSERT_EQ(S_OK, orv::outlook::test::CloseExplorer(primary.get()));
    EXPECT_TRUE(m_link->IsClosingFlag());
    EXPECT_EQ(nullptr, m_link->ExistingEventManager() ? m_link->ExistingEventManager()->GetSafeHwnd() : nullptr);
    EXPECT_TRUE(m_link->ExplorerSinks().empty());
    EXPECT_FALSE(m_link->HasApplication());  // the last sink gone after its window closed: FreeAll
    // The schedule stopped with the window: no interval timer, no folder sink left.
    ASSERT_EQ(manager, m_link->ExistingEventManager());
    EXPECT_EQ(0u, manager->ArmedTimerPeriod(1));
    EXPECT_EQ(0, manager->SinkHandler().GetSinkCount());
}

TEST_F(ExplorerEventsTest, FromOutlook2010TheLastClosedWindowAlsoShutsTheConnectionDown) {
    orv::outlook::detail::ResetOutlookVersion();
    ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(App(), L"14.0.0.0"));
    Start();
    Obj primary = Explorer();
    ASSERT_EQ(1u, m_link->ExplorerSinks().size());
    EXPECT_FALSE(m_link->ExplorerSinks()[0]->m_hasCommandBar);
    ASSERT_EQ(S_OK, orv::outlook::test::CloseExplorer(primary.get()));
    EXPECT_FALSE(m_link->HasApplication());
    EXPECT_EQ(nullptr, m_link->ExistingEventManager());  // Shutdown deleted it
}

TEST_F(ExplorerEventsTest, SelectingInAFolderAttachesItsSinkWhileLinkedAndRemovesItOnceUnlinked) {
    Start();
    Obj primary = Explorer();
    ASSERT_EQ(S_OK, orv::outlook::test::SwitchFolder(primary.get(), m_outlook.folder.get()));
    const CString entryId = m_outlook.entryId.c_str();
    const CString storeId = m_outlook.folder.text(L"StoreID").c_str();
    hookwell::CMAPIEventHandler& sinks = m_link->GetEventManager()->SinkHandler();
    sinks.RemoveAllSinks();

    // Linked with automatic store: the selection attaches the folder's sink with that switch.
    orvtest::RecordingDBInterface::Shared().autoSave = {std::wstring(entryId)};
    ASSERT_EQ(S_OK, orv::outlook::test::SelectItems(primary.get(), {}));
    hookwell::CAdviseSink* sink = sinks.FindSink(entryId, storeId);
    ASSERT_NE(nullptr, sink);
    BOOL deleteRecord = TRUE, autoSave = FALSE, offline = TRUE;
    sink->GetSwitches(deleteRecord, autoSave, offline);
    EXPECT_EQ(TRUE, autoSave);
    EXPECT_EQ(FALSE, deleteRecord);

    orvtest::RecordingDBInterface::Shared().linked = VARIANT_FALSE;  // unlinked in the configuration
    Calls().clear();
    ASSERT_EQ(S_OK, orv::outlook::test::SelectItems(primary.get(), {}));
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), L"IsLinked"), Calls().end());
    EXPECT_EQ(nullptr, sinks.FindSink(entryId, storeId));
    EXPECT_TRUE(orv::outlook::test::TakeSinkFaults(App()).empty());
}

TEST_F(ExplorerEventsTest, AToolbarErrorInsideAnEventIsShownAndTheEventReturns) {
    Start();
    Obj primary = Explorer();
    ASSERT_TRUE(m_app->WriteProfileString(L"Commandbars\\Orvantis", L"Orvantis", L"Renamed"));
    orv::MessageBoxSink::Reset();
    orv::host::test::FailOnce(L"NameLocal", E_FAIL);
    ASSERT_EQ(S_OK, orv::outlook::test::SwitchFolder(primary.get(), m_outlook.folder.get()));
    EXPECT_TRUE(orv::outlook::test::TakeSinkFaults(App()).empty());
    const auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(L"The member failed as the test asked. (SaveBarState)", shown[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), shown[0].type & MB_ICONMASK);
    // The window goes on: the next switch restores the stored name.
    ASSERT_EQ(S_OK, orv::outlook::test::SwitchFolder(primary.get(), primary.obj(L"CurrentFolder").get()));
    Obj inbox = m_outlook.outlook.obj(L"GetNamespace", {L"MAPI"}).obj(L"GetDefaultFolder", {LONG(orv::outlook::olFolderInbox)});
    ASSERT_EQ(S_OK, orv::outlook::test::SwitchFolder(primary.get(), inbox.get()));
    EXPECT_EQ(L"Renamed", ToolbarOf(primary).text(L"NameLocal"));
}

// A window whose events cannot be advised (no connection points): the sink says so in a warning
// naming its step, and the advise fails, so that the start's failure is never silent.
TEST_F(ExplorerEventsTest, AWindowThatCannotBeAdvisedIsShownWithTheStep) {
    Start();
    const size_t sinks = m_link->ExplorerSinks().size();
    orv::MessageBoxSink::Reset();
    auto* window = new DispatchStub<IDispatch>;
    EXPECT_EQ(E_FAIL, hookwell::AdviseEvents(window, m_link, 1));
    window->Release();
    const auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_NE(std::wstring::npos, shown[0].text.find(L" (AdviseEvents):AtlAdvise")) << orv::WideToUtf8(shown[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), shown[0].type & MB_ICONMASK);
    EXPECT_EQ(sinks, m_link->ExplorerSinks().size()) << "the failed sink stayed registered";
}

TEST_F(ExplorerEventsTest, ANewWindowWhileNoneIsOpenBecomesThePrimaryThroughAFullReconnect) {
    Obj closed = OpenSecondWindow();
    ASSERT_EQ(S_OK, orv::outlook::test::CloseExplorer(closed.get()));
    Start();  // no window to follow yet
    EXPECT_TRUE(m_link->ExplorerSinks().empty());
    Obj window = OpenSecondWindow();
    ASSERT_EQ(1u, m_link->ExplorerSinks().size());
    EXPECT_EQ(0, m_link->ExplorerSinks()[0]->m_ordinal);
    EXPECT_TRUE(m_link->ExplorerSinks()[0]->m_hasCommandBar);
    EXPECT_TRUE(m_link->HasFolders());
    EXPECT_TRUE(ToolbarOf(window));
}

TEST_F(ExplorerEventsTest, AReconnectRemovesTheToolbarsAndKeepsOutlook) {
    Start();
    Obj primary = Explorer();
    Obj first = ToolbarOf(primary);
    ASSERT_TRUE(first);
    ASSERT_TRUE(m_link->ConnectExplorerEvents(FALSE, nullptr));
    EXPECT_TRUE(m_link->HasApplication());
    EXPECT_TRUE(m_link->HasFolders());
    EXPECT_FALSE(m_link->IsClosingFlag());
    ASSERT_EQ(1u, m_link->ExplorerSinks().size());
    EXPECT_TRUE(m_link->ExplorerSinks()[0]->m_hasCommandBar);
    EXPECT_EQ(E_FAIL, oltest::Get(first.get(), L"Visible").hr);  // the old toolbar was deleted
    EXPECT_TRUE(ToolbarOf(primary));
}

TEST_F(ExplorerEventsTest, FromOutlook2010OnlyAnotherFolderRefreshesTheRibbon) {
    orv::outlook::detail::ResetOutlookVersion();
    ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(App(), L"14.0.0.0"));
    Start();
    auto* ribbon = new RibbonUIStub();
    ASSERT_EQ(S_OK, m_link->RibbonInit(ribbon));
    Obj primary = Explorer();
    Obj inbox = primary.obj(L"CurrentFolder");
    Obj second = OpenSecondWindow();  // on the linked folder
    ASSERT_EQ(S_OK, orv::outlook::test::ActivateExplorer(primary.get()));
    ASSERT_EQ(2u, m_link->ExplorerSinks().size());
    for (hookwell::CExplorerEvents* sink : m_link->ExplorerSinks()) EXPECT_FALSE(sink->m_hasCommandBar);
    ribbon->invalidated.clear();  // each window has seen its folder once
    const std::vector<std::wstring> runButtons = {L"ID33014", L"ID33010", L"ID33019", L"ID33006"};
    struct Step {
        const char* what;
        std::function<HRESULT()> act;
        bool refreshes;
    } const steps[] = {
        {"the second activated on its folder", [&] { return orv::outlook::test::ActivateExplorer(second.get()); },
         false},
        {"the primary activated on its folder", [&] { return orv::outlook::test::ActivateExplorer(primary.get()); },
         false},
        {"items selected in the folder shown", [&] { return orv::outlook::test::SelectItems(primary.get(), {}); },
         false},
        {"a switch to the folder shown",
         [&] { return orv::outlook::test::SwitchFolder(primary.get(), inbox.get()); }, false},
        {"a switch to another folder",
         [&] { return orv::outlook::test::SwitchFolder(primary.get(), m_outlook.folder.get()); }, true},
        {"the second activated on the same folder as the primary",
         [&] { return orv::outlook::test::ActivateExplorer(second.get()); }, false},
        {"a switch back", [&] { return orv::outlook::test::SwitchFolder(primary.get(), inbox.get()); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(S_OK, step.act());
        // Once for a change, though FolderSwitch and SelectionChange both arrive.
        EXPECT_EQ(step.refreshes ? runButtons : std::vector<std::wstring>{}, ribbon->invalidated);
        ribbon->invalidated.clear();
    }
    m_link->FreeAll();
    ribbon->Release();
}

TEST_F(ExplorerEventsTest, TwoWindowsShareOneStoredToolbarState) {
    Start();
    Obj primary = Explorer();
    Obj toolbar = ToolbarOf(primary);
    ASSERT_TRUE(toolbar);
    ASSERT_EQ(S_OK, toolbar.put(L"Left", 40L));
    ASSERT_EQ(S_OK, Button(toolbar, 33014).put(L"Caption", L"Pull all"));
    ASSERT_EQ(S_OK, orv::host::test::DeleteControl(Button(toolbar, 33019).get()));
    // The primary saves as it is deactivated; the second window's toolbar reads what it saved.
    Obj second = OpenSecondWindow();
    Obj other = ToolbarOf(second);
    ASSERT_TRUE(other);
    EXPECT_EQ(40, other.get(L"Left").value.lVal);
    EXPECT_EQ(L"Pull all", Button(other, 33014).text(L"Caption"));
    EXPECT_EQ(VARIANT_FALSE, Button(other, 33019).get(L"Visible").value.boolVal);
    // And the other way round: what the second saves on leaving its folder is what the
    // primary's toolbar is restored from.
    ASSERT_EQ(S_OK, other.put(L"Left", 70L));
    ASSERT_EQ(S_OK, Button(other, 33010).put(L"Caption", L"Pull one"));
    ASSERT_EQ(S_OK, orv::outlook::test::SwitchFolder(second.get(), primary.obj(L"CurrentFolder").get()));
    hookwell::CExplorerEvents* first = m_link->ExplorerSinks()[0];
    first->m_lastFolder.Empty();
    first->OnFolderSwitch();
    EXPECT_EQ(70, toolbar.get(L"Left").value.lVal);
    EXPECT_EQ(L"Pull one", Button(toolbar, 33010).text(L"Caption"));
}

TEST_F(ExplorerEventsTest, AWindowWithoutAToolbarBuildsItOnItsFirstFolderEvent) {
    Obj primary = Explorer();
    Obj other = OpenSecondWindow();  // open before the start: no sink follows it
    ASSERT_EQ(S_OK, orv::outlook::test::ActivateExplorer(primary.get()));
    Start();
    ASSERT_EQ(1u, m_link->ExplorerSinks().size());
    ASSERT_FALSE(ToolbarOf(other));
    struct Case {
        DISPID event;
        bool builds;
    } const cases[] = {
        {orv::outlook::kEventActivate, true},     {orv::outlook::kEventFolderSwitch, true},
        {orv::outlook::kEventBeforeFolderSwitch, true}, {orv::outlook::kEventSelectionChange, true},
        {orv::outlook::kEventDeactivate, false},  {orv::outlook::kEventViewSwitch, false},
        {orv::outlook::kEventBeforeViewSwitch, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        CComObject<hookwell::CExplorerEvents>* sink = nullptr;
        ASSERT_EQ(S_OK, CComObject<hookwell::CExplorerEvents>::CreateInstance(&sink));
        sink->AddRef();
        sink->Register(m_link);
        sink->SetSource(other.get());
        sink->m_ordinal = 1;
        DISPPARAMS none{};
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(S_OK, sink->Invoke(c.event, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr));
        EXPECT_EQ(c.builds, bool(sink->m_hasCommandBar));
        EXPECT_EQ(c.builds, bool(ToolbarOf(other)));
        sink->OnClose();  // as a reconnect closes it: its toolbar goes
        sink->Release();
        ASSERT_FALSE(ToolbarOf(other));
        ASSERT_EQ(1u, m_link->ExplorerSinks().size());
    }
}

TEST_F(ExplorerEventsTest, AReconnectFromOutlook2010RunsNeitherFreeAllNorShutdown) {
    orv::outlook::detail::ResetOutlookVersion();
    ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(App(), L"14.0.0.0"));
    Start();
    hookwell::CEventManager* manager = m_link->ExistingEventManager();
    ASSERT_NE(nullptr, manager);
    ASSERT_TRUE(m_link->ConnectExplorerEvents(FALSE, nullptr));  // the old sink is destroyed
    EXPECT_TRUE(m_link->HasApplication());
    EXPECT_EQ(manager, m_link->ExistingEventManager());
    EXPECT_FALSE(m_link->IsClosingFlag());
    ASSERT_EQ(1u, m_link->ExplorerSinks().size());
    EXPECT_FALSE(m_link->ExplorerSinks()[0]->m_hasCommandBar);
}

TEST_F(ExplorerEventsTest, TheSameFolderAgainRestoresNothing) {
    Start();
    Obj toolbar = ToolbarOf(Explorer());
    ASSERT_TRUE(toolbar);
    hookwell::CExplorerEvents* sink = m_link->ExplorerSinks()[0];
    sink->OnFolderSwitch();  // the folder shown is now the last one seen
    ASSERT_TRUE(m_app->WriteProfileString(L"Commandbars\\Orvantis", L"Position", L"1,77,0,0,1"));
    sink->OnFolderSwitch();
    EXPECT_EQ(0, toolbar.get(L"Left").value.lVal);
    sink->m_lastFolder.Empty();
    sink->OnFolderSwitch();
    EXPECT_EQ(77, toolbar.get(L"Left").value.lVal);
}

// Outlook's prompt that an item loses its signature, as the test shows it: a box titled
// "Microsoft Office Outlook" with the text in its "MSOUNISTAT" child and a Yes button (6).
struct SigningPrompt {
    HWND box = nullptr;
    static std::vector<WPARAM>& Commands() {
        static std::vector<WPARAM> commands;
        return commands;
    }
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_COMMAND) Commands().push_back(wParam);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    SigningPrompt() {
        Commands().clear();
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = L"MSOUNISTAT";
            return RegisterClassExW(&wc) != 0;
        }();
        (void)registered;
        box = CreateWindowExW(0, L"#32770", L"Microsoft Office Outlook", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr,
                              nullptr, nullptr);
        SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
        CreateWindowExW(0, L"MSOUNISTAT", L"The item will no longer be digitally signed.", WS_CHILD, 0, 0, 200, 20,
                        box, nullptr, nullptr, nullptr);
        CreateWindowExW(0, L"BUTTON", L"&Yes", WS_CHILD, 0, 40, 50, 20, box, reinterpret_cast<HMENU>(IDYES), nullptr,
                        nullptr);
    }
    ~SigningPrompt() { DestroyWindow(box); }
};

TEST_F(ExplorerEventsTest, TheSigningPromptIsAnsweredYesOnlyWhileARunIsBusy) {
    Start();
    Obj primary = Explorer();
    Obj second = OpenSecondWindow();
    SigningPrompt prompt;
    ASSERT_NE(nullptr, prompt.box);
    ASSERT_EQ(S_OK, orv::outlook::test::ActivateExplorer(primary.get()));  // the second is deactivated
    EXPECT_TRUE(SigningPrompt::Commands().empty());
    m_link->ExistingEventManager()->SetBusy(1);
    ASSERT_EQ(S_OK, orv::outlook::test::ActivateExplorer(second.get()));
    m_link->ExistingEventManager()->SetBusy(0);
    EXPECT_EQ(std::vector<WPARAM>{IDYES}, SigningPrompt::Commands());
}

}  // namespace
}  // namespace hookwelltest
