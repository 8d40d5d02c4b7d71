// Long text, binary values and text beyond the Basic Multilingual Plane on their way into the
// database and back, through every path that carries them: the link connection's values,
// the persistent objects' INSERT and UPDATE, statement parameters, and long data sent and
// read in pieces. Each case runs on SQLite3 and on PostgreSQL: the programs' fixtures make
// the data source and name the column types; values are compared exactly after the round trip.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/ovapp.h"
#include "framework/data/dbconnection.h"
#include "framework/data/odbcobject.h"

namespace longvalues {

// What the two servers differ in.
struct Server {
    CString dsn, login, password;
    const wchar_t* textType;    // long text column type
    const wchar_t* binaryType;  // long binary column type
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

// About `characters` characters of text with accents, CJK and a character beyond U+FFFF.
std::wstring MixedText(std::size_t characters, int seed);

class LongValueTest : public ::testing::Test {
protected:
    // The derived fixture fills server_ (or skips) and then calls this.
    void SetUp() override;
    void TearDown() override;

    // A table name of this test (unique on a shared server), dropped at the end.
    CString Table(const wchar_t* stem);
    void Run(const CString& sql);
    CSQLObject* Sql();
    // The value of the first column of the first row, read as long text (exact).
    std::wstring ReadText(const CString& sql);
    // A new SQL object connected to the data source.
    std::unique_ptr<CODBCObject> Connect(CODBCObject* object = nullptr);

    // The cases.
    void LongTextThroughTheLinkConnection();
    void LongTextThroughPersistentObjects();
    void TextParametersAndLongDataInPieces();
    void BinaryValuesOfEverySize();
    void CharactersBeyondTheBmpInStatements();
    void LongValueWithoutMemoryIsReported();

    Server server_;
    std::unique_ptr<TestApp> app_;
    Handler handler_;
    std::unique_ptr<CDBConnection> link_;
    std::vector<CString> tables_;
};

}  // namespace longvalues
