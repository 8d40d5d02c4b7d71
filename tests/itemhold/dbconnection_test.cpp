// The item module's link connection without a database: attachment messages to the owner
// and the filtered delete statement.
#include <gtest/gtest.h>

#include "framework/data/dynpersistent.h"
#include "framework/data/linkconn/linkconn_test_util.h"
#include "itemhold/dbconnection.h"
#include "itemhold/dynrecord.h"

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
    itemhold::CDynamicPersistentObject record;
    CString sql = L"x";
    EXPECT_FALSE(record.BuildFilteredDeleteStatement(sql));  // no table
    EXPECT_EQ(sql, CString());
    record.SetRawTableName(L"T");
    struct Case { const wchar_t* filter; BOOL ignore; const wchar_t* sql; };
    for (const Case& c : {
             Case{L"", FALSE, L"DELETE FROM T"},
             Case{L"a = 'x order by y' ORDER BY a", FALSE, L"DELETE FROM T WHERE (a = 'x order by y' \n)"},
             Case{L"a=1 or b=2", FALSE, L"DELETE FROM T WHERE (a=1 or b=2\n)"},
             Case{L"  \n", FALSE, L"DELETE FROM T"},
             Case{L"order by a", FALSE, L"DELETE FROM T"},
             Case{L"a=1 or b=2", TRUE, L"DELETE FROM T"},
         }) {
        record.SetWhereFilter(c.filter);
        record.SetNoFilterOnDelete(c.ignore);
        ASSERT_TRUE(record.BuildFilteredDeleteStatement(sql));
        EXPECT_EQ(sql, CString(c.sql)) << linktest::Narrow(CString(c.filter));
    }
}

}  // namespace
