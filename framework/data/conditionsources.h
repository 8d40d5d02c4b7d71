// What the query conditions of a persistent object (CSuperPersistentObject's condition
// operations) read of the views' field links and definitions. The views' classes implement
// these interfaces; the data layer knows nothing else of them.
//
// - CConditionFieldLink: a field link that carries a field information object (not owned).
//   A search link of a lookup gives the field of one displayed column; a float field link
//   also gives its decimal separator and number of decimals (GetNumberFormat TRUE). A filter
//   link gives a value text and the operator text held in its operator map under its own
//   key (both empty by default).
// - CConditionDefinition: a definition (entry, foreign-type or list definition) that keeps
//   criteria by field id: value texts and operator texts (a missing operator means "=").
// - CLookupDefinition: the definition behind a lookup field (a foreign-key field that looks
//   its value up in the referenced table): the id of the referenced table's list definition,
//   the ids of the fields the lookup shows and sorts by, the separator of typed search texts
//   ("-", or TAB when the definition refers to another one), its foreign type part and
//   control id (for the lookup's field link), and its criteria.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "base/wintypes.h"
#include "framework/core/records.h"

class CBaseForeignType;
class CFieldInformation;

class CConditionFieldLink {
public:
    virtual ~CConditionFieldLink() = default;
    virtual CFieldInformation* GetFieldInformation() const = 0;
    virtual BOOL GetNumberFormat(TCHAR& /*decimalSeparator*/, short& /*decimals*/) const { return FALSE; }
    virtual CString GetFilterValue() const { return CString(); }
    virtual CString GetFilterOperator() const { return CString(); }
};

class CConditionDefinition {
public:
    virtual ~CConditionDefinition() = default;
    virtual const CMapWordToString& GetCriteriaValues() const = 0;
    virtual const CMapWordToString& GetCriteriaOperators() const = 0;
};

class CLookupDefinition : public CConditionDefinition {
public:
    virtual WORD GetReferencedListId() const = 0;
    virtual void GetLookupFieldIds(CWordArray& ids) const = 0;
    virtual void GetSortFieldIds(CWordArray& ids) const = 0;
    virtual TCHAR GetSearchSeparator() const = 0;
    virtual const CBaseForeignType& GetForeignPart() const = 0;
    virtual int GetLookupControlId() const = 0;
};
