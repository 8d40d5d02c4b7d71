// New key values of an inserted row: the new-value statements run before or after the insert.
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/primkeyarray.h"

namespace itemhold {

// Not built yet.
BOOL CItemhold::GenerateNewKeys(CStringArray&, CStringArray&, CStringArray&, CStringArray&, BOOL, int, int*) {
    return TRUE;
}

}  // namespace itemhold
