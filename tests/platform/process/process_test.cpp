#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "base/winerror.h"
#include "process/fileapi.h"
#include "process/process.h"
#include "process/program.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "sync/syncapi.h"
#include "sync/thread.h"

namespace {

namespace fs = std::filesystem;

std::wstring W(const std::string& s) { return orv::Utf8ToWide(s); }
std::string U(const std::wstring& s) { return orv::WideToUtf8(s); }

TEST(TempPathTest, PrivateDirectoryEndingInSlash) {
    std::string tmp = std::getenv("TMPDIR");
    WCHAR buffer[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, buffer);
    ASSERT_GT(n, 0u);
    std::string path = U(std::wstring(buffer, n));
    EXPECT_EQ(path, tmp + "/orvantis-" + std::to_string(geteuid()) + "/");
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Too small a buffer gives the size needed, NUL included.
    EXPECT_EQ(GetTempPathW(3, buffer), n + 1);

    // A directory open to others, or a link planted in its place, is refused.
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    SetLastError(0);
    EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_EQ(chmod(path.c_str(), 0700), 0);

    orvtest::TempDir other("tmp");
    fs::create_directories(other.path() / "elsewhere");
    std::string link = other.str() + "/orvantis-" + std::to_string(geteuid());
    ASSERT_EQ(symlink((other.path() / "elsewhere").c_str(), link.c_str()), 0);
    setenv("TMPDIR", other.str().c_str(), 1);
    EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    setenv("TMPDIR", tmp.c_str(), 1);
}

TEST(TempPathTest, TempFileNamesAreNewFiles) {
    WCHAR dir[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, dir), 0u);
    std::set<std::wstring> names;
    for (int i = 0; i < 5; ++i) {
        WCHAR name[MAX_PATH];
        UINT unique = GetTempFileNameW(dir, L"ORVX", 0, name);
        ASSERT_NE(unique, 0u);
        std::wstring text(name);
        EXPECT_EQ(text.substr(0, std::wstring(dir).size() + 3), std::wstring(dir) + L"ORV");
        EXPECT_EQ(text.substr(text.size() - 4), L".TMP");
        struct stat st {};
        ASSERT_EQ(stat(U(text).c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        names.insert(text);
    }
    EXPECT_EQ(names.size(), 5u);
    WCHAR fixed[MAX_PATH];
    EXPECT_EQ(GetTempFileNameW(dir, L"ab", 0x1F, fixed), 0x1Fu);
    EXPECT_EQ(std::wstring(fixed), std::wstring(dir) + L"ab1F.TMP");
    EXPECT_EQ(GetFileAttributesW(fixed), INVALID_FILE_ATTRIBUTES);  // not created
    EXPECT_EQ(GetTempFileNameW(L"/no/such/dir", L"x", 0, fixed), 0u);
}

TEST(NamesTest, UserAndComputerNamesFollowTheBufferProtocol) {
    DWORD size = 1;
    WCHAR small[1];
    SetLastError(0);
    EXPECT_FALSE(GetUserNameW(small, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<WCHAR> user(size);
    DWORD needed = size;
    ASSERT_TRUE(GetUserNameW(user.data(), &size));
    EXPECT_EQ(size, needed);
    std::wstring userName(user.data());
    EXPECT_EQ(userName.size() + 1, size);
    EXPECT_FALSE(userName.empty());

    WCHAR computer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD csize = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(computer, &csize));
    std::wstring computerName(computer);
    EXPECT_EQ(computerName.size(), csize);
    EXPECT_LE(csize, static_cast<DWORD>(MAX_COMPUTERNAME_LENGTH));
    for (wchar_t c : computerName) EXPECT_EQ(c, static_cast<wchar_t>(towupper(c)));
    EXPECT_EQ(computerName.find(L'.'), std::wstring::npos);
    DWORD tiny = 2;
    EXPECT_FALSE(GetComputerNameW(computer, &tiny));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(tiny, csize + 1);

    ULONG esize = 4;
    WCHAR ex[260];
    EXPECT_FALSE(GetUserNameExW(NameSamCompatible, ex, &esize));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
    ULONG want = esize;
    ASSERT_TRUE(GetUserNameExW(NameSamCompatible, ex, &esize));
    EXPECT_EQ(std::wstring(ex), computerName + L"\\" + userName);
    EXPECT_EQ(esize + 1, want);
    EXPECT_FALSE(GetUserNameExW(NameDisplay, ex, &esize));
}

TEST(EnvironmentTest, GetSetAndExpand) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"ORV_TEST_VAR", L"w\u00e9rt"));
    WCHAR buffer[64];
    EXPECT_EQ(GetEnvironmentVariableW(L"ORV_TEST_VAR", buffer, 64), 4u);
    EXPECT_EQ(std::wstring(buffer), L"w\u00e9rt");
    EXPECT_EQ(GetEnvironmentVariableW(L"ORV_TEST_VAR", buffer, 4), 5u);  // needs 5
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"a%ORV_TEST_VAR%b", L"aw\u00e9rtb"},
        {L"%ORV_TEST_VAR%%ORV_TEST_VAR%", L"w\u00e9rtw\u00e9rt"},
        {L"%ORV_UNDEFINED%x", L"%ORV_UNDEFINED%x"},
        // "% " names no variable: its text stays and its closing '%' opens the next name.
        {L"100% %ORV_TEST_VAR%", L"100% w\u00e9rt"},
        {L"50%", L"50%"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(c.in));
        WCHAR out[128];
        DWORD n = ExpandEnvironmentStringsW(c.in, out, 128);
        EXPECT_EQ(std::wstring(out), c.out);
        EXPECT_EQ(n, std::wstring(c.out).size() + 1);
    }
    ASSERT_TRUE(SetEnvironmentVariableW(L"ORV_TEST_VAR", nullptr));
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(L"ORV_TEST_VAR", buffer, 64), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    EXPECT_FALSE(SetEnvironmentVariableW(L"A=B", L"x"));
}

TEST(ProcessListTest, FindsThisProcessByName) {
    std::vector<DWORD> ids(4096);
    DWORD bytes = 0;
    ASSERT_TRUE(K32EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes));
    ids.resize(bytes / sizeof(DWORD));
    std::string self = fs::read_symlink("/proc/self/exe").filename().string();
    int found = 0;  // other processes of this test program may run at the same time
    bool foundSelf = false;
    for (DWORD id : ids) {
        HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, id);
        if (!process) continue;
        HMODULE module = nullptr;
        DWORD needed = 0;
        if (K32EnumProcessModules(process, &module, sizeof module, &needed)) {
            WCHAR name[MAX_PATH];
            DWORD n = K32GetModuleBaseNameW(process, module, name, MAX_PATH);
            if (n > 0 && U(std::wstring(name, n)) == self) {
                WCHAR full[MAX_PATH];
                DWORD m = K32GetModuleFileNameExW(process, module, full, MAX_PATH);
                // Other copies of this program (other build trees) may run at the same time:
                // only this process's own path is known.
                if (id == GetCurrentProcessId())
                    EXPECT_EQ(U(std::wstring(full, m)), fs::read_symlink("/proc/self/exe").string());
                else
                    EXPECT_GT(m, 0u);
                ++found;
                foundSelf = foundSelf || id == GetCurrentProcessId();
            }
        }
        CloseHandle(process);
    }
    EXPECT_GE(found, 1);
    EXPECT_TRUE(foundSelf);
    SetLastError(0);
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0x7FFFFFF0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The process handle is waitable: this process is running.
    HANDLE me = OpenProcess(SYNCHRONIZE, FALSE, GetCurrentProcessId());
    EXPECT_EQ(WaitForSingleObject(me, 0), WAIT_TIMEOUT);
    CloseHandle(me);
    // A truncated name keeps the start.
    WCHAR shortName[4];
    EXPECT_EQ(K32GetModuleBaseNameW(GetCurrentProcess(), nullptr, shortName, 4), 3u);
    EXPECT_EQ(std::wstring(shortName), W(self.substr(0, 3)));
}

TEST(ModuleTest, FileNamesAndLoading) {
    WCHAR name[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, name, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(U(std::wstring(name, n)), fs::read_symlink("/proc/self/exe").string());
    WCHAR small[5];
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::wstring(small), std::wstring(name, 4));

    // An address inside the platform library names that library.
    n = GetModuleFileNameW(reinterpret_cast<HMODULE>(reinterpret_cast<void*>(&LoadLibraryW)), name, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(fs::path(U(name)).filename().string(), "liborvplatform.so");

    // "orvplatform.dll" stands for liborvplatform.so next to the platform library.
    HMODULE lib = LoadLibraryW(L"orvplatform.dll");
    ASSERT_NE(lib, nullptr);
    n = GetModuleFileNameW(lib, name, MAX_PATH);
    EXPECT_EQ(fs::path(U(std::wstring(name, n))).filename().string(), "liborvplatform.so");
    EXPECT_EQ(GetProcAddress(lib, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleW(L"orvplatform.dll") != nullptr, true);
    EXPECT_TRUE(FreeLibrary(lib));
    EXPECT_FALSE(FreeLibrary(lib));
    // Other names go to the dynamic loader as they are.
    HMODULE libc = LoadLibraryW(L"libc.so.6");
    ASSERT_NE(libc, nullptr);
    FARPROC proc = GetProcAddress(libc, "strlen");
    EXPECT_EQ(reinterpret_cast<std::size_t (*)(const char*)>(reinterpret_cast<void*>(proc))("four"), 4u);
    EXPECT_EQ(GetProcAddress(libc, reinterpret_cast<LPCSTR>(12)), nullptr);  // ordinals: no
    EXPECT_TRUE(FreeLibrary(libc));
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(L"NoSuchModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleW(L"NoSuchModule.dll"), nullptr);

    WCHAR found[MAX_PATH];
    LPWSTR part = nullptr;
    DWORD len = SearchPathW(nullptr, L"orvplatform.dll", nullptr, MAX_PATH, found, &part);
    ASSERT_GT(len, 0u);
    EXPECT_EQ(std::wstring(part), L"liborvplatform.so");
    EXPECT_EQ(SearchPathW(nullptr, L"NoSuchModule.dll", nullptr, MAX_PATH, found, &part), 0u);
}

TEST(FileApiTest, AttributesDirectoriesMovesAndCopies) {
    orvtest::TempDir dir("files");
    std::wstring base = W(dir.str());
    std::wstring sub = base + L"\\sub";  // backslashes are separators
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryW((base + L"/a/b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(sub.c_str()), FILE_ATTRIBUTE_DIRECTORY);

    std::string a = dir.str() + "/a.txt", b = dir.str() + "/b.txt";
    std::ofstream(a) << "first";
    std::ofstream(b) << "second";
    EXPECT_EQ(GetFileAttributesW(W(a).c_str()), FILE_ATTRIBUTE_NORMAL);
    chmod(b.c_str(), 0444);
    if (geteuid() != 0) {
        EXPECT_EQ(GetFileAttributesW(W(b).c_str()), FILE_ATTRIBUTE_READONLY);
    }
    chmod(b.c_str(), 0644);
    EXPECT_EQ(GetFileAttributesW((base + L"/missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW((base + L"/nodir/missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    auto read = [](const std::string& p) {
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Without the replace flag an existing target is kept.
    EXPECT_FALSE(MoveFileExW(W(a).c_str(), W(b).c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(read(b), "second");
    ASSERT_TRUE(MoveFileExW(W(a).c_str(), W(b).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(read(b), "first");
    EXPECT_EQ(GetFileAttributesW(W(a).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(MoveFileExW(W(a).c_str(), W(b).c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    std::string c = dir.str() + "/c.txt";
    ASSERT_TRUE(CopyFileW(W(b).c_str(), W(c).c_str(), TRUE));
    EXPECT_EQ(read(c), "first");
    EXPECT_FALSE(CopyFileW(W(b).c_str(), W(c).c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    std::ofstream(b) << "third";
    ASSERT_TRUE(CopyFileW(W(b).c_str(), W(c).c_str(), FALSE));
    EXPECT_EQ(read(c), "third");
    EXPECT_FALSE(CopyFileW(W(a).c_str(), W(c).c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // No temporary copies are left beside the target.
    int files = 0;
    for (auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);

    EXPECT_FALSE(DeleteFileW(sub.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(DeleteFileW(W(c).c_str()));
    EXPECT_FALSE(DeleteFileW(W(c).c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_TRUE(RemoveDirectoryW(sub.c_str()));

    WCHAR cwd[4096];
    DWORD n = GetCurrentDirectoryW(4096, cwd);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(U(std::wstring(cwd, n)), fs::current_path().string());
    EXPECT_EQ(GetCurrentDirectoryW(1, cwd), n + 1);
}

TEST(FileApiTest, FindFilesByPattern) {
    orvtest::TempDir dir("find");
    for (const char* name : {"one.dsn", "Two.DSN", "three.dsn.bak", "four.txt", "a.dsn2"})
        std::ofstream(dir.str() + "/" + name) << "x";
    fs::create_directories(dir.path() / "sub.dsn");
    auto find = [&](const std::wstring& pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAW data;
        HANDLE h = FindFirstFileW((W(dir.str()) + L"\\" + pattern).c_str(), &data);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            std::string name = U(data.cFileName);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) name += "/";
            names.push_back(name);
        } while (FindNextFileW(h, &data));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return names;
    };
    EXPECT_EQ(find(L"*.dsn"), (std::vector<std::string>{"Two.DSN", "one.dsn", "sub.dsn/"}));
    EXPECT_EQ(find(L"t*.*"), (std::vector<std::string>{"Two.DSN", "three.dsn.bak"}));
    EXPECT_EQ(find(L"???.txt"), std::vector<std::string>{});
    EXPECT_EQ(find(L"????.txt"), std::vector<std::string>{"four.txt"});
    EXPECT_EQ(find(L"*").size(), 8u);  // ".", ".." and six entries
    WIN32_FIND_DATAW data;
    SetLastError(0);
    EXPECT_EQ(FindFirstFileW((W(dir.str()) + L"/*.none").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileW(L"/no/such/dir/*.dsn", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    HANDLE h = FindFirstFileW((W(dir.str()) + L"/four.txt").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 1u);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    EXPECT_LT(orv::FileTimeToU64(now) - orv::FileTimeToU64(data.ftLastWriteTime), 600ULL * 10000000);
    FindClose(h);
    EXPECT_FALSE(FindClose(h));
}

// Homes side by side see nothing of each other's processes: a program started in one home is
// listed there and not in another.
TEST(ProcessListTest, AProcessIsListedOnlyInItsOwnHome) {
    const char* before = std::getenv("ORVANTIS_HOME");
    const std::string saved = before ? before : "";
    const fs::path base = fs::temp_directory_path() / ("orvhomes." + std::to_string(getpid()));
    fs::create_directories(base / "a");
    fs::create_directories(base / "b");
    const auto listed = [](DWORD pid) {
        std::vector<DWORD> ids(4096);
        DWORD bytes = 0;
        EXPECT_TRUE(K32EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes));
        ids.resize(bytes / sizeof(DWORD));
        return std::find(ids.begin(), ids.end(), pid) != ids.end();
    };
    setenv("ORVANTIS_HOME", (base / "a").c_str(), 1);
    {
        orvtest::ChildProcess child("/bin/sleep", {"30"});
        ASSERT_TRUE(child.Started());
        const DWORD pid = static_cast<DWORD>(child.pid());
        // (Until the program has started, the child is a copy of this process.)
        for (int i = 0; i < 400 && !listed(pid); ++i) Sleep(5);
        EXPECT_TRUE(listed(pid));
        EXPECT_TRUE(listed(GetCurrentProcessId()));
        setenv("ORVANTIS_HOME", (base / "b").c_str(), 1);
        EXPECT_FALSE(listed(pid));
        EXPECT_TRUE(listed(GetCurrentProcessId()));  // this process is always its own
        child.Kill();
    }
    if (before) setenv("ORVANTIS_HOME", saved.c_str(), 1);
    else unsetenv("ORVANTIS_HOME");
    fs::remove_all(base);
}

}  // namespace

TEST(ProcessListTest, ExitCodeIsStillActiveWhileTheProcessRunsThenItsOwnCode) {
    DWORD pid = 0;
    ASSERT_TRUE(orv::StartProgram("sh", {"-c", "sleep 0.3; exit 3"}, pid));
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    ASSERT_NE(process, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    ASSERT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
    for (int i = 0; i < 200 && !orv::ProgramEnded(pid); ++i) Sleep(10);
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 3u) << "the code of a program this process started";
    CloseHandle(process);
    EXPECT_FALSE(GetExitCodeProcess(nullptr, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
