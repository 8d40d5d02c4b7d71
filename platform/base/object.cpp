#include "base/object.h"

#include <cstring>
#include <new>

#include "base/archive.h"
#include "base/exceptions.h"

namespace orv {

void CClassList::Add(CRuntimeClass* pClass) {
    if (pClass == nullptr) return;
    std::lock_guard<std::mutex> guard(m_lock);
    for (CRuntimeClass* p : m_classes)
        if (p == pClass) return;
    m_classes.push_back(pClass);
}

CRuntimeClass* CClassList::Find(LPCSTR lpszClassName) const {
    if (lpszClassName == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    for (CRuntimeClass* p : m_classes)
        if (std::strcmp(p->m_lpszClassName, lpszClassName) == 0) return p;
    return nullptr;
}

size_t CClassList::GetCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_classes.size();
}

CClassList& PlatformClassList() {
    static CClassList list;
    return list;
}

CRuntimeClass* FindClassByName(const CClassList* pModuleList, LPCSTR lpszClassName) {
    if (pModuleList != nullptr) {
        if (CRuntimeClass* p = pModuleList->Find(lpszClassName)) return p;
    }
    return PlatformClassList().Find(lpszClassName);
}

}  // namespace orv

CObject* CRuntimeClass::CreateObject() {
    if (m_pfnCreateObject == nullptr) return nullptr;
    try {
        return m_pfnCreateObject();
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    for (const CRuntimeClass* p = this; p != nullptr; p = p->m_pBaseClass)
        if (p == pBaseClass) return TRUE;
    return FALSE;
}

void CRuntimeClass::Store(CArchive& ar) const {
    const size_t length = std::strlen(m_lpszClassName);
    ar << static_cast<WORD>(m_wSchema) << static_cast<WORD>(length);
    ar.Write(m_lpszClassName, static_cast<UINT>(length));
}

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFFu, nullptr, nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFFu; }
