// The type parts that choice fields and foreign-key fields carry as a second base.
//
// CBaseLogicalType: the allowed values of a choice field, in display order, and the display
// text of each (a value without a text shows as itself).
// - SetValues(values, texts or null): the values become a copy of `values`; with texts, value
//   i gets text i (the empty text where `texts` is shorter; texts past the last value are
//   ignored) when that text is not empty. The map is not emptied first: entries set earlier
//   stay unless the same value gets a new text.
// - GetTextForValue(out, value): the value's text, else the value itself; GetValueForText(out,
//   text): the first value (in the map's own order) whose text equals `text` exactly, else
//   the text itself; an empty text (or an empty map) is given back without a look. A value or
//   text up to 0xFFFF passed as a pointer is a string-table id (null is the empty text).
// - GetEmptyChoiceText(out): FALSE and `out` untouched here; the logical entry field
//   definition offers "(none)" (string 3018).
// - GetValueTexts(out): appends the text of every value, in order.
//
// CBaseForeignType: what shows and chooses a value of a field that refers to the rows of
// another persistent object.
// - display mode (constructor): 0 for entry fields (the value as one column; separator '-'),
//   any other (1 for list columns) one column per visible sub-link (separator TAB);
// - empty-choice text: string 3018 ("(none)") at construction; referenced definition id 0;
// - display-column definitions: the referenced record's fields shown for a value; owned.
// - The copy constructor takes the display mode, the referenced id and the separator (through
//   the other's GetSeparator); its empty-choice text and display columns start empty.
//   CopyFrom(other) replaces everything, the display columns by clones of the other's.
#pragma once

#include "base/coll_map.h"
#include "base/collections.h"
#include "base/cstring.h"
#include "base/wintypes.h"

class CViewFieldDefinition;

// String id of the empty choice's text, "(none)".
constexpr UINT IDS_EMPTY_CHOICE = 3018;

class CBaseLogicalType {
public:
    CBaseLogicalType();
    virtual ~CBaseLogicalType() = default;
    CBaseLogicalType(const CBaseLogicalType&) = delete;
    CBaseLogicalType& operator=(const CBaseLogicalType&) = delete;

    virtual CString& GetValueForText(CString& out, LPCTSTR text) const;
    virtual CString& GetTextForValue(CString& out, LPCTSTR value) const;
    virtual BOOL GetEmptyChoiceText(CString& out) const;

    void SetValues(const CStringArray& values, const CStringArray* texts);
    void GetValueTexts(CStringArray& out) const;
    const CStringArray& GetValues() const { return m_values; }
    const CMapStringToString& GetValueTextMap() const { return m_valueTexts; }

protected:
    CStringArray m_values;
    CMapStringToString m_valueTexts;
};

class CBaseForeignType {
public:
    explicit CBaseForeignType(int displayMode);
    CBaseForeignType(const CBaseForeignType& other);
    CBaseForeignType& operator=(const CBaseForeignType&) = delete;
    virtual ~CBaseForeignType();

    virtual void SetSeparator(WCHAR separator) { m_separator = separator; }
    virtual WCHAR GetSeparator() const { return m_separator; }

    void CopyFrom(const CBaseForeignType& other);

    int GetDisplayMode() const { return m_displayMode; }
    void SetDisplayMode(int mode) { m_displayMode = mode; }
    const CString& GetEmptyChoiceText() const { return m_emptyChoiceText; }
    void SetEmptyChoiceText(LPCTSTR text) { m_emptyChoiceText = text ? text : L""; }
    // Loads the empty-choice text from the string id (IDS_EMPTY_CHOICE when 0).
    void LoadEmptyChoiceText(UINT textId);
    int GetReferencedDefinitionId() const { return m_referencedDefinitionId; }
    void SetReferencedDefinitionId(int id) { m_referencedDefinitionId = id; }
    // The display-column definitions (owned by this part).
    const CObArray& GetDisplayColumns() const { return m_displayColumns; }
    // Takes ownership of the definition.
    void AddDisplayColumn(CViewFieldDefinition* definition);
    void RemoveAllDisplayColumns();

protected:
    int m_displayMode;
    CString m_emptyChoiceText;
    int m_referencedDefinitionId = 0;
    WCHAR m_separator;
    CObArray m_displayColumns;
};
