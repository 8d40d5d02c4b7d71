// Mail through Simple MAPI: the message the application builds (recipients, attachment,
// flags), the results it turns into error texts, and the mail library loaded by name that
// puts the mail into the default profile's Outbox.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/ovapp.h"
#include "mapi/mapitest.h"
#include "mapi/mapiutil.h"
#include "mapi/simplemapi.h"
#include "registry/winini.h"
#include "ui/msgbox.h"

namespace {

using orv::MessageBoxSink;

struct SentRecipient {
    ULONG recipClass;
    std::string name, address;
};
struct SentMail {
    int calls = 0;
    ULONG_PTR session = 99, uiParam = 0;
    ULONG flags = 0;
    std::string subject, text;
    std::vector<SentRecipient> recipients;
    ULONG fileCount = 0;
    std::string path, fileName;
    ULONG position = 0, fileFlags = 7;
};
SentMail g_sent;
ULONG g_result = SUCCESS_SUCCESS;

ULONG RecordSendMail(ULONG_PTR session, ULONG_PTR uiParam, MapiMessage* message, ULONG flags, ULONG) {
    ++g_sent.calls;
    g_sent.session = session;
    g_sent.uiParam = uiParam;
    g_sent.flags = flags;
    g_sent.subject = message->lpszSubject ? message->lpszSubject : "";
    g_sent.text = message->lpszNoteText ? message->lpszNoteText : "";
    for (ULONG i = 0; i < message->nRecipCount; ++i) {
        const MapiRecipDesc& r = message->lpRecips[i];
        g_sent.recipients.push_back({r.ulRecipClass, r.lpszName, r.lpszAddress});
    }
    g_sent.fileCount = message->nFileCount;
    if (message->nFileCount == 1) {
        g_sent.path = message->lpFiles[0].lpszPathName;
        g_sent.fileName = message->lpFiles[0].lpszFileName;
        g_sent.position = message->lpFiles[0].nPosition;
        g_sent.fileFlags = message->lpFiles[0].flFlags;
    }
    return g_result;
}

// An application whose mail entry point records the message instead of sending it.
class RecordingApp : public COVApp {
public:
    RecordingApp() : COVApp(L"MailTest") {}
    LPMAPISENDMAIL GetMapiSendMail(UINT& errorId, LPCSTR) override {
        errorId = 0;
        return &RecordSendMail;
    }
};

class MailTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_sent = SentMail();
        g_result = SUCCESS_SUCCESS;
        MessageBoxSink::Reset();
        MessageBoxSink::SetEcho(false);
    }
    void TearDown() override {
        m_app.ExitInstance();
        MessageBoxSink::Reset();
    }
    RecordingApp m_app;
};

TEST_F(MailTest, RecipientsAttachmentAndFlags) {
    CStringArray to, cc;
    to.Add(L"SMTP:Ann Smith");
    to.Add(L"bob@example.org");
    cc.Add(L"prefix:");
    cc.Add(L"a:b:c");
    EXPECT_EQ(m_app.SendMapiMail(nullptr, L"Subject \u00e9", L"Body", L"/tmp/report.txt", L"Report.txt", 5, &to, &cc),
              0u);
    ASSERT_EQ(g_sent.calls, 1);
    EXPECT_EQ(g_sent.session, 0u);
    EXPECT_EQ(g_sent.uiParam, 0u);
    EXPECT_EQ(g_sent.flags, ULONG(MAPI_LOGON_UI | MAPI_DIALOG));
    EXPECT_EQ(g_sent.subject, "Subject \xc3\xa9");
    EXPECT_EQ(g_sent.text, "Body");
    ASSERT_EQ(g_sent.recipients.size(), 4u);
    const SentRecipient expected[] = {
        {MAPI_TO, "Ann Smith", "SMTP:Ann Smith"},
        {MAPI_TO, "bob@example.org", "bob@example.org"},
        {MAPI_CC, "prefix:", "prefix:"},
        {MAPI_CC, "b:c", "a:b:c"},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g_sent.recipients[i].recipClass, expected[i].recipClass) << i;
        EXPECT_EQ(g_sent.recipients[i].name, expected[i].name) << i;
        EXPECT_EQ(g_sent.recipients[i].address, expected[i].address) << i;
    }
    EXPECT_EQ(g_sent.fileCount, 1u);
    EXPECT_EQ(g_sent.path, "/tmp/report.txt");
    EXPECT_EQ(g_sent.fileName, "Report.txt");
    EXPECT_EQ(g_sent.position, 0xFFFFFFFFu);
    EXPECT_EQ(g_sent.fileFlags, 0u);
}

TEST_F(MailTest, NoAttachmentPathNoAttachmentAndNoLists) {
    EXPECT_EQ(m_app.SendMapiMail(nullptr, L"s", L"t", L"", L"ignored", 0, nullptr, nullptr), 0u);
    EXPECT_EQ(g_sent.fileCount, 0u);
    EXPECT_TRUE(g_sent.recipients.empty());
}

TEST_F(MailTest, ResultsBecomeErrorIds) {
    struct Case {
        ULONG result;
        UINT error;
    };
    const Case cases[] = {{SUCCESS_SUCCESS, 0},     {MAPI_USER_ABORT, 0},      {MAPI_E_LOGON_FAILURE, 0},
                          {MAPI_E_FAILURE, 61842},  {MAPI_E_INVALID_RECIPS, 61842}, {MAPI_E_ATTACHMENT_NOT_FOUND, 61842}};
    for (const Case& c : cases) {
        g_result = c.result;
        EXPECT_EQ(m_app.SendMapiMail(nullptr, L"s", L"t", nullptr, nullptr, 0, nullptr, nullptr), c.error) << c.result;
    }
    // SendMail shows the error and answers FALSE.
    g_result = MAPI_E_FAILURE;
    MessageBoxSink::ScriptAnswers({IDOK});
    EXPECT_FALSE(m_app.SendMail(L"s", L"t", nullptr, nullptr, 0, nullptr, nullptr));
    ASSERT_EQ(MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(MessageBoxSink::Shown()[0].text, L"Send Mail failed to send message.");
    g_result = MAPI_USER_ABORT;
    EXPECT_TRUE(m_app.SendMail(L"s", L"t", nullptr, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(MessageBoxSink::ShownCount(), 1u);
}

TEST(MailLibrary, LoadedByNameAndAnswersOnce) {
    COVApp app(L"MailLibrary");
    EXPECT_TRUE(app.IsMapiAvailable());  // [MAIL] MAPI=1 and MAPI32.DLL found
    UINT error = 99;
    EXPECT_EQ(app.GetMapiSendMail(error, "NoSuchEntry"), nullptr);
    EXPECT_EQ(error, 61841u);
    LPMAPISENDMAIL send = app.GetMapiSendMail(error, nullptr);
    EXPECT_NE(send, nullptr);
    EXPECT_EQ(error, 0u);
    // The answer is kept: switching mail off later changes nothing.
    ::WriteProfileStringW(L"MAIL", L"MAPI", L"0");
    EXPECT_TRUE(app.IsMapiAvailable());
    COVApp fresh(L"MailOff");
    EXPECT_FALSE(fresh.IsMapiAvailable());
    EXPECT_FALSE(fresh.SendMail(L"s", L"t", nullptr, nullptr, 0, nullptr, nullptr));
    ::WriteProfileStringW(L"MAIL", L"MAPI", nullptr);
    fresh.ExitInstance();
    app.ExitInstance();
}

TEST(MailLibrary, MailReachesTheOutboxOfTheDefaultProfile) {
    MessageBoxSink::Reset();
    MessageBoxSink::SetEcho(false);
    ASSERT_EQ(orv::mapi::test::CreateMemoryProfile("ledgerlane-mail"), S_OK);
    orv::mapi::test::SetDefaultProfileName("ledgerlane-mail");
    orv::MailDialogSink::Reset();
    orv::MailDialogSink::ScriptAnswers({true});  // the person sends the mail as it is
    {
        COVApp app(L"MailOutbox");
        CStringArray to;
        to.Add(L"SMTP:ann@example.org");
        EXPECT_TRUE(app.SendMail(L"Report", L"Text", nullptr, nullptr, 0, &to, nullptr));
        EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);
        EXPECT_EQ(orv::MailDialogSink::PendingAnswers(), 0u);
        app.ExitInstance();
    }
    orv::MailDialogSink::Reset();
    MAPIINIT_0 init{MAPI_INIT_VERSION, 0};
    ASSERT_EQ(MAPIInitialize(&init), S_OK);
    IMAPISession* session = nullptr;
    ASSERT_EQ(orv::mapi::test::Logon("ledgerlane-mail", &session), S_OK);
    IMsgStore* store = nullptr;
    ASSERT_EQ(orv::mapi::test::OpenDefaultStore(session, &store), S_OK);
    IMAPIFolder* outbox = nullptr;
    ASSERT_EQ(orv::mapi::test::OpenStandardFolder(store, orv::mapi::test::Folder::Outbox, &outbox), S_OK);
    IMAPITable* table = nullptr;
    ASSERT_EQ(outbox->GetContentsTable(0, &table), S_OK);
    ULONG count = 0;
    EXPECT_EQ(table->GetRowCount(0, &count), S_OK);
    EXPECT_EQ(count, 1u);
    table->Release();
    outbox->Release();
    store->Release();
    session->Logoff(0, 0, 0);
    session->Release();
    MAPIUninitialize();
    orv::mapi::test::SetDefaultProfileName("");
    orv::mapi::test::DropMemoryProfile("ledgerlane-mail");
}

}  // namespace
