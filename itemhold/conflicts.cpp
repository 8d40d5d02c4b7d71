// The conflict rules between an item and its row, and the modification times they compare.
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/primkeyarray.h"

namespace itemhold {

// Not built yet.
BOOL CItemhold::ResolveConflict(COutlookItemWrapper&, const CStringArray&, const CStringArray&, int, int* cancelled,
                                int* equalTimes) {
    if (equalTimes) *equalTimes = 0;
    if (cancelled) *cancelled = 0;
    return TRUE;
}

}  // namespace itemhold
