#include "base/binres.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/textconv.h"
#include "base/winerror.h"

struct HRSRC__ {
    std::string bytes;  // the file's content, kept for the life of the process
};

namespace orv {

namespace {

std::mutex g_binresMutex;
// Per resource folder: the files by stem in capitals (several files: a clash).
using FolderIndex = std::map<std::string, std::vector<std::filesystem::path>>;
auto* g_folders = new std::unordered_map<std::string, FolderIndex>();          // never freed
auto* g_resources = new std::unordered_map<std::string, HRSRC__*>();           // by file; never freed
auto* g_handles = new std::unordered_set<const HRSRC__*>();                    // every handle given
auto* g_reported = new std::set<std::string>();                                // faults already said
auto* g_built = new std::unordered_map<std::string, HRSRC__*>();               // built ones by key; never freed
auto* g_byAddress = new std::map<const char*, const HRSRC__*>();               // every handle by first byte

// The builders of built types (function-local: other files register at load time).
std::map<WORD, ResourceBuilder>& Builders() {
    static std::map<WORD, ResourceBuilder> builders;
    return builders;
}

HRSRC__* KeepLocked(std::string bytes) {
    auto* resource = new HRSRC__{std::move(bytes)};
    g_handles->insert(resource);
    g_byAddress->emplace(resource->bytes.data(), resource);
    return resource;
}

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

const char* NumberedTypeName(unsigned id) {
    switch (id) {
    case 1:
    case 12: return "CURSOR";
    case 2: return "BITMAP";
    case 3:
    case 14: return "ICON";
    case 10: return "RCDATA";
    case 23: return "HTML";
    case 24: return "MANIFEST";
    default: return nullptr;
    }
}

// A name or type given as a text "#123" is the number 123.
bool TextIsNumber(std::wstring_view text, unsigned& id) {
    if (text.size() < 2 || text.size() > 6 || text[0] != L'#') return false;
    unsigned value = 0;
    for (wchar_t c : text.substr(1)) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (value > 0xFFFF) return false;
    id = value;
    return true;
}

// The numeric part of a resource name or type (MAKEINTRESOURCEW(n) or "#n"); false for a text.
bool NumberOf(LPCWSTR part, unsigned& id) {
    if (IS_INTRESOURCE(part)) {
        id = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(part));
        return true;
    }
    return TextIsNumber(part, id);
}

std::string PartOf(LPCWSTR part, bool isType) {
    unsigned id = 0;
    if (!NumberOf(part, id)) {
        std::string text = UpperAscii(WideToUtf8(part));
        // a name that could leave the folder is no resource name
        if (text.find_first_of("/\\") != std::string::npos || text == "." || text == "..") return {};
        return text;
    }
    if (isType) {
        if (const char* known = NumberedTypeName(id)) return known;
        return "#" + std::to_string(id);
    }
    return std::to_string(id);
}

const FolderIndex& IndexOf(const std::filesystem::path& dir) {
    // (called with g_binresMutex held)
    auto it = g_folders->find(dir.string());
    if (it != g_folders->end()) return it->second;
    FolderIndex& index = (*g_folders)[dir.string()];
    std::error_code ec;
    for (std::filesystem::directory_iterator files(dir, ec), end; !ec && files != end; files.increment(ec)) {
        if (!files->is_regular_file(ec)) continue;
        std::string stem = files->path().filename().string();
        const std::size_t dot = stem.rfind('.');
        if (dot == 0) continue;  // hidden files
        if (dot != std::string::npos) stem.resize(dot);
        index[UpperAscii(stem)].push_back(files->path());
    }
    return index;
}

void ReportLocked(const std::string& what, const std::filesystem::path& file, const std::string& why) {
    if (!g_reported->insert(file.string()).second) return;
    std::fprintf(stderr, "orvantis: %s %s: %s\n", what.c_str(), file.c_str(), why.c_str());
}

// The single file of a resource; empty (with the fault said) when there is none or several.
std::filesystem::path FileLocked(HMODULE module, LPCWSTR name, LPCWSTR type, bool report) {
    const std::string stem = BinaryResourceStem(name, type);
    const std::filesystem::path dir = ModuleResourceDir(module);
    if (stem.empty() || dir.empty()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return {};
    }
    const FolderIndex& index = IndexOf(dir);
    auto it = index.find(stem);
    if (it == index.end()) {
        if (report) ReportLocked("resource file", dir / (stem + ".*"), "not found");
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return {};
    }
    if (it->second.size() > 1) {
        if (report) ReportLocked("resource file", dir / (stem + ".*"), "more than one file has this name; none is used");
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return {};
    }
    return it->second.front();
}

}  // namespace

std::string BinaryResourceStem(LPCWSTR name, LPCWSTR type) {
    if (!name || !type || (!IS_INTRESOURCE(name) && !*name) || (!IS_INTRESOURCE(type) && !*type)) return {};
    const std::string typePart = PartOf(type, true);
    const std::string namePart = PartOf(name, false);
    if (typePart.empty() || namePart.empty()) return {};
    return typePart + "_" + namePart;
}

std::filesystem::path BinaryResourceFile(HMODULE module, LPCWSTR name, LPCWSTR type) {
    std::lock_guard<std::mutex> lock(g_binresMutex);
    return FileLocked(module, name, type, false);
}

void RegisterBuiltResourceType(WORD type, ResourceBuilder builder) {
    std::lock_guard<std::mutex> lock(g_binresMutex);
    Builders()[type] = builder;
}

std::string_view ResourceBytesFrom(const void* address) {
    std::lock_guard<std::mutex> lock(g_binresMutex);
    const char* at = static_cast<const char*>(address);
    auto it = g_byAddress->upper_bound(at);
    if (!at || it == g_byAddress->begin()) return {};
    const std::string& bytes = std::prev(it)->second->bytes;
    if (at >= bytes.data() + bytes.size()) return {};
    return std::string_view(at, static_cast<std::size_t>(bytes.data() + bytes.size() - at));
}

namespace {

// A resource of a built type (`builder`): kept once built, for the life of the process.
HRSRC FindBuiltResource(HMODULE module, unsigned type, LPCWSTR name, ResourceBuilder builder) {
    unsigned id = 0;
    const std::filesystem::path dir = ModuleResourceDir(module);
    if (dir.empty()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    if (!NumberOf(name, id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const std::string key = dir.string() + '\n' + std::to_string(type) + '\n' + std::to_string(id);
    {
        std::lock_guard<std::mutex> lock(g_binresMutex);
        auto it = g_built->find(key);
        if (it != g_built->end()) return it->second;
    }
    // Built without the lock: the builder reads the module's files, which may report faults.
    std::string bytes, fault;
    const bool built = builder(module, static_cast<UINT>(id), bytes, fault);
    std::lock_guard<std::mutex> lock(g_binresMutex);
    if (!built) {
        if (fault.empty()) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        } else {
            ReportLocked("resource", dir / ("#" + std::to_string(type) + "_" + std::to_string(id)), fault);
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        }
        return nullptr;
    }
    auto it = g_built->find(key);  // another thread may have built it meanwhile: one handle
    if (it != g_built->end()) return it->second;
    HRSRC__* resource = KeepLocked(std::move(bytes));
    g_built->emplace(key, resource);
    return resource;
}

}  // namespace

void ReportResourceFault(const std::string& what, const std::filesystem::path& file, const std::string& why) {
    std::lock_guard<std::mutex> lock(g_binresMutex);
    ReportLocked(what, file, why);
}

}  // namespace orv

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    unsigned typeId = 0;
    if (name && type && orv::NumberOf(type, typeId)) {
        orv::ResourceBuilder builder = nullptr;
        {
            std::lock_guard<std::mutex> lock(orv::g_binresMutex);
            auto it = orv::Builders().find(static_cast<WORD>(typeId));
            if (it != orv::Builders().end()) builder = it->second;
        }
        if (builder) return orv::FindBuiltResource(module, typeId, name, builder);
    }
    std::lock_guard<std::mutex> lock(orv::g_binresMutex);
    const std::filesystem::path file = orv::FileLocked(module, name, type, true);
    if (file.empty()) return nullptr;
    auto it = orv::g_resources->find(file.string());
    if (it != orv::g_resources->end()) return it->second;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    if (in) content << in.rdbuf();
    if (!in || in.bad()) {
        orv::ReportLocked("resource file", file, "cannot be read");
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    HRSRC__* resource = orv::KeepLocked(content.str());
    orv::g_resources->emplace(file.string(), resource);
    return resource;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    std::lock_guard<std::mutex> lock(orv::g_binresMutex);
    if (!resource || !orv::g_handles->count(resource)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return resource;
}

LPVOID LockResource(HGLOBAL data) {
    if (!data) return nullptr;
    std::lock_guard<std::mutex> lock(orv::g_binresMutex);
    auto* resource = static_cast<HRSRC__*>(data);
    if (!orv::g_handles->count(resource)) return nullptr;
    return resource->bytes.data();
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    std::lock_guard<std::mutex> lock(orv::g_binresMutex);
    if (!resource || !orv::g_handles->count(resource)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return static_cast<DWORD>(resource->bytes.size());
}

BOOL FreeResource(HGLOBAL) { return FALSE; }
