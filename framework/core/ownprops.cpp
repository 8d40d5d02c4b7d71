#include "framework/core/ownprops.h"

CMapOurProps::CMapOurProps() {
    void* const present = reinterpret_cast<void*>(static_cast<INT_PTR>(1));
    SetAt(L"HWPRIMNAMES", present);
    SetAt(L"HWPRIMVALUES", present);
    SetAt(L"HWLASTMODIFICATION", present);
}

BOOL CMapOurProps::IsOwnProperty(LPCTSTR name) const {
    void* value = nullptr;
    return name != nullptr && Lookup(name, value);
}
