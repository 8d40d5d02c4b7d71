// Criteria: how a column takes part in a query.
//
// CCriteria ties one field (CFieldInformation, not owned) to a query, with the field's type
// and a text (a string-table id below 0x10000 is loaded). The object factory makes them
// (CreateSearchCriteria, CreateSortCriteria); the caller owns them.
//
// CSearchCriteria compares the column with a value by an SQL operator. Its operator table
// maps display texts to SQL operators: string 3020 of the string table (display text and
// operator on alternate lines), or without it the built-in list of nine operators whose
// display text is the operator itself (">", "<", "<>", "=", "<=", ">=", "LIKE", "IS NULL",
// "IS NOT NULL"). FilterOperators drops the NULL tests for a required field and the pattern
// and sound-alike operators (holding "LIKE" or "DIFFERENCE") for numbers, dates and times
// (types 1-4 and 9-14). The default operator is "=" for those types and "LIKE" for others.
// - SetOperator(sql operator): makes the table entry with that operator (any case) the
//   current one (its display text becomes the caption); FALSE when the table has none.
// - SetOperatorText(sql operator): stores the given operator (when given) and selects the
//   stored one, or the type's default when none is stored.
// - GetOperator: the SQL operator of the current caption (empty when none is selected).
//
// A search criterion may carry the format its value is typed in (SetFormatText: empty for
// the system's) and the decimals of a number (-1: the field's own); the field links set them.
// CSortCriteria orders a query by the column, ascending unless set otherwise.
// CTrigger is a view's command binding (views/baseview.h): the command id it is kept under
// (16 bits count), the view definition it opens and the prototype id of the persistent object
// (16 bits count).
#pragma once

#include "base/coll_map.h"
#include "base/collections.h"
#include "base/cstring.h"
#include "base/object.h"
#include "base/textorid.h"

class CFieldInformation;

// String id of the operator table.
enum : UINT { IDS_SEARCH_OPERATORS = 3020 };

class CCriteria : public CObject {
    DECLARE_DYNAMIC(CCriteria)

public:
    CCriteria(CFieldInformation* field, int fieldType, const orv::TextOrId& text);
    ~CCriteria() override = default;
    CCriteria(const CCriteria&) = delete;
    CCriteria& operator=(const CCriteria&) = delete;

    CFieldInformation* GetField() const { return m_field; }
    int GetFieldType() const { return m_fieldType; }
    const CString& GetText() const { return m_text; }
    void SetText(LPCTSTR text) { m_text = text ? text : L""; }

protected:
    int m_fieldType = 0;
    CString m_text;
    CFieldInformation* m_field = nullptr;
};

class CSearchCriteria : public CCriteria {
    DECLARE_DYNAMIC(CSearchCriteria)

public:
    CSearchCriteria(CFieldInformation* field, int fieldType, BOOL required, const orv::TextOrId& text);
    ~CSearchCriteria() override = default;

    virtual BOOL SetOperatorText(LPCTSTR sqlOperator);
    virtual void SetValue(LPCTSTR value) { m_value = value; }
    virtual CString GetValue() const { return m_value; }

    void LoadOperators(BOOL required);
    void FilterOperators(BOOL removeNullTests);
    BOOL SetOperator(LPCTSTR sqlOperator);
    const CString& GetOperatorCaption() const { return m_operatorCaption; }
    // The stored operator text (what SetOperatorText was given).
    const CString& GetOperatorText() const { return m_operator; }
    CString GetOperator() const;
    const CMapStringToString& GetOperatorTable() const { return m_operators; }
    // The operator a field of this type starts with: "=" or "LIKE".
    static LPCTSTR GetDefaultOperator(int fieldType);
    // The format a value is typed in: empty for the system's; a number's decimal character,
    // a date's, time's or date-time's mask. -1 decimals: the field's own.
    void SetFormatText(LPCTSTR format) { m_formatText = format ? format : L""; }
    const CString& GetFormatText() const { return m_formatText; }
    void SetDecimals(int decimals) { m_decimals = decimals; }
    int GetDecimals() const { return m_decimals; }

protected:
    CMapStringToString m_operators;
    CString m_operatorCaption;
    CString m_secondText;
    int m_index = -1;
    CStringArray m_textList;
    CString m_value;
    CString m_operator;
    CString m_formatText;
    int m_decimals = -1;
};

class CSortCriteria : public CCriteria {
    DECLARE_DYNAMIC(CSortCriteria)

public:
    CSortCriteria(CFieldInformation* field, int fieldType, const orv::TextOrId& text);
    ~CSortCriteria() override = default;

    BOOL IsAscending() const { return m_ascending; }
    void SetAscending(BOOL ascending) { m_ascending = ascending; }

protected:
    BOOL m_ascending = TRUE;
};

class CTrigger : public CObject {
    DECLARE_DYNAMIC(CTrigger)

public:
    CTrigger() = default;
    CTrigger(int commandId, UINT definitionId, int prototypeId)
        : m_commandId(commandId), m_definitionId(definitionId), m_prototypeId(prototypeId) {}
    ~CTrigger() override = default;

    WORD GetCommandId() const { return static_cast<WORD>(m_commandId); }
    UINT GetDefinitionId() const { return m_definitionId; }
    WORD GetPrototypeId() const { return static_cast<WORD>(m_prototypeId); }

protected:
    int m_commandId = 0;
    UINT m_definitionId = 0;
    int m_prototypeId = 0;
};
