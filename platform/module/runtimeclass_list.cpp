// The class list of this module: creation by class name looks here first.
#include "base/object.h"

namespace orv {

CClassList& ThisModuleClassList() {
    static CClassList list;
    return list;
}

}  // namespace orv
