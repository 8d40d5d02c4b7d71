// A folder link's registry export read from outside bytes and imported into the link "FUZZ":
// nothing may crash or leak; a refused file writes nothing; an accepted one writes only below
// HKEY_CURRENT_USER\SOFTWARE\Velmora\Orvantis\Folders\FUZZ.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "ledgerlane/regxml.h"
#include "registry/winreg.h"

namespace {

DWORD SubkeyCount(LPCWSTR path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD count = 0, values = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS)
        std::abort();
    RegCloseKey(key);
    return count + values;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string path = orvfuzz::InputInHome("fuzz.xml", data, size);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE");
    CString reason;
    const LONG err = ImportRegistryFromXml(CString(orv::Utf8ToWide(path).c_str()), L"SOFTWARE\\Velmora\\Orvantis\\Folders",
                                           L"FUZZ", reason);
    if (err != ERROR_SUCCESS) {
        if (SubkeyCount(L"") != 0 && SubkeyCount(L"SOFTWARE") != 0) std::abort();  // something was written
        return 0;
    }
    // Only the one link's key and what lies below it.
    if (SubkeyCount(L"") > 1 || SubkeyCount(L"SOFTWARE") > 1 || SubkeyCount(L"SOFTWARE\\Velmora") > 1 ||
        SubkeyCount(L"SOFTWARE\\Velmora\\Orvantis") > 1 || SubkeyCount(L"SOFTWARE\\Velmora\\Orvantis\\Folders") > 1)
        std::abort();
    if (SubkeyCount(L"SOFTWARE") == 1 && SubkeyCount(L"SOFTWARE\\Velmora\\Orvantis\\Folders\\FUZZ") == 0) std::abort();
    return 0;
}
