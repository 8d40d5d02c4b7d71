// The typed entry field definitions: one class per kind of record-form field, each made by
// its own creator of the object factory (so a module can replace it). This file holds what
// they keep and check (limits, masks, formats, defaults, copies); binding them to the
// controls of a form is the record form's business.
//
// - CEntryCharFieldDefinition: input mask (empty) and maximum length (-1: the column size).
// - CEntryOleFieldDefinition: made with field id 0 and flags 1 (the entry definition sets the
//   field id); OLE type number 3033, OLE text (GetOleText null when empty); it takes no
//   default (SetDefaultValue always clears it).
// - CEntryDateFieldDefinition: date mask (empty or "WINI": the system short date) and CDate
//   limits; a default must be a date value text ("YYYYMMDD") or pass the date check of the
//   mask, within the limits set.
// - CEntryDateTimeFieldDefinition: seconds-omitted flag (1), mask and CDateTime limits; a
//   default must pass the date-time check. SetDefaultDateTime formats the value with the
//   mask, seconds omitted (nothing when it cannot be formatted).
// - CEntryTimeFieldDefinition: seconds-omitted flag (1), mask and CTime limits (both
//   1 January 1980 00:00:00 local at first); a default must pass the time check.
//   SetDefaultTime writes "%H:%M:%S".
// - CEntryFloatFieldDefinition: decimals (2), decimal character ('.'), its mode (0 system,
//   1 ',', other '.') and double limits; a default's number (0 for an empty text) must lie
//   within the limits set. SetDefaultDouble writes "%lf".
// - CEntryIntFieldDefinition: integer limits; a default's number (0 for an empty text) must
//   lie within the limits set.
// - CEntryLogicalFieldDefinition: the choice values and texts (CBaseLogicalType); a default
//   must be one of the values exactly; its empty choice is "(none)" (string 3018).
// - CEntryForeignFieldDefinition: the foreign type part (CBaseForeignType, display mode 0)
//   and the lookup's settings: a second control (id and the definition id of its trigger),
//   the row limit (0: the referenced list definition's, else 4000), the minimum typed length
//   (1; below 1 typed text never narrows the list), the lookup condition and order handed to
//   the referenced object, the keep-list flag, and a value list and two record maps kept for
//   the entry definition. Clone copies all of them with the foreign type part.
//   BuildKeyMask(out, field): the input mask of the referenced key, a run per key field of
//   the field's link joined by the separator: type 1 nine '9', 2 five '9', 3 and 4 nine
//   'X', 9 ten, 10 eleven, 11 eight, 12 twenty-two, 13 nineteen 'X', any other type as many
//   'X' as the field's size. CreateForeignFieldLink(field): the foreign field link of the
//   field through the object factory (a copy of the type part, the caption, left, width 0,
//   visible).
//   On a form (foreignfield.cpp) it makes a lookup combo box (fill on drop-down, type-ahead,
//   report on close-up, its minimum typed length), a check list box (single check) for an
//   owner-drawn list box with strings, a list box, or an edit. The referenced object comes
//   from the field's owner by the field's link (OpenLookupObject: its lookup condition with
//   the owner's placeholders resolved, unless the owner only shows its record). ShowValue
//   fills a list control (FillLookupControl) or shows the referenced record's text in an
//   edit, "(none)" for an empty key (GetLookupText the same as text). FillLookupControl: at
//   most the row limit; for a drop-down combo showing a value the row of the key (a list of
//   1 to 49 entries holding it is kept with the keep-list flag); for a typed text the rows
//   that begin with it once the minimum is typed; "(none)" first unless a mandatory field's
//   entry is chosen. StoreValue hands the chosen row's key to the owner's link fields (no
//   row: the key emptied); a row that is gone from its table meanwhile is refused with text
//   3057. IsEmpty: no chosen row (typed text resolved first) or, for other controls, an
//   empty key. The second control follows the field's access; RegisterTriggers gives the
//   view a trigger for it and for a combo box.
// Bound to a form (entrycontrols.cpp; the base's part in fielddef.h), each kind makes its own
// control: char an edit ("EDIT": with flag 0x2000 a rich edit, plain text with 0x4000, whose
// long content moves whole in modes 0 and 7 (show) and 0 and 1 (store, when modified);
// multi-line for ES_MULTILINE, a mask edit for a mask, else a
// single-line edit, limited to the maximum length or the column size) or a combo box; integer
// a number edit within its limits, or on a scroll bar or track bar a slider over its limits at
// its default; float a float edit (a whole-number edit over the full double range for 0
// decimals) with its limits, decimals and separator; date, time and date-time their edits
// with their own format and limits; logical a check box, the radio group that starts at its
// item (one radio per choice), an edit limited to its longest text, or a combo box of its
// texts after "(none)" (not for a mandatory field). Dates, times and date-times show and
// store value texts through their edits and, in other controls, text in their masks (text
// that does not read stores the null value); a float stores its number with its decimals; a
// logical field shows and stores the value of the chosen text, a check box's state (the
// first value checked; storing needs exactly two values and a definite state) or the checked
// radio. GetCurrentValueText: today "YYYYMMDD", the time "HH:MM[:SS]", or both. An OLE
// field asks the factory for its control (none in this system) and otherwise moves its
// content through the item's rich edit.
// An unacceptable default leaves the earlier one; null clears it. Limits are therefore set
// before the default. Clone makes the twin through the factory creator of the class, copies
// the entry part (CopyFrom) and then the class's own members and limits, so a clone keeps
// its default unchecked (a logical clone gets its values first).
#pragma once

#include "framework/core/date.h"
#include "framework/core/datetime.h"
#include "framework/core/records.h"

class CCollectionCtrl;
class CComboBoxCtrl;
class CSuperPersistentObject;
#include "framework/views/fielddef.h"
#include "framework/views/typemixins.h"
#include "time/timevalue.h"

#include <vector>

class CEntryCharFieldDefinition : public CEntryFieldDefinition {
    DECLARE_DYNAMIC(CEntryCharFieldDefinition)
public:
    explicit CEntryCharFieldDefinition(UINT fieldId) : CEntryFieldDefinition(fieldId, 0) {}
    CViewFieldDefinition* Clone() const override;
    CFieldLink* CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) override;
    CWnd* CreateControl(CFieldInformation* field, CWnd* dialog) override;
    BOOL ShowValue(CFieldInformation* field, CWnd* dialog, int mode) override;
    BOOL StoreValue(CFieldInformation* field, CWnd* dialog, int mode) override;
    void SetMask(LPCTSTR mask) { m_mask = mask ? mask : L""; }
    const CString& GetMask() const { return m_mask; }
    void SetMaxLength(int length) { m_maxLength = length; }
    int GetMaxLength() const { return m_maxLength; }

protected:
    CString m_mask;
    int m_maxLength = -1;
};

class CEntryOleFieldDefinition : public CEntryFieldDefinition {
    DECLARE_DYNAMIC(CEntryOleFieldDefinition)
public:
    CEntryOleFieldDefinition() : CEntryFieldDefinition(0, 1) {}
    CViewFieldDefinition* Clone() const override;
    void SetDefaultValue(LPCTSTR value) override;
    CWnd* CreateControl(CFieldInformation* field, CWnd* dialog) override;
    BOOL ShowValue(CFieldInformation* field, CWnd* dialog, int mode) override;
    BOOL StoreValue(CFieldInformation* field, CWnd* dialog, int mode) override;
    virtual void SetOleText(LPCTSTR text) { m_oleText = text ? text : L""; }
    virtual LPCTSTR GetOleText() const { return m_oleText.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_oleText); }
    virtual void SetOleType(int type) { m_oleType = type; }
    virtual int GetOleType() const { return m_oleType; }

protected:
    int m_oleType = 3033;
    CString m_oleText;
};

class CEntryDateFieldDefinition : public CEntryFieldDefinition {
    DECLARE_DYNAMIC(CEntryDateFieldDefinition)
public:
    explicit CEntryDateFieldDefinition(UINT fieldId) : CEntryFieldDefinition(fieldId, 0) {}
    CViewFieldDefinition* Clone() const override;
    CFieldLink* CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) override;
    void SetDefaultValue(LPCTSTR value) override;
    CWnd* CreateControl(CFieldInformation* field, CWnd* dialog) override;
    CString GetCurrentValueText() const override;
    BOOL ShowValue(CFieldInformation* field, CWnd* dialog, int mode) override;
    BOOL StoreValue(CFieldInformation* field, CWnd* dialog, int mode) override;
    void SetMask(LPCTSTR mask) { m_mask = mask ? mask : L""; }
    const CString& GetMask() const { return m_mask; }
    // Each limit null: none.
    void SetLimits(const CDate* minimum, const CDate* maximum);
    CDate GetMinValue() const { return m_minimum; }
    CDate GetMaxValue() const { return m_maximum; }
    BOOL HasMinimum() const { return m_hasMinimum; }
    BOOL HasMaximum() const { return m_hasMaximum; }

protected:
    BOOL IsAcceptableDate(LPCTSTR text) const;

    CString m_mask;
    CDate m_minimum;
    CDate m_maximum;
};

class CEntryDateTimeFieldDefinition : public CEntryFieldDefinition {
    DECLARE_DYNAMIC(CEntryDateTimeFieldDefinition)
public:
    explicit CEntryDateTimeFieldDefinition(UINT fieldId) : CEntryFieldDefinition(fieldId, 0) {}
    CViewFieldDefinition* Clone() const override;
    CFieldLink* CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) override;
    void SetDefaultValue(LPCTSTR value) override;
    CWnd* CreateControl(CFieldInformation* field, CWnd* dialog) override;
    CString GetCurrentValueText() const override;
    BOOL StoreValue(CFieldInformation* field, CWnd* dialog, int mode) override;
    void SetDefaultDateTime(const CDateTime& value);
    void SetMask(LPCTSTR mask) { m_mask = mask ? mask : L""; }
    const CString& GetMask() const { return m_mask; }
    void SetWithoutSeconds(BOOL on) { m_withoutSeconds = on ? 1 : 0; }
    BOOL GetWithoutSeconds() const { return m_withoutSeconds; }
    void SetLimits(const CDateTime* minimum, const CDateTime* maximum);
    CDateTime GetMinValue() const { return m_minimum; }
    CDateTime GetMaxValue() const { return m_maximum; }
    BOOL HasMinimum() const { return m_hasMinimum; }
    BOOL HasMaximum() const { return m_hasMaximum; }

protected:
    BOOL m_withoutSeconds = 1;
    CString m_mask;
    CDateTime m_minimum;
    CDateTime m_maximum;
};

class CEntryTimeFieldDefinition : public CEntryFieldDefinition {
    DECLARE_DYNAMIC(CEntryTimeFieldDefinition)
public:
    explicit CEntryTimeFieldDefinition(UINT fieldId);
    CViewFieldDefinition* Clone() const override;
    CFieldLink* CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) override;
    void SetDefaultValue(LPCTSTR value) override;
    CWnd* CreateControl(CFieldInformation* field, CWnd* dialog) override;
    CString GetCurrentValueText() const override;
    BOOL ShowValue(CFieldInformation* field, CWnd* dialog, int mode) override;
    BOOL StoreValue(CFieldInformation* field, CWnd* dialog, int mode) override;
    void SetDefaultTime(const CTime& value);
    void SetMask(LPCTSTR mask) { m_mask = mask ? mask : L""; }
    const CString& GetMask() const { return m_mask; }
    void SetWithoutSeconds(BOOL on) { m_withoutSeconds = on ? 1 : 0; }
    BOOL GetWithoutSeconds() const { return m_withoutSeconds; }
    void SetLimits(const CTime* minimum, const CTime* maximum);
    CTime GetMinValue() const { return m_minimum; }
    CTime GetMaxValue() const { return m_maximum; }
    BOOL HasMinimum() const { return m_hasMinimum; }
    BOOL HasMaximum() const { return m_hasMaximum; }
    // Midnight of 1 January 1980, local time: the day every time value lies on.
    static CTime TimeBase();

protected:
    BOOL m_withoutSeconds = 1;
    CString m_mask;
    CTime m_minimum;
    CTime m_maximum;
};

class CEntryFloatFieldDefinition : public CEntryFieldDefinition {
    DECLARE_DYNAMIC(CEntryFloatFieldDefinition)
public:
    explicit CEntryFloatFieldDefinition(UINT fieldId) : CEntryFieldDefinition(fieldId, 0) {}
    CViewFieldDefinition* Clone() const override;
    CFieldLink* CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) override;
    void SetDefaultValue(LPCTSTR value) override;
    CWnd* CreateControl(CFieldInformation* field, CWnd* dialog) override;
    BOOL StoreValue(CFieldInformation* field, CWnd* dialog, int mode) override;
    void SetDefaultDouble(double value);
    void SetDecimals(int decimals) { m_decimals = decimals; }
    int GetDecimals() const { return m_decimals; }
    // 0 the system's character, 1 ',', any other '.'.
    void SetSeparatorMode(int mode);
    int GetSeparatorMode() const { return m_separatorMode; }
    WCHAR GetDecimalCharacter() const { return m_decimalCharacter; }
    void SetLimits(const double* minimum, const double* maximum);
    double GetMinValue() const { return m_minimum; }
    double GetMaxValue() const { return m_maximum; }
    BOOL HasMinimum() const { return m_hasMinimum; }
    BOOL HasMaximum() const { return m_hasMaximum; }

protected:
    int m_decimals = 2;
    WCHAR m_decimalCharacter = L'.';
    int m_separatorMode = 0;
    double m_minimum = 0;
    double m_maximum = 0;
};

class CEntryIntFieldDefinition : public CEntryFieldDefinition {
    DECLARE_DYNAMIC(CEntryIntFieldDefinition)
public:
    explicit CEntryIntFieldDefinition(UINT fieldId) : CEntryFieldDefinition(fieldId, 0) {}
    CViewFieldDefinition* Clone() const override;
    void SetDefaultValue(LPCTSTR value) override;
    CWnd* CreateControl(CFieldInformation* field, CWnd* dialog) override;
    void SetLimits(const int* minimum, const int* maximum);
    int GetMinValue() const { return m_minimum; }
    int GetMaxValue() const { return m_maximum; }
    BOOL HasMinimum() const { return m_hasMinimum; }
    BOOL HasMaximum() const { return m_hasMaximum; }

protected:
    int m_minimum = 0;
    int m_maximum = 0;
};

class CEntryLogicalFieldDefinition : public CEntryFieldDefinition, public CBaseLogicalType {
    DECLARE_DYNAMIC(CEntryLogicalFieldDefinition)
public:
    explicit CEntryLogicalFieldDefinition(UINT fieldId) : CEntryFieldDefinition(fieldId, 0) {}
    CViewFieldDefinition* Clone() const override;
    void SetDefaultValue(LPCTSTR value) override;
    BOOL GetEmptyChoiceText(CString& out) const override;
    CWnd* CreateControl(CFieldInformation* field, CWnd* dialog) override;
    BOOL ShowValue(CFieldInformation* field, CWnd* dialog, int mode) override;
    BOOL StoreValue(CFieldInformation* field, CWnd* dialog, int mode) override;
    BOOL EnableFieldControl(int controlId, CWnd* dialog, BOOL enable) override;
    BOOL IsEmpty(CFieldInformation* field, CWnd* dialog) override;

protected:
    // The radio buttons of the group that starts at the own item, at most `choices`.
    std::vector<HWND> RadioGroup(CWnd* dialog, INT_PTR choices) const;
    // The position of a display text among the choices; -1 when it is none of them.
    int ChoiceIndexOf(const CString& text) const;
};

class CEntryForeignFieldDefinition : public CEntryFieldDefinition, public CBaseForeignType {
    DECLARE_DYNAMIC(CEntryForeignFieldDefinition)
public:
    explicit CEntryForeignFieldDefinition(UINT fieldId) : CEntryFieldDefinition(fieldId, 0), CBaseForeignType(0) {}
    CViewFieldDefinition* Clone() const override;

    virtual void SetRowLimit(int limit) { m_rowLimit = limit; }
    virtual int GetRowLimit() const { return m_rowLimit; }
    virtual CFieldLink* CreateForeignFieldLink(CFieldInformation* field);
    virtual BOOL BuildKeyMask(CString& mask, CFieldInformation* field) const;
    virtual BOOL KeepsList() const { return m_keepList; }

    void SetSecondControl(int controlId, int definitionId) {
        m_secondControlId = controlId;
        m_secondDefinitionId = definitionId;
    }
    int GetSecondControlId() const { return m_secondControlId; }
    int GetSecondDefinitionId() const { return m_secondDefinitionId; }
    void SetMinTypedLength(short length) { m_minTypedLength = length; }
    short GetMinTypedLength() const { return m_minTypedLength; }
    void SetLookupCondition(LPCTSTR condition, LPCTSTR order) {
        m_lookupCondition = condition ? condition : L"";
        m_lookupOrder = order ? order : L"";
    }
    const CString& GetLookupCondition() const { return m_lookupCondition; }
    const CString& GetLookupOrder() const { return m_lookupOrder; }
    void SetKeepList(BOOL keep) { m_keepList = keep ? 1 : 0; }

    // ---- on a form (foreignfield.cpp) -----------------------------------------------------
    CWnd* CreateControl(CFieldInformation* field, CWnd* dialog) override;
    BOOL RegisterTriggers(CFieldInformation* field, CBaseView* view, int mode) override;
    BOOL StoreValue(CFieldInformation* field, CWnd* dialog, int mode) override;
    BOOL ShowValue(CFieldInformation* field, CWnd* dialog, int mode) override;
    BOOL EnableFieldControl(int controlId, CWnd* dialog, BOOL enable) override;
    BOOL IsEmpty(CFieldInformation* field, CWnd* dialog) override;
    virtual BOOL OnLookupComboCreated(CFieldInformation* /*field*/, CComboBoxCtrl* /*combo*/) { return FALSE; }
    virtual BOOL ShowLookupValue(CFieldInformation* field, CWnd* dialog, BOOL listFlag);
    virtual BOOL GetLookupText(CFieldInformation* field, CString& text, BOOL flag);
    virtual BOOL FillLookupControl(CFieldInformation* field, CCollectionCtrl* control, BOOL listFlag);
    // The referenced object of the field's foreign key, its lookup condition and order set, and
    // the key's current values by the referenced object's field ids; null without one.
    virtual CSuperPersistentObject* OpenLookupObject(CFieldInformation* field, CMapWordToString& key);
    CDWordArray& GetValueList() { return m_valueList; }
    CMapWordToString& GetFirstRecord() { return m_firstRecord; }
    CMapWordToString& GetSecondRecord() { return m_secondRecord; }

protected:
    int m_secondControlId = 0;
    int m_secondDefinitionId = 0;
    int m_rowLimit = 0;
    short m_minTypedLength = 1;
    CDWordArray m_valueList;
    CString m_lookupCondition;
    CString m_lookupOrder;
    CMapWordToString m_firstRecord;
    CMapWordToString m_secondRecord;
    BOOL m_keepList = 0;
};

// A range narrowed by the limits a definition sets (its HasMinimum / GetMinValue and
// HasMaximum / GetMaxValue).
template <class Definition, class Value>
void NarrowToLimits(const Definition& definition, Value& lower, Value& upper) {
    if (definition.HasMinimum()) lower = definition.GetMinValue();
    if (definition.HasMaximum()) upper = definition.GetMaxValue();
}

// An edit's range (its GetRange and SetRange of two values) narrowed by a definition's limits.
template <class Value, class Edit, class Definition>
void NarrowEditRange(Edit& edit, const Definition& definition) {
    Value lower;
    Value upper;
    edit.GetRange(lower, upper);
    NarrowToLimits(definition, lower, upper);
    edit.SetRange(lower, upper);
}
