#include "ui/pickers.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "base/textconv.h"
#include "ui/answersink.h"
#include "ui/msgbox.h"
#include "win/window.h"

namespace {

using PickerState = orv::ui::AnswerSink<orv::PickerSink::Answer, orv::PickerRecord, orv::PickerSink::Handler>;

PickerState& State() {
    static PickerState* state = new PickerState;  // lives until exit, used from any thread
    return *state;
}

thread_local DWORD t_lastError = 0;

const char* KindName(orv::PickerKind kind) {
    switch (kind) {
    case orv::PickerKind::Open: return "open";
    case orv::PickerKind::Save: return "save";
    default: return "folder";
    }
}

namespace fs = std::filesystem;

fs::path PathOf(const std::wstring& text) { return fs::path(orv::WideToUtf8(text)); }

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// Where the last part of a path starts.
std::size_t NameStart(const std::wstring& path) {
    std::size_t at = path.size();
    while (at > 0 && !IsSeparator(path[at - 1])) --at;
    return at;
}

// Where the extension of the last part starts (past the dot), or npos.
std::size_t ExtensionStart(const std::wstring& path) {
    std::size_t name = NameStart(path);
    std::size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos || dot < name || dot + 1 >= path.size() ? std::wstring::npos : dot + 1;
}

std::vector<std::pair<std::wstring, std::wstring>> Filters(LPCWSTR list) {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    while (list && *list) {
        std::wstring text = list;
        list += text.size() + 1;
        std::wstring pattern = *list ? list : L"";
        if (*list) list += pattern.size() + 1;
        out.emplace_back(text, pattern);
    }
    return out;
}

bool Exists(const std::wstring& path, bool folder) {
    std::error_code ec;
    fs::file_status st = fs::status(PathOf(path), ec);
    if (ec) return false;
    return folder ? fs::is_directory(st) : fs::exists(st) && !fs::is_directory(st);
}

bool CheckAnswer(const OPENFILENAMEW& ofn, bool save, const std::wstring& path) {
    std::wstring folder = path.substr(0, NameStart(path));
    if ((ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !folder.empty() && !Exists(folder, true)) {
        MessageBoxW(ofn.hwndOwner, (path + L"\nPath does not exist.\nCheck the path and try again.").c_str(),
                    ofn.lpstrTitle, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (!save && (ofn.Flags & OFN_FILEMUSTEXIST) && !Exists(path, false)) {
        MessageBoxW(ofn.hwndOwner, (path + L"\nFile not found.\nCheck the file name and try again.").c_str(),
                    ofn.lpstrTitle, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (save && (ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(path, false)) {
        std::wstring name = path.substr(NameStart(path));
        int answer = MessageBoxW(ofn.hwndOwner, (name + L" already exists.\nDo you want to replace it?").c_str(),
                                 ofn.lpstrTitle, MB_YESNO | MB_ICONWARNING);
        if (answer != IDYES) return false;
    }
    return true;
}

// Item lists of the folder picker: one item holding a marker and the folder's path.
constexpr char kItemMarker[4] = {'O', 'R', 'V', 'F'};

PIDLIST_ABSOLUTE MakeItemList(const std::wstring& path) {
    std::size_t textBytes = (path.size() + 1) * sizeof(wchar_t);
    std::size_t itemBytes = sizeof(USHORT) + sizeof(kItemMarker) + textBytes;
    if (itemBytes > 0xFFFF) return nullptr;
    auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(itemBytes + sizeof(USHORT)));
    if (!bytes) return nullptr;
    USHORT cb = static_cast<USHORT>(itemBytes), end = 0;
    std::memcpy(bytes, &cb, sizeof(cb));
    std::memcpy(bytes + sizeof(USHORT), kItemMarker, sizeof(kItemMarker));
    std::memcpy(bytes + sizeof(USHORT) + sizeof(kItemMarker), path.c_str(), textBytes);
    std::memcpy(bytes + itemBytes, &end, sizeof(end));
    return reinterpret_cast<PIDLIST_ABSOLUTE>(bytes);
}

// The path an item list holds; false for one the picker did not make.
bool ItemListPath(PCIDLIST_ABSOLUTE pidl, std::wstring& path) {
    if (!pidl) return false;
    const auto* bytes = reinterpret_cast<const BYTE*>(pidl);
    USHORT cb = 0;
    std::memcpy(&cb, bytes, sizeof(cb));
    const std::size_t head = sizeof(USHORT) + sizeof(kItemMarker);
    if (cb < head + sizeof(wchar_t) || (cb - head) % sizeof(wchar_t) != 0 ||
        std::memcmp(bytes + sizeof(USHORT), kItemMarker, sizeof(kItemMarker)) != 0)
        return false;
    std::size_t chars = (cb - head) / sizeof(wchar_t);
    std::wstring text(chars, L'\0');
    std::memcpy(text.data(), bytes + head, chars * sizeof(wchar_t));
    if (text.back() != L'\0') return false;
    text.pop_back();
    path = text;
    return true;
}

// The folder browser's window: what its callback set.
struct BrowserState {
    std::wstring selection;
    std::wstring status;
    bool okEnabled = true;
    WNDPROC dialogProc = nullptr;
};

LRESULT CALLBACK BrowserProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* st = reinterpret_cast<BrowserState*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (!st) return DefWindowProcW(hWnd, msg, wParam, lParam);
    switch (msg) {
    case BFFM_SETSELECTIONW:
        if (wParam) {
            st->selection = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
        } else {
            std::wstring path;
            if (ItemListPath(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path)) st->selection = path;
        }
        return 0;
    case BFFM_SETSTATUSTEXTW:
        st->status = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
        return 0;
    case BFFM_ENABLEOK:
        st->okEnabled = lParam != 0;
        return 0;
    default:
        return CallWindowProcW(st->dialogProc, hWnd, msg, wParam, lParam);
    }
}

}  // namespace

namespace orv {

void PickerSink::ScriptAnswers(std::initializer_list<Answer> answers) { State().Script(answers); }
std::size_t PickerSink::PendingAnswers() { return State().Pending(); }
void PickerSink::SetHandler(Handler handler) { State().SetHandler(std::move(handler)); }
std::vector<PickerRecord> PickerSink::Shown() { return State().Shown(); }
void PickerSink::Reset() { State().Reset(); }
void PickerSink::SetEcho(bool echo) { State().SetEcho(echo); }

PickerSink::Answer PickerSink::Ask(PickerRecord& request) {
    Answer answer;
    Handler handler;
    if (State().Take(answer, handler)) return answer;
    if (handler) {
        if (Answer a = handler(request)) return a;
    }
    request.unattended = true;
    return std::nullopt;
}

void PickerSink::Record(const PickerRecord& record) {
    if (State().Add(record) && record.unattended)
        std::fprintf(stderr, "[picker] %s \"%s\": nobody answered, cancelled\n", KindName(record.kind),
                     WideToUtf8(record.title).c_str());
}

BOOL RunFilePicker(OPENFILENAMEW* ofn, bool save, HWND window) {
    t_lastError = 0;
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
        t_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    PickerRecord r;
    r.kind = save ? PickerKind::Save : PickerKind::Open;
    r.owner = ofn->hwndOwner;
    r.title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? L"Save As" : L"Open");
    r.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : L"";
    std::size_t given = 0;
    while (given < ofn->nMaxFile && ofn->lpstrFile[given]) ++given;
    r.fileName.assign(ofn->lpstrFile, given);
    r.filters = Filters(ofn->lpstrFilter);
    r.filterIndex = ofn->nFilterIndex;
    r.defaultExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : L"";
    r.flags = ofn->Flags;
    r.window = window;
    PickerSink::Answer answer = PickerSink::Ask(r);
    r.window = nullptr;
    BOOL result = FALSE;
    if (answer && !answer->empty()) {
        std::wstring path = *answer;
        if (!IsSeparator(path[0]) && !r.initialDir.empty())
            path = r.initialDir + (IsSeparator(r.initialDir.back()) ? L"" : L"/") + path;
        if (ExtensionStart(path) == std::wstring::npos && !r.defaultExt.empty()) path += L"." + r.defaultExt;
        if (path.size() + 1 > ofn->nMaxFile) {
            t_lastError = FNERR_BUFFERTOOSMALL;
        } else if (CheckAnswer(*ofn, save, path)) {
            std::copy(path.begin(), path.end(), ofn->lpstrFile);
            ofn->lpstrFile[path.size()] = L'\0';
            std::size_t name = NameStart(path), ext = ExtensionStart(path);
            ofn->nFileOffset = static_cast<WORD>(name);
            ofn->nFileExtension = static_cast<WORD>(ext == std::wstring::npos ? 0 : ext);
            if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
                std::wstring title = path.substr(name).substr(0, ofn->nMaxFileTitle - 1);
                std::copy(title.begin(), title.end(), ofn->lpstrFileTitle);
                ofn->lpstrFileTitle[title.size()] = L'\0';
            }
            r.answer = path;
            r.cancelled = false;
            result = TRUE;
        }
    }
    PickerSink::Record(r);
    return result;
}

}  // namespace orv

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return orv::RunFilePicker(ofn, false, nullptr); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return orv::RunFilePicker(ofn, true, nullptr); }
DWORD CommDlgExtendedError() { return t_lastError; }

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW lpbi) {
    if (!lpbi) return nullptr;
    BrowserState st;
    HWND browser = CreateWindowExW(0, L"#32770", lpbi->lpszTitle ? lpbi->lpszTitle : L"", WS_POPUP | WS_CAPTION, 0, 0,
                                   0, 0, lpbi->hwndOwner, nullptr, nullptr, nullptr);
    if (browser) {
        st.dialogProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(browser, GWLP_WNDPROC));
        SetWindowLongPtrW(browser, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&st));
        SetWindowLongPtrW(browser, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BrowserProc));
    }
    if (lpbi->lpfn) lpbi->lpfn(browser, BFFM_INITIALIZED, 0, lpbi->lParam);
    orv::PickerRecord r;
    r.kind = orv::PickerKind::Folder;
    r.owner = lpbi->hwndOwner;
    r.title = lpbi->lpszTitle ? lpbi->lpszTitle : L"";
    r.initialDir = st.selection;
    r.flags = lpbi->ulFlags;
    r.window = browser;
    orv::PickerSink::Answer answer = orv::PickerSink::Ask(r);
    r.window = nullptr;
    PIDLIST_ABSOLUTE result = nullptr;
    if (answer && (!(lpbi->ulFlags & BIF_RETURNONLYFSDIRS) || Exists(*answer, true))) {
        result = MakeItemList(*answer);
        if (result) {
            st.selection = *answer;
            if (lpbi->lpfn) lpbi->lpfn(browser, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(result), lpbi->lParam);
            if (lpbi->pszDisplayName) {
                std::wstring name = answer->substr(NameStart(*answer)).substr(0, MAX_PATH - 1);
                std::copy(name.begin(), name.end(), lpbi->pszDisplayName);
                lpbi->pszDisplayName[name.size()] = L'\0';
            }
            r.answer = *answer;
            r.cancelled = false;
        }
    }
    r.statusText = st.status;
    if (browser) {
        SetWindowLongPtrW(browser, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(st.dialogProc));
        SetWindowLongPtrW(browser, GWLP_USERDATA, 0);
        DestroyWindow(browser);
    }
    orv::PickerSink::Record(r);
    return result;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
    std::wstring path;
    if (!pszPath || !ItemListPath(pidl, path) || path.empty() || path.size() >= MAX_PATH) {
        if (pszPath) pszPath[0] = L'\0';
        return FALSE;
    }
    std::copy(path.begin(), path.end(), pszPath);
    pszPath[path.size()] = L'\0';
    return TRUE;
}

HRESULT SHGetMalloc(IMalloc** ppMalloc) {
    if (!ppMalloc) return E_POINTER;
    *ppMalloc = orv::com::TaskAllocator();
    return *ppMalloc ? S_OK : E_FAIL;
}

void ILFree(PIDLIST_ABSOLUTE pidl) { CoTaskMemFree(pidl); }
