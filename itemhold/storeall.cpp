// Store all: every item of the folder into the table, and the delete-all pass before it.
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/primkeyarray.h"

namespace itemhold {

// Not built yet.
HRESULT CItemhold::StoreAll(MAPIFolder*) { return E_NOTIMPL; }
HRESULT CItemhold::DeleteAllRecords(MAPIFolder*, BOOL& deleted) {
    deleted = FALSE;
    return E_NOTIMPL;
}

}  // namespace itemhold
