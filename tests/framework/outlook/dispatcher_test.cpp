// The late-bound invoker against the emulated object model: argument and result types,
// property puts, by-reference BOOLs, failures and the attach/detach/release protocol.
#include <gtest/gtest.h>

#include <cmath>

#include "base/exceptions.h"
#include "framework/outlook/dispatcher.h"
#include "dispatcher_fixture.h"

namespace oltest {
namespace {

constexpr DISPID kSubjectId = 0x37;
constexpr DISPID kImportanceId = 0x17;
constexpr DISPID kSaveId = 0xF048;
constexpr DISPID kMapiObjectId = 0xF100;

template <class T>
void PutValue(COleDispatcher& prop, const char* vts, T value) {
    prop.Invoke(kValueId, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, vts, value);
}
// The stored value as the object model answers it (unconverted).
_variant_t ReadValue(COleDispatcher& prop) {
    VARIANT v;
    VariantInit(&v);
    prop.Invoke(kValueId, DISPATCH_PROPERTYGET, VT_VARIANT, &v, VTS_NONE);
    _variant_t out;
    out.Attach(v);
    return out;
}

// The value converted by the invoker to `vt`, stored as T.
template <class T>
T ReadAs(COleDispatcher& prop, VARTYPE vt) {
    T value{};
    prop.Invoke(kValueId, DISPATCH_PROPERTYGET, vt, &value, VTS_NONE);
    return value;
}

TEST_F(DispatcherTest, IntegerArgumentsOfEveryWidthArriveWithTheirValue) {
    COleDispatcher prop;
    AddUserProperty(L"Count", kInteger, prop);
    struct Case {
        const char* vts;
        int value;
        LONG expected;
    };
    // Narrow types travel as int through "..." and keep their own width in the VARIANT.
    for (const Case& c : {Case{VTS_I2, -1234, -1234}, Case{VTS_UI2, 0xFFFE, static_cast<LONG>(0xFFFE)},
                          Case{VTS_I1, 0x7F, 0x7F}, Case{VTS_UI1, 0xFF, 0xFF}, Case{VTS_I4, -70000, -70000},
                          Case{VTS_UI4, 123456, 123456}}) {
        PutValue(prop, c.vts, c.value);
        _variant_t v = ReadValue(prop);
        ASSERT_EQ(VT_I4, v.vt) << int(c.vts[0]);
        EXPECT_EQ(c.expected, v.lVal) << int(c.vts[0]);
    }
    PutValue(prop, VTS_I8, LONGLONG(-5));
    EXPECT_EQ(-5, ReadValue(prop).lVal);
    PutValue(prop, VTS_UI8, ULONGLONG(77));
    EXPECT_EQ(77, ReadValue(prop).lVal);
}

TEST_F(DispatcherTest, FloatingDateCurrencyTextAndBoolArgumentsAreStored) {
    COleDispatcher number, when, money, text, flag;
    AddUserProperty(L"Number", kNumber, number);
    AddUserProperty(L"When", kDateTime, when);
    AddUserProperty(L"Money", kCurrency, money);
    AddUserProperty(L"Text", kText, text);
    AddUserProperty(L"Flag", kYesNo, flag);

    PutValue(number, VTS_R4, 2.5f);  // a float is promoted to double by "..."
    EXPECT_DOUBLE_EQ(2.5, ReadValue(number).dblVal);
    PutValue(number, VTS_R8, -0.125);
    EXPECT_DOUBLE_EQ(-0.125, ReadValue(number).dblVal);

    const DATE date = 45292.75;  // 2024-01-01 18:00
    PutValue(when, VTS_DATE, date);
    _variant_t w = ReadValue(when);
    ASSERT_EQ(VT_DATE, w.vt);
    EXPECT_NEAR(date, w.date, 1.0 / 86400);

    CY cy;
    cy.int64 = 123456789;  // 12345.6789
    PutValue(money, VTS_CY, &cy);
    _variant_t m = ReadValue(money);
    ASSERT_EQ(VT_CY, m.vt);
    EXPECT_EQ(cy.int64, m.cyVal.int64);

    PutValue(text, VTS_BSTR, L"Grüße; from the invoker");
    _variant_t t = ReadValue(text);
    ASSERT_EQ(VT_BSTR, t.vt);
    EXPECT_STREQ(L"Grüße; from the invoker", t.bstrVal);
    PutValue(text, VTS_BSTR, static_cast<const wchar_t*>(nullptr));
    EXPECT_STREQ(L"", ReadValue(text).bstrVal);

    PutValue(flag, VTS_BOOL, 7);
    _variant_t f = ReadValue(flag);
    ASSERT_EQ(VT_BOOL, f.vt);
    EXPECT_EQ(VARIANT_TRUE, f.boolVal);
    PutValue(flag, VTS_BOOL, 0);
    EXPECT_EQ(VARIANT_FALSE, ReadValue(flag).boolVal);
}

TEST_F(DispatcherTest, VariantAndByReferenceArgumentsAreRead) {
    COleDispatcher text, count;
    AddUserProperty(L"Text", kText, text);
    AddUserProperty(L"Count", kInteger, count);

    _variant_t source(L"from a variant");
    PutValue(text, VTS_VARIANT, static_cast<VARIANT*>(&source));
    EXPECT_STREQ(L"from a variant", ReadValue(text).bstrVal);
    EXPECT_STREQ(L"from a variant", source.bstrVal);  // the caller's VARIANT is left as it was

    LONG n = 4711;
    PutValue(count, VTS_PI4, &n);
    EXPECT_EQ(4711, ReadValue(count).lVal);

    BSTR b = SysAllocString(L"by reference");
    PutValue(text, VTS_PBSTR, &b);
    EXPECT_STREQ(L"by reference", ReadValue(text).bstrVal);
    EXPECT_STREQ(L"by reference", b);
    SysFreeString(b);
}

TEST_F(DispatcherTest, ByReferenceBoolComesBackAsOneOrZero) {
    COleDispatcher flag;
    AddUserProperty(L"Flag", kYesNo, flag);
    BOOL b = 5;
    PutValue(flag, VTS_PBOOL, &b);
    EXPECT_EQ(1, b);
    EXPECT_EQ(VARIANT_TRUE, ReadValue(flag).boolVal);
    b = 0;
    PutValue(flag, VTS_PBOOL, &b);
    EXPECT_EQ(0, b);
    EXPECT_EQ(VARIANT_FALSE, ReadValue(flag).boolVal);
}

TEST_F(DispatcherTest, ResultsAreConvertedToTheAskedType) {
    COleDispatcher number;
    AddUserProperty(L"Number", kNumber, number);
    PutValue(number, VTS_R8, 42.0);

    EXPECT_EQ(42, ReadAs<BYTE>(number, VT_UI1));
    EXPECT_EQ(42, ReadAs<SHORT>(number, VT_I2));
    EXPECT_EQ(42, ReadAs<LONG>(number, VT_I4));
    EXPECT_EQ(42, ReadAs<LONGLONG>(number, VT_I8));
    EXPECT_FLOAT_EQ(42.0f, ReadAs<FLOAT>(number, VT_R4));
    EXPECT_DOUBLE_EQ(42.0, ReadAs<DOUBLE>(number, VT_R8));
    EXPECT_DOUBLE_EQ(42.0, ReadAs<DATE>(number, VT_DATE));
    EXPECT_EQ(420000, ReadAs<CY>(number, VT_CY).int64);
    EXPECT_STREQ(L"42", ReadAs<CString>(number, VT_BSTR));
    EXPECT_EQ(1, ReadAs<BOOL>(number, VT_BOOL));
    VARIANT v;
    VariantInit(&v);
    number.Invoke(kValueId, DISPATCH_PROPERTYGET, VT_VARIANT, &v, VTS_NONE);
    EXPECT_EQ(VT_R8, v.vt);  // unconverted
    VariantClear(&v);
}

TEST_F(DispatcherTest, ObjectResultsAndArgumentsKeepTheirReference) {
    item.get()->AddRef();
    COleDispatcher it(item.get());
    IUnknown* message = nullptr;
    it.Invoke(kMapiObjectId, DISPATCH_PROPERTYGET, VT_UNKNOWN, &message, VTS_NONE);
    ASSERT_NE(nullptr, message);
    IMessage* typed = nullptr;
    EXPECT_EQ(S_OK, message->QueryInterface(IID_IMessage, reinterpret_cast<void**>(&typed)));
    if (typed) typed->Release();
    message->Release();

    // An object argument: the shared default folder of the mailbox's own owner.
    ns.get()->AddRef();
    COleDispatcher nsd(ns.get());
    IDispatch* recipient = nullptr;
    nsd.Invoke(0x2101, DISPATCH_PROPERTYGET, VT_DISPATCH, &recipient, VTS_NONE);  // CurrentUser
    ASSERT_NE(nullptr, recipient);
    IDispatch* folder = nullptr;
    nsd.Invoke(0x210C, DISPATCH_METHOD, VT_DISPATCH, &folder, VTS_DISPATCH VTS_I4, recipient,
               LONG(orv::outlook::olFolderContacts));
    ASSERT_NE(nullptr, folder);
    EXPECT_EQ(Folder(orv::outlook::olFolderContacts).text(L"EntryID"), Obj(folder).text(L"EntryID"));
    IDispatch* again = nullptr;
    nsd.Invoke(0x210C, DISPATCH_METHOD, VT_DISPATCH, &again, VTS_UNKNOWN VTS_I4, static_cast<IUnknown*>(recipient),
               LONG(orv::outlook::olFolderContacts));
    ASSERT_NE(nullptr, again);
    again->Release();
    recipient->Release();
}

TEST_F(DispatcherTest, PropertyPutPassesTheValueAsTheNamedArgument) {
    item.get()->AddRef();
    COleDispatcher it(item.get());
    it.Invoke(kSubjectId, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BSTR, L"Quarterly figures");
    it.Invoke(kImportanceId, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_I4, 2);
    EXPECT_EQ(L"Quarterly figures", item.text(L"Subject"));
    EXPECT_EQ(2, item.get(L"Importance").value.lVal);
    CString subject;
    it.Invoke(kSubjectId, DISPATCH_PROPERTYGET, VT_BSTR, &subject, VTS_NONE);
    EXPECT_STREQ(L"Quarterly figures", subject);
}

TEST_F(DispatcherTest, EmptyDispatcherSkipsTheCallAndLeavesTheResult) {
    COleDispatcher empty;
    LONG result = 99;
    empty.Invoke(kImportanceId, DISPATCH_PROPERTYGET, VT_I4, &result, VTS_NONE);
    EXPECT_EQ(99, result);
    EXPECT_EQ(nullptr, empty.DetachDispatch());
}

// Save through the invoker raises the dispatch exception of `failure` with the texts of the
// object model's own answer `direct`.
void ExpectSaveRaises(COleDispatcher& it, HRESULT failure, const Result& direct) {
    COleDispatchException* e = Catch<COleDispatchException>([&] { it.Invoke(kSaveId, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(failure, e->m_scError);
    EXPECT_STREQ(direct.description.c_str(), e->m_strDescription);
    EXPECT_STREQ(direct.source.c_str(), e->m_strSource);
    e->Delete();
}

TEST_F(DispatcherTest, OutlookFailureBecomesDispatchExceptionWithItsText) {
    item.get()->AddRef();
    COleDispatcher it(item.get());
    const HRESULT failure = MAPI_E_NO_ACCESS;
    // What the object model itself answers for this failure.
    ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"Save", failure));
    Result direct = Call(item.get(), L"Save");
    ASSERT_EQ(DISP_E_EXCEPTION, direct.hr);
    ASSERT_FALSE(direct.description.empty());
    ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"Save", failure));

    ExpectSaveRaises(it, failure, direct);
    // The failure was taken once: the next call works.
    it.Invoke(kSaveId, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
}

TEST_F(DispatcherTest, DeferredFailureTextsAreFilledInBeforeTheExceptionIsRaised) {
    const HRESULT failure = MAPI_E_NO_ACCESS;
    // The texts of an immediate answer.
    ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"Save", failure));
    Result direct = Call(item.get(), L"Save");
    ASSERT_EQ(DISP_E_EXCEPTION, direct.hr);
    ASSERT_FALSE(direct.description.empty());
    ASSERT_FALSE(direct.source.empty());

    // A deferred answer carries no texts until its fill-in is called.
    ASSERT_EQ(S_OK, orv::outlook::test::DeferNextFailureTexts(app.get()));
    ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"Save", failure));
    EXCEPINFO raw{};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(DISP_E_EXCEPTION, item.get()->Invoke(kSaveId, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &raw, nullptr));
    EXPECT_EQ(nullptr, raw.bstrDescription);
    EXPECT_EQ(nullptr, raw.bstrSource);
    ASSERT_NE(nullptr, raw.pfnDeferredFillIn);
    EXPECT_EQ(S_OK, raw.pfnDeferredFillIn(&raw));
    ASSERT_NE(nullptr, raw.bstrDescription);
    EXPECT_STREQ(direct.description.c_str(), raw.bstrDescription);
    ClearExcepInfo(&raw);

    item.get()->AddRef();
    COleDispatcher it(item.get());
    ASSERT_EQ(S_OK, orv::outlook::test::DeferNextFailureTexts(app.get()));
    ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"Save", failure));
    ExpectSaveRaises(it, failure, direct);
    // Deferral is taken with the failure: the next failure answers its texts at once.
    ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"Save", failure));
    Result again = Call(item.get(), L"Save");
    EXPECT_EQ(direct.description, again.description);
}

TEST_F(DispatcherTest, OtherFailuresBecomeOleExceptionsWithTheStatus) {
    item.get()->AddRef();
    COleDispatcher it(item.get());
    struct Case {
        DISPID id;
        WORD flags;
        VARTYPE result;
        HRESULT expected;
    };
    for (const Case& c : {Case{0x7777, DISPATCH_PROPERTYGET, VT_I4, DISP_E_MEMBERNOTFOUND},
                          // Subject text that is no number: the result conversion fails.
                          Case{kSubjectId, DISPATCH_PROPERTYGET, VT_I4, DISP_E_TYPEMISMATCH}}) {
        it.Invoke(kSubjectId, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BSTR, L"not a number");
        LONG result = 5;
        COleException* e = Catch<COleException>([&] { it.Invoke(c.id, c.flags, c.result, &result, VTS_NONE); });
        ASSERT_NE(nullptr, e) << c.id;
        EXPECT_EQ(c.expected, e->m_sc) << c.id;
        EXPECT_EQ(5, result) << c.id;
        e->Delete();
    }
    // Too many arguments for a property get.
    COleException* e = Catch<COleException>([&] { it.Invoke(kSubjectId, DISPATCH_PROPERTYGET, VT_EMPTY, nullptr, VTS_I4, 1); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, e->m_sc);
    e->Delete();
}

TEST_F(DispatcherTest, ContactWrapperReadsAndSavesItsItem) {
    Obj contact = NewItem(Folder(orv::outlook::olFolderContacts), _variant_t(LONG(orv::outlook::olContactItem)));
    ASSERT_TRUE(contact);
    ASSERT_EQ(S_OK, contact.put(L"ContactNames", L"Jane Roe; Bob Stone"));
    contact.get()->AddRef();
    orv::late::_ContactItem wrapper(contact.get());
    EXPECT_STREQ(L"", wrapper.GetEntryID());  // not saved yet
    wrapper.Save();
    const CString id = wrapper.GetEntryID();
    EXPECT_FALSE(id.IsEmpty());
    EXPECT_EQ(std::wstring(id), contact.text(L"EntryID"));
    EXPECT_STREQ(L"Jane Roe; Bob Stone", wrapper.GetContactNames());
    EXPECT_DOUBLE_EQ(contact.get(L"LastModificationTime").value.date, wrapper.GetLastModificationTime());
    EXPECT_GT(wrapper.GetLastModificationTime(), 40000.0);
}

TEST_F(DispatcherTest, ItemPropertiesWrapperFindsAPropertyByName) {
    ASSERT_EQ(S_OK, item.put(L"Subject", L"Budget"));
    Obj list = item.obj(L"ItemProperties");
    ASSERT_TRUE(list);
    list.get()->AddRef();
    orv::late::ItemProperties properties(list.get());
    _variant_t name(L"Subject");
    orv::late::ItemProperty subject(properties.Item(name));
    _variant_t value;
    VARIANT raw = subject.GetValue();
    value.Attach(raw);
    ASSERT_EQ(VT_BSTR, value.vt);
    EXPECT_STREQ(L"Budget", value.bstrVal);
    subject.SetValue(_variant_t(L"Budget 2025"));
    EXPECT_EQ(L"Budget 2025", item.text(L"Subject"));
}

// A holder that drops its own state whenever the held object goes, as item holders do.
class CountingHolder : public COleDispatcher {
public:
    void ReleaseDispatch() override {
        ++releases;
        COleDispatcher::ReleaseDispatch();
    }
    int releases = 0;
};

ULONG RefCount(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

TEST_F(DispatcherTest, AttachReleasesThePreviousObjectThroughTheVirtualSlot) {
    IDispatch* first = item.get();
    IDispatch* second = ns.get();
    const ULONG firstRefs = RefCount(first), secondRefs = RefCount(second);
    CountingHolder holder;
    first->AddRef();
    holder.AttachDispatch(first);
    EXPECT_EQ(1, holder.releases);  // nothing held yet, still through the slot
    EXPECT_EQ(firstRefs + 1, RefCount(first));
    second->AddRef();
    holder.AttachDispatch(second);
    EXPECT_EQ(2, holder.releases);
    EXPECT_EQ(firstRefs, RefCount(first));
    EXPECT_EQ(second, holder.m_lpDispatch);

    IDispatch* detached = holder.DetachDispatch();
    EXPECT_EQ(second, detached);
    EXPECT_EQ(nullptr, holder.m_lpDispatch);
    EXPECT_EQ(secondRefs + 1, RefCount(second));  // the reference passed to the caller
    detached->Release();

    // Without auto-release the holder borrows: releasing it leaves the count alone.
    holder.AttachDispatch(second, FALSE);
    holder.ReleaseDispatch();
    EXPECT_EQ(nullptr, holder.m_lpDispatch);
    EXPECT_EQ(secondRefs, RefCount(second));
}

TEST_F(DispatcherTest, DestructionReleasesTheHeldObject) {
    IDispatch* held = item.get();
    const ULONG refs = RefCount(held);
    {
        held->AddRef();
        COleDispatcher d(held);
        EXPECT_EQ(refs + 1, RefCount(held));
    }
    EXPECT_EQ(refs, RefCount(held));
}

}  // namespace
}  // namespace oltest
