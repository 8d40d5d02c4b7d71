// The Outlook release this module talks to, and the Office installation around it.
//
// - The version level is process-wide (one per module, read and written on the user-interface
//   thread): -1 while unknown, else 0 "9" (2000), 1 "10" (2002), 2 "11" (2003), 3 "12" (2007),
//   4 "14" (2010), 5 "15" (2013), 6 any other "1x" (2016 and later).
// - SetOutlookVersion keeps the Application.Version text; a text of fewer than 3 characters,
//   or one that begins with neither "1" nor "9", leaves the level unchanged.
// - GetOutlookVersionName names the level ("Outlook® 2000" ... "Outlook® 2016"; unknown levels
//   below 0 as 2000, above 6 "Outlook unknown!"); levels 5 and 6 of a Click-to-Run
//   installation give "Outlook® 2013 Click-to-Run" and GetClickToRunName.
// - IsVirtualOutlook2013/2016: TRUE only at level 5 (6) when HKEY_LOCAL_MACHINE
//   "SOFTWARE\Microsoft\Office\15.0 (16.0)\Common\InstallRoot\Virtual\" holds a string value
//   "VirtualOutlook" of at most 9 characters; read once per process and kept.
// - GetOfficeEditionName (level 6 only): the first of "2024", "2021", "2019", "O365" found in
//   HKEY_LOCAL_MACHINE "SOFTWARE\Microsoft\Office\ClickToRun\Configuration" value
//   "ProductReleaseIds" (a string of at most 49 characters), else empty.
#pragma once

#include "base/cstring.h"
#include "base/wintypes.h"

void SetOutlookVersion(LPCTSTR version);
int GetOutlookVersionLevel();
CString GetOutlookVersionText();
CString GetOutlookVersionName();
BOOL IsVirtualOutlook2013();
BOOL IsVirtualOutlook2016();
CString GetOfficeEditionName();
CString GetClickToRunName();

namespace orv::outlook::detail {
// Forgets the level, the text and the Click-to-Run answers (as at process start); for tests.
void ResetOutlookVersion();
}  // namespace orv::outlook::detail
