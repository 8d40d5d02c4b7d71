#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "afx/afxwin.h"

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
    EXPECT_TRUE(theApp.InitInstance());
    EXPECT_EQ(theApp.inits, 1);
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
