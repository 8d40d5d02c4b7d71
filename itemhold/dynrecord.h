// The item module's table record: the framework's CDynamicPersistentObject whose columns are
// CDynamicFieldInformation objects made from the folder link's field links, with the link's
// settings that the session hands it.
//
// - AddField(column, ODBC SQL type, size, mandatory, key): a CMySQLBitDynamicFieldInformation
//   for a BIT column of size 1 on a MySQL-family server, a CDynamicFieldInformation for every
//   other column; the framework type follows FieldTypeOfSqlType. Field numbers count per
//   record from 5000 (the number after the highest, else the first one free), so however
//   often a session connects they never leave the 16 bits of a field number; a record that
//   has no number left refuses the column (null).
// - FindFieldByPropTag: the first field, in field-map order, with that MAPI tag.
// - CollectLinkWarnings(warnings): field by field in field-map order, the warnings gathered
//   by a field's link copy are put in front of what the array holds (so a later field's come
//   first), in their own order; the field's list is emptied.
// - BuildFilteredDeleteStatement: "DELETE FROM <table>", with " WHERE (" + the WHERE filter
//   (its ORDER BY part left out) + "\n)" unless the filter is empty or deletes ignore it.
//   FALSE without a table name.
// - Settings the session gives the record: the link's start and end commands (held for the
//   session, not cloned), the contact picture mode, the attachment extraction path and its two
//   flags. A clone is an item-module record again, with its attachment record cloned.
#pragma once

#include "base/cstring.h"
#include "base/wintypes.h"
#include "framework/data/dynpersistent.h"

namespace itemhold {

class CDynamicFieldInformation;

// The first field number of a record.
enum : WORD { DYNREC_FIRST_FIELD_NUMBER = 5000 };

// The framework field type (DBFT_*) of a column of the given ODBC SQL type.
UINT FieldTypeOfSqlType(int sqlType);

class CDynamicPersistentObject : public ::CDynamicPersistentObject {
    DECLARE_DYNAMIC(CDynamicPersistentObject)

public:
    CDynamicPersistentObject();
    ~CDynamicPersistentObject() override;

    CDynamicFieldInformation* AddField(LPCTSTR column, int sqlType, UINT size, BOOL mandatory, BOOL key);
    CDynamicFieldInformation* FindFieldByPropTag(ULONG tag) const;
    void CollectLinkWarnings(CStringArray& warnings);
    BOOL BuildFilteredDeleteStatement(CString& sql);

    void SetStartCommand(LPCTSTR command) { m_moduleText1 = command ? command : L""; }
    const CString& GetStartCommand() const { return m_moduleText1; }
    void SetEndCommand(LPCTSTR command) { m_moduleText2 = command ? command : L""; }
    const CString& GetEndCommand() const { return m_moduleText2; }
    void SetContactPictureMode(BOOL on) { m_moduleFlag = on ? TRUE : FALSE; }
    BOOL GetContactPictureMode() const { return m_moduleFlag; }
    void SetExtractionPath(LPCTSTR path) { m_moduleSetting = path ? path : L""; }
    const CString& GetExtractionPath() const { return m_moduleSetting; }
    void SetExtractionEnabled(BOOL on) { m_moduleNumber1 = on ? 1 : 0; }
    BOOL GetExtractionEnabled() const { return m_moduleNumber1 != 0; }
    void SetDeleteExtractedFiles(BOOL on) { m_moduleNumber2 = on ? 1 : 0; }
    BOOL GetDeleteExtractedFiles() const { return m_moduleNumber2 != 0; }
    BOOL GetNoFilterOnSelect() const { return m_noFilterOnSelect; }
    BOOL GetNoFilterOnDelete() const { return m_noFilterOnDelete; }

protected:
    ::CDynamicPersistentObject* NewEmptyRecord() const override { return new CDynamicPersistentObject(); }
};

}  // namespace itemhold
