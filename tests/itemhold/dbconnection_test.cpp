// The item module's link connection without a database: attachment messages to the owner
// and the filtered delete statement.
#include <gtest/gtest.h>

#include "framework/data/dynpersistent.h"
#include "framework/data/linkconn/linkconn_test_util.h"
#include "itemhold/dbconnection.h"

namespace {

using linktest::RecordingHandler;

TEST(ItemLinkMessages, AttachmentErrorsGoToTheOwnerAsTheyStand) {
    RecordingHandler handler;
    itemhold::CDBConnection link(&handler, FALSE);
    handler.answer = 0;
    EXPECT_EQ(link.ReportAttachmentErrorText(L"50% of %s done"), 0);
    handler.answer = 1;
    EXPECT_EQ(link.ReportAttachmentError(62691), 1);
    ASSERT_EQ(handler.messages.size(), 2u);
    EXPECT_EQ(handler.messages[0], "Attachment error: 50% of %s done");
    EXPECT_EQ(handler.messages[1], "Attachment error: No persistent object available.");
    // Without an owner nothing is shown and the run goes on.
    itemhold::CDBConnection alone(nullptr, FALSE);
    EXPECT_EQ(alone.ReportAttachmentErrorText(L"x"), 1);
}

TEST(ItemLinkMessages, TheFilteredDeleteStatement) {
    CDynamicPersistentObject record;
    EXPECT_EQ(itemhold::BuildFilteredDeleteStatement(&record), CString());  // no table
    record.SetRawTableName(L"T");
    EXPECT_EQ(itemhold::BuildFilteredDeleteStatement(&record), CString(L"DELETE FROM T"));
    record.SetWhereFilter(L"a = 'x order by y' ORDER BY a");
    EXPECT_EQ(itemhold::BuildFilteredDeleteStatement(&record), CString(L"DELETE FROM T WHERE (a = 'x order by y'\n)"));
    record.SetWhereFilter(L"  \n");
    EXPECT_EQ(itemhold::BuildFilteredDeleteStatement(&record), CString(L"DELETE FROM T"));
    EXPECT_EQ(itemhold::BuildFilteredDeleteStatement(nullptr), CString());
}

}  // namespace
