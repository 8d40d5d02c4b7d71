// An item's attachments moved to and from the attachment table of a link on every driver:
// rows updated, inserted and deleted in step with the message, rows written into the
// message's attachments in order, content of the same size carried both ways, extracted
// files kept inside their folder and cleaned up with the row, paths of rows loaded only from
// where they may be.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "framework/core/appobjectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/linkconn/linkconn_test_util.h"
#include "framework/data/sqlobject.h"
#include "framework/outlook/itemobjects.h"
#include "itemhold/attachtransfer.h"
#include "itemhold/dbconnection.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "support/db_backend_test.h"
#include "support/test_env.h"
#include "ui/msgbox.h"

namespace {

namespace fs = std::filesystem;
using linktest::Narrow;
using linktest::RecordingHandler;
using Bytes = std::vector<BYTE>;

Bytes B(const char* text) { return Bytes(text, text + std::strlen(text)); }

class ModuleApp : public COVApp {
public:
    using COVApp::COVApp;
    CObjectFactory* GetObjectFactory() override { return &m_factory; }

private:
    CAppObjectFactory m_factory;
};

// Field ids of the attachment record.
enum : WORD { kOrderId = 10, kNum = 11, kFileName = 12, kLongName = 13, kPath = 14, kMethod = 15, kData = 16 };

class ItemAttachments : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<ModuleApp>(L"ItemAttachments");
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
        ASSERT_EQ(S_OK, MAPIInitialize(&init));
        m_profile = "attach_" + std::to_string(reinterpret_cast<uintptr_t>(this));
        ASSERT_EQ(S_OK, orv::mapi::test::CreateMemoryProfile(m_profile));
        ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_profile, &m_session));
        ASSERT_EQ(S_OK, orv::mapi::test::OpenDefaultStore(m_session, &m_store));
        ASSERT_EQ(S_OK, orv::mapi::test::OpenStandardFolder(m_store, orv::mapi::test::Folder::Inbox, &m_inbox));
        ASSERT_EQ(S_OK, m_inbox->CreateMessage(nullptr, 0, &m_message));
        m_link = std::make_unique<itemhold::CDBConnection>(&m_handler, FALSE);
        CString dsn = Dsn(), login = User(), password = Password();
        ASSERT_EQ(m_link->Connect(dsn, login, password, FALSE, FALSE), S_OK)
            << (m_handler.reports.empty() ? "" : m_handler.reports[0]);
        Run(L"CREATE TABLE Orders (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20))");
        Run(L"INSERT INTO Orders VALUES (7, 'seven'), (71, 'other')");
        Run(CString(L"CREATE TABLE OrderFiles (OrderId INTEGER NOT NULL, Num INTEGER NOT NULL, FileName VARCHAR(100), "
                    L"LongName VARCHAR(200), Path VARCHAR(250), Method INTEGER, Data ") +
            LongBinaryType() + L")");
        MakeRecords();
    }
    void TearDown() override {
        m_link.reset();
        if (m_message) m_message->Release();
        if (m_inbox) m_inbox->Release();
        if (m_store) m_store->Release();
        if (m_session) {
            m_session->Logoff(0, 0, 0);
            m_session->Release();
        }
        if (!m_profile.empty()) {
            orv::mapi::test::DropMemoryProfile(m_profile);
            MAPIUninitialize();
        }
        if (m_app) m_app->ExitInstance();
        orv::MessageBoxSink::Reset();
        DbBackendTest::TearDown();
    }
    CSQLObject* Named() { return m_app->FindConnection(L"D_CONNECT"); }
    void Run(const CString& sql) {
        ASSERT_NE(Named(), nullptr);
        ASSERT_TRUE(Named()->ExecDirect(sql, FALSE)) << Narrow(sql);
        Named()->CloseStatement();
    }
    CString Scalar(const CString& sql) {
        CSQLObject* s = Named();
        EXPECT_TRUE(s->ExecDirect(sql)) << Narrow(sql);
        CString text;
        if (s->FetchNext()) s->GetColumnText(1, text, DBFT_VARCHAR);
        while (s->FetchNext()) {
        }
        s->CloseStatement();
        return text;
    }
    // The row of an order and attachment number, as "FileName|Method|data" (data as text).
    std::string Row(int num) {
        CString sql;
        sql.Format(L"SELECT FileName, Method FROM OrderFiles WHERE OrderId = 7 AND Num = %d", num);
        CSQLObject* s = Named();
        EXPECT_TRUE(s->ExecDirect(sql));
        std::string text = "<none>";
        if (s->FetchNext()) {
            CString name, method;
            s->GetColumnText(1, name, DBFT_VARCHAR);
            s->GetColumnText(2, method, DBFT_VARCHAR);
            text = Narrow(name) + "|" + Narrow(method);
        }
        while (s->FetchNext()) {
        }
        s->CloseStatement();
        return text;
    }
    // The stored data of a row, read back through the attachment record.
    Bytes Data(int num) {
        CDynamicPersistentObject* child = m_link->GetRecord()->GetChildRecord(DYNOBJ_ATTACHMENT_CHILD);
        CMapWordToString key;
        CString value;
        key.SetAt(kOrderId, L"7");
        value.Format(L"%d", num);
        key.SetAt(kNum, value);
        if (!child->LoadRecord(&key)) return B("<no row>");
        const CBlob& blob = child->GetField(kData)->GetBlob();
        const auto* data = static_cast<const BYTE*>(blob.GetData());
        return data ? Bytes(data, data + blob.GetSize()) : Bytes();
    }
    // Orders with its attachment record, the numbers, names, method and data linked by tag.
    void MakeRecords() {
        CDynamicPersistentObject* record = m_link->GetTableRecord(L"Orders", FALSE, FALSE);
        ASSERT_NE(record, nullptr);
        record->SetPermission(DBRIGHT_ALL, TRUE);
        record->SetDefinitionId(600);
        record->AddField(1, DBFT_INT, 10, FALSE, TRUE, 0, 0, FALSE, FALSE);
        record->GetField(1)->SetName(L"id");
        record->AddField(2, DBFT_VARCHAR, 20, FALSE, FALSE, 0, 0, FALSE, FALSE);
        record->GetField(2)->SetName(L"name");
        auto* child = new CDynamicPersistentObject();
        child->SetRawTableName(L"OrderFiles");
        child->SetPermission(DBRIGHT_ALL, TRUE);
        child->SetDefinitionId(DYNOBJ_ATTACHMENT_CHILD);
        const WORD linkId = child->AddLink(600, 1);
        struct Column { WORD id; UINT type; BOOL key; const wchar_t* name; ULONG tag; };
        const Column columns[] = {
            {kOrderId, DBFT_INT, TRUE, L"OrderId", 0},
            {kNum, DBFT_INT, TRUE, L"Num", PR_ATTACH_NUM},
            {kFileName, DBFT_VARCHAR, FALSE, L"FileName", PR_ATTACH_FILENAME_W},
            {kLongName, DBFT_VARCHAR, FALSE, L"LongName", PR_ATTACH_LONG_FILENAME_W},
            {kPath, DBFT_VARCHAR, FALSE, L"Path", PR_ATTACH_PATHNAME_W},
            {kMethod, DBFT_INT, FALSE, L"Method", PR_ATTACH_METHOD},
            {kData, DBFT_BLOBBINARY, FALSE, L"Data", PR_ATTACH_DATA_BIN},
        };
        for (const Column& c : columns) {
            const BOOL linked = c.id == kOrderId;
            ASSERT_TRUE(child->AddField(c.id, c.type, 250, FALSE, c.key, linked ? linkId : 0, linked ? 1 : 0, FALSE,
                                        FALSE));
            child->GetField(c.id)->SetName(c.name);
        }
        record->SetChildRecord(DYNOBJ_ATTACHMENT_CHILD, child);
        m_link->SetAttachments(TRUE);
        itemhold::CAttachmentRecord& attachments = m_link->GetAttachmentRecord();
        for (const Column& c : columns) {
            itemhold::CAttachmentColumn column;
            column.tag = c.tag;
            attachments.SetColumn(c.id, column);
        }
    }
    void SelectOrder(int id) {
        CStringArray names, values;
        names.Add(L"id");
        CString value;
        value.Format(L"%d", id);
        values.Add(value);
        ASSERT_EQ(m_link->SetValues(names, values, FALSE), S_OK);
        int state = 0;
        ASSERT_EQ(m_link->FindRecord(&state, FALSE, TRUE), S_OK);
        ASSERT_EQ(state, PORECORD_EDIT);
    }
    ULONG AddAttachment(const wchar_t* name, const Bytes& data) {
        ULONG num = 0;
        IAttach* attach = nullptr;
        EXPECT_EQ(S_OK, m_message->CreateAttach(nullptr, 0, &num, &attach));
        SetAttachment(attach, name, data);
        EXPECT_EQ(S_OK, attach->SaveChanges(0));
        attach->Release();
        return num;
    }
    static void SetAttachment(IAttach* attach, const wchar_t* name, const Bytes& data) {
        SPropValue values[3]{};
        values[0].ulPropTag = PR_ATTACH_METHOD;
        values[0].Value.l = ATTACH_BY_VALUE;
        values[1].ulPropTag = PR_ATTACH_FILENAME_W;
        values[1].Value.lpszW = const_cast<LPWSTR>(name);
        values[2].ulPropTag = PR_ATTACH_DATA_BIN;
        values[2].Value.bin.cb = static_cast<ULONG>(data.size());
        values[2].Value.bin.lpb = const_cast<LPBYTE>(data.data());
        EXPECT_EQ(S_OK, attach->SetProps(3, values, nullptr));
    }
    void ChangeAttachment(ULONG num, const Bytes& data) {
        IAttach* attach = nullptr;
        ASSERT_EQ(S_OK, m_message->OpenAttach(num, nullptr, MAPI_MODIFY, &attach));
        SPropValue v{};
        v.ulPropTag = PR_ATTACH_DATA_BIN;
        v.Value.bin.cb = static_cast<ULONG>(data.size());
        v.Value.bin.lpb = const_cast<LPBYTE>(data.data());
        EXPECT_EQ(S_OK, HrSetOneProp(attach, &v));
        EXPECT_EQ(S_OK, attach->SaveChanges(0));
        attach->Release();
    }
    // The message's attachments as "name=data" in number order.
    std::vector<std::string> Attachments() {
        CDWordArray numbers;
        std::vector<std::string> out;
        EXPECT_TRUE(GetAttachmentNumbers(m_message, numbers));
        for (INT_PTR i = 0; i < numbers.GetSize(); ++i) {
            IAttach* attach = nullptr;
            if (FAILED(m_message->OpenAttach(numbers[i], nullptr, 0, &attach))) continue;
            std::string text;
            LPSPropValue v = nullptr;
            if (SUCCEEDED(HrGetOneProp(attach, PR_ATTACH_FILENAME_W, &v))) text = orv::WideToUtf8(v->Value.lpszW);
            MAPIFreeBuffer(v);
            v = nullptr;
            text += "=";
            if (SUCCEEDED(HrGetOneProp(attach, PR_ATTACH_DATA_BIN, &v)))
                text += std::string(reinterpret_cast<const char*>(v->Value.bin.lpb), v->Value.bin.cb);
            MAPIFreeBuffer(v);
            attach->Release();
            out.push_back(text);
        }
        return out;
    }
    CString HexOf(const char* text) const {
        CString hex;
        for (const char* c = text; *c; ++c) {
            CString pair;
            pair.Format(L"%02X", static_cast<unsigned char>(*c));
            hex += pair;
        }
        return hex;
    }
    // A row of order 7 with a name, method 1 and data.
    void InsertRow(int num, const wchar_t* name, const char* data) {
        CString sql;
        CString literal;
        switch (backend()) {
            case orvtest::Backend::Pg: literal = L"decode('" + HexOf(data) + L"', 'hex')"; break;
            default: literal = L"X'" + HexOf(data) + L"'"; break;
        }
        sql.Format(L"INSERT INTO OrderFiles (OrderId, Num, FileName, Method, Data) VALUES (7, %d, '%s', 1, %s)", num,
                   name, literal.GetString());
        Run(sql);
    }

    std::unique_ptr<ModuleApp> m_app;
    RecordingHandler m_handler;
    std::unique_ptr<itemhold::CDBConnection> m_link;
    std::string m_profile;
    IMAPISession* m_session = nullptr;
    IMsgStore* m_store = nullptr;
    IMAPIFolder* m_inbox = nullptr;
    IMessage* m_message = nullptr;
};

TEST_P(ItemAttachments, SavingUpdatesInsertsAndDeletesInStepWithTheItem) {
    const ULONG a = AddAttachment(L"a.txt", B("aaaa"));
    const ULONG b = AddAttachment(L"b.txt", B("bbbb"));
    const ULONG c = AddAttachment(L"c.txt", B("cccc"));
    InsertRow(static_cast<int>(a), L"old-a", "old!");
    InsertRow(static_cast<int>(b), L"b.txt", "bbbb");
    InsertRow(5, L"gone.txt", "gone");
    SelectOrder(7);
    itemhold::CAttachmentCounts counts;
    CStringArray warnings;
    ASSERT_EQ(m_link->SaveAttachments(m_message, counts, warnings), TRUE)
        << (m_handler.messages.empty() ? "" : m_handler.messages[0]);
    EXPECT_TRUE(m_handler.messages.empty()) << m_handler.messages[0];
    EXPECT_EQ(counts.updated, 1);  // b was already as it is on the item
    EXPECT_EQ(counts.inserted, 1);
    EXPECT_EQ(counts.deleted, 1);
    EXPECT_TRUE(counts.changed);
    EXPECT_EQ(Row(static_cast<int>(a)), "a.txt|1");
    EXPECT_EQ(Row(static_cast<int>(c)), "c.txt|1");
    EXPECT_EQ(Row(5), "<none>");
    EXPECT_EQ(Data(static_cast<int>(a)), B("aaaa"));

    // Again: nothing to do.
    ASSERT_EQ(m_link->SaveAttachments(m_message, counts, warnings), TRUE);
    EXPECT_EQ(counts.updated + counts.inserted + counts.deleted, 0);
    EXPECT_FALSE(counts.changed);

    // Content edited to other bytes of the same size reaches the row.
    ChangeAttachment(c, B("CCCC"));
    ASSERT_EQ(m_link->SaveAttachments(m_message, counts, warnings), TRUE);
    EXPECT_EQ(counts.updated, 1);
    EXPECT_EQ(Data(static_cast<int>(c)), B("CCCC"));
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM OrderFiles"), CString(L"3"));
}

TEST_P(ItemAttachments, LoadingWritesRowsIntoTheItemsAttachmentsInOrder) {
    AddAttachment(L"x.txt", B("xxxx"));
    AddAttachment(L"y.txt", B("yyyy"));
    InsertRow(5, L"five.txt", "five");
    InsertRow(6, L"six.txt", "six!");
    SelectOrder(7);
    itemhold::CAttachmentCounts counts;
    CStringArray warnings;
    BOOL messageChanged = FALSE;
    ASSERT_EQ(m_link->LoadAttachments(m_message, counts, warnings, &messageChanged), TRUE)
        << (m_handler.messages.empty() ? "" : m_handler.messages[0]);
    EXPECT_EQ(counts.updated, 2);
    EXPECT_EQ(counts.inserted + counts.deleted, 0);
    EXPECT_TRUE(messageChanged);
    EXPECT_EQ(Attachments(), (std::vector<std::string>{"five.txt=five", "six.txt=six!"}));

    // Again: the attachments already hold the rows.
    ASSERT_EQ(m_link->LoadAttachments(m_message, counts, warnings, &messageChanged), TRUE);
    EXPECT_EQ(counts.updated + counts.inserted + counts.deleted, 0);
    EXPECT_FALSE(messageChanged);

    // A row edited to other bytes of the same size is written; a row fewer deletes one.
    Run(L"DELETE FROM OrderFiles WHERE Num = 5");
    Run(backend() == orvtest::Backend::Pg ? CString(L"UPDATE OrderFiles SET Data = decode('" + HexOf("SIX?") + L"', 'hex')")
                                          : CString(L"UPDATE OrderFiles SET Data = X'" + HexOf("SIX?") + L"'"));
    ASSERT_EQ(m_link->LoadAttachments(m_message, counts, warnings, &messageChanged), TRUE);
    EXPECT_EQ(counts.updated, 1);
    EXPECT_EQ(counts.deleted, 1);
    EXPECT_EQ(Attachments(), (std::vector<std::string>{"six.txt=SIX?"}));
}

TEST_P(ItemAttachments, ARowsPathLoadsOnlyFromTheExtractionFolder) {
    orvtest::TempDir dir("rowpaths");
    fs::create_directories(dir.path() / "out");
    std::ofstream(dir.path() / "out" / "7_0_inside.txt", std::ios::binary) << "inside";
    std::ofstream(dir.path() / "secret.txt", std::ios::binary) << "secret";
    itemhold::CAttachmentSettings& settings = m_link->GetAttachmentRecord().Settings();
    settings.extractionPath = orv::Utf8ToWide((dir.path() / "out").string()).c_str();
    const std::string inside = (dir.path() / "out" / "7_0_inside.txt").string();
    const std::string outside = (dir.path() / "out" / ".." / "secret.txt").string();
    Run(CString(L"INSERT INTO OrderFiles (OrderId, Num, FileName, Method, Path) VALUES (7, 0, 'in.txt', 1, '") +
        orv::Utf8ToWide(inside).c_str() + L"')");
    Run(CString(L"INSERT INTO OrderFiles (OrderId, Num, FileName, Method, Path) VALUES (7, 1, 'out.txt', 1, '") +
        orv::Utf8ToWide(outside).c_str() + L"')");
    SelectOrder(7);
    itemhold::CAttachmentCounts counts;
    CStringArray warnings;
    ASSERT_EQ(m_link->LoadAttachments(m_message, counts, warnings), TRUE)
        << (m_handler.messages.empty() ? "" : m_handler.messages[0]);
    EXPECT_EQ(counts.inserted, 2);
    EXPECT_EQ(Attachments(), (std::vector<std::string>{"in.txt=inside", "out.txt="}));
    ASSERT_EQ(warnings.GetSize(), 1);
    EXPECT_EQ(Narrow(warnings[0]), Narrow(itemhold::kPathRefused) + outside);
}

TEST_P(ItemAttachments, ExtractedFilesFollowTheRows) {
    orvtest::TempDir dir("extracted");
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    itemhold::CAttachmentSettings& settings = m_link->GetAttachmentRecord().Settings();
    settings.extractionPath = orv::Utf8ToWide(out.string()).c_str();
    settings.extractionEnabled = TRUE;
    settings.deleteExtractedFiles = TRUE;
    const ULONG a = AddAttachment(L"a.txt", B("aaaa"));
    for (const char* name : {"7_9_old.txt", "71_0_other.txt", "7%5F1_0_near.txt"})
        std::ofstream(out / name, std::ios::binary) << "old";
    SelectOrder(7);
    itemhold::CAttachmentCounts counts;
    CStringArray warnings;
    ASSERT_EQ(m_link->SaveAttachments(m_message, counts, warnings), TRUE)
        << (m_handler.messages.empty() ? "" : m_handler.messages[0]);
    const std::string file = "7_" + std::to_string(a) + "_a.txt";
    ASSERT_TRUE(fs::exists(out / file));
    std::ifstream in(out / file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "aaaa");
    EXPECT_EQ(counts.filesDeleted, 1);  // the file of an attachment no longer there
    EXPECT_FALSE(fs::exists(out / "7_9_old.txt"));
    EXPECT_TRUE(fs::exists(out / "71_0_other.txt"));
    EXPECT_TRUE(fs::exists(out / "7%5F1_0_near.txt"));
    // The row keeps the path and names; the file stands for the data.
    EXPECT_EQ(Narrow(Scalar(L"SELECT Path FROM OrderFiles")), Narrow(settings.extractionPath) + "\\" + file);
    EXPECT_TRUE(Data(static_cast<int>(a)).empty());

    // Deleting the order deletes its attachment rows, then their files.
    SelectOrder(7);
    int rows = -1, attachmentRows = -1, files = -1, readOnly = -1;
    ASSERT_EQ(m_link->DeleteCurrentRecord(&rows, &attachmentRows, &files, &readOnly, TRUE), S_OK);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(attachmentRows, 1);
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(fs::exists(out / file));
    EXPECT_TRUE(fs::exists(out / "71_0_other.txt"));
}

TEST_P(ItemAttachments, AnEmptyParentKeyStopsTheExtraction) {
    itemhold::CAttachmentSettings& settings = m_link->GetAttachmentRecord().Settings();
    orvtest::TempDir dir("emptykey");
    settings.extractionPath = orv::Utf8ToWide(dir.path().string()).c_str();
    settings.extractionEnabled = TRUE;
    AddAttachment(L"a.txt", B("aaaa"));
    AddAttachment(L"b.txt", B("bbbb"));
    // A row whose key field holds nothing.
    CDynamicPersistentObject* record = m_link->GetRecord();
    record->GetField(1)->SetValue(L"");
    record->GetField(1)->ResetNewValue();
    itemhold::CAttachmentCounts counts;
    CStringArray warnings;
    m_handler.answer = 1;
    EXPECT_EQ(m_link->SaveAttachments(m_message, counts, warnings), 1);
    ASSERT_EQ(m_handler.messages.size(), 1u);
    EXPECT_EQ(m_handler.messages[0],
              "Attachment error: Can't extract attachment to file. Parent primary key is empty.");
    EXPECT_EQ(counts.inserted, 0);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM OrderFiles"), CString(L"0"));
}

TEST_P(ItemAttachments, WithoutANumberColumnNothingIsTransferred) {
    m_link->GetAttachmentRecord().SetColumn(kNum, itemhold::CAttachmentColumn());
    AddAttachment(L"a.txt", B("aaaa"));
    SelectOrder(7);
    itemhold::CAttachmentCounts counts;
    CStringArray warnings;
    m_handler.answer = 0;
    EXPECT_EQ(m_link->SaveAttachments(m_message, counts, warnings), 0);
    ASSERT_EQ(m_handler.messages.size(), 1u);
    EXPECT_EQ(m_handler.messages[0],
              "Attachment error: Attachment nr is not linked to a database field. Can't process attachments!");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM OrderFiles"), CString(L"0"));
}

ORV_DB_SUITE(ItemAttachments);

}  // namespace
