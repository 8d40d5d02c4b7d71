// A folder link's registry key exported to a file, imported from one, and copied to another
// folder's link. All run on the caller's thread, answer TRUE on success and report a failure
// in one error box:
// - a registry or file failure: the string-table text of `messageId` (the folder page passes
//   144, "Registry Key %s error:") with the entry id in the place of its "%s" (followed by
//   " (Try to run Outlook as Administrator) " where noted), a line break and the system's
//   text of the error (ShowWin32Error);
// - a file that is not a folder link's export (not XML, a key or value outside one link, a
//   bad number...): the reason followed by " (Import)";
// - a COM error or framework exception: its text with " (Export)" or " (Import)".
//
// - ExportRegistryKey(messageId, entryID, file): the link's key (HKEY_CURRENT_USER, the
//   profile root, "Folders\<entry id>") as XML (regxml.h). The file is written beside the
//   target and takes its place only when complete: on any failure (the file cannot be
//   written, the key cannot be read) the old file stays as it was. Hint on
//   ERROR_PRIVILEGE_NOT_HELD and ERROR_ACCESS_DENIED. An empty entry id is refused.
// - ImportRegistryKey(messageId, entryID, file): a file whose name ends in ".reg" (any case)
//   is a saved hive: with "SeRestorePrivilege" and "SeBackupPrivilege" switched on for the
//   call (CPrivilegeEnabler), the link's key (made when missing) is replaced by the hive
//   (RegRestoreKeyW); hint on ERROR_PRIVILEGE_NOT_HELD only. Any other file is an XML export
//   written into this entry id's link (ImportRegistryFromXml: all values or none; hint on
//   ERROR_PRIVILEGE_NOT_HELD and ERROR_ACCESS_DENIED). The file may be a string-table id.
// - CopyRegistryKey (framework/core/linkkeycopy.h): a link's key copied into another's. No hint.
#pragma once

#include "base/cstring.h"
#include "base/textorid.h"
#include "framework/core/linkkeycopy.h"

BOOL ExportRegistryKey(UINT messageId, LPCTSTR entryID, LPCTSTR fileName);
BOOL ImportRegistryKey(UINT messageId, LPCTSTR entryID, const orv::TextOrId& fileName);
