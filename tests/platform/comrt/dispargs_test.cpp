// Dispatch members whose parameters are all arguments: a trailing pointer is an argument, not
// the result, and pointers passed by reference with their own type are written back.
#include <gtest/gtest.h>

#include <vector>

#include "com/comdisp.h"
#include "com/comtoolkit.h"

namespace {

struct IRecordKeeper : IDispatch {
    STDMETHOD(Rename)(BSTR* name, VARIANT_BOOL* renamed) PURE;
    STDMETHOD(Fill)(LONG count, VARIANT* out) PURE;
};

}  // namespace
ORV_DECLARE_IID(IRecordKeeper, "7A3C0E11-54B2-4F0D-9A61-2C1D3E4F5A01");

BEGIN_DISP_TABLE(IRecordKeeper)
    DISP_METHOD_ARGS(1, L"Rename", &IRecordKeeper::Rename)
    DISP_METHOD_ARGS(2, L"Fill", &IRecordKeeper::Fill)
END_DISP_TABLE()

namespace {

class CRecordKeeper : public CComObjectRootEx<CComSingleThreadModel>, public IDispatchImpl<IRecordKeeper> {
public:
    BEGIN_COM_MAP(CRecordKeeper)
        COM_INTERFACE_ENTRY(IRecordKeeper)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(Rename)(BSTR* name, VARIANT_BOOL* renamed) override {
        SysFreeString(*name);
        *name = SysAllocString(L"renamed");
        *renamed = VARIANT_TRUE;
        return S_OK;
    }
    STDMETHOD(Fill)(LONG count, VARIANT* out) override {
        VariantClear(out);
        out->vt = VT_I4;
        out->lVal = count * 2;
        return S_OK;
    }
};

class DispArgsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CComObject<CRecordKeeper>::CreateInstance(&m_object), S_OK);
        m_object->AddRef();
    }
    void TearDown() override { m_object->Release(); }
    HRESULT Invoke(DISPID id, std::vector<VARIANT> args, VARIANT* result = nullptr) {
        DISPPARAMS params{args.data(), nullptr, UINT(args.size()), 0};
        return m_object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
    }
    CComObject<CRecordKeeper>* m_object = nullptr;
};

TEST_F(DispArgsTest, ReferencesOfTheParametersOwnTypesAreWrittenBack) {
    BSTR name = SysAllocString(L"old");
    VARIANT_BOOL renamed = VARIANT_FALSE;
    VARIANT args[2];
    VariantInit(&args[0]);
    args[0].vt = VT_BOOL | VT_BYREF;  // a VARIANT_BOOL travels as VT_BOOL
    args[0].pboolVal = &renamed;
    VariantInit(&args[1]);
    args[1].vt = VT_BSTR | VT_BYREF;
    args[1].pbstrVal = &name;
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(Invoke(1, {args[0], args[1]}, &result), S_OK);
    EXPECT_STREQ(name, L"renamed");
    EXPECT_EQ(renamed, VARIANT_TRUE);
    EXPECT_EQ(result.vt, VT_EMPTY);  // the last parameter is no result
    SysFreeString(name);

    // Only one argument: the trailing pointer is still a parameter of its own.
    EXPECT_EQ(Invoke(1, {args[1]}), DISP_E_BADPARAMCOUNT);
}

TEST_F(DispArgsTest, TrailingVariantByReferenceIsTheCallersAndAValueIsACopy) {
    VARIANT out;
    VariantInit(&out);
    VARIANT args[2];
    VariantInit(&args[0]);
    args[0].vt = VT_VARIANT | VT_BYREF;
    args[0].pvarVal = &out;
    VariantInit(&args[1]);
    args[1].vt = VT_I2;
    args[1].iVal = 21;
    EXPECT_EQ(Invoke(2, {args[0], args[1]}), S_OK);
    EXPECT_EQ(out.vt, VT_I4);
    EXPECT_EQ(out.lVal, 42);

    VARIANT byValue;
    VariantInit(&byValue);
    byValue.vt = VT_I4;
    byValue.lVal = 5;
    EXPECT_EQ(Invoke(2, {byValue, args[1]}), S_OK);
    EXPECT_EQ(byValue.lVal, 5);  // a copy was filled
}

}  // namespace
