// Binary module resources: files in the module's resource folder (base/resources.h) found by
// resource type and name.
//
// File names. A resource of type T and name N is the file "T_N.<any extension>" in the
// folder, e.g. ICON_202.ico, BITMAP_31000.bmp, XML_252.xml, PNG_253.png:
// - T is the type's name in capitals: a text type as given (L"XML" -> XML, compared without
//   regard to case), a numbered type by its name: RT_BITMAP BITMAP, RT_ICON and RT_GROUP_ICON
//   ICON (one .ico file serves both), RT_CURSOR and RT_GROUP_CURSOR CURSOR, RT_RCDATA RCDATA,
//   RT_HTML HTML, RT_MANIFEST MANIFEST; any other number N as "#N".
// - N is the decimal id for MAKEINTRESOURCE(id) or a text "#id"; otherwise the text name in
//   capitals.
// String tables, dialogs and menus are not binary resources here: they are strings.txt,
// dialogs.txt and menus.txt (base/resources.h).
//
// Built resources. A layer above may serve a numbered resource type from other data
// (RegisterBuiltResourceType: RT_DIALOG and RT_DLGINIT are built from dialogs.txt by
// afx/dlgbinary.h). Such a type is never looked up in the folder: FindResourceW asks the
// builder for the module and the numeric name (MAKEINTRESOURCEW(id) or "#id"; a text name
// finds nothing), keeps the bytes for the life of the process and answers their handle, which
// LoadResource, LockResource and SizeofResource take as any other. A resource the builder does
// not have gives null with ERROR_RESOURCE_NAME_NOT_FOUND and no message (asking whether a
// dialog exists is ordinary); one it cannot build gives ERROR_RESOURCE_DATA_NOT_FOUND and one
// message on standard error.
//
// FindResourceW(module, name, type) reads the file (the first time; its bytes are kept for the
// life of the process, as a mapped module's are) and answers its handle; null when there is no
// such file (ERROR_RESOURCE_NAME_NOT_FOUND; ERROR_RESOURCE_DATA_NOT_FOUND when the handle is
// not a loaded module) or two files claim the same type and name, or the file cannot be read
// (ERROR_RESOURCE_DATA_NOT_FOUND). A resource not found, or found twice, is reported once per
// process with one message on standard error naming the file (or the name it must have).
// LoadResource answers the resource's data handle, LockResource the address of its first byte
// (valid for the life of the process; never written), SizeofResource its size in bytes.
// FreeResource does nothing (answers FALSE, as on Windows). Thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/resources.h"
#include "base/wintypes.h"

struct HRSRC__;
typedef HRSRC__* HRSRC;
typedef HANDLE HGLOBAL;

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)
#define RT_DLGINIT MAKEINTRESOURCEW(240)

ORV_PLATFORM_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
ORV_PLATFORM_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
ORV_PLATFORM_API LPVOID LockResource(HGLOBAL data);
ORV_PLATFORM_API DWORD SizeofResource(HMODULE module, HRSRC resource);
ORV_PLATFORM_API BOOL FreeResource(HGLOBAL data);
inline HRSRC FindResource(HMODULE module, LPCWSTR name, LPCWSTR type) { return FindResourceW(module, name, type); }

namespace orv {

// The file name's stem ("ICON_202") of a resource; empty for a null or empty name or type.
ORV_PLATFORM_API std::string BinaryResourceStem(LPCWSTR name, LPCWSTR type);
// The file of a resource (found as FindResourceW finds it); empty when there is none.
ORV_PLATFORM_API std::filesystem::path BinaryResourceFile(HMODULE module, LPCWSTR name, LPCWSTR type);
// The builder of a numbered resource type: true with the resource's bytes; false when the
// module has no such resource (`fault` left empty) or it cannot be built (`fault` says why).
// Called without any lock held, possibly by several threads at once.
using ResourceBuilder = bool (*)(HMODULE module, UINT id, std::string& bytes, std::string& fault);
// Serves resources of type MAKEINTRESOURCEW(type) from `builder` (replacing an earlier one).
ORV_PLATFORM_API void RegisterBuiltResourceType(WORD type, ResourceBuilder builder);
// The bytes from `address` to the end of the resource (LockResource) that holds it; empty
// when no resource holds it. Code given only a pointer into a resource reads no further.
ORV_PLATFORM_API std::string_view ResourceBytesFrom(const void* address);
// Says once per process (per file or missing name) on standard error that a resource's file
// is missing or malformed: "orvantis: <what> <file>: <why>".
ORV_PLATFORM_API void ReportResourceFault(const std::string& what, const std::filesystem::path& file,
                                          const std::string& why);

}  // namespace orv
