// A folder link's registry key (HKEY_CURRENT_USER, SOFTWARE\Velmora\Orvantis\Folders\<entry
// id>) copied to, or moved to, another folder's link, with the key tools' error box.
//
// - LinkKeyPath(entryID): the key's path below HKEY_CURRENT_USER.
// - ReportLinkKeyError(messageId, entryID, error, hint): the string-table text of `messageId`
//   with the entry id in the place of its "%s" (followed by " (Try to run Outlook as
//   Administrator) " with `hint`), a line break and the system's text of the error
//   (ShowWin32Error).
// - CopyRegistryKey(messageId, source, destination): every value and subkey of the source's
//   link into the destination's (made when missing); values of the same name are overwritten,
//   the destination's other values stay. The same entry id twice changes nothing. Failures
//   (an empty id, a source that cannot be opened, a destination that cannot be made or
//   written) are reported and give FALSE.
// - MoveFolderLinkKey(messageId, old, new): the copy, then the old link's key is deleted with
//   everything under it (its result not looked at); a failed copy leaves the old key in place.
//   A move to the same entry id keeps the key.
#pragma once

#include "base/cstring.h"

CString LinkKeyPath(LPCTSTR entryID);
void ReportLinkKeyError(UINT messageId, LPCTSTR entryID, LONG error, bool hint);
BOOL CopyRegistryKey(UINT messageId, LPCTSTR sourceEntryID, LPCTSTR destinationEntryID);
BOOL MoveFolderLinkKey(UINT messageId, LPCTSTR oldEntryID, LPCTSTR newEntryID);
