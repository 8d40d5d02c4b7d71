// CObject and run-time class information.
//
// Every framework object derives from CObject. A class that uses the DECLARE_/IMPLEMENT_
// macros gets a CRuntimeClass record: its class name (ASCII), its recorded base class, its
// schema number and, for DYNCREATE and SERIAL classes, a creator. RUNTIME_CLASS(C) names the
// record, IsKindOf walks the base chain.
//
//   DECLARE_DYNAMIC(C)   / IMPLEMENT_DYNAMIC(C, Base)            name and base only
//   DECLARE_DYNCREATE(C) / IMPLEMENT_DYNCREATE(C, Base)          + creation by class name
//   DECLARE_SERIAL(C)    / IMPLEMENT_SERIAL(C, Base, schema)     + archive (CArchive >> C*&)
//
// Schema: 0xFFFF means "not serialisable". IMPLEMENT_SERIAL's schema is the number that is
// written with the class name; with VERSIONABLE_SCHEMA or'ed in, an archive that holds
// another schema number of that class is still read, and the object's Serialize asks
// CArchive::GetObjectSchema which number the data has. Without it, another number is a
// CArchiveException (badSchema).
//
// Creation by class name is per module. Each module (shared library or program) has its own
// copies of the framework's classes, so each keeps its own list of class records: the
// IMPLEMENT_ macros enter a class into the list of the module that contains them (the list
// lives in platform/module/, which is linked into every module with hidden visibility).
// CRuntimeClass::FromName / CreateObject(name) and a CArchive made by the calling code look
// in the calling module's list first and then in the platform library's own list (the
// platform's serialisable classes: the named arrays and maps). Classes of the platform
// library itself are entered with ORV_IMPLEMENT_PLATFORM_SERIAL and friends.
#pragma once

#include <mutex>
#include <vector>

#include "base/textconv.h"
#include "base/wintypes.h"

class CObject;
class CArchive;
struct CRuntimeClass;

#define VERSIONABLE_SCHEMA (0x80000000u)

namespace orv {

// A list of class records; one per module, and one for the platform library.
class ORV_PLATFORM_API CClassList {
public:
    void Add(CRuntimeClass* pClass);
    // The class of that name (exact, case-sensitive), or NULL.
    CRuntimeClass* Find(LPCSTR lpszClassName) const;
    // Number of entered classes.
    size_t GetCount() const;

private:
    mutable std::mutex m_lock;
    std::vector<CRuntimeClass*> m_classes;
};

// The class list of the module that calls it (defined in platform/module/).
__attribute__((visibility("hidden"))) CClassList& ThisModuleClassList();
// The class list of the platform library.
ORV_PLATFORM_API CClassList& PlatformClassList();

// CArchive::ReadObject (for the extraction operator that DECLARE_SERIAL declares).
ORV_PLATFORM_API CObject* ArchiveReadObject(CArchive& ar, const CRuntimeClass* pClassRefRequested);

// Looks a class up in the given module list, then in the platform list.
ORV_PLATFORM_API CRuntimeClass* FindClassByName(const CClassList* pModuleList, LPCSTR lpszClassName);

}  // namespace orv

struct ORV_PLATFORM_API CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;  // 0xFFFF: not serialisable
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass;

    // A new object of this class, or NULL when the class cannot be created by name.
    // Throws CMemoryException when there is no memory.
    CObject* CreateObject();
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // Lookup and creation by name in the calling module's list (then the platform's).
    __attribute__((visibility("hidden"))) static CRuntimeClass* FromName(LPCSTR lpszClassName) {
        return orv::FindClassByName(&orv::ThisModuleClassList(), lpszClassName);
    }
    __attribute__((visibility("hidden"))) static CRuntimeClass* FromName(LPCWSTR lpszClassName);
    __attribute__((visibility("hidden"))) static CObject* CreateObject(LPCSTR lpszClassName) {
        CRuntimeClass* p = FromName(lpszClassName);
        return p ? p->CreateObject() : nullptr;
    }
    __attribute__((visibility("hidden"))) static CObject* CreateObject(LPCWSTR lpszClassName) {
        CRuntimeClass* p = FromName(lpszClassName);
        return p ? p->CreateObject() : nullptr;
    }

    // Archive form of a class reference: schema (WORD), name length (WORD), ASCII name.
    void Store(CArchive& ar) const;
};

inline CRuntimeClass* CRuntimeClass::FromName(LPCWSTR lpszClassName) {
    if (lpszClassName == nullptr) return nullptr;
    return FromName(orv::WideToUtf8(lpszClassName).c_str());
}

// Enters a class record into a list when the module is loaded.
struct AFX_CLASSINIT {
    __attribute__((visibility("hidden"))) explicit AFX_CLASSINIT(CRuntimeClass* pNewClass) {
        orv::ThisModuleClassList().Add(pNewClass);
    }
    AFX_CLASSINIT(CRuntimeClass* pNewClass, orv::CClassList& list) { list.Add(pNewClass); }
};

class ORV_PLATFORM_API CObject {
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    // Writes or reads the object's own data; CObject's does nothing.
    virtual void Serialize(CArchive& ar);

    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;

    static CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name) \
public:                             \
    static CRuntimeClass class##class_name; \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)                                                                   \
    DECLARE_DYNCREATE(class_name)                                                                    \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb) {                                    \
        pOb = static_cast<class_name*>(orv::ArchiveReadObject(ar, RUNTIME_CLASS(class_name)));       \
        return ar;                                                                                   \
    }

#define ORV_RUNTIMECLASS_BODY(class_name, base_class_name, wSchema, pfnNew)                       \
    CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
                                                   (wSchema), pfnNew, RUNTIME_CLASS(base_class_name), nullptr}; \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    ORV_RUNTIMECLASS_BODY(class_name, base_class_name, 0xFFFFu, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                        \
    CObject* class_name::CreateObject() { return new class_name; }              \
    ORV_RUNTIMECLASS_BODY(class_name, base_class_name, 0xFFFFu, class_name::CreateObject) \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                   \
    CObject* class_name::CreateObject() { return new class_name; }               \
    ORV_RUNTIMECLASS_BODY(class_name, base_class_name, (wSchema), class_name::CreateObject) \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

// The same for classes of the platform library (entered into the platform's own list).
#define ORV_IMPLEMENT_PLATFORM_DYNCREATE(class_name, base_class_name)            \
    CObject* class_name::CreateObject() { return new class_name; }               \
    ORV_RUNTIMECLASS_BODY(class_name, base_class_name, 0xFFFFu, class_name::CreateObject) \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name), orv::PlatformClassList());

#define ORV_IMPLEMENT_PLATFORM_SERIAL(class_name, base_class_name, wSchema)      \
    CObject* class_name::CreateObject() { return new class_name; }               \
    ORV_RUNTIMECLASS_BODY(class_name, base_class_name, (wSchema), class_name::CreateObject) \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name), orv::PlatformClassList());

// Checked downcast: the object when it is of that class (or derived), else NULL.
#define DYNAMIC_DOWNCAST(class_name, object) \
    (((object) != nullptr && (object)->IsKindOf(RUNTIME_CLASS(class_name))) ? static_cast<class_name*>(object) : nullptr)
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
