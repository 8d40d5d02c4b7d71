#include "framework/data/dynwhereparam.h"

#include <cwctype>
#include <string>

#include "framework/data/sqlobject.h"
#include "process/process.h"

namespace {

CString WindowsUserName() {
    WCHAR buffer[260] = {};
    DWORD size = 260;
    return GetUserNameW(buffer, &size) ? CString(buffer) : CString();
}

CString WindowsNtUserName() {
    WCHAR buffer[260] = {};
    ULONG size = 260;
    return GetUserNameExW(NameSamCompatible, buffer, &size) ? CString(buffer) : CString();
}

CString DoubledQuotes(CString text, LPCWSTR quote) {
    CString doubled(quote);
    doubled += quote;
    text.Replace(quote, doubled);
    return text;
}

bool IsPlainWord(const CString& value) {
    if (value.IsEmpty()) return false;
    for (int i = 0; i < value.GetLength(); ++i) {
        wchar_t c = value[i];
        if (!(std::iswalnum(static_cast<wint_t>(c)) || c == L'_')) return false;
    }
    return true;
}

// A number as SQL reads it bare: an optional sign, digits with at most one decimal point, at
// least one digit.
bool IsPlainNumber(const CString& value) {
    int i = 0;
    if (i < value.GetLength() && (value[i] == L'-' || value[i] == L'+')) ++i;
    bool digit = false, point = false;
    for (; i < value.GetLength(); ++i) {
        const wchar_t c = value[i];
        if (c >= L'0' && c <= L'9') {
            digit = true;
        } else if (c == L'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

}  // namespace

CString FolderNameOfPath(const CString& path) {
    int slash = path.ReverseFind(L'\\');
    if (slash < 0 || slash == path.GetLength() - 1) return path;
    return path.Mid(slash + 1);
}

CDynWhereParam::~CDynWhereParam() { m_params.RemoveAll(); }

void CDynWhereParam::SetParam(LPCTSTR name, const CString& value) { m_params.SetAt(name, DoubledQuotes(value, L"'")); }

BOOL CDynWhereParam::SetParams(LPCTSTR dbLoginUser, LPCTSTR dbUserName, const COutlookUserInfo* outlookUser,
                               const CExchangeFolderInfo* folder) {
    const CExchangeFolderInfo noFolder;
    if (!folder) folder = &noFolder;
    m_params.RemoveAll();
    SetParam(L"{WINDOWS_USER}", WindowsUserName());
    SetParam(L"{WINDOWS_NT_USER}", WindowsNtUserName());
    if (outlookUser && !outlookUser->m_userName.IsEmpty()) {
        SetParam(L"{OUTLOOK_USER}", outlookUser->m_userName);
        SetParam(L"{OUTLOOK_USER_EMAIL}", outlookUser->m_email);
    }
    SetParam(L"{DB_LOGIN_USER}", CString(dbLoginUser ? dbLoginUser : L""));
    SetParam(L"{DB_USER_NAME}", CString(dbUserName ? dbUserName : L""));
    SetParam(L"{OUTLOOK_FOLDER_FULL}", folder->m_folderPath);
    SetParam(L"{OUTLOOK_FOLDER_NAME}", FolderNameOfPath(folder->m_folderPath));
    CString computer;
    GetComputerNameString(computer);
    SetParam(L"{COMPUTER_NAME}", computer);
    SetParam(L"{EXCHANGE_FOLDER_OWNER}", folder->m_ownerName);
    SetParam(L"{EXCHANGE_FOLDER_OWNER_ENTRYID}", folder->m_ownerEntryId);
    SetParam(L"{EXCHANGE_FOLDER_OWNER_EMAIL}", folder->m_email);
    SetParam(L"{EXCHANGE_FOLDER_USER_NAME}", folder->m_userName);
    return TRUE;
}

void CDynWhereParam::Replace(CString& text, BOOL backslashEscapes) const {
    enum class Quote { None, Single, Double } quote = Quote::None;
    const std::wstring source(text.GetString(), static_cast<std::size_t>(text.GetLength()));
    std::wstring out;
    out.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        const wchar_t c = source[i];
        if (c == L'{') {
            std::size_t close = source.find(L'}', i);
            CString value;  // "'" doubled
            if (close != std::wstring::npos &&
                m_params.Lookup(CString(source.substr(i, close - i + 1).c_str()), value)) {
                CString put;
                CString literal(value);
                if (backslashEscapes) literal.Replace(L"\\", L"\\\\");
                if (quote == Quote::Single) {
                    put = literal;
                } else {
                    CString raw(value);
                    raw.Replace(L"''", L"'");
                    if (quote == Quote::Double)
                        put = DoubledQuotes(raw, L"\"");
                    else if (IsPlainWord(raw) || IsPlainNumber(raw))
                        // a "-" sign behind a "-" would start a comment
                        put = (raw[0] == L'-' && !out.empty() && out.back() == L'-') ? L" " + raw : raw;
                    else
                        put = L"'" + literal + L"'";
                }
                out.append(put.GetString(), static_cast<std::size_t>(put.GetLength()));
                i = close;
                continue;
            }
        }
        if (quote == Quote::Single && backslashEscapes && c == L'\\' && i + 1 < source.size()) {
            // The server reads "\\'" inside a literal as a quote that does not end it.
            out += c;
            out += source[++i];
            continue;
        }
        if (quote == Quote::None) {
            if (c == L'\'') quote = Quote::Single;
            if (c == L'"') quote = Quote::Double;
        } else if ((quote == Quote::Single && c == L'\'') || (quote == Quote::Double && c == L'"')) {
            quote = Quote::None;  // a doubled quote leaves and enters again
        }
        out += c;
    }
    text = out.c_str();
}

void CDynWhereParam::GetParamNames(CStringArray& names, LPCTSTR exclude, BOOL quoted) const {
    for (POSITION pos = m_params.GetStartPosition(); pos;) {
        CString name, value;
        m_params.GetNextAssoc(pos, name, value);
        if (exclude && name == exclude) continue;
        if (quoted) {
            CString item;
            item.Format(L"'%s'", name.GetString());
            names.Add(item);
        } else {
            names.Add(name);
        }
    }
}
