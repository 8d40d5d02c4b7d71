// SavePerItem: the named items stored, the rows of deleted items deleted.
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/primkeyarray.h"

namespace itemhold {

// Not built yet.
STDMETHODIMP CItemhold::SavePerItem(IDispatch*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT CItemhold::CollectDeletedKeys(const CStringArray&, const VARIANT&, CStringArray&) { return E_NOTIMPL; }
HRESULT CItemhold::GetDeletedItemKey(const CString&, const VARIANT&, CString&) { return E_NOTIMPL; }
HRESULT CItemhold::DeleteItemRecord(const CString&, BOOL& deleted) {
    deleted = FALSE;
    return E_NOTIMPL;
}

}  // namespace itemhold
