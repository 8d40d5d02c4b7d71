// Message boxes of Ledgerlane's application object: which boxes "BlockMessageBox", the stop
// flag, the configuration sheet and the owner window let through, with which caption, owner,
// type and answer; texts by id with their fallbacks; database errors; the break question.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app_fixture.h"
#include "framework/core/regmessages.h"
#include "framework/data/odbcobject.h"
#include "ledgerlane/progresshide.h"
#include "registry/regkey.h"
#include "win/keystate.h"

namespace {

using orv::MessageBoxSink;
using orvtest::LedgerlaneAppTest;

enum class Box { Information, Error, YesNo, YesNoCancel };
enum class Owner { None, Visible, Hidden };

struct BoxCase {
    const char* name;
    Box box;
    bool block;       // "BlockMessageBox" 1
    bool stopped;     // after RequestStop
    bool sheetOpen;   // configuration sheet shown
    Owner owner;      // the stored owner window
    bool shown;
    bool owned;       // shown owned by the owner window
    int answer;       // what the caller receives (a shown box answers the scripted button)
};

int ScriptedAnswer(Box box) {
    switch (box) {
    case Box::YesNo: return IDNO;
    case Box::YesNoCancel: return IDCANCEL;
    default: return IDOK;
    }
}

UINT ExpectedType(Box box) {
    switch (box) {
    case Box::Information: return MB_OK | MB_ICONINFORMATION;
    case Box::Error: return MB_OK | MB_ICONSTOP;
    case Box::YesNo: return MB_YESNO | MB_ICONQUESTION;
    default: return MB_YESNOCANCEL | MB_ICONQUESTION;
    }
}

const BoxCase kBoxCases[] = {
    // name                               box               block  stop   sheet  owner           shown  owned  answer
    {"information shown",                 Box::Information, false, false, false, Owner::None,    true,  false, IDOK},
    {"information blocked",               Box::Information, true,  false, false, Owner::None,    false, false, IDIGNORE},
    {"information blocked, owned",        Box::Information, true,  false, false, Owner::Visible, false, false, IDIGNORE},
    {"information in the sheet",          Box::Information, true,  false, true,  Owner::None,    true,  false, IDOK},
    {"error blocked",                     Box::Error,       true,  false, false, Owner::None,    false, false, IDIGNORE},
    {"error blocked after stop",          Box::Error,       true,  true,  false, Owner::Visible, false, false, IDIGNORE},
    {"question not blocked",              Box::YesNo,       true,  false, false, Owner::None,    true,  false, IDNO},
    {"3-way question not blocked",        Box::YesNoCancel, true,  false, false, Owner::None,    true,  false, IDCANCEL},
    {"error after stop",                  Box::Error,       false, true,  false, Owner::None,    false, false, 0},
    {"question after stop",               Box::YesNo,       false, true,  false, Owner::None,    false, false, 0},
    {"owned error after stop",            Box::Error,       false, true,  false, Owner::Visible, true,  true,  IDOK},
    {"owned question after stop",         Box::YesNo,       true,  true,  false, Owner::Visible, true,  true,  IDNO},
    {"owner ignored in the sheet",        Box::Error,       false, true,  true,  Owner::Visible, false, false, 0},
    {"hidden owner after stop",           Box::Information, false, true,  false, Owner::Hidden,  false, false, 0},
    {"owned information",                 Box::Information, false, false, false, Owner::Visible, true,  true,  IDOK},
    {"hidden owner not used",             Box::YesNoCancel, false, false, false, Owner::Hidden,  true,  false, IDCANCEL},
    {"information in the sheet, owner",   Box::Information, false, false, true,  Owner::Visible, true,  false, IDOK},
};

class BoxTable : public LedgerlaneAppTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxTable, ShowsWhatTheSettingsLetThrough) {
    const BoxCase& c = GetParam();
    CWnd owner;
    if (c.owner != Owner::None) {
        ASSERT_TRUE(owner.CreateEx(0, nullptr, L"Outlook", WS_POPUP | (c.owner == Owner::Visible ? WS_VISIBLE : 0), 0,
                                   0, 1, 1, nullptr, nullptr));
        m_app->SetOwnerWindow(owner.m_hWnd);
    }
    SetBlockMessageBox(c.block ? 1 : 0);
    m_app->SetConfigSheetOpen(c.sheetOpen);
    if (c.stopped) {
        ASSERT_EQ(m_app->RequestStop(), m_main.m_hWnd);
    }
    MessageBoxSink::ScriptAnswers({ScriptedAnswer(c.box)});

    int answer = 0;
    switch (c.box) {
    case Box::Information: answer = m_app->ShowInformation(L"Some text"); break;
    case Box::Error: answer = m_app->ShowError(L"Some text"); break;
    case Box::YesNo: answer = m_app->AskYesNo(L"Some text"); break;
    case Box::YesNoCancel: answer = m_app->AskYesNoCancel(L"Some text"); break;
    }
    EXPECT_EQ(answer, c.answer);
    auto shown = MessageBoxSink::Shown();
    ASSERT_EQ(shown.size(), c.shown ? 1u : 0u);
    if (!c.shown) return;
    EXPECT_EQ(shown[0].text, L"Some text");
    EXPECT_EQ(shown[0].caption, L"Orvantis");
    EXPECT_EQ(shown[0].type, ExpectedType(c.box));
    EXPECT_EQ(shown[0].owner, c.owned ? owner.m_hWnd : nullptr);
    owner.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Ledgerlane, BoxTable, ::testing::ValuesIn(kBoxCases),
                         [](const ::testing::TestParamInfo<BoxCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST_F(LedgerlaneAppTest, BlockMessageBoxIsReadFromTheAdministratorOptionsOfTheUser) {
    EXPECT_EQ(GetAdminOptionsSection(), CString(L"Settings\\AdminOptions"));
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Velmora\\Orvantis\\Settings\\AdminOptions"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue(L"BlockMessageBox", 1), ERROR_SUCCESS);
    EXPECT_EQ(m_app->ShowInformation(L"blocked"), IDIGNORE);
    ASSERT_EQ(key.SetDWORDValue(L"BlockMessageBox", 2), ERROR_SUCCESS);  // only 1 blocks
    MessageBoxSink::ScriptAnswers({IDOK});
    EXPECT_EQ(m_app->ShowInformation(L"shown"), IDOK);
    ASSERT_EQ(MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(MessageBoxSink::Shown()[0].text, L"shown");
}

TEST_F(LedgerlaneAppTest, OwnedBoxSetsTheHelpContextAndHidesTheProgressWindow) {
    CWnd owner, progress;
    CreateVisible(owner, L"Outlook");
    CreateVisible(progress, L"Progress");
    m_app->SetOwnerWindow(owner.m_hWnd);
    SetProgressWindow(progress.m_hWnd);
    DWORD contextDuringBox = 0;
    BOOL progressVisibleDuringBox = TRUE;
    MessageBoxSink::SetHandler([&](const orv::MessageBoxRecord&) {
        contextDuringBox = m_app->m_dwPromptContext;
        progressVisibleDuringBox = ::IsWindowVisible(progress.m_hWnd);
        return IDOK;
    });
    m_app->m_dwPromptContext = 17;
    EXPECT_EQ(m_app->ShowMessage(L"With help", MB_OK, 300), IDOK);
    EXPECT_EQ(contextDuringBox, HID_BASE_PROMPT + 300);
    EXPECT_EQ(m_app->m_dwPromptContext, 17u);
    EXPECT_FALSE(progressVisibleDuringBox);
    EXPECT_TRUE(::IsWindowVisible(progress.m_hWnd));
    // A box without an icon gets the exclamation mark.
    EXPECT_EQ(MessageBoxSink::Shown().at(0).type, MB_OK | MB_ICONEXCLAMATION);
    SetProgressWindow(nullptr);
    MessageBoxSink::SetHandler(nullptr);
}

struct ByIdCase {
    UINT id;
    Box box;
    const wchar_t* text;
};

TEST_F(LedgerlaneAppTest, TextsByIdWithTheirFallbacks) {
    const ByIdCase cases[] = {
        {4711, Box::Information, L"Kan message niet laden. Message nummer:4711"},
        {4711, Box::Error, L"Kan message niet laden. Message nummer:4711"},
        {4711, Box::YesNo, L"Kan (Yes/No) message niet laden. Message nummer:4711"},
        {4711, Box::YesNoCancel, L"Kan (Yes/No/Cancel) message niet laden. Message nummer:4711"},
        {61842, Box::Error, L"Send Mail failed to send message."},
        {57350, Box::YesNo, L"Do you really want to abort?"},
        {3001, Box::Information, L"Maximum number of rows reached!"},
    };
    for (const ByIdCase& c : cases) {
        MessageBoxSink::Reset();
        MessageBoxSink::SetEcho(false);
        MessageBoxSink::ScriptAnswers({ScriptedAnswer(c.box)});
        int answer = 0;
        switch (c.box) {
        case Box::Information: answer = m_app->ShowInformationById(c.id); break;
        case Box::Error: answer = m_app->ShowErrorById(c.id); break;
        case Box::YesNo: answer = m_app->AskYesNoById(c.id); break;
        case Box::YesNoCancel: answer = m_app->AskYesNoCancelById(c.id); break;
        }
        EXPECT_EQ(answer, ScriptedAnswer(c.box));
        auto shown = MessageBoxSink::Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(shown[0].type, ExpectedType(c.box));
    }
    CString text;
    EXPECT_FALSE(m_app->LoadMessageText(text, 4711));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(m_app->LoadMessageText(text, 3003));
    EXPECT_EQ(text, CString(L"No data found!"));
}

TEST_F(LedgerlaneAppTest, DatabaseErrorsLoseTheirDriverPrefixes) {
    struct Case {
        orv::TextOrId text;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {L"[unixODBC][SQLite]  no such table: X", L"  no such table: X"},
        {L"no brackets at all", L"no brackets at all"},
        {L"ends with]", L""},
        {3006, L"A serious error occurred with database connection!"},
    };
    for (const Case& c : cases) {
        MessageBoxSink::Reset();
        MessageBoxSink::SetEcho(false);
        MessageBoxSink::ScriptAnswers({IDOK});
        EXPECT_EQ(m_app->ShowDatabaseError(c.text, nullptr), IDOK);
        ASSERT_EQ(MessageBoxSink::ShownCount(), 1u);
        EXPECT_EQ(MessageBoxSink::Shown()[0].text, c.shown);
        EXPECT_EQ(MessageBoxSink::Shown()[0].type, MB_OK | MB_ICONSTOP);
    }
}

TEST_F(LedgerlaneAppTest, LostConnectionIsShownAndStopsTheRun) {
    CODBCObject lost;
    lost.SetStatus(0);
    m_app->ReportConnectionError(&lost, nullptr);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);
    EXPECT_EQ(m_app->GetStopWindow(), nullptr);

    // Status 5 without a default connection: shown, and the run is stopped.
    lost.SetStatus(5);
    MessageBoxSink::ScriptAnswers({IDOK});
    m_app->ReportConnectionError(&lost, nullptr);
    ASSERT_EQ(MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(MessageBoxSink::Shown()[0].text, L"A serious error occurred with database connection!");
    EXPECT_EQ(m_app->GetStopWindow(), m_main.m_hWnd);
    MSG msg;
    EXPECT_TRUE(::PeekMessageW(&msg, m_main.m_hWnd, WM_ERROR_EXIT, WM_ERROR_EXIT, PM_REMOVE));

    // Once stopped, nothing more is reported.
    m_app->ReportConnectionError(&lost, nullptr);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 1u);
}

// An SQL object whose connection handle is a made-up value (it is only compared).
class HandleObject : public CODBCObject {
public:
    explicit HandleObject(std::uintptr_t handle) : m_handle(reinterpret_cast<void*>(handle)) {}
    void* GetConnectionHandle() override { return m_handle; }

private:
    void* m_handle;
};

TEST_F(LedgerlaneAppTest, LostConnectionStopsTheRunOnlyWhenItIsTheDefaultOne) {
    ASSERT_TRUE(m_app->RegisterConnection(L"D_CONNECT", new HandleObject(0x10)));
    HandleObject other(0x20);
    other.SetStatus(5);
    MessageBoxSink::ScriptAnswers({IDOK, IDOK});
    m_app->ReportConnectionError(&other, nullptr);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(m_app->GetStopWindow(), nullptr);

    // A clone of the default connection (same handle) that lost it ends the run.
    HandleObject clone(0x10);
    clone.SetStatus(5);
    m_app->ReportConnectionError(&clone, nullptr);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 2u);
    EXPECT_EQ(m_app->GetStopWindow(), m_main.m_hWnd);
}

TEST_F(LedgerlaneAppTest, WithoutAMainWindowThereIsNoStop) {
    m_app->m_pMainWnd = nullptr;
    EXPECT_EQ(m_app->RequestStop(), nullptr);
    EXPECT_EQ(m_app->GetStopWindow(), nullptr);
    EXPECT_FALSE(m_app->IsBreakRequested());
}

TEST_F(LedgerlaneAppTest, BreakQuestionOnEscape) {
    CWnd focus;
    CreateVisible(focus, L"focus");
    ::SetFocus(focus.m_hWnd);
    EXPECT_EQ(m_app->GetBreakQuestionId(), 57350u);
    EXPECT_TRUE(m_app->IsBreakPossible());  // so its statements wait where Esc can stop them

    // Esc up: the waiting messages are dispatched, no question.
    ::PostMessageW(focus.m_hWnd, WM_USER + 5, 0, 0);
    EXPECT_FALSE(m_app->IsBreakRequested());
    MSG msg;
    EXPECT_FALSE(::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);

    orv::SetKeyStateForTest(VK_ESCAPE, true);
    MessageBoxSink::ScriptAnswers({IDNO, IDYES});
    EXPECT_FALSE(m_app->IsBreakRequested());
    EXPECT_TRUE(m_app->IsBreakRequested());
    orv::SetKeyStateForTest(VK_ESCAPE, false);
    auto shown = MessageBoxSink::Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, L"Do you really want to abort?");
    EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONQUESTION);

    // After a stop the answer is TRUE without asking.
    m_app->RequestStop();
    EXPECT_TRUE(m_app->IsBreakRequested());
    EXPECT_EQ(MessageBoxSink::ShownCount(), 2u);
    focus.DestroyWindow();
}

// The framework's own break test: a waiting key-down asks the question.
class BreakApp : public COVApp {
public:
    BreakApp() : COVApp(L"BreakTest") { m_breakQuestionId = 57350; }
};

TEST(SuperAppBreak, KeyDownInTheQueueAsksTheQuestion) {
    MessageBoxSink::Reset();
    MessageBoxSink::SetEcho(false);
    {
        COVApp plain(L"Plain");
        EXPECT_FALSE(plain.IsBreakRequested());  // no break question id
        EXPECT_FALSE(plain.IsBreakPossible());
        plain.ExitInstance();
    }
    BreakApp app;
    EXPECT_TRUE(app.IsBreakPossible());
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, L"w", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    EXPECT_FALSE(app.IsBreakRequested());
    EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);
    MessageBoxSink::ScriptAnswers({IDYES, IDNO});
    ::PostMessageW(window.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(app.IsBreakRequested());
    MSG msg;
    EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));  // removed
    ::PostMessageW(window.m_hWnd, WM_KEYDOWN, 'A', 0);
    EXPECT_FALSE(app.IsBreakRequested());
    ASSERT_EQ(MessageBoxSink::ShownCount(), 2u);
    EXPECT_EQ(MessageBoxSink::Shown()[0].text, L"Do you really want to abort?");
    // The framework's box shows nothing after a stop.
    app.m_pMainWnd = &window;
    app.RequestStop();
    EXPECT_TRUE(app.IsBreakPossible());
    EXPECT_EQ(app.ShowError(L"not shown"), 0);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 2u);
    app.m_pMainWnd = nullptr;
    window.DestroyWindow();
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    orv::ResetKeyStateForTest();  // the Esc taken from the queue left its key down
    app.ExitInstance();
}

}  // namespace
