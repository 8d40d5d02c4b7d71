#include "framework/core/objectfactory.h"

#include <memory>

#include "framework/controls/buttons.h"
#include "framework/controls/checklistboxctrl.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/controls/dateedit.h"
#include "framework/controls/datetimeedit.h"
#include "framework/controls/editctrl.h"
#include "framework/controls/editgrid.h"
#include "framework/controls/gridbox.h"
#include "framework/controls/listboxctrl.h"
#include "framework/controls/maskedit.h"
#include "framework/controls/numericedit.h"
#include "framework/controls/richedit.h"
#include "framework/controls/sliders.h"
#include "framework/controls/timeedit.h"
#include "framework/controls/treectrl.h"
#include "framework/core/superapp.h"
#include "framework/data/criteria.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "framework/data/logindlg.h"
#include "framework/data/superpersistent.h"
#include "framework/views/resizeobject.h"
#include "framework/views/columndefs.h"
#include "framework/views/entryfields.h"
#include "framework/views/fielddef.h"
#include "framework/views/propertysheetview.h"
#include "framework/views/fieldlink.h"
#include "framework/views/listdef.h"
#include "framework/views/reportdef.h"
#include "framework/views/reportexec.h"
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

CControl* CObjectFactory::CreateDateEdit() { return new CDateEdit; }

CControl* CObjectFactory::CreateTimeEdit() { return new CTimeEdit; }

CControl* CObjectFactory::CreateDateTimeEdit() { return new CDateTimeEdit; }

CControl* CObjectFactory::CreateGridBox() { return new CGridBox; }

CControl* CObjectFactory::CreateEditGrid() { return new CEditGrid; }

CControl* CObjectFactory::CreateTreeCtrl() { return static_cast<CCollectionCtrl*>(new CTreeCtrlEx); }

CControl* CObjectFactory::CreateListBox() { return new CListBoxCtrl; }

CControl* CObjectFactory::CreateCheckListBox() { return new CCheckListBoxCtrl; }

CControl* CObjectFactory::CreateComboBox() { return new CComboBoxCtrl; }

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

ViewHostKind CObjectFactory::ChooseViewHost(BOOL inDialog, BOOL onPage) {
    if (onPage) return ViewHostKind::PropertyPage;
    return inDialog ? ViewHostKind::Dialog : ViewHostKind::MDIChild;
}

CPersistentObjectView* CObjectFactory::CreateEntryView(int /*definitionId*/, CWnd* /*parent*/, BOOL /*inDialog*/,
                                                       BOOL /*onPage*/) {
    return nullptr;
}

CPersistentObjectView* CObjectFactory::CreateListView(int /*templateId*/, CWnd* /*parent*/, BOOL /*inDialog*/,
                                                      BOOL /*onPage*/) {
    return nullptr;
}

CPropertySheetView* CObjectFactory::CreatePropertySheetView() { return new CPropertySheetView; }

CMDIPropertySheet* CObjectFactory::CreateMDIPropertySheet() { return new CMDIPropertySheet; }

CReportExecutor* CObjectFactory::CreateReportExecutor(int) { return new CReportExecutor; }

CReportSelectDlg* CObjectFactory::CreateReportSelectDialog(UINT templateId, CWnd* parent) {
    return new CReportSelectDlg(templateId, parent);
}

CEntryDefinition* CObjectFactory::CreateEntryDefinition() { return new CEntryDefinition; }

CListDefinition* CObjectFactory::CreateListDefinition() { return new CListDefinition; }

CChildListViewDefinition* CObjectFactory::CreateChildListViewDefinition(int childObjectId, int listDefinitionId) {
    return new CChildListViewDefinition(childObjectId, listDefinitionId);
}

CReportDefinition* CObjectFactory::CreateReportDefinition() { return new CReportDefinition; }

CEntryCharFieldDefinition* CObjectFactory::CreateEntryCharFieldDefinition(UINT fieldId) {
    return new CEntryCharFieldDefinition(fieldId);
}

CEntryDateFieldDefinition* CObjectFactory::CreateEntryDateFieldDefinition(UINT fieldId) {
    return new CEntryDateFieldDefinition(fieldId);
}

CEntryDateTimeFieldDefinition* CObjectFactory::CreateEntryDateTimeFieldDefinition(UINT fieldId) {
    return new CEntryDateTimeFieldDefinition(fieldId);
}

CEntryFloatFieldDefinition* CObjectFactory::CreateEntryFloatFieldDefinition(UINT fieldId) {
    return new CEntryFloatFieldDefinition(fieldId);
}

CEntryIntFieldDefinition* CObjectFactory::CreateEntryIntFieldDefinition(UINT fieldId) {
    return new CEntryIntFieldDefinition(fieldId);
}

CEntryLogicalFieldDefinition* CObjectFactory::CreateEntryLogicalFieldDefinition(UINT fieldId) {
    CStringArray values;
    CStringArray texts;
    GetLogicalValues(fieldId, &values, &texts);
    auto definition = std::make_unique<CEntryLogicalFieldDefinition>(fieldId);
    definition->SetValues(values, &texts);
    return definition.release();
}

CEntryForeignFieldDefinition* CObjectFactory::CreateEntryForeignFieldDefinition(UINT fieldId) {
    return new CEntryForeignFieldDefinition(fieldId);
}

CEntryTimeFieldDefinition* CObjectFactory::CreateEntryTimeFieldDefinition(UINT fieldId) {
    return new CEntryTimeFieldDefinition(fieldId);
}

CEntryOleFieldDefinition* CObjectFactory::CreateEntryOleFieldDefinition() { return new CEntryOleFieldDefinition; }

CListColumnDefinition* CObjectFactory::CreateListColumnDefinition(UINT fieldId) {
    return new CListColumnDefinition(fieldId);
}

CListCharColumnDefinition* CObjectFactory::CreateListCharColumnDefinition(UINT fieldId) {
    return new CListCharColumnDefinition(fieldId);
}

CListDateColumnDefinition* CObjectFactory::CreateListDateColumnDefinition(UINT fieldId) {
    return new CListDateColumnDefinition(fieldId);
}

CListFloatColumnDefinition* CObjectFactory::CreateListFloatColumnDefinition(UINT fieldId) {
    return new CListFloatColumnDefinition(fieldId);
}

CListDateTimeColumnDefinition* CObjectFactory::CreateListDateTimeColumnDefinition(UINT fieldId) {
    return new CListDateTimeColumnDefinition(fieldId);
}

CListIntColumnDefinition* CObjectFactory::CreateListIntColumnDefinition(UINT fieldId) {
    return new CListIntColumnDefinition(fieldId);
}

CListTimeColumnDefinition* CObjectFactory::CreateListTimeColumnDefinition(UINT fieldId) {
    return new CListTimeColumnDefinition(fieldId);
}

CListForeignColumnDefinition* CObjectFactory::CreateListForeignColumnDefinition(UINT fieldId) {
    return new CListForeignColumnDefinition(fieldId);
}

CFieldLink* CObjectFactory::CreateLogicalFieldLink(CFieldInformation* field, LPCTSTR caption, int alignment,
                                                   int width, CFieldLinkOwner* owner, BOOL visible) {
    const UINT columnId = field ? field->GetColumnId() : 0;
    if (!GetLogicalValues(columnId, nullptr, nullptr))
        return new CFieldLink(field, caption, alignment, width, owner, visible);
    CStringArray values;
    CStringArray texts;
    GetLogicalValues(columnId, &values, &texts);
    // The values go in before the owner sees the link.
    auto link = std::make_unique<CLogicalFieldLink>(field, caption, alignment, width, nullptr, visible);
    link->SetValues(values, &texts);
    if (owner) owner->AddFieldLink(link.get());
    return link.release();
}

CFieldLink* CObjectFactory::CreateDateFieldLink(CFieldInformation* field, LPCTSTR mask, LPCTSTR caption,
                                                int alignment, int width, CFieldLinkOwner* owner, BOOL visible) {
    return new CDateFieldLink(field, mask, caption, alignment, width, owner, visible);
}

CFieldLink* CObjectFactory::CreateTimeFieldLink(CFieldInformation* field, const CTimeFormat& format, LPCTSTR caption,
                                                int alignment, int width, CFieldLinkOwner* owner, BOOL visible) {
    return new CTimeFieldLink(field, format, caption, alignment, width, owner, visible);
}

CFieldLink* CObjectFactory::CreateDateTimeFieldLink(CFieldInformation* field, const CTimeFormat& format,
                                                    LPCTSTR caption, int alignment, int width,
                                                    CFieldLinkOwner* owner, BOOL visible) {
    return new CDateTimeFieldLink(field, format, caption, alignment, width, owner, visible);
}

CFieldLink* CObjectFactory::CreateFloatFieldLink(CFieldInformation* field, const CNumberFormat& format,
                                                 LPCTSTR caption, int alignment, int width, CFieldLinkOwner* owner,
                                                 BOOL visible) {
    return new CFloatFieldLink(field, format, caption, alignment, width, owner, visible);
}

CFieldLink* CObjectFactory::CreateForeignFieldLink(CFieldInformation* field, const CBaseForeignType& type,
                                                   LPCTSTR caption, int alignment, int width, BOOL visible) {
    return new CForeignFieldLink(field, type, caption, alignment, width, nullptr, visible);
}
