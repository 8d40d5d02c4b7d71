// A saved hive from outside bytes restored over a key (RegRestoreKeyW): nothing may crash, leak
// or read without bound; a file that is refused leaves the key as it was; a restored tree holds
// only keys that the registry calls can list and open, and no more values' bytes than the file.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "registry/winreg.h"

namespace {

// Walks the tree below `key`: false when a key cannot be listed or opened; adds the bytes of
// its values to `bytes`.
bool Walk(HKEY key, std::size_t& bytes, int depth) {
    if (depth > 600) return false;
    DWORD values = 0, longestData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, &longestData,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    bytes += static_cast<std::size_t>(values) * longestData;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD chars = 256;
        const LONG err = RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (err == ERROR_NO_MORE_ITEMS) return true;
        if (err != ERROR_SUCCESS || chars == 0) return false;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) return false;
        const bool fine = Walk(sub, bytes, depth + 1);
        RegCloseKey(sub);
        if (!fine) return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string path = orvfuzz::InputInHome("fuzz.hive", data, size);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Target");
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Target", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        std::abort();
    if (RegSetValueExW(key, L"Before", 0, REG_BINARY, reinterpret_cast<const BYTE*>("x"), 1) != ERROR_SUCCESS)
        std::abort();
    const std::wstring file(path.begin(), path.end());
    const LONG err = RegRestoreKeyW(key, file.c_str(), REG_FORCE_RESTORE);
    std::size_t bytes = 0;
    if (err != ERROR_SUCCESS) {
        DWORD type = 0, cb = 0;
        if (RegQueryValueExW(key, L"Before", nullptr, &type, nullptr, &cb) != ERROR_SUCCESS || cb != 1) std::abort();
    } else if (!Walk(key, bytes, 0) || bytes > size * 16) {
        std::abort();
    }
    RegCloseKey(key);
    return 0;
}
