#include "com/classstore.h"

namespace orv::com::detail {

ServerKind FindServer(REFCLSID, std::wstring&) { return ServerKind::None; }

}  // namespace orv::com::detail
