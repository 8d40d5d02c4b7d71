// WHERE-filter placeholders: the values set, their replacement, and that no value can change
// the statement it is put into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "framework/data/dynwhereparam.h"
#include "framework/data/odbcobject.h"
#include "framework/data/sqlobject.h"
#include "support/odbc_test_env.h"
#include "support/text.h"
#include "process/process.h"

namespace {

std::wstring Replaced(const CDynWhereParam& params, const wchar_t* text) {
    CString s(text);
    params.Replace(s);
    return s.GetString();
}

std::vector<std::wstring> Names(const CDynWhereParam& params, LPCTSTR exclude, BOOL quoted) {
    CStringArray names;
    params.GetParamNames(names, exclude, quoted);
    std::vector<std::wstring> out;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) out.emplace_back(names[i].GetString());
    std::sort(out.begin(), out.end());
    return out;
}

COutlookUserInfo User(const wchar_t* name, const wchar_t* email) {
    COutlookUserInfo user;
    user.m_userName = name;
    user.m_email = email;
    return user;
}

CExchangeFolderInfo Folder(const wchar_t* path, const wchar_t* owner, const wchar_t* ownerEntryId) {
    CExchangeFolderInfo folder;
    folder.m_folderPath = path;
    folder.m_ownerName = owner;
    folder.m_ownerEntryId = ownerEntryId;
    folder.m_email = L"ann@example.org";
    folder.m_userName = L"ann";
    return folder;
}

TEST(DynWhereParam, SetsEveryValueFromItsSource) {
    const CExchangeFolderInfo folder = Folder(L"\\\\Mailbox - Ann\\Contacts\\Customers", L"Ann Owner", L"00AB");
    const COutlookUserInfo user = User(L"Bob", L"bob@example.org");
    CDynWhereParam params;
    ASSERT_TRUE(params.SetParams(L"dblogin", L"dbuser", &user, &folder));

    WCHAR name[260] = {};
    DWORD size = 260;
    ASSERT_TRUE(GetUserNameW(name, &size));
    WCHAR ntName[260] = {};
    ULONG ntSize = 260;
    ASSERT_TRUE(GetUserNameExW(NameSamCompatible, ntName, &ntSize));
    CString computer;
    GetComputerNameString(computer);

    const std::pair<const wchar_t*, std::wstring> expected[] = {
        {L"{WINDOWS_USER}", name},
        {L"{WINDOWS_NT_USER}", ntName},
        {L"{OUTLOOK_USER}", L"Bob"},
        {L"{OUTLOOK_USER_EMAIL}", L"bob@example.org"},
        {L"{DB_LOGIN_USER}", L"dblogin"},
        {L"{DB_USER_NAME}", L"dbuser"},
        {L"{OUTLOOK_FOLDER_FULL}", L"\\\\Mailbox - Ann\\Contacts\\Customers"},
        {L"{OUTLOOK_FOLDER_NAME}", L"Customers"},
        {L"{COMPUTER_NAME}", computer.GetString()},
        {L"{EXCHANGE_FOLDER_OWNER}", L"Ann Owner"},
        {L"{EXCHANGE_FOLDER_OWNER_ENTRYID}", L"00AB"},
        {L"{EXCHANGE_FOLDER_OWNER_EMAIL}", L"ann@example.org"},
        {L"{EXCHANGE_FOLDER_USER_NAME}", L"ann"},
    };
    EXPECT_EQ(params.GetParams().GetCount(), 13);
    for (const auto& [placeholder, value] : expected) {
        CString stored;
        ASSERT_TRUE(params.GetParams().Lookup(placeholder, stored)) << placeholder;
        EXPECT_EQ(std::wstring(stored.GetString()), value) << placeholder;
        // Inside a literal every value goes in as it is (none of these holds a quote).
        EXPECT_EQ(Replaced(params, (L"x='" + std::wstring(placeholder) + L"'").c_str()), L"x='" + value + L"'");
    }
}

TEST(DynWhereParam, OutlookUserOnlyWithAName) {
    const COutlookUserInfo noName = User(L"", L"someone@example.org");
    for (const COutlookUserInfo* user : {static_cast<const COutlookUserInfo*>(nullptr), &noName}) {
        CDynWhereParam params;
        params.SetParams(nullptr, nullptr, user, nullptr);
        EXPECT_EQ(params.GetParams().GetCount(), 11);
        // An absent placeholder stays, and the statement fails at the data source.
        EXPECT_EQ(Replaced(params, L"Owner='{OUTLOOK_USER}' and Mail='{OUTLOOK_USER_EMAIL}'"),
                  L"Owner='{OUTLOOK_USER}' and Mail='{OUTLOOK_USER_EMAIL}'");
        EXPECT_EQ(Replaced(params, L"L='{DB_LOGIN_USER}' F='{OUTLOOK_FOLDER_NAME}'"), L"L='' F=''");
        EXPECT_EQ(Names(params, L"{COMPUTER_NAME}", TRUE).size(), 10u);
    }
}

TEST(DynWhereParam, FolderNameIsThePartAfterTheLastBackslash) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"\\\\Public Folders\\All\\Customers", L"Customers"},
        {L"Customers", L"Customers"},
        {L"\\\\Mailbox\\Contacts\\", L"\\\\Mailbox\\Contacts\\"},
        {L"", L""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(std::wstring(FolderNameOfPath(path).GetString()), name) << path;
}

TEST(DynWhereParam, ParamNamesQuotedAndExcluded) {
    const COutlookUserInfo user = User(L"Bob", L"bob@example.org");
    CDynWhereParam params;
    params.SetParams(L"a", L"b", &user, nullptr);
    std::vector<std::wstring> quoted = Names(params, L"{COMPUTER_NAME}", TRUE);
    ASSERT_EQ(quoted.size(), 12u);
    EXPECT_EQ(std::count(quoted.begin(), quoted.end(), L"'{COMPUTER_NAME}'"), 0);
    EXPECT_EQ(std::count(quoted.begin(), quoted.end(), L"'{WINDOWS_USER}'"), 1);
    std::vector<std::wstring> plain = Names(params, nullptr, FALSE);
    ASSERT_EQ(plain.size(), 13u);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), L"{COMPUTER_NAME}"), 1);
    // The exclusion compares exactly.
    EXPECT_EQ(Names(params, L"{computer_name}", FALSE).size(), 13u);
}

// Every placeholder, named twice in a filter and in any case but its own, with a folder
// record and user as the connection holds them.
TEST(DynWhereParam, EachPlaceholderEverywhereItStands) {
    const CExchangeFolderInfo folder = Folder(L"\\\\Mailbox - Ann\\Contacts\\Clients", L"Ann O'Hara", L"0000ABCD");
    const COutlookUserInfo user = User(L"x'y", L"x@example.org");
    CDynWhereParam params;
    params.SetParams(L"login", L"dbo", &user, &folder);

    for (POSITION pos = params.GetParams().GetStartPosition(); pos;) {
        CString placeholder, value;
        params.GetParams().GetNextAssoc(pos, placeholder, value);
        const std::wstring name = placeholder.GetString();
        const std::wstring stored = value.GetString();
        EXPECT_EQ(Replaced(params, (L"A='" + name + L"' OR B='" + name + L"'").c_str()),
                  L"A='" + stored + L"' OR B='" + stored + L"'")
            << orvtest::Narrow(name);
        std::wstring lower = name;
        for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
        EXPECT_EQ(Replaced(params, (L"A='" + lower + L"'").c_str()), L"A='" + lower + L"'") << orvtest::Narrow(name);
    }
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Owner='{OUTLOOK_USER}'", L"Owner='x''y'"},
        {L"F='{OUTLOOK_FOLDER_NAME}' AND P='{OUTLOOK_FOLDER_FULL}'",
         L"F='Clients' AND P='\\\\Mailbox - Ann\\Contacts\\Clients'"},
        {L"O='{EXCHANGE_FOLDER_OWNER}' AND E='{EXCHANGE_FOLDER_OWNER_ENTRYID}'", L"O='Ann O''Hara' AND E='0000ABCD'"},
        {L"M='{EXCHANGE_FOLDER_OWNER_EMAIL}' U='{EXCHANGE_FOLDER_USER_NAME}'", L"M='ann@example.org' U='ann'"},
        {L"L='{DB_LOGIN_USER}' D='{DB_USER_NAME}' E='{OUTLOOK_USER_EMAIL}'", L"L='login' D='dbo' E='x@example.org'"},
        {L"{OUTLOOK_USER", L"{OUTLOOK_USER"},
        {L"{{DB_LOGIN_USER}}", L"{login}"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Replaced(params, text), expected) << orvtest::Narrow(text);
}

// Values as a user, a folder owner or a folder name may hold them: whatever they hold, the
// replaced statement keeps its shape and the value stays one value.
TEST(DynWhereParam, ValuesCannotChangeTheStatement) {
    struct Case {
        const wchar_t* userName;
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        // Inside a literal: "'" doubled.
        {L"O'Neil", L"Owner='{OUTLOOK_USER}'", L"Owner='O''Neil'"},
        {L"x' OR '1'='1", L"Owner='{OUTLOOK_USER}'", L"Owner='x'' OR ''1''=''1'"},
        {L"x'; DELETE FROM T; --", L"Owner = '{OUTLOOK_USER}' AND 1=1",
         L"Owner = 'x''; DELETE FROM T; --' AND 1=1"},
        {L"%'{}", L"Owner LIKE '%{OUTLOOK_USER}%'", L"Owner LIKE '%%''{}%'"},
        // Outside quotes: a plain word stays bare, anything else becomes one literal.
        {L"Smith", L"Owner={OUTLOOK_USER}", L"Owner=Smith"},
        {L"42", L"Id={OUTLOOK_USER}", L"Id=42"},
        // Numbers with a sign or a decimal point stay bare too; a second point, a sign alone
        // or a blank inside make a literal.
        {L"-5", L"Id={OUTLOOK_USER}", L"Id=-5"},
        {L"+3.25", L"Amount>{OUTLOOK_USER}", L"Amount>+3.25"},
        {L"0.5", L"Amount<{OUTLOOK_USER}", L"Amount<0.5"},
        {L".5", L"Amount<{OUTLOOK_USER}", L"Amount<.5"},
        {L"1.2.3", L"Id={OUTLOOK_USER}", L"Id='1.2.3'"},
        {L"-1e5", L"Id={OUTLOOK_USER}", L"Id='-1e5'"},
        {L"-", L"Id={OUTLOOK_USER}", L"Id='-'"},
        {L"-.", L"Id={OUTLOOK_USER}", L"Id='-.'"},
        {L"- 5", L"Id={OUTLOOK_USER}", L"Id='- 5'"},
        // A negative number behind "-" does not start a comment.
        {L"-5", L"Id=10-{OUTLOOK_USER} AND 1=0", L"Id=10- -5 AND 1=0"},
        {L"1 OR 1=1", L"Id={OUTLOOK_USER}", L"Id='1 OR 1=1'"},
        {L"x' OR 'a'='a", L"Owner={OUTLOOK_USER}", L"Owner='x'' OR ''a''=''a'"},
        {L"Ann Lee", L"Owner IN ({OUTLOOK_USER})", L"Owner IN ('Ann Lee')"},
        // Inside a quoted name: '"' doubled.
        {L"a\"b", L"SELECT \"{OUTLOOK_USER}\" FROM T", L"SELECT \"a\"\"b\" FROM T"},
        // A value that holds a placeholder is not replaced again.
        {L"{DB_LOGIN_USER}", L"Owner='{OUTLOOK_USER}' AND L='{DB_LOGIN_USER}'",
         L"Owner='{DB_LOGIN_USER}' AND L='lo''gin'"},
        {L"{WINDOWS_USER}", L"Owner={OUTLOOK_USER}", L"Owner='{WINDOWS_USER}'"},
        // The quote state follows doubled quotes and text around the placeholders.
        {L"Bob", L"N='it''s {OUTLOOK_USER}' AND M={OUTLOOK_USER}", L"N='it''s Bob' AND M=Bob"},
        // Case-sensitive names; unknown placeholders stay.
        {L"Bob", L"A='{outlook_user}' B='{NO_SUCH}' C='{OUTLOOK_USER'", L"A='{outlook_user}' B='{NO_SUCH}' C='{OUTLOOK_USER'"},
    };
    for (const Case& c : cases) {
        const COutlookUserInfo user = User(c.userName, L"");
        CDynWhereParam params;
        params.SetParams(L"lo'gin", L"", &user, nullptr);
        EXPECT_EQ(Replaced(params, c.text), c.expected) << c.text << " with " << CStringA(c.userName).GetString();
    }
}

// A server that reads "\\" as an escape: a value's backslashes are doubled inside a literal,
// and the statement's own escapes are read as the server reads them, so a value after an
// escaped quote is still inside the literal.
TEST(DynWhereParam, BackslashServersReadTheStatementsOwnEscapes) {
    struct Case {
        const wchar_t* userName;
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"a\\", L"N='{OUTLOOK_USER}'", L"N='a\\\\'"},
        {L"x y", L"N='a\\'{OUTLOOK_USER}'", L"N='a\\'x y'"},
        {L"it's", L"N='\\\\{OUTLOOK_USER}' AND M={OUTLOOK_USER}", L"N='\\\\it''s' AND M='it''s'"},
    };
    for (const Case& c : cases) {
        const COutlookUserInfo user = User(c.userName, L"");
        CDynWhereParam params;
        params.SetParams(L"", L"", &user, nullptr);
        CString text(c.text);
        params.Replace(text, TRUE);
        EXPECT_EQ(std::wstring(text.GetString()), c.expected) << orvtest::Narrow(c.text);
    }
}

// The same on a real data source: filters with hostile values select and delete only the
// rows the value names, never the whole table.
TEST(DynWhereParam, HostileValuesOnASqliteTable) {
    orvtest::UsePrivateOdbcIni();
    CString error;
    const std::string cs = orvtest::SqliteConnectString();
    CODBCObject db;
    ASSERT_TRUE(db.ConnectWithString(CString(std::wstring(cs.begin(), cs.end()).c_str()), 5, FALSE, &error))
        << error.GetString();
    auto exec = [&db](const CString& sql) {
        std::unique_ptr<CSQLObject> statement(db.Clone());
        return statement->ExecDirect(sql, FALSE) != FALSE;
    };
    auto count = [&db](const CString& where) {
        std::unique_ptr<CSQLObject> statement(db.Clone());
        CString value;
        if (!statement->ExecDirect(L"SELECT COUNT(*) FROM Contacts WHERE " + where, TRUE) || !statement->FetchNext() ||
            !statement->GetColumnText(1, value, 1))
            return -1;
        return static_cast<int>(std::wcstol(value.GetString(), nullptr, 10));
    };
    ASSERT_TRUE(exec(L"CREATE TABLE Contacts (Owner VARCHAR(40), Folder VARCHAR(40), Amount NUMERIC)"));
    ASSERT_TRUE(exec(L"INSERT INTO Contacts VALUES ('ann', 'A', -1), ('bob', 'B', 2.5), ('O''Neil', 'C', 0), "
                     L"('1 OR 1=1', 'D', 3)"));

    struct Case {
        const wchar_t* user;
        const wchar_t* filter;
        int rows;
    };
    const Case cases[] = {
        {L"O'Neil", L"Owner='{OUTLOOK_USER}'", 1},
        {L"x' OR '1'='1", L"Owner='{OUTLOOK_USER}'", 0},
        {L"x' OR 1=1 --", L"Owner = '{OUTLOOK_USER}' AND Folder='A'", 0},
        {L"1 OR 1=1", L"Owner={OUTLOOK_USER}", 1},
        {L"-1", L"Amount={OUTLOOK_USER}", 1},
        {L"2.5", L"Amount={OUTLOOK_USER}", 1},
        {L"-1", L"Amount=1-{OUTLOOK_USER} AND Folder='A'", 0},
        {L"ann' OR 'a'='a", L"Owner={OUTLOOK_USER}", 0},
    };
    for (const Case& c : cases) {
        const COutlookUserInfo user = User(c.user, L"");
        CDynWhereParam params;
        params.SetParams(nullptr, nullptr, &user, nullptr);
        CString filter(c.filter);
        params.Replace(filter);
        EXPECT_EQ(count(filter), c.rows) << filter.GetString();
        ASSERT_TRUE(exec(L"DELETE FROM Contacts WHERE " + filter + L" AND 1=0"));
    }
    EXPECT_EQ(count(L"1=1"), 4);
    const COutlookUserInfo hostile = User(L"x' OR '1'='1", L"");
    CDynWhereParam params;
    params.SetParams(nullptr, nullptr, &hostile, nullptr);
    CString remove(L"DELETE FROM Contacts WHERE Owner='{OUTLOOK_USER}'");
    params.Replace(remove);
    ASSERT_TRUE(exec(remove));
    EXPECT_EQ(count(L"1=1"), 4);
}

}  // namespace
