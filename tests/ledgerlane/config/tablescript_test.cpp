// The create-table script's text: the fixture of the two-field example, the type of every
// Outlook type, and names that must stay names.
#include <gtest/gtest.h>

#include <vector>

#include "framework/outlook/olfieldlink.h"
#include "ledgerlane/config/tablescript.h"

namespace {

TEST(CreateTableScriptTest, TwoFieldExampleGivesTheFixtureText) {
    const CString script = CreateTableScript(L"\\Personal Folders\\Contacts",
                                             {{L"Full Name", L"varchar"}, {L"Importance", L"long"}}, L"\"");
    EXPECT_EQ(CString(L"CREATE TABLE \"\\Personal Folders\\Contacts\"(\r\n"
                      L"\"ov_FullName\" varchar(256)  NULL,\r\n"
                      L"\"ov_Importance\" int  NULL\r\n"
                      L")"),
              script);
    // Without a quote (a data source that reports none) the names stand as they are.
    EXPECT_EQ(CString(L"CREATE TABLE Contacts(\r\nov_FullName varchar(256)  NULL\r\n)"),
              CreateTableScript(L"Contacts", {{L"Full Name", L"varchar"}}, L""));
    // An empty grid: the table line, "(", CR LF and ")".
    EXPECT_EQ(CString(L"CREATE TABLE `T`(\r\n)"), CreateTableScript(L"T", std::vector<CScriptRow>(), L"`"));
}

TEST(CreateTableScriptTest, ColumnNamesAndTypesByOutlookType) {
    struct Case {
        const wchar_t* field;
        int typeCode;
        const wchar_t* line;
    } const cases[] = {
        {L"Business Address (Street)", 3, L"`ov_BusinessAddressStreet` varchar(256)  NULL"},
        {L"Importance", 2, L"`ov_Importance` int  NULL"},
        {L"Sensitivity", 7, L"`ov_Sensitivity` int  NULL"},
        {L"Private", 1, L"`ov_Private` char(1)  NULL"},
        {L"Birthday", 4, L"`ov_Birthday` datetime  NULL"},
        {L"Start", 6, L"`ov_Start` datetime  NULL"},
        {L"Duration", 5, L"`ov_Duration` time  NULL"},
        {L"Categories", 8, L"`ov_Categories` string array  NULL"},
        {L"Body", 9, L"`ov_Body` binary  NULL"},
        {L"Odd", 42, L"`ov_Odd` unknown  NULL"},
        {L"Tick`s 'n' Quote\"s", 3, L"`ov_Tick``snQuote\"s` varchar(256)  NULL"},
    };
    for (const Case& c : cases) {
        COutlookFieldLinkArray fields;
        CString code;
        code.Format(L"%d", c.typeCode);
        fields.SetLink(c.field, code, L"");
        EXPECT_EQ(CString(L"CREATE TABLE `F`(\r\n") + c.line + L"\r\n)", CreateTableScript(L"F", fields, L"`"))
            << c.field;
    }
}

TEST(CreateTableScriptTest, NamesAreNeverRewrittenOrLeftOpen) {
    // A folder path holding the type words stays as it is; a quote in it is doubled.
    const CString script = CreateTableScript(L"My long bit date number varchar \"list\"",
                                             {{L"a long name", L"long"}}, L"\"");
    EXPECT_EQ(CString(L"CREATE TABLE \"My long bit date number varchar \"\"list\"\"\"(\r\n"
                      L"\"ov_alongname\" int  NULL\r\n)"),
              script);
    // Statement text in a field name stays inside its identifier.
    EXPECT_EQ(CString(L"CREATE TABLE \"t\"(\r\n\"ov_x\"\"int,y;droptablet;--\" varchar(256)  NULL\r\n)"),
              CreateTableScript(L"t", {{L"x\" int, y); drop table t; --", L"varchar"}}, L"\""));
}

}  // namespace
