// The DBInterface object as its callers see it without a folder: its interface by vtable and
// by IDispatch (names, DISPIDs, by-reference arguments), its error information, and the
// members that need no connection.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "dbi_helpers.h"
#include "com/bstr.h"
#include "com/comruntime.h"
#include "ledgerlane/dbinterface.h"
#include "ledgerlane/runwindows.h"

namespace {

// A sink of the object's (empty) event interface.
struct DBInterfaceEventsSink : IDispatch {
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override {
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID__IDBInterfaceEvents) return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        ADD_FAILURE() << "the event point fired";
        return S_OK;
    }
};

class DBInterfaceObject : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        m_object = dbitest::NewDBInterface();
        ASSERT_NE(m_object, nullptr);
        m_db = m_object;
    }
    void TearDown() override {
        if (m_object) m_object->Release();
        CoUninitialize();
        LedgerlaneAppTest::TearDown();
    }
    HRESULT InvokeByName(const wchar_t* name, WORD flags, std::vector<VARIANT> argsLastFirst, VARIANT* result,
                         DISPID* id = nullptr) {
        DISPID dispid = DISPID_UNKNOWN;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        HRESULT hr = m_db->GetIDsOfNames(IID_NULL, names, 1, 0, &dispid);
        if (FAILED(hr)) return hr;
        if (id) *id = dispid;
        DISPPARAMS params{argsLastFirst.data(), nullptr, UINT(argsLastFirst.size()), 0};
        DISPID named = DISPID_PROPERTYPUT;
        if (flags == DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &named;
            params.cNamedArgs = 1;
        }
        return m_db->Invoke(dispid, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
    }

    CComObject<CDBInterface>* m_object = nullptr;
    IDBInterface* m_db = nullptr;
};

// Every member is found by its name under its DISPID; 5 and 10 are not used.
TEST_F(DBInterfaceObject, NamesItsMembersByTheirDispids) {
    const std::pair<const wchar_t*, DISPID> members[] = {
        {L"Connect", 1},         {L"Disconnect", 2},        {L"SettingsDialog", 3},   {L"IsLinked", 4},
        {L"GetSyncSettings", 6}, {L"ShowCheckItDlg", 7},    {L"Load", 8},             {L"Save", 9},
        {L"GetDBFlags", 11},     {L"SetOutlookUser", 12},   {L"GetOrgFolderPath", 13}, {L"SavePerItem", 14},
        {L"GetAllLinkedFolders", 15}, {L"StartMailing", 16}, {L"BeforeExit", 17},     {L"GetHWNDParent", 18},
        {L"GetChanges", 19},     {L"BlockChangesLog", 20},  {L"GetAutoDetectSQL", 21}, {L"LogMessage", 22},
        {L"LoadDBChanges", 23},  {L"SetRunOutside", 24},    {L"KeepProgressOpen", 25}, {L"CancelAll", 26},
    };
    for (const auto& [name, expected] : members) {
        DISPID id = DISPID_UNKNOWN;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        EXPECT_EQ(m_db->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << name;
        EXPECT_EQ(id, expected) << name;
    }
    VARIANT result;
    VariantInit(&result);
    // The interface stays as it was published: a later member is on an interface of its own.
    DISPID later = DISPID_UNKNOWN;
    LPOLESTR laterName[] = {const_cast<LPOLESTR>(L"GetChangeStamps")};
    EXPECT_EQ(m_db->GetIDsOfNames(IID_NULL, laterName, 1, 0, &later), DISP_E_UNKNOWNNAME);
    IUnknown* stamps = nullptr;
    EXPECT_EQ(m_db->QueryInterface(IID_IDBChangeStamps, reinterpret_cast<void**>(&stamps)), S_OK);
    if (stamps) stamps->Release();
    for (DISPID unused : {5, 10, 27}) {
        DISPPARAMS none{};
        EXPECT_EQ(m_db->Invoke(unused, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
                  DISP_E_MEMBERNOTFOUND);
    }
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(m_db->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDBInterface), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IItemhold), S_FALSE);
    support->Release();
    // The event point exists and takes a sink, though it never fires.
    DBInterfaceEventsSink sink;
    DWORD cookie = 0;
    EXPECT_EQ(AtlAdvise(m_db, static_cast<IDispatch*>(&sink), DIID__IDBInterfaceEvents, &cookie), S_OK);
    EXPECT_EQ(AtlUnadvise(m_db, DIID__IDBInterfaceEvents, cookie), S_OK);
}

// The property KeepProgressOpen by vtable and by IDispatch, and by-reference text arguments.
TEST_F(DBInterfaceObject, TakesByReferenceArgumentsAndThePropertyThroughIDispatch) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(InvokeByName(L"KeepProgressOpen", DISPATCH_PROPERTYPUT, {value}, nullptr), S_OK);
    VARIANT_BOOL keep = VARIANT_FALSE;
    EXPECT_EQ(m_db->get_KeepProgressOpen(&keep), S_OK);
    EXPECT_EQ(keep, VARIANT_TRUE);
    ASSERT_EQ(InvokeByName(L"KeepProgressOpen", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    EXPECT_EQ(m_db->put_KeepProgressOpen(VARIANT_FALSE), S_OK);
    EXPECT_EQ(m_db->get_KeepProgressOpen(nullptr), S_OK);

    BSTR user = SysAllocString(L"Jane Roe");
    BSTR email = SysAllocString(L"jane@example.com");
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_BSTR | VT_BYREF;
    args[0].pbstrVal = &email;
    args[1].vt = VT_BSTR | VT_BYREF;
    args[1].pbstrVal = &user;
    EXPECT_EQ(InvokeByName(L"SetOutlookUser", DISPATCH_METHOD, {args[0], args[1]}, nullptr), S_OK);
    SysFreeString(user);
    SysFreeString(email);
    EXPECT_EQ(m_db->SetOutlookUser(nullptr, nullptr), S_OK);
}

}  // namespace

namespace {

// SetRunOutside keeps both flags; without the add-in the owner of boxes stays as it was.
TEST_F(DBInterfaceObject, RunningOutsideWithoutTheAddinLeavesTheOwnerWindowAlone) {
    m_app->SetOwnerWindow(m_main.GetSafeHwnd());
    EXPECT_EQ(m_db->SetRunOutside(VARIANT_TRUE, VARIANT_TRUE), S_OK);
    EXPECT_EQ(m_app->GetOwnerWindow(), m_main.GetSafeHwnd());
    // With the add-in the owner is Outlook's main window, here none.
    EXPECT_EQ(m_db->SetRunOutside(VARIANT_TRUE, VARIANT_FALSE), S_OK);
    EXPECT_EQ(m_app->GetOwnerWindow(), nullptr);
}

}  // namespace

namespace {

// Inside Outlook the progress window owns the module's boxes: its thread publishes the window's
// handle as the application's owner window, and takes it back when the window closes. Run from
// outside, the owner stays the window the run set.
TEST_F(DBInterfaceObject, TheProgressWindowOwnsTheBoxesUnlessTheRunIsOutsideOutlook) {
    for (bool outside : {false, true}) {
        SCOPED_TRACE(outside ? "outside" : "inside");
        if (!m_object) {
            m_object = dbitest::NewDBInterface();
            ASSERT_NE(m_object, nullptr);
            m_db = m_object;
        }
        const HWND before = outside ? m_main.GetSafeHwnd() : nullptr;
        m_app->SetOwnerWindow(before);
        if (outside) { ASSERT_EQ(m_db->SetRunOutside(VARIANT_TRUE, VARIANT_TRUE), S_OK); }
        BSTR text = SysAllocString(L"Started");
        ASSERT_EQ(m_db->LogMessage(&text, 0), S_OK);
        SysFreeString(text);
        const HWND progress = runwindows::Handle(runwindows::Kind::Progress);
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(m_app->GetOwnerWindow(), outside ? before : progress);
        // The object's end closes the shared window.
        m_object->Release();
        m_object = nullptr;
        m_db = nullptr;
        EXPECT_FALSE(runwindows::Exists(runwindows::Kind::Progress));
        EXPECT_EQ(m_app->GetOwnerWindow(), before);
    }
}

}  // namespace
