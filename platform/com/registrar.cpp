#include "com/registrar.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "base/textconv.h"

namespace orv::com {

std::wstring ModulePathOf(const void* addressInModule) {
    Dl_info info{};
    if (!dladdr(addressInModule, &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved)) return Utf8ToWide(resolved);
    return Utf8ToWide(info.dli_fname);
}

HRESULT UpdateRegistryFromData(const RegistryEntry*, std::size_t, const std::wstring&, BOOL) { return E_NOTIMPL; }

}  // namespace orv::com
