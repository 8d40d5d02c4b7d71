// CDlgNewFolders (template 237 "Create New Folder"): the name and the item type of a new
// Outlook folder, asked by the folder link tree under a chosen parent folder.
//
// - The opener sets m_folderType (the parent's item type) before DoModal; after OK m_name and
//   m_folderType hold the choice.
// - The type list (drop-down list 316) comes from string 22060, TAB-separated pairs of a text
//   and a type code (the default-folder codes: 6 mail and posts, 9 calendar, 13 tasks, 10
//   contacts, 11 journal, 12 notes), in that order, each code kept as the entry's data (0 for
//   an empty code). The entry of the preset type is selected, else the first.
// - OK (1) is enabled exactly while the name (edit 315) is not empty; blanks count as a name.
// - OK: the selected entry's code becomes the folder type, then the dialog ends as usual.
#pragma once

#include "afx/dialog.h"
#include "framework/controls/comboboxctrl.h"

#define IDS_NEW_FOLDER_TYPES 22060u  // "Mail and Post Items\t6\tCalendar Items\t9\t..."

class CDlgNewFolders : public CDialog {
    DECLARE_DYNAMIC(CDlgNewFolders)
public:
    enum : UINT { IDD = 237, IDC_NAME = 315, IDC_TYPE = 316 };
    explicit CDlgNewFolders(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CString m_name;
    int m_folderType = 0;
    CComboBoxCtrl m_types;

protected:
    void OnNameChange();
    void EnableOk();

    DECLARE_MESSAGE_MAP()
};
