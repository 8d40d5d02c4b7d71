// Long text, binary values and text beyond the Basic Multilingual Plane on their way into the
// database and back, through every path that carries them: the link connection's values,
// the persistent objects' INSERT and UPDATE, statement parameters, and long data sent and
// read in pieces, on every driver (a database of its own per test). Values are compared
// exactly after the round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "framework/core/ovapp.h"
#include "framework/data/blob.h"
#include "framework/data/dbconnection.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcapi.h"
#include "framework/data/superpersistent.h"
#include "support/db_backend_test.h"
#include "support/text.h"
#include "ui/msgbox.h"

namespace {

using orvtest::Narrow;

std::string U8(const std::wstring& text) { return orv::WideToUtf8(text); }

std::string StatusText(CSQLObject* sql) {
    CString message;
    if (sql) sql->GetStatusMessage(message, nullptr, FALSE);
    return U8(message.GetString());
}

// First difference of two texts, for a readable failure of a long comparison.
std::string Difference(const std::wstring& expected, const std::wstring& actual) {
    std::size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
    return "lengths " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
           ", first difference at " + std::to_string(i);
}

#define EXPECT_SAME_TEXT(expected, actual)                                   \
    do {                                                                     \
        const std::wstring e_ = (expected), a_ = (actual);                   \
        EXPECT_TRUE(e_ == a_) << Difference(e_, a_);                         \
    } while (0)

constexpr WORD kDefinition = 701;
enum : WORD { kId = 1, kBody = 2, kNotes = 3, kData = 4, kName = 5, kNote = 6 };

// A persistent object on `table` with the named fields.
struct FieldSpec {
    WORD id;
    UINT type;
    UINT size;
    BOOL key;
    const wchar_t* name;
};
template <class Row>
void Define(Row& row, const CString& table, std::initializer_list<FieldSpec> fields) {
    row.SetDefinitionId(kDefinition);
    row.SetRawTableName(table);
    row.SetPermission(DBRIGHT_ALL, TRUE);
    for (const FieldSpec& f : fields) {
        ASSERT_TRUE(row.AddField(f.id, f.type, f.size, FALSE, f.key, 0, 0, FALSE, FALSE));
        row.GetField(f.id)->SetName(f.name);
    }
}

CMapWordToString KeyOf(WORD field, const wchar_t* value) {
    CMapWordToString key;
    key.SetAt(field, value);
    return key;
}

std::vector<unsigned char> Bytes(std::size_t size, int seed) {
    std::vector<unsigned char> bytes(size);
    std::mt19937 random(static_cast<unsigned>(seed));
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    if (size > 1) bytes[1] = 0;  // embedded zero bytes stay
    return bytes;
}

// The bytes of a field's long-value buffer.
std::vector<unsigned char> BlobBytes(CFieldInformation* field) {
    const CBlob& blob = field->GetBlob();
    const auto* data = static_cast<const unsigned char*>(blob.GetData());
    return data ? std::vector<unsigned char>(data, data + blob.GetSize()) : std::vector<unsigned char>();
}

void SetBlobBytes(CFieldInformation* field, const std::vector<unsigned char>& bytes) {
    CBlob& blob = field->GetBlob();
    if (bytes.empty()) {
        blob.Free();
    } else {
        void* data = blob.Alloc(bytes.size());
        ASSERT_NE(data, nullptr);
        std::memcpy(data, bytes.data(), bytes.size());
        blob.Unlock();
    }
    field->SetModified(TRUE);
}

// Answers the length probe of a long value with "no total", so that the value is read in
// pieces into a growing block.
class NoTotalObject : public CODBCObject {
public:
    orvodbc::SQLRETURN OdbcGetData(orvodbc::SQLUSMALLINT column, orvodbc::SQLSMALLINT cType,
                                   orvodbc::SQLPOINTER buffer, orvodbc::SQLLEN length,
                                   orvodbc::SQLLEN* indicator) override {
        orvodbc::SQLRETURN rc = CODBCObject::OdbcGetData(column, cType, buffer, length, indicator);
        if (length == 0 && SQL_SUCCEEDED(rc) && indicator && *indicator >= 0) {
            ++probes;
            *indicator = SQL_NO_TOTAL;
        } else {
            ++pieces;
        }
        return rc;
    }
    int probes = 0;
    int pieces = 0;
};

// Answers the length probe with a length no memory can hold.
class HugeValueObject : public CODBCObject {
public:
    orvodbc::SQLRETURN OdbcGetData(orvodbc::SQLUSMALLINT column, orvodbc::SQLSMALLINT cType,
                                   orvodbc::SQLPOINTER buffer, orvodbc::SQLLEN length,
                                   orvodbc::SQLLEN* indicator) override {
        orvodbc::SQLRETURN rc = CODBCObject::OdbcGetData(column, cType, buffer, length, indicator);
        if (length == 0 && SQL_SUCCEEDED(rc) && indicator && *indicator >= 0) *indicator = 1LL << 46;
        return rc;
    }
};

// Records every report; CheckResult passes the result on.
class Handler : public CExternErrorHandler {
public:
    HRESULT ReportError(LPCTSTR text, HRESULT hr) override;
    HRESULT CheckResult(HRESULT hr) override { return hr; }
    int ShowMessage(LPCTSTR) override { return 1; }
    std::vector<std::wstring> reports;
};

// The application object, counting the connection errors shown to the user.
class TestApp : public COVApp {
public:
    TestApp() : COVApp(L"LongValues") {}
    void ReportConnectionError(CSQLObject* sqlObject, CSuperPersistentObject* object) override {
        reportedStatuses.push_back(sqlObject ? sqlObject->GetStatus() : -1);
        COVApp::ReportConnectionError(sqlObject, object);
    }
    std::vector<int> reportedStatuses;
};

HRESULT Handler::ReportError(LPCTSTR text, HRESULT hr) {
    reports.emplace_back(text ? text : L"");
    return hr;
}

// About `characters` characters of text with accents, CJK and a character beyond U+FFFF.
std::wstring MixedText(std::size_t characters, int seed) {
    std::wstring text;
    for (int i = seed; text.size() < characters; ++i)
        text += L"line " + std::to_wstring(i) + L" caf\u00e9 \u4e2d\u6587 \U0001F600 \u00c5sa\n";
    text.resize(characters);
    // never end inside a surrogate-free text with a cut pair: wide text has none
    return text;
}

class LongValues : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        app_ = std::make_unique<TestApp>();
        link_ = std::make_unique<CDBConnection>(&handler_);
        CString dsn = Dsn(), login = User(), password = Password();
        ASSERT_EQ(link_->Connect(dsn, login, password, FALSE, FALSE), S_OK)
            << (handler_.reports.empty() ? "" : U8(handler_.reports[0]));
        ASSERT_NE(Sql(), nullptr);
    }
    void TearDown() override {
        link_.reset();
        if (app_) app_->ExitInstance();
        app_.reset();
        orv::MessageBoxSink::Reset();
        DbBackendTest::TearDown();
    }

    // A table of this test (the test's database is dropped after it).
    CString Table(const wchar_t* stem) { return CString(L"lv_") + stem; }
    CSQLObject* Sql() { return app_ ? app_->FindConnection(L"D_CONNECT") : nullptr; }
    void Run(const CString& sql) {
        CSQLObject* s = Sql();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->ExecDirect(sql, FALSE)) << U8(sql.GetString()) << ": " << StatusText(s);
        s->CloseStatement();
    }
    // The value of the first column of the first row, read as long text (exact).
    std::wstring ReadText(const CString& sql) {
        CSQLObject* s = Sql();
        EXPECT_TRUE(s->ExecDirect(sql)) << U8(sql.GetString());
        std::wstring text;
        if (s->FetchNext()) {
            CBlob blob;
            int outcome = -1;
            if (s->GetLongData(1, &blob, &outcome)) text = orv::OdbcTextOf(blob);
            EXPECT_EQ(outcome, 0);
        }
        s->CloseStatement();
        return text;
    }
    // A new SQL object connected to the test's database.
    std::unique_ptr<CODBCObject> ConnectNew(CODBCObject* object = nullptr) {
        std::unique_ptr<CODBCObject> o(object ? object : new CODBCObject());
        Connect(*o);
        return o;
    }
    // The length in characters of a text column (MariaDB's length() counts bytes).
    const wchar_t* CharLength() const { return backend() == orvtest::Backend::MariaDb ? L"char_length" : L"length"; }

    std::unique_ptr<TestApp> app_;
    Handler handler_;
    std::unique_ptr<CDBConnection> link_;
};

// ---- the link connection --------------------------------------------------------------------------

TEST_P(LongValues, LongTextThroughTheLinkConnection) {
    const CString table = Table(L"link");
    Run(L"CREATE TABLE " + table + L" (id INTEGER PRIMARY KEY, body " + LongTextType() + L")");
    auto* row = new CDynamicPersistentObject();
    Define(*row, table, {{kId, DBFT_INT, 4, TRUE, L"id"}, {kBody, DBFT_BLOBVARCHAR, 0x200000, FALSE, L"body"}});
    link_->SetRecord(row);
    link_->SetTableName(table);
    ASSERT_TRUE(row->GetField(kBody)->UsesBlob());

    // A new row with about 1.5 million characters, then an update with another long text,
    // a short one and the empty one (NULL).
    const std::wstring texts[] = {MixedText(1500000, 1), MixedText(1200001, 7), L"\U0001F600", L""};
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(text.size());
        CStringArray names, values;
        names.Add(L"id");
        values.Add(L"1");
        ASSERT_EQ(link_->SetValues(names, values, FALSE), S_OK);
        int state = 0;
        ASSERT_EQ(link_->FindRecord(&state, FALSE, FALSE), S_OK);
        EXPECT_EQ(state, &text == &texts[0] ? PORECORD_NEW : PORECORD_EDIT);
        names.RemoveAll();
        values.RemoveAll();
        names.Add(L"body");
        values.Add(CString(text.c_str()));
        ASSERT_EQ(link_->SetValues(names, values, TRUE), S_OK);
        CString warning;
        int noRows = -1;
        ASSERT_EQ(link_->SaveRecord(&warning, &noRows, nullptr, nullptr, nullptr), S_OK)
            << (handler_.reports.empty() ? "" : U8(handler_.reports.back()));
        EXPECT_EQ(noRows, 0);
        int rows = 0;
        link_->GetRowsAffected(&rows);
        EXPECT_EQ(rows, 1);

        // as the table holds it
        EXPECT_SAME_TEXT(text, ReadText(L"SELECT body FROM " + table + L" WHERE id = 1"));
        CString isNull;
        CSQLObject* s = Sql();
        ASSERT_TRUE(s->ExecDirect(L"SELECT COUNT(*) FROM " + table + L" WHERE body IS NULL"));
        ASSERT_TRUE(s->FetchNext());
        s->GetColumnText(1, isNull, DBFT_INT);
        s->CloseStatement();
        EXPECT_EQ(std::wstring(isNull.GetString()), text.empty() ? L"1" : L"0");

        // as the link reads it back
        ASSERT_EQ(link_->LoadRecord(), S_OK);
        CStringArray readNames, readValues;
        ASSERT_EQ(link_->GetValues(readNames, readValues), S_OK);
        ASSERT_EQ(readValues.GetSize(), 2);
        EXPECT_SAME_TEXT(text, std::wstring(readValues[1].GetString()));
    }
    EXPECT_TRUE(handler_.reports.empty());
}

// ---- persistent objects ---------------------------------------------------------------------------

TEST_P(LongValues, LongTextThroughPersistentObjects) {
    const CString table = Table(L"notes");
    Run(L"CREATE TABLE " + table + L" (id INTEGER, notes " + LongTextType() + L", body " + LongTextType() + L")");
    // notes: long text kept in the value (a parameter above 500 characters, else a literal);
    // body: long text kept in the long-value buffer.
    const std::initializer_list<FieldSpec> fields = {{kId, DBFT_INT, 4, TRUE, L"id"},
                                                     {kNotes, DBFT_BLOBVARCHAR, 1000, FALSE, L"notes"},
                                                     {kBody, DBFT_BLOBVARCHAR, 0x100000, FALSE, L"body"}};
    struct Step {
        std::wstring notes, body;
    };
    const Step steps[] = {
        {MixedText(40000, 3), MixedText(1500000, 4)},  // INSERT
        {MixedText(480, 5), MixedText(2, 6)},           // UPDATE: a short literal beside the parameter
        {MixedText(30001, 8), MixedText(900000, 9)},    // UPDATE of both as parameters
    };
    for (const Step& step : steps) {
        const bool insert = &step == &steps[0];
        SCOPED_TRACE(insert ? "insert" : "update");
        CSuperPersistentObject row;
        Define(row, table, fields);
        if (insert) {
            row.SetRecordState(PORECORD_NEW);
            row.SetFieldCurrentText(kId, L"1");
        } else {
            CMapWordToString key = KeyOf(kId, L"1");
            ASSERT_TRUE(row.LoadRecord(&key));
            row.SetRecordState(PORECORD_EDIT_DELETE);
        }
        row.SetFieldCurrentText(kNotes, step.notes.c_str());
        ASSERT_TRUE(orv::StoreOdbcText(row.GetField(kBody)->GetBlob(), step.body));
        row.GetField(kBody)->SetModified(TRUE);
        long long rows = 0;
        ASSERT_TRUE(row.SaveRecord(nullptr, &rows)) << StatusText(row.GetSQLObject());
        EXPECT_EQ(rows, 1);

        CSuperPersistentObject other;
        Define(other, table, fields);
        CMapWordToString key = KeyOf(kId, L"1");
        ASSERT_TRUE(other.LoadRecord(&key));
        CString notes;
        other.GetFieldCurrentText(kNotes, notes);
        EXPECT_SAME_TEXT(step.notes, std::wstring(notes.GetString()));
        EXPECT_SAME_TEXT(step.body, orv::OdbcTextOf(other.GetField(kBody)->GetBlob()));
        EXPECT_SAME_TEXT(step.body, ReadText(L"SELECT body FROM " + table + L" WHERE id = 1"));
    }
}

// ---- statement parameters and long data in pieces ---------------------------------------------------

TEST_P(LongValues, TextParametersAndLongDataInPieces) {
    const CString table = Table(L"params");
    auto o = ConnectNew();
    CString create = L"CREATE TABLE " + table + L" (id INTEGER, name VARCHAR(40), body " + LongTextType() + L")";
    ASSERT_TRUE(o->ExecDirect(create, FALSE));
    const std::wstring name = L"Zo\u00eb \u4e2d \U0001F600!";
    const std::wstring body = MixedText(1300000, 11);
    orv::OdbcText name16(name);
    const orv::OdbcText body16(body);
    ASSERT_TRUE(o->Prepare(L"INSERT INTO " + table + L" (id, name, body) VALUES (?, ?, ?)", FALSE, 0));
    LONG id = 1;
    ASSERT_TRUE(o->BindParameterLong(1, &id, DBPARAM_INPUT, FALSE));
    ASSERT_TRUE(o->BindParameterText(2, name16.get(), static_cast<long long>(name16.bytes()), DBPARAM_INPUT, FALSE));
    ASSERT_TRUE(o->BindParameter(3, DBFT_BLOBVARCHAR, DBFT_BLOBVARCHAR, nullptr,
                                 static_cast<long long>(body16.bytes()), DBPARAM_INPUT, FALSE));
    // pieces of an odd size, so that a piece ends between the two halves of a pair (the ninth
    // one of this text does: the object holds the high half back for the next piece)
    auto supply = [](int, void* buffer, long long maxBytes, long long offset, void* context) -> long long {
        const auto* text = static_cast<const orv::OdbcText*>(context);
        const long long size = static_cast<long long>(text->bytes());
        long long n = std::min<long long>({maxBytes, size - offset, 300006});
        if (n <= 0) return 0;
        std::memcpy(buffer, reinterpret_cast<const unsigned char*>(text->units()) + offset, static_cast<std::size_t>(n));
        return n;
    };
    ASSERT_TRUE(o->Execute(FALSE, supply, const_cast<orv::OdbcText*>(&body16)));
    EXPECT_EQ(o->GetRowCount(), 1);

    const CString select = L"SELECT name, body FROM " + table + L" WHERE id = 1";
    ASSERT_TRUE(o->ExecDirect(select));
    ASSERT_TRUE(o->FetchNext());
    CString value;
    ASSERT_TRUE(o->GetColumnText(1, value, DBFT_VARCHAR));
    EXPECT_SAME_TEXT(name, std::wstring(value.GetString()));
    CBlob blob;
    int outcome = -1;
    ASSERT_NE(o->GetLongData(2, &blob, &outcome), nullptr);
    EXPECT_EQ(outcome, 0);
    EXPECT_SAME_TEXT(body, orv::OdbcTextOf(blob));
    o->CloseStatement();

    // read in pieces of 1 MiB into a growing block, the driver giving no total
    auto pieces = std::make_unique<NoTotalObject>();
    NoTotalObject* probe = pieces.get();
    auto reader = ConnectNew(pieces.release());
    ASSERT_TRUE(reader->ExecDirect(select));
    ASSERT_TRUE(reader->FetchNext());
    outcome = -1;
    ASSERT_NE(reader->GetLongData(2, &blob, &outcome), nullptr);
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(probe->probes, 1);
    EXPECT_GE(probe->pieces, 3);
    EXPECT_SAME_TEXT(body, orv::OdbcTextOf(blob));
    EXPECT_EQ(blob.GetSize(), body16.bytes());
}

// ---- binary values -------------------------------------------------------------------------------------

TEST_P(LongValues, BinaryValuesOfEverySize) {
    const CString table = Table(L"bin");
    Run(L"CREATE TABLE " + table + L" (id INTEGER, data " + LongBinaryType() + L")");
    const std::initializer_list<FieldSpec> fields = {{kId, DBFT_INT, 4, TRUE, L"id"},
                                                     {kData, DBFT_BLOBBINARY, 0, FALSE, L"data"}};
    const std::size_t sizes[] = {0, 1, 2, 4, 3 * 1024 * 1024 + 5};
    auto load = [&](int id) {
        CSuperPersistentObject row;
        Define(row, table, fields);
        const std::wstring key = std::to_wstring(id);
        CMapWordToString keys = KeyOf(kId, key.c_str());
        EXPECT_TRUE(row.LoadRecord(&keys)) << id;
        return BlobBytes(row.GetField(kData));
    };
    int id = 0;
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::vector<unsigned char> value = Bytes(size, static_cast<int>(size));
        // INSERT with the value
        {
            CSuperPersistentObject row;
            Define(row, table, fields);
            row.SetRecordState(PORECORD_NEW);
            row.SetFieldCurrentText(kId, std::to_wstring(++id).c_str());
            SetBlobBytes(row.GetField(kData), value);
            long long rows = 0;
            ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
            EXPECT_EQ(rows, 1);
            EXPECT_TRUE(load(id) == value) << "insert, " << load(id).size() << " bytes read";
        }
        // UPDATE from four bytes to the value
        {
            CSuperPersistentObject row;
            Define(row, table, fields);
            row.SetRecordState(PORECORD_NEW);
            row.SetFieldCurrentText(kId, std::to_wstring(++id).c_str());
            SetBlobBytes(row.GetField(kData), Bytes(4, 99));
            long long rows = 0;
            ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
            CSuperPersistentObject edit;
            Define(edit, table, fields);
            const std::wstring key = std::to_wstring(id);
            CMapWordToString keys = KeyOf(kId, key.c_str());
            ASSERT_TRUE(edit.LoadRecord(&keys));
            edit.SetRecordState(PORECORD_EDIT_DELETE);
            ASSERT_EQ(BlobBytes(edit.GetField(kData)).size(), 4u);
            SetBlobBytes(edit.GetField(kData), value);
            rows = 0;
            ASSERT_TRUE(edit.SaveRecord(nullptr, &rows));
            EXPECT_EQ(rows, 1);
            EXPECT_TRUE(load(id) == value) << "update, " << load(id).size() << " bytes read";
        }
    }
}

// ---- characters beyond U+FFFF in statement text ----------------------------------------------------------

TEST_P(LongValues, CharactersBeyondTheBmpInStatements) {
    const CString table = Table(L"contacts");
    Run(L"CREATE TABLE " + table + L" (name VARCHAR(40), note VARCHAR(40))");
    const std::initializer_list<FieldSpec> fields = {{kName, DBFT_VARCHAR, 40, TRUE, L"name"},
                                                     {kNote, DBFT_VARCHAR, 40, FALSE, L"note"}};
    const std::wstring name = L"Ann \U0001F600 \u00e9\u4e2d";
    const std::wstring note = L"\U0001F44D\U0001F3FD ok";
    {
        CSuperPersistentObject row;
        Define(row, table, fields);
        row.SetRecordState(PORECORD_NEW);
        row.SetFieldCurrentText(kName, name.c_str());
        row.SetFieldCurrentText(kNote, L"first");
        long long rows = 0;
        ASSERT_TRUE(row.SaveRecord(nullptr, &rows)) << StatusText(row.GetSQLObject());
        EXPECT_EQ(rows, 1);
    }
    {
        // found by the key that holds the character, and changed
        CSuperPersistentObject row;
        Define(row, table, fields);
        CMapWordToString key = KeyOf(kName, name.c_str());
        ASSERT_TRUE(row.LoadRecord(&key));
        row.SetRecordState(PORECORD_EDIT_DELETE);
        row.SetFieldCurrentText(kNote, note.c_str());
        long long rows = 0;
        ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
        EXPECT_EQ(rows, 1);
    }
    CSQLObject* s = Sql();
    ASSERT_TRUE(s->ExecDirect(L"SELECT name, note FROM " + table));
    ASSERT_TRUE(s->FetchNext());
    CString a, b;
    ASSERT_TRUE(s->GetColumnText(1, a, DBFT_VARCHAR));
    ASSERT_TRUE(s->GetColumnText(2, b, DBFT_VARCHAR));
    EXPECT_FALSE(s->FetchNext());
    s->CloseStatement();
    EXPECT_SAME_TEXT(name, std::wstring(a.GetString()));
    EXPECT_SAME_TEXT(note, std::wstring(b.GetString()));
    // the database holds the characters themselves (one each), not their halves
    ASSERT_TRUE(s->ExecDirect(L"SELECT COUNT(*) FROM " + table + L" WHERE note = '\U0001F44D\U0001F3FD ok' AND " +
                              CharLength() + L"(name) = 8"));
    ASSERT_TRUE(s->FetchNext());
    ASSERT_TRUE(s->GetColumnText(1, a, DBFT_INT));
    s->CloseStatement();
    EXPECT_EQ(std::wstring(a.GetString()), L"1");
}

// ---- a long value without memory --------------------------------------------------------------------------------

// ---- one object saving again and again ---------------------------------------------------------------

// One persistent object saves one row many times: its statements are kept and run again with
// new values, so each value must reach the row as it is meant whatever the value before it
// was (NULL, the empty text, text with quotes, characters beyond U+FFFF, long text sent as a
// parameter, long and one-byte binary values); rows affected and failures as ever.
TEST_P(LongValues, OneObjectSavingAgainStoresEachValue) {
    constexpr WORD kAmount = kNote;
    const CString table = Table(L"again");
    Run(L"CREATE TABLE " + table + L" (id INTEGER, name VARCHAR(40), amount DOUBLE PRECISION, notes " +
        LongTextType() + L", data " + LongBinaryType() + L")");
    Run(L"CREATE UNIQUE INDEX lv_again_id ON " + table + L" (id)");
    const std::initializer_list<FieldSpec> fields = {{kId, DBFT_INT, 4, TRUE, L"id"},
                                                     {kName, DBFT_VARCHAR, 40, FALSE, L"name"},
                                                     {kAmount, DBFT_DOUBLE, 8, FALSE, L"amount"},
                                                     {kNotes, DBFT_BLOBVARCHAR, 4000, FALSE, L"notes"},
                                                     {kData, DBFT_BLOBBINARY, 0, FALSE, L"data"}};
    auto count = [&](const CString& condition) {
        CSQLObject* s = Sql();
        CString text;
        EXPECT_TRUE(s->ExecDirect(L"SELECT COUNT(*) FROM " + table + L" WHERE " + condition));
        if (s->FetchNext()) s->GetColumnText(1, text, DBFT_VARCHAR);
        while (s->FetchNext()) {
        }
        s->CloseStatement();
        return Narrow(text);
    };
    auto loaded = [&](const wchar_t* id) {
        auto row = std::make_unique<CSuperPersistentObject>();
        Define(*row, table, fields);
        CMapWordToString keys = KeyOf(kId, id);
        EXPECT_TRUE(row->LoadRecord(&keys)) << Narrow(CString(id));
        return row;
    };
    auto text = [](CSuperPersistentObject& row, WORD field) {
        CString value;
        row.GetFieldCurrentText(field, value);
        return std::wstring(value.GetString());
    };

    CSuperPersistentObject row;
    Define(row, table, fields);
    long long rows = 0;
    // INSERTs: a NULL name left out, then one with a name (another column list).
    for (const wchar_t* id : {L"1", L"2", L"3"}) {
        row.SetRecordState(PORECORD_NEW);
        row.SetFieldCurrentText(kId, id);
        row.SetFieldCurrentText(kName, CString(id) == L"2" ? L"two" : L"");
        row.SetFieldCurrentText(kAmount, id);
        row.SetFieldCurrentText(kNotes, L"short");
        ASSERT_TRUE(row.SaveRecord(nullptr, &rows)) << StatusText(row.GetSQLObject());
        EXPECT_EQ(rows, 1);
    }
    EXPECT_EQ(count(L"name IS NULL"), "2");
    EXPECT_EQ(count(L"name = 'two' AND amount = 2 AND id = 2"), "1");

    // UPDATEs of row 1 through the same object: each value after a value of another kind.
    CMapWordToString one = KeyOf(kId, L"1");
    ASSERT_TRUE(row.LoadRecord(&one));
    const std::wstring tricky = L"O'Brien \\ \U0001F600 \u00e9\u4e2d";
    const std::wstring longText = MixedText(2500, 3);
    struct Step {
        const wchar_t* name;   // nullptr: unchanged
        const wchar_t* amount;
        const std::wstring* notes;
    };
    const std::wstring shortNotes = L"s";
    const std::wstring empty;
    const Step steps[] = {
        {tricky.c_str(), nullptr, nullptr},   // NULL -> text
        {L"", nullptr, nullptr},              // text -> NULL
        {L"back", L"1.25", nullptr},          // NULL -> text; a fraction keeps its literal
        {nullptr, L"7", &longText},           // long text as a parameter
        {nullptr, L"", &shortNotes},          // short text after long text; amount NULL
        {tricky.c_str(), L"-3", &empty},      // notes NULL
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(Narrow(CString(step.name ? step.name : L"-")));
        row.SetRecordState(PORECORD_EDIT_DELETE);
        if (step.name) row.SetFieldCurrentText(kName, step.name);
        if (step.amount) row.SetFieldCurrentText(kAmount, step.amount);
        if (step.notes) row.SetFieldCurrentText(kNotes, step.notes->c_str());
        rows = 0;
        ASSERT_TRUE(row.SaveRecord(&one, &rows)) << StatusText(row.GetSQLObject());
        EXPECT_EQ(rows, 1);
        auto stored = loaded(L"1");
        CString name, amount;
        row.GetFieldStoredText(kName, name);
        row.GetFieldStoredText(kAmount, amount);
        EXPECT_SAME_TEXT(std::wstring(name.GetString()), text(*stored, kName));
        EXPECT_EQ(std::stod("0" + Narrow(amount)), std::stod("0" + Narrow(CString(text(*stored, kAmount).c_str()))));
        CString notes;
        row.GetFieldStoredText(kNotes, notes);
        EXPECT_SAME_TEXT(std::wstring(notes.GetString()), text(*stored, kNotes));
        EXPECT_EQ(count(L"id = 1 AND name IS NULL"), name.IsEmpty() ? "1" : "0");
        EXPECT_EQ(count(L"id = 1 AND amount IS NULL"), amount.IsEmpty() ? "1" : "0");
        EXPECT_EQ(count(L"id = 1 AND notes IS NULL"), notes.IsEmpty() ? "1" : "0");
    }
    EXPECT_EQ(count(L"id <> 1 AND name = 'two'"), "1");  // the other rows untouched
    EXPECT_EQ(count(L"id = 3 AND name IS NULL AND amount = 3"), "1");

    // Binary values: long, then one byte, then long again.
    for (std::size_t size : {std::size_t{70000}, std::size_t{1}, std::size_t{300}}) {
        SCOPED_TRACE(size);
        const std::vector<unsigned char> value = Bytes(size, static_cast<int>(size));
        row.SetRecordState(PORECORD_EDIT_DELETE);
        SetBlobBytes(row.GetField(kData), value);
        row.SetFieldCurrentText(kName, (L"bytes " + std::to_wstring(size)).c_str());
        ASSERT_TRUE(row.SaveRecord(&one, &rows)) << StatusText(row.GetSQLObject());
        EXPECT_EQ(rows, 1);
        auto stored = loaded(L"1");
        EXPECT_TRUE(BlobBytes(stored->GetField(kData)) == value) << BlobBytes(stored->GetField(kData)).size();
        EXPECT_EQ(text(*stored, kName), L"bytes " + std::to_wstring(size));
    }

    // Rows affected: an UPDATE by a key no row has touches none.
    CMapWordToString missing = KeyOf(kId, L"99");
    row.SetRecordState(PORECORD_EDIT_DELETE);
    row.SetFieldCurrentText(kName, L"nobody");
    rows = -5;
    ASSERT_TRUE(row.SaveRecord(&missing, &rows));
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(count(L"name = 'nobody'"), "0");

    // A failed save (a key taken) is reported with the database's text; the next save of the
    // same statement runs.
    row.SetRecordState(PORECORD_NEW);
    row.SetFieldCurrentText(kId, L"2");
    row.SetFieldCurrentText(kName, L"again");
    row.SetFieldCurrentText(kAmount, L"5");
    row.SetFieldCurrentText(kNotes, L"x");
    SetBlobBytes(row.GetField(kData), {});
    EXPECT_FALSE(row.SaveRecord(nullptr, &rows));
    CString diagnostic;
    row.GetSQLObject()->GetDiagnosticText(diagnostic, nullptr, FALSE);
    EXPECT_FALSE(diagnostic.IsEmpty());
    EXPECT_NE(row.GetSQLObject()->GetStatus(), DBSTATUS_SUCCESS);
    row.SetFieldCurrentText(kId, L"4");
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows)) << StatusText(row.GetSQLObject());
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(count(L"id = 4 AND name = 'again' AND amount = 5"), "1");
    EXPECT_EQ(count(L"id = 2 AND name = 'two'"), "1");
}

TEST_P(LongValues, LongValueWithoutMemoryIsReported) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer stops at an allocation no memory can hold";
#else
    const CString table = Table(L"huge");
    // (a long text on MariaDB is read as of unknown length, its driver counting characters:
    // there the length probe answers for a binary value)
    const bool binary = backend() == orvtest::Backend::MariaDb;
    Run(L"CREATE TABLE " + table + L" (id INTEGER, body " + (binary ? LongBinaryType() : LongTextType()) + L")");
    Run(L"INSERT INTO " + table + L" (id, body) VALUES (1, 'x')");
    auto o = ConnectNew(new HugeValueObject());
    ASSERT_TRUE(o->ExecDirect(L"SELECT body FROM " + table));
    ASSERT_TRUE(o->FetchNext());
    CBlob target;
    ASSERT_NE(target.Alloc(8), nullptr);
    int outcome = -1;
    EXPECT_EQ(o->GetLongData(1, &target, &outcome), nullptr);
    EXPECT_EQ(outcome, DBSTATUS_OUT_OF_MEMORY);
    EXPECT_EQ(o->GetStatus(), DBSTATUS_OUT_OF_MEMORY);
    // shown to the user once, with the status
    EXPECT_EQ(app_->reportedStatuses, std::vector<int>{DBSTATUS_OUT_OF_MEMORY});
    EXPECT_FALSE(target.HasBlock());
    // into the binding's own block as well
    outcome = -1;
    EXPECT_EQ(o->GetLongData(1, nullptr, &outcome), nullptr);
    EXPECT_EQ(outcome, DBSTATUS_OUT_OF_MEMORY);
    EXPECT_EQ(app_->reportedStatuses.size(), 2u);
    EXPECT_FALSE(o->GetBinding(1)->longData.HasBlock());
#endif
}

ORV_DB_SUITE(LongValues);

}  // namespace
