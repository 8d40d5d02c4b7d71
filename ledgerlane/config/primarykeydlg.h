// The key columns of a folder link: which columns identify a row (primary) and which need a
// value the database supplies (mandatory), each with the statement that fetches a new value.
//
// CDBPrimaryKeyDialog (template 204 "Primary / Mandatory keys", help 777). Construct with the
// page's connection (kept for the test query), the page and the template; SetLinks hands it
// the page's column links and Outlook field links (not owned), then DoModal. The dialog edits
// the column links in place, and only when it ends with OK; on IDOK the opener marks the page
// changed.
// - The grid 208 (CDBEditGrid, header string 116 "DB Field\tType\tSQL statement\tIdentity(Auto
//   Increment)"): one row per key or mandatory link in array order, "Primary" (33069) or
//   "Mandatory" (33070), the statement without the identity mark and "Yes" (60018) when the
//   statement held "[AUTO INCREMENT]", else the statement and "No" (60019). The first column
//   picks from every column name of the page, sorted by UTF-16 code units ("A", "a", "b").
//   Widths: "PrimaryKey" of "Settings" ("94,76,169"), entry by entry; written back on OK.
// - "&Add" (212) appends an empty row ("Primary", or "Mandatory" where primary keys are not
//   offered; "No"); "&Remove" (205) removes the selected row and selects the row now at its
//   place (or the last); "&Test query" (270), enabled while the selected row has a statement,
//   runs it with the link's placeholders through the query result dialog (rolled back).
// - OK: ValidateRows; an error (2033 "Some columns added more then once. Remove duplicate
//   rows. ") is shown and the dialog stays open; the question 2005 (a row without statement)
//   keeps it open unless answered Yes. Then the widths, then ApplyRows: ClearKeyFlags resets
//   the primary and mandatory flags and statement of every link the dialog showed or could
//   have shown (a link it hides keeps its flags), and each row whose first cell names a link
//   (ignoring case) sets that link's statement (identity mark encoded from the fourth cell,
//   "[AUTO INCREMENT]" before the statement) and its primary flag ("Primary") or mandatory
//   flag ("Mandatory"); rows that name no link are dropped.
//
// CAttachmentsMandatoryKeysDlg (template 31038, help 446): the same for an attachment table,
// whose rows repeat the key of their parent row. Primary keys are not offered (only
// "Mandatory"), key columns linked to an Outlook field are not shown (and keep their flags),
// the identity cell is not editable. The grid 209 above maps each parent key column
// (SetParentKeys: the parent page's primary key names) to a column of the attachment table
// (header string 61956 "Parent key (%s)\tChild key (%s)" with the parent and attachment
// tables); a mapped column leaves the key grid. Without a parent key the dialog does not open
// (61957 "Please define parent primary key(s)! ..."). OK refuses a parent key without a column
// (61958 "A mapping for every parent key must be specified!"); the links are changed only when
// the dialog ends with OK: every parent-mapping text is emptied, each mapped column gets its
// parent key and the primary flag, then the key rows as above (a link with a parent mapping
// keeps its primary flag).
#pragma once

#include <set>

#include "afx/dialog.h"
#include "framework/controls/dbeditgrid.h"
#include "framework/views/stringarrayex.h"

class CDBConnection;
class CDBFieldLink;
class CDBFieldLinkArray;
class COutlookFieldLinkArray;

class CDBPrimaryKeyDialog : public CDialog {
    DECLARE_DYNAMIC(CDBPrimaryKeyDialog)
public:
    enum : UINT {
        IDD = 204,
        IDC_REMOVE = 205,
        IDC_KEYS = 208,
        IDC_ADD = 212,
        IDC_TEST = 270,
        IDS_HEADER = 116,
        IDS_NO_STATEMENT = 2005,
        IDS_DUPLICATE = 2033,
        IDS_PRIMARY = 33069,
        IDS_MANDATORY = 33070,
        IDS_YES = 60018,
        IDS_NO = 60019,
        HELP_ID = 777,
        kTimerId = 1,
    };
    enum Column { kName = 0, kType = 1, kStatement = 2, kIdentity = 3 };
    static constexpr const wchar_t* kIdentityMark = L"[AUTO INCREMENT]";

    CDBPrimaryKeyDialog(CDBConnection* connection, CWnd* page, UINT templateId = IDD);
    ~CDBPrimaryKeyDialog() override;

    void SetLinks(CDBFieldLinkArray* columns, COutlookFieldLinkArray* outlookFields);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // A string id (0: nothing found) and whether it is a question; changes no link.
    virtual UINT ValidateRows(BOOL& question);
    // Puts the rows into the links (the end of OK).
    virtual void ApplyRows();
    virtual void ClearKeyFlags();
    void StoreRows();

    CDBEditGrid& Grid() { return m_grid; }
    const CStringArrayEx& GetColumnNames() const { return m_names; }
    const CString& TypeText(BOOL primary) const { return primary ? m_primaryText : m_mandatoryText; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Whether the key grid shows a key link.
    BOOL ShowsKeyLink(const CDBFieldLink* link) const;
    void EndGridEdit(CDBEditGrid& grid);
    void OnAdd();
    void OnRemove();
    void OnTestQuery();
    void UpdateButtons();
    // The key grid's row of a column (exact name), -1 when none.
    int FindKeyRow(const CString& column);

    CDBConnection* m_connection = nullptr;
    CDBFieldLinkArray* m_columns = nullptr;
    COutlookFieldLinkArray* m_outlookFields = nullptr;
    CDBEditGrid m_grid;
    CStringArrayEx m_names;
    CString m_primaryText, m_mandatoryText, m_yesText, m_noText;
    BOOL m_offerPrimary = TRUE;
    BOOL m_showLinkedKeys = TRUE;
    BOOL m_identityEditable = TRUE;
    // Key links the dialog keeps out of sight: their flags stay as they are.
    std::set<const CDBFieldLink*> m_hidden;
};

class CAttachmentsMandatoryKeysDlg : public CDBPrimaryKeyDialog, public CEditGridCellObserver {
    DECLARE_DYNAMIC(CAttachmentsMandatoryKeysDlg)
public:
    enum : UINT {
        IDD = 31038,
        IDC_MAPPINGS = 209,
        IDS_MAPPING_HEADER = 61956,
        IDS_NO_PARENT_KEY = 61957,
        IDS_MAPPING_MISSING = 61958,
        HELP_ID = 446,
    };

    CAttachmentsMandatoryKeysDlg(CDBConnection* connection, LPCTSTR parentTable, LPCTSTR attachmentTable,
                                 CWnd* page);
    void SetParentKeys(const CStringArray& parentKeys) { m_parentKeys.Copy(parentKeys); }

    // Without a parent key there is nothing to map: 61957 is shown and nothing opens (IDCANCEL).
    INT_PTR DoModal() override;

    BOOL OnInitDialog() override;
    UINT ValidateRows(BOOL& question) override;
    void ApplyRows() override;
    void ClearKeyFlags() override;
    void OnCellValueSet(CDBEditGrid* grid, int row, int column, LPCTSTR value) override;

    CDBEditGrid& Mappings() { return m_mappings; }

private:
    CDBEditGrid m_mappings;
    CString m_parentTable;
    CString m_attachmentTable;
    CStringArray m_parentKeys;
};
