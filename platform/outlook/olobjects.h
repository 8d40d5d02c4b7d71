// Internal: the object model's objects and the store helpers they share.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "outlook/olbase.h"
#include "outlook/olfields.h"

namespace orv::outlook {

using Bytes = std::vector<BYTE>;

// ---- store helpers ----------------------------------------------------------------------
// Opens an entry of the profile (MAPI_BEST_ACCESS | MAPI_MODIFY); the failure with its text.
HRESULT OpenEntry(const AppRef& app, const Bytes& eid, IUnknown** out, ULONG* type = nullptr);
HRESULT OpenFolder(const AppRef& app, const Bytes& eid, IMAPIFolder** out);
HRESULT OpenStoreOf(const AppRef& app, const Bytes& storeEid, IMsgStore** out);
// S_OK when the store opens (a store once opened is known to the application from then on:
// stores are never taken out of a profile); the failure of OpenStoreOf otherwise.
HRESULT CheckStore(const AppRef& app, const Bytes& storeEid);
// The stores of the profile: entry id and display name, in the stores table's order.
struct StoreEntry {
    Bytes eid;
    std::wstring name;
};
HRESULT ListStores(const AppRef& app, std::vector<StoreEntry>& out);
std::optional<std::wstring> GetText(IMAPIProp* p, ULONG tag);
std::optional<LONG> GetLong(IMAPIProp* p, ULONG tag);
Bytes GetBinary(IMAPIProp* p, ULONG tag);
HRESULT SetText(IMAPIProp* p, ULONG tag, const std::wstring& v);
HRESULT SetLong(IMAPIProp* p, ULONG tag, LONG v);
// Deletes one property of `p`: the store's answer (no failure text of its own).
HRESULT DeleteProp(IMAPIProp* p, ULONG tag);
// The tag of a named property of `p` with the given type (0 when unknown and not created).
ULONG NamedTag(IMAPIProp* p, const GUID& set, LONG lid, const wchar_t* name, ULONG type, bool create);
// The tag of a field of the mapping table on `p`.
ULONG FieldTag(IMAPIProp* p, const FieldDef& f, bool create);
// A property as the object model shows it (vt), and a VARIANT written into a property; the
// flags (FieldFlags) of the field and `moreFlags` apply (kUtcDate: dates in UTC).
HRESULT PropToVariant(const SPropValue* v, const FieldDef* f, VARTYPE vt, VARIANT* out, unsigned moreFlags = 0);
HRESULT VariantToProp(IMAPIProp* p, ULONG tag, const VARIANT& value, unsigned flags);
// The default value of a field that is not set.
HRESULT EmptyValue(VARTYPE vt, unsigned flags, VARIANT* out);

// The bit of an item type (olfields.h), and the folder's default item type of a container class.
unsigned ItemBit(LONG itemType);
LONG ItemTypeOfContainerClass(const std::wstring& cls);
const wchar_t* ContainerClassOf(LONG itemType);
// The standard folder of a store for an OlDefaultFolders value.
HRESULT DefaultFolderEid(const AppRef& app, IMsgStore* store, LONG folderType, Bytes& out);

// ---- object construction -----------------------------------------------------------------
// The application object as a result (Application, Parent); a failure once it has ended.
HRESULT AppOf(const AppRef& app, VARIANT* r);
IDispatch* NewNamespace(const AppRef& app);
IDispatch* NewFolder(const AppRef& app, const Bytes& eid);
IDispatch* NewFolders(const AppRef& app, const Bytes& parentEid);  // empty: the stores' top folders
IDispatch* NewItems(const AppRef& app, const Bytes& folderEid, const std::wstring& filter);
// Opens the item of an entry id; an error with its text when it cannot (deleted, no message).
HRESULT OpenItem(const AppRef& app, const Bytes& eid, IDispatch** out);
// A new item of a folder (unsaved) of an item type and message class; in a folder open already.
HRESULT CreateItem(const AppRef& app, const Bytes& folderEid, LONG itemType, const std::wstring& messageClass,
                   IDispatch** out);
HRESULT CreateItem(const AppRef& app, IMAPIFolder* folder, LONG itemType, const std::wstring& messageClass,
                   IDispatch** out);
// Releases the object it holds (if any) when it goes out of scope.
struct Releaser {
    IUnknown* p;
    ~Releaser() {
        if (p) p->Release();
    }
};
IDispatch* NewRecipient(const AppRef& app, const std::wstring& name);  // not bound to an item
// An inspector on an item, and opening one (the application's Inspectors then hold the item).
IDispatch* NewInspector(const AppRef& app, IDispatch* item);
void ShowInInspector(const AppRef& app, IDispatch* item);
// The name of a free-standing recipient; false for another object.
bool RecipientText(IDispatch* recipient, std::wstring& name, std::wstring& address);
// The entry id of a folder object of this model (empty for another object).
Bytes FolderEidOf(IDispatch* folder);
// The entry id of an item object of this model (empty for another object or an unsaved item).
Bytes ItemEidOf(IDispatch* item);

// A list of objects (selection, inspectors) with Count and Item (references of its own).
IDispatch* NewList(const AppRef& app, std::vector<IDispatch*> items, const IID& iid, LONG cls);

// ---- explorers (olexplorer.cpp) -------------------------------------------------------------
// The Explorers collection of an application (made once, held by the application object).
IDispatch* NewExplorers(const AppRef& app);
// A new explorer on a folder (null: the Inbox), added to the collection (NewExplorer fired).
HRESULT AddExplorer(const AppRef& app, IDispatch* folder, IDispatch** out);
// Opens and activates the first explorer unless one was ever opened.
void EnsureFirstExplorer(const AppRef& app);
// The active explorer (AddRef'ed), null when none is open.
IDispatch* ActiveExplorerOf(const AppRef& app);
// Closes every explorer, the last opened first (Close fired on each).
void CloseExplorers(const AppRef& app);
// Lets the explorers and the collection go without events (the application ends).
void DropExplorers(const AppRef& app);

// ---- filters (olfilter.cpp) ---------------------------------------------------------------
// A restriction built from a filter text, owning its parts.
struct Restriction;
struct RestrictionDeleter {
    void operator()(Restriction* r) const;
};
using RestrictionPtr = std::unique_ptr<Restriction, RestrictionDeleter>;
// Parses a filter ("[Subject] = 'x' AND [Importance] > 1") for items of `itemBit` in the
// folder `p` (its named properties); the failure's text when it does not parse.
HRESULT ParseFilter(const std::wstring& text, unsigned itemBit, IMAPIProp* p, RestrictionPtr& out);
SRestriction* RootOf(Restriction* r);

}  // namespace orv::outlook
