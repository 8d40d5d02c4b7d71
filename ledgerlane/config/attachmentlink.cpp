#include "ledgerlane/config/attachmentlink.h"

#include "afx/winapp.h"
#include "com/errorinfo.h"
#include "framework/core/foldersection.h"
#include "framework/outlook/dbfieldlink.h"
#include "registry/winreg.h"

IMPLEMENT_DYNAMIC(CExtractAttachmentsDlg, CDialog)

namespace {

constexpr const wchar_t* kAttachmentErrorSource = L"Ledgerlane.FolderLink";

HRESULT ProfileWriteFailed(LPCTSTR section, LPCTSTR name) {
    CString text;
    text.Format(L"The value \"%s\" of \"%s\" could not be written.", name, section);
    return orv::SetErrorText(E_FAIL, kAttachmentErrorSource, text);
}

BOOL FlagOf(CWinApp* app, LPCTSTR section, LPCTSTR name, int absent) {
    return static_cast<int>(app->GetProfileInt(section, name, absent)) == 1;
}

}  // namespace

void CAttachmentLinkValues::Load(LPCTSTR section) {
    CWinApp* app = AfxGetApp();
    if (!app) return;
    m_support = FlagOf(app, section, L"AttachmentSupport", 0);
    m_useParentConnection = FlagOf(app, section, L"UseParentConnection", 1);
    m_extractionPath = app->GetProfileString(section, L"ExtractionFullPath", L"");
    m_extractionEnabled = FlagOf(app, section, L"ExtractionEnabled", 0);
    m_deleteExtracted = FlagOf(app, section, L"DeleteExtractedFiles", 0);
}

HRESULT CAttachmentLinkValues::Save(LPCTSTR section) const {
    CWinApp* app = AfxGetApp();
    if (!app) return orv::SetErrorText(E_FAIL, kAttachmentErrorSource, L"There is no application object.");
    const struct {
        const wchar_t* name;
        BOOL value;
    } flags[] = {{L"AttachmentSupport", m_support}, {L"UseParentConnection", m_useParentConnection}};
    for (const auto& flag : flags)
        if (!app->WriteProfileInt(section, flag.name, flag.value ? 1 : 0)) return ProfileWriteFailed(section, flag.name);
    if (!app->WriteProfileString(section, L"ExtractionFullPath", m_extractionPath))
        return ProfileWriteFailed(section, L"ExtractionFullPath");
    if (!app->WriteProfileInt(section, L"ExtractionEnabled", m_extractionEnabled ? 1 : 0))
        return ProfileWriteFailed(section, L"ExtractionEnabled");
    if (!app->WriteProfileInt(section, L"DeleteExtractedFiles", m_deleteExtracted ? 1 : 0))
        return ProfileWriteFailed(section, L"DeleteExtractedFiles");
    return S_OK;
}

CString ParentMappingsSection(LPCTSTR section) { return CString(section) + L"\\ParentMappings"; }

void ReadParentMappings(LPCTSTR section, CDBFieldLinkArray& columns) {
    CWinApp* app = AfxGetApp();
    const CString mappings = ParentMappingsSection(section);
    for (INT_PTR i = 0; i < columns.GetSize(); ++i) {
        CDBFieldLink* link = columns.GetLink(i);
        link->m_parentColumn = app ? app->GetProfileString(mappings, link->m_columnName, L"") : CString();
    }
}

HRESULT WriteParentMappings(LPCTSTR section, const CDBFieldLinkArray& columns) {
    CWinApp* app = AfxGetApp();
    if (!app) return orv::SetErrorText(E_FAIL, kAttachmentErrorSource, L"There is no application object.");
    const CString mappings = ParentMappingsSection(section);
    // The new mappings first, then the names no column maps any more: a save stopped half-way
    // keeps every mapping that stands.
    for (INT_PTR i = 0; i < columns.GetSize(); ++i) {
        const CDBFieldLink* link = columns.GetLink(i);
        if (link->m_parentColumn.IsEmpty()) continue;
        if (!app->WriteProfileString(mappings, link->m_columnName, link->m_parentColumn))
            return ProfileWriteFailed(mappings, link->m_columnName);
    }
    HKEY key = nullptr;
    const CString path = GetProfileRegistryPath() + L"\\" + mappings;
    LONG err = ::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ | KEY_SET_VALUE, &key);
    if (err == ERROR_FILE_NOT_FOUND) return S_OK;
    if (err != ERROR_SUCCESS)
        return orv::SetErrorText(HRESULT_FROM_WIN32(err), kAttachmentErrorSource,
                                 L"The parent key mappings could not be opened.");
    CStringArray stale;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        if (::RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const CDBFieldLink* link = columns.FindLink(name);
        if (!link || link->m_parentColumn.IsEmpty()) stale.Add(name);
    }
    for (INT_PTR i = 0; i < stale.GetSize() && err == ERROR_SUCCESS; ++i) err = ::RegDeleteValueW(key, stale[i]);
    ::RegCloseKey(key);
    if (err != ERROR_SUCCESS)
        return orv::SetErrorText(HRESULT_FROM_WIN32(err), kAttachmentErrorSource,
                                 L"A parent key mapping taken away could not be removed.");
    return S_OK;
}

// ---- the extraction dialog -------------------------------------------------------------------

CExtractAttachmentsDlg::CExtractAttachmentsDlg(CWnd* parent) : CDialog(IDD, parent) {
    m_folderBox.SetFolderMode(TRUE);
    m_folderBox.SetDialogFlags(CSelectFileEditBox::kDefaultDialogFlags);
}

void CExtractAttachmentsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FOLDER, m_folderBox);
    DDX_Check(pDX, IDC_ENABLE, m_enabled);
    DDX_Text(pDX, IDC_FOLDER, m_folder);
    DDX_Check(pDX, IDC_REMOVE_EXTRACTED, m_removeExtracted);
}

BOOL CExtractAttachmentsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_folderBox.SendMessage(WM_INITIALUPDATE);  // the browse button
    UpdateControls();
    return TRUE;
}

void CExtractAttachmentsDlg::UpdateControls() {
    UpdateData(TRUE);
    m_folderBox.EnableWindow(m_enabled);
    if (CWnd* remove = GetDlgItem(IDC_REMOVE_EXTRACTED)) remove->EnableWindow(m_enabled);
}

BOOL CExtractAttachmentsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_ENABLE && HIWORD(wParam) == BN_CLICKED) {
        UpdateControls();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
