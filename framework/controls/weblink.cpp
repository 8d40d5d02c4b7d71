#include "framework/controls/weblink.h"

#include <string>
#include <string_view>
#include <vector>

#include "afx/winapp.h"
#include "framework/core/errortexts.h"
#include "framework/core/registrykey.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "base/textconv.h"
#include "process/fileapi.h"
#include "process/program.h"
#include "ui/msgbox.h"
#include "ui/shellexec.h"
#include "win/window.h"

IMPLEMENT_DYNAMIC(CButtonOrderOnline, CWnd)

namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

void ShowLinkError(const CString& text) {
    if (CSuperApp* app = GetSuperApp())
        app->ShowError(text);
    else
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

}  // namespace

BOOL MakeWebAddress(LPCTSTR text, CString& address) {
    address.Empty();
    std::wstring_view view(text ? text : L"");
    while (!view.empty() && (view.front() == L' ' || view.front() == L'\t')) view.remove_prefix(1);
    while (!view.empty() && (view.back() == L' ' || view.back() == L'\t')) view.remove_suffix(1);
    if (view.empty()) return FALSE;
    // A scheme: a letter, then letters, digits, '+', '-' or '.', then ':'; "host:port" (digits
    // after the colon up to the path, the query or the end) is a host, not a scheme.
    std::size_t end = 0;
    if (IsAsciiLetter(view[0]))
        while (end < view.size() && (IsAsciiLetter(view[end]) || IsAsciiDigit(view[end]) || view[end] == L'+' ||
                                     view[end] == L'-' || view[end] == L'.'))
            ++end;
    bool hasScheme = end > 0 && end < view.size() && view[end] == L':';
    if (hasScheme && end > 1) {
        const std::wstring_view rest = view.substr(end + 1);
        std::size_t digits = 0;
        while (digits < rest.size() && IsAsciiDigit(rest[digits])) ++digits;
        if (digits > 0 && (digits == rest.size() || rest[digits] == L'/' || rest[digits] == L'?' || rest[digits] == L'#'))
            hasScheme = false;
    }
    const std::wstring candidate = (hasScheme ? std::wstring() : std::wstring(L"http://")) + std::wstring(view);
    // The shell opens the same kinds only (ui/shellexec.h): one rule for both.
    if (!orv::IsOpenableAddress(candidate)) return FALSE;
    address = candidate.c_str();
    return TRUE;
}

BOOL OpenWebAddress(LPCTSTR text) {
    CString address;
    if (!MakeWebAddress(text, address)) {
        ShowLinkError(CString(L"This address cannot be opened:\n\n") + (text ? text : L"") +
                      L"\n\nOnly web addresses (http, https) and mail addresses (mailto) are opened.");
        return FALSE;
    }
    const INT_PTR result = OpenUrl(address);
    if (result > 32) return TRUE;
    ShowShellExecuteError(result);
    return FALSE;
}

namespace {

// The default value of a key below HKEY_CLASSES_ROOT; FALSE when the key or the value cannot
// be read.
BOOL ReadClassText(LPCTSTR key, CString& text) {
    CRegistry registry;
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    registry.SetValueBufferSize(kMaxBrowserCommand);
    return registry.OpenKey(key, KEY_READ) && registry.QueryString(L"", text) && !text.IsEmpty();
}

}  // namespace

INT_PTR StartRegisteredBrowser(LPCTSTR address) {
    if (!address || !orv::IsOpenableAddress(address)) return SE_ERR_ACCESSDENIED;
    CString htmlClass, command;
    if (!ReadClassText(L".htm", htmlClass) || !ReadClassText(htmlClass + L"\\shell\\open\\command", command))
        return 0;
    // Everything from the address's place on is left out; the address follows as one argument.
    int cut = command.Find(L"\"%1\"");
    if (cut < 0) cut = command.Find(L"%1");
    if (cut >= 0) command = command.Left(cut);
    const std::vector<CString> words = SplitCommandLine(command);
    if (words.empty()) return SE_ERR_NOASSOC;
    std::vector<std::string> arguments;
    for (std::size_t i = 1; i < words.size(); ++i) arguments.push_back(orv::WideToUtf8(words[i].GetString()));
    arguments.push_back(orv::WideToUtf8(address));
    DWORD processId = 0;
    if (!orv::StartProgram(orv::NativePath(words[0].GetString()), arguments, processId)) return SE_ERR_NOASSOC;
    return 42;
}

INT_PTR OpenUrl(LPCTSTR address) {
    const INT_PTR result =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", address, nullptr, nullptr, SW_SHOWNORMAL));
    // A refused address (not a web or mail address) goes nowhere else either.
    if (result > 32 || !address || !orv::IsOpenableAddress(address)) return result;
    const INT_PTR started = StartRegisteredBrowser(address);
    return started == 0 ? result : started;
}

void ShowShellExecuteError(INT_PTR code) {
    ShowLinkError(CString(L"Unable to open hyperlink:\n\n") + ShellExecuteErrorReason(code));
}

BEGIN_MESSAGE_MAP(CButtonOrderOnline, CWnd)
ON_BN_CLICKED_REFLECT(OnClicked)
END_MESSAGE_MAP()

CButtonOrderOnline::~CButtonOrderOnline() {
    if (m_hWnd) UnsubclassWindow();
}

BOOL CButtonOrderOnline::SubclassControl(UINT controlId, CWnd* parent) {
    if (m_hWnd || !parent) return FALSE;
    return SubclassDlgItem(controlId, parent);
}

BOOL CButtonOrderOnline::OpenAddress() { return OpenWebAddress(m_address); }

void CButtonOrderOnline::OnClicked() { OpenAddress(); }
