#include "framework/outlook/keydefaults.h"

#include "afx/winapp.h"
#include "framework/core/superapp.h"
#include "process/userenv.h"
#include "sync/kernelobj.h"
#include "ui/msgbox.h"

namespace {

constexpr const wchar_t* kSettings = L"Settings";
constexpr const wchar_t* kStoreType = L"PrimKeyStoreType";
constexpr const wchar_t* kDirectory = L"PrimKeyDirectory";

CString UserProfileDirectory() {
    CString directory;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return directory;
    WCHAR buffer[260] = {};
    DWORD size = 260;
    if (::GetUserProfileDirectoryW(token, buffer, &size)) directory = buffer;
    ::CloseHandle(token);
    return directory;
}

}  // namespace

void LoadPrimKeyDefaults(PrimKeyDefaults& defaults) {
    CWinApp* app = AfxGetApp();
    defaults.m_storeType = app ? static_cast<int>(app->GetProfileInt(kSettings, kStoreType, 0)) : 0;
    defaults.m_directory = app ? app->GetProfileString(kSettings, kDirectory, L"") : CString();
    if (defaults.m_storeType != 0 && defaults.m_directory.GetLength() < 2) defaults.m_storeType = 0;
    if (defaults.m_directory.IsEmpty()) defaults.m_directory = UserProfileDirectory();
}

IMPLEMENT_DYNAMIC(CDlgDefaults, CDialog)

CDlgDefaults::CDlgDefaults(CWnd* parent) : CDialog(IDD, parent) {
    LoadPrimKeyDefaults(m_defaults);
    m_infoButton.SetAddress(kHelpAddress);
}

void CDlgDefaults::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DIRECTORY, m_directoryBox);
    DDX_Control(pDX, IDC_INFO, m_infoButton);
    DDX_Radio(pDX, IDC_STORE_ITEM, m_defaults.m_storeType);
    DDX_Text(pDX, IDC_DIRECTORY, m_defaults.m_directory);
}

BOOL CDlgDefaults::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    m_directoryBox.SetFolderMode(TRUE);
    m_directoryBox.SetDialogFlags(0x804);
    m_directoryBox.SendMessage(WM_INITIALUPDATE);  // the browse button
    return result;
}

void CDlgDefaults::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (m_defaults.m_storeType != 0 && m_defaults.m_directory.IsEmpty()) {
        const CString text = L"Please select default directory for primary key file storage!";
        if (CSuperApp* app = GetSuperApp())
            app->ShowError(text);
        else
            AfxMessageBox(text, MB_OK | MB_ICONERROR);
        return;
    }
    if (CWinApp* app = AfxGetApp()) {
        app->WriteProfileInt(kSettings, kStoreType, m_defaults.m_storeType);
        app->WriteProfileString(kSettings, kDirectory, m_defaults.m_directory);
    }
    EndDialog(IDOK);
}
