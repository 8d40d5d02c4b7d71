#include <gtest/gtest.h>

#include <vector>

#include "base/archive.h"
#include "base/collections.h"
#include "base/file.h"
#include "classmodule.h"

namespace {

// The test program's own class of the shared name.
class CSharedName : public CObject {
    DECLARE_SERIAL(CSharedName)
public:
    virtual int Value() const { return 1; }
};

class CBaseItem : public CObject {
    DECLARE_DYNCREATE(CBaseItem)
};
class CDerivedItem : public CBaseItem {
    DECLARE_DYNAMIC(CDerivedItem)
};

}  // namespace

IMPLEMENT_SERIAL(CSharedName, CObject, 1)
IMPLEMENT_DYNCREATE(CBaseItem, CObject)
IMPLEMENT_DYNAMIC(CDerivedItem, CBaseItem)

TEST(RuntimeClassTest, NamesBasesAndKinds) {
    CDerivedItem item;
    EXPECT_STREQ(item.GetRuntimeClass()->m_lpszClassName, "CDerivedItem");
    EXPECT_EQ(RUNTIME_CLASS(CDerivedItem)->m_pBaseClass, RUNTIME_CLASS(CBaseItem));
    EXPECT_TRUE(item.IsKindOf(RUNTIME_CLASS(CBaseItem)));
    EXPECT_TRUE(item.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(item.IsKindOf(RUNTIME_CLASS(CSharedName)));
    EXPECT_FALSE(item.IsSerializable());
    EXPECT_EQ(RUNTIME_CLASS(CDerivedItem)->CreateObject(), nullptr);  // dynamic only: no creator
    CObject* base = &item;
    EXPECT_EQ(DYNAMIC_DOWNCAST(CBaseItem, base), &item);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CSharedName, base), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CSharedName)->m_wSchema, 1u);
}

TEST(RuntimeClassTest, CreationByNameUsesTheCallingModulesList) {
    CObject* mine = CRuntimeClass::CreateObject("CSharedName");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(static_cast<CSharedName*>(mine)->Value(), 1);
    delete mine;
    CObject* dyn = CRuntimeClass::CreateObject(L"CBaseItem");
    ASSERT_NE(dyn, nullptr);
    EXPECT_TRUE(dyn->IsKindOf(RUNTIME_CLASS(CBaseItem)));
    delete dyn;

    CObject* theirs = ClassModuleCreate("CSharedName");
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(ClassModuleValueOf(theirs), 2);
    delete theirs;

    // Each module sees only its own classes (and the platform's).
    EXPECT_EQ(CRuntimeClass::FromName("CModuleOnly"), nullptr);
    CObject* only = ClassModuleCreate("CModuleOnly");
    EXPECT_NE(only, nullptr);
    delete only;
    EXPECT_EQ(ClassModuleCreate("CBaseItem"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
    // Platform classes are found from every module.
    CObject* array = ClassModuleCreate("CStringArray");
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(array->IsKindOf(RUNTIME_CLASS(CStringArray)));
    delete array;
    EXPECT_NE(CRuntimeClass::FromName("CMapStringToString"), nullptr);
}

TEST(RuntimeClassTest, ArchivesCreateObjectsInTheModuleThatReadsThem) {
    CSharedName object;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << &object;
        ar.Close();
    }
    std::vector<unsigned char> bytes(file.GetBufferPtr(), file.GetBufferPtr() + file.GetLength());

    CObject* theirs = ClassModuleReadObject(bytes.data(), static_cast<unsigned>(bytes.size()));
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(ClassModuleValueOf(theirs), 2);
    delete theirs;

    CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&in, CArchive::load);
    CSharedName* mine = nullptr;
    ar >> mine;
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->Value(), 1);
    delete mine;
}
