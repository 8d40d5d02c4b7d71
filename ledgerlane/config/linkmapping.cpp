#include "ledgerlane/config/linkmapping.h"

#include <algorithm>
#include <vector>

#include "framework/core/superapp.h"
#include "framework/data/dbconnection.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"
#include "framework/views/stringarrayex.h"

namespace {

struct Hint {
    const wchar_t* field;
    UINT id;
};
constexpr Hint kHints[] = {
    {L"HTMLBody", 110},
    {L"RTFBody", 61997},
    {L"Body", 111},
    {L"Business Address", 112},
    {L"Home Address", 112},
    {L"MailingAddress", 112},
    {L"Other Address", 112},
    {L"Message Class(Form Description)", 149},
    {L"RecurrencePattern", 150},
    {L"Ordinal", 151},
    {L"Unread", 148},
    {L"Full Name", 61998},
    {L"Attachment binary", 61960},
    {L"Attachment content id", 61961},
    {L"Attachment content location", 61962},
    {L"Attachment filename", 61963},
    {L"Attachment full path and filename", 61964},
    {L"Attachment long filename", 61965},
    {L"Attachment method", 61966},
    {L"Attachment mime tag", 61967},
    {L"Attachment number", 61968},
    {L"Attachment rendering position", 61969},
};

// The cells of a row text; always kMappingCells of them (missing ones empty).
void RowCells(const CString& rowText, CStringArrayEx& cells) {
    if (!cells.Split(rowText, L"\t")) cells.RemoveAll();
    while (cells.GetSize() < kMappingCells) cells.Add(CString());
}

void ShowError(const CString& text) {
    if (CSuperApp* app = GetSuperApp()) app->ShowError(text);
}

int CellsLinkCount(const CStringArray& linked, const CString& name, int exceptRow) {
    int count = 0;
    for (INT_PTR i = 0; i < linked.GetSize(); ++i)
        if (i != exceptRow && linked[i] == name) ++count;
    return count;
}

}  // namespace

UINT LinkHintId(const CString& fieldName) {
    for (const Hint& hint : kHints)
        if (fieldName == hint.field) return hint.id;
    return 0;
}

void BuildColumnChoices(const CDBFieldLinkArray& columns, CStringArray& choices) {
    std::vector<CString> names;
    for (INT_PTR i = 0; i < columns.GetSize(); ++i) {
        const CDBFieldLink* column = columns.GetLink(i);
        if (!column || column->m_columnName.IsEmpty()) continue;
        if (std::find(names.begin(), names.end(), column->m_columnName) == names.end())
            names.push_back(column->m_columnName);
    }
    std::sort(names.begin(), names.end(),
              [](const CString& a, const CString& b) { return wcscmp(a.GetString(), b.GetString()) < 0; });
    choices.RemoveAll();
    choices.Add(CString());
    for (const CString& name : names) choices.Add(name);
}

void ChoicesForRow(const CStringArray& choices, const CStringArray& linked, int row, CStringArray& out) {
    out.RemoveAll();
    const CString own = row >= 0 && row < linked.GetSize() ? linked[row] : CString();
    for (INT_PTR i = 0; i < choices.GetSize(); ++i) {
        const CString& choice = choices[i];
        if (choice.IsEmpty() || choice == own || CellsLinkCount(linked, choice, row) == 0) out.Add(choice);
    }
}

CString MappingRowText(const COutlookFieldLink& field, const CString& hint) {
    CStringArrayEx cells;
    cells.Add(field.m_name);
    cells.Add(field.GetTypeName());
    const CDBFieldLink* column = field.m_column;
    const bool linked = column && !column->m_columnName.IsEmpty();
    cells.Add(linked ? column->m_columnName : CString());
    cells.Add(linked ? column->GetTypeName() : CString());
    cells.Add(linked ? column->GetConversion(TRUE) : CString());
    cells.Add(hint);
    return cells.Join(L"\t");
}

int MappingRowImage(const COutlookFieldLink& field) {
    if (!field.m_column || field.m_column->m_columnName.IsEmpty()) return 0;
    switch (field.m_state) {
        case 0: return 1;
        case 1: return 2;
        default: return 3;
    }
}

COutlookFieldLink* SyncRowToLinks(const CString& rowText, COutlookFieldLinkArray& fields, CDBFieldLinkArray& columns) {
    CStringArrayEx cells;
    RowCells(rowText, cells);
    COutlookFieldLink* field = fields.FindLink(cells[kCellField]);
    if (!field) return nullptr;
    CDBFieldLink* column = cells[kCellColumn].IsEmpty() ? nullptr : columns.FindLink(cells[kCellColumn]);
    field->m_column = column;
    if (column) {
        column->SetConversion(cells[kCellConversion]);
        column->m_outlookLink = field;
    }
    return field;
}

CString RefreshRowTypes(const CString& rowText, const CDBFieldLink* column) {
    CStringArrayEx cells;
    RowCells(rowText, cells);
    if (column) {
        cells[kCellColumnType] = column->GetTypeName();
    } else {
        cells[kCellColumnType].Empty();
        cells[kCellConversion].Empty();
    }
    return cells.Join(L"\t");
}

BOOL CanConvertField(const COutlookFieldLink* field, const CDBFieldLink* column) {
    if (!field || !column) return FALSE;
    if (!column->GetConversion(TRUE).IsEmpty()) return TRUE;
    const int type = field->m_typeCode;
    const bool hasList = !field->m_valueList.IsEmpty();
    switch (column->m_sqlType) {
        case 1: case 12: case -1: case -8: case -9: case -10:
            return !(type == 3 && !hasList);
        case 2: case 3: case 4: case 5: case 6: case 7: case 8: case -7: case -6: case -5:
            return type == 4 || type == 5 || type == 6 || ((type == 1 || type == 2 || type == 7) && hasList);
        case 9: case 11: case 91: case 92: case 93: case -2:
            return type >= 3 && type <= 6;
        default:
            return FALSE;
    }
}

BOOL IsStoredTable(const CString& stored, const CString& listed) {
    if (stored.IsEmpty()) return FALSE;
    CString name = listed;
    const int point = listed.Find(L'.');
    if (stored.Find(L'.') < 0 && point >= 0 && point + 1 < listed.GetLength()) name = listed.Mid(point + 1);
    return name.CompareNoCase(stored) == 0;
}

int FindTypedEntry(const CStringArray& entries, const CString& typed) {
    CString wanted = typed;
    wanted.MakeLower();
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        CString entry = entries[i];
        entry.MakeLower();
        if (entry.Find(wanted) >= 0) return static_cast<int>(i);
    }
    return -1;
}

void AppendColumnParameters(const CDBFieldLinkArray& columns, const COutlookFieldLinkArray& fields, BOOL keysOnly,
                            CStringArray& list) {
    for (INT_PTR i = 0; i < columns.GetSize(); ++i) {
        const CDBFieldLink* column = columns.GetLink(i);
        const bool listed = keysOnly ? column->m_primaryKey != 0
                                     : column->m_primaryKey || column->m_mandatory ||
                                           fields.IsColumnLinked(column->m_columnName);
        if (listed) list.Add(L"'@" + column->m_columnName + L"'");
    }
}

BOOL ValidateMapping(COutlookFieldLinkArray& fields, CDBFieldLinkArray& columns, BOOL linkRequired,
                     BOOL requiresKeys, int& firstProblem) {
    firstProblem = -1;
    auto findProblem = [&] {
        for (INT_PTR i = 0; i < fields.GetSize(); ++i)
            if (fields.GetLink(i)->m_state != 0) return static_cast<int>(i);
        return -1;
    };
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) fields.GetLink(i)->m_state = 0;

    if (linkRequired && requiresKeys) {
        bool anyKey = false;
        for (INT_PTR i = 0; i < columns.GetSize(); ++i) anyKey = anyKey || columns.GetLink(i)->m_primaryKey;
        if (!anyKey) {
            ShowError(LoadLinkText(IDS_LINK_NO_PRIMARY_KEY));
            return FALSE;
        }
    }

    if (linkRequired) {
        CString names;
        int count = 0;
        for (INT_PTR i = 0; i < columns.GetSize(); ++i) {
            const CDBFieldLink* column = columns.GetLink(i);
            if (!(column->m_primaryKey || column->m_mandatory) || !column->m_newStatement.IsEmpty()) continue;
            if (fields.IsColumnLinked(column->m_columnName) || !column->m_parentColumn.IsEmpty()) continue;
            if (count > 0) names += count % 5 == 0 ? L",\n" : L",";
            names += column->m_columnName;
            ++count;
        }
        if (count > 0) {
            CString question;
            question.Format(LoadLinkText(IDS_LINK_KEYS_NOT_LINKED).GetString(), names.GetString());
            CSuperApp* app = GetSuperApp();
            if (!app || app->AskYesNo(question) != IDYES) return FALSE;
        }
    }

    CString warnings;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        COutlookFieldLink* field = fields.GetLink(i);
        UINT id = 0;
        field->CheckConversion(&id);
        if (id != 0 && linkRequired) {
            firstProblem = findProblem();
            ShowError(LoadLinkText(id));
            return FALSE;
        }
        const CDBFieldLink* column = field->m_column;
        if (!column) continue;
        if (!column->m_warning.IsEmpty()) warnings += column->m_warning + L"\n";
        if (field->m_typeCode != 9 && column->GetTypeName() == L"blobbinary") {
            CString line;
            line.Format(LoadLinkText(IDS_LINK_BLOB_MAPPED).GetString(), L"blobbinary",
                        column->m_columnName.GetString(), field->m_name.GetString());
            warnings += line + L"\n";
        }
    }
    if (linkRequired && !warnings.IsEmpty()) {
        if (CSuperApp* app = GetSuperApp()) app->ShowInformation(warnings);
    }

    if (linkRequired) {
        CString text = LoadLinkText(IDS_LINK_DUPLICATE_COLUMNS);
        bool found = false;
        for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
            COutlookFieldLink* field = fields.GetLink(i);
            if (!field->m_column || field->m_state != 0) continue;
            for (INT_PTR j = 0; j < fields.GetSize(); ++j) {
                const COutlookFieldLink* other = fields.GetLink(j);
                if (j == i || !other->m_column) continue;
                if (other->m_column->m_columnName.CompareNoCase(field->m_column->m_columnName) != 0) continue;
                text += L"\n" + field->m_name + L": " + field->m_column->m_columnName;
                field->m_state = 1;
                found = true;
                break;
            }
        }
        if (found) {
            ShowError(text);
            firstProblem = findProblem();
            return FALSE;
        }
    }
    return TRUE;
}
