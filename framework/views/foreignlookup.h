// The rows a foreign-key field chooses from: the select of a lookup object (the persistent
// object of the referenced table) for a foreign-key field definition.
//
// SelectForeignRows(lookup, definition or null, record or null, search text or null) opens
// the lookup object's list query (its readable columns, ordered by its key) narrowed by:
// - the record: the entries that name key fields of the lookup object with a value select
//   that row (the key condition of the object, its values written as the fields' literals);
// - the typed search text, split at the definition's separator: part i narrows the i-th
//   shown field (the lookup object's list field ids, else the definition's display columns,
//   else its first text field). A text field matches the rows that begin with the part; the
//   part travels as a bound parameter, its "%", "_" and "!" escaped (ESCAPE '!'), so nothing
//   a person types becomes SQL or a wildcard. Another field matches the part's leading
//   digits (none: no condition);
// - with `ownCondition`, the definition's lookup condition (the lookup object's placeholders
//   resolved), in brackets (a form's field hands it over resolved by its owner instead).
// Without any of them every row is selected. The object's own stored condition stays in
// force and is given back afterwards. The result is read with the object's FetchNextRecord
// (an item control's AttachResult). FALSE when the statement cannot be built or run: the
// error stays on the object's connection.
//
// ForeignKeyExists(lookup, record): TRUE when the lookup table holds the row whose key the
// record names (its entries that name key fields of the lookup object); FALSE when it holds
// none, when the record names no key value, or when the count fails.
// CheckChosenRowExists(lookup, record): ForeignKeyExists, and when it does not hold, the
// count's error reported, else text 3057 shown; FALSE then.
#pragma once

#include "base/cstring.h"
#include "base/wintypes.h"

// Text shown when the row chosen for a foreign key is no longer in its table.
enum : UINT { IDS_FOREIGN_ROW_GONE = 3057 };

class CCollectionCtrl;
class CEntryForeignFieldDefinition;
class CMapWordToString;
class CSuperPersistentObject;

BOOL SelectForeignRows(CSuperPersistentObject& lookup, const CEntryForeignFieldDefinition* definition,
                       const CMapWordToString* record, LPCTSTR searchText, BOOL ownCondition = TRUE);
BOOL ForeignKeyExists(CSuperPersistentObject& lookup, const CMapWordToString& record);
// The first entry of the item control whose record holds every entry of `key` (its other
// values aside); -1 when none does.
int FindItemWithKey(CCollectionCtrl& control, const CMapWordToString& key);
// After a lookup list is filled: unless `keepChosen` (a mandatory field's entry is chosen),
// the empty-choice text goes first (when the list lacks it; `adjustWidth` then fits the list)
// and the entry chosen before is chosen again. An entry the box no longer shows because the
// person typed over it (`typed`: the box's text at the fill) counts as not chosen: then the
// first row found for the typed text is chosen and, when none was found, the typed text stays
// with nothing chosen, so that it can never pass for the empty choice. Without typed text the
// empty choice is chosen.
void FinishLookupFill(CCollectionCtrl& control, const CString& emptyChoice, BOOL keepChosen, const CString& typed,
                      BOOL adjustWidth);
// TRUE when some entry of the record holds a value.
BOOL RecordHasValue(const CMapWordToString& record);
BOOL CheckChosenRowExists(CSuperPersistentObject& lookup, const CMapWordToString& record);
