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

CDBInterface::CDBInterface() = default;
CDBInterface::~CDBInterface() = default;

void CDBInterface::FinalRelease() {}

STDMETHODIMP CDBInterface::Connect(IDispatch*) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::Disconnect() { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::SettingsDialog(IDispatch*, VARIANT*) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::IsLinked(IDispatch*, VARIANT*) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::GetSyncSettings(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::ShowCheckItDlg(VARIANT*, BSTR*, VARIANT_BOOL*, VARIANT*) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::Load(IDispatch*, VARIANT_BOOL, VARIANT_BOOL, VARIANT*) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::Save(IDispatch*, VARIANT_BOOL) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::GetDBFlags(VARIANT_BOOL*, VARIANT_BOOL*, VARIANT_BOOL*, VARIANT_BOOL*, BSTR*) {
    return E_NOTIMPL;
}
STDMETHODIMP CDBInterface::SetOutlookUser(BSTR* bstrOutlookUser, BSTR* bstrUserEmail) {
    m_user.m_userName = (bstrOutlookUser && *bstrOutlookUser) ? CString(*bstrOutlookUser) : CString();
    m_user.m_email = (bstrUserEmail && *bstrUserEmail) ? CString(*bstrUserEmail) : CString();
    return S_OK;
}
STDMETHODIMP CDBInterface::GetOrgFolderPath(BSTR*, BSTR*, int*) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::SavePerItem(IDispatch*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::GetAllLinkedFolders(VARIANT*) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::StartMailing(IDispatch*) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::BeforeExit() {
    m_bExiting = TRUE;
    return S_OK;
}
STDMETHODIMP CDBInterface::GetHWNDParent(long long*) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::GetChanges(VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::BlockChangesLog() { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::GetAutoDetectSQL(IDispatch*, BSTR*, BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::LogMessage(BSTR*, int) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::LoadDBChanges(IDispatch*, BSTR*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
STDMETHODIMP CDBInterface::SetRunOutside(VARIANT_BOOL bRunningOutside, VARIANT_BOOL bNoAddin) {
    m_bRunningOutside = bRunningOutside == VARIANT_TRUE;
    m_bNoAddin = bNoAddin == VARIANT_TRUE;
    return S_OK;
}
STDMETHODIMP CDBInterface::get_KeepProgressOpen(VARIANT_BOOL* pVal) {
    if (pVal) *pVal = m_bKeepProgressOpen ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
STDMETHODIMP CDBInterface::put_KeepProgressOpen(VARIANT_BOOL newVal) {
    m_bKeepProgressOpen = newVal == VARIANT_TRUE;
    return S_OK;
}
STDMETHODIMP CDBInterface::CancelAll() { return E_NOTIMPL; }
