// The application-profile section of one folder link: "Folders\%s" with the folder's entry
// id (hexadecimal text). Every part of a module that reads or writes a folder link's values
// builds the section name here.
#pragma once

#include "base/cstring.h"

CString GetFolderSection(LPCTSTR folderEntryID);
