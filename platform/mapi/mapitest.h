// Test support for the emulated store: create, fill and inspect profiles without going
// through a logon, and name stores and folders the way tests need them.
//
// - CreateFileProfile makes (or opens) the profile file $ORVANTIS_HOME/profiles/<name>.store
//   with its default mailbox store; CreateMemoryProfile a private in-memory profile of this
//   process under that name (a logon by that name finds it; DropMemoryProfile forgets it).
// - AddStore adds a further store (mailbox or public) to a profile; its support mask is as
//   given (set STORE_PUBLIC_FOLDERS / STORE_UNCOMPRESSED_RTF to model such stores). The
//   store object keeps the mask as PR_STORE_SUPPORT_MASK (SetProps and SaveChanges on the
//   store change it); its folders and messages answer the same value.
// - SetLongTermIdColumn decides whether the contents and hierarchy tables of a store supply
//   PR_LONGTERM_ENTRYID_FROM_TABLE (the default) or answer it error-typed (MAPI_E_NOT_FOUND),
//   as a provider without long-term ids does; tables of stores opened afterwards follow it.
// - Logon opens a session on a named profile (MAPIInitialize must have been called).
// - OpenDefaultStore / OpenStandardFolder open the default store and its standard folders
//   by role; FolderEntryId gives a folder's entry id.
// - MessageSnapshot reads everything of a message (properties, recipients, attachments,
//   embedded messages) in the store's own encoding, so two processes can compare items
//   byte for byte (SnapshotBytes).
// - StartBufferCount / LiveBufferCount count the MAPI memory blocks still held.
// - SetDefaultProfileName overrides the default profile name of this process (otherwise
//   the environment variable ORVANTIS_MAPI_PROFILE, else "Default").
// All functions answer an HRESULT (or an empty result) instead of throwing.
#pragma once

#include <string>
#include <vector>

#include "mapi/mapix.h"

namespace orv::mapi::test {

enum class Folder { Root, IpmSubtree, Inbox, Outbox, SentItems, DeletedItems, Calendar, Contacts, Tasks, Notes, Journal,
                    Drafts };

ORV_PLATFORM_API HRESULT CreateFileProfile(const std::string& name);
ORV_PLATFORM_API HRESULT CreateMemoryProfile(const std::string& name);
ORV_PLATFORM_API void DropMemoryProfile(const std::string& name);
ORV_PLATFORM_API std::string ProfileFilePath(const std::string& name);
// Adds a store; gives its entry id.
ORV_PLATFORM_API HRESULT AddStore(const std::string& profile, const std::wstring& name, ULONG supportMask,
                                  bool publicStore, std::vector<BYTE>* storeEntryId);
ORV_PLATFORM_API HRESULT SetLongTermIdColumn(const std::string& profile, const std::vector<BYTE>& storeEntryId,
                                             bool supplied);
ORV_PLATFORM_API HRESULT Logon(const std::string& profile, IMAPISession** session);
ORV_PLATFORM_API HRESULT OpenDefaultStore(IMAPISession* session, IMsgStore** store);
ORV_PLATFORM_API HRESULT OpenStandardFolder(IMsgStore* store, Folder folder, IMAPIFolder** out);
ORV_PLATFORM_API std::vector<BYTE> EntryIdOf(IMAPIProp* object);
ORV_PLATFORM_API std::vector<BYTE> SnapshotBytes(IMessage* message);
ORV_PLATFORM_API void SetDefaultProfileName(const std::string& name);
// Counting of MAPI memory: from StartBufferCount on (which starts at 0), LiveBufferCount tells
// how many of the blocks allocated since (MAPIAllocateBuffer and MAPIAllocateMore) are not
// freed yet; StopBufferCount ends the counting of new blocks.
ORV_PLATFORM_API void StartBufferCount();
ORV_PLATFORM_API long LiveBufferCount();
ORV_PLATFORM_API void StopBufferCount();

// How contents tables of this process tell their advise sinks of a burst of changes: row by
// row (TABLE_ROW_ADDED / _DELETED / _MODIFIED, the default), or as one TABLE_CHANGED or one
// TABLE_RELOAD notification without rows, as a provider does when it cannot name the rows.
enum class TableBurst { Rows, Changed, Reload };
ORV_PLATFORM_API void SetTableBurstReport(TableBurst report);
ORV_PLATFORM_API TableBurst GetTableBurstReport();

}  // namespace orv::mapi::test
