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
//
// The attachment table (attachtable.cpp), on the main record:
// - CreateAttachmentRecord(table, access mode): the table is a text or a string id; an empty
//   one makes nothing (null). Otherwise the record's child records go, and a new record of the
//   table with the definition id 61001, a relation 61001 from this record's definition, and
//   identifier quoting as the access mode says (the link's quoting value) becomes the child
//   61001, which is returned.
// - ReadAttachmentSettings(section), on the attachment record: the attachment section's
//   "InsertSQLCmd", "UpdateSQLCmd", "DeleteSQLCmd", "UnicodePrefix", "UnicodePostfix",
//   "WhereFilter", "UpdateIgnoreWhereFilter", "DeleteIgnoreWhereFilter" (1 = on) and
//   "ExtractionFullPath" with, only when that path is set, "ExtractionEnabled" and
//   "DeleteExtractedFiles" (1 = on; both off without a path).
// - MapToParentField(field, parent column): the attachment field becomes a key field that
//   carries the main record's field of that column name (relation 61001, this record's
//   definition id, that field's number); FALSE when this record has no such column.
//   ApplyParentMappings(section): every attachment field whose column has a value in the
//   section's "ParentMappings" ("ParentMappings\<column>" = main column) is mapped so;
//   a mapping that names no column of the main record is an error (FALSE, its text).
// - ConnectAttachmentTable(data source, login, password, section, error): the attachment
//   record gets a connection of its own. With "UseParentConnection" (default 1) = 1 it works
//   on the main record's connection (a statement of its own on the same connection
//   handle), so the given data source, login and password need not be sent again; otherwise
//   it connects to the section's "DataSource" with its "Login" and its stored password
//   (encrypted "Password", never written anywhere in the clear). Either way it takes the
//   main statement's time-out, the driver's identifier quote when its quoting is on, and
//   the table is tried with the record's columns (a statement that matches no row). Any
//   failure leaves the attachment record without a connection and gives FALSE with the
//   reason: no attachment record ("Attachment object not allocated"), no main connection,
//   a password that cannot be read, a section without a data source ("The attachment table
//   names no data source of its own.": the driver manager would connect to its default
//   one), the driver's connect or statement text.
// - TryTable(statement, error): the record's table and columns tried on the statement object
//   (attachtable.cpp) by statements that match no row: the record's columns selected by
//   name (a failure gives the driver's text), then the table's own columns described, among
//   which every column of the record must be (case-insensitive): a column renamed or dropped
//   is an error on every driver ("The linked column %s is not in the table %s: ..."), also
//   on SQLite3, which reads a double-quoted name that matches no column as a text.
#pragma once

#include "base/cstring.h"
#include "base/textorid.h"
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

    CDynamicPersistentObject* CreateAttachmentRecord(orv::TextOrId table, int accessMode);
    CDynamicPersistentObject* GetAttachmentRecord() const;
    void ReadAttachmentSettings(LPCTSTR section);
    BOOL MapToParentField(CDynamicFieldInformation* field, LPCTSTR parentColumn);
    BOOL ApplyParentMappings(LPCTSTR section, CString& error);
    BOOL TryTable(CSQLObject* statement, CString& error);
    BOOL ConnectAttachmentTable(LPCTSTR dataSource, LPCTSTR login, LPCTSTR password, LPCTSTR section,
                                CString& error);

protected:
    ::CDynamicPersistentObject* NewEmptyRecord() const override { return new CDynamicPersistentObject(); }
};

// The section of an attachment section's parent mappings: the section, "\\" and "ParentMappings".
CString GetParentMappingsSection(LPCTSTR section);

}  // namespace itemhold
