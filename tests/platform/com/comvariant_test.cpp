#include <gtest/gtest.h>

#include <string>

#include "automation_test_support.h"
#include "com/comvariant.h"

using autotest::Describe;

namespace {

TEST(VariantT, ConstructorsPickTheType) {
    EXPECT_EQ(Describe(_variant_t(short(3))), L"I2:3");
    EXPECT_EQ(Describe(_variant_t(short(3), VT_BOOL)), L"BOOL:-1");
    EXPECT_EQ(Describe(_variant_t(42)), L"I4:42");
    EXPECT_EQ(Describe(_variant_t(DISP_E_PARAMNOTFOUND, VT_ERROR)), L"ERROR:0x80020004");
    EXPECT_EQ(Describe(_variant_t(42L)), L"I4:42");
    EXPECT_EQ(Describe(_variant_t(5000000000L)), L"I8:5000000000");
    EXPECT_EQ(Describe(_variant_t(7u)), L"UI4:7");
    EXPECT_EQ(Describe(_variant_t(7LL)), L"I8:7");
    EXPECT_EQ(Describe(_variant_t(static_cast<unsigned char>(200))), L"UI1:200");
    EXPECT_EQ(Describe(_variant_t('x')), L"I1:120");
    EXPECT_EQ(Describe(_variant_t(1.5f)), L"R4:1.5");
    EXPECT_EQ(Describe(_variant_t(2.5)), L"R8:2.5");
    EXPECT_EQ(Describe(_variant_t(45356.5, VT_DATE)), L"DATE:2024-03-05 12:00:00");
    EXPECT_EQ(Describe(_variant_t(true)), L"BOOL:-1");
    EXPECT_EQ(Describe(_variant_t(L"wide")), L"BSTR:wide");
    EXPECT_EQ(Describe(_variant_t("narrow")), L"BSTR:narrow");
    EXPECT_THROW(_variant_t(1.0, VT_I4), _com_error);

    const wchar_t raw[] = {L'a', L'\0', L'b'};
    _bstr_t withNul(SysAllocStringLen(raw, 3), false);
    _variant_t v(withNul);
    EXPECT_EQ(SysStringLen(v.bstrVal), 3u) << "embedded NULs are kept";
    _variant_t nullText(static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(nullText.vt, VT_BSTR);
    EXPECT_EQ(nullText.bstrVal, nullptr);
}

TEST(VariantT, ExtractionConverts) {
    _variant_t text(L"42");
    EXPECT_EQ(static_cast<int>(text), 42);
    EXPECT_EQ(static_cast<long>(text), 42);
    EXPECT_EQ(static_cast<double>(text), 42.0);
    EXPECT_TRUE(static_cast<bool>(text));
    _variant_t number(2.5);
    EXPECT_EQ(static_cast<short>(number), 2);
    EXPECT_EQ(static_cast<_bstr_t>(number), _bstr_t(L"2.5"));
    _bstr_t asText = _variant_t(true);
    EXPECT_EQ(asText, L"-1");
    EXPECT_EQ(text.vt, VT_BSTR) << "extraction converts a copy";

    try {
        (void)static_cast<int>(_variant_t(L"abc"));
        FAIL() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
    }
    _variant_t null;
    null.vt = VT_NULL;
    EXPECT_THROW((void)static_cast<int>(null), _com_error);
    EXPECT_THROW((void)static_cast<short>(_variant_t(100000)), _com_error);
}

TEST(VariantT, CopyAssignChangeTypeAndOwnership) {
    _variant_t a(L"text");
    _variant_t b = a;
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_TRUE(a == b);
    b = 5;
    EXPECT_EQ(Describe(b), L"I4:5");
    EXPECT_FALSE(a == b);
    b.ChangeType(VT_BSTR);
    EXPECT_EQ(Describe(b), L"BSTR:5");
    EXPECT_THROW(a.ChangeType(VT_I4), _com_error);
    EXPECT_EQ(Describe(a), L"BSTR:text") << "a failed change leaves the value";

    VARIANT raw = a.Detach();
    EXPECT_EQ(a.vt, VT_EMPTY);
    _variant_t taken(raw, false);
    EXPECT_EQ(raw.vt, VT_EMPTY);
    EXPECT_EQ(Describe(taken), L"BSTR:text");
    VARIANT* out = taken.GetAddress();
    EXPECT_EQ(out->vt, VT_EMPTY);
    out->vt = VT_I4;
    out->lVal = 9;
    EXPECT_EQ(static_cast<int>(taken), 9);
    taken.Clear();
    EXPECT_EQ(taken.vt, VT_EMPTY);

    autotest::CountedDispatch obj;
    {
        _variant_t d(static_cast<IDispatch*>(&obj));
        EXPECT_EQ(obj.refs, 2u);
        _variant_t d2 = d;
        EXPECT_EQ(obj.refs, 3u);
        IDispatch* p = d2;  // extraction gives a reference to the caller
        EXPECT_EQ(obj.refs, 4u);
        p->Release();
    }
    EXPECT_EQ(obj.refs, 1u);
}

TEST(CComVariantTest, ReportsByResult) {
    CComVariant v(L"12");
    EXPECT_EQ(v.ChangeType(VT_I4), S_OK);
    EXPECT_EQ(Describe(v), L"I4:12");
    CComVariant t(L"x");
    EXPECT_EQ(t.ChangeType(VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Describe(t), L"BSTR:x");
    BSTR s = nullptr;
    EXPECT_EQ(v.CopyTo(&s), S_OK);
    EXPECT_EQ(orv::BstrView(s), L"12");
    SysFreeString(s);

    CComVariant bad(1.0, VT_I4);  // a type that does not fit: reported, not thrown
    EXPECT_EQ(bad.vt, VT_ERROR);
    EXPECT_EQ(bad.scode, E_INVALIDARG);

    CComBSTR text(L"bstr");
    CComVariant fromBstr(text);
    EXPECT_EQ(Describe(fromBstr), L"BSTR:bstr");

    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(fromBstr.Detach(&out), S_OK);
    EXPECT_EQ(fromBstr.vt, VT_EMPTY);
    CComVariant again;
    EXPECT_EQ(again.Attach(&out), S_OK);
    EXPECT_EQ(out.vt, VT_EMPTY);
    EXPECT_EQ(Describe(again), L"BSTR:bstr");
    EXPECT_TRUE(again == CComVariant(L"bstr"));
    EXPECT_EQ(again.Clear(), S_OK);
}

TEST(CComVariantTest, ArraysAreCopiedIn) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 2);
    LONG i = 1;
    BSTR b = SysAllocString(L"second");
    SafeArrayPutElement(psa, &i, b);
    SysFreeString(b);
    CComVariant v(psa);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_BSTR);
    EXPECT_NE(v.parray, psa);
    SafeArrayDestroy(psa);
    BSTR out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(v.parray, &i, &out), S_OK);
    EXPECT_EQ(orv::BstrView(out), L"second");
    SysFreeString(out);
    CComVariant copy(v);
    EXPECT_NE(copy.parray, v.parray);
}

}  // namespace
