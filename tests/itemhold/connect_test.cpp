// The connection's small rules: the conflict settings of a folder link and the summary text
// of a run.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "itemhold/itemholdobj.h"

namespace {

TEST(ConflictResolution, EntriesByPositionMissingAndEmptyOnesZero) {
    struct Case {
        const wchar_t* text;
        int expected[3];
    };
    const Case cases[] = {
        {L"", {0, 0, 0}},       {L"2", {2, 0, 0}},     {L"2,,5", {2, 0, 5}},
        {L"1,1,1,9", {1, 1, 1}}, {L"3x,07", {3, 7, 0}}, {L",,", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.text).size());
        int values[3] = {-1, -1, -1};
        itemhold::ParseConflictResolution(c.text, values);
        EXPECT_EQ(values[0], c.expected[0]);
        EXPECT_EQ(values[1], c.expected[1]);
        EXPECT_EQ(values[2], c.expected[2]);
    }
}

class DisconnectSummary : public orvtest::ItemholdAppTest {};

TEST_F(DisconnectSummary, RateOnlyForARunOfASecondOrMoreWithItems) {
    struct Case {
        long seconds;
        int items;
        const wchar_t* elapsed;
        const wchar_t* tail;  // the text after the end time
    };
    const Case cases[] = {
        {0, 30, L"Time Elapsed:0 min. 0 sec.", L" Items:30"},
        {7, 30, L"Time Elapsed:0 min. 7 sec.", L" Items:30 Items/second:4"},
        {125, 0, L"Time Elapsed:2 min. 5 sec.", L" Items:0"},
        {60, 120, L"Time Elapsed:1 min. 0 sec.", L" Items:120 Items/second:2"},
    };
    const time_t start = 1700000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::wstring text = itemhold::DisconnectSummaryText(start, start + c.seconds, c.items).GetString();
        EXPECT_EQ(text.rfind(std::wstring(L"Disconnected from database. ") + c.elapsed + L" Start:", 0), 0u);
        const std::wstring tail = c.tail;
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        EXPECT_NE(text.find(L" End:"), std::wstring::npos);
    }
}

}  // namespace
