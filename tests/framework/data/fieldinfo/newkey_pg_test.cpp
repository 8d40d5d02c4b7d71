// New keys and fragments on the PostgreSQL test server: quoted identifiers keep the case of
// a table and column name, and values with quotes and backslashes are stored as they are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "framework/core/ovapp.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "support/odbc_test_env.h"

namespace {

CString W(const std::string& s) { return CString(std::wstring(s.begin(), s.end()).c_str()); }

TEST(FieldInformationPg, MaxPlusOneAndRoundTripWithQuotedIdentifiers) {
    ORV_REQUIRE_PG(pg);
    orvtest::AddPgDsn("pgfieldinfo", pg);
    COVApp app(L"FieldInfoPgTest");
    auto* connection = new CODBCObject();
    CString error;
    ASSERT_TRUE(connection->ConnectDataSource(L"pgfieldinfo", W(pg.user), W(pg.password), nullptr, 10, FALSE, &error,
                                              FALSE))
        << error.GetString();
    ASSERT_TRUE(app.RegisterConnection(L"D_CONNECT", connection));
    {
        const CString table = W("NewKey_" + std::to_string(getpid()));
        CSuperPersistentObject owner;
        owner.SetRawTableName(table);
        owner.SetQuoteIdentifiers(TRUE);
        CSQLObject* sql = owner.GetSQLObject();
        ASSERT_NE(sql, nullptr);
        ASSERT_TRUE(sql->ExecDirect(L"CREATE TABLE \"" + table + L"\" (\"Id\" INTEGER, \"Code\" VARCHAR(40))", FALSE));

        CODBCFieldInformation id;
        id.SetAttributes(0, 0, DBFT_INT, 4, TRUE, TRUE, 0, 0, 0);
        id.SetName(L"Id");
        id.SetOwner(&owner);
        CODBCFieldInformation code;
        code.SetAttributes(0, 0, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, 0);
        code.SetName(L"Code");
        code.SetOwner(&owner);

        CString key;
        EXPECT_TRUE(id.GetNewKeyValue(key));
        EXPECT_EQ(key, CString(L"1"));
        const CString tricky = L"a\\' OR 1=1 -- \\";
        id.SetNewValue(L"9");
        code.SetNewValue(tricky);
        CString tableName, idName, idLiteral, codeName, codeLiteral;
        owner.GetTableName(tableName);
        ASSERT_TRUE(id.GetInsertPair(idName, idLiteral, FALSE));
        ASSERT_TRUE(code.GetInsertPair(codeName, codeLiteral, FALSE));
        EXPECT_TRUE(sql->ExecDirect(L"INSERT INTO " + tableName + L" (" + idName + L"," + codeName + L") VALUES(" +
                                        idLiteral + L"," + codeLiteral + L")",
                                    FALSE));
        EXPECT_TRUE(id.GetNewKeyValue(key));
        EXPECT_EQ(key, CString(L"10"));

        code.AcceptNewValue();
        CString condition;
        ASSERT_TRUE(code.GetCondition(condition, L"T0", L"=", TRUE));
        EXPECT_TRUE(sql->ExecDirect(L"SELECT T0.\"Id\" FROM " + tableName + L" T0 WHERE " + condition));
        EXPECT_TRUE(sql->FetchNext());
        CString found;
        EXPECT_TRUE(sql->GetColumnText(1, found, DBFT_VARCHAR));
        EXPECT_EQ(found, CString(L"9"));
        sql->CloseStatement();
        EXPECT_TRUE(sql->ExecDirect(L"DROP TABLE " + tableName, FALSE));
    }
    app.ExitInstance();
}

}  // namespace
