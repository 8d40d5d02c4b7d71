#include "process/fileversion.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <set>

#include "base/binres.h"
#include "base/resdir.h"
#include "base/resources.h"
#include "base/textconv.h"
#include "base/winerror.h"
#include "process/fileapi.h"
#include "process/process.h"

// Version data, as GetFileVersionInfoW copies it (DWORDs in the machine's order):
//   magic, total size in bytes, VS_FIXEDFILEINFO, translation, number of strings,
//   then per string: key characters, value characters (each with its NUL), the key, the value
//   (WCHARs). Only VerQueryValueW reads it; it checks every length against the total size.

namespace {

constexpr DWORD kVersionDataMagic = 0x4E565256;  // "VRVN"
constexpr std::size_t kMaxVersionFile = 64 * 1024;
constexpr std::size_t kHeaderSize = 2 * sizeof(DWORD) + sizeof(VS_FIXEDFILEINFO) + 2 * sizeof(DWORD);

bool ParseVersionNumber(std::string_view text, DWORD& ms, DWORD& ls) {
    DWORD parts[4] = {};
    for (int i = 0; i < 4; ++i) {
        std::size_t end = i < 3 ? text.find('.') : text.size();
        if (end == std::string_view::npos || end == 0 || end > 5) return false;
        DWORD value = 0;
        for (char c : text.substr(0, end)) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<DWORD>(c - '0');
        }
        if (value > 0xFFFF) return false;
        parts[i] = value;
        text.remove_prefix(i < 3 ? end + 1 : end);
    }
    ms = (parts[0] << 16) | parts[1];
    ls = (parts[2] << 16) | parts[3];
    return true;
}

bool ParseHexWord(std::string_view text, DWORD& value) {
    if (text.size() != 4) return false;
    value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        value = value * 16 + static_cast<DWORD>(digit);
    }
    return true;
}

std::wstring Lower(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

void PutDword(std::vector<BYTE>& data, DWORD value) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&value);
    data.insert(data.end(), bytes, bytes + sizeof value);
}

void PutText(std::vector<BYTE>& data, const std::wstring& text) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    data.insert(data.end(), bytes, bytes + (text.size() + 1) * sizeof(WCHAR));
}

DWORD ReadDword(const BYTE* at) {
    DWORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The module file a name stands for; empty when there is none.
std::filesystem::path ResolveModuleFile(const std::wstring& name) {
    if (name.find_first_of(L"/\\") != std::wstring::npos) return std::filesystem::path(orv::NativePath(name));
    if (HMODULE loaded = GetModuleHandleW(name.c_str())) {
        std::filesystem::path file = orv::ModuleFilePath(loaded);
        if (!file.empty()) return file;
    }
    WCHAR found[4096];
    const DWORD length = SearchPathW(nullptr, name.c_str(), nullptr, 4096, found, nullptr);
    if (length == 0 || length >= 4096) return {};
    return std::filesystem::path(orv::WideToUtf8(std::wstring_view(found, length)));
}

// Reads the version data of a module file; 0 on success, else the error code.
DWORD LoadVersionData(LPCWSTR fileName, std::vector<BYTE>& data) {
    data.clear();
    if (!fileName || !*fileName) return ERROR_INVALID_PARAMETER;
    const std::filesystem::path file = ResolveModuleFile(fileName);
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return ERROR_FILE_NOT_FOUND;
    const std::filesystem::path resource = orv::ResourceDirOfModuleFile(file) / "version.txt";
    std::string text;
    const DWORD read = orv::ReadPlainFile(resource.string(), kMaxVersionFile, text);
    if (read == ERROR_FILE_NOT_FOUND || read == ERROR_PATH_NOT_FOUND) return ERROR_RESOURCE_TYPE_NOT_FOUND;
    if (read != 0) {
        orv::ReportResourceFault("version resource", resource, "cannot be read (error " + std::to_string(read) + ")");
        return ERROR_RESOURCE_DATA_NOT_FOUND;
    }
    const std::string name = file.filename().string();
    const bool program = name.find(".so") == std::string::npos;
    std::string error;
    if (!orv::BuildVersionData(text, program, data, error)) {
        orv::ReportResourceFault("version resource", resource, error);
        return ERROR_RESOURCE_DATA_NOT_FOUND;
    }
    return 0;
}

}  // namespace

namespace orv {

bool BuildVersionData(std::string_view text, bool program, std::vector<BYTE>& data, std::string& error) {
    data.clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    fixed.dwFileOS = VOS_NT_WINDOWS32;
    fixed.dwFileType = program ? VFT_APP : VFT_DLL;
    bool haveFile = false, haveProduct = false, haveTranslation = false;
    DWORD translation = 0;
    std::vector<std::pair<std::wstring, std::wstring>> strings;
    std::set<std::wstring> names;
    std::size_t lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (!text.empty()) {
        ++lineNo;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return fail("no TAB between name and value");
        const std::string_view key = line.substr(0, tab), value = line.substr(tab + 1);
        if (key.empty()) return fail("empty name");
        for (char c : key)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return fail("bad character in the name");
        const std::wstring wideKey(key.begin(), key.end());
        if (!names.insert(Lower(wideKey)).second) return fail("\"" + std::string(key) + "\" given twice");
        bool invalid = false;
        const std::wstring wideValue = Utf8ToWide(value, &invalid);
        if (invalid) return fail("value is not valid UTF-8");
        if (wideValue.find(L'\0') != std::wstring::npos) return fail("NUL in the value");
        const std::wstring lowerKey = Lower(wideKey);
        if (lowerKey == L"translation") {
            DWORD language = 0, codePage = 0;
            if (value.size() != 9 || value[4] != ' ' || !ParseHexWord(value.substr(0, 4), language) ||
                !ParseHexWord(value.substr(5), codePage))
                return fail("Translation is not \"<language> <code page>\" in hex");
            translation = language | (codePage << 16);
            haveTranslation = true;
            continue;
        }
        if (lowerKey == L"fileversion") {
            if (!ParseVersionNumber(value, fixed.dwFileVersionMS, fixed.dwFileVersionLS))
                return fail("FileVersion is not four numbers 0..65535");
            haveFile = true;
        } else if (lowerKey == L"productversion") {
            if (!ParseVersionNumber(value, fixed.dwProductVersionMS, fixed.dwProductVersionLS))
                return fail("ProductVersion is not four numbers 0..65535");
            haveProduct = true;
        }
        strings.emplace_back(wideKey, wideValue);
    }
    ++lineNo;
    if (!haveFile) return fail("FileVersion missing");
    if (!haveProduct) return fail("ProductVersion missing");
    if (!haveTranslation) return fail("Translation missing");

    PutDword(data, kVersionDataMagic);
    PutDword(data, 0);  // total size, set below
    const BYTE* fixedBytes = reinterpret_cast<const BYTE*>(&fixed);
    data.insert(data.end(), fixedBytes, fixedBytes + sizeof fixed);
    PutDword(data, translation);
    PutDword(data, static_cast<DWORD>(strings.size()));
    for (const auto& [key, value] : strings) {
        PutDword(data, static_cast<DWORD>(key.size() + 1));
        PutDword(data, static_cast<DWORD>(value.size() + 1));
        PutText(data, key);
        PutText(data, value);
    }
    const DWORD total = static_cast<DWORD>(data.size());
    std::memcpy(data.data() + sizeof(DWORD), &total, sizeof total);
    return true;
}

}  // namespace orv

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle) {
    if (handle) *handle = 0;
    std::vector<BYTE> data;
    if (DWORD error = LoadVersionData(fileName, data)) {
        SetLastError(error);
        return 0;
    }
    return static_cast<DWORD>(data.size());
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD size, LPVOID data) {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<BYTE> bytes;
    if (DWORD error = LoadVersionData(fileName, bytes)) {
        SetLastError(error);
        return FALSE;
    }
    if (size < bytes.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
    if (!block || !subBlock || !buffer || !length) return FALSE;
    const BYTE* data = static_cast<const BYTE*>(block);
    if (ReadDword(data) != kVersionDataMagic) return FALSE;
    const std::size_t total = ReadDword(data + sizeof(DWORD));
    if (total < kHeaderSize) return FALSE;
    const std::wstring query = Lower(subBlock);
    const std::size_t fixedAt = 2 * sizeof(DWORD), translationAt = fixedAt + sizeof(VS_FIXEDFILEINFO);
    if (query == L"\\") {
        *buffer = const_cast<BYTE*>(data + fixedAt);
        *length = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    if (query == L"\\varfileinfo\\translation") {
        *buffer = const_cast<BYTE*>(data + translationAt);
        *length = sizeof(DWORD);
        return TRUE;
    }
    // "\StringFileInfo\<language><code page>\<name>" of this data's translation.
    const std::wstring_view prefix = L"\\stringfileinfo\\";
    if (query.size() < prefix.size() + 10 || query.compare(0, prefix.size(), prefix) != 0 ||
        query[prefix.size() + 8] != L'\\')
        return FALSE;
    const DWORD translation = ReadDword(data + translationAt);
    WCHAR expected[9];
    swprintf(expected, 9, L"%04x%04x", translation & 0xFFFF, translation >> 16);
    if (query.compare(prefix.size(), 8, expected) != 0) return FALSE;
    const std::wstring name = query.substr(prefix.size() + 9);
    const DWORD count = ReadDword(data + translationAt + sizeof(DWORD));
    std::size_t at = kHeaderSize;
    for (DWORD i = 0; i < count; ++i) {
        if (total - at < 2 * sizeof(DWORD)) return FALSE;
        const std::size_t keyChars = ReadDword(data + at), valueChars = ReadDword(data + at + sizeof(DWORD));
        at += 2 * sizeof(DWORD);
        if (keyChars == 0 || valueChars == 0 || keyChars > (total - at) / sizeof(WCHAR) ||
            valueChars > (total - at) / sizeof(WCHAR) - keyChars)
            return FALSE;
        std::wstring key(keyChars - 1, L'\0');
        std::memcpy(key.data(), data + at, (keyChars - 1) * sizeof(WCHAR));
        const BYTE* value = data + at + keyChars * sizeof(WCHAR);
        at += (keyChars + valueChars) * sizeof(WCHAR);
        WCHAR last;
        std::memcpy(&last, value + (valueChars - 1) * sizeof(WCHAR), sizeof last);
        if (Lower(key) == name && last == L'\0') {
            *buffer = const_cast<BYTE*>(value);
            *length = static_cast<UINT>(valueChars);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memset(info, 0, size);
    info->dwOSVersionInfoSize = size;
    info->dwMajorVersion = 10;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 19045;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    if (size == sizeof(OSVERSIONINFOEXW)) reinterpret_cast<OSVERSIONINFOEXW*>(info)->wProductType = VER_NT_WORKSTATION;
    return TRUE;
}
