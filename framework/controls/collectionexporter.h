// CCollectionExporter: writes the rows of an item control (collectionctrl.h: a grid, list
// box, combo box, check list or tree) to a text file that the user names in the export file
// dialog (exportfiledlg.h), with the separators, the columns, their order and the selection
// option chosen there. It holds nothing; every step is an overridable operation. Callers make
// one on the stack: CCollectionExporter().Export(grid).
//
// - ResolveCollection(collection): the given control; without one, the window with the
//   keyboard focus when it is an item control, else that window's parent when it is one;
//   else none.
// - GetProfileKeys(section, entry): "Settings\LastExport" (under the application's registry
//   key) and "Export"; TRUE. The export dialog keeps its choices in that section.
// - Export(collection): FALSE without a control or without rows. Otherwise the export dialog
//   (extension 34407 "csv", filter 34126, no parent) is asked: with the short template when
//   the control has at most one column, with the column list otherwise; selection-only is
//   offered as unavailable when the control has neither a current nor a selected row. It
//   starts from the section's last choices. Cancel, or OK with several columns and none
//   checked: FALSE, nothing written, nothing shown. Otherwise the choices are saved, the file
//   is created (an existing one truncated) and the rows are written under the wait cursor as
//   8-bit text of the thread's code page, with the chosen separators, the selection option and
//   the checked columns in their order. A file that cannot be created, or that refuses the
//   bytes, shows the system's text of the error (ShowSystemError): FALSE. With "Open export
//   file" chosen the written file (and nothing else) is opened with its program (the shell's
//   default verb, shown normally): TRUE when that answers above 32, else the system's text of
//   the thread's last error and FALSE. Without the option: TRUE. A written file stays.
// - ExportToExcel(collection): FALSE without a control or rows. A save dialog (extension 34221
//   "xls", filter 34220, overwrite prompt, no parent); Cancel: FALSE. The file is created and
//   WriteExcel writes it under the wait cursor; when that answered 1 the file is opened as
//   above and the answer is TRUE when the shell answered above 32. A file that cannot be
//   created, or an answer that is not TRUE, shows the system's text of the last error.
// - WriteExcel(collection, file, reserved, reserved): here only the information box "Not
//   available" (when a control is found); FALSE. A spreadsheet writer overrides it.
// - UpdateCommandUI(cmdUI, collection): enables the command when a control is found
//   (ResolveCollection) and it has at least one row, disables it otherwise.
// - ShowSystemError(code): the system's text for the code in the application's error box
//   (nothing for code 0, which is no error); TRUE.
#pragma once

#include "base/cstring.h"
#include "base/wintypes.h"

class CCmdUI;
class CCollectionCtrl;
class CExportFileDlg;
class CFile;

class CCollectionExporter {
public:
    enum : UINT {
        IDS_EXPORT_FILTER = 34126,
        IDS_EXPORT_EXTENSION = 34407,
        IDS_EXCEL_FILTER = 34220,
        IDS_EXCEL_EXTENSION = 34221,
    };
    static constexpr const wchar_t* kProfileSection = L"Settings\\LastExport";
    static constexpr const wchar_t* kProfileEntry = L"Export";
    static constexpr const wchar_t* kNotAvailable = L"Not available";

    CCollectionExporter() = default;
    virtual ~CCollectionExporter() = default;

    virtual CCollectionCtrl* ResolveCollection(CCollectionCtrl* collection);
    virtual BOOL GetProfileKeys(CString& section, CString& entry);
    virtual BOOL Export(CCollectionCtrl* collection = nullptr);
    virtual BOOL ExportToExcel(CCollectionCtrl* collection = nullptr);
    virtual void UpdateCommandUI(CCmdUI* cmdUI, CCollectionCtrl* collection = nullptr);
    virtual BOOL ShowSystemError(DWORD code);
    virtual BOOL WriteExcel(CCollectionCtrl* collection, CFile* file, int reserved1, int reserved2);

protected:
    // Opens the written file with its program; TRUE when the shell answered above 32, else the
    // system's text of the last error is shown.
    BOOL OpenWrittenFile(const CString& path);
};
