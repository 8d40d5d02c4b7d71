// Session data of a connected session (see sessiondata.h).
#include "itemhold/sessiondata.h"

#include "base/exceptions.h"
#include "com/comerror.h"
#include "framework/outlook/itemobjects.h"
#include "framework/outlook/mapiinit.h"
#include "process/process.h"

namespace itemhold {
CSyncSessionData::CSyncSessionData() {
    VariantInit(&m_vStoreId);
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (GetComputerNameW(name, &size)) m_strComputerName = name;
}

CSyncSessionData::~CSyncSessionData() {
    if (m_pAddrBook) m_pAddrBook->Release();
    VariantClear(&m_vStoreId);
    if (m_pNameSpace) m_pNameSpace->Release();
}

BOOL CSyncSessionData::GetAddressBook() {
    if (m_pAddrBook || !m_pNameSpace) return TRUE;
    IUnknown* mapiObject = GetItemMAPIObject(m_pNameSpace);  // the namespace's MAPIOBJECT
    IMAPISession* session = GetMAPISession(mapiObject);
    if (mapiObject) mapiObject->Release();
    if (!session) return FALSE;
    if (FAILED(session->OpenAddressBook(0, nullptr, AB_NO_DIALOG, &m_pAddrBook))) m_pAddrBook = nullptr;
    session->Release();
    return m_pAddrBook != nullptr;
}

}  // namespace itemhold
