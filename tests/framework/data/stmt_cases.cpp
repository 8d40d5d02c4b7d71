#include "stmt_cases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "base/textconv.h"
#include "framework/data/dbprogress.h"
#include "support/odbc_test_env.h"

namespace stmtcases {

std::u16string U16(const wchar_t* text) { return orv::WideToUtf16(text); }

std::string Message(CODBCObject& o) {
    CString m, d;
    o.GetStatusMessage(m, nullptr, FALSE);
    o.GetDiagnosticText(d, nullptr, FALSE);
    return orv::WideToUtf8(m.GetString()) + (m == d ? "" : " / " + orv::WideToUtf8(d.GetString()));
}

void Exec(CODBCObject& o, const wchar_t* sql) { ASSERT_TRUE(o.ExecDirect(sql, FALSE)) << Message(o); }

void SqliteTest::SetUp() {
    static int counter = 0;
    std::string name = "stmt" + std::to_string(++counter);
    orvtest::AddSqliteDsn(name);
    dsn_ = CString(std::wstring(name.begin(), name.end()).c_str());
}

void SqliteTest::Connect(CODBCObject& o) {
    CString error;
    ASSERT_TRUE(o.ConnectDataSource(dsn_, L"", L"", nullptr, 5, FALSE, &error, FALSE)) << error.GetString();
}

void PreparedParametersAndNull(CODBCObject& o) {
    Exec(o, L"create table people (id integer, name varchar(40), amount double precision, note varchar(40))");
    ASSERT_TRUE(o.Prepare(L"insert into people (id, name, amount, note) values (?, ?, ?, ?)", FALSE, 0));
    EXPECT_EQ(o.GetParameterCount(), 4);
    LONG id = 7;
    double amount = 12.5;
    std::u16string name = U16(L"Zo\u00eb \u00c5sa");
    ASSERT_TRUE(o.BindParameterLong(1, &id, DBPARAM_INPUT, FALSE));
    ASSERT_TRUE(o.BindParameterText(2, name.data(), static_cast<long long>(name.size() * 2), DBPARAM_INPUT, FALSE));
    ASSERT_TRUE(o.BindParameterDouble(3, &amount, DBPARAM_INPUT, FALSE));
    ASSERT_TRUE(o.BindParameterText(4, nullptr, 0, DBPARAM_INPUT, FALSE));  // NULL
    ASSERT_TRUE(o.Execute(FALSE));
    EXPECT_EQ(o.GetRowCount(), 1);
    // the same prepared statement runs again with new values in the bound buffers
    id = 8;
    amount = -1;
    ASSERT_TRUE(o.Execute(FALSE));

    ASSERT_TRUE(o.ExecDirect(L"select id, name, amount, note from people order by id"));
    EXPECT_EQ(o.GetResultColumnCount(), 4);
    ASSERT_TRUE(o.FetchNext());
    CString v;
    EXPECT_TRUE(o.GetColumnText(1, v, DBFT_INT));
    EXPECT_STREQ(v, L"7");
    EXPECT_TRUE(o.GetColumnText(2, v, DBFT_VARCHAR));
    EXPECT_STREQ(v, L"Zo\u00eb \u00c5sa");
    EXPECT_TRUE(o.GetColumnText(3, v, DBFT_DOUBLE));
    EXPECT_EQ(std::wcstod(v.GetString(), nullptr), 12.5);
    v = L"x";
    EXPECT_TRUE(o.GetColumnText(4, v, DBFT_VARCHAR));
    EXPECT_STREQ(v, L"");  // NULL
    CStringArray values;
    o.GetRowValues(values);
    ASSERT_EQ(values.GetSize(), 4);
    EXPECT_STREQ(values[3], L"");
    CString row;
    o.GetRowText(row, L"|");
    EXPECT_EQ(row.Find(L"7|Zo\u00eb \u00c5sa|"), 0) << orv::WideToUtf8(row.GetString());
    EXPECT_EQ(row.Right(1), L"|");
    ASSERT_TRUE(o.FetchNext());
    EXPECT_TRUE(o.GetColumnText(1, v, DBFT_INT));
    EXPECT_STREQ(v, L"8");
    EXPECT_FALSE(o.GetColumnText(5, v, DBFT_VARCHAR));  // no such column
    EXPECT_FALSE(o.FetchNext());
    EXPECT_EQ(o.GetStatus(), DBSTATUS_NO_DATA);
}

void BlockFetchPartialBlocks(ProbeObject& o, int rows) {
    Exec(o, L"create table numbers (n integer, label varchar(20))");
    ASSERT_TRUE(o.BeginTransaction(L""));
    ASSERT_TRUE(o.Prepare(L"insert into numbers (n, label) values (?, ?)", FALSE, 0));
    LONG n = 0;
    char16_t label[21] = {};
    ASSERT_TRUE(o.BindParameterLong(1, &n, DBPARAM_INPUT, FALSE));
    ASSERT_TRUE(o.BindParameterText(2, label, 0, DBPARAM_INPUT, FALSE));
    CDBParameter* labelParam = static_cast<ProbeObject&>(o).Parameter(2);
    ASSERT_NE(labelParam, nullptr);
    for (n = 1; n <= rows; ++n) {
        std::u16string text = U16((L"row " + std::to_wstring(n)).c_str());
        std::memcpy(label, text.c_str(), (text.size() + 1) * 2);
        labelParam->indicator = static_cast<long long>(text.size() * 2);
        ASSERT_TRUE(o.Execute(FALSE));
    }
    ASSERT_TRUE(o.CommitTransaction(L"")) << Message(o);

    int best = DBCURSOR_FORWARD_ONLY;
    o.GetScrollSupport(DBCURSOR_BEST, &best);
    for (int asked : {DBCURSOR_STATIC, DBCURSOR_FORWARD_ONLY, DBCURSOR_BEST}) {
        SCOPED_TRACE(asked);
        const int cursor = asked == DBCURSOR_BEST ? best : asked;
        o.SetRowsetSize(50);
        o.extendedFetches = 0;
        ASSERT_TRUE(o.ExecDirect(L"select n, label from numbers order by n", TRUE, asked != 0, asked));
        EXPECT_EQ(o.IsScrollable(), cursor != 0);
        EXPECT_EQ(o.GetRowsetSize(), cursor != 0 ? 50 : 1);
        int seen = 0;
        CString v;
        while (o.FetchNext()) {
            ++seen;
            ASSERT_TRUE(o.GetColumnText(1, v, DBFT_INT));
            ASSERT_STREQ(v, std::to_wstring(seen).c_str());
            ASSERT_TRUE(o.GetColumnText(2, v, DBFT_VARCHAR));
            ASSERT_STREQ(v, (L"row " + std::to_wstring(seen)).c_str());
            if (cursor != 0 && seen == 60) {
                // inside the second block: step back and on again
                ASSERT_TRUE(o.MoveWithinRowset(-1));
                ASSERT_TRUE(o.GetColumnText(1, v, DBFT_INT));
                EXPECT_STREQ(v, L"59");
                EXPECT_FALSE(o.MoveWithinRowset(-20));  // before the block
                ASSERT_TRUE(o.MoveWithinRowset(1));
                EXPECT_EQ(o.GetCurrentRow(), 9);
            }
            if (cursor != 0) {
                long long expected = seen <= rows / 50 * 50 ? 50 : rows % 50;
                ASSERT_EQ(o.GetRowsFetched(), expected) << seen;
            }
        }
        EXPECT_EQ(seen, rows);
        EXPECT_EQ(o.GetStatus(), DBSTATUS_NO_DATA);
        if (cursor != 0) {
            // one driver call per block, and one more that answers "no data"
            EXPECT_EQ(o.extendedFetches, (rows + 49) / 50 + 1);
        } else {
            EXPECT_EQ(o.extendedFetches, 0);
            EXPECT_FALSE(o.FetchAbsolute(3));  // not scrollable: no driver call
            EXPECT_FALSE(o.MoveWithinRowset(1));
            EXPECT_EQ(o.extendedFetches, 0);
        }
    }
}

namespace {

struct Source {
    const std::vector<unsigned char>* bytes;
    int calls = 0;
    long long largestPiece = 0;
};

long long Supply(int, void* buffer, long long maxBytes, long long offset, void* context) {
    auto* source = static_cast<Source*>(context);
    ++source->calls;
    long long left = static_cast<long long>(source->bytes->size()) - offset;
    long long n = std::min(left, maxBytes);
    if (n <= 0) return 0;
    source->largestPiece = std::max(source->largestPiece, n);
    std::memcpy(buffer, source->bytes->data() + offset, static_cast<std::size_t>(n));
    return n;
}

}  // namespace

void LongDataRoundTrip(CODBCObject& o, const LongTypes& types) {
    CString create;
    create.Format(L"create table docs (id integer, body %s, data %s)", types.text, types.binary);
    Exec(o, create);

    // about 3 MB of UTF-16 text with characters outside ASCII and outside the BMP
    std::wstring text;
    for (int i = 0; text.size() < 1500000; ++i) text += L"line " + std::to_wstring(i) + L" \u00e9\u4e2d\U0001F600\n";
    std::u16string text16 = orv::WideToUtf16(text);
    std::vector<unsigned char> textBytes(reinterpret_cast<const unsigned char*>(text16.data()),
                                         reinterpret_cast<const unsigned char*>(text16.data()) + text16.size() * 2);
    std::vector<unsigned char> binary(5 * 1024 * 1024 + 17);
    std::mt19937 random(42);
    for (auto& b : binary) b = static_cast<unsigned char>(random());
    binary[0] = 0;  // embedded zero bytes stay

    std::vector<std::pair<long long, long long>> progress;
    orv::dbseam::DbSetStatusProgressSink(
        [&](const CString&, long long position, long long maximum) { progress.emplace_back(position, maximum); });

    ASSERT_TRUE(o.Prepare(L"insert into docs (id, body, data) values (?, ?, ?)", FALSE, 0));
    LONG id = 1;
    ASSERT_TRUE(o.BindParameterLong(1, &id, DBPARAM_INPUT, FALSE));
    ASSERT_TRUE(o.BindParameter(2, DBFT_BLOBVARCHAR, DBFT_BLOBVARCHAR, nullptr,
                                static_cast<long long>(textBytes.size()), DBPARAM_INPUT, FALSE));
    ASSERT_TRUE(o.BindParameter(3, DBFT_BLOBBINARY, DBFT_BLOBBINARY, nullptr, static_cast<long long>(binary.size()),
                                DBPARAM_INPUT, FALSE));
    struct Both {
        Source text, binary;
    } both{{&textBytes}, {&binary}};
    auto supply = [](int number, void* buffer, long long maxBytes, long long offset, void* context) -> long long {
        auto* b = static_cast<Both*>(context);
        return Supply(number, buffer, maxBytes, offset, number == 2 ? &b->text : &b->binary);
    };
    ASSERT_TRUE(o.Execute(FALSE, supply, &both));
    EXPECT_EQ(both.text.largestPiece, 500000);
    EXPECT_GE(both.binary.calls, 11);
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(0LL, static_cast<long long>(textBytes.size())));

    // a NULL long value: the callback answers -1
    id = 2;
    ASSERT_TRUE(o.Prepare(L"insert into docs (id, body, data) values (?, ?, ?)", FALSE, 0));
    ASSERT_TRUE(o.BindParameterLong(1, &id, DBPARAM_INPUT, FALSE));
    ASSERT_TRUE(o.BindParameter(2, DBFT_BLOBVARCHAR, DBFT_BLOBVARCHAR, nullptr, 10, DBPARAM_INPUT, FALSE));
    ASSERT_TRUE(o.BindParameter(3, DBFT_BLOBBINARY, DBFT_BLOBBINARY, nullptr, 10, DBPARAM_INPUT, FALSE));
    ASSERT_TRUE(o.Execute(FALSE, [](int, void*, long long, long long, void*) -> long long { return -1; }, nullptr));

    progress.clear();
    ASSERT_TRUE(o.ExecDirect(L"select id, body, data from docs order by id"));
    ASSERT_TRUE(o.FetchNext());
    int outcome = -1;
    auto* body = static_cast<const unsigned char*>(o.GetLongData(2, nullptr, &outcome));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(outcome, 0);
    CDBColumnBinding* textBinding = o.GetBinding(2);
    ASSERT_EQ(textBinding->longDataValueSize, static_cast<long long>(textBytes.size()));
    EXPECT_EQ(std::memcmp(body, textBytes.data(), textBytes.size()), 0);
    EXPECT_EQ(progress.empty(), !types.textLengthKnown);
    CBlob blob;
    auto* data = static_cast<const unsigned char*>(o.GetLongData(3, &blob, &outcome));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(blob.GetSize(), binary.size());
    EXPECT_EQ(std::memcmp(data, binary.data(), binary.size()), 0);
    ASSERT_TRUE(o.FetchNext());
    outcome = -1;
    EXPECT_EQ(o.GetLongData(2, nullptr, &outcome), nullptr);  // NULL
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(o.GetLongData(3, &blob, &outcome), nullptr);
    EXPECT_EQ(outcome, 0);

    // the row operations read the long text, and give no element for the long binary
    Exec(o, L"insert into docs (id, body, data) values (3, 'short \u00e9', NULL)");
    ASSERT_TRUE(o.ExecDirect(L"select id, body, data from docs where id = 3"));
    ASSERT_TRUE(o.FetchNext());
    CStringArray values;
    o.GetRowValues(values);
    ASSERT_EQ(values.GetSize(), 2);
    EXPECT_STREQ(values[0], L"3");
    EXPECT_STREQ(values[1], L"short \u00e9");
    orv::dbseam::DbSetStatusProgressSink(nullptr);
}

void LongValuesOfEachRowOfABlock(CODBCObject& o, const LongTypes& types) {
    CString create;
    create.Format(L"create table notes (id integer, body %s, data %s)", types.text, types.binary);
    Exec(o, create);
    const wchar_t* const bodies[] = {L"one", L"two \u00e9", L"three"};
    for (int row = 1; row <= 3; ++row) {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(row), static_cast<unsigned char>(row));
        ASSERT_TRUE(o.Prepare(L"insert into notes (id, body, data) values (?, ?, ?)", FALSE, 0));
        LONG id = row;
        std::u16string body = U16(bodies[row - 1]);
        ASSERT_TRUE(o.BindParameterLong(1, &id, DBPARAM_INPUT, FALSE));
        ASSERT_TRUE(o.BindParameterText(2, body.data(), static_cast<long long>(body.size() * 2), DBPARAM_INPUT, FALSE));
        ASSERT_TRUE(o.BindParameter(3, DBFT_BLOBBINARY, DBFT_BLOBBINARY, nullptr, static_cast<long long>(bytes.size()),
                                    DBPARAM_INPUT, FALSE));
        ASSERT_TRUE(o.Execute(FALSE, [](int, void* buffer, long long, long long offset, void* context) -> long long {
            auto* b = static_cast<std::vector<unsigned char>*>(context);
            if (offset > 0) return 0;
            std::memcpy(buffer, b->data(), b->size());
            return static_cast<long long>(b->size());
        }, &bytes));
    }
    o.SetRowsetSize(50);
    ASSERT_TRUE(o.ExecDirect(L"select id, body, data from notes order by id", TRUE, TRUE, DBCURSOR_STATIC));
    for (int row = 1; row <= 3; ++row) {
        ASSERT_TRUE(o.FetchNext()) << row;
        CStringArray values;
        o.GetRowValues(values);
        ASSERT_EQ(values.GetSize(), 2);
        EXPECT_STREQ(values[0], std::to_wstring(row).c_str());
        EXPECT_STREQ(values[1], bodies[row - 1]);
        int outcome = -1;
        auto* data = static_cast<const unsigned char*>(o.GetLongData(3, nullptr, &outcome));
        ASSERT_NE(data, nullptr) << row;
        EXPECT_EQ(outcome, 0);
        EXPECT_EQ(o.GetBinding(3)->longDataValueSize, row);
        EXPECT_EQ(data[0], row);
    }
    EXPECT_FALSE(o.FetchNext());
    EXPECT_EQ(o.GetStatus(), DBSTATUS_NO_DATA);
}

}  // namespace stmtcases
