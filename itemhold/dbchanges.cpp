// Database changes and per-item loads: rows named by key, items named by EntryID, the change
// lists of the object and the deletes of Outlook items.
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/primkeyarray.h"

namespace itemhold {

// Not built yet.
STDMETHODIMP CItemhold::LoadPerItem(IDispatch*, VARIANT*, VARIANT_BOOL) { return E_NOTIMPL; }
STDMETHODIMP CItemhold::GetChanges(VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
STDMETHODIMP CItemhold::BlockChangesLog() { return E_NOTIMPL; }
STDMETHODIMP CItemhold::LoadDBChanges(IDispatch*, BSTR*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
void CItemhold::DeleteOutlookItems(CDispatchArray&, int* cancelled) {
    if (cancelled) *cancelled = 0;
}

}  // namespace itemhold
