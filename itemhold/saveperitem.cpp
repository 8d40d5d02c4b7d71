// SavePerItem: the named items stored, the rows of deleted items deleted.
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/primkeyarray.h"

namespace itemhold {

// Not built yet.
STDMETHODIMP CItemhold::SavePerItem(IDispatch*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT CItemhold::CollectDeletedKeys(const CStringArray&, const VARIANT&, CPrimKeyCacheArray&) { return E_NOTIMPL; }
HRESULT CItemhold::GetDeletedItemKey(const CString&, const VARIANT&, CPrimKeyCache&) { return E_NOTIMPL; }
HRESULT CItemhold::DeleteItemRecord(const CPrimKeyCache&, BOOL& deleted) {
    deleted = FALSE;
    return E_NOTIMPL;
}
HRESULT CItemhold::CheckReinsertedMeeting(const CString&, const CString&, const CString&) { return S_OK; }

}  // namespace itemhold
