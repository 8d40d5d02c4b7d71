// The ribbon: the add-in's document for the explorer ribbon is shown (tab, groups, split
// button, menu, buttons, check box); onLoad, loadImage and the state callbacks are asked when
// first shown and again only for invalidated controls; clicks and checks reach onAction with
// an IRibbonControl; disabled or hidden controls refuse clicks; malformed documents are
// refused, naming the add-in, line, column and reason, and the host goes on without them.
#include "platform/host/host_fixture.h"

namespace hosttest {

// The system's kind of document, with the callback names of the test add-in.
const wchar_t kRibbonOfTheSystemKind[] =
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    L"<customUI xmlns=\"http://schemas.microsoft.com/office/2009/07/customui\" loadImage=\"Image\" onLoad=\"Loaded\">\n"
    L" <ribbon><tabs><tab id=\"Main\" label=\"Main\">\n"
    L"  <group id=\"Setup\" label=\"Setup\" autoScale=\"true\">\n"
    L"   <splitButton id=\"split\" size=\"large\">\n"
    L"    <button id=\"ID33002\" label=\"Configuration\" image=\"ID259\" screentip=\"Configure\" onAction=\"Clicked\"/>\n"
    L"    <menu id=\"menu\" label=\"More\">\n"
    L"     <checkBox id=\"Showprogress\" label=\"Show progress\" getPressed=\"Pressed\" onAction=\"Checked\"/>\n"
    L"     <button id=\"ID33020\" label=\"Help\" imageMso=\"Help\" onAction=\"Clicked\"/>\n"
    L"    </menu>\n"
    L"   </splitButton>\n"
    L"  </group>\n"
    L"  <group id=\"Sync\" label=\"Synchronize\" autoScale=\"true\">\n"
    L"   <button id=\"ID33014\" label=\"Load all\" image=\"ID253\" size=\"large\" getEnabled=\"Enabled\" onAction=\"Clicked\"/>\n"
    L"   <button id=\"ID33010\" label=\"Load item\" image=\"ID252\" size=\"large\" getEnabled=\"Enabled\" onAction=\"Clicked\"/>\n"
    L"  </group>\n"
    L"  <group id=\"Extra\" label=\"Extra\" getVisible=\"Visible\">\n"
    L"   <button id=\"ID33024\" label=\"Mailing\" image=\"ID256\" getEnabled=\"Enabled\" onAction=\"Clicked\"/>\n"
    L"  </group>\n"
    L" </tab></tabs></ribbon>\n"
    L"</customUI>\n";

TEST_F(HostTest, TheRibbonIsLoadedAndShownWithItsCallbacksAsked) {
    AddinScript& addin = Register(L"Test.Ribbon", 3);
    addin.ribbon = kRibbonOfTheSystemKind;
    ASSERT_EQ(S_OK, Host().Start());
    ASSERT_TRUE(Host().HasRibbon(L"Test.Ribbon"));
    EXPECT_TRUE(Host().TakeReports().empty());
    const std::vector<std::wstring> expected = {
        L"Test.Ribbon: OnConnection 1 app",      L"Test.Ribbon: GetCustomUI Microsoft.Outlook.Explorer",
        L"Test.Ribbon: onLoad",                  L"Test.Ribbon: loadImage ID259",
        L"Test.Ribbon: getPressed Showprogress", L"Test.Ribbon: getEnabled ID33014",
        L"Test.Ribbon: loadImage ID253",         L"Test.Ribbon: getEnabled ID33010",
        L"Test.Ribbon: loadImage ID252",         L"Test.Ribbon: getVisible Extra",
        L"Test.Ribbon: getEnabled ID33024",      L"Test.Ribbon: loadImage ID256",
        L"Test.Ribbon: OnStartupComplete"};
    EXPECT_EQ(expected, log);
    orv::host::RibbonControlState state;
    ASSERT_EQ(S_OK, Host().GetControlState(L"Test.Ribbon", L"ID33014", state));
    EXPECT_TRUE(state.asked && state.enabled && state.visible && state.picture);

    // Invalidating one control asks that control again, and only it.
    log.clear();
    ASSERT_NE(nullptr, addin.ui);
    _bstr_t id(L"ID33014");
    ASSERT_EQ(S_OK, addin.ui->InvalidateControl(id));
    EXPECT_EQ(E_INVALIDARG, addin.ui->InvalidateControl(_bstr_t(L"NoSuchControl")));
    EXPECT_EQ(std::vector<std::wstring>{L"ID33014"}, Host().TakeInvalidated(L"Test.Ribbon"));
    ASSERT_EQ(S_OK, Host().ShowRibbon());
    EXPECT_EQ((std::vector<std::wstring>{L"Test.Ribbon: getEnabled ID33014", L"Test.Ribbon: loadImage ID253"}), log);
    log.clear();
    ASSERT_EQ(S_OK, Host().ShowRibbon());
    EXPECT_TRUE(log.empty());
    // Invalidate asks them all again.
    ASSERT_EQ(S_OK, addin.ui->Invalidate());
    EXPECT_EQ(12u, Host().TakeInvalidated(L"Test.Ribbon").size());
    ASSERT_EQ(S_OK, Host().ShowRibbon());
    EXPECT_EQ(9u, log.size());

    // Without the ribbon's version nothing is asked for.
    host.reset();
    log.clear();
    ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(app.get(), L"12.0.0.0"));
    ASSERT_EQ(S_OK, Host().Start());
    EXPECT_FALSE(Host().HasRibbon(L"Test.Ribbon"));
    EXPECT_EQ((std::vector<std::wstring>{L"Test.Ribbon: OnConnection 1 app", L"Test.Ribbon: OnStartupComplete"}), log);
}

TEST_F(HostTest, ClicksAndChecksReachOnActionUnlessTheControlIsDisabledOrHidden) {
    AddinScript& addin = Register(L"Test.Ribbon", 3);
    addin.ribbon = kRibbonOfTheSystemKind;
    addin.enabled[L"ID33010"] = false;
    addin.visible[L"Extra"] = false;
    ASSERT_EQ(S_OK, Host().Start());
    log.clear();
    EXPECT_EQ(S_OK, Host().Click(L"Test.Ribbon", L"ID33014"));
    EXPECT_EQ(S_OK, Host().Click(L"Test.Ribbon", L"ID33020"));
    EXPECT_EQ(S_OK, Host().Check(L"Test.Ribbon", L"Showprogress", true));
    EXPECT_EQ(S_OK, Host().Check(L"Test.Ribbon", L"Showprogress", false));
    EXPECT_EQ(E_ACCESSDENIED, Host().Click(L"Test.Ribbon", L"ID33010"));  // disabled
    EXPECT_EQ(E_ACCESSDENIED, Host().Click(L"Test.Ribbon", L"ID33024"));  // in a hidden group
    EXPECT_EQ(E_INVALIDARG, Host().Click(L"Test.Ribbon", L"NoSuchControl"));
    EXPECT_EQ(E_INVALIDARG, Host().Click(L"Test.Ribbon", L"Showprogress"));  // a check box is checked
    const std::vector<std::wstring> expected = {
        L"Test.Ribbon: onAction ID33014", L"Test.Ribbon: onAction ID33020",
        L"Test.Ribbon: onAction Showprogress checked", L"Test.Ribbon: onAction Showprogress unchecked"};
    EXPECT_EQ(expected, log);

    // Enabled again once the add-in invalidates it and the ribbon asks again.
    addin.enabled[L"ID33010"] = true;
    ASSERT_EQ(S_OK, addin.ui->InvalidateControl(_bstr_t(L"ID33010")));
    log.clear();
    EXPECT_EQ(S_OK, Host().Click(L"Test.Ribbon", L"ID33010"));
    EXPECT_EQ((std::vector<std::wstring>{L"Test.Ribbon: getEnabled ID33010", L"Test.Ribbon: loadImage ID252",
                                         L"Test.Ribbon: onAction ID33010"}),
              log);
}

TEST_F(HostTest, MalformedRibbonDocumentsAreRefusedAndTheHostGoesOn) {
    const std::wstring head = L"<customUI xmlns=\"http://schemas.microsoft.com/office/2009/07/customui\">\n";
    struct Case {
        std::wstring xml;
        std::size_t line, column;
        std::wstring reason;
    };
    const Case cases[] = {
        {head + L"<ribbon><tabs><tab id=\"a\">\n</tabs></ribbon></customUI>", 3, 3, L"mismatched tag"},
        {head + L"<ribbon>&custom;</ribbon></customUI>", 2, 9, L"undefined entity"},
        {head + L"<ribbon><tabs><tab id=\"a\"><gallery id=\"g\"/></tab></tabs></ribbon></customUI>", 2, 27,
         L"Unknown element gallery"},
        {head + L"<ribbon><tabs><tab id=\"a\">\n<group id=\"a\"/></tab></tabs></ribbon></customUI>", 3, 1,
         L"The id \"a\" is repeated"},
        {L"<?xml version=\"1.0\"?><!DOCTYPE customUI [<!ENTITY e \"x\">]>" + head + L"</customUI>", 1, 41,
         L"Document type declarations are not accepted"},
        {L"<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\"/>", 1, 1,
         L"The document is not of the 2009/07 custom UI namespace"},
        {head + L"<ribbon><tabs><tab id=\"a\"><group id=\"b\"><button id=\"c\" onClick=\"x\"/></group></tab></tabs></ribbon></customUI>",
         2, 41, L"Unknown attribute onClick of button"},
        {head + L"<ribbon><tabs><group id=\"b\"/></tabs></ribbon></customUI>", 2, 15,
         L"Element group is not allowed in tabs"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        orv::host::RibbonDocument doc;
        orv::host::RibbonError error;
        SCOPED_TRACE(i);
        EXPECT_FALSE(orv::host::ReadRibbonDocument(cases[i].xml, doc, error));
        EXPECT_EQ(cases[i].line, error.line);
        EXPECT_EQ(cases[i].column, error.column);
        EXPECT_NE(std::wstring::npos, error.reason.find(cases[i].reason)) << std::string(error.reason.begin(), error.reason.end());
        Register(L"Test.Bad" + std::to_wstring(i), 3).ribbon = cases[i].xml;
    }
    AddinScript& good = Register(L"Test.Good", 3);
    good.ribbon = kRibbonOfTheSystemKind;
    ASSERT_EQ(S_OK, Host().Start());
    EXPECT_EQ(std::size(cases) + 1, Host().Connected().size());
    EXPECT_TRUE(Host().HasRibbon(L"Test.Good"));
    std::vector<std::wstring> reports = Host().TakeReports();
    ASSERT_EQ(std::size(cases), reports.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_FALSE(Host().HasRibbon(L"Test.Bad" + std::to_wstring(i)));
        const std::wstring where = L"The ribbon of the add-in Test.Bad" + std::to_wstring(i) + L" is refused: line " +
                                   std::to_wstring(cases[i].line) + L", column " + std::to_wstring(cases[i].column) + L": ";
        EXPECT_EQ(0u, reports[i].find(where)) << std::string(reports[i].begin(), reports[i].end());
    }
}

TEST_F(HostTest, AFailingOrThrowingCallbackIsReportedAndTheOthersStillRun) {
    AddinScript& addin = Register(L"Test.Faulty", 3);
    addin.ribbon =
        L"<customUI xmlns=\"http://schemas.microsoft.com/office/2009/07/customui\" onLoad=\"Missing\"><ribbon><tabs>"
        L"<tab id=\"t\"><group id=\"g\"><button id=\"a\" getEnabled=\"Fails\" onAction=\"Throws\"/>"
        L"<button id=\"b\" getEnabled=\"Enabled\" onAction=\"Clicked\"/></group></tab></tabs></ribbon></customUI>";
    ASSERT_EQ(S_OK, Host().Start());
    EXPECT_EQ(S_OK, Host().Click(L"Test.Faulty", L"b"));
    EXPECT_NE(S_OK, Host().Click(L"Test.Faulty", L"a"));
    std::vector<std::wstring> reports = Host().TakeReports();
    ASSERT_EQ(3u, reports.size());
    EXPECT_NE(std::wstring::npos, reports[0].find(L"has no callback Missing"));
    EXPECT_NE(std::wstring::npos, reports[1].find(L"The callback Fails of the add-in Test.Faulty failed (0x80004005)"));
    EXPECT_NE(std::wstring::npos, reports[2].find(L"The callback Throws of the add-in Test.Faulty threw"));
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), L"Test.Faulty: onAction b"));
}

TEST_F(HostTest, AnAddinThatQuitsOutlookFromItsCallbackIsShutDownAndReportedSafely) {
    AddinScript& addin = Register(L"Test.Quits", 3);
    addin.ribbon =
        L"<customUI xmlns=\"http://schemas.microsoft.com/office/2009/07/customui\"><ribbon><tabs><tab id=\"t\">"
        L"<group id=\"g\"><button id=\"q\" onAction=\"Quits\"/></group></tab></tabs></ribbon></customUI>";
    ASSERT_EQ(S_OK, Host().Start());
    log.clear();
    EXPECT_EQ(E_FAIL, Host().Click(L"Test.Quits", L"q"));
    EXPECT_EQ((std::vector<std::wstring>{L"Test.Quits: quits", L"Test.Quits: OnBeginShutdown",
                                         L"Test.Quits: OnDisconnection 0"}),
              log);
    EXPECT_TRUE(Host().Connected().empty());
    std::vector<std::wstring> reports = Host().TakeReports();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(L"The callback Quits of the add-in Test.Quits failed (0x80004005).", reports[0]);
}

}  // namespace hosttest
