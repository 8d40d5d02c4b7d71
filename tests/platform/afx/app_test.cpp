#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "afx/afxwin.h"
#include "registry/winreg.h"
#include "support/scoped_home.h"
#include "ui/msgbox.h"

namespace {
class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp(L"Framework Tests") {}
    BOOL InitInstance() override {
        ++inits;
        return CWinApp::InitInstance();
    }
    int inits = 0;
};
CTestApp theApp;
}  // namespace

TEST(WinApp, EachModuleAnswersItsOwnApplication) {
    EXPECT_EQ(AfxGetApp(), &theApp);
    EXPECT_STREQ(AfxGetAppName(), L"Framework Tests");
    EXPECT_STREQ(theApp.m_pszExeName, L"platform_afx_tests");
    EXPECT_TRUE(std::wstring(theApp.m_pszHelpFilePath).ends_with(L"/platform_afx_tests.chm")) << theApp.m_pszHelpFilePath;
    EXPECT_STREQ(theApp.m_pszProfileName, L"Framework Tests");
    EXPECT_EQ(theApp.m_pszRegistryKey, nullptr);
    EXPECT_EQ(AfxGetInstanceHandle(), orv::ThisModuleHandle());

    auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    void* lib = dlopen((dir / "liborvtest_afxmodule.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto moduleApp = reinterpret_cast<CWinApp* (*)()>(dlsym(lib, "OrvTestModuleApp"));
    auto moduleInstance = reinterpret_cast<HINSTANCE (*)()>(dlsym(lib, "OrvTestModuleInstance"));
    ASSERT_TRUE(moduleApp && moduleInstance);
    CWinApp* other = moduleApp();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, &theApp);
    EXPECT_STREQ(other->m_pszAppName, L"Second module");
    EXPECT_STREQ(other->m_pszExeName, L"orvtest_afxmodule");
    EXPECT_NE(moduleInstance(), AfxGetInstanceHandle());
    EXPECT_EQ(AfxGetApp(), &theApp);  // unchanged for this module
    dlclose(lib);
    EXPECT_EQ(orv::afx::ApplicationOfModule(nullptr), nullptr);
}

TEST(WinApp, MainWindowIsForgottenWhenDestroyed) {
    const int initsBefore = theApp.inits;
    EXPECT_TRUE(theApp.InitInstance());
    EXPECT_EQ(theApp.inits, initsBefore + 1);
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, L"main", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    theApp.m_pMainWnd = &main;
    EXPECT_EQ(AfxGetMainWnd(), &main);
    main.DestroyWindow();
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    // The application's own thread is not asked to quit by its main window's end.
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST(WinApp, MessageBoxesGoThroughTheApplicationToTheSink) {
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    orv::MessageBoxSink::ScriptAnswers({IDOK, IDNO, IDCANCEL});
    EXPECT_EQ(AfxMessageBox(L"Plain text"), IDOK);
    EXPECT_EQ(AfxMessageBox(L"Question?", MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox(300, MB_OKCANCEL | MB_ICONSTOP), IDCANCEL);
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, L"Plain text");
    EXPECT_EQ(shown[0].caption, L"Framework Tests");
    EXPECT_EQ(shown[0].type, MB_OK | MB_ICONEXCLAMATION);  // an icon is added when none is given
    EXPECT_EQ(shown[1].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(shown[2].text, L"Prompt from the string table");
    EXPECT_EQ(shown[2].type, MB_OKCANCEL | MB_ICONSTOP);  // a given icon is kept
    EXPECT_EQ(theApp.m_dwPromptContext, 0u);
    orv::MessageBoxSink::Reset();
}

// (in a home of its own, and the application's registry key is given back at the end: the
// application object is the whole program's)
TEST(WinApp, ProfileFunctionsUseTheRegistryKey) {
    const orvtest::ScopedHome home("winapp");
    struct KeyBack {
        ~KeyBack() { theApp.SetRegistryKey(static_cast<LPCTSTR>(nullptr)); }
    } keyBack;
    theApp.SetRegistryKey(L"Orvantis Test Company");
    EXPECT_STREQ(theApp.m_pszRegistryKey, L"Orvantis Test Company");
    EXPECT_STREQ(theApp.m_pszProfileName, L"Framework Tests");
    EXPECT_EQ(theApp.GetProfileInt(L"Settings", L"Count", 17), 17u);
    EXPECT_TRUE(theApp.WriteProfileInt(L"Settings", L"Count", 42));
    EXPECT_EQ(theApp.GetProfileInt(L"Settings", L"Count", 17), 42u);
    EXPECT_TRUE(theApp.WriteProfileString(L"Settings", L"Name", L"value"));
    EXPECT_EQ(theApp.GetProfileString(L"Settings", L"Name"), L"value");
    BYTE data[3] = {1, 0, 3};
    EXPECT_TRUE(theApp.WriteProfileBinary(L"Settings", L"Blob", data, 3));
    LPBYTE read = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(theApp.GetProfileBinary(L"Settings", L"Blob", &read, &bytes));
    ASSERT_EQ(bytes, 3u);
    EXPECT_EQ(read[2], 3);
    delete[] read;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Orvantis Test Company\\Framework Tests\\Settings", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}
