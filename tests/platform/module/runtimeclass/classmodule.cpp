#include "classmodule.h"

#include "base/archive.h"
#include "base/file.h"

namespace {

// A class of the same name as one of the test program's, with other behaviour.
class CSharedName : public CObject {
    DECLARE_SERIAL(CSharedName)
public:
    virtual int Value() const { return 2; }
};

// A class that only this module knows.
class CModuleOnly : public CObject {
    DECLARE_SERIAL(CModuleOnly)
};

}  // namespace

IMPLEMENT_SERIAL(CSharedName, CObject, 1)
IMPLEMENT_SERIAL(CModuleOnly, CObject, 1)

CObject* ClassModuleCreate(const char* className) { return CRuntimeClass::CreateObject(className); }

CObject* ClassModuleReadObject(const unsigned char* data, unsigned size) {
    CMemFile file(const_cast<BYTE*>(data), size);
    CArchive ar(&file, CArchive::load);
    CObject* p = ar.ReadObject(nullptr);
    ar.Close();
    return p;
}

int ClassModuleValueOf(CObject* object) {
    auto* p = DYNAMIC_DOWNCAST(CSharedName, object);
    return p ? p->Value() : -1;
}
