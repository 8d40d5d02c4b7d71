// CBaseException: caught as a framework exception, its text handed back whole or cut after
// 127 characters.
#include <gtest/gtest.h>

#include <string>

#include "framework/data/baseexception.h"

namespace {

TEST(BaseException, CaughtAsFrameworkExceptionWithItsText) {
    const std::wstring longText(200, L'x');
    struct Case {
        std::wstring text;
        std::wstring expected;
    };
    const Case cases[] = {{L"Out of memory column:Name Buffer size:512 Rowset size:50",
                           L"Out of memory column:Name Buffer size:512 Rowset size:50"},
                          {longText, longText.substr(0, 127)},
                          {L"", L""}};
    for (const auto& c : cases) {
        try {
            throw new CBaseException(c.text.c_str());
        } catch (CException* e) {
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CBaseException)));
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CSimpleException)));
            EXPECT_TRUE(e->m_bAutoDelete);
            wchar_t buffer[256] = {};
            EXPECT_TRUE(e->GetErrorMessage(buffer, 256));
            EXPECT_EQ(std::wstring(buffer), c.expected);
            EXPECT_EQ(std::wstring(e->GetErrorMessageText().GetString()), c.expected);
            e->Delete();
        }
    }
}

}  // namespace
