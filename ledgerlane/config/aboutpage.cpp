#include "ledgerlane/config/aboutpage.h"

#include "afx/winapp.h"
#include "framework/outlook/olversion.h"
#include "framework/views/resizeobject.h"
#include "ledgerlane/latebound.h"

IMPLEMENT_DYNAMIC(CAboutPropPage, CSizingPage)

const wchar_t* const CAboutPropPage::kModuleNames[11] = {
    L"Hookwell.dll",     L"Itemhold.dll",  L"Ledgerlane.dll",  L"VelmCrypto.dll",
    L"OrvaNTLog.dll",    L"Pivotrelay.exe", L"OrvantisSync.dll", L"zuvadu64.dll",
    L"OVScheduler.exe", L"OUTLOOK.EXE",   L"mapi32.dll"};

CAboutPropPage::CAboutPropPage()
    : CSizingPage(IDD), m_emailBox(IDI_EMAIL_BUTTON), m_homePageBox(IDI_WEB_BUTTON), m_supportPageBox(IDI_WEB_BUTTON) {
    m_modules.SetHeaderMenuId(CGridColCustomize::kMenuColumns);
    m_orderOnline.SetAddress(kOrderPage);
}

void CAboutPropPage::DoDataExchange(CDataExchange* pDX) {
    CSizingPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MODULES, m_modules);
    DDX_Control(pDX, IDC_EMAIL, m_emailBox);
    DDX_Control(pDX, IDC_HOME_PAGE, m_homePageBox);
    DDX_Control(pDX, IDC_SUPPORT_PAGE, m_supportPageBox);
    DDX_Control(pDX, IDC_ORDER_ONLINE, m_orderOnline);
    DDX_Control(pDX, IDC_PICTURE, m_picture);
    DDX_Text(pDX, IDC_EMAIL, m_email);
    DDX_Text(pDX, IDC_HOME_PAGE, m_homePage);
    DDX_Text(pDX, IDC_SUPPORT_PAGE, m_supportPage);
}

void CAboutPropPage::ReadOutlookVersion() {
    if (GetOutlookVersionLevel() != -1 || !m_session) return;
    IDispatch* application = nullptr;
    if (FAILED(GetDispatchObject(m_session, L"Application", &application)) || !application) return;
    CString version;
    if (SUCCEEDED(GetDispatchText(application, L"Version", version))) SetOutlookVersion(version);
    application->Release();
}

BOOL CAboutPropPage::OnInitDialog() {
    ReadOutlookVersion();
    m_officeText.Format(L"Microsoft\u00AE Office %s (%s)", GetOutlookVersionName().GetString(),
                        GetOutlookVersionText().GetString());
    CSizingPage::OnInitDialog();

    CString edition;
    edition.Format(L"Edition:%d, Outlook version support: %d or higher.\r\n", int(kEdition), int(kOldestOutlook));
    edition += m_officeText;
    CString format;
    format.LoadString(IDS_REPORT);
    m_report.Format(format.GetString(), int(kBuildNumber), L"Unicode 64 bit", L"Windows 7",
                    edition.GetString());
    SetDlgItemText(IDC_REPORT, m_report);

    CStringArray names;
    for (const wchar_t* name : kModuleNames) names.Add(name);
    m_modules.ShowModuleVersions(&names);

    m_mailBody = m_report;
    if (m_modules.GetCount() > 0) m_mailBody += L"\n\nDLL Versions :" + m_modules.RowsAsMailText();
    m_emailBox.SetSubject(m_mailSubject);
    m_emailBox.SetText(m_mailBody);

    CString tagline;
    GetDlgItemText(IDC_TAGLINE, tagline);
    CString filled;
    const int at = tagline.Find(L"%s");
    filled = at < 0 ? tagline : tagline.Left(at) + kProductName + tagline.Mid(at + 2);
    SetDlgItemText(IDC_TAGLINE, filled);
    if (m_pictureBitmap.GetSafeHandle() || m_pictureBitmap.LoadBitmap(IDB_PICTURE))
        m_picture.SetBitmap(m_pictureBitmap.GetSafeHandle());
    return TRUE;
}

BOOL CAboutPropPage::AddResizeControls(CResizeObject* manager) {
    manager->AddControl(GetDlgItem(IDC_MODULES), CResizeObject::kRight | CResizeObject::kBottom);
    return TRUE;
}
