// The field definition of a folder link exchanged with the item module (IItemhold): which
// Outlook field goes to which column, with each column's SQL type, size, key flags, new-record
// statement and conversion text. The item module keeps it; the configuration side reads it
// into its two link arrays, writes it back from them and deletes it. Lists cross as flat
// SAFEARRAYs of BSTR; numbers are decimal texts, flags "0" or "1"; the conversion text carries
// "[UTC_DB_VALUES]" when the column's UTC flag is set.
//
// Tuples:
// - AppendFieldTuple (written, 7 per Outlook field, every field in array order): field name,
//   column name, SQL type, size, mandatory flag, primary key flag, conversion with marker; a
//   field without a column: its name and 6 empty texts.
// - read field tuples (7 per field): field name, Outlook type code, column name, SQL type,
//   size, conversion with marker, value list. AddDefinitionLinks takes one group: the field
//   link set (name, type, value list), the column link set (name, type, size, conversion,
//   empty statement; none for an empty column name) and the field pointed at it.
// - AppendKeyTuple (written, 6 per column whose mandatory or key flag is set): column name,
//   SQL type, size, mandatory flag, key flag, new-record statement.
// - read key tuples (6 per column): column name, SQL type, size, statement, mandatory flag,
//   key flag. ApplyKeyTuples: with at least 6 texts every column's flags are cleared first;
//   each group sets its column (an unknown one is added with an empty conversion) with the
//   statement and the two flags. Fewer than 6 texts change nothing. Groups are taken whole;
//   a shorter rest is ignored.
//
// Operations (each on an item module object the caller made, released by the caller):
// - ReadLinkDefinition: GetOutlookFields and GetDefinitionPrimaryKeys for the folder, data
//   source and table; what came is applied even when a call failed (the failure is answered
//   after it, with its error information). The ANSI quoting flag as stored; the names of
//   read-only Outlook fields (IsReadOnlyField) in readOnlyFields.
// - CheckAnsiQuoting(ansi, connection, pageShown): the stored ANSI quoting flag as the page
//   takes it: set only when the connection reports an identifier quote; a stored flag that the
//   data source cannot honour is cleared, with information 103 when the page is shown.
// - PrepareLinkDefinition runs every check and question of a write before anything is
//   written: with warnLinkedKeys, the first key column that an Outlook field is linked to
//   asks string 61950 (Yes/No; any answer but Yes declines, one question at most); no
//   Outlook field link refuses (NoFields); no key column refuses when requiresKeys (NoKeys).
//   When Ready, `lists` holds both tuple lists.
// - WriteLinkDefinition: SetOutlookFields with the field list and the ANSI flag, then, when
//   the key list is not empty, SetPrimaryKeys; a failing SetOutlookFields skips the keys.
// - DeleteLinkDefinition: DeleteFolderLink; its HRESULT.
// - ApplyFolderLink: the page's Apply as one step that either stores both the section and the
//   definition or leaves the link as it was: the checks first (nothing written when they
//   refuse), then a save that a killed process left is put back, the link's key is held and
//   kept on disk (CLinkKeySnapshot), the record saved (which deletes and rebuilds the section
//   through the item module) and the definition written; the kept key is removed when both
//   succeeded. When a step fails, the held key is put back and the failure answered. Refusals of the checks
//   answer S_FALSE with `check` telling which.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "com/comtypes.h"

struct IItemhold;
struct IDispatch;
class COutlookFieldLink;
class COutlookFieldLinkArray;
class CDBFieldLink;
class CDBFieldLinkArray;
class CFolderLinkRecord;
class CDBConnection;

#define IDS_LINK_NO_ANSI_QUOTING 103u        // "\"Use ANSI quoted identifiers\" check box has been unchecked...."
#define IDS_LINK_READ_ONLY_FIELD 1144u       // "ReadOnly Outlook Field! ..." (the field's comment)
#define IDS_LINK_PRIMARY_KEY_LINKED 61950u  // "Primary key %s  is linked to a visible outlook field. ..."

inline constexpr INT_PTR kFieldTupleSize = 7;
inline constexpr INT_PTR kKeyTupleSize = 6;

struct CLinkTarget {
    CString entryId;
    CString dataSource;
    CString table;
};

struct CLinkDefinitionLists {
    CStringArray fields;
    CStringArray keys;
};

enum class DefinitionCheck { Ready, Declined, NoFields, NoKeys };

void AppendFieldTuple(CStringArray& list, const COutlookFieldLink& field);
void AppendKeyTuple(CStringArray& list, const CDBFieldLink& column);
COutlookFieldLink* AddDefinitionLinks(const CStringArray& fields, INT_PTR first, COutlookFieldLinkArray& fieldLinks,
                                      CDBFieldLinkArray& columnLinks);
void ApplyKeyTuples(const CStringArray& keys, CDBFieldLinkArray& columnLinks);

HRESULT ReadLinkDefinition(IItemhold* itemhold, const CLinkTarget& target, IDispatch* folder,
                           COutlookFieldLinkArray& fieldLinks, CDBFieldLinkArray& columnLinks, BOOL& ansi,
                           CStringArray& readOnlyFields);
BOOL CheckAnsiQuoting(BOOL ansi, CDBConnection& connection, BOOL pageShown);
DefinitionCheck PrepareLinkDefinition(const COutlookFieldLinkArray& fieldLinks, const CDBFieldLinkArray& columnLinks,
                                      BOOL warnLinkedKeys, BOOL requiresKeys, CLinkDefinitionLists& lists);
HRESULT WriteLinkDefinition(IItemhold* itemhold, const CLinkTarget& target, BOOL ansi,
                            const CLinkDefinitionLists& lists);
HRESULT DeleteLinkDefinition(IItemhold* itemhold, LPCTSTR entryId);
HRESULT ApplyFolderLink(IItemhold* itemhold, LPCTSTR entryId, const CFolderLinkRecord& record,
                        const COutlookFieldLinkArray& fieldLinks, const CDBFieldLinkArray& columnLinks, BOOL ansi,
                        BOOL warnLinkedKeys, BOOL requiresKeys, DefinitionCheck* check = nullptr);
