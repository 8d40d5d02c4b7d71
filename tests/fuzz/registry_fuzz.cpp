// Registry values: a value of any type and arbitrary bytes written, then read back through
// every reading function (RegQueryValueExW, RegGetValueW with each type restriction,
// RegEnumValueW, CRegKey).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "registry/regkey.h"
#include "registry/winreg.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    static const DWORD kTypes[] = {REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY, REG_NONE};
    const DWORD type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const BYTE* value = data + 1;
    const DWORD cb = static_cast<DWORD>(size - 1);

    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\OrvFuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        std::abort();
    if (RegSetValueExW(key, L"v", 0, type, value, cb) == ERROR_SUCCESS) {
        std::vector<BYTE> buf(cb + 16);
        DWORD gotType = 0, gotCb = static_cast<DWORD>(buf.size());
        if (RegQueryValueExW(key, L"v", nullptr, &gotType, buf.data(), &gotCb) != ERROR_SUCCESS || gotType != type ||
            gotCb != cb || std::memcmp(buf.data(), value, cb) != 0)
            std::abort();  // data come back as they were given
        for (DWORD flags : {RRF_RT_ANY, RRF_RT_REG_SZ, RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, RRF_RT_REG_EXPAND_SZ,
                            RRF_RT_REG_MULTI_SZ, RRF_RT_REG_DWORD, RRF_RT_REG_QWORD, RRF_RT_REG_BINARY}) {
            DWORD need = 0;
            RegGetValueW(key, nullptr, L"v", flags, nullptr, nullptr, &need);
            std::vector<BYTE> out(need + 8);
            DWORD outCb = static_cast<DWORD>(out.size());
            RegGetValueW(key, nullptr, L"v", flags, nullptr, out.data(), &outCb);
        }
        wchar_t name[32];
        DWORD nameLen = 32, enumType = 0, enumCb = static_cast<DWORD>(buf.size());
        RegEnumValueW(key, 0, name, &nameLen, nullptr, &enumType, buf.data(), &enumCb);
        CRegKey reg;
        reg.Attach(key);
        key = nullptr;
        wchar_t text[64];
        ULONG chars = 64;
        reg.QueryStringValue(L"v", text, &chars);
        DWORD dw;
        reg.QueryDWORDValue(L"v", dw);
        ULONGLONG qw;
        reg.QueryQWORDValue(L"v", qw);
        reg.DeleteValue(L"v");
    }
    if (key) RegCloseKey(key);
    return 0;
}
