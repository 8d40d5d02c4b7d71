// CExportFileDlg: the Save As dialog of an export (collectionexporter.h) with a child template
// of the export options: the column and row separators, "&Selection only", "Open export file"
// and, for a control with several columns, a check list in which the user picks and orders
// the columns. It remembers the choices in a registry section that the caller names.
//
// - Constructed with the default extension and the filter: a save dialog (OFN_OVERWRITEPROMPT
//   | OFN_HIDEREADONLY | OFN_ENABLETEMPLATE) with the child template 34075 of the module that
//   constructs it. SetDefaultColumns gives the control's column names in its order;
//   EnableColumnList(TRUE) switches to the template 34215 with the column list.
// - Separators: a map of names to texts, ";" → ";", "New line" (34009) → "\n", "Carriage
//   return-New line" (34007) → "\r\n", "Space" (34013) → " ". Both combo boxes are drop-down
//   and sorted: the user picks a name or types any text, which is then the separator itself.
//   Start: column ";" and row "Carriage return-New line"; selection only 0 (the caller sets -1
//   when the control has no current or selected row: the box is then disabled); open the file
//   afterwards 1.
// - LoadSettings(section) reads "LastExport" (into the file name, cut to 259 characters),
//   "LastColSep" and "LastRowSep" (each a separator text: its name when one has that text,
//   else the text becomes a name of its own, so a typed separator is offered again) and, with
//   the column list, the order value (named by the default columns joined by "-": the names
//   of the last export joined by a tab) and that name followed by "_Selected" (the positions
//   of the checked columns in that order, decimal, joined by a tab). Stored values are read
//   with suspicion (ParseColumnChoice): an order that is not the default columns rearranged is
//   dropped with its positions, and positions that are not a decimal number within the list
//   are skipped, so a damaged value never checks a wrong column.
// - SaveSettings(section) writes "LastExport" (the chosen path), "LastColSep", "LastRowSep"
//   and, with the column list, the order (the list's texts) and the checked positions.
// - The dialog's start: each combo offers every name and selects the current one (the entry
//   of that very name, else the first that begins with it); the check boxes follow their
//   members. With the column list and no last order: the default columns, all checked,
//   "Default" pressed and "Last export" disabled; with a last order: that order with the
//   stored positions checked and "Last export" pressed. The list is enabled only with more
//   than one entry; its width follows its widest entry. "Up" and "Down" show the icons 34038
//   and 34216 (their texts stay when the module has no icon).
// - "Default" refills the list with the default columns, all checked; "Last export" with the
//   last order and its checks. "Up"/"Down" move every selected entry that can move by one
//   (with its text, check and selection; an entry at the edge stays); the caret follows.
//   "Up" is enabled when a selected entry could move up, "Down" likewise, recomputed on every
//   selection change.
// - The dialog's end (its window's destruction, also after Cancel) takes the choices: each
//   separator is the text of the combo's name (a text that is no name is the separator
//   itself), the check boxes 1 or 0, and with the column list the last order (the list's
//   texts in order), the chosen columns (the checked names in list order) and the chosen
//   positions.
#pragma once

#include <utility>
#include <vector>

#include "afx/filedlg.h"
#include "base/collections.h"
#include "base/cstring.h"
#include "framework/controls/checklistboxctrl.h"

class CExportFileDlg : public CFileDialog {
    DECLARE_DYNAMIC(CExportFileDlg)

public:
    enum : UINT {
        IDD_EXPORT_OPTIONS = 34075,
        IDD_EXPORT_COLUMNS = 34215,
        IDC_COLUMN_SEPARATOR = 34057,
        IDC_ROW_SEPARATOR = 34058,
        IDC_SELECTION_ONLY = 34059,
        IDC_OPEN_FILE = 34060,
        IDC_COLUMN_LIST = 34061,
        IDC_DEFAULT = 34064,
        IDC_LAST_EXPORT = 34065,
        IDC_UP = 261,
        IDC_DOWN = 262,
        IDI_UP = 34038,
        IDI_DOWN = 34216,
        IDS_CARRIAGE_RETURN_NEW_LINE = 34007,
        IDS_NEW_LINE = 34009,
        IDS_SPACE = 34013,
    };
    static constexpr const wchar_t* kLastExport = L"LastExport";
    static constexpr const wchar_t* kLastColSep = L"LastColSep";
    static constexpr const wchar_t* kLastRowSep = L"LastRowSep";
    static constexpr const wchar_t* kSelectedSuffix = L"_Selected";
    static constexpr int kSelectionUnavailable = -1;

    CExportFileDlg(LPCTSTR defaultExtension, LPCTSTR filter);
    ~CExportFileDlg() override = default;

    void LoadSettings(LPCTSTR section);
    void SaveSettings(LPCTSTR section);

    void SetDefaultColumns(const CStringArray& columns) { m_defaultColumns.Copy(columns); }
    const CStringArray& GetDefaultColumns() const { return m_defaultColumns; }
    // TRUE: the template with the column list (34215); FALSE: the short one (34075).
    void EnableColumnList(BOOL on);
    BOOL IsColumnListOn() const { return m_columnList; }

    // The name of the order value: the default columns joined by "-".
    CString GetOrderValueName() const;

    // Reads the stored order and "_Selected" values against the default columns: FALSE (and
    // both outputs empty) when the order is empty or not the default columns rearranged; else
    // the order and the positions that are decimal numbers within it (each once, in stored
    // order). An empty "_Selected" gives no positions.
    static BOOL ParseColumnChoice(const CString& order, const CString& selected, const CStringArray& defaults,
                                  CStringArray& lastOrder, CUIntArray& positions);

    // The separator text of a name (a text that is no name is its own separator).
    CString SeparatorOfName(const CString& name) const;
    // The name that shows a separator text (added as a name of its own when none has it).
    CString NameOfSeparator(const CString& separator);

    CString m_columnSeparator;
    CString m_rowSeparator = L"\r\n";
    int m_selectionOnly = 0;
    int m_openFile = 1;
    CString m_columnSeparatorName = L";";
    CString m_rowSeparatorName;
    CStringArray m_lastOrder;
    CStringArray m_chosenColumns;
    CUIntArray m_chosenPositions;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnColumnSelChange();
    void OnUp() { MoveSelected(-1); }
    void OnDown() { MoveSelected(+1); }
    void OnDefault();
    void OnLastExport();

    void FillSeparatorCombo(UINT id, const CString& current);
    CString ReadSeparatorCombo(UINT id) const;
    // Fills the list with `names`; checked: every entry (positions null) or those positions.
    void FillColumnList(const CStringArray& names, const CUIntArray* positions);
    void MoveSelected(int delta);
    void UpdateMoveButtons();
    void TakeChoices();

    std::vector<std::pair<CString, CString>> m_separators;  // name, separator
    CStringArray m_defaultColumns;
    BOOL m_columnList = FALSE;
    CCheckListBoxCtrl m_checkList;
    bool m_choicesTaken = false;

    DECLARE_MESSAGE_MAP()
};
