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
// - CreateGridBox(): a new CGridBox (controls/gridbox.h) as its control part, without a
//   window. CreateEditGrid(): a new CEditGrid (controls/editgrid.h) the same way.
//   CreateTreeCtrl(): a new CTreeCtrlEx (controls/treectrl.h) as its control part, without a
//   window (a tree list makes its own tree; this one takes over a dialog's tree).
// - CreateTraceDialog(text, parent): a CTraceDlg (template 3023) that shows the text (kept
//   as a pointer: it must outlive the dialog).
// - CreateTraceOptionDialog(parent): a CTraceOptionDlg (template 3029), which the caller runs
//   modally.
// - CreateLoginDialog(connection name): a CODBCLoginDlg (template 3028) for the application's
//   connection of that name, which the caller runs modally.
// - CreateEntryFieldDefinition(field id): a new CEntryFieldDefinition of that field with
//   flags 0 (caption from the field id's string, control id = field id).
// - ReservedCreator(): null.
//
// The other kinds get their creator together with their product, each as one more virtual
// operation here, so that no caller changes when they come: the other definitions, field
// links, views and the entry control of
// the views and forms (CreateEntryDefinition ... CreateEntryControl, CreateEntryView,
// CreateListView, CreateChildListView, CreateReportSelectDialog, CreateResizeObject ...),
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
    virtual CEntryFieldDefinition* CreateEntryFieldDefinition(UINT fieldId);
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
    virtual CControl* CreateTreeCtrl();

protected:
    // The clone of the application's connection of that name; null when none is registered.
    static CSQLObject* CloneConnection(LPCTSTR connectionName);
};
