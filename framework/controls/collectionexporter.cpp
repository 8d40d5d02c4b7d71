#include "framework/controls/collectionexporter.h"

#include "afx/afxwin.h"
#include "afx/filedlg.h"
#include "base/file.h"
#include "framework/controls/collectionctrl.h"
#include "framework/controls/exportfiledlg.h"
#include "framework/core/registrykey.h"
#include "framework/core/superapp.h"
#include "ui/msgbox.h"
#include "ui/shellexec.h"

namespace {

constexpr const wchar_t* kExportFilter = L"Text (*.csv)|*.csv|All files (*.*)|*.*||";
constexpr const wchar_t* kExcelFilter = L"Microsoft Excel Files  (*.xls)|*.xls|All files (*.*)|*.*||";

// A text of the module's string table; the built-in one when the module has none.
CString ExporterText(UINT id, const wchar_t* builtIn) {
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = builtIn;
    return text;
}

CCollectionCtrl* CollectionOfWindow(CWnd* window) {
    return window ? dynamic_cast<CCollectionCtrl*>(CWnd::FromHandlePermanent(window->GetSafeHwnd())) : nullptr;
}

bool HasRows(CCollectionCtrl* collection) { return collection && collection->GetCount() > 0; }

// The file's Win32 error, else the thread's last error, else a write fault: a refusal always
// has a text to show.
DWORD FileErrorCode(const CFileException& error) {
    if (error.m_lOsError != 0) return static_cast<DWORD>(error.m_lOsError);
    const DWORD last = ::GetLastError();
    return last != 0 ? last : static_cast<DWORD>(ERROR_WRITE_FAULT);
}

// The export's file, which keeps the error of a write it refused (the item control answers
// only -1 then).
class CExportFile : public CFile {
public:
    void Write(const void* buffer, UINT count) override {
        try {
            CFile::Write(buffer, count);
        } catch (CFileException* error) {
            m_writeError = FileErrorCode(*error);
            throw;
        }
    }
    DWORD GetWriteError() const { return m_writeError != 0 ? m_writeError : static_cast<DWORD>(ERROR_WRITE_FAULT); }

private:
    DWORD m_writeError = 0;
};

// Opens `path` for writing, created or truncated; on failure the error code.
bool CreateExportFile(CFile& file, const CString& path, DWORD& code) {
    CFileException error;
    ::SetLastError(0);
    if (file.Open(path, CFile::modeCreate | CFile::modeWrite, &error)) return true;
    code = FileErrorCode(error);
    return false;
}

// Closes the file; FALSE (with the code) when the last bytes could not be written.
bool CloseExportFile(CFile& file, DWORD& code) {
    try {
        file.Close();
        return true;
    } catch (CFileException* error) {
        code = FileErrorCode(*error);
        error->Delete();
        return false;
    }
}

}  // namespace

CCollectionCtrl* CCollectionExporter::ResolveCollection(CCollectionCtrl* collection) {
    if (collection) return collection;
    CWnd* focus = CWnd::GetFocus();
    if (!focus) return nullptr;
    if (CCollectionCtrl* found = CollectionOfWindow(focus)) return found;
    return CollectionOfWindow(focus->GetParent());
}

BOOL CCollectionExporter::GetProfileKeys(CString& section, CString& entry) {
    section = kProfileSection;
    entry = kProfileEntry;
    return TRUE;
}

BOOL CCollectionExporter::Export(CCollectionCtrl* collection) {
    collection = ResolveCollection(collection);
    CString section, entry;
    GetProfileKeys(section, entry);
    if (!HasRows(collection)) return FALSE;

    CExportFileDlg dialog(ExporterText(IDS_EXPORT_EXTENSION, L"csv"), ExporterText(IDS_EXPORT_FILTER, kExportFilter));
    if (collection->GetCurSel() < 0 && collection->GetSelCount() < 1)
        dialog.m_selectionOnly = CExportFileDlg::kSelectionUnavailable;
    CStringArray columns;
    collection->GetColumnNames(columns);
    dialog.SetDefaultColumns(columns);
    const BOOL columnList = columns.GetSize() > 1;
    dialog.EnableColumnList(columnList);
    dialog.LoadSettings(section);
    if (dialog.DoModal() != IDOK) return FALSE;
    if (columnList && dialog.m_chosenColumns.GetSize() == 0) return FALSE;
    dialog.SaveSettings(section);

    const CString path = dialog.GetPathName();
    CExportFile file;
    DWORD code = 0;
    if (!CreateExportFile(file, path, code)) {
        ShowSystemError(code);
        return FALSE;
    }
    int rows = 0;
    {
        [[maybe_unused]] CWaitCursor wait;
        rows = collection->ExportRows(&file, dialog.m_columnSeparator, dialog.m_rowSeparator,
                                      dialog.m_selectionOnly == 1, columnList ? &dialog.m_chosenColumns : nullptr,
                                      TRUE);
        if (rows < 0) code = file.GetWriteError();
    }
    // A file that refused the rows is no export: it is not reported as one, nor opened.
    if (!CloseExportFile(file, code) || rows < 0) {
        ShowSystemError(code);
        return FALSE;
    }
    if (dialog.m_openFile) return OpenWrittenFile(path);
    return TRUE;
}

BOOL CCollectionExporter::ExportToExcel(CCollectionCtrl* collection) {
    collection = ResolveCollection(collection);
    if (!HasRows(collection)) return FALSE;
    CFileDialog dialog(FALSE, ExporterText(IDS_EXCEL_EXTENSION, L"xls"), nullptr,
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, ExporterText(IDS_EXCEL_FILTER, kExcelFilter));
    if (dialog.DoModal() != IDOK) return FALSE;
    const CString path = dialog.GetPathName();
    CFile file;
    DWORD code = 0;
    if (!CreateExportFile(file, path, code)) {
        ShowSystemError(code);
        return FALSE;
    }
    BOOL written = FALSE;
    {
        [[maybe_unused]] CWaitCursor wait;
        ::SetLastError(0);
        written = WriteExcel(collection, &file, 0, 0);
    }
    if (!CloseExportFile(file, code)) {
        ShowSystemError(code);
        return FALSE;
    }
    if (written != 1) {
        ShowSystemError(::GetLastError());
        return FALSE;
    }
    return OpenWrittenFile(path);
}

void CCollectionExporter::UpdateCommandUI(CCmdUI* cmdUI, CCollectionCtrl* collection) {
    if (cmdUI) cmdUI->Enable(HasRows(ResolveCollection(collection)));
}

BOOL CCollectionExporter::ShowSystemError(DWORD code) {
    ShowWin32Error(code, nullptr);
    return TRUE;
}

BOOL CCollectionExporter::WriteExcel(CCollectionCtrl* collection, CFile* /*file*/, int /*reserved1*/,
                                     int /*reserved2*/) {
    if (!ResolveCollection(collection)) return FALSE;
    if (CSuperApp* app = GetSuperApp())
        app->ShowInformation(kNotAvailable);
    else
        AfxMessageBox(kNotAvailable, MB_ICONINFORMATION);
    return FALSE;
}

BOOL CCollectionExporter::OpenWrittenFile(const CString& path) {
    // The desktop opens a local document only when the code that wrote it says so.
    orv::AllowDocumentToOpen(static_cast<LPCWSTR>(path));
    ::SetLastError(0);
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, nullptr, path, nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32) return TRUE;
    ShowSystemError(::GetLastError());
    return FALSE;
}
