// Web addresses opened in the user's browser, and the button that holds one.
//
// - MakeWebAddress(text, address): the one check of an address that came from a person or
//   from data before the shell is asked about it. Blanks around the text are dropped; text
//   without a scheme (a host name, "host:port", "host/path") gets "http://" in front. The
//   result is taken only when the shell would open it (orv::IsOpenableAddress: an http or
//   https address with a host, or a mailto address; no blank or control character). Anything
//   else answers FALSE and leaves `address` empty: an empty text, a local, network or drive
//   path, a file address ("file:"), a program and every other scheme. So a field's value
//   never starts a program or opens a file.
// - OpenWebAddress(text): MakeWebAddress, then OpenUrl; a refused text shows "This address
//   cannot be opened:" with the text and the kinds that are opened, and the shell is not asked;
//   a failed launch shows ShowShellExecuteError. TRUE when the address was opened.
// - OpenUrl(address): ShellExecuteW with the verb "open", the address, no parameters and no
//   directory, shown normally; answers the launch's result (above 32: success). When that
//   failed for an address the shell opens (not for a refused one), the browser registered for
//   HTML files is tried (StartRegisteredBrowser); its result is answered when it found one.
// - StartRegisteredBrowser(address): an address the shell would not open answers
//   SE_ERR_ACCESSDENIED and starts nothing. Otherwise it reads the default value of ".htm" below
//   HKEY_CLASSES_ROOT (the HTML class) and that of "<class>\shell\open\command" (the
//   browser's command line; any length up to kMaxBrowserCommand bytes); 0 when either cannot
//   be read. The command line is cut at "\"%1\"", else at "%1"; the rest is split into
//   arguments as a program reads them (SplitCommandLine) and the program is started directly,
//   never through a shell, with those arguments and the address as one more argument of its
//   own. 42 once started, SE_ERR_NOASSOC when the command is empty or cannot be started.
// - ShowShellExecuteError(code): the application's error box with "Unable to open
//   hyperlink:", two line breaks and the text of the code (the launch's error codes; any
//   other code up to 32 "Unknown Error (%d) occurred.": ShellExecuteErrorReason,
//   core/errortexts.h).
// - CButtonOrderOnline: a push button (attached to a dialog's button control) that holds a web
//   address, preset to the product's home page and replaceable by its owner. OpenAddress opens
//   it with OpenWebAddress; a failed launch is shown with ShowShellExecuteError and gives FALSE. A
//   click on the button (its BN_CLICKED, reflected by the parent) opens the address.
#pragma once

#include "afx/wnd.h"

inline constexpr DWORD kMaxBrowserCommand = 32768;

BOOL MakeWebAddress(LPCTSTR text, CString& address);
BOOL OpenWebAddress(LPCTSTR text);
INT_PTR OpenUrl(LPCTSTR address);
INT_PTR StartRegisteredBrowser(LPCTSTR address);
void ShowShellExecuteError(INT_PTR code);

class CButtonOrderOnline : public CWnd {
    DECLARE_DYNAMIC(CButtonOrderOnline)

public:
    static constexpr const wchar_t* kDefaultAddress = L"https://www.velmora.example/orvantis/";

    CButtonOrderOnline() = default;
    ~CButtonOrderOnline() override;

    BOOL SubclassControl(UINT controlId, CWnd* parent);

    void SetAddress(LPCTSTR address) { m_address = address ? address : L""; }
    const CString& GetAddress() const { return m_address; }
    BOOL OpenAddress();

protected:
    void OnClicked();
    DECLARE_MESSAGE_MAP()

private:
    CString m_address = kDefaultAddress;
};
