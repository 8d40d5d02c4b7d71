// The store's COM objects as the engine builds them (internal): context of a store,
// construction of stores, folders, messages and tables, and the computed properties that
// objects and table rows share.
#pragma once

#include <functional>
#include <memory>

#include "mapi/addrbook.h"
#include "mapi/core.h"
#include "mapi/mapidefs.h"

namespace orv::mapi::core {

struct StoreCtx {
    std::shared_ptr<Profile> profile;
    StoreInfo info;
    std::vector<BYTE> EntryId(int kind, std::int64_t id) const { return profile->EntryId(info.guid, kind, id); }
};
using StoreRef = std::shared_ptr<const StoreCtx>;

// Opens the store object.
IMsgStore* NewMsgStore(StoreRef store);
// Opens an object of the store by kind and id; the interface is checked against the kind
// (null: the object's own interface). MAPI_E_NOT_FOUND when it does not exist.
HRESULT OpenObject(const StoreRef& store, int kind, std::int64_t id, LPCIID iid, ULONG flags, ULONG* objType,
                   LPUNKNOWN* out);
// Opens an entry id of the profile (any store of it).
HRESULT OpenEntryOfProfile(const std::shared_ptr<Profile>& profile, ULONG cb, LPENTRYID eid, LPCIID iid, ULONG flags,
                           ULONG* objType, LPUNKNOWN* out);

// A row of a table before column selection.
struct TableRow {
    std::int64_t id = 0;  // the object of the row (rows of a RowSource)
    std::vector<BYTE> instanceKey;
    std::int64_t version = 0;
    PropMap props;
};
using RowLoader = std::function<std::vector<TableRow>()>;
// Which changes of the journal concern a table (null: the table never changes). Before a
// table with a filter counts, seeks or returns rows, it applies the entries its filter picks
// that are newer than its rows (a table of a RowSource reads those rows again, any other
// table all of them; the cursor stays on its row), and its advise sinks hear of the rows
// that changed, a burst of changes in one notification.
using ChangeFilter = std::function<bool(const Change&)>;
IMAPITable* NewTable(std::shared_ptr<Profile> profile, std::int64_t storeId, RowLoader loader, ChangeFilter filter,
                     std::vector<ULONG> defaultColumns);
// Rows that a table reads once and then follows one at a time (contents tables): the table
// reads only the properties it needs (columns, restriction, sort order), and after a change
// only the rows of the objects that the journal entries its filter picks name; the table's
// sinks hear of those rows. Until something needs all rows at once, the table counts them
// and reads them forward page by page (each page as the store is then).
struct RowSource {
    virtual ~RowSource() = default;
    // All rows in the order of their ids (throws StoreError).
    virtual std::vector<TableRow> LoadAll(const PropIdSet& want) = 0;
    // The row of object `id` as it is now; false when the object is no row of the table.
    virtual bool LoadOne(std::int64_t id, const PropIdSet& want, TableRow& out) = 0;
    // Sources that can answer without reading every row (throw StoreError): the number of
    // rows, and a page of rows: the first `n` rows of ids above `afterId` (0: from the first
    // row) in the order of their ids. False: the table reads all rows.
    virtual bool CountRows(std::size_t& /*count*/) { return false; }
    virtual bool LoadPage(const PropIdSet& /*want*/, std::int64_t /*afterId*/, std::size_t /*n*/,
                          std::vector<TableRow>& /*out*/) {
        return false;
    }
};
IMAPITable* NewTable(std::shared_ptr<Profile> profile, std::int64_t storeId, std::shared_ptr<RowSource> source,
                     ChangeFilter filter, std::vector<ULONG> defaultColumns);

// Computed properties of a saved message and of a folder (table rows and objects).
// `want` (null: all) names the properties wanted of a message.
void AddMessageComputed(const StoreCtx& store, const ObjectRow& row, bool hasAttach, size_t size, PropMap& props,
                        const PropIdSet* want = nullptr);
std::vector<BYTE> InstanceKeyOf(std::int64_t id);
// `want` (null: all) names the properties wanted of a folder (its counts read its rows).
void AddFolderComputed(const StoreCtx& store, const ObjectRow& row, PropMap& props, const PropIdSet* want = nullptr);

// Restrictions and comparisons, shared by tables and FindRow.
bool MatchRestriction(const SRestriction* res, const PropMap& props, HRESULT& error);
int CompareProps(const Prop& a, const Prop& b);

// An SPropValue array (MAPIAllocateBuffer) of the given tags from a map; missing ones as
// PT_ERROR/MAPI_E_NOT_FOUND. Returns MAPI_W_ERRORS_RETURNED when some are missing.
HRESULT BuildPropArray(const PropMap& props, const std::vector<ULONG>& tags, ULONG flags, ULONG* count,
                       LPSPropValue* out);
HRESULT BuildPropArray(const PropMap& props, const ULONG* tags, size_t tagCount, ULONG flags, ULONG* count,
                       LPSPropValue* out);
// The same for one tag, the value and its parts in one block (a one-property read).
HRESULT OneStoredProp(const PropMap& props, ULONG tag, ULONG* count, LPSPropValue* out);

// Where a message that is no item of a folder keeps itself when it is saved: an attachment
// (an embedded message) or a storage. The message holds its owner while it lives.
struct MessageOwner {
    virtual void HoldOwner() = 0;
    virtual void ReleaseOwner() = 0;
    virtual HRESULT SaveMessage(const MessageData& data) = 0;

protected:
    ~MessageOwner() = default;
};
// A message object kept by an owner (one reference); its named properties are those of
// `store`.
IMessage* NewOwnedMessage(StoreRef store, MessageOwner* owner, MessageData data, bool writable);

// The platform's own address book (mapi/addrbook.h), one reference.
IAddrBook* NewAddressBook();

// Holds a reference to a COM object (for a lambda); the last holder releases it.
template <class T>
std::shared_ptr<T> Keep(T* obj) {
    obj->AddRef();
    return std::shared_ptr<T>(obj, [](T* o) { o->Release(); });
}

// Error texts kept for GetLastError.
HRESULT MakeMapiError(HRESULT hr, const std::wstring& text, ULONG flags, LPMAPIERROR* out);

}  // namespace orv::mapi::core

namespace orv::mapi::core {
// The data of a message object of this store (false for any other object).
bool MessageDataOf(IMessage* message, MessageData& out);
// Process-wide override of the default profile name (empty: none).
void SetDefaultProfileOverride(const std::string& name);
}  // namespace orv::mapi::core
