// Names in statements and catalogue calls.
#include <gtest/gtest.h>

#include "base/textconv.h"
#include "framework/data/identquote.h"
#include "support/text.h"

using orvtest::Narrow;

namespace {


TEST(IdentifierQuoting, QuotesAreDoubledAndPatternsMatchOnlyTheName) {
    struct Case {
        const wchar_t* name;
        const char* quoted;     // with the quote string "
        const char* qualified;  // part by part
        const char* pattern;    // search escape "\"
    } cases[] = {
        {L"Orders", "\"Orders\"", "\"Orders\"", "Orders"},
        {L"a_b%c", "\"a_b%c\"", "\"a_b%c\"", "a\\_b\\%c"},
        {L"od\"d", "\"od\"\"d\"", "\"od\"\"d\"", "od\"d"},
        {L"dbo.x\\_y", "\"dbo.x\\_y\"", "\"dbo\".\"x\\_y\"", "dbo.x\\\\\\_y"},
        {L"\"x\"", "\"\"\"x\"\"\"", "\"\"\"x\"\"\"", "\"x\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Narrow(orv::data::QuoteIdentifier(c.name, L"\"")), c.quoted) << Narrow(c.name);
        EXPECT_EQ(Narrow(orv::data::QuoteQualifiedIdentifier(c.name, L"\"")), c.qualified) << Narrow(c.name);
        EXPECT_EQ(Narrow(orv::data::SearchPatternOf(c.name, L"\\")), c.pattern) << Narrow(c.name);
        // quoted in the name's own buffer: the same text
        CString inPlace(c.name);
        orv::data::QuoteIdentifierInPlace(inPlace, L"\"");
        EXPECT_EQ(Narrow(inPlace), c.quoted) << Narrow(c.name);
        // without a quote string or search escape the name stays as it is
        EXPECT_EQ(orv::data::QuoteIdentifier(c.name, L""), CString(c.name));
        EXPECT_EQ(orv::data::SearchPatternOf(c.name, L""), CString(c.name));
    }
}

}  // namespace
