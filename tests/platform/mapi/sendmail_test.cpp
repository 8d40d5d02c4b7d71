// MAPISendMail: the mail lands in the default store's Outbox, with recipients and files.
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "mapi/simplemapi.h"
#include "platform/mapi/mapi_fixture.h"
#include "support/test_env.h"

namespace {
using namespace mapitest;

class SendMailTest : public MapiTest {
protected:
    void SetUp() override {
        MapiTest::SetUp();
        orv::mapi::test::SetDefaultProfileName(m_profile);
        orv::MailDialogSink::Reset();
        orv::MailDialogSink::SetEcho(false);
    }
    void TearDown() override {
        orv::MailDialogSink::Reset();
        orv::mapi::test::SetDefaultProfileName("");
        MapiTest::TearDown();
    }
    // The messages in the Outbox (9 when it cannot be read).
    ULONG OutboxCount() {
        Ptr<IMAPIFolder> outbox;
        OpenFolder(Folder::Outbox, outbox);
        Ptr<IMAPITable> t;
        ULONG n = 9;
        if (!outbox.get() || outbox->GetContentsTable(0, t.put()) != S_OK || t->GetRowCount(0, &n) != S_OK) return 9;
        return n;
    }
};

TEST_F(SendMailTest, TheMailIsStoredInTheOutboxWithRecipientsAndFiles) {
    orvtest::TempDir dir("mail");
    std::string path = (dir.path() / "report.txt").string();
    std::ofstream(path, std::ios::binary) << "line 1\nline 2\n";
    char subject[] = "Monthly report", body[] = "See attached.", toName[] = "Ann", toAddr[] = "SMTP:ann@example.org",
         ccAddr[] = "bob@example.org", file[] = "Report.txt";
    MapiRecipDesc recips[2] = {{0, MAPI_TO, toName, toAddr, 0, nullptr}, {0, MAPI_CC, nullptr, ccAddr, 0, nullptr}};
    MapiFileDesc files[1] = {{0, 0, 0xFFFFFFFF, path.data(), file, nullptr}};
    MapiMessage msg{};
    msg.lpszSubject = subject;
    msg.lpszNoteText = body;
    msg.nRecipCount = 2;
    msg.lpRecips = recips;
    msg.nFileCount = 1;
    msg.lpFiles = files;
    orv::MailDialogSink::ScriptAnswers({true});
    ASSERT_EQ(ULONG(SUCCESS_SUCCESS), MAPISendMail(0, 0, &msg, MAPI_DIALOG, 0));
    const auto shown = orv::MailDialogSink::Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(L"Monthly report", shown[0].subject);
    EXPECT_EQ(L"See attached.", shown[0].text);
    EXPECT_EQ((std::vector<std::wstring>{L"SMTP:ann@example.org", L"bob@example.org"}), shown[0].recipients);
    EXPECT_EQ(std::vector<std::wstring>{orv::Utf8ToWide(path)}, shown[0].files);
    EXPECT_TRUE(shown[0].sent);

    Ptr<IMAPIFolder> outbox;
    OpenFolder(Folder::Outbox, outbox);
    Ptr<IMAPITable> t;
    ASSERT_EQ(S_OK, outbox->GetContentsTable(0, t.put()));
    auto ids = EntryIds(t.get());
    ASSERT_EQ(1u, ids.size());
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, OpenById(ids[0], m));
    EXPECT_EQ(L"Monthly report", Subject(m.get()));
    LPSPropValue v = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(m.get(), PR_MESSAGE_FLAGS, &v));
    EXPECT_EQ(ULONG(MSGFLAG_SUBMIT | MSGFLAG_UNSENT), v->Value.ul & (MSGFLAG_SUBMIT | MSGFLAG_UNSENT));
    MAPIFreeBuffer(v);

    Ptr<IMAPITable> rt;
    ASSERT_EQ(S_OK, m->GetRecipientTable(0, rt.put()));
    SizedSPropTagArray(4, cols) = {4, {PR_DISPLAY_NAME_W, PR_ADDRTYPE_W, PR_EMAIL_ADDRESS_W, PR_RECIPIENT_TYPE}};
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, HrQueryAllRows(rt.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows));
    ASSERT_EQ(2u, rows->cRows);
    EXPECT_STREQ(L"Ann", rows->aRow[0].lpProps[0].Value.lpszW);
    EXPECT_STREQ(L"SMTP", rows->aRow[0].lpProps[1].Value.lpszW);
    EXPECT_STREQ(L"ann@example.org", rows->aRow[0].lpProps[2].Value.lpszW);
    EXPECT_STREQ(L"bob@example.org", rows->aRow[1].lpProps[0].Value.lpszW);
    EXPECT_EQ(LONG(MAPI_CC), rows->aRow[1].lpProps[3].Value.l);
    FreeProws(rows);

    Ptr<IAttach> a;
    ASSERT_EQ(S_OK, m->OpenAttach(0, nullptr, 0, a.put()));
    ASSERT_EQ(S_OK, HrGetOneProp(a.get(), PR_ATTACH_DATA_BIN, &v));
    EXPECT_EQ(std::string("line 1\nline 2\n"), std::string(reinterpret_cast<char*>(v->Value.bin.lpb), v->Value.bin.cb));
    MAPIFreeBuffer(v);
    ASSERT_EQ(S_OK, HrGetOneProp(a.get(), PR_ATTACH_LONG_FILENAME_W, &v));
    EXPECT_STREQ(L"Report.txt", v->Value.lpszW);
    MAPIFreeBuffer(v);
}

TEST_F(SendMailTest, BadRecipientsAndMissingFilesAreRefusedAndNothingIsStored) {
    char addr[] = "x@example.org", missing[] = "/nonexistent/file.bin";
    MapiRecipDesc bad{0, 7, nullptr, addr, 0, nullptr};
    MapiRecipDesc empty{0, MAPI_TO, nullptr, nullptr, 0, nullptr};
    MapiRecipDesc good{0, MAPI_TO, nullptr, addr, 0, nullptr};
    MapiFileDesc file{0, 0, 0, missing, nullptr, nullptr};
    MapiMessage msg{};
    msg.nRecipCount = 1;
    msg.lpRecips = &bad;
    EXPECT_EQ(ULONG(MAPI_E_BAD_RECIPTYPE), MAPISendMail(0, 0, &msg, 0, 0));
    msg.lpRecips = &empty;
    EXPECT_EQ(ULONG(MAPI_E_INVALID_RECIPS), MAPISendMail(0, 0, &msg, 0, 0));
    msg.lpRecips = &good;
    msg.nFileCount = 1;
    msg.lpFiles = &file;
    EXPECT_EQ(ULONG(MAPI_E_ATTACHMENT_NOT_FOUND), MAPISendMail(0, 0, &msg, 0, 0));
    EXPECT_EQ(ULONG(MAPI_E_INVALID_MESSAGE), MAPISendMail(0, 0, nullptr, 0, 0));
    EXPECT_EQ(0u, OutboxCount());
}

// The mail window a person would see: discarded, or nobody there to answer, stores nothing.
TEST_F(SendMailTest, AMailWindowDiscardedOrUnansweredStoresNothing) {
    char subject[] = "Report", to[] = "SMTP:ann@example.org";
    MapiRecipDesc recip{0, MAPI_TO, nullptr, to, 0, nullptr};
    MapiMessage msg{};
    msg.lpszSubject = subject;
    msg.nRecipCount = 1;
    msg.lpRecips = &recip;
    orv::MailDialogSink::ScriptAnswers({false});
    EXPECT_EQ(ULONG(MAPI_USER_ABORT), MAPISendMail(0, 0, &msg, MAPI_DIALOG, 0));
    EXPECT_EQ(ULONG(MAPI_USER_ABORT), MAPISendMail(0, 0, &msg, MAPI_DIALOG, 0));
    orv::MailDialogSink::SetHandler([](const orv::MailDialogRecord& r) -> std::optional<bool> {
        return r.subject == L"Report" ? std::nullopt : std::optional<bool>(true);
    });
    EXPECT_EQ(ULONG(MAPI_USER_ABORT), MAPISendMail(0, 0, &msg, MAPI_DIALOG, 0));
    const auto shown = orv::MailDialogSink::Shown();
    ASSERT_EQ(3u, shown.size());
    EXPECT_FALSE(shown[0].sent || shown[0].unattended);
    EXPECT_TRUE(shown[1].unattended && shown[2].unattended);
    EXPECT_FALSE(shown[1].sent || shown[2].sent);

    EXPECT_EQ(0u, OutboxCount());
}

}  // namespace
