#include "process/process.h"
#include "process/homeprocesses.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <cwchar>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>

#include "base/textconv.h"
#include "base/winerror.h"
#include "process/fileapi.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"
#include "sync/thread.h"
#include "process/program.h"
#include "sync/detail.h"

namespace {

// Copies text to a caller's buffer of `size` characters; false when it does not fit
// (text plus NUL).
bool CopyOut(const std::wstring& text, LPWSTR buffer, DWORD size) {
    if (!buffer || text.size() + 1 > size) return false;
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return true;
}

// Copies as much as fits, NUL-terminated; returns the characters copied.
DWORD CopyTruncated(const std::wstring& text, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    DWORD n = static_cast<DWORD>(std::min<std::size_t>(text.size(), size - 1));
    std::memcpy(buffer, text.c_str(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return n;
}

std::string UserName() {
    if (passwd* pw = getpwuid(geteuid())) return pw->pw_name;
    const char* user = std::getenv("USER");
    return user && *user ? user : std::to_string(geteuid());
}

std::wstring ComputerName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "LOCALHOST");
    std::string name(host);
    name = name.substr(0, name.find('.'));
    std::wstring wide = orv::Utf8ToWide(name);
    for (wchar_t& c : wide) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    if (wide.size() > MAX_COMPUTERNAME_LENGTH) wide.resize(MAX_COMPUTERNAME_LENGTH);
    if (wide.empty()) wide = L"LOCALHOST";
    return wide;
}

std::string ReadLink(const std::string& path) {
    char buffer[4096];
    ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    return std::string(buffer, static_cast<std::size_t>(n));
}

// The executable path of a process (from /proc; its command when the link is hidden).
std::string ExecutableOf(pid_t pid) {
    std::string exe = ReadLink("/proc/" + std::to_string(pid) + "/exe");
    if (!exe.empty()) {
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        return exe;
    }
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), "rb");
    if (!f) return std::string();
    char buffer[4096] = {};
    std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    if (n > 0 && buffer[0]) return std::string(buffer);
    f = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "rb");
    if (!f) return std::string();
    n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    std::string comm(buffer, n);
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    return comm;
}

std::shared_ptr<orv::detail::ProcessObject> ProcessOf(HANDLE process) {
    auto object = orv::LookupHandleAs<orv::detail::ProcessObject>(process);
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// The one module a process has here: its executable, named by this value.
HMODULE MainModuleToken() { return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000)); }

bool IsMainModule(HMODULE module) { return module == nullptr || module == MainModuleToken(); }

}  // namespace

namespace orv {

bool UserTempDirectory(std::string& path) {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string dir = base + "/orvantis-" + std::to_string(geteuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastError(ErrnoToWin32(errno));
        return false;
    }
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    path = dir + "/";
    return true;
}

}  // namespace orv

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    std::string path;
    if (!orv::UserTempDirectory(path)) return 0;
    std::wstring wide = orv::Utf8ToWide(path);
    if (!CopyOut(wide, buffer, bufferLength)) return static_cast<DWORD>(wide.size() + 1);
    return static_cast<DWORD>(wide.size());
}

UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefix, UINT unique, LPWSTR tempFileName) {
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string dir = orv::NativePath(pathName);
    if (dir.empty()) dir = ".";
    if (dir.back() != '/') dir += '/';
    std::wstring pre = prefix ? std::wstring(prefix).substr(0, 3) : std::wstring();
    auto build = [&](UINT number) {
        wchar_t hex[16];
        std::swprintf(hex, 16, L"%X", number & 0xFFFFu);
        return orv::Utf8ToWide(dir) + pre + hex + L".TMP";
    };
    if (unique != 0) {
        std::wstring name = build(unique);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        CopyOut(name, tempFileName, MAX_PATH);
        return unique & 0xFFFFu;
    }
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    std::random_device rd;
    UINT start = (rd() % 0xFFFFu) + 1;
    for (UINT i = 0; i < 0xFFFFu; ++i) {
        UINT number = ((start + i - 1) % 0xFFFFu) + 1;
        std::wstring name = build(number);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        int fd = open(orv::WideToUtf8(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            CopyOut(name, tempFileName, MAX_PATH);
            return number;
        }
        if (errno != EEXIST) {
            SetLastError(orv::ErrnoToWin32(errno));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring name = orv::Utf8ToWide(UserName());
    if (!CopyOut(name, buffer, *size)) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *size = static_cast<DWORD>(name.size() + 1);
    return TRUE;
}

BOOL GetUserNameExW(EXTENDED_NAME_FORMAT format, LPWSTR buffer, ULONG* size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (format != NameSamCompatible) {
        SetLastError(ERROR_NONE_MAPPED);
        return FALSE;
    }
    std::wstring name = ComputerName() + L"\\" + orv::Utf8ToWide(UserName());
    if (!CopyOut(name, buffer, *size)) {
        *size = static_cast<ULONG>(name.size() + 1);
        SetLastError(ERROR_MORE_DATA);
        return FALSE;
    }
    *size = static_cast<ULONG>(name.size());
    return TRUE;
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring name = ComputerName();
    if (!CopyOut(name, buffer, *size)) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

namespace {
std::mutex& EnvLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

bool ValidEnvName(LPCWSTR name) { return name && *name && !std::wcschr(name, L'='); }
}  // namespace

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
    if (!ValidEnvName(name)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::wstring value;
    {
        std::lock_guard<std::mutex> guard(EnvLock());
        const char* v = std::getenv(orv::WideToUtf8(name).c_str());
        if (!v) {
            SetLastError(ERROR_ENVVAR_NOT_FOUND);
            return 0;
        }
        value = orv::Utf8ToWide(v);
    }
    if (!CopyOut(value, buffer, size)) return static_cast<DWORD>(value.size() + 1);
    return static_cast<DWORD>(value.size());
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
    if (!ValidEnvName(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(EnvLock());
    std::string key = orv::WideToUtf8(name);
    int rc = value ? setenv(key.c_str(), orv::WideToUtf8(value).c_str(), 1) : unsetenv(key.c_str());
    if (rc != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring in(source), out;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t open = in.find(L'%', i);
        if (open == std::wstring::npos) {
            out.append(in, i, std::wstring::npos);
            break;
        }
        out.append(in, i, open - i);
        std::size_t close = in.find(L'%', open + 1);
        if (close == std::wstring::npos) {
            out.append(in, open, std::wstring::npos);
            break;
        }
        std::wstring name = in.substr(open + 1, close - open - 1);
        DWORD needed = name.empty() ? 0 : GetEnvironmentVariableW(name.c_str(), nullptr, 0);
        if (needed > 0) {
            std::wstring value(needed, L'\0');
            DWORD got = GetEnvironmentVariableW(name.c_str(), value.data(), needed);
            value.resize(got);
            out += value;
            i = close + 1;
        } else {
            // Not defined: the text stays, and the closing '%' may open the next name.
            out.append(in, open, close - open);
            i = close;
        }
    }
    CopyOut(out, destination, size);
    return static_cast<DWORD>(out.size() + 1);
}

namespace orv {
std::string HomePathOf(const std::function<const char*(const char*)>& variable);
}  // namespace orv

namespace {
// Whether a process uses this home: its environment (as it started) names the same home path.
// A process whose environment cannot be read (another user's) is in no home of ours.
bool SameHome(pid_t pid, const std::string& ownHome) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!file) return false;
    std::map<std::string, std::string> variables;
    for (std::string entry; std::getline(file, entry, '\0');) {
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos) variables.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    if (variables.empty()) return false;  // unreadable, or a process that is ending
    return orv::HomePathOf([&](const char* name) -> const char* {
               auto it = variables.find(name);
               return it == variables.end() ? nullptr : it->second.c_str();
           }) == ownHome;
}
}  // namespace

BOOL K32EnumProcesses(DWORD* processIds, DWORD bytes, DWORD* bytesReturned) {
    if (!processIds || !bytesReturned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DIR* d = opendir("/proc");
    if (!d) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const std::string ownHome = orv::HomePathOf([](const char* name) { return std::getenv(name); });
    DWORD capacity = bytes / sizeof(DWORD), count = 0;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        unsigned long pid = std::strtoul(e->d_name, &end, 10);
        if (!*e->d_name || *end || pid == 0) continue;
        if (static_cast<pid_t>(pid) != ::getpid() && !SameHome(static_cast<pid_t>(pid), ownHome)) continue;
        if (count >= capacity) break;
        processIds[count++] = static_cast<DWORD>(pid);
    }
    closedir(d);
    *bytesReturned = count * static_cast<DWORD>(sizeof(DWORD));
    return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
    pid_t pid = static_cast<pid_t>(processId);
    std::uint64_t start = orv::detail::ProcessStartTime(pid);
    if (processId == 0 || start == 0 || !orv::detail::ProcessAlive(pid, start)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE handle = orv::AllocHandle(std::make_shared<orv::detail::ProcessObject>(pid, start));
    if (handle) SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    auto object = ProcessOf(process);
    if (!object) return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!object->IsReady()) {
        *exitCode = 259;  // STILL_ACTIVE
        return TRUE;
    }
    int code = 0;
    *exitCode = orv::ProgramEnded(static_cast<DWORD>(object->Pid()), &code) ? static_cast<DWORD>(code) : 0;
    return TRUE;
}

BOOL K32EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, LPDWORD bytesNeeded) {
    auto object = ProcessOf(process);
    if (!object) return FALSE;
    if (!bytesNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ExecutableOf(object->Pid()).empty()) {
        SetLastError(ERROR_PARTIAL_COPY);
        return FALSE;
    }
    *bytesNeeded = sizeof(HMODULE);
    if (modules && bytes >= sizeof(HMODULE)) modules[0] = MainModuleToken();
    return TRUE;
}

DWORD K32GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR baseName, DWORD size) {
    auto object = ProcessOf(process);
    if (!object) return 0;
    if (!IsMainModule(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::string exe = ExecutableOf(object->Pid());
    if (exe.empty()) {
        SetLastError(ERROR_PARTIAL_COPY);
        return 0;
    }
    std::size_t slash = exe.rfind('/');
    std::wstring name = orv::Utf8ToWide(slash == std::string::npos ? exe : exe.substr(slash + 1));
    return CopyTruncated(name, baseName, size);
}

DWORD K32GetModuleFileNameExW(HANDLE process, HMODULE module, LPWSTR fileName, DWORD size) {
    auto object = ProcessOf(process);
    if (!object) return 0;
    if (!IsMainModule(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::string exe = ExecutableOf(object->Pid());
    if (exe.empty()) {
        SetLastError(ERROR_PARTIAL_COPY);
        return 0;
    }
    return CopyTruncated(orv::Utf8ToWide(exe), fileName, size);
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) {
        SetLastError(orv::ErrnoToWin32(errno));
        return 0;
    }
    std::wstring wide = orv::Utf8ToWide(cwd);
    if (!CopyOut(wide, buffer, bufferLength)) return static_cast<DWORD>(wide.size() + 1);
    return static_cast<DWORD>(wide.size());
}

BOOL SetCurrentDirectoryW(LPCWSTR pathName) {
    if (!pathName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (chdir(orv::NativePath(pathName).c_str()) != 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : orv::ErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

namespace orv {

// The home path a process with these environment variables uses (not made, not checked).
std::string HomePathOf(const std::function<const char*(const char*)>& variable) {
    std::string home;
    const char* env = variable("ORVANTIS_HOME");
    if (env && *env) {
        home = env;
    } else {
        const char* xdg = variable("XDG_CONFIG_HOME");
        if (xdg && xdg[0] == '/') {
            home = std::string(xdg) + "/orvantis";
        } else {
            const char* h = variable("HOME");
            std::string base = h && *h ? h : "";
            if (base.empty()) {
                if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) base = pw->pw_dir;
            }
            if (base.empty()) return std::string();
            home = base + "/.config/orvantis";
        }
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
}

namespace {

// Says once per home and process what was done about a home that others could reach.
void ReportHomeAccess(const std::string& home, const char* what, mode_t mode) {
    static std::mutex* lock = new std::mutex;
    static auto* reported = new std::set<std::string>;
    std::lock_guard<std::mutex> g(*lock);
    if (!reported->insert(home).second) return;
    std::fprintf(stderr, "orvantis: the home %s was open to other users (mode %04o); %s\n", home.c_str(),
                 static_cast<unsigned>(mode & 07777), what);
}

// An existing home is used only while nobody but its owner can reach it: one of this user's
// that others could read or enter is closed (mode 0700), saying so; one that is not this
// user's, a shared directory (sticky, as /tmp) or the root directory is left as it is and not
// used.
bool HomeIsPrivate(const std::string& home, const struct stat& sb) {
    if ((sb.st_mode & 077) == 0) return true;
    const bool closable = sb.st_uid == ::geteuid() && (sb.st_mode & S_ISVTX) == 0 && home != "/";
    if (closable && ::chmod(home.c_str(), sb.st_mode & 0700) == 0) {
        ReportHomeAccess(home, "it is now 0700", sb.st_mode);
        return true;
    }
    ReportHomeAccess(home, "it cannot be closed to them and is not used", sb.st_mode);
    return false;
}

}  // namespace

bool KeepSecretsOutOfCoreDumps() {
    const rlimit none{0, 0};
    return ::setrlimit(RLIMIT_CORE, &none) == 0;
}

std::string OrvantisHome() {
    std::string home = HomePathOf([](const char* name) { return std::getenv(name); });
    if (home.empty()) return home;
    struct stat sb;
    if (::stat(home.c_str(), &sb) == 0)
        return S_ISDIR(sb.st_mode) && HomeIsPrivate(home, sb) ? home : std::string();
    // Create the missing parts; the ones made here get mode 0700.
    for (std::size_t pos = 1; pos <= home.size(); ++pos) {
        if (pos == home.size() || home[pos] == '/') {
            std::string part = home.substr(0, pos);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
        }
    }
    return home;
}

}  // namespace orv

std::vector<DWORD> orv::HomeProcessesRunning(const std::wstring& program) {
    std::vector<DWORD> ids(4096), found;
    DWORD bytes = 0;
    if (!K32EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) return found;
    ids.resize(bytes / sizeof(DWORD));
    for (DWORD id : ids) {
        if (id == GetCurrentProcessId()) continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
        if (!process) continue;
        wchar_t name[MAX_PATH] = {};
        if (K32GetModuleBaseNameW(process, nullptr, name, MAX_PATH) && wcscasecmp(name, program.c_str()) == 0 &&
            WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
            found.push_back(id);
        CloseHandle(process);
    }
    return found;
}
