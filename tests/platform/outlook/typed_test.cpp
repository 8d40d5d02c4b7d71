// The typed interfaces answer the same objects as the late-bound calls; their failures are
// HRESULTs with the error information left with the thread.
#include "outlook/olinterfaces.h"
#include "platform/outlook/outlook_fixture.h"

namespace {
using namespace oltest;
using namespace orv::outlook;

template <class I>
I* As(IDispatch* d) {
    I* p = nullptr;
    EXPECT_EQ(S_OK, d->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&p)));
    return p;
}

std::wstring Take(BSTR b) {
    std::wstring s = b ? b : L"";
    SysFreeString(b);
    return s;
}

TEST_F(OutlookTest, TypedItemInterfacesReachTheSameItems) {
    Obj mail = NewItem(Folder(olFolderInbox), olMailItem);
    _MailItem* typed = As<_MailItem>(mail.get());
    ASSERT_NE(nullptr, typed);
    BSTR html = SysAllocString(L"<p>hi</p>");
    EXPECT_EQ(S_OK, typed->put_HTMLBody(html));
    SysFreeString(html);
    BSTR subject = SysAllocString(L"typed");
    EXPECT_EQ(S_OK, typed->put_Subject(subject));
    SysFreeString(subject);
    EXPECT_EQ(S_OK, typed->Save());
    EXPECT_EQ(L"typed", mail.text(L"Subject"));
    EXPECT_EQ(L"<p>hi</p>", mail.text(L"HTMLBody"));
    BSTR id = nullptr;
    ASSERT_EQ(S_OK, typed->get_EntryID(&id));
    EXPECT_EQ(mail.text(L"EntryID"), Take(id));
    DATE created = 0;
    EXPECT_EQ(S_OK, typed->get_CreationTime(&created));
    EXPECT_GT(created, 40000.0);
    // The typed pointer also takes late-bound calls, and has the item's identity.
    EXPECT_EQ(L"typed", Text(Get(typed, L"Subject")));
    IUnknown *a = nullptr, *b = nullptr;
    typed->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    mail.get()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();
    // RTFBody is an array of bytes.
    VARIANT rtf;
    VariantInit(&rtf);
    rtf.vt = VT_ARRAY | VT_UI1;
    rtf.parray = SafeArrayCreateVector(VT_UI1, 0, 5);
    void* data = nullptr;
    SafeArrayAccessData(rtf.parray, &data);
    memcpy(data, "{\\rtf", 5);
    SafeArrayUnaccessData(rtf.parray);
    EXPECT_EQ(S_OK, typed->put_RTFBody(rtf));
    VariantClear(&rtf);
    VARIANT back;
    ASSERT_EQ(S_OK, typed->get_RTFBody(&back));
    EXPECT_EQ(VT_ARRAY | VT_UI1, back.vt);
    LONG ub = -1;
    SafeArrayGetUBound(back.parray, 1, &ub);
    EXPECT_EQ(4, ub);
    VariantClear(&back);
    PropertyAccessor* pa = nullptr;
    ASSERT_EQ(S_OK, typed->get_PropertyAccessor(&pa));
    BSTR name = SysAllocString(L"http://schemas.microsoft.com/mapi/proptag/0x0037001F");
    VARIANT v;
    ASSERT_EQ(S_OK, pa->GetProperty(name, &v));
    EXPECT_EQ(std::wstring(L"typed"), v.bstrVal);
    VariantClear(&v);
    SysFreeString(name);
    pa->Release();
    // Another item type answers E_NOINTERFACE for the mail interface.
    _ContactItem* wrong = nullptr;
    EXPECT_EQ(E_NOINTERFACE, mail.get()->QueryInterface(IID__ContactItem, reinterpret_cast<void**>(&wrong)));
    typed->Release();
}

TEST_F(OutlookTest, TypedFailuresAreHresultsWithErrorInfo) {
    Obj mail = NewItem(Folder(olFolderInbox), olMailItem);
    _MailItem* typed = As<_MailItem>(mail.get());
    ASSERT_EQ(S_OK, typed->Save());
    ASSERT_EQ(S_OK, typed->Delete());
    BSTR s = nullptr;
    EXPECT_EQ(MAPI_E_OBJECT_DELETED, typed->get_Subject(&s));
    IErrorInfo* info = nullptr;
    ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
    BSTR desc = nullptr;
    info->GetDescription(&desc);
    EXPECT_FALSE(Take(desc).empty());
    info->Release();
    typed->Release();
}

TEST_F(OutlookTest, TypedFolderAppointmentTaskRecipientAndInspector) {
    Obj cal = Folder(olFolderCalendar);
    MAPIFolder* folder = As<MAPIFolder>(cal.get());
    ASSERT_NE(nullptr, folder);
    LONG type = -1;
    EXPECT_EQ(S_OK, folder->get_DefaultItemType(&type));
    EXPECT_EQ(olAppointmentItem, type);
    IDispatch* items = nullptr;
    ASSERT_EQ(S_OK, folder->get_Items(&items));
    Obj itemsObj(items);
    Obj appt = itemsObj.obj(L"Add");
    _AppointmentItem* a = As<_AppointmentItem>(appt.get());
    EXPECT_EQ(S_OK, a->put_Start(46000.375));
    EXPECT_EQ(S_OK, a->put_End(46000.5));
    IDispatch* pattern = nullptr;
    ASSERT_EQ(S_OK, a->GetRecurrencePattern(&pattern));
    Obj p(pattern);
    VARIANT_BOOL rec = VARIANT_FALSE;
    EXPECT_EQ(S_OK, a->get_IsRecurring(&rec));
    EXPECT_EQ(VARIANT_TRUE, rec);
    EXPECT_EQ(S_OK, a->Save());
    a->Release();
    folder->Release();

    Obj task = NewItem(Folder(olFolderTasks), olTaskItem);
    _TaskItem* t = As<_TaskItem>(task.get());
    EXPECT_EQ(S_OK, t->get_IsRecurring(&rec));
    EXPECT_EQ(VARIANT_FALSE, rec);
    IDispatch* recips = nullptr;
    ASSERT_EQ(S_OK, t->get_Recipients(&recips));
    Obj rs(recips);
    Obj r = rs.obj(L"Add", {L"Ada <ada@example.org>"});
    Recipient* typedR = As<Recipient>(r.get());
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(S_OK, typedR->Resolve(&ok));
    EXPECT_EQ(VARIANT_TRUE, ok);
    BSTR addr = nullptr;
    EXPECT_EQ(S_OK, typedR->get_Address(&addr));
    EXPECT_EQ(L"ada@example.org", Take(addr));
    typedR->Release();
    t->Release();

    ASSERT_EQ(S_OK, test::OpenInspector(app.get(), task.get()));
    Obj insp = app.obj(L"Inspectors").obj(L"Item", {1});
    _Inspector* ti = As<_Inspector>(insp.get());
    IDispatch* current = nullptr;
    ASSERT_EQ(S_OK, ti->get_CurrentItem(&current));
    EXPECT_EQ(task.text(L"MessageClass"), Obj(current).text(L"MessageClass"));
    EXPECT_EQ(S_OK, ti->Close(1));
    ti->Release();
}

}  // namespace
