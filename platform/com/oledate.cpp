#include "com/oledate.h"

#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "time/clock.h"

namespace {

constexpr double kMinDate = -657434.0;  // 100-01-01
constexpr double kMaxDate = 2958465.0;  // 9999-12-31
constexpr long long kSecondsPerDay = 86400;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && IsLeap(y)) ? 29 : kDays[m - 1];
}

// Days between 1970-01-01 and 1899-12-30.
constexpr long long kEpochShift = 25569;

long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// The calendar day and the second of that day of a DATE, rounded to the nearest second.
struct DayAndSecond {
    long long day;  // days from 1899-12-30
    long long second;
};

bool Split(DATE d, DayAndSecond& out) {
    if (!std::isfinite(d) || d <= kMinDate - 1.0 || d >= kMaxDate + 1.0) return false;
    double whole = std::trunc(d);
    double frac = std::fabs(d - whole);
    long long day = static_cast<long long>(whole);
    long long sec = std::llround(frac * kSecondsPerDay);
    if (sec >= kSecondsPerDay) {
        sec -= kSecondsPerDay;
        ++day;
    }
    if (day < static_cast<long long>(kMinDate) || day > static_cast<long long>(kMaxDate)) return false;
    out = {day, sec};
    return true;
}

DATE Join(long long day, double secondOfDay) {
    double frac = secondOfDay / kSecondsPerDay;
    return day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac;
}

struct Parts {
    int year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
};

bool ToParts(DATE d, Parts& p) {
    DayAndSecond ds;
    if (!Split(d, ds)) return false;
    CivilFromDays(ds.day - kEpochShift, p.year, p.month, p.day);
    p.hour = static_cast<int>(ds.second / 3600);
    p.minute = static_cast<int>(ds.second / 60 % 60);
    p.second = static_cast<int>(ds.second % 60);
    // 1899-12-30 was a Saturday (6 with 0 = Sunday).
    p.dayOfWeek = static_cast<int>(((ds.day + 6) % 7 + 7) % 7);
    p.dayOfYear = static_cast<int>(ds.day - orv::OleDayFromCivil(p.year, 1, 1) + 1);
    return true;
}

bool FromParts(int y, int mo, int d, int h, int mi, int s, DATE& out) {
    if (y < 100 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo)) return false;
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
    out = Join(orv::OleDayFromCivil(y, mo, d), h * 3600.0 + mi * 60.0 + s);
    return true;
}

// ---- text to date ------------------------------------------------------------------------

const wchar_t* const kMonths[12] = {L"january", L"february", L"march",     L"april",   L"may",      L"june",
                                    L"july",    L"august",   L"september", L"october", L"november", L"december"};
const wchar_t* const kWeekdays[7] = {L"sunday", L"monday", L"tuesday", L"wednesday", L"thursday", L"friday", L"saturday"};

// A word matches a name when it is the whole name or its first three letters or more.
bool MatchesName(const std::wstring& word, const wchar_t* name) {
    std::size_t n = std::wcslen(name);
    return word.size() >= 3 && word.size() <= n && word.compare(0, word.size(), name, word.size()) == 0;
}

struct Token {
    enum Kind { Number, Word, Sep };
    explicit Token(Kind k) : kind(k) {}
    Kind kind;
    long long value = 0;  // Number
    int digits = 0;       // Number
    std::wstring text;    // Word (lower case), Number (its digits)
    wchar_t sep = 0;      // Sep
};

bool Tokenize(const wchar_t* s, std::vector<Token>& out) {
    for (const wchar_t* p = s; *p;) {
        wchar_t c = *p;
        if (c >= L'0' && c <= L'9') {
            Token t(Token::Number);
            while (*p >= L'0' && *p <= L'9') {
                if (t.digits < 18) t.value = t.value * 10 + (*p - L'0');
                t.text += *p;
                ++t.digits;
                ++p;
            }
            out.push_back(t);
        } else if (std::iswalpha(static_cast<wint_t>(c))) {
            Token t(Token::Word);
            while (*p && std::iswalpha(static_cast<wint_t>(*p))) t.text += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(*p++)));
            out.push_back(t);
        } else if (c == L' ' || c == L'\t') {
            ++p;  // blanks separate tokens but carry no meaning of their own
            if (!out.empty() && out.back().kind != Token::Sep) {
                Token t(Token::Sep);
                t.sep = L' ';
                out.push_back(t);
            }
        } else if (c == L'/' || c == L'-' || c == L'.' || c == L',' || c == L':') {
            if (!out.empty() && out.back().kind == Token::Sep && out.back().sep == L' ') out.pop_back();
            if (out.empty() || out.back().kind == Token::Sep) return false;  // leading, or two in a row
            Token t(Token::Sep);
            t.sep = c;
            out.push_back(t);
            ++p;
            while (*p == L' ' || *p == L'\t') ++p;
        } else {
            return false;
        }
    }
    while (!out.empty() && out.back().kind == Token::Sep && out.back().sep == L' ') out.pop_back();
    return out.empty() || out.back().kind != Token::Sep;  // no trailing separator
}

int CurrentYear() {
    std::time_t now = orv::ClockNow().tv_sec;
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

int ExpandYear(const Token& t) {
    if (t.digits <= 2) return static_cast<int>(t.value < 30 ? 2000 + t.value : 1900 + t.value);
    return t.digits > 5 ? 100000 : static_cast<int>(t.value);
}

bool ValidDate(int y, int m, int d) { return m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y < 1 ? 2000 : y, m); }

HRESULT ParseDateText(const wchar_t* s, ULONG flags, DATE& out) {
    std::vector<Token> tk;
    if (!Tokenize(s, tk) || tk.empty()) return DISP_E_TYPEMISMATCH;

    std::vector<Token> nums;
    int monthName = 0;
    bool haveTime = false;
    double secondOfDay = 0;

    for (std::size_t i = 0; i < tk.size(); ++i) {
        const Token& t = tk[i];
        if (t.kind == Token::Sep) {
            if (t.sep == L':') return DISP_E_TYPEMISMATCH;  // a colon outside a time
            continue;
        }
        if (t.kind == Token::Word) {
            bool known = false;
            for (int m = 0; m < 12 && !known; ++m)
                if (MatchesName(t.text, kMonths[m])) {
                    if (monthName) return DISP_E_TYPEMISMATCH;
                    monthName = m + 1;
                    known = true;
                }
            for (int w = 0; w < 7 && !known; ++w)
                if (MatchesName(t.text, kWeekdays[w])) known = true;
            if (!known) return DISP_E_TYPEMISMATCH;
            continue;
        }
        // A number: the start of a time when a colon or an AM/PM mark follows it.
        std::size_t j = i + 1;
        bool colon = j < tk.size() && tk[j].kind == Token::Sep && tk[j].sep == L':';
        auto markAt = [&](std::size_t k) -> int {
            std::size_t q = k;
            if (q < tk.size() && tk[q].kind == Token::Sep && tk[q].sep == L' ') ++q;
            if (q >= tk.size() || tk[q].kind != Token::Word) return 0;
            const std::wstring& w = tk[q].text;
            if (w == L"am" || w == L"a") return 1;
            if (w == L"pm" || w == L"p") return 2;
            return 0;
        };
        if (!colon && !markAt(j)) {
            if (nums.size() >= 3) return DISP_E_TYPEMISMATCH;
            nums.push_back(t);
            continue;
        }
        if (haveTime) return DISP_E_TYPEMISMATCH;
        haveTime = true;
        long long h = t.value, mi = 0, sec = 0;
        double fraction = 0;
        std::size_t k = j;
        if (colon) {
            if (k + 1 >= tk.size() || tk[k + 1].kind != Token::Number || tk[k + 1].digits > 2) return DISP_E_TYPEMISMATCH;
            mi = tk[k + 1].value;
            k += 2;
            if (k + 1 < tk.size() && tk[k].kind == Token::Sep && tk[k].sep == L':') {
                if (tk[k + 1].kind != Token::Number || tk[k + 1].digits > 2) return DISP_E_TYPEMISMATCH;
                sec = tk[k + 1].value;
                k += 2;
                if (k + 1 < tk.size() && tk[k].kind == Token::Sep && tk[k].sep == L'.' && tk[k + 1].kind == Token::Number) {
                    double scale = 1;
                    for (wchar_t c : tk[k + 1].text) fraction += (c - L'0') * (scale /= 10);
                    k += 2;
                }
            }
        }
        if (t.digits > 2) return DISP_E_TYPEMISMATCH;
        int mark = markAt(k);
        if (mark) {
            if (h < 1 || h > 12) return DISP_E_TYPEMISMATCH;
            if (h == 12) h = 0;
            if (mark == 2) h += 12;
            if (k < tk.size() && tk[k].kind == Token::Sep) ++k;
            ++k;  // the mark itself
        }
        if (h > 23 || mi > 59 || sec > 59) return DISP_E_TYPEMISMATCH;
        secondOfDay = static_cast<double>(h * 3600 + mi * 60 + sec) + fraction;
        if (secondOfDay >= kSecondsPerDay) secondOfDay = kSecondsPerDay - 0.001;
        i = k - 1;
    }

    bool haveDate = monthName || !nums.empty();
    if (!haveDate && !haveTime) return DISP_E_TYPEMISMATCH;
    long long day = 0;
    if (haveDate) {
        int y = 0, m = 0, d = 0;
        if (monthName) {
            m = monthName;
            if (nums.size() == 2) {
                if (nums[0].digits <= 2 && nums[0].value <= 31) {
                    d = static_cast<int>(nums[0].value);
                    y = ExpandYear(nums[1]);
                } else {
                    y = ExpandYear(nums[0]);
                    d = static_cast<int>(nums[1].value);
                }
            } else if (nums.size() == 1) {
                if (nums[0].digits <= 2 && nums[0].value >= 1 && nums[0].value <= 31) {
                    d = static_cast<int>(nums[0].value);
                    y = CurrentYear();
                } else {
                    y = ExpandYear(nums[0]);
                    d = 1;
                }
            } else {
                return DISP_E_TYPEMISMATCH;
            }
            if (nums.size() == 2 && nums[1].digits > 2 && nums[0].digits > 2) return DISP_E_TYPEMISMATCH;
        } else if (nums.size() == 3) {
            if (nums[0].digits >= 3) {
                y = ExpandYear(nums[0]);
                m = static_cast<int>(nums[1].value);
                d = static_cast<int>(nums[2].value);
            } else {
                y = ExpandYear(nums[2]);
                m = static_cast<int>(nums[0].value);
                d = static_cast<int>(nums[1].value);
                if (!ValidDate(y, m, d) && ValidDate(y, d, m)) std::swap(m, d);
            }
        } else if (nums.size() == 2) {
            if (nums[0].digits >= 3) {
                y = ExpandYear(nums[0]);
                m = static_cast<int>(nums[1].value);
                d = 1;
            } else if (nums[1].digits >= 3 || nums[1].value > 31) {
                m = static_cast<int>(nums[0].value);
                y = ExpandYear(nums[1]);
                d = 1;
            } else {
                y = CurrentYear();
                m = static_cast<int>(nums[0].value);
                d = static_cast<int>(nums[1].value);
                if (!ValidDate(y, m, d) && ValidDate(y, d, m)) std::swap(m, d);
            }
        } else {
            return DISP_E_TYPEMISMATCH;  // a lone number is not a date
        }
        for (const Token& n : nums)
            if (n.digits > 9) return DISP_E_TYPEMISMATCH;
        if (!ValidDate(y, m, d)) return DISP_E_TYPEMISMATCH;
        if (y < 100 || y > 9999) return DISP_E_OVERFLOW;
        day = orv::OleDayFromCivil(y, m, d);
    }
    if (flags & VAR_TIMEVALUEONLY) day = 0;
    if (flags & VAR_DATEVALUEONLY) secondOfDay = 0;
    out = Join(day, secondOfDay);
    return S_OK;
}

std::wstring DateText(DATE d, ULONG flags, bool& ok) {
    Parts p{};
    ok = ToParts(d, p);
    if (!ok) return {};
    DayAndSecond ds{};
    Split(d, ds);
    bool showDate = (flags & VAR_DATEVALUEONLY) || (!(flags & VAR_TIMEVALUEONLY) && ds.day != 0);
    bool showTime = (flags & VAR_TIMEVALUEONLY) || (!(flags & VAR_DATEVALUEONLY) && (ds.second != 0 || ds.day == 0));
    wchar_t buf[64];
    std::wstring r;
    if (showDate) {
        std::swprintf(buf, 64, L"%d/%d/%d", p.month, p.day, p.year);
        r = buf;
    }
    if (showTime) {
        int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
        std::swprintf(buf, 64, L"%d:%02d:%02d %ls", h12, p.minute, p.second, p.hour < 12 ? L"AM" : L"PM");
        if (!r.empty()) r += L' ';
        r += buf;
    }
    return r;
}

}  // namespace

long long orv::OleDayFromCivil(int year, int month, int day) {
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochShift;
}

double orv::OleDateToLinear(DATE d) {
    if (d >= 0) return d;
    double whole = std::trunc(d);
    return whole + std::fabs(d - whole);
}

DATE orv::OleDateFromLinear(double x) {
    double day = std::floor(x);
    double frac = x - day;
    return day >= 0 ? x : day - frac;
}

bool orv::OleDateInRange(DATE d) {
    DayAndSecond ds;
    return Split(d, ds);
}

INT SystemTimeToVariantTime(const SYSTEMTIME* st, DOUBLE* pvtime) {
    if (!st || !pvtime) return FALSE;
    DATE d;
    if (!FromParts(st->wYear, st->wMonth, st->wDay, st->wHour, st->wMinute, st->wSecond, d)) return FALSE;
    *pvtime = d;
    return TRUE;
}

INT VariantTimeToSystemTime(DOUBLE vtime, SYSTEMTIME* st) {
    if (!st) return FALSE;
    Parts p;
    if (!ToParts(vtime, p)) return FALSE;
    st->wYear = static_cast<WORD>(p.year);
    st->wMonth = static_cast<WORD>(p.month);
    st->wDayOfWeek = static_cast<WORD>(p.dayOfWeek);
    st->wDay = static_cast<WORD>(p.day);
    st->wHour = static_cast<WORD>(p.hour);
    st->wMinute = static_cast<WORD>(p.minute);
    st->wSecond = static_cast<WORD>(p.second);
    st->wMilliseconds = 0;
    return TRUE;
}

HRESULT VarDateFromStr(LPCOLESTR strIn, LCID, ULONG dwFlags, DATE* pdateOut) {
    if (!strIn || !pdateOut) return E_INVALIDARG;
    DATE d = 0;
    HRESULT hr = ParseDateText(strIn, dwFlags, d);
    if (SUCCEEDED(hr)) *pdateOut = d;
    return hr;
}

HRESULT VarBstrFromDate(DATE dateIn, LCID, ULONG dwFlags, BSTR* pbstrOut) {
    if (!pbstrOut) return E_INVALIDARG;
    bool ok;
    std::wstring text = DateText(dateIn, dwFlags, ok);
    if (!ok) return E_INVALIDARG;
    *pbstrOut = orv::BstrFromView(text);
    return *pbstrOut ? S_OK : E_OUTOFMEMORY;
}

// ---- COleDateTime ------------------------------------------------------------------------

COleDateTime::COleDateTime(DATE dtSrc) noexcept { *this = dtSrc; }
COleDateTime::COleDateTime(const VARIANT& varSrc) noexcept { *this = varSrc; }
COleDateTime::COleDateTime(std::time_t timeSrc) noexcept { *this = timeSrc; }
COleDateTime::COleDateTime(const SYSTEMTIME& systimeSrc) noexcept { *this = systimeSrc; }
COleDateTime::COleDateTime(const FILETIME& filetimeSrc) noexcept { *this = filetimeSrc; }
COleDateTime::COleDateTime(int y, int mo, int d, int h, int mi, int s) noexcept { SetDateTime(y, mo, d, h, mi, s); }

COleDateTime& COleDateTime::operator=(DATE dtSrc) noexcept {
    m_dt = dtSrc;
    m_status = orv::OleDateInRange(dtSrc) ? valid : invalid;
    return *this;
}

COleDateTime& COleDateTime::operator=(const VARIANT& varSrc) noexcept {
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(VariantChangeType(&v, &varSrc, 0, VT_DATE))) {
        *this = v.date;
    } else {
        m_dt = 0;
        m_status = invalid;
    }
    VariantClear(&v);
    return *this;
}

COleDateTime& COleDateTime::operator=(std::time_t timeSrc) noexcept {
    std::tm tm{};
    if (!localtime_r(&timeSrc, &tm)) {
        m_dt = 0;
        m_status = invalid;
        return *this;
    }
    SetDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return *this;
}

COleDateTime& COleDateTime::operator=(const SYSTEMTIME& st) noexcept {
    return SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond), *this;
}

COleDateTime& COleDateTime::operator=(const FILETIME& ft) noexcept {
    SYSTEMTIME st{};
    if (!FileTimeToSystemTime(&ft, &st)) {
        m_dt = 0;
        m_status = invalid;
        return *this;
    }
    return *this = st;
}

COleDateTime COleDateTime::GetCurrentTime() noexcept { return COleDateTime(orv::ClockNow().tv_sec); }

int COleDateTime::SetDateTime(int y, int mo, int d, int h, int mi, int s) noexcept {
    DATE v;
    if (FromParts(y, mo, d, h, mi, s, v)) {
        m_dt = v;
        m_status = valid;
        return 0;
    }
    m_dt = 0;
    m_status = invalid;
    return 1;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const noexcept {
    return m_status == valid && VariantTimeToSystemTime(m_dt, &st);
}

#define ORV_OLEDATE_PART(name, field)                   \
    int COleDateTime::name() const noexcept {           \
        Parts p;                                        \
        if (m_status != valid || !ToParts(m_dt, p)) return -1; \
        return p.field;                                 \
    }
ORV_OLEDATE_PART(GetYear, year)
ORV_OLEDATE_PART(GetMonth, month)
ORV_OLEDATE_PART(GetDay, day)
ORV_OLEDATE_PART(GetHour, hour)
ORV_OLEDATE_PART(GetMinute, minute)
ORV_OLEDATE_PART(GetSecond, second)
ORV_OLEDATE_PART(GetDayOfYear, dayOfYear)
#undef ORV_OLEDATE_PART

int COleDateTime::GetDayOfWeek() const noexcept {
    Parts p;
    if (m_status != valid || !ToParts(m_dt, p)) return -1;
    return p.dayOfWeek + 1;
}

CString COleDateTime::Format(LPCTSTR pFormat) const {
    if (m_status == null) return CString();
    Parts p;
    if (m_status != valid || !ToParts(m_dt, p)) return CString(L"Invalid DateTime");
    if (!pFormat || !*pFormat) return CString();
    // The "#" flag of the Windows runtime (no leading zeros) is glibc's "-" flag.
    std::wstring fmt;
    for (const wchar_t* f = pFormat; *f; ++f) {
        fmt += *f;
        if (*f == L'%' && f[1] == L'#') {
            ++f;
            wchar_t c = f[1];
            if (c && std::wcschr(L"dHIjmMSUwWyY", c)) fmt += L'-';
        } else if (*f == L'%' && f[1] == L'%') {
            fmt += *++f;
        }
    }
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    tm.tm_wday = p.dayOfWeek;
    tm.tm_yday = p.dayOfYear - 1;
    tm.tm_isdst = -1;
    wchar_t buf[256];
    std::size_t n = std::wcsftime(buf, 256, fmt.c_str(), &tm);
    return CString(buf, static_cast<int>(n));
}

CString COleDateTime::Format(DWORD dwFlags, LCID) const {
    if (m_status == null) return CString();
    bool ok = false;
    std::wstring text = m_status == valid ? DateText(m_dt, dwFlags, ok) : std::wstring();
    return ok ? CString(text) : CString(L"Invalid DateTime");
}

bool COleDateTime::ParseDateTime(LPCTSTR lpszDate, DWORD dwFlags, LCID lcid) noexcept {
    DATE d = 0;
    HRESULT hr = VarDateFromStr(lpszDate, lcid, dwFlags, &d);
    if (FAILED(hr)) {
        m_dt = hr == DISP_E_TYPEMISMATCH ? 0.0 : -1.0;
        m_status = invalid;
        return false;
    }
    m_dt = d;
    m_status = valid;
    return true;
}

bool COleDateTime::operator<(const COleDateTime& o) const noexcept {
    return orv::OleDateToLinear(m_dt) < orv::OleDateToLinear(o.m_dt);
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const noexcept {
    COleDateTime r;
    if (m_status != valid || span.GetStatus() != COleDateTimeSpan::valid) {
        r.m_dt = 0;
        r.m_status = m_status == null ? null : invalid;
        return r;
    }
    r = orv::OleDateFromLinear(orv::OleDateToLinear(m_dt) + span.m_span);
    return r;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const noexcept {
    return *this + COleDateTimeSpan(-span.m_span);
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& date) const noexcept {
    COleDateTimeSpan r(orv::OleDateToLinear(m_dt) - orv::OleDateToLinear(date.m_dt));
    if (m_status != valid || date.m_status != valid) r.SetStatus(COleDateTimeSpan::invalid);
    return r;
}

namespace {
long long SpanSeconds(double span) { return std::llround(span * kSecondsPerDay); }
}  // namespace

long COleDateTimeSpan::GetDays() const noexcept { return static_cast<long>(SpanSeconds(m_span) / kSecondsPerDay); }
long COleDateTimeSpan::GetHours() const noexcept { return static_cast<long>(SpanSeconds(m_span) / 3600 % 24); }
long COleDateTimeSpan::GetMinutes() const noexcept { return static_cast<long>(SpanSeconds(m_span) / 60 % 60); }
long COleDateTimeSpan::GetSeconds() const noexcept { return static_cast<long>(SpanSeconds(m_span) % 60); }
