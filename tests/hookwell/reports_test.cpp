// The module's error reports (warnings, the code handed back, E_ABORT silent) and its
// conversions.
#include <gtest/gtest.h>

#include <climits>

#include "com/errorinfo.h"
#include "com/safearray.h"
#include "framework/views/stringarrayex.h"
#include "hookwell/app_fixture.h"
#include "hookwell/reports.h"
#include "ui/msgbox.h"

namespace hookwelltest {
namespace {

using ReportsTest = HookwellAppTest;

_com_error ReportsErrorWith(HRESULT hr, const wchar_t* description) {
    orv::SetErrorText(hr, L"test", description, IID_NULL);
    return hookwell::ComErrorOf(hr);
}

TEST_F(ReportsTest, ComErrorIsAWarningWithItsCodeBackAndAbortIsSilent) {
    CString text;
    HRESULT hr = S_OK;
    hookwell::ReportComError(text, ReportsErrorWith(E_FAIL, L"11000 failed:END_WARNING_ONLY tail"), &hr,
                             L"%s [trace info:step]");
    EXPECT_EQ(E_FAIL, hr);
    EXPECT_EQ(L"11000 failed", std::wstring(text.GetString()));
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(L"11000 failed", shown[0].text);
    EXPECT_EQ(MB_ICONWARNING, shown[0].type & MB_ICONMASK);

    hookwell::ReportComError(text, ReportsErrorWith(E_ABORT, L"cancelled"), &hr);
    EXPECT_EQ(E_ABORT, hr);
    hookwell::ReportComError(text, _com_error(E_OUTOFMEMORY), nullptr);
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(2u, orv::MessageBoxSink::ShownCount());
}

TEST_F(ReportsTest, NullExceptionHandsBackUnexpectedAndIsShown) {
    CString text;
    HRESULT code = S_OK;
    hookwell::ReportException(text, nullptr, &code);
    EXPECT_EQ(E_UNEXPECTED, code);
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(1u, orv::MessageBoxSink::ShownCount());
}

TEST(ReportsConversionTest, KeySetTakesOnlyOneDimensionalTextArrays) {
    CMapStringToString keys;
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_TRUE(hookwell::SafeArrayToKeySet(&empty, keys));
    EXPECT_EQ(0, keys.GetCount());

    VARIANT numbers;
    VariantInit(&numbers);
    numbers.vt = VT_ARRAY | VT_I4;
    numbers.parray = SafeArrayCreateVector(VT_I4, 0, 2);
    EXPECT_FALSE(hookwell::SafeArrayToKeySet(&numbers, keys));
    VariantClear(&numbers);

    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    VARIANT twoDims;
    VariantInit(&twoDims);
    twoDims.vt = VT_ARRAY | VT_BSTR;
    twoDims.parray = SafeArrayCreate(VT_BSTR, 2, bounds);
    EXPECT_FALSE(hookwell::SafeArrayToKeySet(&twoDims, keys));
    VariantClear(&twoDims);

    VARIANT texts;
    VariantInit(&texts);
    texts.vt = VT_ARRAY | VT_BSTR;
    texts.parray = SafeArrayCreateVector(VT_BSTR, 0, 3);
    const wchar_t* values[] = {L"A", L"A", L""};
    for (LONG i = 0; i < 3; ++i) {
        BSTR b = SysAllocString(values[i]);
        SafeArrayPutElement(texts.parray, &i, b);
        SysFreeString(b);
    }
    keys.SetAt(L"kept", L"value");
    EXPECT_TRUE(hookwell::SafeArrayToKeySet(&texts, keys));
    VariantClear(&texts);
    EXPECT_EQ(3, keys.GetCount());
    CString value;
    EXPECT_TRUE(keys.Lookup(L"A", value));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(keys.Lookup(L"", value));
}

TEST(ReportsConversionTest, IntegersAsTextAndAppended) {
    EXPECT_EQ(L"-2147483648", std::wstring(hookwell::FormatInt(INT_MIN).GetString()));
    EXPECT_EQ(L"0", std::wstring(hookwell::FormatInt(0).GetString()));
    CStringArrayEx list;
    EXPECT_EQ(0, list.AddInt(0));
    EXPECT_EQ(1, list.AddInt(INT_MIN));
    EXPECT_EQ(2, list.AddInt(0));
    EXPECT_EQ(L"0,-2147483648,0", std::wstring(list.Join(L",").GetString()));
}

}  // namespace
}  // namespace hookwelltest
