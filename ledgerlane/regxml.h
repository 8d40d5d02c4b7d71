// A registry key as XML, and back: the file format of a folder link's export.
//
// The file (written through XmlWriter): "registry" holds one "k" element (attribute "name")
// per part of the key's full path, root name first (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG; compared without regard to case),
// the exported key's values ("v": "name", "value", "type") and subkeys inside the innermost.
// Values come first, sorted by name regardless of letter case (in one sort; an entry named
// "(Default)" keeps its place among the names that sort before it); subkeys in the registry's
// order; a key with neither is an empty element. The unnamed value is "(Default)", also when
// it holds no data; a value whose own name is "(Default)" (any case) carries named="1" too.
// "name" and "value" pass through XmlEscape (TAB, LF, CR, double quote, ampersand and
// less-than as character references).
//
// Value texts by type (FormatRegistryValue): REG_SZ / REG_EXPAND_SZ the text up to its
// first NUL; REG_BINARY, REG_RESOURCE_LIST, REG_RESOURCE_REQUIREMENTS_LIST the bytes as
// "%02x" separated by blanks; REG_DWORD "0x" + 8 hex digits + " (%d)" (REG_DWORD_BIG_ENDIAN
// the same with type "REG_DWORD"); REG_QWORD "0x" + 16 hex digits; REG_MULTI_SZ every NUL
// but the last as CR LF; REG_NONE (no "type"), REG_LINK ("REG_SZ"), type 9 and types above 11
// (empty "type") the data's text up to its first NUL. Every text is bounded by the data's
// size: data without a terminator never reads past its end. Where the import would not make
// the value's own type and bytes of its type name and text (a string holding a line break in
// a REG_MULTI_SZ, a NUL inside a REG_SZ, no terminator, a type the names do not tell, a text
// XML cannot carry, which is then left empty...), "typecode" (the type's decimal number) and
// "data" (the bytes as a REG_BINARY text; empty: no bytes) follow, and the import takes them.
// So every value of every type comes back as it was.
//
// - ExportRegistryToXml(writer, fullPath): the key and everything below it, inside the
//   "registry" element the caller started. 0, or 3 (empty path), 1 (unknown root), the
//   registry's error, the writer's error (GetError) when a line could not be written, or
//   ERROR_INVALID_DATA for a key or value name XML cannot carry (a control character other
//   than TAB, LF and CR): such an export could never be read back, so it is not made. Every
//   error of the registry fails it (a subkey that cannot be listed or opened), but a subkey
//   deleted since it was listed.
// - ImportRegistryFromXml(file, parentPath, newName, reason): the values of an exported
//   folder link written into the link `newName` below `parentPath` (a path below
//   HKEY_CURRENT_USER, e.g. "SOFTWARE\Velmora\Orvantis\Folders"). Only the chain
//   HKEY_CURRENT_USER\<parentPath>\<one entry id>[\subkeys] is accepted; the file's entry id
//   is replaced by `newName`, subkeys keep their names. Everything is read and checked first
//   (XmlPullReader: size, depth and attribute lengths bounded, no DTD): a file that is not
//   well-formed (ERROR_BAD_FORMAT), holds no "registry" element (11), has an element other
//   than "registry", "k" and "v", a key outside the chain or of a second entry id, a value
//   outside the link's key, or a number, hex list or type that does not parse
//   (ERROR_INVALID_DATA) writes nothing and says why in `reason`. Then all values are written
//   in one registry transaction (orv::RegWriteValues): all or none, also when the process is
//   killed. A registry error leaves `reason` empty. Keys are created only on the way to a
//   value. "(Default)" in any letter case names the unnamed value, unless named="1" stands
//   beside it. "typecode" and "data", where they stand, give the type and the bytes (a bad
//   one: ERROR_INVALID_DATA). Existing values of the link that the file does not hold stay.
// - ParseRegistryValue(text, type, data): the bytes of a value text; FALSE for a number
//   ("0x" and 8 or 16 hex digits; an empty text is 0) or hex list ("xx xx ..."; empty: one
//   zero byte) that does not parse. A REG_MULTI_SZ text's lines are its strings (a line break
//   at its end ends the last string), followed by the list's terminator.
#pragma once

#include <vector>

#include "base/cstring.h"
#include "registry/winreg.h"

class XmlWriter;

LONG ExportRegistryToXml(XmlWriter& writer, LPCTSTR fullPath);
LONG ImportRegistryFromXml(LPCTSTR fileName, LPCTSTR parentPath, LPCTSTR newName, CString& reason);

CString XmlEscape(const CString& text);
CString FormatRegistryValue(DWORD type, const BYTE* data, std::size_t size);
BOOL ParseRegistryValue(const CString& text, DWORD type, std::vector<BYTE>& data);
DWORD RegistryTypeFromName(const CString& name);
