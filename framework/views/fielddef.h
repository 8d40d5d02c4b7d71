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
#pragma once

#include "base/cstring.h"
#include "base/object.h"

class CFieldInformation;
class CFieldLink;
class CFieldLinkOwner;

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

protected:
    int m_controlId;
    int m_tooltipId = 0;
    BOOL m_hasMinimum = FALSE;
    BOOL m_hasMaximum = FALSE;
    BOOL m_hasDefault = FALSE;
    CString m_defaultValue;
};
