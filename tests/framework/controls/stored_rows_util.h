// Helpers of the controls tests that fill item controls from a table: a list column showing one
// field's stored value, and the statement that fills a table with numbered rows.
#pragma once

#include "base/cstring.h"
#include "framework/data/listlinks.h"
#include "framework/data/superpersistent.h"
#include "support/db_backend_test.h"

namespace controltest {

// A list column showing one field's stored value.
class CStoredFieldColumn : public CListFieldLink {
public:
    CStoredFieldColumn(CSuperPersistentObject& row, WORD fieldId) : m_row(row), m_fieldId(fieldId) {}
    void AddDisplayTexts(CStringArray& texts) const override {
        CString value;
        m_row.GetFieldStoredText(m_fieldId, value);
        texts.Add(value);
    }
    void AddFieldIds(CWordArray& ids) const override { ids.Add(m_fieldId); }
    void AddLinkIds(CWordArray&) const override {}
    void AddKeyIds(CWordArray& ids) const override { ids.Add(m_fieldId); }

private:
    CSuperPersistentObject& m_row;
    WORD m_fieldId;
};

// A persistent object whose fetch, with `failAfter` set, runs into a real driver error after
// that many rows (a statement on a missing table replaces the open list).
class CFailingRows : public CSuperPersistentObject {
public:
    explicit CFailingRows(int failAfter) : m_failAfter(failAfter) {}
    BOOL FetchNextRecord() override {
        if (m_failAfter >= 0 && m_fetched == m_failAfter) {
            GetSQLObject()->ExecDirect(L"SELECT Id FROM no_such_table", FALSE);
            return FALSE;
        }
        const BOOL fetched = CSuperPersistentObject::FetchNextRecord();
        if (fetched) ++m_fetched;
        return fetched;
    }

private:
    int m_failAfter;
    int m_fetched = 0;
};

// The statement that adds rows 1..count (at most 10,000) named "row <n>" to `table` (columns
// Id and Name), made by the server in one statement from four tables of digits.
inline CString NumberedRowsInsert(orvtest::Backend backend, LPCTSTR table, int count) {
    const CString digits = L"(SELECT 0 AS d UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL "
                           L"SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL "
                           L"SELECT 8 UNION ALL SELECT 9)";
    const CString number = L"(a.d * 1000 + b.d * 100 + c.d * 10 + e.d + 1)";
    CString name;
    name.Format(backend == orvtest::Backend::MariaDb ? L"CONCAT('row ', %s)" : L"'row ' || %s", number.GetString());
    CString sql;
    sql.Format(L"INSERT INTO %s (Id, Name) SELECT %s, %s FROM %s a, %s b, %s c, %s e WHERE %s <= %d", table,
               number.GetString(), name.GetString(), digits.GetString(), digits.GetString(), digits.GetString(),
               digits.GetString(), number.GetString(), count);
    return sql;
}

}  // namespace controltest
