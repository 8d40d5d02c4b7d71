// Long values and text beyond U+FFFF on the PostgreSQL test server (tables named per process
// and test, so that programs running at once on the server do not meet).
#include <gtest/gtest.h>

#include <string>

#include "longvalue_cases.h"
#include "support/odbc_test_env.h"

namespace {

CString W(const std::string& s) { return CString(std::wstring(s.begin(), s.end()).c_str()); }

class PgLongValues : public longvalues::LongValueTest {
protected:
    void SetUp() override {
        ORV_REQUIRE_PG(pg);
        orvtest::AddPgDsn("pglongvalues", pg);
        server_ = {L"pglongvalues", W(pg.user), W(pg.password), L"text", L"bytea"};
        LongValueTest::SetUp();
    }
};

TEST_F(PgLongValues, LongTextThroughTheLinkConnection) { LongTextThroughTheLinkConnection(); }
TEST_F(PgLongValues, LongTextThroughPersistentObjects) { LongTextThroughPersistentObjects(); }
TEST_F(PgLongValues, TextParametersAndLongDataInPieces) { TextParametersAndLongDataInPieces(); }
TEST_F(PgLongValues, BinaryValuesOfEverySize) { BinaryValuesOfEverySize(); }
TEST_F(PgLongValues, CharactersBeyondTheBmpInStatements) { CharactersBeyondTheBmpInStatements(); }
TEST_F(PgLongValues, LongValueWithoutMemoryIsReported) { LongValueWithoutMemoryIsReported(); }

}  // namespace
