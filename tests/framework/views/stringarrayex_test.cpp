#include <gtest/gtest.h>

#include "framework/views/stringarrayex.h"

namespace {

// Comma lists as the settings hold them: empty items kept, joined back unchanged, numbers read
// as the C library reads them.
TEST(StringArrayEx, SplitsKeepingEmptyItemsJoinsBackAndReadsNumbers) {
    struct Case {
        const wchar_t* text;
        INT_PTR count;
        int third;  // GetAtInt(2)
    };
    const Case cases[] = {
        {L"0,,,1", 4, 0}, {L"", 0, 0}, {L"1,2, 45x,", 4, 45}, {L",,-7", 3, -7}, {L"a,b,c", 3, 0},
    };
    for (const Case& c : cases) {
        CStringArrayEx list;
        list.Split(c.text, L",");
        EXPECT_EQ(list.GetSize(), c.count) << c.text;
        EXPECT_EQ(list.GetAtInt(2), c.third) << c.text;
        EXPECT_EQ(list.GetAtInt(99), 0);
        EXPECT_EQ(list.GetAtInt(-1), 0);
        EXPECT_EQ(list.Join(L","), CString(c.text));
    }
}

}  // namespace
