// The row filter's statements without a connection: the preview keeps the keyword where the
// filter goes, the test without a filter leaves out only the closing keyword (a table name
// that holds " where " stays whole), and a placeholder outside quotes goes in as one value.
#include <gtest/gtest.h>

#include "../app_fixture.h"
#include "ledgerlane/config/filterdlgs.h"
#include "support/text.h"

namespace filterdlgstest {

using orvtest::Narrow;

class FilterStatementTest : public orvtest::LedgerlaneDialogTest {
protected:
    const char* HomeName() const override { return "filterdlgs"; }
};

TEST_F(FilterStatementTest, TheTestWithoutAFilterLeavesOutOnlyTheClosingKeyword) {
    CDlgFilterRows dialog(L"Rows where kept", nullptr, nullptr);
    EXPECT_EQ("select * from Rows where kept where ", Narrow(dialog.BuildPreview(L"")));
    EXPECT_EQ("select * from Rows where kept", Narrow(dialog.TestStatementOf(L"")));
    EXPECT_EQ("select * from Rows where kept where n = 1", Narrow(dialog.TestStatementOf(L"n = 1")));
}

}  // namespace filterdlgstest
