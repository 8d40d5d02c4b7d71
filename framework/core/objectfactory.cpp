#include "framework/core/objectfactory.h"

#include <memory>

#include "framework/controls/buttons.h"
#include "framework/controls/editctrl.h"
#include "framework/controls/editgrid.h"
#include "framework/controls/gridbox.h"
#include "framework/controls/maskedit.h"
#include "framework/controls/numericedit.h"
#include "framework/controls/richedit.h"
#include "framework/controls/sliders.h"
#include "framework/controls/treectrl.h"
#include "framework/core/superapp.h"
#include "framework/data/criteria.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "framework/data/logindlg.h"
#include "framework/data/superpersistent.h"
#include "framework/views/resizeobject.h"
#include "framework/views/fielddef.h"
#include "framework/data/tracedlg.h"
#include "framework/data/traceoptiondlg.h"

IMPLEMENT_DYNAMIC(CObjectFactory, CObject)

CSQLObject* CObjectFactory::CloneConnection(LPCTSTR connectionName) {
    CSuperApp* app = GetSuperApp();
    CSQLObject* connection = app ? app->FindConnection(connectionName) : nullptr;
    return connection ? connection->Clone() : nullptr;
}

CFieldInformation* CObjectFactory::CreateFieldInformation() { return new CODBCFieldInformation; }

CSuperPersistentObject* CObjectFactory::CreateSuperPersistentObject(WORD) { return new CSuperPersistentObject; }

CSQLObject* CObjectFactory::CreateSQLObject(LPCTSTR connectionName) {
    if (connectionName) return CloneConnection(connectionName);
    auto object = std::make_unique<CODBCObject>();
    object->SetFormatValues(TRUE);
    return object.release();
}

BOOL CObjectFactory::GetLogicalValues(UINT, CStringArray*, CStringArray*) { return FALSE; }

CControl* CObjectFactory::CreateOleControl(UINT) { return nullptr; }

CControl* CObjectFactory::CreatePushButton() { return new CPushButton; }

CControl* CObjectFactory::CreateRadioButton() { return new CRadioButton; }

CControl* CObjectFactory::CreateCheckBox() { return new CCheckBox; }

CBaseSlider* CObjectFactory::CreateScrollBar() { return new CScrollBarCtrl; }

CBaseSlider* CObjectFactory::CreateSlider() { return new CSliderBar; }

CControl* CObjectFactory::CreateSingleLineEdit() { return new CSingleLineEdit; }

CControl* CObjectFactory::CreateLongEdit() { return new CLongEdit; }

CControl* CObjectFactory::CreateFloatEdit() { return new CFloatEdit; }

CControl* CObjectFactory::CreateMultiLineEdit() { return new CMultiLineEdit; }

CControl* CObjectFactory::CreateRichEdit() { return new CRichEdit; }

CControl* CObjectFactory::CreateMaskEdit() { return new CMaskEdit; }

CControl* CObjectFactory::CreateGridBox() { return new CGridBox; }

CControl* CObjectFactory::CreateEditGrid() { return new CEditGrid; }

CControl* CObjectFactory::CreateTreeCtrl() { return static_cast<CCollectionCtrl*>(new CTreeCtrlEx); }

CTraceOptionDlg* CObjectFactory::CreateTraceOptionDialog(CWnd* parent) { return new CTraceOptionDlg(parent); }

CTraceDlg* CObjectFactory::CreateTraceDialog(LPCTSTR text, CWnd* parent) { return new CTraceDlg(text, parent); }

CLoginDlg* CObjectFactory::CreateLoginDialog(LPCTSTR connectionName) { return new CODBCLoginDlg(connectionName); }

CObject* CObjectFactory::ReservedCreator() { return nullptr; }

CEntryFieldDefinition* CObjectFactory::CreateEntryFieldDefinition(UINT fieldId) {
    return new CEntryFieldDefinition(fieldId, 0);
}

CSearchCriteria* CObjectFactory::CreateSearchCriteria(CFieldInformation* field, int fieldType, BOOL required,
                                                      const orv::TextOrId& text) {
    return new CSearchCriteria(field, fieldType, required, text);
}

CSortCriteria* CObjectFactory::CreateSortCriteria(CFieldInformation* field, int fieldType,
                                                  const orv::TextOrId& text) {
    return new CSortCriteria(field, fieldType, text);
}

CResizeObject* CObjectFactory::CreateResizeManager(CWnd* window) { return new CResizeObject(window); }
