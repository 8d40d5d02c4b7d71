// String tables loaded by id from each module's own data file.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "base/textorid.h"
#include "base/winerror.h"
#include "module/module.h"
#include <filesystem>
#include <thread>
#include <vector>

using namespace std::string_literals;

namespace {

// The folder of this test program (where the build puts the test modules as well).
std::filesystem::path ProgramDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// One of the small test modules, loaded at run time as COM loads a module.
class TestModule {
public:
    explicit TestModule(const char* name) {
        const std::string path = (ProgramDir() / (std::string("lib") + name + ".so")).string();
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) return;
        m_load = reinterpret_cast<int (*)(UINT, wchar_t*, int)>(dlsym(m_handle, "TestModuleLoad"));
        m_module = reinterpret_cast<HINSTANCE (*)()>(dlsym(m_handle, "TestModuleHandle"));
        m_resources = reinterpret_cast<HINSTANCE (*)()>(dlsym(m_handle, "TestModuleResourceHandle"));
    }
    ~TestModule() {
        if (m_handle) dlclose(m_handle);
    }
    bool Loaded() const { return m_handle && m_load && m_module && m_resources; }
    // The module's own LoadString; nullopt-like -1 when it has no text.
    std::wstring Load(UINT id, int* result = nullptr) const {
        wchar_t buf[256] = {};
        int n = m_load(id, buf, 255);
        if (result) *result = n;
        return n < 0 ? L"<none>" : std::wstring(buf);
    }
    HINSTANCE Handle() const { return m_module(); }
    HINSTANCE ResourceHandle() const { return m_resources(); }
    void* Symbol() const { return reinterpret_cast<void*>(m_load); }

private:
    void* m_handle = nullptr;
    int (*m_load)(UINT, wchar_t*, int) = nullptr;
    HINSTANCE (*m_module)() = nullptr;
    HINSTANCE (*m_resources)() = nullptr;
};

std::wstring Loaded(UINT id) {
    CString s;
    return s.LoadString(id) ? s.str() : L"<none>";
}

}  // namespace

TEST(StringTable, LoadsTheProgramsOwnTexts) {
    const struct {
        UINT id;
        std::wstring text;
    } cases[] = {
        {1, L"One"},
        {57344, L"Orvantis"},
        {100, L"Line one\nLine two\twith a tab, \"quotes\", a back\\slash and 'apostrophes'"},
        {101, L"Direct: Gr\u00fc\u00dfe \u65e5\u672c \U0001F600 / escaped: Gr\u00fc\u00dfe \U0001F600"},
        {102, L"  spaces kept at both ends  "},
        {104, L"a\0b"s},
        {3007, L"shared id, own text"},
        {65535, L"last id"},
        {0, L"id zero"},
        {103, L"<none>"},  // an empty text is no text
        {2, L"<none>"},
        {65536, L"<none>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Loaded(c.id), c.text) << "id " << c.id;
    }
    CStringA narrow;
    ASSERT_TRUE(narrow.LoadString(101));
    EXPECT_EQ(narrow.Left(15), "Direct: Gr\xC3\xBC\xC3\x9F" "e");
}

TEST(StringTable, MissingIdReturnsFalseAndLeavesTheStringAlone) {
    CString s(L"kept");
    EXPECT_FALSE(s.LoadString(2));
    EXPECT_EQ(s, L"kept");
    EXPECT_FALSE(s.LoadString(103));
    EXPECT_EQ(s, L"kept");
    EXPECT_TRUE(s.LoadString(1));
    EXPECT_EQ(s, L"One");
}

TEST(StringTable, LoadStringWHasWin32Semantics) {
    const HINSTANCE self = orv::ThisModuleHandle();
    ASSERT_NE(self, nullptr);
    wchar_t buf[8];
    EXPECT_EQ(LoadStringW(self, 57344, buf, 8), 7);
    EXPECT_STREQ(buf, L"Orvanti");  // cut to fit: 7 + terminator
    EXPECT_EQ(LoadStringW(self, 1, buf, 8), 3);
    EXPECT_STREQ(buf, L"One");
    EXPECT_EQ(LoadStringW(nullptr, 1, buf, 8), 3);  // null: the program itself

    const wchar_t* text = nullptr;
    EXPECT_EQ(LoadString(self, 104, reinterpret_cast<LPWSTR>(&text), 0), 3);  // read-only pointer
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text, 3), L"a\0b"s);

    SetLastError(0);
    buf[0] = L'x';
    EXPECT_EQ(LoadStringW(self, 2, buf, 8), 0);
    EXPECT_EQ(buf[0], L'\0');
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));

    int local = 0;  // not a module handle
    EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(&local), 1, buf, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
    EXPECT_EQ(LoadStringW(self, 1, nullptr, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(StringTable, ResourceFolderSitsNextToTheModule) {
    const HINSTANCE self = orv::ThisModuleHandle();
    EXPECT_EQ(orv::ModuleFilePath(self), ProgramDir() / "platform_module_tests");
    EXPECT_EQ(orv::ModuleResourceDir(self), ProgramDir() / "platform_module_tests.res");
    EXPECT_EQ(orv::ModuleResourceFile(self, "dialogs.txt"), ProgramDir() / "platform_module_tests.res" / "dialogs.txt");
    EXPECT_EQ(orv::ModuleHandleFromAddress(reinterpret_cast<const void*>(&Loaded)), self);
    int local = 0;
    EXPECT_TRUE(orv::ModuleResourceDir(reinterpret_cast<HINSTANCE>(&local)).empty());
}

TEST(StringTable, EachModuleHasItsOwnTable) {
    TestModule second("orvtest_strings_second");
    ASSERT_TRUE(second.Loaded()) << dlerror();
    EXPECT_NE(second.Handle(), orv::ThisModuleHandle());
    EXPECT_EQ(orv::ModuleHandleFromAddress(second.Symbol()), second.Handle());
    EXPECT_EQ(orv::ModuleResourceDir(second.Handle()), ProgramDir() / "orvtest_strings_second.res");

    EXPECT_EQ(second.Load(1), L"One from the second module");
    EXPECT_EQ(second.Load(200), L"Only in the second module");
    EXPECT_EQ(second.Load(57344), L"<none>");
    EXPECT_EQ(Loaded(1), L"One");
    EXPECT_EQ(Loaded(200), L"<none>");

    // The program may load another module's resources; the other module is not affected.
    AfxSetResourceHandle(second.Handle());
    EXPECT_EQ(AfxGetResourceHandle(), second.Handle());
    EXPECT_EQ(Loaded(200), L"Only in the second module");
    EXPECT_EQ(second.ResourceHandle(), second.Handle());
    CString s;
    EXPECT_TRUE(s.LoadString(orv::ThisModuleHandle(), 57344));
    AfxSetResourceHandle(nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), orv::ThisModuleHandle());
    EXPECT_EQ(Loaded(200), L"<none>");
}

// The second module is loaded, read and unloaded first (by the host's own dlclose, without the
// platform's help): the malformed module, which the loader often puts at the address left free,
// still reads its own table, not the one read at that address before.
TEST(StringTable, MalformedTableIsReportedOnceAndGivesNoStrings) {
    {
        TestModule second("orvtest_strings_second");
        ASSERT_TRUE(second.Loaded()) << dlerror();
        EXPECT_EQ(second.Load(1), L"One from the second module");
    }
    testing::internal::CaptureStderr();
    TestModule bad("orvtest_strings_bad");
    ASSERT_TRUE(bad.Loaded()) << dlerror();
    int result = 0;
    EXPECT_EQ(bad.Load(1, &result), L"<none>");
    EXPECT_EQ(result, -1);  // FALSE, and the string was left as it was
    EXPECT_EQ(bad.Load(2), L"<none>");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("orvtest_strings_bad.res/strings.txt"), std::string::npos) << err;
    EXPECT_NE(err.find("line 3: unknown escape \\q"), std::string::npos) << err;
    EXPECT_EQ(err.find("malformed"), err.rfind("malformed")) << "reported more than once: " << err;
}

namespace {
// An operation that takes "a text or a string id", as the framework's operations do.
std::wstring Show(const orv::TextOrId& text) { return text.Resolve().str(); }
}  // namespace

TEST(TextOrId, TextsAndIdsResolveThroughTheCallersTable) {
    const CString object(L"a CString");
    EXPECT_EQ(Show(L"plain text"), L"plain text");
    EXPECT_EQ(Show(object), L"a CString");
    EXPECT_EQ(Show(57344), L"Orvantis");
    EXPECT_EQ(Show(57344u), L"Orvantis");
    EXPECT_EQ(Show(static_cast<WORD>(1)), L"One");
    EXPECT_EQ(Show(MAKEINTRESOURCE(57344)), L"Orvantis");  // a small "pointer" is an id
    EXPECT_EQ(Show(nullptr), L"");
    EXPECT_EQ(Show(static_cast<LPCTSTR>(nullptr)), L"");
    EXPECT_EQ(Show(2), L"");  // an id without text

    const orv::TextOrId id(3007);
    EXPECT_TRUE(id.IsId());
    EXPECT_EQ(id.GetId(), 3007u);
    const orv::TextOrId text(L"3007");
    EXPECT_FALSE(text.IsId());
    EXPECT_EQ(text.GetText(), L"3007");

    CString out(L"before");
    EXPECT_FALSE(orv::TextOrId(2).Resolve(out));
    EXPECT_EQ(out, L"before");
    EXPECT_TRUE(orv::TextOrId(3007).Resolve(out));
    EXPECT_EQ(out, L"shared id, own text");
}

// The build puts each deliverable's resources where the module looks for them.
TEST(StringTable, DeliverablesFindTheirResourceFolders) {
    const std::filesystem::path bin = ProgramDir().parent_path() / "bin";
    for (const char* name : {"Ledgerlane", "Itemhold", "Hookwell", "OrvantisSync"}) {
        const std::string path = (bin / (std::string("lib") + name + ".so")).string();
        void* lib = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        const HINSTANCE module = orv::ModuleHandleFromAddress(dlsym(lib, "DllCanUnloadNow"));
        ASSERT_NE(module, nullptr) << name;
        EXPECT_EQ(orv::ModuleResourceDir(module), bin / (std::string(name) + ".res"));
        EXPECT_TRUE(std::filesystem::exists(orv::ModuleResourceFile(module, "strings.txt"))) << name;
        dlclose(lib);
    }
    EXPECT_TRUE(std::filesystem::exists(bin / "Pivotrelay.res" / "strings.txt"));
}

// Threads that load texts at once (the first of them reads the file) all see the same table.
TEST(StringTable, ConcurrentFirstLoads) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 200; ++i) {
                CString s;
                if (!s.LoadString(57344) || s != L"Orvantis") ++wrong[t];
                if (s.LoadString(2)) ++wrong[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}
