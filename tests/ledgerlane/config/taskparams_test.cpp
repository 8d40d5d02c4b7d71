// The parameter string of a scheduled task: simple values keep the plain form, values with
// blanks or quotes are quoted and read back whole, "-s" and "-e" count only as whole tokens,
// strings stored in the plain form by earlier versions read as before, and every set of values
// reads back as it was written.
#include <gtest/gtest.h>

#include <string>

#include "base/textconv.h"
#include "ledgerlane/config/taskparams.h"

namespace taskparamstest {

CTaskParameters Values(const wchar_t* profile, bool start, bool exit, const wchar_t* outlookSwitch,
                       const wchar_t* task) {
    CTaskParameters values;
    values.profile = profile;
    values.startOutlook = start;
    values.exitAfterSync = exit;
    values.outlookSwitch = outlookSwitch;
    values.taskName = task;
    return values;
}

std::string Describe(const CTaskParameters& v) {
    return "profile [" + orv::WideToUtf8(v.profile.GetString()) + "] start " + std::to_string(v.startOutlook != 0) +
           " exit " + std::to_string(v.exitAfterSync != 0) + " switch [" +
           orv::WideToUtf8(v.outlookSwitch.GetString()) + "] task [" + orv::WideToUtf8(v.taskName.GetString()) + "]";
}

// Written and read: the string each set of values gives, and the values it reads back as.
TEST(TaskParameterString, ValuesAreWrittenPlainOrQuotedAndReadBackWhole) {
    struct Case {
        CTaskParameters values;
        const wchar_t* text;
    } cases[] = {
        {Values(L"", false, false, L"", L""), L""},
        {Values(L"Sales", true, true, L"", L"Night"), L" -p Sales -s -e -n Night"},
        {Values(L"", false, true, L"/nopollmail", L""), L" -e -o /nopollmail"},
        {Values(L"My Profile", true, false, L"", L"Pre-sales"), L" -p \"My Profile\" -s -n Pre-sales"},
        {Values(L"Pre-sales", false, false, L"", L""), L" -p Pre-sales"},
        {Values(L"", true, false, L"/nocustomize /nopollmail", L""), L" -s -o \"/nocustomize /nopollmail\""},
        {Values(L"Ann \"A\" Lee", false, false, L"", L""), L" -p \"Ann \\\"A\\\" Lee\""},
        {Values(L"C:\\My Dir\\", false, false, L"", L""), L" -p \"C:\\My Dir\\\\\""},
        {Values(L"C:\\Dir\\", false, false, L"", L"x"), L" -p C:\\Dir\\ -n x"},
        {Values(L"a\tb", false, false, L"", L""), L" -p \"a\tb\""},
        {Values(L"-s", false, true, L"-e", L"-n"), L" -p -s -e -o -e -n -n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.values));
        EXPECT_EQ(std::wstring(c.text), BuildTaskParameters(c.values).GetString());
        const CTaskParameters read = ReadTaskParameters(c.text);
        EXPECT_TRUE(read == c.values) << Describe(read);
    }
}

// Strings as the plain form stored them (also by hand): read token by token.
TEST(TaskParameterString, StoredStringsReadTokenByToken) {
    struct Case {
        const wchar_t* text;
        CTaskParameters values;
    } cases[] = {
        // A value with a blank stored unquoted: its first word, the rest skipped.
        {L" -p Sales -s -e -o /nocustomize /nopollmail -n Night",
         Values(L"Sales", true, true, L"/nocustomize", L"Night")},
        // "-s" and "-e" inside a value are no switches, and the value keeps them.
        {L" -p Pre-sales -n Ex-emea", Values(L"Pre-sales", false, false, L"", L"Ex-emea")},
        // Blanks and tabs between tokens do not matter; a switch at the end has no value.
        {L"-p\t\tSales   -s -n", Values(L"Sales", true, false, L"", L"")},
        // The first value of a switch given twice counts; unknown tokens are skipped.
        {L" -x -p One -p Two /y", Values(L"One", false, false, L"", L"")},
        // An open quote runs to the end; an empty quoted value is empty.
        {L" -n \"Night run -s", Values(L"", false, false, L"", L"Night run -s")},
        {L" -p \"\" -e", Values(L"", false, true, L"", L"")},
        // Switches are case-sensitive and whole: "-S" and "-pSales" are not switches.
        {L" -S -pSales", Values(L"", false, false, L"", L"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.text));
        const CTaskParameters read = ReadTaskParameters(c.text);
        EXPECT_TRUE(read == c.values) << Describe(read);
    }
}

TEST(TaskParameterString, SwitchValuesAreFoundAsWholeTokensOnly) {
    const CString text = L" -n Sup-port -o \"/a /b\" -p Sales";
    EXPECT_EQ(std::wstring(L"Sales"), GetTaskSwitchValue(text, L"-p").GetString());
    EXPECT_EQ(std::wstring(L"/a /b"), GetTaskSwitchValue(text, L"-o").GetString());
    EXPECT_EQ(std::wstring(L"Sup-port"), GetTaskSwitchValue(text, L"-n").GetString());
    EXPECT_EQ(std::wstring(), GetTaskSwitchValue(text, L"-s").GetString());
    EXPECT_EQ(std::wstring(), GetTaskSwitchValue(L" -n Sup-port", L"-p").GetString());
}

}  // namespace taskparamstest
