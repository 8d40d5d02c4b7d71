// Helper process of the registry tests. Usage:
//   orv_registry_helper first-start <go-fd> <name> <number>
//       waits until <go-fd> reaches its end (all helpers of a round start together), then
//       makes a program's first registry calls: reads the shared settings (missing or
//       not), reads the class registrations, writes its own setting <name> = <number> as
//       its profile does and reads it back, and reads the shared settings again.
// Exit 0 when every call gave the answer it should; otherwise 1, with the failing call and
// its error code on stderr. 2 on bad usage.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/textconv.h"
#include "registry/profile.h"
#include "registry/regkey.h"
#include "registry/winreg.h"

namespace {

int Fail(const char* what, LONG err) {
    std::fprintf(stderr, "%s: error %ld\n", what, static_cast<long>(err));
    return 1;
}

// A key that may or may not exist yet: either answer is right, any other is a fault.
bool OpenMaybe(HKEY root, const wchar_t* path, LONG& err) {
    CRegKey key;
    err = key.Open(root, path, KEY_READ);
    return err == ERROR_SUCCESS || err == ERROR_FILE_NOT_FOUND;
}

int FirstStart(int goFd, const std::wstring& name, DWORD number) {
    char b;
    while (::read(goFd, &b, 1) > 0) {
    }
    ::close(goFd);
    LONG err = ERROR_SUCCESS;
    if (!OpenMaybe(HKEY_CURRENT_USER, L"Software\\Orvantis\\Shared\\Settings", err)) return Fail("open shared", err);
    if (!OpenMaybe(HKEY_CLASSES_ROOT, L"CLSID", err)) return Fail("open classes", err);
    orv::AppProfile profile(L"Orvantis", L"Shared");
    CRegKey section(profile.OpenSectionKey(L"Settings"));
    if (!section) return Fail("create section", ERROR_SUCCESS);
    err = section.SetDWORDValue(name.c_str(), number);
    if (err != ERROR_SUCCESS) return Fail("write setting", err);
    DWORD back = 0;
    err = section.QueryDWORDValue(name.c_str(), back);
    if (err != ERROR_SUCCESS) return Fail("read setting", err);
    if (back != number) return Fail("setting read back differs", ERROR_INVALID_DATA);
    if (profile.GetProfileInt(L"Settings", name.c_str(), -1) != number)
        return Fail("profile read differs", ERROR_INVALID_DATA);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "first-start")
        return FirstStart(std::atoi(argv[2]), orv::Utf8ToWide(argv[3]),
                          static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10)));
    return 2;
}
