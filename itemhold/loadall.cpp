// Load all: every row of the table into the folder, unmatched items deleted, and the folder
// scans and item creation it shares with the database-change loads.
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/primkeyarray.h"

namespace itemhold {

// Not built yet.
HRESULT CItemhold::LoadAll(MAPIFolder*) { return E_NOTIMPL; }
HRESULT CItemhold::ScanFolderItems(MAPIFolder*, CPrimKeyArray&, CDispatchArray&, BOOL) { return E_NOTIMPL; }
HRESULT CItemhold::ScanFilteredFolderItems(MAPIFolder*, CPrimKeyArray&, CDispatchArray&, BOOL) { return E_NOTIMPL; }
BOOL CItemhold::ApplyOutlookFilter(IDispatch**) { return TRUE; }
void CItemhold::CreateFolderItem(CString& entryId, IDispatch*, COutlookItemWrapper&, const VARIANT&, LPCTSTR) {
    entryId.Empty();
}

}  // namespace itemhold
