#include "base/resources.h"
#include "base/resdir.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "base/textconv.h"
#include "base/winerror.h"

namespace orv {

namespace {

HINSTANCE ProgramHandle() {
    static const HINSTANCE handle = ModuleHandleFromAddress(reinterpret_cast<const void*>(getauxval(AT_ENTRY)));
    return handle;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the text part of an entry; returns false with `error` set on a fault.
bool DecodeEntryText(std::string_view raw, std::wstring& out, std::string& error) {
    bool invalid = false;
    std::wstring wide = Utf8ToWide(raw, &invalid);
    if (invalid) {
        error = "text is not valid UTF-8";
        return false;
    }
    out.clear();
    for (std::size_t i = 0; i < wide.size(); ++i) {
        wchar_t c = wide[i];
        if (c != L'\\') {
            out += c;
            continue;
        }
        if (++i >= wide.size()) {
            error = "backslash at the end of the line";
            return false;
        }
        switch (wide[i]) {
        case L'n': out += L'\n'; break;
        case L'r': out += L'\r'; break;
        case L't': out += L'\t'; break;
        case L'\\': out += L'\\'; break;
        case L'"': out += L'"'; break;
        case L'\'': out += L'\''; break;
        case L'0': out += L'\0'; break;
        case L'u':
        case L'U': {
            const std::size_t digits = wide[i] == L'u' ? 4 : 8;
            if (i + digits >= wide.size()) {
                error = "escape \\" + std::string(1, static_cast<char>(wide[i])) + " needs " + std::to_string(digits) + " hex digits";
                return false;
            }
            char32_t cp = 0;
            for (std::size_t k = 1; k <= digits; ++k) {
                wchar_t d = wide[i + k];
                int v = d < 0x80 ? HexValue(static_cast<char>(d)) : -1;
                if (v < 0) {
                    error = "escape \\" + std::string(1, static_cast<char>(wide[i])) + " needs " + std::to_string(digits) + " hex digits";
                    return false;
                }
                cp = cp * 16 + static_cast<char32_t>(v);
            }
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                error = "escape gives no valid character";
                return false;
            }
            out += static_cast<wchar_t>(cp);
            i += digits;
            break;
        }
        default: {
            std::string shown = WideToUtf8(std::wstring_view(&wide[i], 1));
            error = "unknown escape \\" + shown;
            return false;
        }
        }
    }
    return true;
}

struct Table {
    bool usable = false;
    std::map<UINT, std::wstring> strings;
};

std::mutex g_mutex;
std::unordered_map<std::string, Table>* g_tables = new std::unordered_map<std::string, Table>();  // never freed
// The string table of each module asked so far (finding a module's file is a walk of the
// loader's list); forgotten when a module is unloaded, as its address may be taken again.
std::unordered_map<HINSTANCE, const Table*>* g_moduleTables = new std::unordered_map<HINSTANCE, const Table*>();
// How many modules the loader had unloaded when g_moduleTables was last right.
unsigned long long g_unloadsSeen = 0;

// How many modules the loader has unloaded so far, whoever unloaded them (FreeLibrary, COM, or
// a plain dlclose of the host): the count of the first module the loader reports is enough.
unsigned long long LoaderUnloads() {
    unsigned long long unloads = 0;
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t size, void* data) {
            if (size >= offsetof(struct dl_phdr_info, dlpi_subs) + sizeof(info->dlpi_subs))
                *static_cast<unsigned long long*>(data) = info->dlpi_subs;
            return 1;
        },
        &unloads);
    return unloads;
}

const Table& TableFor(const std::filesystem::path& file) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_tables->find(file.string());
    if (it != g_tables->end()) return it->second;
    Table& table = (*g_tables)[file.string()];
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "orvantis: string table %s cannot be read; the module has no strings\n", file.c_str());
        return table;
    }
    std::ostringstream content;
    content << in.rdbuf();
    std::string error;
    if (ParseStringTable(content.str(), table.strings, error)) {
        table.usable = true;
    } else {
        std::fprintf(stderr, "orvantis: string table %s is malformed (%s); the module has no strings\n", file.c_str(),
                     error.c_str());
    }
    return table;
}

}  // namespace

HINSTANCE ModuleHandleFromAddress(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

std::filesystem::path ModuleFilePath(HINSTANCE module) {
    if (!module) module = ProgramHandle();
    Dl_info info{};
    struct link_map* map = nullptr;
    if (!module || dladdr1(module, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        info.dli_fbase != static_cast<void*>(module)) {
        return {};
    }
    if (module == ProgramHandle() || !map || !map->l_name || !*map->l_name) {
        std::error_code ec;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::path() : exe;
    }
    return std::filesystem::path(map->l_name);
}

std::filesystem::path ModuleResourceDir(HINSTANCE module) {
    return ResourceDirOfModuleFile(ModuleFilePath(module));
}

std::filesystem::path ResourceDirOfModuleFile(const std::filesystem::path& file) {
    if (file.empty()) return {};
    std::string name = file.filename().string();
    // A shared library lib<Name>.so (or lib<Name>.so.<version>) keeps its resources in <Name>.res.
    std::size_t so = name.find(".so");
    if (so != std::string::npos && (so + 3 == name.size() || name[so + 3] == '.')) {
        name.resize(so);
        if (name.rfind("lib", 0) == 0 && name.size() > 3) name.erase(0, 3);
    }
    return file.parent_path() / (name + ".res");
}

std::filesystem::path ModuleResourceFile(HINSTANCE module, std::string_view fileName) {
    std::filesystem::path dir = ModuleResourceDir(module);
    return dir.empty() ? dir : dir / std::filesystem::path(std::string(fileName));
}

bool ParseStringTable(std::string_view text, std::map<UINT, std::wstring>& table, std::string& error) {
    table.clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        table.clear();
        return false;
    };
    while (!text.empty()) {
        ++lineNo;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        std::size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
        if (digits == 0) return fail("an entry must start with a decimal id");
        if (digits >= line.size() || line[digits] != '\t') return fail("the id must be followed by one TAB");
        if (digits > 5) return fail("id out of range 0..65535");
        UINT id = 0;
        for (std::size_t k = 0; k < digits; ++k) id = id * 10 + static_cast<UINT>(line[k] - '0');
        if (id > 0xFFFF) return fail("id out of range 0..65535");
        std::wstring value;
        std::string why;
        if (!DecodeEntryText(line.substr(digits + 1), value, why)) return fail(why);
        if (table.count(id)) return fail("id " + std::to_string(id) + " appears twice");
        if (value.empty()) {
            table[id];  // recorded so that a later duplicate is still found; has no text
        } else {
            table[id] = std::move(value);
        }
    }
    return true;
}

void ForgetModuleResources() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_moduleTables->clear();
}

const std::wstring* FindModuleString(HINSTANCE module, UINT id) {
    const Table* known = nullptr;
    // (read before the lock: the loader's own lock is taken, which an unloading module holds)
    const unsigned long long unloads = LoaderUnloads();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (unloads != g_unloadsSeen) {
            g_moduleTables->clear();
            g_unloadsSeen = unloads;
        }
        if (auto it = g_moduleTables->find(module); it != g_moduleTables->end()) known = it->second;
    }
    if (!known) {
        std::filesystem::path file = ModuleResourceFile(module, "strings.txt");
        if (file.empty()) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return nullptr;
        }
        known = &TableFor(file);
        std::lock_guard<std::mutex> lock(g_mutex);
        g_moduleTables->emplace(module, known);
    }
    const Table& table = *known;
    if (!table.usable) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    auto it = table.strings.find(id);
    if (it == table.strings.end() || it->second.empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return &it->second;
}

}  // namespace orv

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax) {
    if (!buffer || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::wstring* text = orv::FindModuleString(module, id);
    if (bufferMax == 0) {
        *reinterpret_cast<LPCWSTR*>(buffer) = text ? text->c_str() : nullptr;
        return text ? static_cast<int>(text->size()) : 0;
    }
    if (!text) {
        buffer[0] = L'\0';
        return 0;
    }
    const std::size_t n = std::min(text->size(), static_cast<std::size_t>(bufferMax - 1));
    text->copy(buffer, n);
    buffer[n] = L'\0';
    return static_cast<int>(n);
}
