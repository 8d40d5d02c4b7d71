// The view base and the persistent object view: record forms and lists opened through the
// object factory only with the rights they need (the refused record deleted), the host the
// factory picks by the definition's flags, triggers and their command states, an open list
// that takes a list command over, close requests that stop at the first refusal, the objects
// a view owns and its settings section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "framework/core/ovapp.h"
#include "framework/core/utilities.h"
#include "framework/data/superpersistent.h"
#include "framework/views/mdichilddlg.h"
#include "framework/views/persistentview.h"
#include "mdi_frame.h"
#include "ui/msgbox.h"
#include "view_hosts.h"

namespace {

using viewtest::CCountedRecord;
using viewtest::MakeFormDefinition;
using viewtest::MakeListDefinition;
using viewtest::CTestHost;
using viewtest::CViewsTestApp;

// The view that opens forms and lists from the main window.
class CLauncher : public CBaseView {
public:
    explicit CLauncher(CWnd* window) : m_window(window) {}
    CWnd* GetWnd() override { return m_window; }

private:
    CWnd* m_window;
};

constexpr WORD kCustomers = 40;
constexpr int kCustomerForm = 41;
constexpr int kCustomerList = 42;

class BaseView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_scope.Made());
        m_prototype = new CCountedRecord(&m_app.factory.live);
        m_prototype->SetDefinitionId(kCustomers);
        m_prototype->SetRawTableName(L"Customers");
        m_form = MakeFormDefinition(kCustomerForm, {5001}, {1004});
        m_list = MakeListDefinition(kCustomerList, 9302, {5002, 5002});
        ASSERT_TRUE(m_prototype->AddEntryDefinition(m_form));
        ASSERT_TRUE(m_prototype->AddListDefinition(m_list));
        ASSERT_TRUE(m_app.RegisterPrototype(m_prototype));
        m_baseline = m_app.factory.live;
    }
    void TearDown() override {
        m_scope.Close();
        m_app.ExitInstance();  // the application's factory, prototypes and connections go
    }
    void Grant(DWORD rights) {
        m_prototype->SetPermission(DBRIGHT_ALL, FALSE);
        m_prototype->SetPermission(rights, TRUE);
    }
    CTestHost* Host(CPersistentObjectView* view) { return dynamic_cast<CTestHost*>(view); }

    CViewsTestApp m_app;
    orvtest::ScopedMDIFrame m_scope{m_app};
    CMDIFrameWnd& m_frame = m_scope.Frame();
    CCountedRecord* m_prototype = nullptr;
    CEntryDefinition* m_form = nullptr;
    CListDefinition* m_list = nullptr;
    int m_baseline = 0;
};

TEST_F(BaseView, FormsAndListsOpenThroughTheFactoryOnlyWithTheirRights) {
    const struct {
        const char* name;
        bool list;
        DWORD rights;
        BOOL readOnly;
        bool opens;
    } cases[] = {
        {"form: select and insert", false, DBRIGHT_SELECT | DBRIGHT_INSERT, FALSE, true},
        {"form: select alone", false, DBRIGHT_SELECT | DBRIGHT_UPDATE | DBRIGHT_DELETE, FALSE, false},
        {"form: insert alone", false, DBRIGHT_INSERT | DBRIGHT_UPDATE, FALSE, false},
        {"form: read-only", false, DBRIGHT_ALL, TRUE, false},
        {"list: select", true, DBRIGHT_SELECT, FALSE, true},
        {"list: read-only with select", true, DBRIGHT_SELECT, TRUE, true},
        {"list: all but select", true, DBRIGHT_ALL & ~DBRIGHT_SELECT, FALSE, false},
    };
    CLauncher launcher(&m_frame);
    for (const auto& c : cases) {
        Grant(c.rights);
        m_app.factory.made.clear();
        CSuperPersistentObject* record = CreatePersistentObject(kCustomers, nullptr);
        ASSERT_NE(record, nullptr);
        record->SetReadOnly(c.readOnly);
        record->SetRecordState(PORECORD_NONE);
        CPersistentObjectView* view = c.list ? launcher.OpenListView(record, kCustomerList)
                                             : launcher.OpenEntryView(record, kCustomerForm, nullptr);
        if (!c.opens) {
            EXPECT_EQ(view, nullptr) << c.name;
            EXPECT_TRUE(m_app.factory.made.empty()) << c.name;  // no host was asked for
            EXPECT_EQ(m_app.factory.live, m_baseline) << c.name;  // the refused record is gone
            continue;
        }
        ASSERT_NE(view, nullptr) << c.name;
        CTestHost* host = Host(view);
        ASSERT_NE(host, nullptr);
        EXPECT_TRUE(::IsWindow(host->m_hWnd)) << c.name;
        EXPECT_EQ(m_frame.MDIGetActive(), host) << c.name;
        ASSERT_EQ(m_app.factory.made.size(), 1u) << c.name;
        EXPECT_EQ(m_app.factory.made[0].kind, ViewHostKind::MDIChild) << c.name;
        EXPECT_EQ(m_app.factory.made[0].id, c.list ? 9302 : kCustomerForm) << c.name;
        ASSERT_NE(host->GetObject(0), nullptr);
        EXPECT_EQ(host->GetRecordState(), c.list ? PORECORD_LIST : PORECORD_NEW) << c.name;
        EXPECT_EQ(host->GetObject(0), record) << c.name;
        EXPECT_EQ(m_app.factory.live, m_baseline + 1) << c.name;
        // the host owns the record: it goes with the window
        host->DestroyWindow();
        EXPECT_EQ(m_app.factory.live, m_baseline) << c.name;
    }
}

TEST_F(BaseView, TheDefinitionsFlagsChooseTheHost) {
    const struct {
        int dialog;
        int page;
        ViewHostKind kind;
    } cases[] = {{0, 0, ViewHostKind::MDIChild},
                 {1, 0, ViewHostKind::Dialog},
                 {0, 1, ViewHostKind::PropertyPage},
                 {1, 1, ViewHostKind::PropertyPage}};
    Grant(DBRIGHT_ALL);
    CLauncher launcher(&m_frame);
    for (const auto& c : cases) {
        EXPECT_EQ(CObjectFactory::ChooseViewHost(c.dialog, c.page), c.kind);
        m_form->SetDialogFlag(c.dialog);
        m_form->SetPropertyPageFlag(c.page);
        m_app.factory.made.clear();
        CPersistentObjectView* view = launcher.OpenEntryViewById(kCustomers, kCustomerForm, nullptr);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(m_app.factory.made.size(), 1u);
        EXPECT_EQ(m_app.factory.made[0].kind, c.kind);
        Host(view)->DestroyWindow();
    }
    // the framework's own factory has no hosts yet
    CObjectFactory plain;
    EXPECT_EQ(plain.CreateEntryView(kCustomerForm, nullptr, FALSE, FALSE), nullptr);
    EXPECT_EQ(plain.CreateListView(9302, nullptr, FALSE, FALSE), nullptr);
}

TEST_F(BaseView, TriggersAreKeptOncePerIdAndOpenTheirViews) {
    Grant(DBRIGHT_ALL);
    CLauncher launcher(&m_frame);
    EXPECT_FALSE(launcher.CreateTriggers(m_form, kCustomers, FALSE, FALSE));
    EXPECT_FALSE(launcher.CreateTriggers(nullptr, kCustomers, TRUE, TRUE));
    ASSERT_TRUE(launcher.CreateTriggers(m_form, kCustomers, TRUE, TRUE));
    ASSERT_TRUE(launcher.CreateTriggers(m_list, kCustomers, FALSE, TRUE));  // 5002 twice: kept once
    ASSERT_NE(launcher.FindCommandTrigger(5001), nullptr);
    ASSERT_NE(launcher.FindCommandTrigger(5002), nullptr);
    ASSERT_NE(launcher.FindButtonTrigger(1004), nullptr);
    EXPECT_FALSE(launcher.AddCommandTrigger(nullptr));
    EXPECT_FALSE(launcher.RemoveButtonTrigger(7777));

    // the menu command of the list opens the list; an open list that takes it over keeps it
    m_app.factory.made.clear();
    EXPECT_TRUE(launcher.OnViewCommand(5002, 0));
    ASSERT_EQ(m_app.factory.made.size(), 1u);
    auto* list = dynamic_cast<CTestHost*>(m_frame.MDIGetActive());
    ASSERT_NE(list, nullptr);
    list->takeOverLists = true;
    EXPECT_FALSE(launcher.OnViewCommand(5002, 0));
    EXPECT_EQ(m_app.factory.made.size(), 1u);

    // the form's command is enabled only with the insert right; a click of its button opens it
    auto state = [&](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(launcher.OnViewCommandUI(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        return ui.m_bEnabled;
    };
    EXPECT_TRUE(state(5001));
    Grant(DBRIGHT_SELECT);
    EXPECT_FALSE(state(5001));
    EXPECT_TRUE(state(5002));
    Grant(DBRIGHT_ALL);
    HWND button = ::CreateWindowExW(0, L"Button", L"New", WS_CHILD | BS_PUSHBUTTON, 0, 0, 10, 10, m_frame.m_hWnd,
                                    reinterpret_cast<HMENU>(1004), nullptr, nullptr);
    EXPECT_TRUE(launcher.OnViewCommand(MAKEWPARAM(1004, BN_CLICKED), reinterpret_cast<LPARAM>(button)));
    EXPECT_EQ(m_app.factory.made.back().id, kCustomerForm);
    ::DestroyWindow(button);

    EXPECT_TRUE(launcher.RemoveCommandTrigger(0));
    EXPECT_TRUE(launcher.RemoveCommandTrigger(0));  // also when empty
    EXPECT_EQ(launcher.FindCommandTrigger(5001), nullptr);
    EXPECT_FALSE(launcher.RemoveCommandTrigger(5001));
    EXPECT_FALSE(launcher.OnViewCommand(5001, 0));
}

TEST_F(BaseView, ACloseRequestStopsAtTheFirstViewThatRefuses) {
    Grant(DBRIGHT_ALL);
    CLauncher launcher(&m_frame);
    CTestHost* older = Host(launcher.OpenListViewById(kCustomers, kCustomerList));
    CTestHost* refusing = Host(launcher.OpenEntryViewById(kCustomers, kCustomerForm, nullptr));
    CTestHost* newest = Host(launcher.OpenEntryViewById(kCustomers, kCustomerForm, nullptr));
    ASSERT_TRUE(older && refusing && newest);
    HWND olderWindow = older->m_hWnd, newestWindow = newest->m_hWnd;
    refusing->refuseClose = true;
    CDataMessage closeIfYouCan(DM_VIEW_CLOSE_IF_YOU_CAN);
    m_app.BroadcastToOpenObjects(closeIfYouCan);
    EXPECT_FALSE(closeIfYouCan.m_continue);
    EXPECT_FALSE(::IsWindow(newestWindow));  // asked first, closed
    EXPECT_TRUE(::IsWindow(refusing->m_hWnd));
    EXPECT_TRUE(::IsWindow(olderWindow));  // never asked
    EXPECT_EQ(m_frame.MDIGetActive(), refusing);  // the refusing view was brought forward
    refusing->refuseClose = false;
    CDataMessage closeNow(DM_VIEW_CLOSE_NOW);
    m_app.BroadcastToOpenObjects(closeNow);
    EXPECT_EQ(m_frame.MDIGetActive(), nullptr);
    EXPECT_EQ(m_app.factory.live, m_baseline);
}

// A view whose window resources cannot be reserved does not start, and says why.
TEST_F(BaseView, InitViewNeedsTheWindowResourcesAndMakesTheResizeManager) {
    class CSizedHost : public CTestHost {
    public:
        using CTestHost::CTestHost;
        void Reserve(int count) { m_resourceTestSize = count; }
    };
    auto* view = new CSizedHost(9302);
    ASSERT_TRUE(view->CreateHost(kCustomerList));
    EXPECT_TRUE(view->InitView());
    ASSERT_NE(view->GetResizeManager(), nullptr);
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    orv::MessageBoxSink::ScriptAnswers({IDOK});
    view->Reserve(-1);  // no reservation can hold that
    EXPECT_FALSE(view->InitView());
    const auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind(L"Not enough memory!\nSystem error:", 0), 0u);
    view->DestroyWindow();
}

TEST_F(BaseView, AViewsObjectsSettingsSectionAndReportCommands) {
    auto* view = new CTestHost(9301);
    EXPECT_EQ(view->GetRecordState(), PORECORD_NONE);
    int live = 0;
    auto* first = new CCountedRecord(&live);
    auto* second = new CCountedRecord(&live);
    EXPECT_EQ(view->AddObject(first), 0);
    EXPECT_EQ(view->AddObject(second), 1);
    EXPECT_FALSE(view->DeleteObject(5));
    EXPECT_EQ(view->GetObject(-1), nullptr);
    EXPECT_EQ(live, 2);
    EXPECT_TRUE(view->RemoveObject(1));
    EXPECT_EQ(view->GetObjectCount(), 1);
    view->SetDefinitionId(3025);
    CString section;
    ASSERT_TRUE(view->GetSettingsSection(section));
    EXPECT_EQ(section, CString(L"ALL_USERS\\Views\\V3025"));
    // the print command without a report goes on to the routing, which has nothing for it
    EXPECT_FALSE(view->OnViewCommand(ID_VIEW_PRINT, 0));
    EXPECT_EQ(view->SetTransferMode(2), 1);
    EXPECT_EQ(view->GetTransferMode(), 2);
    view->SetOwnsObjects(FALSE);
    delete view;  // no window yet: the object alone
    EXPECT_EQ(live, 2);  // not owned: both survive the view
    delete first;
    delete second;
    EXPECT_EQ(live, 0);
}

}  // namespace
