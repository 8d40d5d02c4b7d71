// Internal to the COM runtime: how it reads the class store (the HKEY_CLASSES_ROOT hive).
// Not for modules; they use CoCreateInstance and the ProgID functions.
#pragma once

#include <string>

#include "com/guid.h"

namespace orv::com::detail {

enum class ServerKind { None, Inproc, LocalOnly };

// What the class store says about a class: its in-process server's path (Inproc), only a
// local server (LocalOnly: the path is then the program of LocalServer32, without the quotes
// that may surround it) or nothing usable (None).
ServerKind FindServer(REFCLSID clsid, std::wstring& path);

}  // namespace orv::com::detail
