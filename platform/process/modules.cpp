// Modules over the dynamic loader.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/resources.h"
#include "base/textconv.h"
#include "base/winerror.h"
#include "process/fileapi.h"
#include "process/process.h"

namespace {

// Handles given out by LoadLibraryW/GetModuleHandleW (dlopen handles).
// `known` holds every handle given out (GetModuleFileNameW may query it), `references`
// one entry per LoadLibraryW not yet freed.
struct Loaded {
    std::mutex lock;
    std::set<void*> known;
    std::multiset<void*> references;
};

Loaded& LoadedModules() {
    static Loaded* loaded = new Loaded;
    return *loaded;
}

bool IsLoadedHandle(void* handle) {
    Loaded& l = LoadedModules();
    std::lock_guard<std::mutex> guard(l.lock);
    return l.known.count(handle) > 0;
}

std::string ProgramPath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string PlatformLibraryDir() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LoadLibraryW), &info) && info.dli_fname)
        return std::filesystem::path(info.dli_fname).parent_path().string();
    return std::string();
}

std::vector<std::string> LibraryDirs() {
    std::vector<std::string> dirs;
    std::string program = ProgramPath();
    if (!program.empty()) dirs.push_back(std::filesystem::path(program).parent_path().string());
    std::string platform = PlatformLibraryDir();
    if (!platform.empty()) dirs.push_back(platform);
    if (const char* ld = std::getenv("LD_LIBRARY_PATH")) {
        std::string list = ld;
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) dirs.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    return dirs;
}

bool EndsWithDll(const std::string& name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".dll") == 0;
}

// "Name.dll" -> "libName.so"; other names unchanged.
std::string MappedName(const std::string& name) {
    if (!EndsWithDll(name)) return name;
    return "lib" + name.substr(0, name.size() - 4) + ".so";
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The path of a ".dll" name's library in the library directories, or empty.
std::string FindLibrary(const std::string& fileName) {
    for (const std::string& dir : LibraryDirs()) {
        std::string candidate = dir + "/" + fileName;
        if (IsFile(candidate)) return candidate;
    }
    return std::string();
}

void Remember(void* handle, bool reference) {
    Loaded& l = LoadedModules();
    std::lock_guard<std::mutex> guard(l.lock);
    l.known.insert(handle);
    if (reference) l.references.insert(handle);
}

std::string ModulePath(HMODULE module) {
    if (!module) return ProgramPath();
    void* handle = reinterpret_cast<void*>(module);
    if (IsLoadedHandle(handle)) {
        link_map* map = nullptr;
        if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map) {
            if (map->l_name && *map->l_name) return map->l_name;
            return ProgramPath();  // the main program's own handle
        }
        return std::string();
    }
    Dl_info info{};
    if (dladdr(handle, &info) && info.dli_fname && *info.dli_fname) {
        std::string path = info.dli_fname;
        if (path.find('/') == std::string::npos) return ProgramPath();
        return path;
    }
    return std::string();
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::string path = ModulePath(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wstring wide = orv::Utf8ToWide(path);
    if (wide.size() + 1 > size) {
        std::memcpy(fileName, wide.c_str(), (size - 1) * sizeof(WCHAR));
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size());
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    void* handle = nullptr;
    if (!moduleName) {
        handle = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    } else {
        std::string name = orv::NativePath(moduleName);
        std::string mapped = MappedName(name);
        std::size_t slash = mapped.rfind('/');
        if (slash != std::string::npos && EndsWithDll(name)) mapped = mapped.substr(slash + 1);
        handle = dlopen(mapped.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!handle) {
            std::string found = FindLibrary(mapped);
            if (!found.empty()) handle = dlopen(found.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        }
    }
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // A module handle does not keep the module loaded: give back the reference
    // RTLD_NOLOAD took (the module stays, it was loaded already).
    Remember(handle, false);
    dlclose(handle);
    return reinterpret_cast<HMODULE>(handle);
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name = orv::NativePath(fileName);
    void* handle = nullptr;
    std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        std::string dir = name.substr(0, slash + 1);
        handle = dlopen((dir + MappedName(name.substr(slash + 1))).c_str(), RTLD_NOW);
    } else {
        std::string mapped = MappedName(name);
        std::string found = EndsWithDll(name) ? FindLibrary(mapped) : std::string();
        handle = dlopen(found.empty() ? mapped.c_str() : found.c_str(), RTLD_NOW);
    }
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    Remember(handle, true);
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    void* handle = reinterpret_cast<void*>(module);
    if (!module || !IsLoadedHandle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (reinterpret_cast<std::uintptr_t>(procName) < 0x10000) {  // an ordinal, or NULL
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = dlsym(handle, procName);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
    void* handle = reinterpret_cast<void*>(module);
    Loaded& l = LoadedModules();
    {
        std::lock_guard<std::mutex> guard(l.lock);
        auto it = module ? l.references.find(handle) : l.references.end();
        if (it == l.references.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        l.references.erase(it);
        if (l.references.count(handle) == 0) l.known.erase(handle);
    }
    dlclose(handle);
    orv::ForgetModuleResources();
    return TRUE;
}

DWORD SearchPathW(LPCWSTR path, LPCWSTR fileName, LPCWSTR extension, DWORD bufferLength, LPWSTR buffer,
                  LPWSTR* filePart) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name = orv::NativePath(fileName);
    if (extension && name.find('.', name.rfind('/') == std::string::npos ? 0 : name.rfind('/')) == std::string::npos)
        name += orv::NativePath(extension);
    std::vector<std::string> dirs;
    if (path && *path) {
        std::string list = orv::NativePath(path);
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t end = list.find_first_of(";:", start);
            if (end == std::string::npos) end = list.size();
            if (end > start) dirs.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    } else {
        std::string program = ProgramPath();
        if (!program.empty()) dirs.push_back(std::filesystem::path(program).parent_path().string());
        dirs.push_back(".");
        if (const char* p = std::getenv("PATH")) {
            std::string list = p;
            std::size_t start = 0;
            while (start <= list.size()) {
                std::size_t end = list.find(':', start);
                if (end == std::string::npos) end = list.size();
                if (end > start) dirs.push_back(list.substr(start, end - start));
                start = end + 1;
            }
        }
    }
    std::string found;
    if (name.find('/') != std::string::npos) {
        if (IsFile(name)) found = name;
    } else {
        for (const std::string& dir : dirs) {
            if (IsFile(dir + "/" + name)) {
                found = dir + "/" + name;
                break;
            }
        }
        if (found.empty() && EndsWithDll(name)) found = FindLibrary(MappedName(name));
    }
    if (found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(found, ec).lexically_normal().string();
    if (ec) absolute = found;
    std::wstring wide = orv::Utf8ToWide(absolute);
    if (!buffer || wide.size() + 1 > bufferLength) return static_cast<DWORD>(wide.size() + 1);
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    if (filePart) {
        std::size_t slash = wide.rfind(L'/');
        *filePart = buffer + (slash == std::wstring::npos ? 0 : slash + 1);
    }
    return static_cast<DWORD>(wide.size());
}
