#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "base/winerror.h"
#include "com/automation.h"
#include "com/comerror.h"
#include "com/formatmsg.h"

namespace {

ICreateErrorInfo* NewError(const wchar_t* source, const wchar_t* description) {
    ICreateErrorInfo* cei = nullptr;
    EXPECT_EQ(CreateErrorInfo(&cei), S_OK);
    cei->SetSource(const_cast<LPOLESTR>(source));
    cei->SetDescription(const_cast<LPOLESTR>(description));
    return cei;
}

IErrorInfo* AsErrorInfo(ICreateErrorInfo* cei) {
    IErrorInfo* ei = nullptr;
    EXPECT_EQ(cei->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&ei)), S_OK);
    return ei;
}

struct MessageCase {
    HRESULT hr;
    const wchar_t* text;
};

TEST(ComError, ErrorMessageTexts) {
    const MessageCase cases[] = {
        {E_FAIL, L"Unspecified error"},
        {E_INVALIDARG, L"The parameter is incorrect."},
        {E_OUTOFMEMORY, L"Not enough memory resources are available to complete this operation."},
        {E_ABORT, L"Operation aborted"},
        {E_UNEXPECTED, L"Catastrophic failure"},
        {E_NOINTERFACE, L"No such interface supported"},
        {E_POINTER, L"Invalid pointer"},
        {E_NOTIMPL, L"Not implemented"},
        {S_OK, L"The operation completed successfully."},
        {S_FALSE, L"Incorrect function."},
        {CLASS_E_NOAGGREGATION, L"Class does not support aggregation (or class object is remote)"},
        {CLASS_E_CLASSNOTAVAILABLE, L"ClassFactory cannot supply requested class"},
        {REGDB_E_CLASSNOTREG, L"Class not registered"},
        {DISP_E_TYPEMISMATCH, L"Type mismatch."},
        {DISP_E_EXCEPTION, L"Exception occurred."},
        {DISP_E_MEMBERNOTFOUND, L"Member not found."},
        {DISP_E_UNKNOWNNAME, L"Unknown name."},
        {DISP_E_PARAMNOTFOUND, L"Parameter not found."},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), L"The system cannot find the file specified."},
        // no system text: the fallbacks
        {static_cast<HRESULT>(0x80040201), L"IDispatch error #1"},
        {static_cast<HRESULT>(0x80040263), L"IDispatch error #99"},
        {static_cast<HRESULT>(0x8004FFFF), L"IDispatch error #65023"},
        {static_cast<HRESULT>(0x80040200), L"Unknown error 0x80040200"},
        {static_cast<HRESULT>(0x80050000), L"Unknown error 0x80050000"},
        {static_cast<HRESULT>(0x1234), L"Unknown error 0x1234"},
    };
    for (const MessageCase& c : cases) {
        _com_error e(c.hr);
        EXPECT_STREQ(e.ErrorMessage(), c.text) << std::hex << c.hr;
        EXPECT_EQ(e.Error(), c.hr);
    }
}

TEST(ComError, WCodeCoversTheDispatchRange) {
    EXPECT_EQ(_com_error(static_cast<HRESULT>(0x80040201)).WCode(), 1);
    EXPECT_EQ(_com_error(static_cast<HRESULT>(0x80040200)).WCode(), 0);
    EXPECT_EQ(_com_error(E_FAIL).WCode(), 0);
    EXPECT_EQ(_com_error::WCodeToHRESULT(5), static_cast<HRESULT>(0x80040205));
}

TEST(ComError, CarriesErrorInformation) {
    ICreateErrorInfo* cei = NewError(L"Itemhold.Itemhold", L"No connection to the database object.");
    IErrorInfo* ei = AsErrorInfo(cei);
    cei->Release();
    try {
        _com_raise_error(E_FAIL, ei);  // the reference passes to the exception
        FAIL() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_FAIL);
        EXPECT_EQ(e.Description(), _bstr_t(L"No connection to the database object."));
        EXPECT_EQ(e.Source(), _bstr_t(L"Itemhold.Itemhold"));
        EXPECT_STREQ(e.ErrorMessage(), L"Unspecified error");
        _com_error copy = e;  // shares the error object
        IErrorInfo* again = copy.ErrorInfo();
        ASSERT_EQ(again, ei);
        again->Release();
    }
    _com_error plain(E_ABORT);
    EXPECT_EQ(plain.ErrorInfo(), nullptr);
    EXPECT_TRUE(!plain.Description());
    EXPECT_EQ(plain.Description().length(), 0u);
    EXPECT_EQ(plain.GUID(), GUID_NULL);
}

TEST(ComError, IssueErrorRaises) {
    EXPECT_THROW(_com_issue_error(E_OUTOFMEMORY), _com_error);
    try {
        _com_issue_error(DISP_E_TYPEMISMATCH);
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
    }
}

// An object that reports rich error information for one interface only.
class Supporting final : public ISupportErrorInfo {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_ISupportErrorInfo) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override { return riid == IID_IDispatch ? S_OK : S_FALSE; }
};

TEST(ComError, IssueErrorExTakesTheThreadsErrorInfoWhenSupported) {
    Supporting obj;
    ICreateErrorInfo* cei = NewError(L"src", L"what went wrong");
    IErrorInfo* ei = AsErrorInfo(cei);
    cei->Release();
    SetErrorInfo(0, ei);
    try {
        _com_issue_errorex(E_FAIL, &obj, IID_IErrorInfo);  // not supported for this interface
    } catch (const _com_error& e) {
        EXPECT_EQ(e.ErrorInfo(), nullptr);
    }
    try {
        _com_issue_errorex(E_FAIL, &obj, IID_IDispatch);
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Description(), _bstr_t(L"what went wrong"));
    }
    IErrorInfo* left = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE) << "the error information was taken";
    ei->Release();
}

TEST(ErrorInfo, IsPerThreadAndTakenOnce) {
    ICreateErrorInfo* cei = NewError(L"main", L"from the main thread");
    IErrorInfo* ei = AsErrorInfo(cei);
    cei->Release();
    ASSERT_EQ(SetErrorInfo(0, ei), S_OK);

    HRESULT other = E_FAIL;
    IErrorInfo* seen = reinterpret_cast<IErrorInfo*>(1);
    std::thread([&] {
        other = GetErrorInfo(0, &seen);
        // a thread that ends with error information set releases it (ASan checks the leak)
        ICreateErrorInfo* c = NewError(L"worker", L"left behind");
        IErrorInfo* e = AsErrorInfo(c);
        c->Release();
        SetErrorInfo(0, e);
        e->Release();
    }).join();
    EXPECT_EQ(other, S_FALSE);
    EXPECT_EQ(seen, nullptr);

    IErrorInfo* got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    EXPECT_EQ(got, ei);
    BSTR d = nullptr;
    got->GetDescription(&d);
    EXPECT_EQ(orv::BstrView(d), L"from the main thread");
    SysFreeString(d);
    got->Release();
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE) << "GetErrorInfo clears the thread's error";
    EXPECT_EQ(got, nullptr);

    SetErrorInfo(0, ei);
    SetErrorInfo(0, nullptr);  // clears
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);
    ei->Release();

    EXPECT_EQ(GetErrorInfo(1, &got), E_INVALIDARG);
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
}

TEST(ErrorInfo, ObjectStoresAllFields) {
    ICreateErrorInfo* cei = nullptr;
    ASSERT_EQ(CreateErrorInfo(&cei), S_OK);
    constexpr GUID g = orv::GuidFromText("EFCA596C-A8C3-4737-93F4-CB1C5A4420F7");
    cei->SetGUID(g);
    cei->SetHelpFile(const_cast<LPOLESTR>(L"help.chm"));
    cei->SetHelpContext(42);
    IErrorInfo* ei = AsErrorInfo(cei);
    GUID back{};
    ei->GetGUID(&back);
    EXPECT_EQ(back, g);
    DWORD ctx = 0;
    ei->GetHelpContext(&ctx);
    EXPECT_EQ(ctx, 42u);
    BSTR s = reinterpret_cast<BSTR>(1);
    ei->GetSource(&s);
    EXPECT_EQ(s, nullptr) << "an unset text is a NULL BSTR";
    _com_error e(E_FAIL, ei, true);
    EXPECT_EQ(e.HelpFile(), _bstr_t(L"help.chm"));
    EXPECT_EQ(e.HelpContext(), 42u);
    EXPECT_EQ(e.GUID(), g);
    ei->Release();
    cei->Release();
}

TEST(FormatMessage, SystemTexts) {
    wchar_t buf[256];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_ACCESS_DENIED,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, 256, nullptr);
    EXPECT_EQ(std::wstring(buf, n), L"Access is denied.\r\n");

    n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, static_cast<DWORD>(E_INVALIDARG), 0, buf, 256, nullptr);
    EXPECT_EQ(std::wstring(buf, n), L"The parameter is incorrect.\r\n");

    SetLastError(0);
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x80040201, 0, buf, 256, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));

    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buf, 5, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    LPWSTR allocated = nullptr;
    n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0,
                       reinterpret_cast<LPWSTR>(&allocated), 0, nullptr);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(std::wstring(allocated, n), L"The system cannot find the file specified.\r\n");
    std::free(allocated);

    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, L"x", 0, 0, buf, 256, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
