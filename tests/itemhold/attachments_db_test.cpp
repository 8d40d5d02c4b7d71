// An item's attachments moved to and from the attachment table of a link on every driver:
// rows updated, inserted and deleted in step with the message, rows written into the
// message's attachments in order, content of the same size carried both ways, extracted
// files kept inside their folder and cleaned up with the row, paths of rows loaded only from
// where they may be. The attachment table is reached through the link's own connection or a
// data source of its own with its stored password; its key follows the parent mappings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "com/comruntime.h"
#include "crypto/velmcrypto.h"
#include "framework/core/appfactory_app.h"
#include "framework/core/appobjectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/core/storedpassword.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/linkconn/linkconn_test_util.h"
#include "framework/data/sqlobject.h"
#include "framework/outlook/itemobjects.h"
#include "itemhold/attachtransfer.h"
#include "itemhold/dbconnection.h"
#include "itemhold/dynfieldinfo.h"
#include "itemhold/dynrecord.h"
#include "itemhold/fieldlink.h"
#include "itemhold/itemwrapper.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "sql_probe.h"
#include "support/db_backend_test.h"
#include "support/scoped_home.h"
#include "support/test_env.h"
#include "ui/msgbox.h"

namespace {

namespace fs = std::filesystem;
using linktest::Narrow;
using linktest::RecordingHandler;
using Bytes = std::vector<BYTE>;

Bytes B(const char* text) { return Bytes(text, text + std::strlen(text)); }

using ModuleApp = orvtest::AppFactoryApp;

// The attachment record's columns.
enum AttachCol { kOrderId, kNum, kFileName, kLongName, kPath, kMethod, kData };

const wchar_t kSection[] = L"Folders\\00AA11\\Attachments";

// An Outlook item as the transfer reaches it: its MAPI object (DISPID 0xF100) and the picture
// calls of a contact, each call kept with the picture file's content at the time of AddPicture.
class TestItem : public IDispatch {
public:
    explicit TestItem(IMessage* message) : m_message(message) {}
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(GetTypeInfoCount)(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (id == 0xF100) {
            if (!result) return E_POINTER;
            VariantInit(result);
            result->vt = VT_UNKNOWN;
            result->punkVal = m_message;
            m_message->AddRef();
            return S_OK;
        }
        calls.push_back(id);
        if (id == 0xFABF && result) {
            VariantInit(result);
            result->vt = VT_BOOL;
            result->boolVal = hasPicture ? VARIANT_TRUE : VARIANT_FALSE;
        }
        if (id == 0xFABD && params && params->cArgs == 1 && params->rgvarg[0].vt == VT_BSTR) {
            path = orv::WideToUtf8(params->rgvarg[0].bstrVal);
            std::ifstream in(path, std::ios::binary);
            content = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return S_OK;
    }
    bool hasPicture = true;
    std::vector<DISPID> calls;
    std::string path;
    std::string content;

private:
    IMessage* m_message;
};

class ItemAttachments : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_home = std::make_unique<orvtest::ScopedHome>("attachhome");
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        m_com = true;
        ASSERT_TRUE(SUCCEEDED(RegisterCryptoClass()));
        // The stored password is read below the system's own key: the application's key.
        m_app = std::make_unique<ModuleApp>(L"Orvantis");
        m_app->SetRegistryKey(L"Velmora");
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
        ASSERT_EQ(S_OK, MAPIInitialize(&init));
        m_profile = "attach_" + std::to_string(reinterpret_cast<uintptr_t>(this));
        ASSERT_EQ(S_OK, orv::mapi::test::CreateMemoryProfile(m_profile));
        ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_profile, &m_session));
        ASSERT_EQ(S_OK, orv::mapi::test::OpenDefaultStore(m_session, &m_store));
        ASSERT_EQ(S_OK, orv::mapi::test::OpenStandardFolder(m_store, orv::mapi::test::Folder::Inbox, &m_inbox));
        ASSERT_EQ(S_OK, m_inbox->CreateMessage(nullptr, 0, &m_message));
        m_item = std::make_unique<TestItem>(m_message);
        m_link = std::make_unique<itemhold::CDBConnection>(&m_handler, FALSE);
        CString dsn = Dsn(), login = User(), password = Password();
        ASSERT_EQ(m_link->Connect(dsn, login, password, FALSE, FALSE), S_OK)
            << (m_handler.reports.empty() ? "" : m_handler.reports[0]);
        Run(L"CREATE TABLE Orders (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20))");
        Run(L"INSERT INTO Orders VALUES (7, 'seven'), (71, 'other')");
        Run(CString(L"CREATE TABLE OrderFiles (OrderId INTEGER NOT NULL, Num INTEGER NOT NULL, FileName VARCHAR(100), "
                    L"LongName VARCHAR(200), Path VARCHAR(250), Method INTEGER, Data ") +
            LongBinaryType() + L")");
        App()->WriteProfileString(itemhold::GetParentMappingsSection(kSection), L"OrderId", L"id");
        MakeRecords(L"OrderFiles");
        ConnectAttachments();
    }
    void TearDown() override {
        m_link.reset();
        m_item.reset();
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
        m_app.reset();
        if (m_com) {
            RevokeCryptoClass();
            CoUninitialize();
        }
        m_home.reset();
        orv::MessageBoxSink::Reset();
        DbBackendTest::TearDown();
    }
    CWinApp* App() { return m_app.get(); }
    CSQLObject* Named() { return m_app->FindConnection(L"D_CONNECT"); }
    void Run(const CString& sql) { orvtest::RunSql(Named(), sql); }
    CString Scalar(const CString& sql) { return orvtest::ScalarSql(Named(), sql); }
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
    itemhold::CDynamicPersistentObject* Main() {
        return dynamic_cast<itemhold::CDynamicPersistentObject*>(m_link->GetRecord());
    }
    itemhold::CDynamicPersistentObject* Child() { return Main()->GetAttachmentRecord(); }
    itemhold::CDynamicFieldInformation* Field(AttachCol col) { return m_fields[col]; }
    // The stored data of a row, read back through the attachment record.
    Bytes Data(int num) {
        CMapWordToString key;
        CString value;
        key.SetAt(static_cast<WORD>(Field(kOrderId)->GetColumnId()), L"7");
        value.Format(L"%d", num);
        key.SetAt(static_cast<WORD>(Field(kNum)->GetColumnId()), value);
        if (!Child()->LoadRecord(&key)) return B("<no row>");
        const CBlob& blob = Field(kData)->GetBlob();
        const auto* data = static_cast<const BYTE*>(blob.GetData());
        return data ? Bytes(data, data + blob.GetSize()) : Bytes();
    }
    // Orders (id, name) with its attachment record of `table` as the session makes them: the
    // columns by their ODBC types, the numbers, names, method and data linked by tag, the
    // order's key carried by the parent mapping of OrderId.
    void MakeRecords(const wchar_t* table) {
        m_fields.clear();
        auto* record = dynamic_cast<itemhold::CDynamicPersistentObject*>(m_link->GetTableRecord(L"Orders", FALSE, FALSE));
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->AddField(L"id", 4, 10, TRUE, TRUE), nullptr);
        ASSERT_NE(record->AddField(L"name", 12, 20, FALSE, FALSE), nullptr);
        auto* child = dynamic_cast<itemhold::CDynamicPersistentObject*>(m_link->GetTableRecord(table, FALSE, TRUE));
        ASSERT_NE(child, nullptr);
        ASSERT_EQ(child, record->GetAttachmentRecord());
        struct Column { AttachCol col; const wchar_t* name; int sqlType; UINT size; BOOL key; ULONG tag; };
        const Column columns[] = {
            {kOrderId, L"OrderId", 4, 10, FALSE, 0},
            {kNum, L"Num", 4, 10, TRUE, PR_ATTACH_NUM},
            {kFileName, L"FileName", 12, 100, FALSE, PR_ATTACH_FILENAME_W},
            {kLongName, L"LongName", 12, 200, FALSE, PR_ATTACH_LONG_FILENAME_W},
            {kPath, L"Path", 12, 250, FALSE, PR_ATTACH_PATHNAME_W},
            {kMethod, L"Method", 4, 10, FALSE, PR_ATTACH_METHOD},
            {kData, L"Data", -4, 0, FALSE, PR_ATTACH_DATA_BIN},
        };
        for (const Column& c : columns) {
            itemhold::CDynamicFieldInformation* field = child->AddField(c.name, c.sqlType, c.size, FALSE, c.key);
            ASSERT_NE(field, nullptr);
            field->SetMapiTag(c.tag);
            m_fields[c.col] = field;
        }
        CString error;
        ASSERT_TRUE(record->ApplyParentMappings(kSection, error)) << Narrow(error);
        m_link->SetAttachments(TRUE);
    }
    void ConnectAttachments(const wchar_t* password = nullptr) {
        CString error;
        ASSERT_TRUE(Main()->ConnectAttachmentTable(Dsn(), User(), password ? CString(password) : Password(), kSection,
                                                   error))
            << Narrow(error);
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
    // One transfer through a holder of the item, as the session runs it; whether it marked
    // the item's message changed.
    using Transfer = BOOL (itemhold::CDBConnection::*)(itemhold::COutlookItemWrapper&, itemhold::CAttachmentCounts&,
                                                       CStringArray&);
    BOOL Through(Transfer transfer, itemhold::CAttachmentCounts& counts, CStringArray& warnings, BOOL* changed) {
        itemhold::COutlookItemWrapper item(nullptr);
        item.AttachDispatch(m_item.get(), FALSE);
        const BOOL answer = (m_link.get()->*transfer)(item, counts, warnings);
        if (changed) *changed = item.IsMapiChanged();
        return answer;
    }
    BOOL Save(itemhold::CAttachmentCounts& counts, CStringArray& warnings, BOOL* changed = nullptr) {
        return Through(&itemhold::CDBConnection::SaveAttachments, counts, warnings, changed);
    }
    BOOL Load(itemhold::CAttachmentCounts& counts, CStringArray& warnings, BOOL* changed = nullptr) {
        return Through(&itemhold::CDBConnection::LoadAttachments, counts, warnings, changed);
    }
    std::string FirstMessage() const { return m_handler.messages.empty() ? "" : m_handler.messages[0]; }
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
    CString BinaryLiteral(const char* data) const {
        return backend() == orvtest::Backend::Pg ? L"decode('" + HexOf(data) + L"', 'hex')"
                                                 : L"X'" + HexOf(data) + L"'";
    }
    // A row of order 7 with a name, method 1 and data.
    void InsertRow(int num, const wchar_t* name, const char* data) {
        CString sql;
        sql.Format(L"INSERT INTO OrderFiles (OrderId, Num, FileName, Method, Data) VALUES (7, %d, '%s', 1, %s)", num,
                   name, BinaryLiteral(data).GetString());
        Run(sql);
    }

    std::unique_ptr<orvtest::ScopedHome> m_home;
    bool m_com = false;
    std::unique_ptr<ModuleApp> m_app;
    RecordingHandler m_handler;
    std::unique_ptr<itemhold::CDBConnection> m_link;
    std::map<AttachCol, itemhold::CDynamicFieldInformation*> m_fields;
    std::string m_profile;
    IMAPISession* m_session = nullptr;
    IMsgStore* m_store = nullptr;
    IMAPIFolder* m_inbox = nullptr;
    IMessage* m_message = nullptr;
    std::unique_ptr<TestItem> m_item;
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
    ASSERT_EQ(Save(counts, warnings), TRUE)
        << FirstMessage();
    EXPECT_TRUE(m_handler.messages.empty()) << FirstMessage();
    EXPECT_EQ(counts.updated, 1);  // b was already as it is on the item
    EXPECT_EQ(counts.inserted, 1);
    EXPECT_EQ(counts.deleted, 1);
    EXPECT_TRUE(counts.changed);
    EXPECT_EQ(Row(static_cast<int>(a)), "a.txt|1");
    EXPECT_EQ(Row(static_cast<int>(c)), "c.txt|1");
    EXPECT_EQ(Row(5), "<none>");
    EXPECT_EQ(Data(static_cast<int>(a)), B("aaaa"));

    // Again: nothing to do.
    ASSERT_EQ(Save(counts, warnings), TRUE);
    EXPECT_EQ(counts.updated + counts.inserted + counts.deleted, 0);
    EXPECT_FALSE(counts.changed);

    // Content edited to other bytes of the same size reaches the row.
    ChangeAttachment(c, B("CCCC"));
    ASSERT_EQ(Save(counts, warnings), TRUE);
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
    ASSERT_EQ(Load(counts, warnings, &messageChanged), TRUE)
        << FirstMessage();
    EXPECT_EQ(counts.updated, 2);
    EXPECT_EQ(counts.inserted + counts.deleted, 0);
    EXPECT_TRUE(messageChanged);
    EXPECT_EQ(Attachments(), (std::vector<std::string>{"five.txt=five", "six.txt=six!"}));

    // Again: the attachments already hold the rows.
    ASSERT_EQ(Load(counts, warnings, &messageChanged), TRUE);
    EXPECT_EQ(counts.updated + counts.inserted + counts.deleted, 0);
    EXPECT_FALSE(messageChanged);

    // A row edited to other bytes of the same size is written; a row fewer deletes one.
    Run(L"DELETE FROM OrderFiles WHERE Num = 5");
    Run(L"UPDATE OrderFiles SET Data = " + BinaryLiteral("SIX?"));
    ASSERT_EQ(Load(counts, warnings, &messageChanged), TRUE);
    EXPECT_EQ(counts.updated, 1);
    EXPECT_EQ(counts.deleted, 1);
    EXPECT_EQ(Attachments(), (std::vector<std::string>{"six.txt=SIX?"}));
}

TEST_P(ItemAttachments, ARowsPathLoadsOnlyFromTheExtractionFolder) {
    orvtest::TempDir dir("rowpaths");
    fs::create_directories(dir.path() / "out");
    std::ofstream(dir.path() / "out" / "7_0_inside.txt", std::ios::binary) << "inside";
    std::ofstream(dir.path() / "secret.txt", std::ios::binary) << "secret";
    Child()->SetExtractionPath(orv::Utf8ToWide((dir.path() / "out").string()).c_str());
    const std::string inside = (dir.path() / "out" / "7_0_inside.txt").string();
    const std::string outside = (dir.path() / "out" / ".." / "secret.txt").string();
    Run(CString(L"INSERT INTO OrderFiles (OrderId, Num, FileName, Method, Path) VALUES (7, 0, 'in.txt', 1, '") +
        orv::Utf8ToWide(inside).c_str() + L"')");
    Run(CString(L"INSERT INTO OrderFiles (OrderId, Num, FileName, Method, Path) VALUES (7, 1, 'out.txt', 1, '") +
        orv::Utf8ToWide(outside).c_str() + L"')");
    SelectOrder(7);
    itemhold::CAttachmentCounts counts;
    CStringArray warnings;
    ASSERT_EQ(Load(counts, warnings), TRUE)
        << FirstMessage();
    EXPECT_EQ(counts.inserted, 2);
    EXPECT_EQ(Attachments(), (std::vector<std::string>{"in.txt=inside", "out.txt="}));
    ASSERT_EQ(warnings.GetSize(), 1);
    EXPECT_EQ(Narrow(warnings[0]), Narrow(itemhold::kPathRefused) + outside);
}

TEST_P(ItemAttachments, ExtractedFilesFollowTheRows) {
    orvtest::TempDir dir("extracted");
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    Child()->SetExtractionPath(orv::Utf8ToWide(out.string()).c_str());
    Child()->SetExtractionEnabled(TRUE);
    Child()->SetDeleteExtractedFiles(TRUE);
    const ULONG a = AddAttachment(L"a.txt", B("aaaa"));
    for (const char* name : {"7_9_old.txt", "71_0_other.txt", "7%5F1_0_near.txt"})
        std::ofstream(out / name, std::ios::binary) << "old";
    SelectOrder(7);
    itemhold::CAttachmentCounts counts;
    CStringArray warnings;
    ASSERT_EQ(Save(counts, warnings), TRUE)
        << FirstMessage();
    const std::string file = "7_" + std::to_string(a) + "_a.txt";
    ASSERT_TRUE(fs::exists(out / file));
    std::ifstream in(out / file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "aaaa");
    EXPECT_EQ(counts.filesDeleted, 1);  // the file of an attachment no longer there
    EXPECT_FALSE(fs::exists(out / "7_9_old.txt"));
    EXPECT_TRUE(fs::exists(out / "71_0_other.txt"));
    EXPECT_TRUE(fs::exists(out / "7%5F1_0_near.txt"));
    // The row keeps the path and names; the file stands for the data.
    EXPECT_EQ(Narrow(Scalar(L"SELECT Path FROM OrderFiles")), Narrow(Child()->GetExtractionPath()) + "\\" + file);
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
    orvtest::TempDir dir("emptykey");
    Child()->SetExtractionPath(orv::Utf8ToWide(dir.path().string()).c_str());
    Child()->SetExtractionEnabled(TRUE);
    AddAttachment(L"a.txt", B("aaaa"));
    AddAttachment(L"b.txt", B("bbbb"));
    // A row whose key field holds nothing.
    CFieldInformation* id = Main()->FindFieldByName(L"id");
    id->SetValue(L"");
    id->ResetNewValue();
    itemhold::CAttachmentCounts counts;
    CStringArray warnings;
    m_handler.answer = 1;
    EXPECT_EQ(Save(counts, warnings), 1);
    ASSERT_EQ(m_handler.messages.size(), 1u);
    EXPECT_EQ(m_handler.messages[0],
              "Attachment error: Can't extract attachment to file. Parent primary key is empty.");
    EXPECT_EQ(counts.inserted, 0);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM OrderFiles"), CString(L"0"));
}

TEST_P(ItemAttachments, WithoutANumberColumnNothingIsTransferred) {
    Field(kNum)->SetMapiTag(0);
    AddAttachment(L"a.txt", B("aaaa"));
    SelectOrder(7);
    itemhold::CAttachmentCounts counts;
    CStringArray warnings;
    m_handler.answer = 0;
    EXPECT_EQ(Save(counts, warnings), 0);
    ASSERT_EQ(m_handler.messages.size(), 1u);
    EXPECT_EQ(m_handler.messages[0],
              "Attachment error: Attachment nr is not linked to a database field. Can't process attachments!");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM OrderFiles"), CString(L"0"));
}

TEST_P(ItemAttachments, AContactPictureRowReplacesThePictureAndKeepsThePhoto) {
    Child()->SetContactPictureMode(TRUE);
    // The contact's photo attachment and one other.
    const ULONG photo = AddAttachment(L"", B("old photo"));
    {
        IAttach* attach = nullptr;
        ASSERT_EQ(S_OK, m_message->OpenAttach(photo, nullptr, MAPI_MODIFY, &attach));
        SPropValue flag{};
        flag.ulPropTag = PR_ATTACHMENT_CONTACTPHOTO;
        flag.Value.b = TRUE;
        ASSERT_EQ(S_OK, HrSetOneProp(attach, &flag));
        ASSERT_EQ(S_OK, attach->SaveChanges(0));
        attach->Release();
    }
    const ULONG other = AddAttachment(L"notes.txt", B("notes"));
    CString sql;
    sql.Format(L"INSERT INTO OrderFiles (OrderId, Num, LongName, Method, Data) VALUES (7, %lu, 'ContactPicture.jpg', 1, %s)",
               static_cast<unsigned long>(photo), BinaryLiteral("new photo").GetString());
    Run(sql);
    sql.Format(L"INSERT INTO OrderFiles (OrderId, Num, FileName, Method, Data) VALUES (7, %lu, 'notes.txt', 1, %s)",
               static_cast<unsigned long>(other), BinaryLiteral("notes").GetString());
    Run(sql);
    SelectOrder(7);
    TestItem& contact = *m_item;
    itemhold::CAttachmentCounts counts;
    CStringArray warnings;
    ASSERT_EQ(Load(counts, warnings), TRUE) << FirstMessage();
    EXPECT_EQ(contact.calls, (std::vector<DISPID>{0xFABF, 0xFABE, 0xFABD}));
    EXPECT_EQ(contact.content, "new photo");
    EXPECT_EQ(contact.path.substr(contact.path.size() - 4), ".jpg");
    EXPECT_FALSE(fs::exists(contact.path));  // the temporary copy is gone
    EXPECT_EQ(counts.updated, 1);            // the old attachment was the photo
    EXPECT_EQ(counts.deleted, 0);            // which stays
    EXPECT_EQ(Attachments(), (std::vector<std::string>{"=old photo", "notes.txt=notes"}));

    // Without a picture there is nothing to remove.
    contact.calls.clear();
    contact.hasPicture = false;
    ASSERT_EQ(Load(counts, warnings), TRUE);
    EXPECT_EQ(contact.calls, (std::vector<DISPID>{0xFABF, 0xFABD}));
}

// The attachment table on a data source of its own: the section's data source and login with
// its stored password, not the link's (a password the servers would refuse is handed in).
TEST_P(ItemAttachments, AnAttachmentTableOfItsOwnDataSourceUsesItsStoredPassword) {
    App()->WriteProfileInt(kSection, L"UseParentConnection", 0);
    App()->WriteProfileString(kSection, L"DataSource", Dsn());
    App()->WriteProfileString(kSection, L"Login", User());
    ASSERT_EQ(WriteEncryptedPassword(kSection, Password()), S_OK);
    ConnectAttachments(L"not the password");
    CSQLObject* own = Child()->GetSQLObject();
    ASSERT_NE(own, nullptr);
    const ULONG a = AddAttachment(L"a.txt", B("aaaa"));
    SelectOrder(7);
    itemhold::CAttachmentCounts counts;
    CStringArray warnings;
    ASSERT_EQ(Save(counts, warnings), TRUE) << FirstMessage();
    EXPECT_EQ(counts.inserted, 1);
    EXPECT_EQ(Row(static_cast<int>(a)), "a.txt|1");
    EXPECT_EQ(Child()->GetSQLObject(), own);  // the same connection all along

    // A copy of the link's record reaches the table through the same source.
    std::unique_ptr<CSuperPersistentObject> copy(Main()->CloneRecord());
    auto* copied = static_cast<CDynamicPersistentObject*>(copy.get())->GetChildRecord(DYNOBJ_ATTACHMENT_CHILD);
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->GetSQLObject(), nullptr);
    EXPECT_EQ(copied->CountRows(orv::TextOrId()), 1);
}

// A wrong table, column, data source or password leaves the attachment record without any
// connection and says why; the stored password appears in no text.
TEST_P(ItemAttachments, AWrongAttachmentTableOrSourceIsAClearErrorAndNothingStaysOpen) {
    const CString secret = L"Wr0ng-Secret-7731";
    struct Case {
        const char* what;
        const wchar_t* table;
        const wchar_t* extraColumn;
        int useParent;
        const wchar_t* dataSource;  // null: the test's own
        bool serversOnly;           // SQLite3 takes no password
    };
    const Case cases[] = {
        {"no such table", L"NoSuchFiles", nullptr, 1, nullptr, false},
        {"no such column", L"OrderFiles", L"NoSuchColumn", 1, nullptr, false},
        {"no such data source", L"OrderFiles", nullptr, 0, L"NoSuchSource7731", false},
        {"a stored password the server refuses", L"OrderFiles", nullptr, 0, nullptr, true},
    };
    for (const Case& c : cases) {
        if (c.serversOnly && backend() == orvtest::Backend::Sqlite) continue;
        SCOPED_TRACE(c.what);
        MakeRecords(c.table);
        if (c.extraColumn) { ASSERT_NE(Child()->AddField(c.extraColumn, 12, 10, FALSE, FALSE), nullptr); }
        App()->WriteProfileInt(kSection, L"UseParentConnection", c.useParent);
        App()->WriteProfileString(kSection, L"DataSource", c.dataSource ? CString(c.dataSource) : Dsn());
        App()->WriteProfileString(kSection, L"Login", User());
        ASSERT_EQ(WriteEncryptedPassword(kSection, secret), S_OK);
        CString error;
        EXPECT_FALSE(Main()->ConnectAttachmentTable(Dsn(), User(), Password(), kSection, error));
        EXPECT_FALSE(error.IsEmpty());
        EXPECT_EQ(error.Find(secret), -1) << Narrow(error);
        EXPECT_EQ(Child()->GetSQLObject(), nullptr) << Narrow(error);

        // The transfer then stops at its first query, and nothing reaches the link's tables.
        m_handler.messages.clear();
        AddAttachment(L"a.txt", B("aaaa"));
        SelectOrder(7);
        itemhold::CAttachmentCounts counts;
        CStringArray warnings;
        m_handler.answer = 1;
        Save(counts, warnings);
        EXPECT_EQ(counts.inserted, 0);
        ASSERT_EQ(m_handler.messages.size(), 1u);
        EXPECT_EQ(m_handler.messages[0].find(Narrow(secret)), std::string::npos);
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM OrderFiles"), CString(L"0"));
    }
}

TEST_P(ItemAttachments, ParentMappingsCarryTheOrdersKeyIntoItsAttachmentRows) {
    // The mapped column is the attachment record's key to the order.
    EXPECT_TRUE(Field(kOrderId)->IsPrimaryKey());
    EXPECT_EQ(Field(kOrderId)->GetForeignColumnId(), Main()->FindFieldByName(L"id")->GetColumnId());
    AddAttachment(L"a.txt", B("aaaa"));
    SelectOrder(71);
    itemhold::CAttachmentCounts counts;
    CStringArray warnings;
    ASSERT_EQ(Save(counts, warnings), TRUE) << FirstMessage();
    EXPECT_EQ(Scalar(L"SELECT OrderId FROM OrderFiles"), CString(L"71"));

    // A mapping to a column the table does not have is refused.
    App()->WriteProfileString(itemhold::GetParentMappingsSection(kSection), L"Num", L"Missing");
    CString error;
    EXPECT_FALSE(Main()->ApplyParentMappings(kSection, error));
    EXPECT_NE(error.Find(L"Missing"), -1) << Narrow(error);
}

TEST_P(ItemAttachments, ConversionWarningsOfTheColumnsComeWithTheTransfer) {
    itemhold::CDB_FieldLink link;
    link.m_columnName = L"FileName";
    link.m_outlookFieldName = L"Attachment file name";
    link.m_sqlType = 12;
    link.m_columnSize = 4;
    Field(kFileName)->SetFieldLink(&link);
    AddAttachment(L"report.txt", B("data"));
    SelectOrder(7);
    itemhold::CAttachmentCounts counts;
    CStringArray warnings;
    warnings.Add(L"before");
    ASSERT_EQ(Save(counts, warnings), TRUE) << FirstMessage();
    ASSERT_EQ(warnings.GetSize(), 2);
    EXPECT_NE(warnings[0].Find(L"Attachment file name"), -1) << Narrow(warnings[0]);
    EXPECT_EQ(warnings[1], CString(L"before"));
    EXPECT_EQ(Scalar(L"SELECT FileName FROM OrderFiles"), CString(L"repo"));
}

ORV_DB_SUITE(ItemAttachments);

}  // namespace
