#include "registry/winini.h"

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "base/winerror.h"
#include "registry/regdata.h"
#include "registry/regkey.h"

namespace {

struct Entry {
    const wchar_t* name;
    const wchar_t* value;
};

constexpr Entry kIntlDefaults[] = {
    {L"Locale", L"00000409"},       {L"LocaleName", L"en-US"},
    {L"sCountry", L"United States"}, {L"iCountry", L"1"},
    {L"sLanguage", L"ENU"},          {L"sShortDate", L"M/d/yyyy"},
    {L"sLongDate", L"dddd, MMMM d, yyyy"},
    {L"sTimeFormat", L"h:mm:ss tt"}, {L"sShortTime", L"h:mm tt"},
    {L"sTime", L":"},                {L"sDate", L"/"},
    {L"iTime", L"0"},                {L"iDate", L"0"},
    {L"iTLZero", L"0"},              {L"s1159", L"AM"},
    {L"s2359", L"PM"},               {L"sDecimal", L"."},
    {L"sThousand", L","},            {L"sGrouping", L"3;0"},
    {L"sList", L","},                {L"iDigits", L"2"},
    {L"iLZero", L"1"},               {L"iNegNumber", L"1"},
    {L"sNegativeSign", L"-"},        {L"sPositiveSign", L""},
    {L"sCurrency", L"$"},            {L"iCurrency", L"0"},
    {L"iCurrDigits", L"2"},          {L"iNegCurr", L"0"},
    {L"sMonDecimalSep", L"."},       {L"sMonThousandSep", L","},
    {L"sMonGrouping", L"3;0"},       {L"iMeasure", L"1"},
    {L"iFirstDayOfWeek", L"6"},      {L"iFirstWeekOfYear", L"0"},
};

constexpr Entry kMailDefaults[] = {{L"MAPI", L"1"}};

constexpr const wchar_t* kIntlKey = L"Control Panel\\International";
constexpr const wchar_t* kWinIniRoot = L"Software\\Orvantis\\WinIni";

bool SameName(const wchar_t* a, const wchar_t* b) {
    for (; *a && *b; ++a, ++b)
        if (std::towupper(static_cast<wint_t>(*a)) != std::towupper(static_cast<wint_t>(*b))) return false;
    return *a == *b;
}

bool IsIntl(LPCWSTR section) { return SameName(section, L"intl"); }

std::wstring SectionPath(LPCWSTR section) {
    if (IsIntl(section)) return kIntlKey;
    return std::wstring(kWinIniRoot) + L"\\" + section;
}

template <std::size_t N>
const wchar_t* Find(const Entry (&table)[N], LPCWSTR entry) {
    for (const auto& e : table)
        if (SameName(e.name, entry)) return e.value;
    return nullptr;
}

// Names of the defaults of a section, in table order.
std::vector<std::wstring> DefaultNames(LPCWSTR section) {
    std::vector<std::wstring> out;
    if (IsIntl(section)) {
        for (const auto& e : kIntlDefaults) out.emplace_back(e.name);
    } else if (SameName(section, L"mail")) {
        for (const auto& e : kMailDefaults) out.emplace_back(e.name);
    }
    return out;
}

// The stored text of an entry; false when it is not stored (or not text).
bool ReadStored(LPCWSTR section, LPCWSTR entry, std::wstring& out) {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    return orv::RegReadValue(HKEY_CURRENT_USER, SectionPath(section).c_str(), entry, type, data) == ERROR_SUCCESS &&
           orv::RegDataText(type, data.data(), data.size(), out) == ERROR_SUCCESS;
}

bool Lookup(LPCWSTR section, LPCWSTR entry, std::wstring& out) {
    if (ReadStored(section, entry, out)) return true;
    if (const wchar_t* d = orv::WinIniDefault(section, entry)) {
        out = d;
        return true;
    }
    return false;
}

// Stored value names of a key, in enumeration order.
std::vector<std::wstring> StoredNames(const std::wstring& path, bool subkeys) {
    std::vector<std::wstring> out;
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, path.c_str(), KEY_READ) != ERROR_SUCCESS) return out;
    std::vector<wchar_t> name(16384);
    for (DWORD i = 0;; ++i) {
        DWORD cch = static_cast<DWORD>(name.size());
        LONG err = subkeys ? RegEnumKeyExW(key, i, name.data(), &cch, nullptr, nullptr, nullptr, nullptr)
                           : RegEnumValueW(key, i, name.data(), &cch, nullptr, nullptr, nullptr, nullptr);
        if (err == ERROR_NO_MORE_ITEMS) break;
        if (err == ERROR_SUCCESS) out.emplace_back(name.data(), cch);
        if (err != ERROR_SUCCESS && err != ERROR_MORE_DATA) break;
    }
    return out;
}

void AddUnique(std::vector<std::wstring>& list, const std::wstring& name) {
    for (const auto& n : list)
        if (SameName(n.c_str(), name.c_str())) return;
    list.push_back(name);
}

// Copies a double-terminated list into a buffer of `size` characters.
DWORD CopyList(const std::vector<std::wstring>& names, LPWSTR buf, DWORD size) {
    std::wstring all;
    for (const auto& n : names) {
        all += n;
        all.push_back(L'\0');
    }
    if (all.size() + 1 <= size) {
        std::wmemcpy(buf, all.data(), all.size());
        buf[all.size()] = L'\0';
        if (all.empty() && size > 1) buf[1] = L'\0';
        return static_cast<DWORD>(all.size());
    }
    if (size == 1) {
        buf[0] = L'\0';
        return 0;
    }
    std::wmemcpy(buf, all.data(), size - 2);
    buf[size - 2] = L'\0';
    buf[size - 1] = L'\0';
    return size - 2;
}

DWORD CopyText(const std::wstring& text, LPWSTR buf, DWORD size) {
    std::size_t n = text.size() < size ? text.size() : size - 1;
    std::wmemcpy(buf, text.data(), n);
    buf[n] = L'\0';
    return static_cast<DWORD>(n);
}

}  // namespace

namespace orv {

LPCWSTR WinIniDefault(LPCWSTR section, LPCWSTR entry) {
    if (!section || !entry) return nullptr;
    if (IsIntl(section)) return Find(kIntlDefaults, entry);
    if (SameName(section, L"mail")) return Find(kMailDefaults, entry);
    return nullptr;
}

bool SetRegionalSetting(LPCWSTR name, LPCWSTR value) {
    if (!name || !*name) return false;
    return WriteProfileStringW(L"intl", name, value) != FALSE;
}

bool SetRegionalSettings(std::initializer_list<std::pair<LPCWSTR, LPCWSTR>> settings) {
    bool ok = true;
    for (const auto& s : settings) ok = SetRegionalSetting(s.first, s.second) && ok;
    return ok;
}

bool ResetRegionalSettings() { return WriteProfileStringW(L"intl", nullptr, nullptr) != FALSE; }

}  // namespace orv

DWORD GetProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                        DWORD nSize) {
    if (!lpReturnedString || nSize == 0) return 0;
    if (!lpAppName) {
        std::vector<std::wstring> names{L"intl", L"MAIL"};
        for (const auto& n : StoredNames(kWinIniRoot, true)) AddUnique(names, n);
        return CopyList(names, lpReturnedString, nSize);
    }
    if (!lpKeyName) {
        std::vector<std::wstring> names = StoredNames(SectionPath(lpAppName), false);
        for (const auto& n : DefaultNames(lpAppName)) AddUnique(names, n);
        return CopyList(names, lpReturnedString, nSize);
    }
    std::wstring text;
    if (!Lookup(lpAppName, lpKeyName, text)) {
        text = lpDefault ? lpDefault : L"";
        while (!text.empty() && text.back() == L' ') text.pop_back();
    }
    return CopyText(text, lpReturnedString, nSize);
}

UINT GetProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault) {
    if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
    std::wstring text;
    if (!Lookup(lpAppName, lpKeyName, text)) return static_cast<UINT>(nDefault);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        base = 16;
        i += 2;
    }
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        wchar_t c = text[i];
        unsigned digit;
        if (c >= L'0' && c <= L'9') digit = static_cast<unsigned>(c - L'0');
        else if (base == 16 && c >= L'a' && c <= L'f') digit = static_cast<unsigned>(c - L'a' + 10);
        else if (base == 16 && c >= L'A' && c <= L'F') digit = static_cast<unsigned>(c - L'A' + 10);
        else break;
        value = value * base + digit;  // wraps like the 32-bit original
    }
    return value;
}

BOOL WriteProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString) {
    if (!lpAppName || !*lpAppName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring path = SectionPath(lpAppName);
    LONG err;
    if (!lpKeyName) {
        err = RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
        if (err == ERROR_FILE_NOT_FOUND) err = ERROR_SUCCESS;
    } else if (!lpString) {
        CRegKey key;
        err = key.Open(HKEY_CURRENT_USER, path.c_str(), KEY_READ | KEY_WRITE);
        if (err == ERROR_SUCCESS) err = key.DeleteValue(lpKeyName);
        if (err == ERROR_FILE_NOT_FOUND) err = ERROR_SUCCESS;
    } else {
        CRegKey key;
        err = key.Create(HKEY_CURRENT_USER, path.c_str());
        if (err == ERROR_SUCCESS) err = key.SetStringValue(lpKeyName, lpString);
    }
    if (err != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(err));
        return FALSE;
    }
    return TRUE;
}
