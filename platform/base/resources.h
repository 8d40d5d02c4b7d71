// Module resources: each module (shared library or program) keeps its resources as
// readable data files, one file per kind, in a folder next to its binary.
//
// Module handles. The HINSTANCE/HMODULE of a module is its load address (the address of its
// ELF header, dladdr's dli_fbase), as on Windows where it is the module's base address.
// A null handle means the program itself. ModuleHandleFromAddress gives the handle of the
// module that holds an address (null when none does).
//
// Resource folder. For a module file <dir>/lib<Name>.so the folder is <dir>/<Name>.res; for
// a program <dir>/<Name> it is <dir>/<Name>.res. The build copies a module's resource files
// there (cmake: orv_module_resources). Each kind of resource is one file in that folder:
// ModuleResourceFile(module, "strings.txt") is the string table; the dialogs are
// "dialogs.txt" (afx/dlgtemplate.h), the menus "menus.txt" (win/menu.h); base/restext.h
// reads such statement files. Binary resources (icons, bitmaps, XML...) are files named by
// type and id ("ICON_202.ico"): base/binres.h, win/image.h.
//
// String table file (strings.txt), UTF-8 text:
//   # a comment line (the first non-blank character is '#'); blank lines are ignored
//   57344<TAB>Orvantis
//   3003<TAB>No data found!
//   101<TAB>First line\nSecond line with a \"quote\", a tab\t and a backslash \\.
// - One entry per line: a decimal id from 0 to 65535, one TAB, then the text up to the end
//   of the line (a trailing CR is dropped, so CRLF files read the same; other spaces are
//   kept). A UTF-8 byte-order mark at the start is skipped.
// - Escapes in the text: \n \r \t \\ \" \' \0 (a NUL kept in the text), \uXXXX (a BMP
//   character, not a surrogate) and \UXXXXXXXX (any character up to U+10FFFF).
// - An entry with an empty text is the same as no entry (as in Windows string tables).
// - A malformed file (a line without an id or a TAB, an id out of range, a duplicate id, an
//   unknown escape, invalid UTF-8) is rejected whole: its module has no strings, and one
//   message naming the file, the line and the fault goes to standard error. A missing
//   file also leaves the module without strings and is reported once.
// Tables are read once per file and kept for the life of the process.
//
// LoadStringW(module, id, buffer, size) has the Win32 semantics: it copies at most size-1
// characters and a terminator and returns the number copied (texts are cut to fit); with
// size 0 it stores a read-only pointer to the text in *(LPCWSTR*)buffer (NUL-terminated
// here) and returns the text's length. It returns 0 when the id has no text (the buffer,
// if it has room, gets an empty string; last error ERROR_RESOURCE_NAME_NOT_FOUND) or the
// module has no usable string table (ERROR_RESOURCE_DATA_NOT_FOUND).
//
// IS_INTRESOURCE(p) is true for a "pointer" value up to 0xFFFF: such a value given where a
// text or a resource name is expected is a resource id (see base/textorid.h).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "base/wintypes.h"

#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#endif
#ifndef MAKEINTRESOURCEW
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#endif

ORV_PLATFORM_API int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax);
inline int LoadString(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax) {
    return LoadStringW(module, id, buffer, bufferMax);
}

namespace orv {

// Handle of the module that holds `address`; null when no loaded module holds it.
ORV_PLATFORM_API HINSTANCE ModuleHandleFromAddress(const void* address);
// Path of a module's file (the program's for a null handle); empty when the handle is not
// a loaded module.
ORV_PLATFORM_API std::filesystem::path ModuleFilePath(HINSTANCE module);
// The module's resource folder and a resource file in it; empty when the handle is not a
// loaded module.
ORV_PLATFORM_API std::filesystem::path ModuleResourceDir(HINSTANCE module);
ORV_PLATFORM_API std::filesystem::path ModuleResourceFile(HINSTANCE module, std::string_view fileName);

// Parses string-table text (the format above). On success fills `table` and returns true;
// otherwise returns false, leaves `table` empty and puts "line N: fault" into `error`.
ORV_PLATFORM_API bool ParseStringTable(std::string_view text, std::map<UINT, std::wstring>& table, std::string& error);

// The text of `id` in the module's string table; null when there is none. The text stays
// valid for the life of the process.
ORV_PLATFORM_API const std::wstring* FindModuleString(HINSTANCE module, UINT id);
// Forgets which string table each module handle has: called whenever a module may have been
// unloaded (its handle may then name another module). FindModuleString also forgets them by
// itself once the loader has unloaded any module, however it was unloaded.
ORV_PLATFORM_API void ForgetModuleResources();

}  // namespace orv
