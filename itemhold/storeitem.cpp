// One Outlook item into its row: the row located by key (or a meeting's registry copy), the
// recurrence master, the conflict rules, insert or update, new keys, the after-save actions.
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/primkeyarray.h"

namespace itemhold {

// Not built yet.
HRESULT CItemhold::StoreItem(IDispatch*, BOOL) { return E_NOTIMPL; }
HRESULT CItemhold::LocateRecord(COutlookItemWrapper&, BOOL& found, int&, BOOL&, BOOL&) {
    found = FALSE;
    return E_NOTIMPL;
}
BOOL CItemhold::FindMeetingKeyCopy(CString&, CString&, COutlookItemWrapper&, BOOL&) { return FALSE; }
BOOL CItemhold::CheckRecurrence(COutlookItemWrapper&, CMapStringToString&, BOOL& skip) {
    skip = FALSE;
    return TRUE;
}
HRESULT CItemhold::ApplyAfterSaveAction(COutlookItemWrapper&) { return S_OK; }
BOOL CItemhold::StoreItemAttachments(COutlookItemWrapper&, itemhold::CDBConnection&) { return TRUE; }

}  // namespace itemhold
