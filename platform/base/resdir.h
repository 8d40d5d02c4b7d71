// The resource folder of a module file given by its path, whether the module is loaded or not
// (the rule of base/resources.h: <dir>/lib<Name>.so and <dir>/<Name> keep theirs in
// <dir>/<Name>.res). Empty for an empty path.
#pragma once

#include <filesystem>

#include "base/wintypes.h"

namespace orv {
ORV_PLATFORM_API std::filesystem::path ResourceDirOfModuleFile(const std::filesystem::path& file);
}  // namespace orv
