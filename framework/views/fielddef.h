// Field definitions of the views: what binds one field of a persistent object to a column
// of a list or a control of a record form. Plain data objects without windows.
//
// CViewFieldDefinition (the part list columns and entry fields share):
// - field id: the record field; also the string-table id of the default caption;
// - flags: behaviour bits of the kind (entry fields: 0x100 mandatory ...);
// - caption: at construction the string whose id is the field id (none for id 0).
//   SetCaption(text) stores the text (null as empty) and, when that leaves the caption empty
//   and the field id is not 0, loads the field id's string; SetCaption(id) loads the string
//   of the id and, when there is none, the field id's string.
// - Clone: a new definition of the same content (the base makes a CViewFieldDefinition with
//   field id 0); CopyFrom takes the field id, the caption and the flags of another.
// - CreateFieldLink(field, owner): the field link that shows the field in lists and searches
//   (fieldlink.h); null here and whenever no field is given (entry fields: entryfields.h,
//   list columns: columndefs.h).
// Texts are loaded through the application object (CSuperApp::LoadMessageText) when the
// module has one, else from the module's string table (LoadText); ResolveText reads a text
// parameter, where a pointer value up to 0xFFFF is a string id and null the empty text.
//
// CEntryFieldDefinition (a field of a record form; the typed kinds derive from it):
// - made with (field id, flags); control id = field id, tooltip id 0, no limits, no default;
// - SetControlId(0) stores the field id (as the entry definition's add-field operations do);
// - Clone asks the object factory for a new entry field definition and copies this one
//   into it (null without a factory); CopyFrom also takes the control id, the tooltip id
//   and the default value (through SetDefaultValue) and leaves the copy without limits.
//
// Binding to a form's control (entrycontrols.cpp). The definition keeps no window: every call
// finds the dialog's item again by id (0: the own control id), and the framework control
// attached to it (the one CreateControl made; it belongs to the caller). Without a dialog
// window or an item of that id the calls do nothing and answer FALSE, except IsControlEmpty
// and IsControlValid (TRUE). Window classes compare without regard to case.
// - CreateControl(field, dialog): the typed kinds make their control through the object
//   factory and attach it (AttachControl with id 0), deleting it when that fails; the base
//   makes none. AttachControl subclasses the item (with id 0 and flag 0x400 a spin edit's
//   buttons go off first) and gives the control the tooltip id as its prompt id.
// - GetBinaryFromControl / SetBinaryToControl move a long value out of or into a rich edit
//   (its content streamed); every other control answers FALSE.
// - GetControlText / SetControlText by the control found: a rich edit's text; an edit's value text; an item
//   control's selected entry (read: its text, or the window text without a selection; write:
//   the entry of that text is selected, a text not in the list is added and selected); a
//   slider's position; anything else the window text.
// - ShowValue (mode 9: nothing, TRUE) puts the field's current value text into the control;
//   StoreValue (mode 6: nothing, TRUE) writes the control's text as the field's current
//   value. The typed kinds convert (entryfields.h).
// - UpdateAccess(field, dialog, request): a nonzero request becomes IsEditable(field), then
//   EnableFieldControl and OnAccessChanged. IsEditable: the field's rights hold 28 (insert,
//   select, update) without an owning record, 12 for a new record (state 3), else 24.
//   EnableFieldControl: flag 0x40 shows the item, else 0x20 hides it; an edit becomes read-only
//   or writable, a framework combo box read-only or writable, a "STATIC" item is left alone,
//   any other item is enabled or disabled (the focus moved on first).
// - IsControlEmpty: an edit by its own test; an item control without a selected entry by its
//   window text; a button never; anything else by its window text. IsControlValid: an edit's
//   own check, TRUE for the rest. IsEmpty / IsValid ask the own control.
// - GetCurrentValueText: the value of the present moment (empty here; dates and times have
//   one); InitNewValue and RegisterTriggers do nothing (TRUE).
#pragma once

#include "base/cstring.h"
#include "base/object.h"

class CBaseView;
class CBlob;
class CControl;
class CFieldInformation;
class CFieldLink;
class CFieldLinkOwner;
class CWnd;

class CViewFieldDefinition : public CObject {
    DECLARE_DYNAMIC(CViewFieldDefinition)
public:
    explicit CViewFieldDefinition(UINT fieldId);
    ~CViewFieldDefinition() override = default;

    virtual void SetFieldId(UINT fieldId) { m_fieldId = fieldId; }
    virtual void SetCaption(UINT captionId);
    virtual void SetCaption(LPCTSTR text);
    virtual void SetFlags(UINT flags) { m_flags = flags; }
    virtual CFieldLink* CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner);
    virtual CViewFieldDefinition* Clone() const;
    virtual CViewFieldDefinition* CopyFrom(const CViewFieldDefinition& other);

    UINT GetFieldId() const { return m_fieldId; }
    UINT GetFlags() const { return m_flags; }
    const CString& GetCaption() const { return m_caption; }

    // The text of a string id (empty when there is none).
    static CString LoadText(UINT id);
    static CString ResolveText(LPCTSTR text);

protected:

    UINT m_fieldId;
    UINT m_flags = 0;
    CString m_caption;

private:
    CViewFieldDefinition(const CViewFieldDefinition&) = delete;
    CViewFieldDefinition& operator=(const CViewFieldDefinition&) = delete;
};

class CEntryFieldDefinition : public CViewFieldDefinition {
    DECLARE_DYNAMIC(CEntryFieldDefinition)
public:
    CEntryFieldDefinition(UINT fieldId, UINT flags);
    ~CEntryFieldDefinition() override = default;

    CViewFieldDefinition* Clone() const override;
    CViewFieldDefinition* CopyFrom(const CViewFieldDefinition& other) override;
    // The link by the field's type (CreateFieldLinkByType, fieldlink.h), left-aligned for
    // other types, width 0, visible.
    CFieldLink* CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) override;

    virtual void SetControlId(int controlId) { m_controlId = controlId ? controlId : static_cast<int>(m_fieldId); }
    virtual int GetControlId() const { return m_controlId; }
    virtual void SetTooltipId(int tooltipId) { m_tooltipId = tooltipId; }
    virtual int GetTooltipId() const { return m_tooltipId; }
    // A default value text (null: no default).
    virtual void SetDefaultValue(LPCTSTR value);
    virtual BOOL HasDefaultValue() const { return m_hasDefault; }
    virtual CString GetDefaultValue() const { return m_defaultValue; }

    // ---- binding to a form's control (entrycontrols.cpp) ----------------------------------
    virtual CString GetCurrentValueText() const { return CString(); }
    virtual CWnd* CreateControl(CFieldInformation* field, CWnd* dialog);
    virtual BOOL RegisterTriggers(CFieldInformation* /*field*/, CBaseView* /*view*/, int /*mode*/) { return TRUE; }
    virtual BOOL AttachControl(CControl* control, CWnd* dialog, int controlId);
    virtual BOOL GetBinaryFromControl(int controlId, CBlob& value, CWnd* dialog);
    virtual BOOL GetControlText(int controlId, CString& text, CWnd* dialog);
    virtual BOOL SetBinaryToControl(int controlId, const CBlob& value, CWnd* dialog);
    virtual BOOL SetControlText(int controlId, LPCTSTR text, CWnd* dialog);
    virtual BOOL StoreValue(CFieldInformation* field, CWnd* dialog, int mode);
    virtual BOOL ShowValue(CFieldInformation* field, CWnd* dialog, int mode);
    virtual BOOL EnableFieldControl(int controlId, CWnd* dialog, BOOL enable);
    virtual BOOL UpdateAccess(CFieldInformation* field, CWnd* dialog, BOOL request);
    virtual BOOL IsEditable(CFieldInformation* field);
    virtual BOOL IsControlEmpty(int controlId, CWnd* dialog);
    virtual BOOL IsEmpty(CFieldInformation* field, CWnd* dialog);
    virtual BOOL IsControlValid(int controlId, CWnd* dialog);
    virtual BOOL IsValid(CFieldInformation* field, CWnd* dialog);
    virtual BOOL InitNewValue(CFieldInformation* /*field*/, CWnd* /*view*/) { return TRUE; }
    virtual void OnAccessChanged(CFieldInformation* /*field*/, CWnd* /*control*/, BOOL /*access*/) {}

    // The exchange modes the definitions test.
    enum : int { kModeKeepStored = 6, kModeShowAgain = 8, kModeKeepShown = 9 };

protected:
    // The dialog's item of that id (0: the own control id); null without one.
    CWnd* FindItem(int controlId, CWnd* dialog) const;
    // The framework control attached to that item; null without one.
    CControl* FindControl(int controlId, CWnd* dialog) const;
    // The item's window class is `name` (any case).
    static BOOL IsItemClass(CWnd* item, LPCTSTR name);
    // Attaches the made control (id 0) and answers its window; deletes it and answers null
    // when it cannot be attached.
    CWnd* Attached(CControl* control, CWnd* dialog);

    int m_controlId;
    int m_tooltipId = 0;
    BOOL m_hasMinimum = FALSE;
    BOOL m_hasMaximum = FALSE;
    BOOL m_hasDefault = FALSE;
    CString m_defaultValue;
};
