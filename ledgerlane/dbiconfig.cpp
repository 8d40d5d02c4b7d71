// The configuration members of CDBInterface: the configuration sheet behind the configuration
// password (SettingsDialog) and the check-list question of the item module (ShowCheckItDlg).
#include <cwchar>

#include "afx/modalhandler.h"
#include "afx/winapp.h"
#include "com/comerror.h"
#include "com/comruntime.h"
#include "framework/core/errortexts.h"
#include "framework/core/regmessages.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "framework/outlook/olversion.h"
#include "ledgerlane/config/adminpassword.h"
#include "ledgerlane/config/configpassword.h"
#include "ledgerlane/configsheet.h"
#include "ledgerlane/latebound.h"
#include "ledgerlane/dbinterface.h"
#include "ledgerlane/ledgerlaneapp.h"
#include "ledgerlane/progresshide.h"
#include "ledgerlane/runwindows.h"
#include "outlook/outlook.h"

namespace {

// The sheet is open while the object lives; the application's boxes then ignore
// "BlockMessageBox". Cleared on every way out.
class ConfigSheetOpenScope {
public:
    ConfigSheetOpenScope() {
        if (CLedgerlaneApp* app = GetLedgerlaneApp()) app->SetConfigSheetOpen(TRUE);
    }
    ~ConfigSheetOpenScope() {
        if (CLedgerlaneApp* app = GetLedgerlaneApp()) app->SetConfigSheetOpen(FALSE);
    }
    ConfigSheetOpenScope(const ConfigSheetOpenScope&) = delete;
    ConfigSheetOpenScope& operator=(const ConfigSheetOpenScope&) = delete;
};

// Passes the Outlook version of the folder collection's application on when it is still
// unknown; every failure is left alone.
void LearnOutlookVersion(IDispatch* folders) {
    if (GetOutlookVersionLevel() >= 0) return;
    VARIANT application, version;
    if (FAILED(GetDispatchProperty(folders, L"Application", &application))) return;
    if (application.vt == VT_DISPATCH && application.pdispVal &&
        SUCCEEDED(GetDispatchProperty(application.pdispVal, L"Version", &version))) {
        if (version.vt == VT_BSTR && version.bstrVal) SetOutlookVersion(version.bstrVal);
        VariantClear(&version);
    }
    VariantClear(&application);
}

}  // namespace

CWnd* CDBInterface::GetDialogParent() const {
    if (!m_bRunningOutside || m_bNoAddin) return nullptr;
    HWND outlook = ::FindWindowW(L"rctrl_renwnd32", nullptr);
    return outlook ? CWnd::FromHandle(outlook) : nullptr;
}

STDMETHODIMP CDBInterface::SettingsDialog(IDispatch* pdispVal, VARIANT* piResultVal) {
    if (!pdispVal || !AfxGetApp()) return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    IDispatch* folders = nullptr;
    HRESULT hr = pdispVal->QueryInterface(IID__Folders, reinterpret_cast<void**>(&folders));
    if (hr == E_NOINTERFACE || (SUCCEEDED(hr) && !folders)) return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    if (FAILED(hr)) return hr;
    LearnOutlookVersion(folders);
    CWnd* parent = GetDialogParent();
    CHideProgressDialog hide;

    BOOL componentMissing = FALSE;
    hr = ProbeConfigPassword(&componentMissing);
    if (FAILED(hr)) {
        // A password that is there but cannot be checked keeps the configuration closed.
        ShowConfigPasswordError(hr, componentMissing);
        folders->Release();
        return S_OK;
    }
    if (hr == S_OK) {
        CDlgAdminPassword password(parent);
        if (password.DoModal() != IDOK) {
            folders->Release();
            return S_OK;
        }
    }

    CPropPageSheet sheet(parent);
    sheet.m_user = m_user;
    sheet.m_bRunningOutside = m_bRunningOutside;
    sheet.m_bNoAddin = m_bNoAddin;
    try {
        sheet.m_databasePage.SetFolder(folders);
        sheet.m_synchronizePage.SetFolder(folders);
        sheet.m_aboutPage.SetFolder(folders);
    } catch (const _com_error& error) {
        folders->Release();
        return error.Error();
    }
    folders->Release();
    INT_PTR result = IDCANCEL;
    {
        ConfigSheetOpenScope open;
        result = sheet.DoModal();
    }
    const BOOL scheduleChanged = sheet.m_synchronizePage.HasScheduleChanged();
    if ((result == IDOK || scheduleChanged) && piResultVal) {
        VariantClear(piResultVal);
        piResultVal->vt = VT_I4;
        piResultVal->lVal = scheduleChanged ? 1 : 0;
    }
    return S_OK;
}

STDMETHODIMP CDBInterface::ShowCheckItDlg(VARIANT* arrNames, BSTR* strDlgTitle, VARIANT_BOOL* bYesOrNo,
                                          VARIANT* arrResultIndex) {
    CStringArray names;
    if (!arrNames || !strDlgTitle || !bYesOrNo || !arrResultIndex || !AfxGetApp() ||
        !VariantToStringArray(arrNames, names))
        return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    *bYesOrNo = VARIANT_FALSE;
    VariantClear(arrResultIndex);
    const CString title(*strDlgTitle ? *strDlgTitle : L"");
    if (!orv::afx::HasModalDialogHandler()) {
        // Nobody can answer the list here: every item is kept, and the run says so.
        CString line;
        line.Format(L"Nobody was asked \"%s\" (%d item(s)): every item is kept.", title.GetString(),
                    static_cast<int>(names.GetSize()));
        AddMessage(line, kRunWarning);
        return S_OK;
    }
    CHideProgressDialog hide;
    CYesNoCheckDlg dialog(&names, title, GetDialogParent());
    if (dialog.DoModal() == IDOK) {
        *bYesOrNo = VARIANT_TRUE;
        CStringArray indexes;
        for (INT_PTR i = 0; i < dialog.GetResult().GetSize(); ++i) {
            CString index;
            index.Format(L"%u", dialog.GetResult()[i]);
            indexes.Add(index);
        }
        StringArrayToVariant(indexes, arrResultIndex);
    }
    if (m_bStatusInUse) runwindows::Post(runwindows::Kind::Status, WM_SHOW_EX);
    return S_OK;
}
