// Result columns, value conversion, long data edge cases and CBlob, over the SQLite3 driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/file.h"
#include "framework/data/blob.h"
#include "framework/data/dbprogress.h"
#include "support/odbc_test_env.h"
#include "stmt_cases.h"

namespace {

using stmtcases::Exec;

class SqliteColumns : public stmtcases::SqliteTest {
protected:
    std::string TempPath(const char* leaf) {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp ? tmp : "/tmp") + "/" + leaf + std::to_string(::getpid());
    }
};

TEST(ConvertValue, OdbcTextsBecomeValueTexts) {
    struct Case {
        int type;
        const wchar_t* in;
        const wchar_t* out;
    };
    const Case cases[] = {
        {DBFT_CHAR, L"ab  ", L"ab"},
        {DBFT_DATE, L"2026-03-04", L"20260304"},
        {DBFT_DATE, L"2026-03-04 05:06:07", L"20260304"},
        {DBFT_TIME, L"2026-03-04 05:06:07.123", L"05:06:07"},
        {DBFT_TIME, L"05:06:07", L""},  // a bare time text is not a date-time
        {DBFT_SMALLTIME, L"2026-03-04 05:06:07", L"05:06"},
        {DBFT_DATETIME, L"2026-03-04 05:06:07.250", L"20260304 05:06:07"},
        {DBFT_DATETIME, L"2026-03-04", L"20260304"},  // shorter than 19: taken whole
        {DBFT_SMALLDATETIME, L"2026-03-04 05:06:07", L"20260304 05:06"},
        {DBFT_VARCHAR, L" x ", L" x "},
        {DBFT_INT, L"", L""},
    };
    CODBCObject o;
    for (const auto& c : cases) {
        CString out = L"stale";
        EXPECT_TRUE(o.ConvertValue(out, c.in, c.type));
        EXPECT_STREQ(out, c.out) << c.type << " " << std::wstring(c.in).size();
    }
}

TEST_F(SqliteColumns, DescriptionsAndElementSizes) {
    CODBCObject o;
    Connect(o);
    Exec(o, L"create table t (a varchar(20), b integer, c text, d longvarbinary, e smallint, f double)");
    Exec(o, L"insert into t values ('x', 1, 'long', x'00ff', 2, 1.5)");
    ASSERT_TRUE(o.ExecDirect(L"select a, b as bee, c, d, e, f from t"));
    ASSERT_EQ(o.GetBindingCount(), 6);
    CDBColumnBinding* a = o.GetBinding(1);
    EXPECT_STREQ(a->name, L"a");
    EXPECT_EQ(a->fieldType, DBFT_VARCHAR);
    EXPECT_EQ(a->displaySize, 20);
    EXPECT_EQ(a->elementSize, 42);
    EXPECT_EQ(a->bindType, DBFT_VARCHAR);
    EXPECT_STREQ(o.GetBinding(2)->label, L"bee");
    EXPECT_EQ(o.GetBinding(2)->fieldType, DBFT_INT);
    EXPECT_EQ(o.GetBinding(3)->fieldType, DBFT_BLOBVARCHAR);
    EXPECT_TRUE(o.GetBinding(3)->isLong);
    EXPECT_EQ(o.GetBinding(3)->elementSize, 0);  // no rowset buffer for long data
    EXPECT_EQ(o.GetBinding(4)->fieldType, DBFT_BLOBBINARY);
    EXPECT_EQ(o.GetBinding(5)->fieldType, DBFT_SMALLINT);
    EXPECT_EQ(o.GetBinding(6)->fieldType, DBFT_DOUBLE);

    // values by column name: long text read, no entry for long binary; the map is not emptied
    ASSERT_TRUE(o.FetchNext());
    CMapStringToString byName;
    byName[L"keep"] = L"1";
    EXPECT_TRUE(o.GetRowValuesByName(byName));
    EXPECT_EQ(byName.GetCount(), 6);  // a, bee, c, e, f and the old entry
    CString v;
    EXPECT_TRUE(byName.Lookup(L"c", v));
    EXPECT_STREQ(v, L"long");
    EXPECT_TRUE(byName.Lookup(L"bee", v));
    EXPECT_STREQ(v, L"1");
    EXPECT_FALSE(byName.Lookup(L"d", v));

    // a column without a display size takes the default size
    CDBColumnBinding binding;
    binding.column = 1;
    binding.displaySize = -1;
    ASSERT_TRUE(o.ExecDirect(L"select 1", FALSE));
    ASSERT_TRUE(binding.Bind(o));
    EXPECT_EQ(binding.elementSize, 258);
}

TEST_F(SqliteColumns, LongDataColumnRulesAndFiles) {
    CODBCObject o;
    Connect(o);
    Exec(o, L"create table t (a varchar(20), c text, d longvarbinary)");
    Exec(o, L"insert into t values ('h\u00e9', 'abcde', x'000102ff')");
    ASSERT_TRUE(o.ExecDirect(L"select a, c, d from t"));
    ASSERT_TRUE(o.FetchNext());

    // a column outside the result is "nothing to read", not a crash
    int outcome = -1;
    EXPECT_EQ(o.GetLongData(4, nullptr, &outcome), nullptr);
    EXPECT_EQ(outcome, DBSTATUS_STOPPED);
    EXPECT_EQ(o.GetLongData(0, nullptr, &outcome), nullptr);
    EXPECT_EQ(outcome, DBSTATUS_STOPPED);
    CString unused;
    EXPECT_FALSE(o.GetColumnText(2, unused, DBFT_VARCHAR));  // long columns are not column texts

    // a bound column writes its value's bytes only (UTF-16, no terminator, no rest of the buffer)
    const std::string path = TempPath("colfile");
    {
        CFile file;
        ASSERT_TRUE(file.Open(CString(std::wstring(path.begin(), path.end()).c_str()),
                              CFile::modeCreate | CFile::modeWrite));
        EXPECT_TRUE(o.WriteColumnToFile(1, file));
        // the long text: 5 characters of UTF-16, without the room kept for a terminator
        EXPECT_TRUE(o.WriteColumnToFile(2, file));
        EXPECT_EQ(o.GetBinding(2)->longDataSize, 14);  // the block: 10 bytes of text + 4
        EXPECT_TRUE(o.WriteColumnToFile(3, file));
        EXPECT_FALSE(o.WriteColumnToFile(9, file));
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const unsigned char expected[] = {'h', 0, 0xe9, 0, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0, 0, 1, 2, 0xff};
    ASSERT_EQ(bytes.size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof(expected)), 0);
    ::unlink(path.c_str());
}

// A driver that does not tell the length of a long value (SQL_NO_TOTAL), so that it is read
// in 1 MiB pieces into a growing block.
class NoTotalDriver : public CODBCObject {
public:
    orvodbc::SQLRETURN OdbcGetData(orvodbc::SQLUSMALLINT column, orvodbc::SQLSMALLINT cType,
                                   orvodbc::SQLPOINTER buffer, orvodbc::SQLLEN length,
                                   orvodbc::SQLLEN* indicator) override {
        orvodbc::SQLRETURN rc = CODBCObject::OdbcGetData(column, cType, buffer, length, indicator);
        if (rc == SQL_SUCCESS_WITH_INFO && indicator && *indicator > 0) *indicator = SQL_NO_TOTAL;
        return rc;
    }
};

class StopDuringRead : public CODBCObject {
public:
    BOOL IsBreakRequested() override { return TRUE; }
};

TEST_F(SqliteColumns, LongValuesOfUnknownLengthAndUserStop) {
    NoTotalDriver o;
    Connect(o);
    Exec(o, L"create table t (c text, d longvarbinary)");
    std::wstring text;
    for (int i = 0; text.size() < 1300000; ++i) text += L"\u00e4bc" + std::to_wstring(i);
    std::u16string text16 = stmtcases::U16(text.c_str());
    std::vector<unsigned char> binary(2500000);
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
    ASSERT_TRUE(o.Prepare(L"insert into t values (?, ?)", FALSE, 0));
    ASSERT_TRUE(o.BindParameter(1, DBFT_BLOBVARCHAR, DBFT_BLOBVARCHAR, nullptr,
                                static_cast<long long>(text16.size() * 2), DBPARAM_INPUT, FALSE));
    ASSERT_TRUE(o.BindParameter(2, DBFT_BLOBBINARY, DBFT_BLOBBINARY, nullptr, static_cast<long long>(binary.size()),
                                DBPARAM_INPUT, FALSE));
    struct Values {
        const unsigned char* text;
        const unsigned char* binary;
        std::size_t textBytes, binaryBytes;
    } values{reinterpret_cast<const unsigned char*>(text16.data()), binary.data(), text16.size() * 2, binary.size()};
    auto supply = [](int number, void* buffer, long long maxBytes, long long offset, void* context) -> long long {
        auto* v = static_cast<Values*>(context);
        const unsigned char* data = number == 1 ? v->text : v->binary;
        long long size = static_cast<long long>(number == 1 ? v->textBytes : v->binaryBytes);
        long long n = std::min(maxBytes, size - offset);
        std::memcpy(buffer, data + offset, static_cast<std::size_t>(n));
        return n;
    };
    ASSERT_TRUE(o.Execute(FALSE, supply, &values));

    ASSERT_TRUE(o.ExecDirect(L"select c, d from t"));
    ASSERT_TRUE(o.FetchNext());
    int outcome = -1;
    const void* read = o.GetLongData(1, nullptr, &outcome);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(outcome, 0);
    ASSERT_EQ(o.GetBinding(1)->longDataValueSize, static_cast<long long>(text16.size() * 2));
    EXPECT_EQ(std::memcmp(read, text16.data(), text16.size() * 2), 0);
    CBlob blob;
    read = o.GetLongData(2, &blob, &outcome);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(blob.GetSize(), binary.size());
    EXPECT_EQ(std::memcmp(read, binary.data(), binary.size()), 0);

    // a stop asked while a long value loads gives null, outcome 9 and status 0
    StopDuringRead stopping;
    Connect(stopping);
    ASSERT_TRUE(stopping.ExecDirect(L"select c from t"));
    ASSERT_TRUE(stopping.FetchNext());
    EXPECT_EQ(stopping.GetLongData(1, &blob, &outcome), nullptr);
    EXPECT_EQ(outcome, DBSTATUS_STOPPED);
    EXPECT_EQ(stopping.GetStatus(), DBSTATUS_SUCCESS);
    EXPECT_FALSE(blob.HasBlock());
}

// A connection whose server calls itself by another name (the SQLite3 driver underneath).
class NamedServer : public CODBCObject {
public:
    explicit NamedServer(const wchar_t* name) : name_(name) {}
    BOOL ReadDBMSName() override {
        m_dbmsName = name_;
        return TRUE;
    }

private:
    CString name_;
};

TEST_F(SqliteColumns, MySqlFamilyBackslashesAndBitColumns) {
    struct Case {
        const wchar_t* name;
        BOOL family;
    };
    for (Case c : {Case{L"MariaDB", TRUE}, Case{L"MySQL", TRUE}, Case{L"SQLite", FALSE}}) {
        NamedServer o(c.name);
        Connect(o);
        EXPECT_EQ(o.IsMySQLFamily(), c.family) << c.name;
        // SQLite refuses the sql_mode statement: literals must then double backslashes
        EXPECT_EQ(o.UsesBackslashEscapes(), c.family) << c.name;
        EXPECT_EQ(o.UsesAsyncExecution(), !c.family) << c.name;
    }

    // a derived class that skips the driver options leaves backslash escapes on, and a
    // clone shares the connection's state
    class RawSession : public NamedServer {
    public:
        RawSession() : NamedServer(L"MariaDB") {}
        BOOL SetDriverOptions() override { return TRUE; }
    } raw;
    Connect(raw);
    EXPECT_TRUE(raw.UsesBackslashEscapes());
    std::unique_ptr<CSQLObject> clone(raw.Clone());
    EXPECT_TRUE(static_cast<CODBCObject*>(clone.get())->UsesBackslashEscapes());

    NamedServer o(L"MySQL");
    Connect(o);
    Exec(o, L"create table b (flag bit, name varchar(5))");
    Exec(o, L"insert into b values (1, 'one')");
    Exec(o, L"insert into b values (0, 'zero')");
    Exec(o, L"insert into b values (NULL, 'null')");
    ASSERT_TRUE(o.ExecDirect(L"select flag, name from b order by name desc", TRUE, TRUE, DBCURSOR_STATIC));
    ASSERT_NE(dynamic_cast<CMySQLColumnBinding*>(o.GetBinding(1)), nullptr);
    EXPECT_EQ(o.GetBinding(1)->bindType, DBFT_SMALLINT);  // bound as 16-bit numbers
    std::vector<CString> flags;
    CString v;
    while (o.FetchNext()) {
        EXPECT_TRUE(o.GetColumnText(1, v, DBFT_CHAR));
        flags.push_back(v);
    }
    ASSERT_EQ(flags.size(), 3u);
    EXPECT_STREQ(flags[0], L"0");
    EXPECT_STREQ(flags[1], L"1");
    EXPECT_STREQ(flags[2], L"");
}

TEST(Blob, FilesCopiesAndLocks) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp ? tmp : "/tmp") + "/";
    std::string empty = dir + "blob-empty" + std::to_string(::getpid());
    std::string full = dir + "blob-full" + std::to_string(::getpid());
    std::ofstream(empty).close();
    auto W = [](const std::string& s) { return CString(std::wstring(s.begin(), s.end()).c_str()); };

    CBlob blob;
    EXPECT_EQ(blob.LoadFromFile(W(empty)), 0);  // an empty file leaves no block
    EXPECT_FALSE(blob.HasBlock());
    EXPECT_EQ(blob.LoadFromFile(W(dir + "no-such-file")), -1);
    EXPECT_EQ(blob.Lock(), nullptr);
    EXPECT_FALSE(blob.Unlock());

    auto* data = static_cast<unsigned char*>(blob.Alloc(300));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[299], 0);  // zero-filled
    for (int i = 0; i < 300; ++i) data[i] = static_cast<unsigned char>(i);
    ASSERT_NE(blob.Lock(), nullptr);  // a second lock
    EXPECT_FALSE(blob.Unlock());       // one lock left
    EXPECT_TRUE(blob.Unlock());
    EXPECT_EQ(blob.SaveToFile(W(full)), 300);  // locks an unlocked block itself
    CBlob back;
    EXPECT_EQ(back.LoadFromFile(W(full)), 300);
    ASSERT_EQ(back.GetSize(), 300u);
    EXPECT_EQ(std::memcmp(back.GetLockedPointer(), blob.Lock(), 300), 0);
    std::unique_ptr<CBlob> copy(back.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetSize(), 300u);
    CBlob none;
    EXPECT_TRUE(copy->CopyFrom(none));
    EXPECT_FALSE(copy->HasBlock());
    EXPECT_TRUE(back.Free());
    EXPECT_EQ(back.GetSize(), 0u);
    ::unlink(empty.c_str());
    ::unlink(full.c_str());
}

}  // namespace
