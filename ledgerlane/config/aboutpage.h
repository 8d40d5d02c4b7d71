// CAboutPropPage: the configuration sheet's About page (template 31030, "About && Contact
// Info"), a resizable page (CSizingPage).
//
// Opening it (OnInitDialog):
// 1. While the Outlook version level is unknown (-1), the Version of the Outlook application
//    (the session's Application) is read and kept (SetOutlookVersion).
// 2. The Office text: "Microsoft® Office %s (%s)" with the release's name
//    (GetOutlookVersionName) and the kept version text.
// 3. The report (control 274): string 22047 "Version:%d %s target OS %s.\r\n%s" with the build
//    number 602204, "Unicode 64 bit", "Windows 7" and "Edition:%d, Outlook version support:
//    %d or higher.\r\n" (6 and 2000) directly followed by the Office text.
// 4. The link boxes: the e-mail box 257 (CAboutEMailEditBox), the home page 258 and the support
//    page 259 (CFlatWWWEditBox), the ordering button 251 (CButtonOrderOnline). Their buttons
//    open only web and mail addresses (framework/controls/weblink.h).
// 5. The module list 256 (CGridDllVersions, header menu 30134) with kModuleNames in order.
// 6. The mail body: the report; with rows, "\n\nDLL Versions :" and each row as
//    CGridDllVersions::RowsAsMailText gives it. The subject is "Orvantis Environment Report".
//    The e-mail box's button mails both to "SMTP:" + its address (no recipient when empty)
//    through the application's mail call, whose mail window a person answers.
// 7. The one-line text 407: its template text with the product name in its %s; the picture
//    408 shows bitmap 231.
// The module list grows with the page.
#pragma once

#include "afx/dc.h"
#include "framework/controls/buttonedit.h"
#include "framework/controls/griddllversions.h"
#include "framework/controls/weblink.h"
#include "ledgerlane/configpage.h"

class CAboutPropPage : public CSizingPage {
    DECLARE_DYNAMIC(CAboutPropPage)

public:
    enum : UINT {
        IDD = 31030,
        IDC_ORDER_ONLINE = 251,
        IDC_MODULES = 256,
        IDC_EMAIL = 257,
        IDC_HOME_PAGE = 258,
        IDC_SUPPORT_PAGE = 259,
        IDC_REPORT = 274,
        IDC_TAGLINE = 407,
        IDC_PICTURE = 408,
        IDS_REPORT = 22047,
        IDI_EMAIL_BUTTON = 30778,
        IDI_WEB_BUTTON = 221,
        IDB_PICTURE = 231,
        kBuildNumber = 602204,
        kEdition = 6,
        kOldestOutlook = 2000,
    };
    static constexpr const wchar_t* kProductName = L"Orvantis";
    static constexpr const wchar_t* kMailSubject = L"Orvantis Environment Report";
    static constexpr const wchar_t* kSupportMail = L"support@velmora.example";
    static constexpr const wchar_t* kHomePage = L"https://www.velmora.example/orvantis/";
    static constexpr const wchar_t* kSupportPage = L"https://www.velmora.example/orvantis/support/";
    static constexpr const wchar_t* kOrderPage = L"https://www.velmora.example/orvantis/order/";
    static const wchar_t* const kModuleNames[11];

    CAboutPropPage();
    ~CAboutPropPage() override = default;

    BOOL OnInitDialog() override;
    BOOL AddResizeControls(CResizeObject* manager) override;

    const CString& GetReport() const { return m_report; }
    const CString& GetMailBody() const { return m_mailBody; }
    const CString& GetOfficeText() const { return m_officeText; }
    CGridDllVersions& GetModuleList() { return m_modules; }

    CString m_email = kSupportMail;
    CString m_homePage = kHomePage;
    CString m_supportPage = kSupportPage;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void ReadOutlookVersion();

    CGridDllVersions m_modules;
    CAboutEMailEditBox m_emailBox;
    CFlatWWWEditBox m_homePageBox;
    CFlatWWWEditBox m_supportPageBox;
    CButtonOrderOnline m_orderOnline;
    CStatic m_picture;
    CBitmap m_pictureBitmap;  // shown by m_picture, which is gone before it
    CString m_report;
    CString m_mailBody;
    CString m_mailSubject = kMailSubject;
    CString m_officeText;
};
