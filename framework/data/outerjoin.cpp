// Outer joins of CODBCObject: "*=" criteria rewritten into LEFT/INNER JOIN ... ON chains.
#include <cwctype>
#include <vector>

#include "framework/core/strhelpers.h"
#include "framework/data/hashtable.h"
#include "framework/data/odbcobject.h"

namespace {

const wchar_t kOuterJoin[] = L"*=";

BOOL HasOuterJoin(const CString& criterion) { return criterion.Find(kOuterJoin) >= 0; }

// An alias as the conditions use it: a letter first, then letters and digits.
BOOL IsAliasName(const CString& text) {
    return !text.IsEmpty() && std::iswalpha(static_cast<wint_t>(text[0])) && IsAllAlphanumeric(text);
}

// The alias of a FROM item ("TABLE alias"): the text after its first blank; empty when the
// item has no blank or ends with it.
CString AliasOfTable(const CString& item) {
    const int blank = item.Find(L' ');
    return blank < 0 ? CString() : item.Mid(blank + 1);
}

BOOL IsNameChar(wchar_t c) { return std::iswalnum(static_cast<wint_t>(c)) || c == L'_'; }

// TRUE when the condition qualifies a column with `alias` ("alias." not preceded by a
// character of a longer name, so alias A is not found in "CA.ID").
BOOL QualifiesWith(const CString& condition, const CString& alias) {
    const CString qualifier = alias + L".";
    for (int at = condition.Find(qualifier); at >= 0; at = condition.Find(qualifier, at + 1))
        if (at == 0 || !IsNameChar(condition[at - 1])) return TRUE;
    return FALSE;
}

int FindPair(const CStringArray& left, const CStringArray& right, const CString& l, const CString& r) {
    for (INT_PTR i = 0; i < left.GetSize(); ++i)
        if (left[i] == l && right[i] == r) return static_cast<int>(i);
    return -1;
}

int FindTableWithAlias(const CStringArray& items, const CString& alias) {
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        if (AliasOfTable(items[i]) == alias) return static_cast<int>(i);
    return -1;
}

}  // namespace

BOOL ParseJoinCondition(LPCTSTR condition, CString& left, CString& right) {
    const CString text = condition ? condition : L"";
    left.Empty();
    right.Empty();
    const int firstDot = text.Find(L'.');
    if (firstDot < 0) return FALSE;
    left = text.Left(firstDot);
    if (!IsAliasName(left)) left.Empty();
    const int equals = text.Find(L'=');
    if (equals < 0) return FALSE;

    const CString before = text.Left(equals);
    const int lastDot = before.ReverseFind(L'.');
    if (lastDot >= 0) {
        int start = lastDot;
        while (start > 0 && !std::iswspace(static_cast<wint_t>(before[start - 1]))) --start;
        left = before.Mid(start, lastDot - start);
    }

    const CString after = text.Mid(equals + 1);
    const int afterDot = after.Find(L'.');
    if (afterDot >= 0) {
        right = after.Left(afterDot);
        if (!IsAliasName(right)) right.Empty();
    }
    return !left.IsEmpty() && !right.IsEmpty();
}

BOOL CODBCObject::BuildSelectStatement(CString& out, const CStringArray& columns, const CStringArray& tables,
                                       const CStringArray& conditions) {
    BOOL outer = FALSE;
    for (INT_PTR i = 0; i < conditions.GetSize() && !outer; ++i) outer = HasOuterJoin(conditions[i]);
    if (!outer) return CSQLObject::BuildSelectStatement(out, columns, tables, conditions);
    CStringArray newTables, newCriteria;
    if (!BuildJoinClause(tables, conditions, newTables, newCriteria))
        return CSQLObject::BuildSelectStatement(out, columns, tables, conditions);
    return CSQLObject::BuildSelectStatement(out, columns, newTables, newCriteria);
}

BOOL CODBCObject::BuildJoinClause(const CStringArray& tables, const CStringArray& criteria, CStringArray& newTables,
                                  CStringArray& newCriteria) {
    newTables.RemoveAll();
    newCriteria.RemoveAll();
    CStringArray joinConditions, joinedTables, pairLeft, pairRight;
    CHashTable outerAliases;
    CString left, right;

    for (INT_PTR i = 0; i < criteria.GetSize(); ++i) {
        const BOOL parsed = ParseJoinCondition(criteria[i], left, right);
        if (HasOuterJoin(criteria[i])) {
            if (parsed) outerAliases.Add(right);
            joinConditions.Add(criteria[i]);
        } else if (parsed) {
            joinConditions.Add(criteria[i]);
        } else {
            newCriteria.Add(criteria[i]);
        }
    }

    for (INT_PTR i = 0; i < joinConditions.GetSize(); ++i) {
        if (!ParseJoinCondition(joinConditions[i], left, right)) {
            // A "*=" criterion without two aliases: the statement stays as it was given.
            newTables.Copy(tables);
            newCriteria.Copy(criteria);
            return FALSE;
        }
        if (outerAliases.Contains(left)) outerAliases.Add(right);
        if (FindPair(pairLeft, pairRight, left, right) < 0) {
            pairLeft.Add(left);
            pairRight.Add(right);
        }
    }

    for (INT_PTR i = 0; i < tables.GetSize(); ++i) {
        const CString alias = AliasOfTable(tables[i]);
        if (!alias.IsEmpty() && (FindInStringArray(alias, pairLeft, TRUE) >= 0 ||
                                 FindInStringArray(alias, pairRight, TRUE) >= 0))
            joinedTables.Add(tables[i]);
        else
            newTables.Add(tables[i]);
    }

    std::vector<bool> conditionUsed(static_cast<size_t>(joinConditions.GetSize()), false);
    std::vector<bool> tableUsed(static_cast<size_t>(joinedTables.GetSize()), false);
    CString fromText;
    for (INT_PTR k = 0; k < pairLeft.GetSize(); ++k) {
        const CString& l = pairLeft[k];
        const CString& r = pairRight[k];
        const int leftItem = FindTableWithAlias(joinedTables, l);
        const int rightItem = FindTableWithAlias(joinedTables, r);
        if (leftItem < 0 || rightItem < 0) continue;

        CStringArray onConditions;
        BOOL outer = outerAliases.Contains(l);
        for (INT_PTR c = 0; c < joinConditions.GetSize(); ++c) {
            if (!QualifiesWith(joinConditions[c], l) || !QualifiesWith(joinConditions[c], r)) continue;
            CString condition = joinConditions[c];
            if (condition.Replace(kOuterJoin, L"=") > 0) outer = TRUE;
            onConditions.Add(condition);
            conditionUsed[static_cast<size_t>(c)] = true;
        }
        CString on;
        JoinStrings(on, onConditions, L" AND ");
        const CString piece = (outer ? L" LEFT JOIN " : L" INNER JOIN ") + joinedTables[rightItem] + L" ON " + on;
        tableUsed[static_cast<size_t>(rightItem)] = true;
        if (fromText.IsEmpty()) {
            fromText = joinedTables[leftItem] + piece;
            tableUsed[static_cast<size_t>(leftItem)] = true;
        } else {
            fromText = L"(" + fromText + L")" + piece;
        }
    }

    // Whatever found no place in the join expression keeps its place in the plain statement.
    for (INT_PTR i = 0; i < joinedTables.GetSize(); ++i)
        if (!tableUsed[static_cast<size_t>(i)]) newTables.Add(joinedTables[i]);
    for (INT_PTR c = 0; c < joinConditions.GetSize(); ++c)
        if (!conditionUsed[static_cast<size_t>(c)]) newCriteria.Add(joinConditions[c]);
    if (!fromText.IsEmpty()) newTables.Add(fromText);
    return TRUE;
}
