// Shell execution: requests are recorded and answered by the test's handler; without one,
// requests other than opening a file are refused.
#include <gtest/gtest.h>

#include "base/winerror.h"
#include "ui/shellexec.h"
#include "win/window.h"

namespace {

class ShellExecuteTest : public testing::Test {
protected:
    void SetUp() override { orv::ShellExecuteSink::Reset(); }
    void TearDown() override { orv::ShellExecuteSink::Reset(); }
};

INT_PTR Answer(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result); }

TEST_F(ShellExecuteTest, HandlerAnswersAndEveryRequestIsRecorded) {
    orv::ShellExecuteSink::SetHandler([](const orv::ShellExecuteRequest& r) -> INT_PTR {
        return r.file == L"https://example.com/help" ? 33 : SE_ERR_FNF;
    });
    EXPECT_EQ(33, Answer(ShellExecuteW(nullptr, L"open", L"https://example.com/help", nullptr, nullptr,
                                       SW_SHOWNORMAL)));
    EXPECT_EQ(SE_ERR_FNF, Answer(ShellExecuteW(nullptr, nullptr, L"missing.txt", L"-x", L"/tmp", 0)));
    auto requests = orv::ShellExecuteSink::Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(L"open", requests[0].verb);
    EXPECT_EQ(SW_SHOWNORMAL, requests[0].show);
    EXPECT_EQ(L"", requests[1].verb);
    EXPECT_EQ(L"-x", requests[1].parameters);
    EXPECT_EQ(L"/tmp", requests[1].directory);
}

TEST_F(ShellExecuteTest, WithoutAHandlerOnlyOpeningIsTried) {
    EXPECT_EQ(SE_ERR_NOASSOC, Answer(ShellExecuteW(nullptr, L"print", L"a.txt", nullptr, nullptr, 1)));
    EXPECT_EQ(SE_ERR_NOASSOC, Answer(ShellExecuteW(nullptr, L"open", L"", nullptr, nullptr, 1)));
    EXPECT_EQ(SE_ERR_NOASSOC, Answer(ShellExecuteW(nullptr, L"open", L"a.txt", L"--flag", nullptr, 1)));
    EXPECT_EQ(3u, orv::ShellExecuteSink::Requests().size());
}

TEST_F(ShellExecuteTest, AFailedRequestLeavesItsWin32CodeAsTheLastError) {
    struct Case {
        INT_PTR answer;
        DWORD lastError;
    } cases[] = {{SE_ERR_FNF, ERROR_FILE_NOT_FOUND},      {SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED},
                 {SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},  {SE_ERR_ASSOCINCOMPLETE, ERROR_NO_ASSOCIATION},
                 {SE_ERR_SHARE, ERROR_SHARING_VIOLATION}, {SE_ERR_DDEFAIL, ERROR_DDE_FAIL},
                 {SE_ERR_DLLNOTFOUND, ERROR_DLL_NOT_FOUND}, {0, ERROR_NOT_ENOUGH_MEMORY}};
    for (const Case& c : cases) {
        orv::ShellExecuteSink::SetHandler([&](const orv::ShellExecuteRequest&) { return c.answer; });
        SetLastError(0);
        EXPECT_EQ(c.answer, Answer(ShellExecuteW(nullptr, nullptr, L"/tmp/rows.csv", nullptr, nullptr, 1)));
        EXPECT_EQ(c.lastError, GetLastError()) << c.answer;
    }
    orv::ShellExecuteSink::SetHandler([](const orv::ShellExecuteRequest&) -> INT_PTR { return 42; });
    SetLastError(0);
    EXPECT_EQ(42, Answer(ShellExecuteW(nullptr, nullptr, L"/tmp/rows.csv", nullptr, nullptr, 1)));
    EXPECT_EQ(0u, GetLastError());
}

}  // namespace
