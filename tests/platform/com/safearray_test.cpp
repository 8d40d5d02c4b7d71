#include <gtest/gtest.h>

#include <string>

#include "automation_test_support.h"
#include "com/safearray.h"

namespace {

std::wstring_view View(BSTR b) { return orv::BstrView(b); }

// Texts with embedded NULs, as BSTRs whose length counts every character.
const wchar_t kRawA[] = {L'a', L'\0', L'b', L'\0'};
const wchar_t kRawB[] = {L'\0', L'x'};

class BstrVector : public ::testing::Test {
protected:
    void SetUp() override {
        psa = SafeArrayCreateVector(VT_BSTR, 0, 3);
        ASSERT_NE(psa, nullptr);
        BSTR a = SysAllocStringLen(kRawA, 4), b = SysAllocStringLen(kRawB, 2);
        LONG i = 0;
        ASSERT_EQ(SafeArrayPutElement(psa, &i, a), S_OK);
        i = 1;
        ASSERT_EQ(SafeArrayPutElement(psa, &i, b), S_OK);
        SysFreeString(a);  // the array keeps copies
        SysFreeString(b);
    }
    void TearDown() override { EXPECT_EQ(SafeArrayDestroy(psa), S_OK); }
    BSTR Get(SAFEARRAY* a, LONG i) {
        BSTR out = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(SafeArrayGetElement(a, &i, &out), S_OK);
        return out;
    }
    SAFEARRAY* psa = nullptr;
};

TEST_F(BstrVector, EmbeddedNulsSurvivePutAndGet) {
    BSTR a = Get(psa, 0), b = Get(psa, 1), c = Get(psa, 2);
    EXPECT_EQ(View(a), std::wstring_view(kRawA, 4));
    EXPECT_EQ(View(b), std::wstring_view(kRawB, 2));
    EXPECT_EQ(c, nullptr) << "an unset element is a NULL BSTR";
    BSTR again = Get(psa, 0);
    EXPECT_NE(again, a) << "every get returns a new copy";
    SysFreeString(a);
    SysFreeString(b);
    SysFreeString(again);
}

TEST_F(BstrVector, CopyIsDeep) {
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
    BSTR* orig = nullptr;
    BSTR* dup = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&orig)), S_OK);
    ASSERT_EQ(SafeArrayAccessData(copy, reinterpret_cast<void**>(&dup)), S_OK);
    EXPECT_NE(orig[0], dup[0]);
    EXPECT_EQ(View(dup[0]), std::wstring_view(kRawA, 4));
    EXPECT_EQ(View(dup[1]), std::wstring_view(kRawB, 2));
    SafeArrayUnaccessData(psa);
    SafeArrayUnaccessData(copy);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    // the original is untouched
    BSTR a = Get(psa, 0);
    EXPECT_EQ(View(a), std::wstring_view(kRawA, 4));
    SysFreeString(a);

    SAFEARRAY* none = reinterpret_cast<SAFEARRAY*>(1);
    EXPECT_EQ(SafeArrayCopy(nullptr, &none), S_OK);
    EXPECT_EQ(none, nullptr);
}

TEST_F(BstrVector, RedimGrowsAndShrinksTheLastDimension) {
    SAFEARRAYBOUND bigger{5, 0};
    ASSERT_EQ(SafeArrayRedim(psa, &bigger), S_OK);
    LONG ub = 0;
    ASSERT_EQ(SafeArrayGetUBound(psa, 1, &ub), S_OK);
    EXPECT_EQ(ub, 4);
    BSTR a = Get(psa, 0), e = Get(psa, 4);
    EXPECT_EQ(View(a), std::wstring_view(kRawA, 4));
    EXPECT_EQ(e, nullptr);
    SysFreeString(a);

    SAFEARRAYBOUND smaller{1, 0};  // drops (and frees) elements 1..4; ASan checks the frees
    ASSERT_EQ(SafeArrayRedim(psa, &smaller), S_OK);
    LONG i = 1;
    BSTR out = nullptr;
    EXPECT_EQ(SafeArrayGetElement(psa, &i, &out), DISP_E_BADINDEX);
    a = Get(psa, 0);
    EXPECT_EQ(View(a), std::wstring_view(kRawA, 4));
    SysFreeString(a);

    SafeArrayLock(psa);
    EXPECT_EQ(SafeArrayRedim(psa, &bigger), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    SafeArrayUnlock(psa);
}

TEST_F(BstrVector, PutReplacesAndFreesTheOldElement) {
    LONG i = 0;
    BSTR n = SysAllocString(L"new");
    ASSERT_EQ(SafeArrayPutElement(psa, &i, n), S_OK);
    SysFreeString(n);
    ASSERT_EQ(SafeArrayPutElement(psa, &i, nullptr), S_OK);  // stores a NULL BSTR
    EXPECT_EQ(Get(psa, 0), nullptr);
    VARTYPE vt = 0;
    ASSERT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
    EXPECT_EQ(vt, VT_BSTR);
    EXPECT_TRUE(psa->fFeatures & FADF_BSTR);
}

TEST(SafeArray, BoundsAndIndexesOfAVector) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, 5, 3);  // indexes 5..7
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(psa), 4u);
    EXPECT_EQ(psa->rgsabound[0].cElements, 3u);
    LONG lb = 0, ub = 0;
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lb), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &ub), S_OK);
    EXPECT_EQ(lb, 5);
    EXPECT_EQ(ub, 7);
    EXPECT_EQ(SafeArrayGetLBound(psa, 2, &lb), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(psa, 0, &ub), DISP_E_BADINDEX);
    for (LONG i = 5; i <= 7; ++i) {
        LONG v = i * 10;
        EXPECT_EQ(SafeArrayPutElement(psa, &i, &v), S_OK);
    }
    for (LONG bad : {4, 8, -1}) {
        LONG v = 0;
        EXPECT_EQ(SafeArrayGetElement(psa, &bad, &v), DISP_E_BADINDEX) << bad;
        EXPECT_EQ(SafeArrayPutElement(psa, &bad, &v), DISP_E_BADINDEX) << bad;
    }
    LONG* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
    EXPECT_EQ(data[0], 50);
    EXPECT_EQ(data[2], 70);
    EXPECT_EQ(psa->cLocks, 1u);
    EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(psa), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, TwoDimensionsLeftmostIndexVariesFastest) {
    SAFEARRAYBOUND b[2] = {{2, 0}, {3, 1}};  // [0..1][1..3]
    SAFEARRAY* psa = SafeArrayCreate(VT_I2, 2, b);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 2u);
    // bounds are stored in reverse order
    EXPECT_EQ(psa->rgsabound[0].cElements, 3u);
    EXPECT_EQ(psa->rgsabound[1].cElements, 2u);
    LONG lb = -1, ub = -1;
    SafeArrayGetLBound(psa, 2, &lb);
    SafeArrayGetUBound(psa, 2, &ub);
    EXPECT_EQ(lb, 1);
    EXPECT_EQ(ub, 3);
    for (LONG i = 0; i <= 1; ++i)
        for (LONG j = 1; j <= 3; ++j) {
            LONG idx[2] = {i, j};
            SHORT v = static_cast<SHORT>(i * 10 + j);
            ASSERT_EQ(SafeArrayPutElement(psa, idx, &v), S_OK);
        }
    auto* data = static_cast<SHORT*>(psa->pvData);
    const SHORT expected[6] = {1, 11, 2, 12, 3, 13};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(data[k], expected[k]) << k;

    // redim changes the rightmost dimension and keeps the rest in place
    SAFEARRAYBOUND last{4, 1};
    ASSERT_EQ(SafeArrayRedim(psa, &last), S_OK);
    LONG idx[2] = {1, 4};
    SHORT v = -1;
    ASSERT_EQ(SafeArrayGetElement(psa, idx, &v), S_OK);
    EXPECT_EQ(v, 0);
    LONG idx2[2] = {1, 3};
    ASSERT_EQ(SafeArrayGetElement(psa, idx2, &v), S_OK);
    EXPECT_EQ(v, 13);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, VariantAndInterfaceElementsAreOwned) {
    autotest::CountedDispatch obj;
    SAFEARRAY* objs = SafeArrayCreateVector(VT_DISPATCH, 0, 2);
    LONG i = 0;
    ASSERT_EQ(SafeArrayPutElement(objs, &i, static_cast<IDispatch*>(&obj)), S_OK);
    EXPECT_EQ(obj.refs, 2u);
    IDispatch* out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(objs, &i, &out), S_OK);
    EXPECT_EQ(out, &obj);
    EXPECT_EQ(obj.refs, 3u);
    out->Release();
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(objs, &copy), S_OK);
    EXPECT_EQ(obj.refs, 3u);
    SafeArrayDestroy(copy);
    SafeArrayDestroy(objs);
    EXPECT_EQ(obj.refs, 1u);

    SAFEARRAY* vars = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(L"in a variant");
    ASSERT_EQ(SafeArrayPutElement(vars, &i, &v), S_OK);
    VariantClear(&v);
    VARIANT back;
    ASSERT_EQ(SafeArrayGetElement(vars, &i, &back), S_OK);
    EXPECT_EQ(autotest::Describe(back), L"BSTR:in a variant");
    VariantClear(&back);
    SafeArrayDestroy(vars);
}

TEST(SafeArray, BadArgumentsAreRefused) {
    SAFEARRAYBOUND b{1, 0};
    EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &b), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &b), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 1, nullptr), nullptr);
    SAFEARRAYBOUND huge[3] = {{0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 3, huge), nullptr);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
    EXPECT_EQ(SafeArrayGetDim(nullptr), 0u);
    LONG x = 0;
    EXPECT_EQ(SafeArrayGetLBound(nullptr, 1, &x), E_INVALIDARG);
    SAFEARRAY* empty = SafeArrayCreateVector(VT_BSTR, 0, 0);
    ASSERT_NE(empty, nullptr);
    LONG ub = 0;
    EXPECT_EQ(SafeArrayGetUBound(empty, 1, &ub), S_OK);
    EXPECT_EQ(ub, -1);
    BSTR out = nullptr;
    LONG i = 0;
    EXPECT_EQ(SafeArrayGetElement(empty, &i, &out), DISP_E_BADINDEX);
    SafeArrayDestroy(empty);
}

}  // namespace
