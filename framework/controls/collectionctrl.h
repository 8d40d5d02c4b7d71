// CCollectionCtrl: the one interface of every control that shows a set of items (the check
// list box, the grids, the combo box, the list box, the tree). Views and dialogs drive item
// controls through it only. An item control inherits its window class first and this
// interface second (CWndControl<TWnd, CCollectionCtrl>) and implements the operations on its
// own window messages; what a control lacks answers the defaults below.
//
// An item is a text (the columns joined by a tab) and a data word; indexes are zero-based,
// -1 stands for none or for failure.
//
// Defaults: AddItem, InsertItem, DeleteItem, GetCount, GetCurSel, SetSel: -1; GetItem,
// GetItemData, GetItemText, SetCurSel, SetItemData, SetHeaderImageList, SetSortImage,
// SaveLayout, LoadLayout: FALSE; the column operations TRUE (no columns, no names, no header);
// ResetContent, LockRedraw, UnlockRedraw do nothing; AdjustWidth and InitStorage TRUE.
// FindItemText: the first item whose text contains the given one (case-sensitive; an empty
// text finds the first item, null none). GetSelCount: 1 with a current item, else 0;
// GetSelItems writes that item. The *Columns forms join with a tab (kColumnSeparator) and
// GetItemColumns splits at tabs. SetItemText deletes the item and inserts it again at its
// place with its data word (an owned record is copied first); TRUE when it came back there.
//
// Filling from a persistent object (not owned): AttachResult(object, mode, count, reset)
// forgets a previous object (without closing it), resets the content when asked, reserves
// room and fills: mode 1 every row, mode 2 the first `count` rows and more on scrolling
// (FetchOnScroll: line down 2 rows, page down 50, thumb track the thumb position, bottom the
// rest). FetchRows(count) (-1: every remaining row) adds one item per row, its text the row's
// list text and its data word an owned record of the row's values (the control owns records
// from the first fill on). A fill never goes beyond the maximum items (4000): the limit is
// tested before each fetch, so a result of exactly that many rows still reports it, in the
// status bar with a beep for combo boxes and in an information box for the others (3001);
// the object is then closed (CloseResult). An item that cannot be added ends the fill with
// error 3000. A failing fetch (an error state whose status is not "no data") is reported by
// the application and removes what the batch had added: the control never shows part of a
// batch as if it were the whole (FALSE). The end of the rows closes the object (TRUE).
//
// Owned records: the Record forms hand a CMapWordToString* over as the data word and set the
// owns-records flag. DeleteItemData frees an item's record, DeleteAllItemData every record
// (from the last item) and clears the flag; item controls call them before deleting items,
// on reset and on destruction.
//
// ExportRows(file, separator, line end, selected only, columns, ansi): a header line (the
// column header, or the given column list when it differs from the control's columns: each
// control column then goes to the position of its name in the list, columns the list lacks
// are left out, names the control lacks give empty fields) and one line per row (the
// selected rows or, without a selection, the current one; else every row after fetching what
// the attached object still holds up to the maximum). A value is enclosed in double quotes
// when it contains the separator, a carriage return or a line feed, its own quotes then
// doubled; any other value (one with a quote too) is written as it is. ansi writes the
// thread's ANSI code page, else UTF-16 little-endian code units; no byte-order mark. A break
// request of the application stops after the current row. The lines are written at once at
// the end: the answer is the number of rows written (the header not counted), -1 when the
// file refused the bytes.
//
// CopyToClipboard: the selected items' texts joined by CR LF as Unicode text, owned by the
// control's window; FALSE without a selection, without memory, or when the clipboard cannot
// be opened or refuses the text (the memory is then freed).
//
// IsMessageEnabled: WM_COPY with at least one selected item; nothing else (WM_CUT never).
// Item controls answer the registered message "WM_ISMSGENABLED" (wParam the message) with
// it, and tell their parent of a changed selection with "CLN_SELCHANGE" (NotifySelChange:
// wParam the control id, lParam its window). HandleItemMessage answers both registered
// messages and runs FetchOnScroll after the default vertical scrolling.
#pragma once

#include <unordered_set>

#include "base/collections.h"
#include "base/cstring.h"
#include "framework/controls/control.h"

class CFile;
class CImageList;
class CMapWordToString;
class CPersistentObject;

class CCollectionCtrl : public CControl {
public:
    static constexpr int kDefaultMaxItems = 4000;
    static constexpr LPCTSTR kColumnSeparator = L"\t";
    enum : UINT { IDS_NO_MEMORY_FOR_ITEMS = 3000, IDS_MAX_ROWS = 3001, IDS_DATA_SAVING = 3016 };
    enum : int { kFillNone = 0, kFillAll = 1, kFillOnDemand = 2 };

    CCollectionCtrl() = default;
    ~CCollectionCtrl() override = default;

    // Drawing.
    virtual void LockRedraw() {}
    virtual void UnlockRedraw() {}

    // Adding, inserting, removing.
    virtual int AddItemColumns(const CStringArray& columns, DWORD_PTR data);
    virtual int AddItem(LPCTSTR text, DWORD_PTR data);
    virtual int InsertItemColumns(int index, const CStringArray& columns, DWORD_PTR data);
    virtual int InsertItem(int index, LPCTSTR text, DWORD_PTR data);
    virtual int DeleteItem(int index);
    virtual void ResetContent() {}

    // Reading and changing items.
    virtual BOOL GetItem(int index, CString& text, DWORD_PTR* data);
    virtual int GetCount() { return -1; }
    virtual BOOL GetItemData(int index, DWORD_PTR* data);
    virtual BOOL GetItemColumns(int index, CStringArray& columns);
    virtual BOOL GetItemText(int index, CString& text);
    virtual BOOL SetCurSel(int index);
    virtual int GetCurSel() { return -1; }
    virtual void SetMaxItems(int maxItems) { m_maxItems = maxItems; }
    virtual int GetMaxItems() { return m_maxItems; }
    virtual BOOL SetItemData(int index, DWORD_PTR data);
    virtual BOOL SetItemColumns(int index, const CStringArray& columns);
    virtual BOOL SetItemText(int index, LPCTSTR text);
    virtual int FindItemText(LPCTSTR text);
    virtual int SelectItemText(LPCTSTR text);
    // Selects the first entry whose text is exactly `text`; a text that is not empty and not
    // in the list is added first (data 0). The index selected, -1 for none.
    virtual int SelectOrAddText(LPCTSTR text);

    // Columns.
    virtual BOOL SetColumns(const CStringArray& names);
    virtual BOOL SetColumnsText(LPCTSTR tabText);
    virtual BOOL SetColumnFormat(int column, int format);
    virtual BOOL SetColumnWidth(int column, int width);
    virtual BOOL SetHeaderImageList(CImageList* images);
    virtual BOOL SetSortImage(int column, int image);
    virtual BOOL GetColumnNames(CStringArray& names);
    virtual BOOL GetColumnHeader(CString& header);
    virtual BOOL GetColumnFormat(int column, int* format);
    virtual BOOL GetColumnWidth(int column, int* width);
    virtual BOOL SaveLayout(LPCTSTR section);
    virtual BOOL LoadLayout(LPCTSTR section);

    // Filling from a result set.
    virtual BOOL AttachResult(CPersistentObject* object, int mode, int count, BOOL reset);
    virtual void CloseResult();
    virtual BOOL FetchRows(int count);
    virtual BOOL IsAttached() { return m_fillMode != kFillNone && m_result != nullptr; }

    // Items that own records.
    virtual int AddRecordItemColumns(const CStringArray& columns, CMapWordToString* record);
    virtual int AddRecordItem(LPCTSTR text, CMapWordToString* record);
    virtual int InsertRecordItemColumns(int index, const CStringArray& columns, CMapWordToString* record);
    virtual int InsertRecordItem(int index, LPCTSTR text, CMapWordToString* record);
    virtual void DeleteAllItemData();
    virtual int DeleteItemData(int index);
    virtual int FindItemByRecord(const CMapWordToString& record, int start);
    virtual CMapWordToString* GetSelectedRecord();
    virtual CMapWordToString* GetItemRecord(int index);

    // Size and notification.
    virtual BOOL AdjustWidth() { return TRUE; }
    virtual BOOL InitStorage(int /*items*/, int /*bytesPerItem*/) { return TRUE; }
    virtual void NotifySelChange();

    // Selection.
    virtual int GetSelItems(int max, int* indexes);
    virtual int GetSelectedIndices(CArray<int, int>& indexes);
    virtual int GetSelCount();
    virtual int SetSel(int index, BOOL select);

    // Export and clipboard.
    virtual int ExportRows(CFile* file, const CString& separator, const CString& lineEnd, BOOL selectedOnly,
                           const CStringArray* columns, BOOL ansi);
    virtual BOOL IsMessageEnabled(UINT message);
    virtual BOOL CopyToClipboard();

    // Called by item controls from their vertical scrolling.
    void FetchOnScroll(UINT scrollCode, int count);

    BOOL GetOwnsRecords() const { return m_ownsRecords; }
    BOOL GetAdjustWidthAfterFill() const { return m_adjustWidthAfterFill; }
    void SetAdjustWidthAfterFill(BOOL adjust) { m_adjustWidthAfterFill = adjust; }
    BOOL IsFilling() const { return m_filling; }
    int GetFillMode() const { return m_fillMode; }
    CPersistentObject* GetAttachedResult() const { return m_result; }
    const CString& GetLayoutSection() const { return m_layoutSection; }
    void SetLayoutSection(LPCTSTR section) { m_layoutSection = section; }

    // The registered messages "CLN_SELCHANGE" and "WM_ISMSGENABLED".
    static UINT SelChangeMessage();
    static UINT IsMsgEnabledMessage();
    // The value one line of an export shows: quoted when it holds the separator, CR or LF.
    static CString QuoteExportValue(const CString& value, const CString& separator);

protected:
    // For item controls' window procedures: answers "WM_ISMSGENABLED" (TRUE, *result set) and
    // runs FetchOnScroll after WM_VSCROLL's default (`runDefault` gives its result).
    template <class Default>
    BOOL HandleItemMessage(UINT message, WPARAM wParam, LRESULT* result, Default runDefault) {
        if (message == IsMsgEnabledMessage()) {
            *result = IsMessageEnabled(static_cast<UINT>(wParam));
            return TRUE;
        }
        if (message == WM_VSCROLL) {
            *result = runDefault();
            FetchOnScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
            return TRUE;
        }
        return FALSE;
    }
    // Whether the fill stop at the maximum items goes to the status bar (combo boxes).
    virtual BOOL ReportsRowLimitInStatusBar() { return FALSE; }
    void SetOwnsRecords(BOOL owns) { m_ownsRecords = owns; }
    // For item controls with a fetch of their own.
    void SetFilling(BOOL filling) { m_filling = filling; }

private:
    void ReportRowLimit();
    // Deletes the items whose data word is one of `batch` (with their records).
    void RemoveBatch(const std::unordered_set<DWORD_PTR>& batch);

    int m_maxItems = kDefaultMaxItems;
    int m_fillMode = kFillNone;
    CPersistentObject* m_result = nullptr;  // not owned
    BOOL m_ownsRecords = FALSE;
    BOOL m_adjustWidthAfterFill = FALSE;
    BOOL m_filling = FALSE;
    CString m_layoutSection;
};
