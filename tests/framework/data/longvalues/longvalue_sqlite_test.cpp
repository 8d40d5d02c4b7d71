// Long values and text beyond U+FFFF on SQLite3 (a fresh file database per test).
#include <gtest/gtest.h>

#include <string>

#include "longvalue_cases.h"
#include "support/odbc_test_env.h"

namespace {

class SqliteLongValues : public longvalues::LongValueTest {
protected:
    void SetUp() override {
        static int counter = 0;
        const std::string name = "longvalues" + std::to_string(++counter);
        orvtest::AddSqliteDsn(name);
        server_ = {CString(std::wstring(name.begin(), name.end()).c_str()), L"", L"", L"text", L"longvarbinary"};
        LongValueTest::SetUp();
    }
};

TEST_F(SqliteLongValues, LongTextThroughTheLinkConnection) { LongTextThroughTheLinkConnection(); }
TEST_F(SqliteLongValues, LongTextThroughPersistentObjects) { LongTextThroughPersistentObjects(); }
TEST_F(SqliteLongValues, TextParametersAndLongDataInPieces) { TextParametersAndLongDataInPieces(); }
TEST_F(SqliteLongValues, BinaryValuesOfEverySize) { BinaryValuesOfEverySize(); }
TEST_F(SqliteLongValues, CharactersBeyondTheBmpInStatements) { CharactersBeyondTheBmpInStatements(); }
TEST_F(SqliteLongValues, LongValueWithoutMemoryIsReported) { LongValueWithoutMemoryIsReported(); }

}  // namespace
