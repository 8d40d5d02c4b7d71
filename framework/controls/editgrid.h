// CEditGrid: the grid box (gridbox.h) whose cells are edited in place. At most one editor
// window is open; it lies over the current cell and is a control chosen by the cell's column
// type (EditorKindFor). Cells keep display texts, editors value texts: the grid converts
// between them by the column type.
//
// Column types (CEditColType) are kept under the key "row-column" (FormatIntPair); row -1 is
// the default of a column. Type codes: 1, 2 integer (CLongEdit); 3, 4 float (CFloatEdit, "."
// in the value text, the format's separator in the cell and, when it is the column's own, in
// the editor); 5-7 text (a combo box when the type has choices, a lookup object kind or a
// foreign-key or logical definition; else a mask edit when a character definition has a
// mask; else a single-line edit); 9 date ("YYYYMMDD"), 10/11 time with/without seconds,
// 12/13 date-time with/without seconds (CDateEdit, CTimeEdit, CDateTimeEdit: a format of the
// column's own becomes theirs, and 11/13 turn their seconds off); 0, 8 and any other code:
// not editable. An empty or "WINI"
// format is the system format of the type (decimal separator, date, time or date-time mask).
//
// The typed field definition of a column (entryfields.h) sets its editor up after the type
// (ApplyFieldDefinition): integer and float definitions bound a numeric edit (a float one
// also gives its decimals and, for a nonzero separator mode, its separator); a character
// definition limits an edit's length (unless -1) and gives a mask edit its mask; date, time
// and date-time definitions give their edits a format of their own (not empty or "WINI";
// time: with its seconds setting; date-time: the seconds setting always) and narrow their
// ranges by the bounds they set; then the definition's prompt id. A logical definition's
// combo box is a drop-down list of its values' texts after an empty one (the cell stores the
// value of the chosen text); a foreign-key definition's combo box fills on drop-down and
// looks up as it is typed in. A value the editor refuses to give (a number past its bounds,
// a date outside its range) leaves the cell unchanged; an emptied editor empties it.
//
// Editing state (PositionEditor): every change of the current cell (keys, clicks, focus,
// SetCurrentCell, a selected row) saves the open editor's value into its cell, closes it and
// opens the editor of the new cell. A cell that gets no editor leaves no current cell. The
// editor is destroyed without saving by DestroyCellEditor: on WM_DESTROY, on deleted rows at
// or before the current row, on ResetContent, when editing is disabled, when the new row is
// cancelled, when the rows are saved (after SaveRows took its value) and when a sort reorders
// the rows.
//
// Messages to the parent (registered, regmessages.h):
// - "WM_GRIDEDITCREATE" before the grid makes an editor: wParam the current column, lParam
//   MAKELPARAM(grid id, current row); a nonzero reply is a CWnd* the parent made, which the
//   grid then places, fills, owns and destroys like its own.
// - "WM_GRIDEDITPOSCHANGE" before every value transfer: wParam the editor's id (= its column),
//   lParam MAKELPARAM(grid id, save flag); nonzero: the parent did the transfer. The grid also
//   posts it to itself (0, 0) after a header item changed, to place the editor again.
// - "WM_GRIDEDITDESTROY" before the editor goes: wParam the editor's id, lParam the grid id.
//
// Drawing: while editing is enabled, a cell whose text differs from its row's unedited text
// (row objects, below) is drawn in bold; a cell that is not editable in the grey-text colour
// when grey read-only cells is on.
//
// Row objects (rows bound to persistent objects; only with a row object kind, the prototype
// id registered with the application):
// - The first change of a cell makes the row's object (GetRowObject: data message 1 for an
//   existing row, which a receiver may veto; the access check, update for an existing row,
//   insert for the new row), loads it by the row's record and keeps the row's text as its
//   unedited text. Each cell change goes into the object's field (StoreCellInObject); an
//   object whose fields are all back at their unedited values is dropped again.
// - New-row entry (EnableNewRow): row 0 is an empty row whose record holds the marker
//   kNewRowKey = "\n", bound to a new object (state 3) whose fields start as "\n"
//   (untouched). EnsureNewRow adds it on focus, after a fetch and after a save.
// - Saving (SaveRows): the editor's value first; with save in transaction, one transaction
//   on the first object's connection around all rows. Rows are walked from the last object
//   to the first; unchanged objects are skipped (also by the quiet save, which sends no
//   data messages); a new row with an empty mandatory cell (flag 0x100) stops the save with
//   text 3009 and the field names. Data message 7 (vetoable) goes before each row's save,
//   8 after it. Without a transaction each saved row is done at once. With one, the saved
//   rows are settled only after the commit: when any row or the commit fails the database
//   holds none of them and every object of the save stays changed for the next save. A saved
//   new row loses its marker (it is an ordinary row from then on) and a fresh empty new row
//   follows. A failing row leaves the editor on that row and its error is shown.
// - A text column with a lookup object kind (the prototype id of the object that lists the
//   choices) edits in a combo box filled from that object's list (FillForeignChoices: on
//   opening and on every drop-down; at most the maximum items; the cell's text stays
//   selected; an empty first choice unless the column is mandatory). The chosen entry's text
//   is the cell's value.
// - A foreign-key column (a CEntryForeignFieldDefinition with a lookup object kind) stores
//   the key of the chosen row, not its text. Its combo box opens its list only after the
//   definition's minimum of typed characters and starts with the cell's text chosen (with
//   the key the row holds). Each fill (on opening, on every drop-down, when typed text is
//   checked on leaving) selects the lookup's rows (foreignlookup.h) narrowed by the typed
//   text, at most the definition's row limit (else the referenced list definition's, else
//   4000); the empty-choice text comes first (for a mandatory column only while nothing is
//   chosen or text is typed), the chosen row is selected again, else the first row found for
//   typed text. Storing: the chosen row's key, mapped onto the object's link fields, once
//   the lookup table is known to still hold it (else text 3057 and the cell keeps its
//   value); the empty choice empties the key (refused for a mandatory column of an existing
//   row; on the new row the key is untouched again); text that names no row is refused.
//
// The keyboard, mouse and focus handling is in editgridnav.cpp (see there).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "afx/dc.h"
#include "base/collections.h"
#include "base/cstring.h"
#include "framework/controls/gridbox.h"
#include "framework/core/records.h"

class CEntryFieldDefinition;
class CEntryForeignFieldDefinition;
class CFieldInformation;
class CSuperPersistentObject;
class CComboBoxCtrl;

// Text shown with the names of the empty mandatory fields of a new row.
enum : UINT { IDS_MANDATORY_FIELDS = 3009 };

// "row-column" in decimal, the key of a column type.
CString FormatIntPair(int first, int second);

// The type of one column (row -1) or one cell of an edit grid; owned by the grid.
class CEditColType : public CObject {
    DECLARE_DYNAMIC(CEditColType)

public:
    CEditColType(int type, BOOL editable, const CStringArray* choices, LPCTSTR format, int decimals,
                 CEntryFieldDefinition* definition, UINT lookupKind);

    // Stores the format; an empty text or "WINI" (exact case) becomes the system format of
    // the type code (decimal separator, date, time or date-time mask), marked as such.
    void SetFormat(LPCTSTR format);
    // The format to use: the system format read afresh when the type uses it.
    CString GetFormat() const { return m_format; }

    int m_type;
    CStringArray m_choices;
    CString m_format;
    int m_decimals;
    BOOL m_editable;
    BOOL m_systemFormat = FALSE;
    CEntryFieldDefinition* m_definition;  // not owned
    UINT m_lookupKind;
};

// The editor a column type gets.
enum class EditorKind { None, Long, Float, Combo, Mask, SingleLine, Date, Time, DateTime };
EditorKind EditorKindFor(const CEditColType& type);

class CEditGrid : public CGridBox {
    DECLARE_DYNAMIC(CEditGrid)

public:
    // The record key of the new-row marker and its value; also a field's untouched value.
    static constexpr WORD kNewRowKey = 0xFFFF;
    static constexpr LPCTSTR kUntouched = L"\n";
    // Data messages sent about row objects.
    enum : int { kMsgBeforeRowObject = 1, kMsgBeforeSave = 7, kMsgAfterSave = 8 };
    // Field definition flags the grid reads.
    enum : UINT { kFlagMandatory = 0x100, kFlagReselect = 0x200, kFlagReadOnly = 0x400, kFlagNewOnly = 0x800 };

    CEditGrid();
    ~CEditGrid() override;

    // ---- column types, cells and the editor ---------------------------------------------
    virtual BOOL SetColumnType(int row, int column, int type, BOOL editable, const CStringArray* choices,
                               LPCTSTR format, int decimals, CEntryFieldDefinition* definition, UINT lookupKind);
    virtual CEditColType* GetColumnType(int row, int column);
    virtual BOOL GetCellValue(int row, int column, CString& value);
    virtual BOOL SetCellValue(int row, int column, LPCTSTR value);
    BOOL SetCellValue(int row, int column, UINT stringId);
    virtual BOOL IsCellEditable(CEditColType* type, int row);
    virtual CWnd* CreateCellEditor();
    virtual BOOL TransferEditValue(BOOL save);
    virtual void DestroyCellEditor();
    virtual void EnableCellEditing(BOOL enable);
    virtual CWnd* GetCellEditor() { return m_editor; }
    virtual void SetCurrentCell(int row, int column);
    virtual BOOL FindEditableCell(int& row, int& column);
    virtual int GetVisibleRow(int row);
    virtual BOOL OnHookKey(UINT virtualKey, LPARAM keyData);
    virtual BOOL MoveCurrentCell(UINT virtualKey);
    virtual BOOL StepCurrentCell(UINT virtualKey);
    virtual void SelectCellAtPoint(POINT point, BOOL rightButton);
    virtual void ApplyFieldDefinition(CWnd* editor, CEntryFieldDefinition* definition);
    virtual BOOL FillForeignChoices(UINT lookupKind, CCollectionCtrl* combo, CEntryFieldDefinition* definition);

    // ---- row objects and saving ----------------------------------------------------------
    virtual CSuperPersistentObject* GetRowObject(CMapWordToString* record, int row);
    virtual void SetObjectName(LPCTSTR name) { m_objectName = name ? name : L""; }
    virtual CSuperPersistentObject* FindRowObject(const CMapWordToString* record);
    virtual void ReleaseRowObjects(CSuperPersistentObject* object, BOOL keepChanged, int row);
    virtual BOOL StoreCellInObject(CEditColType* type, LPCTSTR value, CString& display, int row, int column);
    virtual BOOL SaveRows();
    virtual BOOL CheckMandatoryFields(CSuperPersistentObject* object, int row, CString* error);
    virtual BOOL IsEditModified(BOOL saveEditor);
    virtual void EnableNewRow(BOOL enable) { m_newRowEntry = enable; }
    virtual BOOL CancelNewRow(int row);
    virtual BOOL SaveRowObjects(CString& error);
    virtual BOOL SaveRowObjectsQuiet(CString& error);
    virtual CSuperPersistentObject* CreateRowObject(UINT prototypeId);
    virtual BOOL IsCellModified(int row, int column, LPCTSTR text);
    virtual BOOL HandleGridKey(UINT virtualKey, UINT repeat, UINT flags, BOOL force);

    BOOL EnsureNewRow();
    int FindNewRow();
    static BOOL IsNewRow(const CMapWordToString* record);

    // ---- the collection interface --------------------------------------------------------
    int InsertItemColumns(int row, const CStringArray& cells, DWORD_PTR data) override;
    int DeleteItem(int row) override;
    void ResetContent() override;
    BOOL SetCurSel(int row) override;
    BOOL SetItemText(int row, LPCTSTR text) override;
    using CGridBox::SetItemText;
    BOOL FetchRows(int count) override;
    CMapWordToString* GetSelectedRecord() override;
    BOOL SendDataMessage(CDataMessage* message) override;

    // ---- the list base -------------------------------------------------------------------
    BOOL SetFullRowSelection(BOOL on) override;
    BOOL InitListStyles() override;
    void DrawCellText(int row, int column, CDC* dc, LPCTSTR shown, LPCTSTR full, int length, RECT* rect,
                      UINT format) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // ---- settings the owner sets ---------------------------------------------------------
    BOOL m_sortChoices = FALSE;
    BOOL m_saveInTransaction = FALSE;
    BOOL m_quietSave = FALSE;
    BOOL m_greyReadOnly = TRUE;
    BOOL m_spinButtons = FALSE;
    int m_rowObjectKind = 0;
    CMapWordToString m_presetValues;

    BOOL IsEditingEnabled() const { return m_editingEnabled; }
    int GetCurrentRow() const { return m_currentRow; }
    int GetCurrentColumn() const { return m_currentColumn; }
    int GetEditRow() const { return m_editRow; }
    int GetEditColumn() const { return m_editColumn; }
    INT_PTR GetRowObjectCount() const { return static_cast<INT_PTR>(m_rowObjects.size()); }
    const CString& GetObjectName() const { return m_objectName; }

    static bool SameRect(const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    // Places (and opens) the editor on the current cell; see the header comment.
    void PositionEditor();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // The row's display text and value text of a type (value -> display).
    CString ValueToDisplay(const CEditColType& type, const CString& value) const;
    CString DisplayToValue(const CEditColType& type, const CString& display) const;
    // A row saved by the last walk, settled at once or after the commit of its transaction.
    struct SavedRow {
        CSuperPersistentObject* object = nullptr;
        int state = 0;
        BOOL wasNew = FALSE;
        CMapWordToString values;    // the current values before the save
        CMapWordToString unedited;  // the unedited values before the save
    };
    // The foreign-key combo box's fill (FillForeignChoices with a foreign-key definition).
    BOOL FillKeyChoices(UINT lookupKind, CCollectionCtrl* combo, CEntryForeignFieldDefinition* definition);
    // The key of the row chosen in the combo box into the object's link fields (see the
    // header comment); FALSE refuses the change.
    BOOL StoreChosenKey(CSuperPersistentObject& object, CFieldInformation& field, CEntryForeignFieldDefinition& definition,
                        CComboBoxCtrl& combo, CString& display, BOOL newRow);
    // The row's current values of the definition's foreign key, by the referenced object's
    // field ids (from the row's object, else from its record); FALSE when it holds none.
    BOOL LinkRecordOfRow(int row, CEntryFieldDefinition* definition, CMapWordToString& record);
    // The walk of SaveRowObjects; `quiet` leaves out the data messages.
    BOOL SaveObjects(CString& error, BOOL quiet);
    // A saved row's record takes the saved values (a new row loses its marker), message 8
    // goes out, and its object is dropped.
    void SettleSavedRow(const SavedRow& saved, BOOL quiet);
    // The rows of a rolled-back save become changed again as they were before it.
    void UndoSavedRows();
    // After a save: the new-row entry again and the editor on the remembered cell.
    void FinishSave();
    // The row of a row object (new row for state 3, else by record), -1 when none.
    int FindObjectRow(CSuperPersistentObject* object, const CMapWordToString* values);
    void DestroyEditorWindow(BOOL tellParent);
    CFont* GetBoldFont(CDC* dc);

    // Navigation (editgridnav.cpp).
    void OnGridKeyDown(WPARAM wParam, LPARAM lParam);
    void OnGridChar(WPARAM wParam, LPARAM lParam);
    void OnGridSetFocus(HWND previous);
    BOOL IsInsideGrid(HWND window) const;
    // Editable and of a type that gets an editor: where Tab, Enter and the focus may go.
    BOOL IsCellReachable(int row, int column);

    BOOL m_editingEnabled = TRUE;
    int m_currentRow = -1;
    int m_currentColumn = -1;
    int m_editRow = -1;
    int m_editColumn = -1;
    CWnd* m_editor = nullptr;
    RECT m_editorRect{};
    BOOL m_newRowEntry = FALSE;
    std::map<std::wstring, std::unique_ptr<CEditColType>> m_columnTypes;
    std::vector<CSuperPersistentObject*> m_rowObjects;  // owned
    std::map<CSuperPersistentObject*, CString> m_uneditedTexts;
    CString m_objectName;
    CFont m_boldFont;
    int m_drawRow = -1;
    CStringArray m_uneditedCells;
    BOOL m_inPosition = FALSE;
    BOOL m_fillingChoices = FALSE;
    std::vector<SavedRow> m_savedRows;
    BOOL m_transactionOpen = FALSE;
    BOOL m_lastSaveQuiet = FALSE;
    int m_saveRow = -1;
    int m_saveColumn = -1;
    CSuperPersistentObject* m_pendingNewRow = nullptr;

private:
    static LRESULT HookProc(int code, WPARAM wParam, LPARAM lParam);
    friend class CEditGridHookAccess;
};
