#include "framework/core/strhelpers.h"

#include <cmath>
#include <cstdio>
#include <cwctype>
#include <string>


CString& IntToString(CString& text, int value) {
    text.Format(L"%d", value);
    return text;
}

void SplitString(LPCTSTR source, CStringArray& items, LPCTSTR separator) {
    items.RemoveAll();
    if (!source || !*source) return;
    const std::wstring_view src(source);
    const std::wstring_view sep(separator ? separator : L"");
    if (sep.empty()) {
        items.Add(CString(source));
        return;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t hit = src.find(sep, start);
        if (hit == std::wstring_view::npos) {
            items.Add(CString(src.substr(start)));
            return;
        }
        items.Add(CString(src.substr(start, hit - start)));
        start = hit + sep.size();
    }
}

void JoinStrings(CString& text, const CStringArray& items, LPCTSTR separator) {
    text.Empty();
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        if (i > 0) text += separator;
        text += items.GetAt(i);
    }
}

void JoinStringsByChar(CString& text, const CStringArray& items, TCHAR separator) {
    const TCHAR sep[2] = {separator, 0};
    JoinStrings(text, items, sep);
}

int FindInStringArray(LPCTSTR text, const CStringArray& items, BOOL exact) {
    const CString wanted(text);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        const CString& item = items.GetAt(i);
        if (exact ? item == wanted : item.Find(wanted) >= 0) return static_cast<int>(i);
    }
    return -1;
}

int FindNoCase(LPCTSTR text, const orv::TextOrId& searched) {
    CString a(text), b(searched.Resolve());
    a.MakeLower();
    b.MakeLower();
    return a.Find(b);
}

void KeepLeadingDigits(CString& text) {
    int n = 0;
    while (n < text.GetLength() && text[n] >= L'0' && text[n] <= L'9') ++n;
    text.Truncate(n);
}

void RemoveNonAlphanumeric(CString& text) {
    std::wstring kept;
    for (wchar_t c : text.str())
        if (std::iswalnum(static_cast<wint_t>(c))) kept += c;
    text = kept;
}

BOOL IsAllDigits(LPCTSTR text) {
    if (!text || !*text) return FALSE;
    for (; *text; ++text)
        if (!std::iswdigit(static_cast<wint_t>(*text))) return FALSE;
    return TRUE;
}

BOOL IsAllAlphanumeric(LPCTSTR text) {
    if (!text || !*text) return FALSE;
    for (; *text; ++text)
        if (!std::iswalnum(static_cast<wint_t>(*text))) return FALSE;
    return TRUE;
}

namespace {

// Rounded digit string of |value| at `decimals` digits after the point (negative: to the
// left of it), without leading zeros, and the position of the point within it.
void RoundedDigits(double value, int decimals, std::string& digits, int& point) {
    // The exact decimal expansion of a double has at most 1074 fractional digits.
    const int precision = 1100;
    std::string exact(2 + 320 + precision + 8, '\0');
    int n = std::snprintf(exact.data(), exact.size(), "%.*f", precision, std::fabs(value));
    exact.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::size_t dot = exact.find('.');
    std::string whole = exact.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : exact.substr(dot + 1);
    std::string all = whole + frac;
    point = static_cast<int>(whole.size());
    // Keep point + decimals digits, rounding half away from zero on the next one.
    int keep = point + decimals;
    if (keep < 0) {
        digits.clear();
        return;
    }
    bool roundUp = static_cast<std::size_t>(keep) < all.size() && all[static_cast<std::size_t>(keep)] >= '5';
    all.resize(static_cast<std::size_t>(keep) <= all.size() ? static_cast<std::size_t>(keep) : all.size());
    if (roundUp) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (all[static_cast<std::size_t>(i)] == '9') {
                all[static_cast<std::size_t>(i)] = '0';
            } else {
                ++all[static_cast<std::size_t>(i)];
                break;
            }
        }
        if (i < 0) {
            all.insert(all.begin(), '1');
            ++point;
        }
    }
    std::size_t lead = all.find_first_not_of('0');
    if (lead == std::string::npos) {
        digits.clear();
        return;
    }
    point -= static_cast<int>(lead);
    digits = all.substr(lead);
}

}  // namespace

CString& DoubleToString(CString& text, double value, short decimals) {
    if (!std::isfinite(value)) {
        text = std::isnan(value) ? L"nan" : (value < 0 ? L"-inf" : L"inf");
        return text;
    }
    std::string digits;
    int point = 0;
    RoundedDigits(value, decimals, digits, point);
    if (digits.empty()) {
        text = L"0";
        return text;
    }
    std::string out;
    if (decimals < 1) {
        out = digits;
    } else if (point >= 1) {
        // _fcvt pads the digit string to the point position when it is shorter.
        if (static_cast<int>(digits.size()) < point) digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
        out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    } else {
        out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    }
    if (std::signbit(value)) out.insert(out.begin(), '-');
    text = out.c_str();
    return text;
}

int LeadingNumber(LPCTSTR text) {
    if (!text) return 0;
    while (std::iswspace(static_cast<wint_t>(*text))) ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
    long long value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        value = value * 10 + (*text - L'0');
        if (value > 2147483648LL) value = 2147483648LL;
    }
    if (negative) return static_cast<int>(-value);
    return value > 2147483647LL ? 2147483647 : static_cast<int>(value);
}

namespace {
bool IsCommandLineBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
}  // namespace

std::vector<CString> SplitCommandLine(const CString& text) {
    std::vector<CString> tokens;
    const int length = text.GetLength();
    int i = 0;
    while (i < length) {
        while (i < length && IsCommandLineBlank(text[i])) ++i;
        if (i >= length) break;
        CString token;
        bool quoted = false;
        while (i < length && (quoted || !IsCommandLineBlank(text[i]))) {
            const wchar_t c = text[i];
            if (c == L'\\') {
                int backslashes = 0;
                while (i < length && text[i] == L'\\') {
                    ++backslashes;
                    ++i;
                }
                if (i < length && text[i] == L'"') {
                    for (int k = 0; k < backslashes / 2; ++k) token += L'\\';
                    if (backslashes % 2 == 1) {
                        token += L'"';
                        ++i;
                    }
                } else {
                    for (int k = 0; k < backslashes; ++k) token += L'\\';
                }
                continue;
            }
            if (c == L'"') quoted = !quoted;
            else token += c;
            ++i;
        }
        tokens.push_back(token);
    }
    return tokens;
}
