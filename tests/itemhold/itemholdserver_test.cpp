// The Itemhold class as its caller uses it: registered into this test's class registry,
// created with CoCreateInstance by ProgID, called through IDispatch by DISPID (by-reference
// arguments written back) and through the vtable, its events advised on its connection point.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "base/textconv.h"
#include "com/bstr.h"
#include "com/comruntime.h"
#include "com/errorinfo.h"
#include "itemhold/interfaces.h"
#include "support/itemhold_sink.h"
#include "registry/winreg.h"
#include "support/com_server.h"
#include "support/test_env.h"

namespace {

using orvtest::RecordingSink;

const std::wstring kClassKey = L"CLSID\\{EFCA596C-A8C3-4737-93F4-CB1C5A4420F7}";
const std::wstring kFolders = L"SOFTWARE\\Velmora\\Orvantis\\Folders\\";

std::string ModulePath() { return (orvtest::BinDir() / ITEMHOLD_MODULE_FILE).string(); }

HRESULT CallEntry(const char* name) { return orvtest::CallModuleEntry(ModulePath(), name); }

// The item module as a library: it loads and answers its COM entry points.
TEST(ItemholdModule, LoadsAndMayBeUnloaded) { EXPECT_EQ(CallEntry("DllCanUnloadNow"), S_OK); }

// Writes a text value below HKEY_CURRENT_USER, creating the key.
void WriteUserText(const std::wstring& key, const wchar_t* name, const wchar_t* text) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             DWORD((wcslen(text) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

bool UserKeyExists(const std::wstring& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

class ItemholdServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(ITEMHOLD_PROGID, &clsid), S_OK);
        ASSERT_EQ(clsid, CLSID_Itemhold);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IItemhold,
                                   reinterpret_cast<void**>(&m_itemhold)),
                  S_OK);
    }
    void TearDown() override {
        if (m_cookie) AtlUnadvise(m_itemhold, DIID__IItemholdEvents, m_cookie);
        if (m_itemhold) m_itemhold->Release();
        CoFreeUnusedLibraries();
        CoUninitialize();
    }
    void Advise() {
        m_cookie = orvtest::AdviseSink(m_itemhold, m_sink);
        ASSERT_NE(m_cookie, 0u);
    }
    // IDispatch::Invoke of a method with the arguments in DISPPARAMS order (last first).
    HRESULT Invoke(DISPID id, std::vector<VARIANT> args, EXCEPINFO* info = nullptr) {
        DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, UINT(args.size()), 0};
        VARIANT result;
        VariantInit(&result);
        HRESULT hr = m_itemhold->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, info,
                                        nullptr);
        VariantClear(&result);
        return hr;
    }
    static VARIANT BstrRef(BSTR* text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR | VT_BYREF;
        v.pbstrVal = text;
        return v;
    }
    static VARIANT VariantRef(VARIANT* value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_VARIANT | VT_BYREF;
        v.pvarVal = value;
        return v;
    }
    // IsLinked through IDispatch: the result VARIANT written back through its reference.
    VARIANT IsLinked(const wchar_t* folder) {
        BSTR id = SysAllocString(folder);
        VARIANT linked;
        VariantInit(&linked);
        linked.vt = VT_I4;  // overwritten
        EXPECT_EQ(Invoke(DISPID_ITEMHOLD_ISLINKED, {VariantRef(&linked), BstrRef(&id)}), S_OK);
        SysFreeString(id);
        return linked;
    }

    IItemhold* m_itemhold = nullptr;
    RecordingSink m_sink;
    DWORD m_cookie = 0;
};

TEST_F(ItemholdServer, RegistersItsClassWithProgIdsAndApartmentThreading) {
    struct Expected {
        std::wstring key;
        const wchar_t* value;
        std::wstring text;
    };
    const Expected expected[] = {
        {L"Itemhold.Itemhold.1", L"", L"Itemhold Class"},
        {L"Itemhold.Itemhold.1\\CLSID", L"", L"{EFCA596C-A8C3-4737-93F4-CB1C5A4420F7}"},
        {L"Itemhold.Itemhold", L"", L"Itemhold Class"},
        {L"Itemhold.Itemhold\\CLSID", L"", L"{EFCA596C-A8C3-4737-93F4-CB1C5A4420F7}"},
        {L"Itemhold.Itemhold\\CurVer", L"", L"Itemhold.Itemhold.1"},
        {kClassKey, L"", L"Itemhold Class"},
        {kClassKey + L"\\ProgID", L"", L"Itemhold.Itemhold.1"},
        {kClassKey + L"\\VersionIndependentProgID", L"", L"Itemhold.Itemhold"},
        {kClassKey + L"\\TypeLib", L"", L"{6F629D61-1358-45B4-8695-EFB2CB974D3D}"},
        {kClassKey + L"\\InprocServer32", L"", orv::Utf8ToWide(ModulePath())},
        {kClassKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
    };
    std::wstring text;
    for (const Expected& e : expected) {
        SCOPED_TRACE(orv::WideToUtf8(e.key));
        ASSERT_TRUE(orvtest::ReadClassesText(e.key, e.value, text));
        EXPECT_EQ(text, e.text);
    }
    EXPECT_TRUE(orvtest::ClassesKeyExists(kClassKey + L"\\Programmable"));

    ASSERT_EQ(CallEntry("DllUnregisterServer"), S_OK);
    EXPECT_FALSE(orvtest::ClassesKeyExists(kClassKey));
    EXPECT_FALSE(orvtest::ClassesKeyExists(L"Itemhold.Itemhold"));
    EXPECT_FALSE(orvtest::ClassesKeyExists(L"Itemhold.Itemhold.1"));
    ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
}

TEST_F(ItemholdServer, AnswersItsInterfacesAndKeepsTheModuleWhileHeld) {
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(m_itemhold->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    EXPECT_EQ(static_cast<void*>(dispatch), static_cast<void*>(m_itemhold));  // the dual interface
    dispatch->Release();

    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(m_itemhold->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IItemhold), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    support->Release();

    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(m_itemhold->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    IConnectionPoint* point = nullptr;
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(DIID__IItemholdEvents, &point), S_OK);
    point->Release();
    container->Release();

    // Names resolve to the interface's DISPIDs.
    struct Name {
        const wchar_t* name;
        DISPID id;
    };
    const Name names[] = {{L"Connect", 1},   {L"SetSettings", 8},    {L"Save", 10},
                          {L"DeleteFolderLink", 13}, {L"SetOutlookFilter", 23}, {L"LoadDBChanges", 28}};
    for (const Name& n : names) {
        LPOLESTR text = const_cast<LPOLESTR>(n.name);
        DISPID id = 0;
        EXPECT_EQ(m_itemhold->GetIDsOfNames(IID_NULL, &text, 1, LOCALE_USER_DEFAULT, &id), S_OK);
        EXPECT_EQ(id, n.id) << orv::WideToUtf8(n.name);
    }

    void* h = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(h, "DllCanUnloadNow"));
    EXPECT_EQ(canUnload(), S_FALSE);
    m_itemhold->Release();
    m_itemhold = nullptr;
    EXPECT_EQ(canUnload(), S_OK);
    dlclose(h);
}

TEST_F(ItemholdServer, ArgumentErrorGoesToTheSinkAndIntoRichErrorInformation) {
    Advise();
    // Through the vtable: no settings at all.
    EXPECT_EQ(m_itemhold->SetSettings(nullptr), E_INVALIDARG);
    ASSERT_EQ(m_sink.calls.size(), 1u);
    const orvtest::SinkCall& call = m_sink.calls[0];
    EXPECT_EQ(call.id, DISPID_EVENT_SETMESSAGE);
    EXPECT_EQ(call.lcid, 0x400u);
    EXPECT_EQ(call.flags, DISPATCH_METHOD);
    ASSERT_EQ(call.args.size(), 2u);
    EXPECT_EQ(call.args[0].vt, VT_I4);
    EXPECT_EQ(call.args[0].number, 2);
    EXPECT_EQ(call.args[1].vt, VT_BSTR | VT_BYREF);
    EXPECT_EQ(call.args[1].text, L"Invalid argument(s) used to Interface call.");
    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR description = nullptr;
    info->GetDescription(&description);
    EXPECT_STREQ(description, L"Invalid argument(s) used to Interface call.");
    SysFreeString(description);
    info->Release();

    // Through IDispatch: a settings argument that is no array of texts.
    VARIANT notArray;
    VariantInit(&notArray);
    notArray.vt = VT_I4;
    notArray.lVal = 1;
    EXCEPINFO excep{};
    EXPECT_EQ(Invoke(DISPID_ITEMHOLD_SETSETTINGS, {VariantRef(&notArray)}, &excep), DISP_E_EXCEPTION);
    EXPECT_EQ(excep.scode, E_INVALIDARG);
    EXPECT_STREQ(excep.bstrDescription, L"An error occured during data conversion (array).");
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);
    ASSERT_EQ(m_sink.calls.size(), 2u);
    EXPECT_EQ(m_sink.calls[1].args[1].text, L"An error occured during data conversion (array).");
}

TEST_F(ItemholdServer, ARunCalledWithTooFewArgumentsIsRefusedByTheDispatcher) {
    EXPECT_EQ(Invoke(DISPID_ITEMHOLD_LOADDBCHANGES, {}), DISP_E_BADPARAMCOUNT);
}

TEST_F(ItemholdServer, DisconnectBeforeAnyConnectSucceedsWithoutASummary) {
    const std::size_t before = m_sink.calls.size();
    EXPECT_EQ(m_itemhold->Disconnect(), S_OK);
    EXPECT_EQ(Invoke(DISPID_ITEMHOLD_DISCONNECT, {}), S_OK);
    EXPECT_EQ(m_sink.calls.size(), before);
}

TEST_F(ItemholdServer, IsLinkedWhenTheFolderHasKeyColumns) {
    WriteUserText(kFolders + L"00AA01", L"MandatoryKey", L"ID\tNR");
    WriteUserText(kFolders + L"00AA02", L"MandatoryKey", L"");
    struct Case {
        const wchar_t* folder;
        VARIANT_BOOL linked;
    };
    const Case cases[] = {{L"00AA01", VARIANT_TRUE}, {L"00AA02", VARIANT_FALSE}, {L"00AA03", VARIANT_FALSE},
                          {L"", VARIANT_FALSE}};
    for (const Case& c : cases) {
        VARIANT linked = IsLinked(c.folder);
        EXPECT_EQ(linked.vt, VT_BOOL) << orv::WideToUtf8(c.folder);
        EXPECT_EQ(linked.boolVal, c.linked) << orv::WideToUtf8(c.folder);
    }
    EXPECT_EQ(m_itemhold->IsLinked(nullptr, nullptr), E_INVALIDARG);
}

TEST_F(ItemholdServer, DeleteFolderLinkRemovesTheWholeSubtreeOfThatFolderOnly) {
    WriteUserText(kFolders + L"00BB01", L"MandatoryKey", L"ID");
    WriteUserText(kFolders + L"00BB01\\LinkedFields", L"Subject", L"TITLE\t12\t50\t0\t0");
    WriteUserText(kFolders + L"00BB01\\MandatoryKey", L"ID", L"4\t10\t1\t1\t");
    WriteUserText(kFolders + L"00BB01\\Attachments\\ParentMappings", L"P", L"ID");
    WriteUserText(kFolders + L"00BB02", L"MandatoryKey", L"ID");

    BSTR id = SysAllocString(L"00BB01");
    EXPECT_EQ(Invoke(DISPID_ITEMHOLD_DELETEFOLDERLINK, {BstrRef(&id)}), S_OK);
    SysFreeString(id);
    EXPECT_FALSE(UserKeyExists(kFolders + L"00BB01"));
    EXPECT_TRUE(UserKeyExists(kFolders + L"00BB02"));
    EXPECT_EQ(IsLinked(L"00BB01").boolVal, VARIANT_FALSE);
    EXPECT_EQ(IsLinked(L"00BB02").boolVal, VARIANT_TRUE);

    // Gone already, or no id: nothing to do.
    BSTR again = SysAllocString(L"00BB01");
    EXPECT_EQ(m_itemhold->DeleteFolderLink(&again), S_OK);
    SysFreeString(again);
    BSTR empty = SysAllocString(L"");
    EXPECT_EQ(m_itemhold->DeleteFolderLink(&empty), S_OK);
    SysFreeString(empty);
    EXPECT_TRUE(UserKeyExists(kFolders + L"00BB02"));

    // An id that is a key path reaches no other key.
    BSTR path = SysAllocString(L"00BB02\\..");
    EXPECT_EQ(m_itemhold->DeleteFolderLink(&path), E_INVALIDARG);
    SysFreeString(path);
    EXPECT_TRUE(UserKeyExists(kFolders + L"00BB02"));
    EXPECT_EQ(m_itemhold->DeleteFolderLink(nullptr), E_INVALIDARG);
}

}  // namespace
