// Load and Save: the run driver over all or the selected items, the Outlook-filter set, the
// yes/no question and the folder's MAPI preparation at Connect.
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/primkeyarray.h"

namespace itemhold {

// Not built yet.
STDMETHODIMP CItemhold::Load(IDispatch*, VARIANT_BOOL, VARIANT_BOOL) { return E_NOTIMPL; }
STDMETHODIMP CItemhold::Save(IDispatch*, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CItemhold::RunTransfer(int, IDispatch*, VARIANT_BOOL, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CItemhold::CollectFilteredEntryIDs(CMapStringToString&, MAPIFolder*) { return E_NOTIMPL; }
int CItemhold::AskYesNo(LPCTSTR) { return 0; }
void CItemhold::PrepareFolderMapi(MAPIFolder*) {}

}  // namespace itemhold
