// The dialogs of the initial synchronisation of one linked folder (engine: initialsync.h).
//
// CDlgInitialSync (template 210 "Initial Sync:", help 338): the caption gets the suffix set
// before DoModal (the folder's name). Opening lists the folder's linked fields in the check list
// 293, unchecked. "Start Search" (289) searches on the checked fields top to bottom (none: 33059
// "At least 1 column must be selected!"; one: a question whether to go on with one column), with
// "Use wildcards" (280, on at first); "Associate checked items" (291) ties the checked rows;
// each action works on a fresh connection of the item module. While an action runs the break
// check lets the dialog's buttons run: a second "Start Search" or "Associate" only asks the
// running one to stop after its item, "Close" asks it to stop and ends the dialog.
// "View/Change details.." (296) is enabled while the current result row offers a candidate and
// opens CDlgSyncDetail. Checking a result row: without candidates it is unchecked again; with
// one candidate that one is selected; with several and none selected it is unchecked again and
// the detail dialog opens. The grid's context command "Delete" (32775) asks first and deletes
// the row's Outlook item only on Yes (an unattended question answers No); the row goes with it.
//
// CDlgSyncDetail (template 233 "Initial Sync-Detail:", help 339): the current result row's
// candidates (297, all linked fields; the selected one checked when the row is), the item's
// values (298) and the current candidate's values (299). "&Prev" / "&Next" move to the
// previous / next result row that offers candidates, wrapping. Checking a candidate selects it
// for the result row (checked, its values shown) and unchecks the others; unchecking it leaves
// the row without a selection (unchecked, emptied).
#pragma once

#include "afx/dialog.h"
#include "framework/controls/checklistboxctrl.h"
#include "framework/controls/gridbox.h"
#include "ledgerlane/initialsync.h"

class CDlgInitialSync : public CDialog {
    DECLARE_DYNAMIC(CDlgInitialSync)
public:
    enum : UINT {
        IDD = 210,
        HELP_ID = 338,
        IDC_WILDCARDS = 280,
        IDC_START_SEARCH = 289,
        IDC_GRID = 290,
        IDC_ASSOCIATE = 291,
        IDC_FIELDS = 293,
        IDC_STATUS = 295,
        IDC_DETAILS = 296,
        ID_DELETE_ITEM = 32775,
        IDS_NO_COLUMN = 33059,
    };
    CDlgInitialSync(const COutlookUserInfo& user, IDispatch* folder, CWnd* parent = nullptr);
    ~CDlgInitialSync() override;

    void SetCaptionSuffix(LPCTSTR suffix) { m_captionSuffix = suffix ? suffix : L""; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;

    void OnStartSearch();
    void OnAssociate();
    void OnViewDetails();
    void OnDeleteItem();
    // "Delete" of the grid's context menu: only with a current row.
    void OnUpdateDeleteItem(CCmdUI* cmdUI);
    void UpdateDetailsButton();

    CInitialSync& Engine() { return m_engine; }
    CGridBox& Grid() { return m_grid; }
    int IsBusy() const { return m_busy; }

protected:
    void OnGridItemChanged(NMHDR* header, LRESULT* result);
    void OnGridDoubleClick() {}
    // The Outlook item of a result row's record, by its entry id in the folder's store.
    BOOL GetItemByEntryID(const CString& entryId, IDispatch** item);

    CString m_captionSuffix;
    CInitialSync m_engine;
    int m_busy = 0;
    int m_abort = 0;
    IDispatch* m_folder = nullptr;
    CGridBox m_grid;
    CCheckListBoxCtrl m_fieldList;
    int m_useWildcards = 1;

    DECLARE_MESSAGE_MAP()

private:
    friend class CBusyGuard;
};

class CDlgSyncDetail : public CDialog {
    DECLARE_DYNAMIC(CDlgSyncDetail)
public:
    enum : UINT { IDD = 233, HELP_ID = 339, IDC_CANDIDATES = 297, IDC_ITEM = 298, IDC_RECORD = 299, IDC_NEXT = 300, IDC_PREV = 301 };
    explicit CDlgSyncDetail(CDlgInitialSync* owner);

    BOOL OnInitDialog() override;
    void OnPrev() { MoveToItem(-1); }
    void OnNext() { MoveToItem(+1); }

    CGridBox& Candidates() { return m_candidates; }

protected:
    void FillCandidates();
    void ShowRecordDetail();
    void MoveToItem(int step);
    void OnCandidateChanged(NMHDR* header, LRESULT* result);
    void OnCandidateSelChange() { ShowRecordDetail(); }

    CDlgInitialSync* m_owner;
    int m_updating = 0;
    CGridBox m_candidates;
    CGridBox m_itemValues;
    CGridBox m_recordValues;

    DECLARE_MESSAGE_MAP()
};
