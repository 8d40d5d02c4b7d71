// The column mapping of the folder link page: one grid row per Outlook field of the folder,
// linked to at most one column of the selected table. Rows and links meet here; the page
// (dblinkdialog.h) only moves texts between them and its grid.
//
// A row's text is six cells joined by TAB: Outlook field name, Outlook type name, column
// name, column type name (CDBFieldLink::GetTypeName), conversion (with "[UTC_DB_VALUES]" when
// the column's UTC flag is set) and comment (the field's hint). Cells 3 to 5 are empty for an
// unlinked field. A row is tied to its field by cell 1 (ignoring case), to its column by
// cell 3.
//
// - LinkHintId(field name): the string id of the field's hint (comment cell), 0 for none.
// - BuildColumnChoices(columns, choices): the column names without duplicates (exact
//   comparison), in ascending order by plain character comparison, after an empty entry
//   ("not linked").
// - ChoicesForRow(choices, linked, row, out): the choices of cell 3 for `row`: every choice
//   that no other row shows in its cell 3 (`linked`, one entry per row); the empty entry and
//   the row's own column always stay. A column is so offered to one row only.
// - MappingRowText(field, hint) / MappingRowImage(field): a field's row text and its state
//   image (0 none when unlinked; linked: 1 check mark, 2 warning, 3 error by its check state).
// - SyncRowToLinks(row text, fields, columns): the field of cell 1 tied to the column of cell
//   3 (none when there is no such column); a tied column takes its conversion from cell 5 (a
//   marker in it sets the UTC flag). The field, or null when cell 1 names none.
// - RefreshRowTypes(row text, column): cell 4 becomes the column's type name; without a
//   column cells 4 and 5 are emptied.
// - CanConvertField(field, column): whether the conversion button applies to the row.
// - IsStoredTable(stored, listed): the stored table name matches a listed one (ignoring case;
//   a stored name without "." matches the part after the first "." of a listed owner-prefixed
//   name).
// - FindTypedEntry(entries, typed): the first entry containing the typed text (lower case on
//   both sides), -1 when none.
// - AppendColumnParameters(columns, fields, keysOnly, list): "'@<column>'" for each column in
//   order that is a key or mandatory column or has an Outlook field linked to it; with
//   keysOnly for each primary key column only.
// - ValidateMapping(fields, columns, linkRequired, requiresKeys, firstProblem): the mapping
//   checks of an Apply, with their messages and questions through the application: no key
//   column (2038), keys or mandatory columns without a field, a statement or a parent
//   mapping (question 2007; anything but Yes refuses), a failing type check (its message), the
//   warnings of the linked columns and of var. length binary columns (61995, one information
//   box), one column linked to two fields (2006). Check states are reset first and set by the
//   checks; firstProblem is the first field whose state is not 0 (-1 when none). TRUE when
//   the mapping may be stored.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"

class COutlookFieldLink;
class COutlookFieldLinkArray;
class CDBFieldLink;
class CDBFieldLinkArray;

#define IDS_LINK_GRID_HEADER 140u        // "Outlook Field\tOutlook Type\tDB Field\tDB Type\tConversion\tComment"
#define IDS_LINK_NO_PRIMARY_KEY 2038u    // "The table must have at least one primary key"
#define IDS_LINK_KEYS_NOT_LINKED 2007u   // "The following primary keys/mandatory fields should also be linked ..."
#define IDS_LINK_DUPLICATE_COLUMNS 2006u  // "It is not allowed to link one database column to multiple outlook fields:"
#define IDS_LINK_BLOB_MAPPED 61995u      // "%s column %s is mapped to Outlook field %s. ..."

enum MappingCell : int { kCellField = 0, kCellFieldType, kCellColumn, kCellColumnType, kCellConversion, kCellComment };
inline constexpr int kMappingCells = 6;

UINT LinkHintId(const CString& fieldName);
void BuildColumnChoices(const CDBFieldLinkArray& columns, CStringArray& choices);
void ChoicesForRow(const CStringArray& choices, const CStringArray& linked, int row, CStringArray& out);
CString MappingRowText(const COutlookFieldLink& field, const CString& hint);
int MappingRowImage(const COutlookFieldLink& field);
COutlookFieldLink* SyncRowToLinks(const CString& rowText, COutlookFieldLinkArray& fields, CDBFieldLinkArray& columns);
CString RefreshRowTypes(const CString& rowText, const CDBFieldLink* column);
BOOL CanConvertField(const COutlookFieldLink* field, const CDBFieldLink* column);
BOOL IsStoredTable(const CString& stored, const CString& listed);
int FindTypedEntry(const CStringArray& entries, const CString& typed);
void AppendColumnParameters(const CDBFieldLinkArray& columns, const COutlookFieldLinkArray& fields, BOOL keysOnly,
                            CStringArray& list);
BOOL ValidateMapping(COutlookFieldLinkArray& fields, CDBFieldLinkArray& columns, BOOL linkRequired,
                     BOOL requiresKeys, int& firstProblem);
