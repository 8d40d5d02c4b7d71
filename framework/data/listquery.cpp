// List and lookup queries of CSuperPersistentObject: the columns a definition shows,
// qualified by the alias of each field's object, the tables of the linked-object tree with
// their joins, the criteria and the sort, assembled by the SQL object's select builder.
#include <algorithm>
#include <memory>
#include <vector>

#include "framework/core/objectfactory.h"
#include "framework/core/strhelpers.h"
#include "framework/core/utilities.h"
#include "framework/data/conditionsources.h"
#include "framework/data/criteria.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/sqlobject.h"
#include "framework/data/superpersistent.h"
#include "framework/views/columndefs.h"
#include "framework/views/fieldlink.h"
#include "framework/views/listdef.h"

namespace {

// A list definition's foreign columns reach other objects' list definitions; a definition
// that (through others) shows itself ends here.
constexpr int kMaxListNesting = 8;

// `first` then the entries of `second` not in it, later duplicates removed.
void JoinFields(const CPtrArray& first, const CPtrArray& second, CPtrArray& out) {
    out.RemoveAll();
    out.Append(first);
    out.Append(second);
    RemoveDuplicatePointers(out);
}

CFieldInformation* FieldAt(const CPtrArray& fields, INT_PTR i) { return static_cast<CFieldInformation*>(fields[i]); }

// The field's link made by its column, or by a plain column of its id.
CFieldLink* LinkOfColumn(CFieldInformation* field, CObject* column) {
    if (auto* listColumn = dynamic_cast<CListColumnDefinition*>(column)) {
        if (auto* foreign = dynamic_cast<CListForeignColumnDefinition*>(listColumn))
            return foreign->CreateForeignFieldLink(field);
        return listColumn->CreateFieldLink(field, nullptr);
    }
    CListColumnDefinition plain(field->GetColumnId());
    plain.SetFlags(7);
    if (auto* other = dynamic_cast<CViewFieldDefinition*>(column)) plain.SetCaption(other->GetCaption());
    return plain.CreateFieldLink(field, nullptr);
}

// Gathers the fields one list column shows (see CollectListFields).
BOOL GatherColumn(CSuperPersistentObject& object, CObject* column, CPtrArray& fields, CObArray& columns, int depth);

BOOL GatherList(CSuperPersistentObject& object, const CObArray& definitions, CPtrArray& fields, CObArray& columns,
                int depth) {
    if (depth > kMaxListNesting) return FALSE;
    for (INT_PTR i = 0; i < definitions.GetSize(); ++i)
        if (!GatherColumn(object, definitions[i], fields, columns, depth)) return FALSE;
    return TRUE;
}

BOOL GatherColumn(CSuperPersistentObject& object, CObject* column, CPtrArray& fields, CObArray& columns, int depth) {
    auto* definition = dynamic_cast<CViewFieldDefinition*>(column);
    if (!definition) return FALSE;
    const WORD id = static_cast<WORD>(definition->GetFieldId());
    CFieldInformation* field = object.GetField(id);
    auto* foreign = dynamic_cast<CBaseForeignType*>(column);
    if (field && foreign && field->GetRelationId() != 0) {
        CSuperPersistentObject* linked = object.GetLinkedObject(static_cast<WORD>(field->GetRelationId()));
        if (linked) {
            const INT_PTR before = fields.GetSize();
            if (foreign->GetDisplayColumns().GetSize() > 0) {
                if (!GatherList(*linked, foreign->GetDisplayColumns(), fields, columns, depth + 1)) return FALSE;
            } else if (auto* list = dynamic_cast<CListDefinition*>(
                           linked->GetListDefinition(static_cast<WORD>(foreign->GetReferencedDefinitionId())))) {
                CObArray shown;
                list->GetFieldDefinitions(shown);
                if (!GatherList(*linked, shown, fields, columns, depth + 1)) return FALSE;
            }
            if (fields.GetSize() > before) return TRUE;
        }
    }
    if (!field) field = object.FindFieldInTree(id);
    if (!field) return FALSE;
    fields.Add(field);
    columns.Add(column);
    return TRUE;
}

// A column that passes the searchable-only and sortable-only filters (any column without
// flags of its own passes).
bool PassesFlags(CObject* column, BOOL searchableOnly, BOOL sortableOnly) {
    auto* definition = dynamic_cast<CViewFieldDefinition*>(column);
    if (!definition) return true;
    const UINT flags = definition->GetFlags();
    return !(searchableOnly && !(flags & 0x2)) && !(sortableOnly && !(flags & 0x4));
}

}  // namespace

BOOL CSuperPersistentObject::CollectColumnLinks(CObject* column, CObArray& links, BOOL searchableOnly,
                                                BOOL sortableOnly) {
    if (!PassesFlags(column, searchableOnly, sortableOnly)) return TRUE;
    CPtrArray fields;
    CObArray columns;
    if (!GatherColumn(*this, column, fields, columns, 0)) return FALSE;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        // The columns a foreign column shows are filtered by the same flags.
        if (columns[i] != column && !PassesFlags(columns[i], searchableOnly, sortableOnly)) continue;
        if (CFieldLink* link = LinkOfColumn(FieldAt(fields, i), columns[i])) links.Add(link);
    }
    return TRUE;
}

// ---- gathering ----------------------------------------------------------------------------------

BOOL CSuperPersistentObject::CollectListFields(const CListDefinition& list, CPtrArray& fields, CObArray& columns) {
    fields.RemoveAll();
    columns.RemoveAll();
    CObArray definitions;
    list.GetFieldDefinitions(definitions);
    return GatherList(*this, definitions, fields, columns, 0) && fields.GetSize() > 0;
}

void CSuperPersistentObject::CollectObjectTreeFields(CSuperPersistentObject* object, const CPtrArray& fields,
                                                     CPtrArray& out) {
    std::vector<CSuperPersistentObject*> pending{object};
    std::vector<CSuperPersistentObject*> visited;
    // Depth first, each object once.
    while (!pending.empty()) {
        CSuperPersistentObject* current = pending.back();
        pending.pop_back();
        if (!current || std::find(visited.begin(), visited.end(), current) != visited.end()) continue;
        visited.push_back(current);
        for (INT_PTR i = 0; i < fields.GetSize(); ++i)
            if (FieldAt(fields, i)->GetOwner() == current) out.Add(fields[i]);
        for (auto it = current->m_linkedObjects.rbegin(); it != current->m_linkedObjects.rend(); ++it)
            pending.push_back(it->second);
    }
}

void CSuperPersistentObject::MoveLongFieldsLast(CPtrArray& fields) {
    const INT_PTR count = fields.GetSize();
    CPtrArray longFields;
    for (INT_PTR i = count - 1; i >= 0; --i) {
        if (!FieldAt(fields, i)->IsLongData()) continue;
        longFields.InsertAt(0, fields[i]);
        fields.RemoveAt(i);
    }
    fields.Append(longFields);
}

void CSuperPersistentObject::CollectSelectedFields(const CPtrArray& fields) {
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        if (FieldAt(fields, i)->GetOwner() == this) m_selectedFields.Add(fields[i]);
}

// ---- parts of the statement ---------------------------------------------------------------------

void CSuperPersistentObject::BuildSelectColumns(CStringArray& columns) {
    columns.RemoveAll();
    MoveLongFieldsLast(m_selectedFields);
    for (INT_PTR i = m_selectedFields.GetSize() - 1; i >= 0; --i) {
        CFieldInformation* field = FieldAt(m_selectedFields, i);
        CSuperPersistentObject* owner = field->GetOwner();
        CString alias, column;
        field->GetOwnerAlias(alias);
        // A field that is no column of its table, or whose owner does not list it, is not
        // selected (and leaves the selected fields, which match the columns).
        const bool listed = owner && !field->IsNotStored() && owner->IsShortField(field);
        if (listed && field->GetSelectColumn(column, alias)) {
            columns.InsertAt(0, column);
        } else {
            m_selectedFields.RemoveAt(i);
        }
    }
    // The same expression through two fields is listed once; the fields follow the columns.
    CStringArray seen;
    for (INT_PTR i = 0; i < columns.GetSize();) {
        if (FindInStringArray(columns[i], seen, TRUE) >= 0) {
            columns.RemoveAt(i);
            m_selectedFields.RemoveAt(i);
            continue;
        }
        seen.Add(columns[i]);
        ++i;
    }
}

void CSuperPersistentObject::BuildFromTables(const CPtrArray& fields, CStringArray& from) {
    CPtrArray all;
    JoinFields(m_selectedFields, fields, all);
    for (INT_PTR i = 0; i < all.GetSize(); ++i) {
        CSuperPersistentObject* owner = FieldAt(all, i)->GetOwner();
        if (!owner) continue;
        CString table, alias;
        owner->GetTableName(table);
        owner->GetTableAlias(alias);
        from.Add(table + L" " + alias);
    }
    RemoveDuplicateStrings(from);
}

void CSuperPersistentObject::BuildJoinConditions(const CPtrArray& fields, CStringArray& conditions,
                                                 CStringArray& from,
                                                 const std::map<WORD, CFieldInformation*>* conditioned) {
    CPtrArray all;
    JoinFields(fields, m_selectedFields, all);
    CPtrArray foreignFields;
    GetForeignFields(foreignFields);
    CString ownAlias;
    GetTableAlias(ownAlias);
    for (INT_PTR f = 0; f < foreignFields.GetSize(); ++f) {
        CFieldInformation* foreign = FieldAt(foreignFields, f);
        const WORD link = static_cast<WORD>(foreign->GetRelationId());
        auto made = m_linkedObjects.find(link);
        CSuperPersistentObject* linked = made == m_linkedObjects.end() ? nullptr : made->second;
        if (!linked) continue;
        CPtrArray treeFields;
        CollectObjectTreeFields(linked, all, treeFields);
        bool starts = false;
        for (INT_PTR i = 0; i < treeFields.GetSize() && !starts; ++i)
            starts = FieldAt(treeFields, i)->GetOwner() == linked;
        if (!starts) continue;
        BOOL inner = FALSE;
        if (conditioned) {
            auto found = conditioned->find(link);
            inner = found != conditioned->end() && found->second && found->second->GetOwner() == this;
        }
        CString linkedAlias, condition;
        linked->GetTableAlias(linkedAlias);
        if (foreign->GetJoinCondition(condition, ownAlias, linkedAlias, inner)) conditions.Add(condition);
        if (foreign->GetExtraJoinCondition(condition, ownAlias, linkedAlias, inner)) conditions.Add(condition);
        CString table;
        linked->GetTableName(table);
        const CString entry = table + L" " + linkedAlias;
        if (FindInStringArray(entry, from, TRUE) < 0) from.Add(entry);
        linked->BuildJoinConditions(all, conditions, from, conditioned);
    }
    RemoveDuplicateStrings(conditions);
}

void CSuperPersistentObject::AddFieldConditions(const CPtrArray& fields, CStringArray& conditions) {
    CPtrArray all;
    JoinFields(fields, m_selectedFields, all);
    for (INT_PTR i = 0; i < all.GetSize(); ++i) {
        CFieldInformation* field = FieldAt(all, i);
        CString condition;
        if (field->GetOwner() && field->GetFixedListCondition(condition)) conditions.Add(condition);
    }
    RemoveDuplicateStrings(conditions);
}

void CSuperPersistentObject::AddSortExpressions(CStringArray& order, const CObArray* sortCriteria) {
    if (!sortCriteria) return;
    for (INT_PTR i = 0; i < sortCriteria->GetSize(); ++i) {
        auto* criterion = dynamic_cast<const CSortCriteria*>(sortCriteria->GetAt(i));
        CFieldInformation* field = criterion ? criterion->GetField() : nullptr;
        if (!field || !IsFieldInTree(field) || !field->HasPermission(DBRIGHT_SELECT)) continue;
        CString alias, expression;
        field->GetOwnerAlias(alias);
        if (field->GetOrderByColumn(expression, alias, criterion->IsAscending())) order.Add(expression);
    }
}

void CSuperPersistentObject::AddSortExpressionsById(CStringArray& order, const CWordArray& ids) {
    CString alias;
    GetTableAlias(alias);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        CFieldInformation* field = GetField(ids[i]);
        CString expression;
        if (field && field->HasPermission(DBRIGHT_SELECT) && field->GetOrderByColumn(expression, alias, TRUE))
            order.Add(expression);
    }
}

CString CSuperPersistentObject::AssembleListQuery(const CStringArray& columns, const CStringArray& from,
                                                  const CStringArray& conditionsA, const CStringArray& conditionsB,
                                                  const CStringArray& order) {
    CSQLObject* sql = GetSQLObject();
    CString text;
    if (!sql) return text;
    CStringArray conditions;
    conditions.Append(conditionsA);
    conditions.Append(conditionsB);
    if (!sql->BuildOrderedSelect(text, columns, from, conditions, order)) text.Empty();
    return text;
}

void CSuperPersistentObject::DeleteQueryFieldLinks() {
    for (INT_PTR i = m_queryFieldLinks.GetSize() - 1; i >= 0; --i) delete m_queryFieldLinks[i];
    m_queryFieldLinks.RemoveAll();
}

// ---- the list ------------------------------------------------------------------------------------

BOOL CSuperPersistentObject::BuildListQuery(CString& sql, CMapWordToString* parent) {
    if (!GetCurrentListDefinition()) CreateDefaultListDefinition();
    return BuildListQuery(sql, nullptr, nullptr, parent);
}

BOOL CSuperPersistentObject::BuildListQuery(CString& sql, const std::vector<CConditionFieldLink*>* filters,
                                            const CObArray* sortCriteria, CMapWordToString* parent) {
    m_selectedFields.RemoveAll();
    auto* list = dynamic_cast<CListDefinition*>(GetCurrentListDefinition());
    if (!list) return FALSE;
    CPtrArray fields;
    CObArray columns;
    if (!CollectListFields(*list, fields, columns)) return FALSE;
    m_selectedFields.Copy(fields);
    RemoveDuplicatePointers(fields);
    CollectSelectedFields(fields);
    RemoveDuplicatePointers(m_selectedFields);

    CStringArray selectColumns, conditionsA, conditionsB, from, order;
    BuildSelectColumns(selectColumns);
    if (selectColumns.GetSize() == 0) return FALSE;
    CPtrArray conditionFields;
    std::map<WORD, CFieldInformation*> conditioned;
    AddLinkConditions(conditionsA, filters, conditionFields, &conditioned);
    AddListCriteria(dynamic_cast<const CConditionDefinition*>(list), conditionsA, conditionFields);
    fields.Append(conditionFields);
    BuildJoinConditions(fields, conditionsB, from, &conditioned);
    BuildFromTables(fields, from);
    AddFieldConditions(fields, conditionsA);
    AddSortExpressions(order, sortCriteria);
    if (order.GetSize() == 0) {
        CPtrArray keys;
        GetKeyFields(keys);
        CWordArray ids;
        IdsOf(keys, ids);
        AddSortExpressionsById(order, ids);
    }
    if (parent) {
        CStringArray parentConditions;
        if (BuildValueConditions(parentConditions, *parent, TRUE)) conditionsA.InsertAt(0, &parentConditions);
    }
    AddStoredCondition(conditionsA);
    sql = AssembleListQuery(selectColumns, from, conditionsA, conditionsB, order);

    DeleteQueryFieldLinks();
    for (INT_PTR i = 0; i < fields.GetSize() && i < columns.GetSize(); ++i)
        if (CFieldLink* link = LinkOfColumn(FieldAt(fields, i), columns[i])) m_queryFieldLinks.Add(link);
    if (sortCriteria && list->GetSortedColumnsFirst()) {
        // The sort fields' columns first, in the order of the sort.
        for (INT_PTR s = sortCriteria->GetSize() - 1; s >= 0; --s) {
            auto* criterion = dynamic_cast<const CSortCriteria*>(sortCriteria->GetAt(s));
            CFieldInformation* field = criterion ? criterion->GetField() : nullptr;
            if (!field || !IsFieldInTree(field)) continue;
            for (INT_PTR i = 0; i < m_queryFieldLinks.GetSize(); ++i) {
                CObject* link = m_queryFieldLinks[i];
                if (!static_cast<CFieldLink*>(link)->IsLinkedTo(field)) continue;
                m_queryFieldLinks.RemoveAt(i);
                m_queryFieldLinks.InsertAt(0, link);
                break;
            }
        }
    }
    return !sql.IsEmpty() && GetCurrentListDefinition() == list;
}

// ---- the lookup ----------------------------------------------------------------------------------

BOOL CSuperPersistentObject::BuildSearchListQuery(CString& sql, const CLookupDefinition* lookup,
                                                  CMapWordToString* parent, BOOL equal,
                                                  const orv::TextOrId& search) {
    m_selectedFields.RemoveAll();
    if (!lookup) return FALSE;
    auto* referenced = dynamic_cast<CListDefinition*>(GetListDefinition(lookup->GetReferencedListId()));
    CPtrArray fields;
    CObArray columns;
    CWordArray ids;
    lookup->GetLookupFieldIds(ids);
    if (ids.GetSize() > 0) {
        for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
            CFieldInformation* field = FindFieldInTree(ids[i]);
            if (!field) return FALSE;  // a lookup showing a field the table lacks shows nothing
            fields.Add(field);
            columns.Add(referenced ? referenced->FindColumn(ids[i]) : nullptr);
        }
    } else if (referenced && !CollectListFields(*referenced, fields, columns)) {
        return FALSE;
    }
    m_selectedFields.Copy(fields);
    RemoveDuplicatePointers(fields);
    CollectSelectedFields(fields);
    RemoveDuplicatePointers(m_selectedFields);
    if (m_selectedFields.GetSize() == 0) {
        // The default fields: the key fields and the first text field.
        GetKeyFields(m_selectedFields);
        for (auto& [id, field] : m_fields) {
            if ((field->GetType() != DBFT_CHAR && field->GetType() != DBFT_VARCHAR) || field->IsPrimaryKey()) continue;
            m_selectedFields.Add(field);
            break;
        }
        if (m_selectedFields.GetSize() == 0) return FALSE;
        fields.Copy(m_selectedFields);
        columns.RemoveAll();
    }

    CStringArray selectColumns, conditionsA, conditionsB, from, order;
    BuildSelectColumns(selectColumns);
    if (selectColumns.GetSize() == 0) return FALSE;
    CPtrArray conditionFields;
    AddDefinitionCriteria(lookup, conditionsA, conditionFields);
    fields.Append(conditionFields);
    BuildJoinConditions(fields, conditionsB, from, nullptr);
    BuildFromTables(fields, from);
    AddFieldConditions(fields, conditionsA);

    bool singleRow = false;
    if (parent) {
        CStringArray parentConditions;
        if (BuildValueConditions(parentConditions, *parent, equal)) conditionsA.InsertAt(0, &parentConditions);
        singleRow = equal && parent->GetCount() > 0;
        POSITION pos = parent->GetStartPosition();
        while (pos && singleRow) {
            WORD id = 0;
            CString value;
            parent->GetNextAssoc(pos, id, value);
            CFieldInformation* field = GetField(id);
            singleRow = field && field->IsPrimaryKey() && !value.IsEmpty();
        }
    }
    AddStoredCondition(conditionsA);
    if (referenced && !referenced->m_filterText.IsEmpty()) {
        CString condition = referenced->m_filterText;
        if (!PrepareUserSql(condition)) return FALSE;
        conditionsA.Add(condition);
    }

    if (!singleRow) {
        CWordArray sortIds;
        lookup->GetSortFieldIds(sortIds);
        if (sortIds.GetSize() == 0 && referenced) {
            CUIntArray listed;
            referenced->GetPlainFieldIds(listed);
            for (INT_PTR i = 0; i < listed.GetSize() && sortIds.GetSize() < 2; ++i) {
                CFieldInformation* field = GetField(static_cast<WORD>(listed[i]));
                if (field && field->HasPermission(DBRIGHT_SELECT)) sortIds.Add(static_cast<WORD>(listed[i]));
            }
        }
        AddSortExpressionsById(order, sortIds);
        if (order.GetSize() == 0 && m_selectedFields.GetSize() > 0) {
            CWordArray first;
            first.Add(static_cast<WORD>(FieldAt(m_selectedFields, 0)->GetColumnId()));
            AddSortExpressionsById(order, first);
        }
    }

    // The lookup's links: one per shown field, those of the sort fields first (the first
    // sort field's first of all).
    DeleteQueryFieldLinks();
    for (INT_PTR i = 0; i < fields.GetSize() && (i < columns.GetSize() || columns.GetSize() == 0); ++i) {
        CObject* column = i < columns.GetSize() ? columns[i] : nullptr;
        if (CFieldLink* link = LinkOfColumn(FieldAt(fields, i), column)) m_queryFieldLinks.Add(link);
    }
    if (m_queryFieldLinks.GetSize() == 0) return FALSE;
    CWordArray sortIds;
    lookup->GetSortFieldIds(sortIds);
    for (INT_PTR s = sortIds.GetSize() - 1; s >= 0; --s) {
        for (INT_PTR i = 0; i < m_queryFieldLinks.GetSize(); ++i) {
            auto* link = static_cast<CFieldLink*>(m_queryFieldLinks[i]);
            if (link->GetFieldInformation() != GetField(sortIds[s])) continue;
            m_queryFieldLinks.RemoveAt(i);
            m_queryFieldLinks.InsertAt(0, link);
            break;
        }
    }

    std::vector<CConditionFieldLink*> searchLinks;
    for (INT_PTR i = 0; i < m_queryFieldLinks.GetSize(); ++i)
        searchLinks.push_back(static_cast<CFieldLink*>(m_queryFieldLinks[i]));
    CString searchCondition;
    BuildSearchCondition(searchCondition, search, &searchLinks, lookup->GetSearchSeparator());
    if (!searchCondition.IsEmpty()) conditionsA.Add(searchCondition);
    sql = AssembleListQuery(selectColumns, from, conditionsA, conditionsB, order);
    return !sql.IsEmpty();
}
