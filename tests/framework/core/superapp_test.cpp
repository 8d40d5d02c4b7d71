// The application object as the module's hub: connections, prototypes, open objects and
// their data messages, and the cached regional settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "framework/controls/visual.h"
#include "framework/core/ovapp.h"
#include "framework/core/regional.h"
#include "framework/core/utilities.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "registry/winini.h"
#include "win/keystate.h"

namespace {

// A prototype that counts its deletion.
class TestPrototype : public CSuperPersistentObject {
public:
    TestPrototype(WORD id, const wchar_t* table, int* deletions = nullptr) : m_deletions(deletions) {
        SetDefinitionId(id);
        SetRawTableName(table);
    }
    ~TestPrototype() override {
        if (m_deletions) ++*m_deletions;
    }
    BOOL ReleaseSQLObject() override {
        ++m_releases;
        return TRUE;
    }
    int m_releases = 0;

private:
    int* m_deletions;
};

// An open object with a window of its own (a made-up pointer: it is only compared) that
// records what it receives and may end the broadcast.
class Receiver : public CVisual {
public:
    Receiver(std::vector<std::string>& log, const char* name, bool stops = false)
        : m_log(log), m_name(name), m_stops(stops), m_window(reinterpret_cast<CWnd*>(this)) {}
    CWnd* GetWnd() override { return m_window; }
    BOOL OnDataMessage(CDataMessage* message) override {
        m_log.push_back(m_name);
        if (m_stops) message->m_continue = FALSE;
        return TRUE;
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_stops;
    CWnd* m_window;
};

class SuperAppTest : public ::testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<COVApp>(L"CoreTest"); }
    void TearDown() override {
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        orv::ResetRegionalSettings();
    }
    std::unique_ptr<COVApp> m_app;
};

TEST_F(SuperAppTest, IsTheModulesApplicationWhileItLives) {
    EXPECT_EQ(GetSuperApp(), m_app.get());
    EXPECT_EQ(m_app->ExtraHook(), 0);
    EXPECT_EQ(m_app->GetAppOption(), 1);
    EXPECT_EQ(m_app->ReservedHook(), 0);
    EXPECT_EQ(m_app->GetBreakQuestionId(), 0u);
    EXPECT_EQ(m_app->GetAppName(), CString(L"CoreTest"));
    EXPECT_TRUE(m_app->IsShiftKeyUp());
    orv::SetKeyStateForTest(VK_SHIFT, true);
    EXPECT_FALSE(m_app->IsShiftKeyUp());
    orv::SetKeyStateForTest(VK_SHIFT, false);
    EXPECT_FALSE(m_app->IsActiveChildMaximized());
    EXPECT_TRUE(m_app->GetReportDirectory().IsEmpty());
    CObjectFactory* factory = m_app->GetObjectFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(m_app->GetObjectFactory(), factory);
    m_app->ExitInstance();
    m_app.reset();
    EXPECT_EQ(GetSuperApp(), nullptr);
}

TEST_F(SuperAppTest, PrototypeOfAnIdIsRegisteredOnce) {
    int deletions = 0;
    auto* first = new TestPrototype(12, L"Orders", &deletions);
    TestPrototype second(12, L"Orders");
    EXPECT_FALSE(m_app->RegisterPrototype(nullptr));
    EXPECT_TRUE(m_app->RegisterPrototype(first));
    EXPECT_FALSE(m_app->RegisterPrototype(&second));
    // The second object is neither registered nor deletable through the application.
    EXPECT_FALSE(m_app->DeletePrototype(&second));
    EXPECT_EQ(m_app->FindObjectByTable(L"ORDERS", nullptr), first);
    EXPECT_EQ(deletions, 0);

    EXPECT_TRUE(m_app->UnregisterPrototype(first));
    EXPECT_FALSE(m_app->UnregisterPrototype(first));
    EXPECT_FALSE(m_app->DeletePrototypeById(12));
    EXPECT_EQ(m_app->FindObjectByTable(L"Orders", nullptr), nullptr);
    EXPECT_TRUE(m_app->RegisterPrototype(first));
    EXPECT_TRUE(m_app->DeletePrototypeById(12));
    EXPECT_EQ(deletions, 1);
}

TEST_F(SuperAppTest, ExitInstanceDeletesEveryPrototype) {
    int deletions = 0;
    for (WORD id = 1; id <= 5; ++id) ASSERT_TRUE(m_app->RegisterPrototype(new TestPrototype(id, L"T", &deletions)));
    EXPECT_EQ(m_app->ExitInstance(), 0);
    EXPECT_EQ(deletions, 5);
    EXPECT_EQ(m_app->FindObjectByTable(L"T", nullptr), nullptr);
}

TEST_F(SuperAppTest, FindObjectByTableComparesConnectionNamesIgnoringCase) {
    auto* orders = new TestPrototype(1, L"Orders");
    auto* remote = new TestPrototype(2, L"Clients");
    remote->SetConnectionName(L"Remote");
    ASSERT_TRUE(m_app->RegisterPrototype(orders));
    ASSERT_TRUE(m_app->RegisterPrototype(remote));
    EXPECT_EQ(m_app->FindObjectByTable(L"clients", L"REMOTE"), remote);
    EXPECT_EQ(m_app->FindObjectByTable(L"clients", L"D_CONNECT"), nullptr);
    EXPECT_EQ(m_app->FindObjectByTable(L"orders", L"d_connect"), orders);
    EXPECT_EQ(m_app->FindObjectByTable(L"Missing", nullptr), nullptr);
}

TEST_F(SuperAppTest, ConnectionsByNameWithTheDefaultConnection) {
    auto* main = new CODBCObject();
    auto* other = new CODBCObject();
    auto* refused = new CODBCObject();
    EXPECT_FALSE(m_app->RegisterConnection(L"", main));
    EXPECT_FALSE(m_app->RegisterConnection(nullptr, main));
    EXPECT_FALSE(m_app->RegisterConnection(L"X", nullptr));
    ASSERT_TRUE(m_app->RegisterConnection(L"D_CONNECT", main));
    EXPECT_FALSE(m_app->RegisterConnection(L"D_CONNECT", refused));
    delete refused;
    ASSERT_TRUE(m_app->RegisterConnection(L"d_connect", other));

    EXPECT_EQ(m_app->FindConnection(nullptr), main);
    EXPECT_EQ(m_app->FindConnection(L"D_CONNECT"), main);
    EXPECT_EQ(m_app->FindConnection(L"d_connect"), other);
    EXPECT_EQ(m_app->FindConnection(L""), nullptr);

    CString user;
    EXPECT_TRUE(m_app->GetConnectionUserName(user));
    EXPECT_EQ(user, CString(L"ALL_USERS"));

    // A prototype on the removed connection gives up its copy of it first.
    auto* prototype = new TestPrototype(3, L"Orders");
    prototype->SetConnectionName(L"d_connect");
    prototype->m_releases = 0;
    ASSERT_TRUE(m_app->RegisterPrototype(prototype));
    EXPECT_TRUE(m_app->RemoveConnection(L"d_connect"));
    EXPECT_EQ(prototype->m_releases, 1);
    EXPECT_FALSE(m_app->RemoveConnection(L"d_connect"));
    EXPECT_EQ(m_app->FindConnection(L"d_connect"), nullptr);
    EXPECT_EQ(m_app->FindConnection(nullptr), main);
    EXPECT_TRUE(m_app->RemoveConnection(nullptr));
    EXPECT_EQ(m_app->FindConnection(nullptr), nullptr);
}

TEST_F(SuperAppTest, RemoveOpenObjectTakesTheLaterOfTwoEntries) {
    std::vector<std::string> log;
    Receiver a(log, "a"), b(log, "b");
    EXPECT_TRUE(m_app->AddOpenObject(&a));
    EXPECT_TRUE(m_app->AddOpenObject(&b));
    EXPECT_TRUE(m_app->AddOpenObject(&a));
    EXPECT_TRUE(m_app->RemoveOpenObject(&a));
    ASSERT_EQ(m_app->GetOpenObjectCount(), 2);
    EXPECT_EQ(m_app->GetOpenObject(0), &a);
    EXPECT_EQ(m_app->GetOpenObject(1), &b);
    EXPECT_TRUE(m_app->RemoveOpenObject(&a));
    EXPECT_FALSE(m_app->RemoveOpenObject(&a));
    EXPECT_EQ(m_app->GetOpenObjectCount(), 1);
}

TEST_F(SuperAppTest, BroadcastRunsFromTheLastAddedAndStopsWhenAReceiverSaysSo) {
    std::vector<std::string> log;
    Receiver first(log, "first"), stopper(log, "stopper", true), last(log, "last");
    m_app->AddOpenObject(&first);
    m_app->AddOpenObject(&stopper);
    m_app->AddOpenObject(&last);
    CDataMessage message(7, nullptr, 1, 2);
    EXPECT_TRUE(m_app->BroadcastToOpenObjects(message));
    EXPECT_EQ(log, (std::vector<std::string>{"last", "stopper"}));
    EXPECT_FALSE(message.m_continue);
}

TEST_F(SuperAppTest, BroadcastNeverReachesItsSender) {
    std::vector<std::string> log;
    Receiver first(log, "first"), sender(log, "sender"), last(log, "last");
    m_app->AddOpenObject(&first);
    m_app->AddOpenObject(&sender);
    m_app->AddOpenObject(&last);
    CMapWordToString record;
    record.SetAt(4, L"value");
    CDataMessage message(9, &record);
    EXPECT_TRUE(sender.SendDataMessage(&message));
    EXPECT_EQ(message.m_sender, sender.GetWindow());
    EXPECT_EQ(log, (std::vector<std::string>{"last", "first"}));
    CString value;
    EXPECT_TRUE(message.m_values.Lookup(4, value));
    EXPECT_EQ(value, CString(L"value"));
}

TEST_F(SuperAppTest, BroadcastSkipsObjectsThatAReceiverClosed) {
    std::vector<std::string> log;
    // The last receiver closes itself and the object before it when it gets the message.
    class Closer : public Receiver {
    public:
        Closer(std::vector<std::string>& log, CSuperApp& app) : Receiver(log, "closer"), m_app(app) {}
        BOOL OnDataMessage(CDataMessage* message) override {
            Receiver::OnDataMessage(message);
            m_app.RemoveOpenObject(m_app.GetOpenObject(1));
            m_app.RemoveOpenObject(this);
            return TRUE;
        }
        CSuperApp& m_app;
    };
    Receiver a(log, "a"), b(log, "b");
    Closer closer(log, *m_app);
    m_app->AddOpenObject(&a);
    m_app->AddOpenObject(&b);
    m_app->AddOpenObject(&closer);
    CDataMessage message(1, nullptr);
    m_app->BroadcastToOpenObjects(message);
    EXPECT_EQ(log, (std::vector<std::string>{"closer", "a"}));
}

TEST_F(SuperAppTest, BroadcastReachesEachOpenObjectOnceWhateverAReceiverCloses) {
    // The receiver added last closes an object added before it, or opens a new one.
    class Changer : public Receiver {
    public:
        Changer(std::vector<std::string>& log, CSuperApp& app, CVisual* close, CVisual* open)
            : Receiver(log, "changer"), m_app(app), m_close(close), m_open(open) {}
        BOOL OnDataMessage(CDataMessage* message) override {
            Receiver::OnDataMessage(message);
            if (m_close) m_app.RemoveOpenObject(m_close);
            if (m_open) m_app.AddOpenObject(m_open);
            return TRUE;
        }
        CSuperApp& m_app;
        CVisual* m_close;
        CVisual* m_open;
    };
    std::vector<std::string> log;
    Receiver a(log, "a"), b(log, "b"), c(log, "c"), added(log, "added");
    {
        Changer changer(log, *m_app, &b, nullptr);
        for (CVisual* object : std::initializer_list<CVisual*>{&a, &b, &c, &changer}) m_app->AddOpenObject(object);
        CDataMessage message(1, nullptr);
        m_app->BroadcastToOpenObjects(message);
        EXPECT_EQ(log, (std::vector<std::string>{"changer", "c", "a"}));
        m_app->RemoveOpenObject(&changer);
    }
    {
        // An object opened during the broadcast does not get the message.
        log.clear();
        Changer changer(log, *m_app, nullptr, &added);
        m_app->AddOpenObject(&changer);
        CDataMessage message(2, nullptr);
        m_app->BroadcastToOpenObjects(message);
        EXPECT_EQ(log, (std::vector<std::string>{"changer", "c", "a"}));
        EXPECT_EQ(m_app->GetOpenObject(m_app->GetOpenObjectCount() - 1), &added);
        m_app->RemoveOpenObject(&changer);
    }
}

TEST_F(SuperAppTest, DecimalSeparatorIsTheFirstCharacterAndCachedUntilRefreshed) {
    struct Case {
        const wchar_t* setting;  // nullptr: not set, the platform's en-US default
        const wchar_t* expected;
    };
    const Case cases[] = {{L".", L"."}, {L",.", L","}, {L"#x", L"#"}, {L"", L","}, {nullptr, L"."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.setting ? CStringA(c.setting).GetString() : "(not set)"));
        orv::SetRegionalSetting(L"sDecimal", c.setting);
        m_app->RefreshDecimalSeparator();
        EXPECT_EQ(m_app->GetDecimalSeparatorSetting(), CString(c.expected));
        EXPECT_EQ(GetDecimalSeparatorSetting(), CString(c.expected));
        EXPECT_EQ(GetDecimalSeparator(), c.expected[0]);
    }
    // The application keeps its value until it is told to read the setting again; the free
    // function reads the setting itself.
    orv::SetRegionalSetting(L"sDecimal", L";");
    EXPECT_EQ(GetDecimalSeparatorSetting(), CString(L"."));
    EXPECT_EQ(GetDecimalSeparator(), L';');
    m_app->RefreshDecimalSeparator();
    EXPECT_EQ(GetDecimalSeparatorSetting(), CString(L";"));
}

TEST_F(SuperAppTest, MasksAreCachedUntilRefreshed) {
    orv::SetRegionalSetting(L"sShortDate", L"yyyy-MM-dd");
    orv::SetRegionalSetting(L"iTime", L"1");
    m_app->RefreshDateMask();
    m_app->RefreshTimeMask();
    m_app->RefreshDateTimeMask();
    EXPECT_EQ(GetDateMaskSetting(), CString(L"YYYY-MM-DD"));
    EXPECT_EQ(GetTimeMaskSetting(), CString(L"HH:MM:SS"));
    EXPECT_EQ(GetDateTimeMaskSetting(), CString(L"YYYY-MM-DD HH:NN:SS"));
    orv::SetRegionalSetting(L"sShortDate", L"d.M.yy");
    EXPECT_EQ(GetDateMaskSetting(), CString(L"YYYY-MM-DD"));
    m_app->RefreshDateMask();
    EXPECT_EQ(GetDateMaskSetting(), CString(L"D.M.YYYY"));
}

TEST(StatusProgress, PercentageOfPositionAndMaximum) {
    struct Case {
        int position, maximum, percent;
    };
    const Case cases[] = {{3, 7, 42}, {7, 7, 100}, {0, 7, 0}, {1, 3, 33}, {2, 3, 66}, {0, 0, 100}, {5, 0, 0}, {5, -1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(StatusProgressPercentage(c.position, c.maximum), c.percent) << c.position << "/" << c.maximum;
    }
    EXPECT_EQ(StatusProgressText(L"Loading:", 3, 7), CString(L"Loading: 42%"));
    EXPECT_FALSE(SetStatusBarText(L"no frame window"));
}

// The framework's start with a scripted login answer; records the login requests.
class LoginApp : public COVApp {
public:
    explicit LoginApp(BOOL confirm) : COVApp(L"LoginTest"), m_confirm(confirm) {}
    BOOL ShowLoginDialog(LPCTSTR connectionName) override {
        m_logins.push_back(CStringA(connectionName).GetString());
        return m_confirm;
    }
    BOOL InitInstanceHook() override {
        ++m_hooks;
        return TRUE;
    }
    BOOL m_confirm;
    std::vector<std::string> m_logins;
    int m_hooks = 0;
};

TEST(SuperAppStart, RegistersTheDefaultConnectionAndAsksForTheLogin) {
    {
        LoginApp app(TRUE);
        EXPECT_TRUE(app.InitInstance());
        EXPECT_EQ(app.m_logins, (std::vector<std::string>{"D_CONNECT"}));
        EXPECT_EQ(app.m_hooks, 1);
        CSQLObject* connection = app.FindConnection(nullptr);
        ASSERT_NE(connection, nullptr);
        EXPECT_NE(dynamic_cast<CODBCObject*>(connection), nullptr);
        app.ExitInstance();
        EXPECT_EQ(app.FindConnection(nullptr), nullptr);
    }
    {
        // A refused login fails the start; the connection stays registered until the end.
        LoginApp app(FALSE);
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.m_hooks, 0);
        EXPECT_NE(app.FindConnection(L"D_CONNECT"), nullptr);
        app.ExitInstance();
    }
    {
        // The default name already in use: no login at all.
        LoginApp app(TRUE);
        ASSERT_TRUE(app.RegisterConnection(L"D_CONNECT", new CODBCObject()));
        CSQLObject* registered = app.FindConnection(nullptr);
        EXPECT_FALSE(app.InitInstance());
        EXPECT_TRUE(app.m_logins.empty());
        EXPECT_EQ(app.FindConnection(nullptr), registered);
        app.ExitInstance();
    }
    {
        // The framework's own login dialog needs template 3028, which this program's
        // resources lack: nothing is shown and the login is not confirmed.
        COVApp app(L"NoDialog");
        EXPECT_FALSE(app.ShowLoginDialog(L"D_CONNECT"));
        EXPECT_FALSE(app.InitInstance());
        app.ExitInstance();
    }
}

}  // namespace
