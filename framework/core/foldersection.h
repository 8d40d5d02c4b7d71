// The application-profile section of one folder link: "Folders\%s" with the folder's entry
// id (hexadecimal text). Every part of a module that reads or writes a folder link's values
// builds the section name here.
//
// The link state of a folder comes only from its section, never from Outlook:
// - GetProfileRegistryPath: the application profile's key below HKEY_CURRENT_USER
//   ("Software\<registry key>\<profile name>", registry/profile.h); empty without an
//   application object.
// - FolderSectionExists(section): TRUE when the key of that section opens for reading (it is
//   closed at once); a key that cannot be opened counts as missing, and nothing is reported.
// - IsFolderSectionLinked(entry id): the folder's section exists and both its texts "Table"
//   and "DataSource" are non-empty ("DataSource" is read only when "Table" is non-empty).
// - IsFolderLinkDisabled(entry id): FALSE for an empty entry id; otherwise TRUE exactly when
//   the section exists and its integer "Disabled" (default 0) is 1.
#pragma once

#include "base/cstring.h"

CString GetFolderSection(LPCTSTR folderEntryID);
CString GetProfileRegistryPath();
BOOL FolderSectionExists(LPCTSTR section);
BOOL IsFolderSectionLinked(LPCTSTR folderEntryID);
BOOL IsFolderLinkDisabled(LPCTSTR folderEntryID);
