// The module's object factory: the one place where framework objects are made.
// Every kind of framework object has a virtual creator here; a module changes what the
// framework makes by deriving its own factory and overriding creators. The application
// object owns the module's factory (CSuperApp::GetObjectFactory). The caller owns each
// object it receives and deletes it through its virtual destructor; the factory keeps no
// reference to anything it made and has no state of its own.
//
// Creators:
// - CreateFieldInformation(): a new CODBCFieldInformation.
// - CreateSearchCriteria(field, type, required, text): a CSearchCriteria of that field (its
//   operator table filtered by type and required flag); CreateSortCriteria(field, type,
//   text): an ascending CSortCriteria.
// - CreateSuperPersistentObject(definition id): a new, empty CSuperPersistentObject (the
//   id is not used).
// - CreateSQLObject(name): with a name, a clone of the connection the application keeps
//   under that name (CSuperApp::FindConnection), sharing its connection handle; null when
//   none is registered. Without a name, a new, unconnected CODBCObject with value
//   formatting on.
// - GetLogicalValues(type, values, texts): FALSE and nothing filled: the framework knows no
//   logical value lists; a module overrides it to give a logical type's values and texts.
// - CreateOleControl(control id): null; the framework makes no control for OLE entry fields.
// - CreatePushButton(), CreateRadioButton(), CreateCheckBox(): a new CPushButton,
//   CRadioButton or CCheckBox (controls/buttons.h), handed out as its control part;
//   CreateScrollBar(), CreateSlider(): a new CScrollBarCtrl or CSliderBar
//   (controls/sliders.h) as its value interface. None is attached to a window yet.
// - CreateResizeManager(window): a new CResizeObject for the window (views/resizeobject.h).
// - CreateSingleLineEdit(): a new CSingleLineEdit (controls/editctrl.h) as its control part,
//   without a window; the caller subclasses a dialog item with it and owns it.
//   CreateMultiLineEdit(): a new CMultiLineEdit (controls/editctrl.h), the same way.
//   CreateLongEdit(), CreateFloatEdit(): a new CLongEdit (integers, with its spin button) or
//   CFloatEdit (decimals, no spin button) (controls/numericedit.h), the same way.
//   CreateRichEdit(): a new CRichEdit (controls/richedit.h) with its plain-text flag off, the
//   same way (binding it replaces the dialog item with a rich edit window).
//   CreateMaskEdit(): a new CMaskEdit (controls/maskedit.h) with an empty mask, the same way.
//   CreateDateEdit(), CreateTimeEdit(), CreateDateTimeEdit(): a new CDateEdit, CTimeEdit or
//   CDateTimeEdit (controls/dateedit.h, timeedit.h, datetimeedit.h) with the defaults of its
//   kind (the Windows formats, the widest range, spin button and wrap), the same way.
// - CreateGridBox(): a new CGridBox (controls/gridbox.h) as its control part, without a
//   window. CreateEditGrid(): a new CEditGrid (controls/editgrid.h) the same way.
//   CreateTreeCtrl(): a new CTreeCtrlEx (controls/treectrl.h) as its control part, without a
//   window (a tree list makes its own tree; this one takes over a dialog's tree).
// - CreateListBox(), CreateCheckListBox(), CreateComboBox(): a new CListBoxCtrl,
//   CCheckListBoxCtrl or CComboBoxCtrl (controls/listboxctrl.h, checklistboxctrl.h,
//   comboboxctrl.h) as its control part, without a window.
// - CreateTraceDialog(text, parent): a CTraceDlg (template 3023) that shows the text (kept
//   as a pointer: it must outlive the dialog).
// - CreateTraceOptionDialog(parent): a CTraceOptionDlg (template 3029), which the caller runs
//   modally.
// - CreateLoginDialog(connection name): a CODBCLoginDlg (template 3028) for the application's
//   connection of that name, which the caller runs modally.
// - CreateEntryFieldDefinition(field id): a new CEntryFieldDefinition of that field with
//   flags 0 (caption from the field id's string, control id = field id).
// - Definitions (views/viewdef.h, listdef.h, reportdef.h): CreateEntryDefinition() (separator
//   '-', navigation mode 0), CreateListDefinition() (operations 15, list flags 5, 4000 rows),
//   CreateChildListViewDefinition(child object id, list definition id) (mandatory 0, follow
//   read-only 1), CreateReportDefinition() (report option 1); the id comes from Init or a copy.
// - Typed entry field definitions (views/entryfields.h), each (field id) in its initial state:
//   CreateEntryCharFieldDefinition ... CreateEntryTimeFieldDefinition;
//   CreateEntryOleFieldDefinition() with field id 0 and flags 1. CreateEntryLogicalField-
//   Definition first asks GetLogicalValues for the field id and always hands the answer (two
//   lists, empty when it gives none) to the new definition's SetValues.
// - List columns (views/columndefs.h), each (field id): flags 7, width 0, order 0, alignment
//   0 (1 for float and integer columns), without-seconds 1 for time and date-time columns,
//   2 decimals and '.' for float columns, display mode 1 for foreign columns.
// - Field links (views/fieldlink.h), each (field, [format,] caption or null, alignment, width,
//   owner or null, visible): CreateLogicalFieldLink gives a CLogicalFieldLink with the
//   values of GetLogicalValues for the field's column id when it answers TRUE, else a plain
//   CFieldLink; CreateDateFieldLink (mask), CreateTimeFieldLink and CreateDateTimeFieldLink
//   (seconds-omitted flag and mask), CreateFloatFieldLink (decimals, separator, separator
//   mode: 0 the system's character, 1 ',', other '.'), CreateForeignFieldLink (a copy of the
//   foreign type part; no owner).
// - ReservedCreator(): null.
// - CreateEntryView(definition id, parent, in dialog, on page) and CreateListView (the same
//   arguments, the id of the list's template) make the host of a record form or a row list,
//   chosen by ChooseViewHost: on a page when the on-page flag is set, else a dialog when the
//   in-dialog flag is set, else a multiple-document child; the host keeps the definition id
//   and is handed out as its view part. The parent is not used by the creators. The
//   framework's hosts of forms and lists are not built yet: these answer null, and a module
//   (or a test) that has hosts overrides them.
// - CreatePropertySheetView(): a new CPropertySheetView (views/propertysheetview.h);
//   CreateMDIPropertySheet(): a new CMDIPropertySheet, which deletes itself with its window.
// - CreateReportExecutor(definition id): a new CReportExecutor (views/reportexec.h), which
//   deletes itself when it has run; CreateReportSelectDialog(template id, parent): a new
//   CReportSelectDlg.
//
// The other kinds get their creator together with their product, each as one more virtual
// operation here, so that no caller changes when they come: the views and the entry control
// of the views and forms (CreateEntryControl, CreateEntryView,
// CreateListView, CreateChildListView, CreateResizeObject ...),
// and the other controls.
// A creator whose allocation fails lets the memory exception pass and leaves nothing behind.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "base/object.h"
#include "base/textorid.h"
#include "base/wintypes.h"

class CSQLObject;
class CFieldInformation;
class CSearchCriteria;
class CSortCriteria;
class CResizeObject;
class CSuperPersistentObject;
class CControl;
class CBaseSlider;
class CEntryFieldDefinition;
class CLoginDlg;
class CTraceDlg;
class CTraceOptionDlg;
class CWnd;
class CPersistentObjectView;
class CPropertySheetView;
class CMDIPropertySheet;
class CReportExecutor;
class CReportSelectDlg;

// Where a view is shown (CObjectFactory::ChooseViewHost).
enum class ViewHostKind { PropertyPage, Dialog, MDIChild };
class CEntryDefinition;
class CListDefinition;
class CReportDefinition;
class CChildListViewDefinition;
class CEntryCharFieldDefinition;
class CEntryDateFieldDefinition;
class CEntryDateTimeFieldDefinition;
class CEntryFloatFieldDefinition;
class CEntryIntFieldDefinition;
class CEntryLogicalFieldDefinition;
class CEntryForeignFieldDefinition;
class CEntryTimeFieldDefinition;
class CEntryOleFieldDefinition;
class CListColumnDefinition;
class CListCharColumnDefinition;
class CListDateColumnDefinition;
class CListFloatColumnDefinition;
class CListDateTimeColumnDefinition;
class CListIntColumnDefinition;
class CListTimeColumnDefinition;
class CListForeignColumnDefinition;
class CFieldLink;
class CFieldLinkOwner;
class CBaseForeignType;
struct CTimeFormat;
struct CNumberFormat;

class CObjectFactory : public CObject {
    DECLARE_DYNAMIC(CObjectFactory)

public:
    CObjectFactory() = default;
    ~CObjectFactory() override = default;

    virtual CFieldInformation* CreateFieldInformation();
    virtual CSuperPersistentObject* CreateSuperPersistentObject(WORD definitionId);
    virtual CSQLObject* CreateSQLObject(LPCTSTR connectionName);
    virtual BOOL GetLogicalValues(UINT logicalTypeId, CStringArray* values, CStringArray* texts);
    virtual CControl* CreateOleControl(UINT controlId);
    virtual CControl* CreatePushButton();
    virtual CControl* CreateRadioButton();
    virtual CControl* CreateCheckBox();
    virtual CBaseSlider* CreateScrollBar();
    virtual CBaseSlider* CreateSlider();
    virtual CTraceOptionDlg* CreateTraceOptionDialog(CWnd* parent);
    virtual CTraceDlg* CreateTraceDialog(LPCTSTR text, CWnd* parent);
    virtual CLoginDlg* CreateLoginDialog(LPCTSTR connectionName);
    virtual CObject* ReservedCreator();
    virtual CEntryDefinition* CreateEntryDefinition();
    virtual CListDefinition* CreateListDefinition();
    virtual CChildListViewDefinition* CreateChildListViewDefinition(int childObjectId, int listDefinitionId);
    virtual CReportDefinition* CreateReportDefinition();
    virtual CEntryFieldDefinition* CreateEntryFieldDefinition(UINT fieldId);
    virtual CEntryCharFieldDefinition* CreateEntryCharFieldDefinition(UINT fieldId);
    virtual CEntryDateFieldDefinition* CreateEntryDateFieldDefinition(UINT fieldId);
    virtual CEntryDateTimeFieldDefinition* CreateEntryDateTimeFieldDefinition(UINT fieldId);
    virtual CEntryFloatFieldDefinition* CreateEntryFloatFieldDefinition(UINT fieldId);
    virtual CEntryIntFieldDefinition* CreateEntryIntFieldDefinition(UINT fieldId);
    virtual CEntryLogicalFieldDefinition* CreateEntryLogicalFieldDefinition(UINT fieldId);
    virtual CEntryForeignFieldDefinition* CreateEntryForeignFieldDefinition(UINT fieldId);
    virtual CEntryTimeFieldDefinition* CreateEntryTimeFieldDefinition(UINT fieldId);
    virtual CEntryOleFieldDefinition* CreateEntryOleFieldDefinition();
    virtual CListColumnDefinition* CreateListColumnDefinition(UINT fieldId);
    virtual CListCharColumnDefinition* CreateListCharColumnDefinition(UINT fieldId);
    virtual CListDateColumnDefinition* CreateListDateColumnDefinition(UINT fieldId);
    virtual CListFloatColumnDefinition* CreateListFloatColumnDefinition(UINT fieldId);
    virtual CListDateTimeColumnDefinition* CreateListDateTimeColumnDefinition(UINT fieldId);
    virtual CListIntColumnDefinition* CreateListIntColumnDefinition(UINT fieldId);
    virtual CListTimeColumnDefinition* CreateListTimeColumnDefinition(UINT fieldId);
    virtual CListForeignColumnDefinition* CreateListForeignColumnDefinition(UINT fieldId);
    virtual CFieldLink* CreateLogicalFieldLink(CFieldInformation* field, LPCTSTR caption, int alignment, int width,
                                               CFieldLinkOwner* owner, BOOL visible);
    virtual CFieldLink* CreateDateFieldLink(CFieldInformation* field, LPCTSTR mask, LPCTSTR caption, int alignment,
                                            int width, CFieldLinkOwner* owner, BOOL visible);
    virtual CFieldLink* CreateTimeFieldLink(CFieldInformation* field, const CTimeFormat& format, LPCTSTR caption,
                                            int alignment, int width, CFieldLinkOwner* owner, BOOL visible);
    virtual CFieldLink* CreateDateTimeFieldLink(CFieldInformation* field, const CTimeFormat& format,
                                                LPCTSTR caption, int alignment, int width, CFieldLinkOwner* owner,
                                                BOOL visible);
    virtual CFieldLink* CreateFloatFieldLink(CFieldInformation* field, const CNumberFormat& format, LPCTSTR caption,
                                             int alignment, int width, CFieldLinkOwner* owner, BOOL visible);
    virtual CFieldLink* CreateForeignFieldLink(CFieldInformation* field, const CBaseForeignType& type,
                                               LPCTSTR caption, int alignment, int width, BOOL visible);
    virtual CSearchCriteria* CreateSearchCriteria(CFieldInformation* field, int fieldType, BOOL required,
                                                  const orv::TextOrId& text);
    virtual CSortCriteria* CreateSortCriteria(CFieldInformation* field, int fieldType, const orv::TextOrId& text);
    // A new resize manager for the window (repaint on, no minimum sizes); the caller owns it.
    virtual CResizeObject* CreateResizeManager(CWnd* window);
    virtual CControl* CreateSingleLineEdit();
    virtual CControl* CreateLongEdit();
    virtual CControl* CreateFloatEdit();
    virtual CControl* CreateGridBox();
    virtual CControl* CreateEditGrid();
    virtual CControl* CreateMultiLineEdit();
    virtual CControl* CreateRichEdit();
    virtual CControl* CreateMaskEdit();
    virtual CControl* CreateDateEdit();
    virtual CControl* CreateTimeEdit();
    virtual CControl* CreateDateTimeEdit();
    virtual CControl* CreateTreeCtrl();
    virtual CControl* CreateListBox();
    virtual CControl* CreateCheckListBox();
    virtual CControl* CreateComboBox();
    virtual CPersistentObjectView* CreateEntryView(int definitionId, CWnd* parent, BOOL inDialog, BOOL onPage);
    virtual CPersistentObjectView* CreateListView(int templateId, CWnd* parent, BOOL inDialog, BOOL onPage);
    virtual CPropertySheetView* CreatePropertySheetView();
    virtual CMDIPropertySheet* CreateMDIPropertySheet();
    virtual CReportExecutor* CreateReportExecutor(int definitionId);
    virtual CReportSelectDlg* CreateReportSelectDialog(UINT templateId, CWnd* parent);

    // The host of a view by its flags, the on-page flag first.
    static ViewHostKind ChooseViewHost(BOOL inDialog, BOOL onPage);

protected:
    // The clone of the application's connection of that name; null when none is registered.
    static CSQLObject* CloneConnection(LPCTSTR connectionName);
};
