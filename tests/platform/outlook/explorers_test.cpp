// Explorers: several at once, each with its folder, selection and window; their events
// (BeforeFolderSwitch with Cancel, FolderSwitch, SelectionChange, Activate, Deactivate, Close),
// NewExplorer of the collection and the application's Quit reach advised sinks in order, and a
// failing sink does not keep an event from the others. Accounts and the current user.
#include "platform/outlook/event_sink.h"

namespace explorertest {
using namespace oltest;
using namespace orv::outlook;

std::wstring WindowClass(HWND w) {
    wchar_t buffer[64] = {};
    GetClassNameW(w, buffer, 64);
    return buffer;
}
std::wstring WindowText(HWND w) {
    wchar_t buffer[256] = {};
    GetWindowTextW(w, buffer, 256);
    return buffer;
}

Obj OpenOn(IDispatch* app, const Obj& folder) {
    IDispatch* e = nullptr;
    EXPECT_EQ(S_OK, test::OpenExplorer(app, folder.get(), &e));
    return Obj(e);
}

TEST_F(OutlookTest, SeveralExplorersKeepTheirFolderSelectionAndWindow) {
    Obj inbox = Folder(olFolderInbox), contacts = Folder(olFolderContacts);
    Obj mail = NewItem(inbox, olMailItem);
    ASSERT_EQ(S_OK, mail.call(L"Save"));
    Obj first = OpenOn(app.get(), inbox), second = OpenOn(app.get(), contacts);
    EXPECT_EQ(2, app.obj(L"Explorers").get(L"Count").value.lVal);
    EXPECT_EQ(inbox.text(L"EntryID"), first.obj(L"CurrentFolder").text(L"EntryID"));
    EXPECT_EQ(contacts.text(L"EntryID"), second.obj(L"CurrentFolder").text(L"EntryID"));
    ASSERT_EQ(S_OK, test::SelectItems(first.get(), {mail.get()}));
    EXPECT_EQ(1, first.obj(L"Selection").get(L"Count").value.lVal);
    EXPECT_EQ(0, second.obj(L"Selection").get(L"Count").value.lVal);

    HWND w1 = test::ExplorerWindow(first.get()), w2 = test::ExplorerWindow(second.get());
    ASSERT_TRUE(IsWindow(w1) && IsWindow(w2));
    EXPECT_NE(w1, w2);
    EXPECT_EQ(L"rctrl_renwnd32", WindowClass(w1));
    EXPECT_EQ(contacts.text(L"Name"), WindowText(w2));

    // ActiveWindow and ActiveExplorer follow activation and closing.
    EXPECT_EQ(second.get(), app.obj(L"ActiveWindow").get());
    ASSERT_EQ(S_OK, test::ActivateExplorer(first.get()));
    EXPECT_EQ(first.get(), app.obj(L"ActiveWindow").get());
    EXPECT_EQ(first.get(), app.obj(L"ActiveExplorer").get());
    ASSERT_EQ(S_OK, test::CloseExplorer(first.get()));
    EXPECT_FALSE(IsWindow(w1));
    EXPECT_EQ(second.get(), app.obj(L"ActiveWindow").get());
    ASSERT_EQ(S_OK, test::CloseExplorer(second.get()));
    EXPECT_EQ(VT_DISPATCH, app.get(L"ActiveExplorer").value.vt);
    EXPECT_EQ(nullptr, app.get(L"ActiveExplorer").obj());
    EXPECT_EQ(0, app.obj(L"Explorers").get(L"Count").value.lVal);
}

TEST_F(OutlookTest, AFolderSwitchAsksBeforeAndIsCancelledBySink) {
    struct Case {
        EventSink::Mode mode;
        bool switched;
        std::vector<std::wstring> events;
    };
    const Case cases[] = {
        {EventSink::Mode::Answer, true, {L"e:BeforeFolderSwitch", L"e:FolderSwitch", L"e:SelectionChange"}},
        {EventSink::Mode::Cancel, false, {L"e:BeforeFolderSwitch"}},
    };
    Obj inbox = Folder(olFolderInbox), tasks = Folder(olFolderTasks);
    for (const Case& c : cases) {
        Obj e = OpenOn(app.get(), inbox);
        std::vector<std::wstring> log;
        AdviseSink(e.get(), DIID_ExplorerEvents, L"e", &log, c.mode);
        EXPECT_EQ(c.switched ? S_OK : S_FALSE, test::SwitchFolder(e.get(), tasks.get()));
        EXPECT_EQ(c.events, log);
        EXPECT_EQ((c.switched ? tasks : inbox).text(L"EntryID"), e.obj(L"CurrentFolder").text(L"EntryID"));
        ASSERT_EQ(S_OK, test::CloseExplorer(e.get()));
    }
    // Putting CurrentFolder switches the same way.
    Obj e = OpenOn(app.get(), inbox);
    ASSERT_EQ(S_OK, e.put(L"CurrentFolder", _variant_t(static_cast<IDispatch*>(tasks.get()))));
    EXPECT_EQ(tasks.text(L"EntryID"), e.obj(L"CurrentFolder").text(L"EntryID"));
}

TEST_F(OutlookTest, ExplorerEventsAndQuitReachSinksInOrder) {
    std::vector<std::wstring> log;
    Obj explorers = app.obj(L"Explorers");
    AdviseSink(app.get(), DIID_ApplicationEvents, L"app", &log);
    AdviseSink(explorers.get(), DIID_ExplorersEvents, L"all", &log);
    Obj first = OpenOn(app.get(), Folder(olFolderInbox));
    AdviseSink(first.get(), DIID_ExplorerEvents, L"1", &log);
    Obj second = OpenOn(app.get(), Folder(olFolderCalendar));
    AdviseSink(second.get(), DIID_ExplorerEvents, L"2", &log);
    ASSERT_EQ(S_OK, test::ActivateExplorer(first.get()));
    ASSERT_EQ(S_OK, test::RaiseStartup(app.get()));
    ASSERT_EQ(S_OK, app.call(L"Quit"));
    const std::vector<std::wstring> expected = {
        L"all:NewExplorer", L"all:NewExplorer", L"1:Deactivate", L"2:Deactivate", L"1:Activate",
        L"app:Startup",     L"2:Close",         L"1:Close",      L"app:Quit"};
    EXPECT_EQ(expected, log);
    EXPECT_EQ(0, explorers.get(L"Count").value.lVal);

    // A fast quit sends only the Quit event.
    Obj third = OpenOn(app.get(), Folder(olFolderInbox));
    AdviseSink(third.get(), DIID_ExplorerEvents, L"3", &log);
    log.clear();
    ASSERT_EQ(S_OK, test::RaiseQuit(app.get(), true));
    EXPECT_EQ(std::vector<std::wstring>{L"app:Quit"}, log);
}

TEST_F(OutlookTest, AFailingOrThrowingSinkDoesNotKeepTheEventFromTheOthers) {
    std::vector<std::wstring> log;
    Obj e = OpenOn(app.get(), Folder(olFolderInbox));
    AdviseSink(e.get(), DIID_ExplorerEvents, L"fails", &log, EventSink::Mode::Fail);
    AdviseSink(e.get(), DIID_ExplorerEvents, L"throws", &log, EventSink::Mode::Throw);
    DWORD cookie = AdviseSink(e.get(), DIID_ExplorerEvents, L"ok", &log);
    ASSERT_EQ(S_OK, test::SelectItems(e.get(), {}));
    EXPECT_EQ((std::vector<std::wstring>{L"fails:SelectionChange", L"throws:SelectionChange", L"ok:SelectionChange"}), log);
    std::vector<std::wstring> faults = test::TakeSinkFaults(app.get());
    ASSERT_EQ(2u, faults.size());
    EXPECT_NE(std::wstring::npos, faults[0].find(L"SelectionChange failed with 0x80004005"));
    EXPECT_NE(std::wstring::npos, faults[1].find(L"threw"));
    EXPECT_TRUE(test::TakeSinkFaults(app.get()).empty());

    // Unadvised, a sink hears nothing more.
    IConnectionPointContainer* cpc = nullptr;
    ASSERT_EQ(S_OK, e.get()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)));
    IConnectionPoint* cp = nullptr;
    ASSERT_EQ(S_OK, cpc->FindConnectionPoint(DIID_ExplorerEvents, &cp));
    IConnectionPoint* none = nullptr;
    EXPECT_EQ(CONNECT_E_NOCONNECTION, cpc->FindConnectionPoint(DIID_ApplicationEvents, &none));
    ASSERT_EQ(S_OK, cp->Unadvise(cookie));
    EXPECT_EQ(CONNECT_E_NOCONNECTION, cp->Unadvise(cookie));
    cp->Release();
    cpc->Release();
    log.clear();
    ASSERT_EQ(S_OK, test::SelectItems(e.get(), {}));
    EXPECT_EQ((std::vector<std::wstring>{L"fails:SelectionChange", L"throws:SelectionChange"}), log);
}

TEST_F(OutlookTest, AccountsAndTheCurrentUserReadBack) {
    const std::vector<test::AccountInfo> accounts = {
        {L"jdoe", L"John Doe", L"john.doe@example.com"},
        {L"sales", L"Sales", L"sales@example.com"},
        {L"", L"Archive", L""},
    };
    ASSERT_EQ(S_OK, test::SetAccounts(app.get(), accounts));
    ASSERT_EQ(S_OK, test::SetCurrentUser(app.get(), L"John Doe"));
    Obj list = ns.obj(L"Accounts");
    ASSERT_EQ(3, list.get(L"Count").value.lVal);
    for (size_t i = 0; i < accounts.size(); ++i) {
        Obj a = list.obj(L"Item", {static_cast<LONG>(i + 1)});
        EXPECT_EQ(accounts[i].userName, a.text(L"UserName"));
        EXPECT_EQ(accounts[i].displayName, a.text(L"DisplayName"));
        EXPECT_EQ(accounts[i].smtpAddress, a.text(L"SmtpAddress"));
    }
    EXPECT_EQ(L"John Doe", ns.obj(L"CurrentUser").text(L"Name"));
}

}  // namespace explorertest
