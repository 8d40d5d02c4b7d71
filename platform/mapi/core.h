// The store engine behind the MAPI interfaces (internal to the platform library and its
// tests): property values as the store keeps them, message trees, the profile database
// and its change journal, and the notification hub.
//
// Storage: one SQLite database per profile (a file in WAL mode, or a private in-memory
// database). Table `objects` holds stores, folders and messages; a message's whole tree
// (properties, recipients, attachments, embedded messages) is one encoded value saved in
// one transaction, so a save is all or nothing. Beside it a message row keeps its head: the
// message's own small properties and what tables compute from the tree, so that tables read
// no recipients, attachments or large values (rows without a head, from older files or
// damaged, are read from their whole tree). Each object has a version that every save
// increases (conflict detection). Table `named` maps (store, property set, name or
// number) to property ids from 0x8000. Table `changes` is the journal of every change;
// the hub of each process polls it (and is woken at once by saves of its own process) and
// hands each new entry to the subscribers on its own thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/sqlitedb.h"
#include "mapi/mapidefs.h"

namespace orv::mapi::core {

// A property as the store keeps it: the full tag and an encoded value (little-endian
// fixed-size values; PT_STRING8 raw bytes; PT_UNICODE 32-bit code units; PT_BINARY raw
// bytes; multi-valued: a 32-bit count, then each value, variable ones with a 32-bit length).
struct Prop {
    ULONG tag = 0;
    std::vector<BYTE> data;
    bool operator==(const Prop&) const = default;
};
using PropMap = std::map<ULONG, Prop>;  // by property id

// True for the property types the store keeps.
bool IsStorableType(ULONG type);
// SPropValue -> Prop. MAPI_E_INVALID_PARAMETER for a null pointer with a non-zero count,
// MAPI_E_INVALID_TYPE for a type the store does not keep.
HRESULT EncodeProp(const SPropValue& value, Prop& out);
// Prop -> SPropValue, its parts allocated with MAPIAllocateMore on `root`. `wantType` is
// the requested type (PT_UNSPECIFIED: the stored type); PT_STRING8 and PT_UNICODE convert
// into each other (also multi-valued). Any other difference gives MAPI_E_NOT_FOUND.
// `space` (optional) is room the caller has inside `root`'s block: parts that fit go there
// instead of into blocks of their own.
struct DecodeSpace {
    BYTE* next;   // 8-byte aligned
    size_t left;
};
HRESULT DecodeProp(const Prop& prop, ULONG wantType, void* root, SPropValue& out, DecodeSpace* space = nullptr);
// Convenience constructors and readers.
Prop MakeLong(ULONG tag, LONG v);
Prop MakeBool(ULONG tag, bool v);
Prop MakeBinary(ULONG tag, const std::vector<BYTE>& v);
Prop MakeTime(ULONG tag, ULONGLONG filetime);
Prop MakeWString(ULONG tag, const std::wstring& v);
std::optional<LONG> ReadLong(const PropMap& m, ULONG id);
std::optional<std::wstring> ReadString(const PropMap& m, ULONG id);

// A message and everything it holds.
struct MessageData;
struct AttachData {
    ULONG num = 0;
    PropMap props;
    std::vector<MessageData> embedded;  // 0 or 1 embedded message
};
struct RecipData {
    ULONG rowid = 0;
    PropMap props;
};
struct MessageData {
    PropMap props;
    std::vector<RecipData> recips;
    ULONG nextRowId = 0;
    std::map<ULONG, AttachData> attachs;
    ULONG nextAttachNum = 0;
};
std::vector<BYTE> EncodeMessage(const MessageData& m);
// The same bytes into `out`, whose room is used again (a writer that keeps one buffer for its
// saves allocates nothing once it is large enough).
void EncodeMessageInto(const MessageData& m, std::vector<BYTE>& out);
bool DecodeMessage(const std::vector<BYTE>& bytes, MessageData& out);
std::vector<BYTE> EncodePropMap(const PropMap& m);
bool DecodePropMap(const std::vector<BYTE>& bytes, PropMap& out);
// The size of EncodeMessage(m) without encoding it.
size_t EncodedMessageSize(const MessageData& m);

// A set of property ids (all of them, or those listed).
struct PropIdSet {
    bool all = true;
    std::vector<ULONG> ids;  // sorted
    bool Has(ULONG id) const;
    void Add(ULONG id);
    bool Covers(const PropIdSet& other) const;
};
// The head of a message (see above): whether it has attachments, the size of its encoded
// tree, and its properties whose values are small; the larger ones are only named.
std::vector<BYTE> EncodeMessageHead(const MessageData& m, size_t encodedSize);
void EncodeMessageHeadInto(const MessageData& m, size_t encodedSize, std::vector<BYTE>& out);
struct MessageHead {
    bool hasAttach = false;
    ULONG size = 0;
    PropMap props;              // the wanted properties the head holds
    bool incomplete = false;    // a wanted property is only in the whole tree
};
// Reads the wanted properties of a head; false when it is damaged. The properties `out`
// held before are replaced (their room is used again for values of the same ids).
bool DecodeMessageHead(const BYTE* bytes, size_t size, const PropIdSet& want, MessageHead& out);

enum ObjKind : int { kStore = 1, kFolder = 2, kMessage = 3 };
enum ChangeEvent : int { kCreated = 1, kModified = 2, kDeleted = 3, kMoved = 4 };

struct ObjectRow {
    std::int64_t id = 0;
    std::int64_t store = 0;
    std::int64_t parent = 0;
    int kind = 0;
    bool assoc = false;
    std::int64_t version = 0;
    std::vector<BYTE> data;
};

// A message row as tables read it: the row without its tree, and the head (null when the
// row has none; then `data` holds the tree, where the reading gives it).
struct HeadRow {
    ObjectRow row;
    const BYTE* head = nullptr;
    size_t headSize = 0;
};

struct Change {
    std::int64_t seq = 0;
    std::int64_t store = 0;
    std::int64_t obj = 0;
    std::int64_t parent = 0;
    int kind = 0;
    bool assoc = false;
    int event = 0;
    std::int64_t oldParent = 0;
};

struct StoreInfo {
    std::int64_t id = 0;
    GUID guid{};
    std::wstring name;
    bool isDefault = false;
    // The store's tables supply PR_LONGTERM_ENTRYID_FROM_TABLE (otherwise the column comes
    // back error-typed, as from a provider that does not know it).
    bool longTermIds = true;
};

// Standard folders of a mailbox store, by role.
enum FolderRole : int {
    kRoleRoot = 1, kRoleIpmSubtree, kRoleInbox, kRoleOutbox, kRoleSentItems, kRoleDeletedItems,
    kRoleCalendar, kRoleContacts, kRoleTasks, kRoleNotes, kRoleJournal, kRoleDrafts
};

class Profile;

// Subscription of the hub: the filter picks changes; the callback runs on the hub thread.
struct Subscription {
    std::int64_t store = 0;
    std::int64_t fromSeq = 0;
    std::function<void(const Change&)> callback;
};

// Thrown by Profile operations for database failures; carries the MAPI status.
struct StoreError {
    HRESULT hr;
    std::string what;
};

class Profile : public std::enable_shared_from_this<Profile> {
public:
    // Opens (creating when `create`) the profile database at `path`, or an in-memory one
    // when `path` is empty. Throws StoreError.
    static std::shared_ptr<Profile> Open(const std::string& name, const std::string& path, bool create);
    ~Profile();

    const std::string& Name() const { return m_name; }
    const std::string& Path() const { return m_path; }

    // Stores.
    std::vector<StoreInfo> Stores();
    std::optional<StoreInfo> StoreById(std::int64_t id);
    std::optional<StoreInfo> StoreByGuid(const GUID& guid);
    // The store of `guid` as StoreByGuid last read it in this process, without reading the
    // file; nullopt when it was not read yet (ask StoreByGuid then).
    std::optional<StoreInfo> KnownStore(const GUID& guid);
    // Creates a store with the standard folders; the first store becomes the default.
    StoreInfo CreateStore(const std::wstring& name, ULONG supportMask, bool publicStore);
    std::int64_t FolderByRole(std::int64_t store, int role);
    // Whether the store's tables supply PR_LONGTERM_ENTRYID_FROM_TABLE (stores opened later
    // in this process see the change; other processes when they open the profile again).
    // False when there is no such store.
    bool SetLongTermIds(std::int64_t store, bool supplied);

    // Objects.
    std::optional<ObjectRow> Load(std::int64_t id);
    std::vector<ObjectRow> Children(std::int64_t parent, int kind);
    std::int64_t CountChildren(std::int64_t parent, int kind, std::optional<bool> assoc);
    // Inserts an object; returns its id (version 1).
    std::int64_t Insert(std::int64_t store, std::int64_t parent, int kind, bool assoc, const std::vector<BYTE>& data,
                        int role = 0);
    // Saves new data when the version is still `expected` (or always with force). Returns
    // the new version, or MAPI_E_OBJECT_CHANGED / MAPI_E_OBJECT_DELETED as StoreError.
    std::int64_t Update(std::int64_t id, std::int64_t expected, bool force, const std::vector<BYTE>& data);
    // Messages: the tree and its head written in one statement each. A new message's folder
    // must exist (MAPI_E_OBJECT_DELETED).
    std::int64_t InsertMessage(std::int64_t store, std::int64_t parent, bool assoc, const MessageData& m);
    std::int64_t UpdateMessage(std::int64_t id, std::int64_t expected, bool force, const MessageData& m);
    bool Exists(std::int64_t id);
    // The messages of a folder (normal or associated) by id, as tables read them (without
    // their trees: `data` stays empty, `store` 0); the callback sees memory of the database
    // that lives until it returns. With `limit` only the first `limit` of them; with `afterId`
    // only those of higher ids (a page of the folder after the last row of the page before).
    void ForEachMessageHead(std::int64_t folder, bool assoc, const std::function<void(const HeadRow&)>& fn,
                            std::optional<std::size_t> limit = std::nullopt, std::int64_t afterId = 0);
    // One message as tables read it; false when there is no such object.
    bool LoadMessageHead(std::int64_t id, const std::function<void(const HeadRow&)>& fn);
    // Journal entries of the store after `seq`, in order; false when the journal no longer
    // reaches back to it (older entries were dropped).
    bool ChangesSince(std::int64_t store, std::int64_t seq, std::vector<Change>& out);
    // Deletes an object and everything below it; false when it did not exist.
    bool Delete(std::int64_t id);
    bool Move(std::int64_t id, std::int64_t newParent);

    // Named properties of a store.
    // Returns the id (0x8000..0xFFFE) of the name, creating it when asked; 0 when unknown.
    ULONG IdFromName(std::int64_t store, const GUID& guid, ULONG kind, LONG number, std::wstring_view name,
                     bool create);
    bool NameFromId(std::int64_t store, ULONG id, GUID& guid, ULONG& kind, LONG& number, std::wstring& name);
    std::vector<ULONG> NamedIds(std::int64_t store);

    // Entry ids.
    std::vector<BYTE> EntryId(const GUID& storeGuid, int kind, std::int64_t id) const;
    // Parses an entry id of this system: MAPI_E_INVALID_ENTRYID for a malformed one.
    static HRESULT ParseEntryId(const BYTE* bytes, ULONG cb, GUID& storeGuid, int& kind, std::int64_t& id);

    // Notifications.
    std::uint64_t Subscribe(std::shared_ptr<Subscription> sub);
    void Unsubscribe(std::uint64_t id);
    std::int64_t LastSeq();
    // Returns once the subscribers have been handed every journal entry written so far (the
    // hub is woken for them); at once on a hub thread, where waiting would wait for itself,
    // and when nobody subscribes. A subscriber that takes long makes it wait as long.
    void AwaitDelivery();
    // Local change counter: grows with every change this process has seen.
    std::uint64_t ChangeCounter() const { return m_counter; }

    // Runs `fn` in one write transaction (BEGIN IMMEDIATE ... COMMIT).
    void Transaction(const std::function<void()>& fn);
    // Runs `fn`, which only reads, in one read transaction (inside a transaction already
    // open: in that one), so that its reads see one state of the file and start it once.
    void ReadTransaction(const std::function<void()>& fn);

private:
    Profile() = default;
    void Exec(const char* sql);
    void Run(const char* sql);
    void ConvertObjects();
    bool Counted(const char* table);
    void KeepHighestId(std::int64_t id);
    std::int64_t InsertRow(std::int64_t store, std::int64_t parent, int kind, bool assoc, const std::vector<BYTE>& data,
                           const std::vector<BYTE>* head, int role, bool parentMustExist);
    std::int64_t UpdateRow(std::int64_t id, std::int64_t expected, bool force, const std::vector<BYTE>& data,
                           const std::vector<BYTE>* head);
    void Journal(std::int64_t store, std::int64_t obj, std::int64_t parent, int kind, bool assoc, int event,
                 std::int64_t oldParent);
    void WakeHub();

    std::string m_name;
    std::string m_path;
    sqlite3* m_db = nullptr;
    std::recursive_mutex m_dbLock;
    // The statements kept for the next use, by their text (a string that lives as long as the
    // profile). Used under the database lock.
    sqlite::StatementCache m_stmts;
    // Named property ids known to be committed (store, guid, kind, number or name); a name's
    // id never changes once given, so the look-ups of a run ask the file once per name. A
    // look-up compares against a view of the name and builds no key. Guarded by m_dbLock.
    struct NamedKey {
        std::int64_t store = 0;
        GUID guid{};
        ULONG kind = 0;
        LONG number = 0;    // MNID_ID only (else 0)
        std::wstring name;  // MNID_STRING only (else empty)
    };
    struct NamedKeyView {
        std::int64_t store;
        const GUID* guid;
        ULONG kind;
        LONG number;
        std::wstring_view name;
    };
    static NamedKeyView ViewOf(const NamedKey& k) { return {k.store, &k.guid, k.kind, k.number, k.name}; }
    struct NamedKeyHash {
        using is_transparent = void;
        static size_t Hash(const NamedKeyView& k);
        size_t operator()(const NamedKey& k) const { return Hash(ViewOf(k)); }
        size_t operator()(const NamedKeyView& k) const { return Hash(k); }
    };
    struct NamedKeyEqual {
        using is_transparent = void;
        static bool Equal(const NamedKeyView& a, const NamedKeyView& b);
        bool operator()(const NamedKey& a, const NamedKey& b) const { return Equal(ViewOf(a), ViewOf(b)); }
        bool operator()(const NamedKey& a, const NamedKeyView& b) const { return Equal(ViewOf(a), b); }
        bool operator()(const NamedKeyView& a, const NamedKey& b) const { return Equal(a, ViewOf(b)); }
    };
    std::unordered_map<NamedKey, ULONG, NamedKeyHash, NamedKeyEqual> m_namedIds;
    std::map<std::pair<std::int64_t, ULONG>, std::tuple<GUID, ULONG, LONG, std::wstring>> m_namedNames;  // the reverse
    // Stores read by guid (KnownStore). Rows of the stores table are only ever added, and
    // changed only by SetLongTermIds, which empties this. Guarded by m_dbLock.
    std::vector<StoreInfo> m_knownStores;
    int m_txDepth = 0;
    bool m_wrote = false;
    // The encoded tree and head of the message being saved, kept from save to save (under the
    // database lock), so that a run of saves does not give its buffers back to the heap and
    // take them again each time. Room beyond 256 KiB is given back after the save.
    std::vector<BYTE> m_saveData;
    std::vector<BYTE> m_saveHead;
    // `m` encoded into the two buffers (under the database lock); their excess room is given
    // back when the returned object ends, after the save.
    struct SaveBuffers {
        Profile& p;
        ~SaveBuffers();
    };
    SaveBuffers EncodeForSave(const MessageData& m);

    struct Hub {
        std::mutex lock;
        std::condition_variable wake;
        std::thread thread;
        bool stop = false;
        bool kick = false;
        std::uint64_t nextSub = 1;
        std::map<std::uint64_t, std::shared_ptr<Subscription>> subs;
        std::int64_t seq = -1;
        // Entries up to this one have been handed to every subscriber (AwaitDelivery).
        std::int64_t delivered = -1;
        std::condition_variable deliveredWake;
    };
    static void HubLoop(std::shared_ptr<Hub> hub, std::weak_ptr<Profile> weak);
    std::shared_ptr<Hub> m_hub = std::make_shared<Hub>();
    std::atomic<std::uint64_t> m_counter{0};
};

// Profiles of this process: the registry of open profiles by name.
// The file of a named profile is <home>/profiles/<name>.store, <home> being ORVANTIS_HOME or its
// default (orv::OrvantisHome). A name must be
// 1..128 characters without '/', '\\', NUL, and not "." or "..".
bool IsValidProfileName(const std::string& name);
std::string ProfilePath(const std::string& name);
std::string DefaultProfileName();
// Opens the profile (shared with other users in this process). MAPI_E_LOGON_FAILED when a
// profile that must exist does not.
HRESULT OpenProfile(const std::string& name, bool create, std::shared_ptr<Profile>& out);
// Memory profiles (tests): created and dropped explicitly.
std::shared_ptr<Profile> CreateMemoryProfile(const std::string& name);
void DropMemoryProfile(const std::string& name);
// AwaitDelivery on every profile open in this process.
void AwaitDeliveryOfAllProfiles();
// Ensures the profile has a default store; returns it.
StoreInfo EnsureDefaultStore(Profile& p);

ULONGLONG NowFileTime();

}  // namespace orv::mapi::core
