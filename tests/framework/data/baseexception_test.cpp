// CBaseException: caught as a framework exception, its text handed back whole or cut after
// 127 characters.
#include <gtest/gtest.h>

#include <string>

#include "framework/data/baseexception.h"
#include "framework/data/columnbinding.h"
#include "framework/data/odbcobject.h"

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

// A result-column buffer that cannot be allocated: the bindings are freed and the exception
// names the column, its buffer size and the rowset size.
TEST(BaseException, ColumnOutOfMemoryNamesTheColumn) {
    CODBCObject o;
    o.SetRowsetSize(50);
    CDBColumnBinding text, blob;
    wcscpy(text.name, L"Notes");
    text.elementSize = 514;
    wcscpy(blob.name, L"Photo");
    blob.isLong = TRUE;
    blob.elementSize = 8;
    blob.longDataSize = 1048576;
    const std::pair<CDBColumnBinding*, const wchar_t*> cases[] = {
        {&text, L"Out of memory column:Notes Buffer size:514 Rowset size:50"},
        {&blob, L"Out of memory column:Photo Buffer size:1048576 Rowset size:50"}};
    for (const auto& [binding, expected] : cases) {
        try {
            o.OnColumnOutOfMemory(binding);
            ADD_FAILURE() << "returned";
        } catch (CException* e) {
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CBaseException)));
            EXPECT_STREQ(e->GetErrorMessageText(), expected);
            e->Delete();
        }
    }
}

}  // namespace
