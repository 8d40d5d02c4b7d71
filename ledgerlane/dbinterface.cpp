#include "ledgerlane/dbinterface.h"

namespace {

// Registry script 102.
const orv::com::RegistryEntry kDBInterfaceRegistry[] = {
    {0, LEDGERLANE_DBINTERFACE_PROGID, L"DBInterface Class"},
    {1, L"CLSID", L"{4C357B17-B317-4644-B7CD-B213372F06B5}"},
    {0, LEDGERLANE_DBINTERFACE_VI_PROGID, L"DBInterface Class"},
    {1, L"CLSID", L"{4C357B17-B317-4644-B7CD-B213372F06B5}"},
    {1, L"CurVer", LEDGERLANE_DBINTERFACE_PROGID},
    {0, L"CLSID", nullptr, orv::com::RegNoRemove},
    {1, L"{4C357B17-B317-4644-B7CD-B213372F06B5}", L"DBInterface Class", orv::com::RegForceRemove},
    {2, L"ProgID", LEDGERLANE_DBINTERFACE_PROGID},
    {2, L"VersionIndependentProgID", LEDGERLANE_DBINTERFACE_VI_PROGID},
    {2, L"Programmable", nullptr, orv::com::RegForceRemove},
    {2, L"InprocServer32", L"%MODULE%"},
    {2, L"TypeLib", L"{92024CCC-AE95-4ECB-91A7-29524685187D}"},
};

}  // namespace

HRESULT CDBInterface::UpdateRegistry(BOOL bRegister) {
    return orv::com::UpdateRegistryFromData(
        kDBInterfaceRegistry, std::size(kDBInterfaceRegistry),
        orv::com::ModulePathOf(reinterpret_cast<const void*>(&orv::com::ModuleLockCount)), bRegister);
}
