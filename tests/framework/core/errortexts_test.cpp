// Error texts of COM errors and framework exceptions, and what is shown.
#include <gtest/gtest.h>

#include "com/errorinfo.h"
#include "framework/core/errortexts.h"
#include "ui/msgbox.h"

namespace {

class ErrorTexts : public ::testing::Test {
protected:
    void SetUp() override {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
    }
    void TearDown() override { orv::MessageBoxSink::Reset(); }
};

TEST_F(ErrorTexts, FormatErrorTextTable) {
    struct Case {
        const wchar_t* text;
        const wchar_t* format;
        const wchar_t* expected;
    } cases[] = {
        {L"disk full", L"Saving failed: %s.", L"Saving failed: disk full."},
        {L"disk full", L"no placeholder", L"disk full"},
        {L"disk full", L"", L"disk full"},
        {L"", L"Saving failed: %s", L""},
        {L"keep this:END_WARNING_ONLY drop this:END_WARNING_ONLY", L"", L"keep this"},
        {L"text", L"head:END_WARNING_ONLY %s", L"head"},
        {L"50", L"%s%% done, %d left", L"50% done, %d left"},
        {L"a", L"%s and %s", L"a and %s"},
    };
    for (const auto& c : cases) {
        CString text = c.text;
        FormatErrorText(text, c.format);
        EXPECT_EQ(CString(c.expected), text) << CStringA(c.text).GetString() << " / " << CStringA(c.format).GetString();
    }
}

TEST_F(ErrorTexts, ComErrorTextsFromDescriptionOrStandardMessage) {
    CString out;
    HRESULT hr = 0;
    GetComErrorText(out, _com_error(static_cast<HRESULT>(0x80040201L)), &hr);
    EXPECT_EQ(out, CString(L"IDispatch error #1"));
    EXPECT_EQ(hr, static_cast<HRESULT>(0x80040201L));
    GetComErrorText(out, _com_error(static_cast<HRESULT>(0x80040200L)));
    EXPECT_EQ(out, CString(L"Unknown error 0x80040200"));

    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetDescription(const_cast<LPOLESTR>(L"The folder is locked"));
    IErrorInfo* info = nullptr;
    ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    create->Release();
    _com_error withInfo(E_FAIL, info);  // takes over the reference
    GetComErrorText(out, withInfo, &hr);
    EXPECT_EQ(out, CString(L"The folder is locked"));
    EXPECT_EQ(hr, E_FAIL);
}

TEST_F(ErrorTexts, ReportComErrorShowsAllButAbort) {
    CString out;
    ReportComError(out, _com_error(static_cast<HRESULT>(0x80040201L)), L"Outlook: %s");
    EXPECT_EQ(out, CString(L"Outlook: IDispatch error #1"));
    ASSERT_EQ(orv::MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(orv::MessageBoxSink::Shown()[0].text, L"Outlook: IDispatch error #1");
    EXPECT_NE(orv::MessageBoxSink::Shown()[0].type & MB_ICONERROR, 0u);

    ReportComError(out, _com_error(E_ABORT));
    EXPECT_FALSE(out.IsEmpty());
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 1u);  // the user cancelled: nothing shown
}

TEST_F(ErrorTexts, ExceptionTextsAndCodes) {
    CString out;
    HRESULT hr = 0;
    GetExceptionText(out, nullptr, &hr);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(hr, static_cast<HRESULT>(0x8000FFFFL));

    auto* dispatch = new COleDispatchException(L"Item not found", 0, 0);
    dispatch->m_strSource = L"Outlook";
    dispatch->m_scError = static_cast<HRESULT>(0x80040105L);
    GetExceptionText(out, dispatch, &hr, FALSE);
    EXPECT_EQ(out, CString(L"Outlook:Item not found"));
    EXPECT_EQ(hr, static_cast<HRESULT>(0x80040105L));
    dispatch->m_strSource.Empty();
    GetExceptionText(out, dispatch, &hr, TRUE);  // deleted here (ASan checks the rest)
    EXPECT_EQ(out, CString(L"Item not found"));

    GetExceptionText(out, new COleException(E_OUTOFMEMORY), &hr, TRUE);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_FALSE(out.IsEmpty());

    // OLE exceptions: the exception's own text where the code has one, else the standard
    // message of the code (never a text of our own making).
    const struct {
        HRESULT code;
        const wchar_t* expected;
    } oleCases[] = {
        {static_cast<HRESULT>(0x80040201L), L"IDispatch error #1"},
        {static_cast<HRESULT>(0x80040263L), L"IDispatch error #99"},
        {static_cast<HRESULT>(0x80040200L), L"Unknown error 0x80040200"},
        {static_cast<HRESULT>(0x80040154L), L"Class not registered"},
    };
    for (const auto& c : oleCases) {
        GetExceptionText(out, new COleException(c.code), &hr, TRUE);
        EXPECT_EQ(out, CString(c.expected)) << std::hex << c.code;
        EXPECT_EQ(hr, c.code);
    }

    GetExceptionText(out, new CMemoryException(), &hr, TRUE);
    EXPECT_EQ(hr, static_cast<HRESULT>(0x8000FFFFL));
    EXPECT_FALSE(out.IsEmpty());
}

TEST_F(ErrorTexts, ReportExceptionDeletesFormatsAndAlwaysShows) {
    CString out;
    ReportException(out, new COleDispatchException(L"Bad value:END_WARNING_ONLY more", 0, 0), L"Error: %s");
    EXPECT_EQ(out, CString(L"Error: Bad value"));
    ASSERT_EQ(orv::MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(orv::MessageBoxSink::Shown()[0].text, L"Error: Bad value");
}

// A failed shell execution's text: "Error: " and the code's reason up to 32, nothing above.
TEST_F(ErrorTexts, ShellExecuteErrorTextsByCode) {
    struct Case {
        INT_PTR code;
        const wchar_t* expected;
    } cases[] = {
        {2, L"Error: The specified file was not found."},
        {0, L"Error: The operating system is out\nof memory or resources."},
        {26, L"Error: A sharing violation occurred. "},
        {32, L"Error: The specified dynamic-link library was not found."},
        {17, L"Error: Unknown Error (17) occurred."},
        {33, L""},
        {42, L""},
    };
    for (const auto& c : cases) {
        CString text = L"previous";
        EXPECT_EQ(CString(c.expected), GetShellExecuteErrorText(text, c.code)) << c.code;
        EXPECT_EQ(CString(c.expected), text);
    }
}

// "%s %s %s": the standard message, the administrator hint only for E_ACCESSDENIED, the extra
// text (a text, or a string-table id; nothing for null).
TEST_F(ErrorTexts, HResultMessagesTakeTheHintAndTheExtraText) {
    const CString denied(_com_error(E_ACCESSDENIED).ErrorMessage());
    const CString failed(_com_error(E_FAIL).ErrorMessage());
    ASSERT_FALSE(denied.IsEmpty());
    CString text;
    EXPECT_EQ(denied + L"  (Try to run Outlook as Administrator)  ", FormatHResultMessage(text, E_ACCESSDENIED, nullptr));
    EXPECT_EQ(failed + L"  The task was not saved.", FormatHResultMessage(text, E_FAIL, L"The task was not saved."));
    EXPECT_EQ(failed + L"  ", FormatHResultMessage(text, E_FAIL, nullptr));
    // An id without a text in the string table adds nothing.
    EXPECT_EQ(failed + L"  ", FormatHResultMessage(text, E_FAIL, 64999));
}

}  // namespace
