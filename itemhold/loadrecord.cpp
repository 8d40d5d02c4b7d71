// One database row into one Outlook item: the key read, the row loaded, the conflict rules,
// the fields written in two passes, the key written, attachments loaded, the item sent.
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/primkeyarray.h"

namespace itemhold {

// Not built yet.
HRESULT CItemhold::LoadRecordIntoItem(IDispatch*, CDispatchArray*, BOOL, BOOL, CStringArray*, CStringArray*) { return E_NOTIMPL; }
HRESULT CItemhold::WriteRecordToItem(const CStringArray*, const CStringArray*, COutlookItemWrapper&, int* changed, int,
                                     const CStringArray*, const CStringArray*, BOOL) {
    if (changed) *changed = 0;
    return E_NOTIMPL;
}
BOOL CItemhold::LoadItemAttachments(COutlookItemWrapper&, itemhold::CDBConnection&) { return FALSE; }

}  // namespace itemhold
