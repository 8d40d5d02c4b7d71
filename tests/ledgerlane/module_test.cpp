// Ledgerlane as a COM server: it registers itself into this test's HKEY_CLASSES_ROOT hive,
// is loaded by CoCreateInstance, serves DBInterface objects and may be unloaded only when
// none is left. The item module is created by ProgID, with a box when it is missing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "dbi_helpers.h"
#include "base/textconv.h"
#include "com/comruntime.h"
#include "com/comdisp.h"
#include "com/comtoolkit.h"
#include "framework/core/appobjectfactory.h"
#include "ledgerlane/interfaces.h"
#include "registry/winreg.h"
#include "support/com_server.h"
#include "support/folderlink_writer.h"
#include "support/test_env.h"

namespace {

using orv::MessageBoxSink;
using orvtest::LedgerlaneAppTest;

const std::wstring kClassKey = L"CLSID\\{4C357B17-B317-4644-B7CD-B213372F06B5}";

std::string ModulePath() { return (orvtest::BinDir() / LEDGERLANE_MODULE_FILE).string(); }

HRESULT CallEntry(const char* name) { return orvtest::CallModuleEntry(ModulePath(), name); }

std::vector<std::wstring> SubKeys(const std::wstring& key) {
    std::vector<std::wstring> names;
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD len = 256;
        if (RegEnumKeyExW(h, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, len);
    }
    RegCloseKey(h);
    return names;
}

class LedgerlaneModule : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
    }
    void TearDown() override {
        CoFreeUnusedLibraries();
        CoUninitialize();
    }
};

TEST_F(LedgerlaneModule, RegistersItsClassAsScript102Says) {
    std::wstring text;
    struct Expected {
        std::wstring key;
        const wchar_t* value;
        std::wstring text;
    };
    const Expected expected[] = {
        {L"Ledgerlane.DBInterface.1", L"", L"DBInterface Class"},
        {L"Ledgerlane.DBInterface.1\\CLSID", L"", L"{4C357B17-B317-4644-B7CD-B213372F06B5}"},
        {L"Ledgerlane.DBInterface", L"", L"DBInterface Class"},
        {L"Ledgerlane.DBInterface\\CLSID", L"", L"{4C357B17-B317-4644-B7CD-B213372F06B5}"},
        {L"Ledgerlane.DBInterface\\CurVer", L"", L"Ledgerlane.DBInterface.1"},
        {kClassKey, L"", L"DBInterface Class"},
        {kClassKey + L"\\ProgID", L"", L"Ledgerlane.DBInterface.1"},
        {kClassKey + L"\\VersionIndependentProgID", L"", L"Ledgerlane.DBInterface"},
        {kClassKey + L"\\TypeLib", L"", L"{92024CCC-AE95-4ECB-91A7-29524685187D}"},
        {kClassKey + L"\\InprocServer32", L"", orv::Utf8ToWide(ModulePath())},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(orv::WideToUtf8(e.key));
        ASSERT_TRUE(orvtest::ReadClassesText(e.key, e.value, text));
        EXPECT_EQ(text, e.text);
    }
    EXPECT_TRUE(orvtest::ClassesKeyExists(kClassKey + L"\\Programmable"));
    EXPECT_FALSE(orvtest::ReadClassesText(kClassKey + L"\\InprocServer32", L"ThreadingModel", text));

    // Registering again rebuilds the class key: one set of keys, nothing left over.
    HKEY stray = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (kClassKey + L"\\Stray").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &stray, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(stray);
    ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
    EXPECT_EQ(SubKeys(kClassKey).size(), 5u);
    EXPECT_FALSE(orvtest::ClassesKeyExists(kClassKey + L"\\Stray"));

    ASSERT_EQ(CallEntry("DllUnregisterServer"), S_OK);
    EXPECT_FALSE(orvtest::ClassesKeyExists(kClassKey));
    EXPECT_FALSE(orvtest::ClassesKeyExists(L"Ledgerlane.DBInterface"));
    EXPECT_FALSE(orvtest::ClassesKeyExists(L"Ledgerlane.DBInterface.1"));
    EXPECT_TRUE(orvtest::ClassesKeyExists(L"CLSID"));
}

TEST_F(LedgerlaneModule, CreatedThroughCoCreateInstanceAndUnloadableOnlyWithoutObjects) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"Ledgerlane.DBInterface", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_DBInterface);

    IUnknown* unknown = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(OleRun(unknown), S_OK);
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    IDBInterface* db = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IDBInterface, reinterpret_cast<void**>(&db)), S_OK);
    IUnknown* other = nullptr;
    EXPECT_EQ(unknown->QueryInterface(IID_IItemhold, reinterpret_cast<void**>(&other)), E_NOINTERFACE);

    // The module is loaded now: ask it through its own entry point.
    void* h = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(h, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_FALSE);
    unknown->Release();
    dispatch->Release();
    EXPECT_EQ(canUnload(), S_FALSE);
    db->Release();
    EXPECT_EQ(canUnload(), S_OK);

    // A held class factory or a server lock keeps it too.
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_DBInterface, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    factory->LockServer(TRUE);
    factory->Release();
    EXPECT_EQ(canUnload(), S_FALSE);
    ASSERT_EQ(CoGetClassObject(CLSID_DBInterface, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(canUnload(), S_OK);

    auto getClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(dlsym(h, "DllGetClassObject"));
    ASSERT_NE(getClassObject, nullptr);
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(CLSID_Itemhold, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
    dlclose(h);
}

TEST(LedgerlaneLoad, LoadAndUnloadWithoutACallInBetween) {
    for (int round = 0; round < 2; ++round) {
        void* h = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(h, nullptr) << dlerror();
        EXPECT_EQ(dlclose(h), 0);
    }
    EXPECT_FALSE(orv::com::IsServerLoaded(ModulePath().c_str()));
}

// A controlling object that aggregates a DBInterface.
class Outer : public IUnknown {
public:
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override {
        if (iid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_inner ? m_inner->QueryInterface(iid, ppv) : E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ULONG(++m_refs); }
    STDMETHOD_(ULONG, Release)() override { return ULONG(--m_refs); }
    IUnknown* m_inner = nullptr;
    long m_refs = 1;
};

TEST_F(LedgerlaneModule, CreatableAggregated) {
    Outer outer;
    IDispatch* refused = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DBInterface, &outer, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&refused)),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(CoCreateInstance(CLSID_DBInterface, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&outer.m_inner)),
              S_OK);
    IDBInterface* db = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IDBInterface, reinterpret_cast<void**>(&db)), S_OK);
    // The inner object's interfaces count on the controlling object.
    EXPECT_EQ(outer.m_refs, 2);
    IUnknown* identity = nullptr;
    ASSERT_EQ(db->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    db->Release();
    EXPECT_EQ(outer.m_refs, 1);
    outer.m_inner->Release();
    outer.m_inner = nullptr;
}

// ---- the item module ------------------------------------------------------------------------

// A stand-in for the item module's class, registered in this process: it answers the id of
// IItemhold (with a bare IDispatch; only its creation is looked at).
class CFakeItemhold : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<CFakeItemhold, &CLSID_Itemhold>,
                      public IDispatchImpl<IDispatch, &IID_IDispatch, &LIBID_LedgerlaneLib, 1, 0> {
public:
    DECLARE_NO_REGISTRY()
    BEGIN_COM_MAP(CFakeItemhold)
        COM_INTERFACE_ENTRY_IID(IID_IItemhold, IDispatch)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
};

class ItemholdCreation : public LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        LedgerlaneAppTest::TearDown();
    }
};

const wchar_t kMissingText[] = L"Please close Outlook and reinstall Orvantis. Error create COM object:Itemhold.Itemhold";

TEST_F(ItemholdCreation, MissingClassShowsTheBoxAndGivesNull) {
    MessageBoxSink::ScriptAnswers({IDOK});
    EXPECT_EQ(CreateItemholdObject(), nullptr);
    ASSERT_EQ(MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(MessageBoxSink::Shown()[0].text, kMissingText);
    EXPECT_EQ(MessageBoxSink::Shown()[0].type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(MessageBoxSink::Shown()[0].caption, L"Orvantis");

    SetBlockMessageBox(1);
    EXPECT_EQ(CreateItemholdObject(), nullptr);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 1u);
}

TEST_F(ItemholdCreation, RegisteredClassIsCreatedAndRun) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CFakeItemhold::_ClassFactoryCreatorClass::CreateInstance(
                  reinterpret_cast<void*>(&CFakeItemhold::_CreatorClass::CreateInstance), IID_IClassFactory,
                  reinterpret_cast<void**>(&factory)),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_Itemhold, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    IItemhold* itemhold = CreateItemholdObject();
    ASSERT_NE(itemhold, nullptr);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);
    itemhold->Release();
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    factory->Release();
}

// The progress window's thread runs the module's code until it has ended. Here it is held in
// the Cancel button's question while the last object goes, so that the object's release cannot
// wait it out: the module refuses to be unloaded until the thread has ended.
TEST_F(LedgerlaneAppTest, NotUnloadableWhileAWindowThreadOutlivesTheObjects) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
    dbitest::TaskFolder folder;
    ASSERT_NO_FATAL_FAILURE(folder.Open("unloadwait"));
    // A link whose run starts (its progress window running) and then finds no item module.
    orvtest::FolderLinkWriter(folder.entryId.c_str()).Link(L"NoSuchSource", L"tasks");
    std::atomic<bool> asking{false}, answer{false};
    MessageBoxSink::SetHandler([&](const orv::MessageBoxRecord& box) {
        if (box.text != L"Do you really want to abort?") return IDOK;
        asking = true;
        for (int i = 0; i < 3000 && !answer; ++i) Sleep(10);
        return IDNO;
    });
    IDBInterface* db = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DBInterface, nullptr, CLSCTX_ALL, IID_IDBInterface, reinterpret_cast<void**>(&db)),
              S_OK);
    EXPECT_EQ(db->Connect(folder.folder.get()), E_FAIL);
    long long window = 0;
    EXPECT_EQ(db->GetHWNDParent(&window), S_OK);
    ASSERT_NE(window, 0);
    void* h = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(h, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    ASSERT_TRUE(::PostMessageW(reinterpret_cast<HWND>(window), WM_COMMAND, MAKEWPARAM(217, BN_CLICKED), 0));
    for (int i = 0; i < 3000 && !asking; ++i) Sleep(10);
    ASSERT_TRUE(asking);

    db->Release();  // the release waits for the window's end, bounded, in vain
    EXPECT_EQ(canUnload(), S_FALSE);
    answer = true;
    bool unloadable = false;
    for (int i = 0; i < 3000 && !unloadable; ++i) {
        unloadable = canUnload() == S_OK;
        if (!unloadable) Sleep(10);
    }
    EXPECT_TRUE(unloadable);
    MessageBoxSink::SetHandler(nullptr);
    dlclose(h);
    folder.Close();
    CoFreeUnusedLibraries();
    CoUninitialize();
}

// A window that answers the help hit-test with a fixed context (0: no answer).
class HelpWindow : public CWnd {
public:
    explicit HelpWindow(LRESULT context) : m_context(context) {}
    LRESULT OnHelpHitTest(WPARAM, LPARAM) { return m_context; }
    LRESULT m_context;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HelpWindow, CWnd)
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

TEST_F(LedgerlaneAppTest, HelpContextFromTheFocusWindowOrItsParents) {
    struct Case {
        LRESULT parentAnswer, childAnswer;
        DWORD_PTR context;
    };
    const Case cases[] = {{0, 0, 1}, {0, 42, 42}, {77, 0, 77}, {0x20000 + 9, 0, 9}, {0x20000, 0, 0x20000}, {5, 6, 6}};
    for (const Case& c : cases) {
        HelpWindow parent(c.parentAnswer), child(c.childAnswer);
        ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
        ASSERT_TRUE(child.CreateEx(0, nullptr, L"child", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, parent.m_hWnd, nullptr));
        ::SetFocus(child.m_hWnd);
        // The command reaches the application through its message map.
        EXPECT_TRUE(m_app->OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, nullptr));
        EXPECT_EQ(m_app->GetLastHelpContext(), c.context) << c.parentAnswer << "/" << c.childAnswer;
        ::SetFocus(nullptr);
        child.DestroyWindow();
        parent.DestroyWindow();
    }
}

// ---- start of the module --------------------------------------------------------------------

TEST(LedgerlaneStart, ProfileBreakQuestionAndHelpFile) {
    CLedgerlaneApp app;
    EXPECT_STREQ(app.m_pszAppName, L"Orvantis");
    EXPECT_EQ(app.GetBreakQuestionId(), 0u);
    app.m_pszHelpFilePath = L"/opt/Orvantis/bin/ledgerlane.chm";
    ASSERT_TRUE(app.InitInstance());
    EXPECT_STREQ(app.m_pszHelpFilePath, L"/OPT/ORVANTIS/BIN/HOOKWELL.CHM");
    EXPECT_STREQ(app.m_pszRegistryKey, L"Velmora");
    EXPECT_STREQ(app.m_pszProfileName, L"Orvantis");
    EXPECT_EQ(app.GetBreakQuestionId(), 57350u);
    EXPECT_EQ(GetLedgerlaneApp(), &app);
    CObjectFactory* factory = app.GetObjectFactory();
    EXPECT_NE(dynamic_cast<CAppObjectFactory*>(factory), nullptr);
    EXPECT_EQ(app.GetObjectFactory(), factory);

    // Help: no window with a help context gives context 1.
    ::SetFocus(nullptr);
    app.OnHelp();
    EXPECT_EQ(app.GetLastHelpContext(), 1u);
    EXPECT_EQ(app.ExitInstance(), 0);
}

}  // namespace
