// Messages kept in a storage (IMessage on IStorage) and the sessions they are opened in.
//
// - MAPIGetDefaultMalloc gives the task allocator (com/imalloc.h).
// - OpenIMsgSession opens a message session (an allocator is required: MAPI_E_INVALID_PARAMETER
//   without one; flags other than 0 and MAPI_UNICODE: MAPI_E_UNKNOWN_FLAGS). CloseIMsgSession
//   closes it: messages opened in it that are still held keep what they hold in memory, but
//   can no longer be saved (MAPI_E_CALL_FAILED). Closing null does nothing.
// - OpenIMsgOnIStg opens the message kept in a storage, or a new empty message when the
//   storage holds none. The message has properties, named properties, recipients and
//   attachments (embedded messages and storages included) as a message of the store has;
//   SaveChanges writes it into the storage and commits the storage (not with
//   IMSG_NO_ISTG_COMMIT). A storage opened read-only gives a message that reads and cannot
//   be saved (MAPI_E_NO_ACCESS). The allocation functions given must be MAPI's own (the
//   message hands out memory of MAPIAllocateBuffer); lpMapiSup is not used. The release
//   callback, when given, is called with the caller's data and the message once the message
//   has been released for the last time.
// - Layout in the storage: the stream "__properties_version1.0" holds the whole message
//   (properties, recipients and attachments) in the store's own message encoding, and the
//   stream "__nameid_version1.0" its named properties: a count, then for each its id, the
//   property set GUID, the kind, the number and the name (UTF-16LE with its length), all
//   numbers 32-bit little-endian. Damaged content gives MAPI_E_CORRUPT_DATA.
#pragma once

#include "com/imalloc.h"
#include "mapi/mapialloc.h"
#include "mapi/mapidefs.h"
#include "mapi/storage.h"

struct _MSGSESS;
typedef _MSGSESS* LPMSGSESS;
typedef void(MSGCALLRELEASE)(ULONG ulCallerData, LPMESSAGE lpMessage);

#define IMSG_NO_ISTG_COMMIT ((ULONG)0x00000001)

ORV_PLATFORM_API LPMALLOC MAPIGetDefaultMalloc();
ORV_PLATFORM_API SCODE OpenIMsgSession(LPMALLOC lpMalloc, ULONG ulFlags, LPMSGSESS* lppMsgSess);
ORV_PLATFORM_API void CloseIMsgSession(LPMSGSESS lpMsgSess);
// Whether two messages of this system hold the same content: properties, recipients and
// attachments with their embedded messages, the creation and last-modification times that a
// save stamps left out at every level (as are the attachment numbers and counters that only
// number parts). FALSE when either is no message of this system.
namespace orv::mapi {
ORV_PLATFORM_API BOOL SameMessageContent(IMessage* first, IMessage* second);
}  // namespace orv::mapi

ORV_PLATFORM_API SCODE OpenIMsgOnIStg(LPMSGSESS lpMsgSess, LPALLOCATEBUFFER lpAllocateBuffer,
                                      LPALLOCATEMORE lpAllocateMore, LPFREEBUFFER lpFreeBuffer, LPMALLOC lpMalloc,
                                      LPVOID lpMapiSup, LPSTORAGE lpStg, MSGCALLRELEASE* lpfMsgCallRelease,
                                      ULONG ulCallerData, ULONG ulFlags, LPMESSAGE* lppMsg);
