// MAPISendMail: the mail lands in the default store's Outbox, with recipients and files.
#include <fstream>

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
    }
    void TearDown() override {
        orv::mapi::test::SetDefaultProfileName("");
        MapiTest::TearDown();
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
    ASSERT_EQ(ULONG(SUCCESS_SUCCESS), MAPISendMail(0, 0, &msg, MAPI_DIALOG, 0));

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
    Ptr<IMAPIFolder> outbox;
    OpenFolder(Folder::Outbox, outbox);
    Ptr<IMAPITable> t;
    ASSERT_EQ(S_OK, outbox->GetContentsTable(0, t.put()));
    ULONG n = 9;
    ASSERT_EQ(S_OK, t->GetRowCount(0, &n));
    EXPECT_EQ(0u, n);
}

}  // namespace
