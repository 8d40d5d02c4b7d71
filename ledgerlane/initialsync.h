// The initial synchronisation of a linked folder: existing Outlook items paired with existing
// rows of the linked table before the first run, so that later runs neither duplicate them nor
// leave them unlinked.
//
// CCandidateInfo: what the search found for one item, the row data of its result row (the grid
// owns and deletes it). The map itself: candidate index -> the record's key column names; its
// linked record (KeyValues): the same index -> the record's key values, which identify the
// record. A candidate is offered while both maps hold its index; m_arrRecords keeps every
// candidate ever found (field name -> value), so indexes never shift; m_nSelected is -1 or an
// index of m_arrRecords.
//
// CInitialSync: the engine, run on the dialog's thread with the item module's object.
// - Configure(folder, names, namesOnly): reads the folder link ("DataSource", "Table",
//   "Login", "WhereFilter", "OutlookFilter", "UpdateIgnoreWhereFilter",
//   "DeleteIgnoreWhereFilter", the stored password); FALSE without data source or table, when
//   the item object cannot be made or a call of it fails (its text shown). With `names`: the
//   folder's linked fields (the item module's field list, seven texts per field, those with a
//   column) into m_arrLinkedFields and `names`; TRUE there when namesOnly. Otherwise the item
//   object gets the user, the filters and Connect with message level 5. The item object is
//   kept for the next Configure; Disconnect drops it.
// - SearchCandidates(grid, status, columns, wildcards, abort): one result row per item of the
//   folder not yet linked, in the folder's order: "Outlook Item" (the Subject), "Records Found"
//   (the number offered, or the item module's error text), then the search columns with the
//   selected candidate's values. Matching: a record is offered to the first item that finds it
//   only (key values compared as exact text); a record already linked to an item is never
//   offered and a claim of an earlier item on it is withdrawn; at most kMaxCandidates are kept
//   per item; an item with exactly one candidate has it selected and its row checked. An empty
//   folder shows "Folder is empty." in the status line and as an information box. A break
//   request or *abort ends the loop after the current item. A failing call of the item module
//   is shown and ends the search (FALSE); rows already added stay.
// - AssociateChecked(grid, status, abort): from the last row to the first, each checked row
//   with a selected candidate is tied to that record (AssocCandidate); rows done are deleted.
//   A row whose item cannot be opened any more or no longer lies in the folder (deleted in
//   Outlook, moved) or that fails is skipped and stays. The status line counts the associations.
// - SelectCandidate(row, candidate, grid, checkRow): makes the candidate (-1: none) the row's
//   selection and shows its values in columns 2 onward; -1 unchecks the row, otherwise checkRow
//   checks it. Answers the row, -1 for a row without candidate record.
// - FindCandidateRow(grid, keyValues, candidate): the first row that offers the record, -1 for
//   none. WithdrawCandidateKey(grid, keyValues): that offer withdrawn (a withdrawn selection
//   moves to the first candidate left, or the row is unchecked and emptied); 0, or -1 when no
//   row offered it.
#pragma once

#include <memory>
#include <vector>

#include "base/coll_map.h"
#include "base/collections.h"
#include "framework/controls/gridbox.h"
#include "framework/core/records.h"
#include "framework/data/hashtable.h"
#include "framework/data/linkinfo.h"
#include "itemhold/interfaces.h"

class CCandidateInfo : public CMapWordToString {
    DECLARE_DYNAMIC(CCandidateInfo)
public:
    explicit CCandidateInfo(const CString& entryId);
    ~CCandidateInfo() override = default;

    // The key values by candidate index.
    CMapWordToString& KeyValues() { return *GetLinkedRecord(); }
    const CMapWordToString& KeyValues() const { return *GetLinkedRecord(); }
    // Whether candidate `index` is still offered.
    BOOL Offers(int index) const;
    // The number of candidates offered.
    int OfferedCount() const { return static_cast<int>(GetCount()); }
    // Appends a record found: its key column names and values and its fields' values.
    void AddCandidate(const CString& keyNames, const CString& keyValues, std::unique_ptr<CMapStringToString> record);

    CString m_strEntryID;
    CMapStringToString m_mapItemValues;
    std::vector<std::unique_ptr<CMapStringToString>> m_arrRecords;
    int m_nSelected = -1;
};

class CInitialSync {
public:
    static constexpr int kMaxCandidates = 20;
    static constexpr UINT kContextMenuId = 2218;

    CInitialSync() = default;
    virtual ~CInitialSync();
    CInitialSync(const CInitialSync&) = delete;
    CInitialSync& operator=(const CInitialSync&) = delete;

    BOOL Configure(IDispatch* folder, CStringArray* names, BOOL namesOnly);
    BOOL SearchCandidates(CGridBox& grid, CWnd* status, const CStringArray& columns, BOOL useWildcards, int* abort);
    BOOL AssociateChecked(CGridBox& grid, CWnd* status, int* abort);
    void Disconnect();
    int SelectCandidate(int row, int candidate, CGridBox& grid, BOOL checkRow);
    int FindCandidateRow(CGridBox& grid, const CString& keyValues, int& candidate);
    int WithdrawCandidateKey(CGridBox& grid, const CString& keyValues);

    // The record of a result row, null for none.
    static CCandidateInfo* CandidateOf(CGridBox& grid, int row);

    COutlookUserInfo m_userInfo;
    IItemhold* m_pItemhold = nullptr;
    IDispatch* m_pFolder = nullptr;
    CHashTable m_setSeenKeys;
    CStringArray m_arrLinkedFields;

private:
    // Shows the failure of an item module call (its error information) in an error box.
    static void ShowFailure(HRESULT hr);
    // Whether the loop must stop: a break request or the abort flag.
    static BOOL StopRequested(const int* abort);
};
