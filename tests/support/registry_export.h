// The values of one section's key below the application's profile root
// ("SOFTWARE\Velmora\Orvantis" of HKEY_CURRENT_USER) in the registry's order, as
// "name=REG_DWORD:n" or "name=REG_SZ:text" (another type as "name=type N"); empty when there
// is no key.
#pragma once

#include <string>
#include <vector>

#include "base/textconv.h"
#include "registry/winreg.h"

namespace orvtest {

inline std::vector<std::string> ExportProfileSection(const CString& section) {
    std::vector<std::string> lines;
    HKEY key = nullptr;
    const CString path = CString(L"SOFTWARE\\Velmora\\Orvantis\\") + section;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return lines;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0;
        BYTE data[1024] = {};
        DWORD size = sizeof data;
        if (::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        std::string line = orv::WideToUtf8(name) + "=";
        if (type == REG_DWORD) line += "REG_DWORD:" + std::to_string(*reinterpret_cast<const int*>(data));
        else if (type == REG_SZ) line += "REG_SZ:" + orv::WideToUtf8(reinterpret_cast<const wchar_t*>(data));
        else line += "type " + std::to_string(type);
        lines.push_back(line);
    }
    ::RegCloseKey(key);
    return lines;
}

}  // namespace orvtest
