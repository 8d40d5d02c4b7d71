#include "framework/core/appobjectfactory.h"

#include <memory>

#include "afx/winapp.h"
#include "framework/controls/gridcolcustomize.h"
#include "framework/core/adminoptions.h"
#include "framework/data/ovsqlobject.h"

IMPLEMENT_DYNAMIC(CAppObjectFactory, CObjectFactory)

namespace {

// "ExecInThread" of the administrator options; an unset or negative value becomes 0.
int ReadExecInThread() { return ReadSettingsInt(SettingsSection::AdminOptions, L"ExecInThread"); }

}  // namespace

CSQLObject* CAppObjectFactory::CreateSQLObject(LPCTSTR connectionName) {
    if (connectionName) return CloneConnection(connectionName);
    auto object = std::make_unique<COVSQLObject>(ReadExecInThread() == 1);
    object->SetFormatValues(TRUE);
    return object.release();
}

CControl* CAppObjectFactory::CreateGridBox() {
    auto* grid = new CGridColCustomize;
    grid->SetHeaderMenuId(CGridColCustomize::kMenuColumns);
    return grid;
}
