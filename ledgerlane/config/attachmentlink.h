// The values of a folder link's "Attachments" sub-section that the attachments page owns
// besides the values it shares with the link page (CFolderLinkRecord with attachments on), and
// the sub-section "ParentMappings" below it.
//
// CAttachmentLinkValues, in their order: "AttachmentSupport" (absent: off),
// "UseParentConnection" (absent: on), "ExtractionFullPath" (text, absent: empty),
// "ExtractionEnabled" and "DeleteExtractedFiles" (absent: off). Flags are written 1 or 0 and
// count as on only when they are 1. Load(section) reads them; Save(section) writes them in
// that order and stops at the first write the registry refuses (its HRESULT, with an error
// text naming the value).
//
// "ParentMappings": one text value per attachment-table column that repeats a parent key
// column; the value's name is the column, its data the parent key column.
// - ReadParentMappings(section, columns): every column link's parent-mapping text becomes the
//   value of its name (empty when there is none).
// - WriteParentMappings(section, columns): every column link with a parent-mapping text is
//   written, then every other value of the sub-section is removed, so that a mapping taken
//   away does not come back at the next read and a save stopped half-way loses no mapping
//   that stands. The first failure ends it with its HRESULT.
//
// CExtractAttachmentsDlg (template 252 "Extract attachments to a folder"): whether attachment
// files are extracted (368 "Enable Extraction"), into which folder (355, a file box that
// chooses a folder) and whether they are removed when their attachment is deleted (385). The
// owner sets the three values before DoModal and reads them after IDOK; the folder box and
// 385 are enabled only while extraction is ticked.
#pragma once

#include "afx/dialog.h"
#include "base/cstring.h"
#include "com/comtypes.h"
#include "framework/controls/selectfileedit.h"

class CDBFieldLinkArray;

class CAttachmentLinkValues {
public:
    void Load(LPCTSTR section);
    HRESULT Save(LPCTSTR section) const;

    BOOL m_support = FALSE;
    BOOL m_useParentConnection = TRUE;
    CString m_extractionPath;
    BOOL m_extractionEnabled = FALSE;
    BOOL m_deleteExtracted = FALSE;
};

CString ParentMappingsSection(LPCTSTR section);
void ReadParentMappings(LPCTSTR section, CDBFieldLinkArray& columns);
HRESULT WriteParentMappings(LPCTSTR section, const CDBFieldLinkArray& columns);

class CExtractAttachmentsDlg : public CDialog {
    DECLARE_DYNAMIC(CExtractAttachmentsDlg)
public:
    enum : UINT { IDD = 252, IDC_FOLDER = 355, IDC_ENABLE = 368, IDC_REMOVE_EXTRACTED = 385 };
    explicit CExtractAttachmentsDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    BOOL m_enabled = FALSE;
    CString m_folder;
    BOOL m_removeExtracted = FALSE;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void UpdateControls();

    CSelectFileEditBox m_folderBox;
};
