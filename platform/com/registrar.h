// Class registration written as data.
//
// A module describes what its DllRegisterServer writes to HKEY_CLASSES_ROOT as a table of
// RegistryEntry rows, in the shape of a registrar script: each row is a key (or, with
// RegValue, a named text value) at a depth below HKEY_CLASSES_ROOT (depth 0 = directly under
// it; a row's parent is the nearest earlier key row one level up, for values too). Texts may hold "%MODULE%",
// replaced by the absolute path of the module's shared library, and "%%" for a percent sign.
//
//   static const orv::com::RegistryEntry kRegistry[] = {
//       {0, L"Acme.Widget.1", L"Widget Class"},
//       {1,   L"CLSID", L"{...}"},
//       {0, L"CLSID", nullptr, orv::com::RegNoRemove},
//       {1,   L"{...}", L"Widget Class", orv::com::RegForceRemove},
//       {2,     L"ProgID", L"Acme.Widget.1"},
//       {2,     L"InprocServer32", L"%MODULE%"},
//       {3,       L"ThreadingModel", L"Apartment", orv::com::RegValue},
//   };
//
// Registering creates every key (a RegForceRemove key is first deleted with everything
// below it, so registering twice leaves one set of keys), sets its default value when the
// row has data, and sets each RegValue row. Unregistering deletes every key row that is not
// RegNoRemove together with everything below it; below a RegNoRemove key it goes on with the
// key's own rows and deletes the named values listed there. Keys that are already gone are
// no error. A registry failure stops the run with HRESULT_FROM_WIN32 of the registry's code
// (rows done before stay done); a malformed table gives E_INVALIDARG before anything is
// written.
#pragma once

#include <cstddef>
#include <string>

#include "com/guid.h"

namespace orv::com {

enum RegistryFlags : unsigned {
    RegKey = 0,
    RegNoRemove = 1,     // never deleted by unregistration
    RegForceRemove = 2,  // deleted and rebuilt by registration
    RegValue = 4,        // the row is a named REG_SZ value of its parent key, not a key
};

struct RegistryEntry {
    int depth;
    const wchar_t* name;
    const wchar_t* data;  // default value of the key, or the value's text; nullptr = none
    unsigned flags = RegKey;
};

ORV_PLATFORM_API HRESULT UpdateRegistryFromData(const RegistryEntry* entries, std::size_t count,
                                                const std::wstring& modulePath, BOOL bRegister);

// The same below an open key instead of HKEY_CLASSES_ROOT (a per-user class registration
// under HKEY_CURRENT_USER\Software\Classes): depth 0 rows are that key's subkeys. The key
// stays open.
ORV_PLATFORM_API HRESULT UpdateRegistryFromDataAt(HKEY root, const RegistryEntry* entries, std::size_t count,
                                                  const std::wstring& modulePath, BOOL bRegister);

// Absolute path of the shared library (or program) that contains the given address.
ORV_PLATFORM_API std::wstring ModulePathOf(const void* addressInModule);

}  // namespace orv::com
