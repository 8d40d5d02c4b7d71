// CString: the window framework's string class, with value semantics.
//
// CString holds wide text (wchar_t), CStringA narrow text (UTF-8, the thread code page of
// this platform). Both are CStringT<> over a std::basic_string, so a string may hold
// embedded NUL characters (GetLength counts them); the const-pointer conversion gives the
// text up to the first NUL as C functions see it.
//
// Contract of the operations (as the window framework defines them):
// - Positions are zero-based; out-of-range positions are clamped, never an error
//   (Mid(5) of a 3-character string is empty, Left(-1) is empty).
// - Find/ReverseFind/FindOneOf return -1 when nothing is found.
// - Compare/CompareNoCase return <0, 0, >0; CompareNoCase folds case per character with
//   towlower (towlower of the current C locale; tests run with C.UTF-8).
// - Format/FormatV/AppendFormat follow the printf rules of the Windows C runtime for the
//   string's own character type: for CString "%s" takes a wide string and "%S" a narrow
//   one; for CStringA the other way round. "%hs"/"%ls" (and "%hc"/"%lc") name the width
//   explicitly. "%ld"/"%lu"/"%lx" take 32-bit values (Windows long); "%I64d", "%lld",
//   "%I64u", "%llu", "%I64x" take 64-bit values; "%I" and "%z" size_t/pointer-sized values.
//   A null string argument prints "(null)". "%n" is refused (the argument is skipped and
//   nothing is written). An unknown conversion is copied to the output as it stands.
// - GetBuffer(n) gives a writable buffer of at least n characters plus a terminator;
//   ReleaseBuffer(-1) sets the length to the first NUL, ReleaseBuffer(n) to n.
// - LoadString(id) loads the string of that id from the calling module's string table
//   (see module/module.h); it returns FALSE and leaves the string empty when there is none.
#pragma once

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>

#include "base/textconv.h"
#include "base/wintypes.h"

template <typename T>
class CStringT;

namespace orv {
// printf-style formatting with the Windows C runtime rules described above.
ORV_PLATFORM_API std::wstring FormatWideV(const wchar_t* format, va_list args);
ORV_PLATFORM_API std::string FormatNarrowV(const char* format, va_list args);

template <typename T> struct CharTraitsOf;
template <> struct CharTraitsOf<wchar_t> {
    using Other = char;
    static std::wstring FromOther(std::string_view s) { return Utf8ToWide(s); }
    static std::size_t Len(const wchar_t* s) { return std::wcslen(s); }
    static wchar_t Lower(wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); }
    static wchar_t Upper(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }
    static bool Space(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }
    static std::wstring FormatV(const wchar_t* f, va_list a) { return FormatWideV(f, a); }
};
template <> struct CharTraitsOf<char> {
    using Other = wchar_t;
    static std::string FromOther(std::wstring_view s) { return WideToUtf8(s); }
    static std::size_t Len(const char* s) { return std::strlen(s); }
    static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
    static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
    static bool Space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static std::string FormatV(const char* f, va_list a) { return FormatNarrowV(f, a); }
};
}  // namespace orv

template <typename T>
class CStringT {
    using Traits = orv::CharTraitsOf<T>;
    using Other = typename Traits::Other;

public:
    using XCHAR = T;
    using PXSTR = T*;
    using PCXSTR = const T*;
    using StringType = std::basic_string<T>;

    CStringT() = default;
    CStringT(const CStringT&) = default;
    CStringT(CStringT&&) noexcept = default;
    CStringT(const T* s) : m_s(s ? s : EmptyText()) {}
    CStringT(const T* s, int length) : m_s(s ? StringType(s, length > 0 ? static_cast<std::size_t>(length) : 0) : StringType()) {}
    CStringT(const Other* s) : m_s(s ? Traits::FromOther(s) : StringType()) {}
    CStringT(const Other* s, int length)
        : m_s(s ? Traits::FromOther(std::basic_string_view<Other>(s, length > 0 ? static_cast<std::size_t>(length) : 0)) : StringType()) {}
    CStringT(T ch, int repeat = 1) : m_s(repeat > 0 ? static_cast<std::size_t>(repeat) : 0, ch) {}
    CStringT(const StringType& s) : m_s(s) {}
    CStringT(StringType&& s) : m_s(std::move(s)) {}
    CStringT(std::basic_string_view<T> s) : m_s(s) {}
    CStringT(const CStringT<Other>& s) : m_s(Traits::FromOther(s.str())) {}

    CStringT& operator=(const CStringT&) = default;
    CStringT& operator=(CStringT&&) noexcept = default;
    CStringT& operator=(const T* s) { m_s = s ? s : EmptyText(); return *this; }
    CStringT& operator=(const Other* s) { m_s = s ? Traits::FromOther(s) : StringType(); return *this; }
    CStringT& operator=(T ch) { m_s.assign(1, ch); return *this; }
    CStringT& operator=(const StringType& s) { m_s = s; return *this; }
    CStringT& operator=(const CStringT<Other>& s) { m_s = Traits::FromOther(s.str()); return *this; }

    // --- access
    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    T GetAt(int i) const { return m_s.at(static_cast<std::size_t>(i)); }
    void SetAt(int i, T ch) { m_s.at(static_cast<std::size_t>(i)) = ch; }
    T operator[](int i) const { return GetAt(i); }
    operator const T*() const { return m_s.c_str(); }
    const T* GetString() const { return m_s.c_str(); }
    const StringType& str() const { return m_s; }
    StringType& str() { return m_s; }

    T* GetBuffer() { return m_s.data(); }
    T* GetBuffer(int minLength) {
        if (minLength > GetLength()) m_s.resize(static_cast<std::size_t>(minLength), T(0));
        return m_s.data();
    }
    T* GetBufferSetLength(int length) {
        m_s.resize(length > 0 ? static_cast<std::size_t>(length) : 0, T(0));
        return m_s.data();
    }
    void ReleaseBuffer(int newLength = -1) {
        if (newLength < 0) {
            auto pos = m_s.find(T(0));
            if (pos != StringType::npos) m_s.resize(pos);
        } else if (static_cast<std::size_t>(newLength) <= m_s.size()) {
            m_s.resize(static_cast<std::size_t>(newLength));
        }
    }
    void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }
    void Preallocate(int length) { if (length > 0) m_s.reserve(static_cast<std::size_t>(length)); }
    void Truncate(int length) { if (length >= 0 && length < GetLength()) m_s.resize(static_cast<std::size_t>(length)); }

    // --- concatenation
    CStringT& operator+=(const CStringT& s) { m_s += s.m_s; return *this; }
    CStringT& operator+=(const T* s) { if (s) m_s += s; return *this; }
    CStringT& operator+=(T ch) { m_s += ch; return *this; }
    CStringT& operator+=(const Other* s) { if (s) m_s += Traits::FromOther(s); return *this; }
    void Append(const T* s) { if (s) m_s += s; }
    void Append(const T* s, int length) { if (s && length > 0) m_s.append(s, static_cast<std::size_t>(length)); }
    void Append(const CStringT& s) { m_s += s.m_s; }
    void AppendChar(T ch) { m_s += ch; }

    friend CStringT operator+(const CStringT& a, const CStringT& b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const CStringT& a, const T* b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const T* a, const CStringT& b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const CStringT& a, T b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(T a, const CStringT& b) { CStringT r(a); r += b; return r; }

    // --- comparison
    int Compare(const T* s) const { return Cmp(m_s.c_str(), s ? s : EmptyText(), false); }
    int CompareNoCase(const T* s) const { return Cmp(m_s.c_str(), s ? s : EmptyText(), true); }
    int Collate(const T* s) const { return Compare(s); }
    int CollateNoCase(const T* s) const { return CompareNoCase(s); }

    friend bool operator==(const CStringT& a, const CStringT& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CStringT& a, const T* b) { return a.Compare(b) == 0; }
    friend bool operator==(const T* a, const CStringT& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CStringT& a, const CStringT& b) { return !(a == b); }
    friend bool operator!=(const CStringT& a, const T* b) { return !(a == b); }
    friend bool operator!=(const T* a, const CStringT& b) { return !(b == a); }
    friend bool operator<(const CStringT& a, const CStringT& b) { return a.Compare(b) < 0; }
    friend bool operator>(const CStringT& a, const CStringT& b) { return a.Compare(b) > 0; }
    friend bool operator<=(const CStringT& a, const CStringT& b) { return a.Compare(b) <= 0; }
    friend bool operator>=(const CStringT& a, const CStringT& b) { return a.Compare(b) >= 0; }
    friend bool operator<(const CStringT& a, const T* b) { return a.Compare(b) < 0; }
    friend bool operator>(const CStringT& a, const T* b) { return a.Compare(b) > 0; }

    // --- extraction
    CStringT Mid(int first) const { return Mid(first, GetLength()); }
    CStringT Mid(int first, int count) const {
        if (first < 0) first = 0;
        if (count < 0) count = 0;
        if (first >= GetLength()) return CStringT();
        if (count > GetLength() - first) count = GetLength() - first;
        return CStringT(m_s.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
    }
    CStringT Left(int count) const { return Mid(0, count); }
    CStringT Right(int count) const {
        if (count < 0) count = 0;
        if (count >= GetLength()) return *this;
        return CStringT(m_s.substr(m_s.size() - static_cast<std::size_t>(count)));
    }
    CStringT SpanIncluding(const T* set) const {
        std::size_t p = m_s.find_first_not_of(set ? set : EmptyText());
        return CStringT(m_s.substr(0, p));
    }
    CStringT SpanExcluding(const T* set) const {
        std::size_t p = m_s.find_first_of(set ? set : EmptyText());
        return CStringT(m_s.substr(0, p));
    }
    // Next token after position start, delimited by any character of set; start is moved
    // past it, and set to -1 when no token is left.
    CStringT Tokenize(const T* set, int& start) const {
        if (start < 0) return CStringT();
        const T* delims = set ? set : EmptyText();
        std::size_t b = m_s.find_first_not_of(delims, static_cast<std::size_t>(start));
        if (b == StringType::npos) { start = -1; return CStringT(); }
        std::size_t e = m_s.find_first_of(delims, b);
        if (e == StringType::npos) e = m_s.size();
        start = static_cast<int>(e == m_s.size() ? e : e + 1);
        return CStringT(m_s.substr(b, e - b));
    }

    // --- search
    int Find(T ch, int start = 0) const { return Pos(m_s.find(ch, Start(start))); }
    int Find(const T* sub, int start = 0) const {
        if (!sub || start > GetLength()) return -1;
        return Pos(m_s.find(sub, Start(start)));
    }
    int ReverseFind(T ch) const { return Pos(m_s.rfind(ch)); }
    int FindOneOf(const T* set) const { return set ? Pos(m_s.find_first_of(set)) : -1; }

    // --- modification
    CStringT& MakeUpper() { for (auto& c : m_s) c = Traits::Upper(c); return *this; }
    CStringT& MakeLower() { for (auto& c : m_s) c = Traits::Lower(c); return *this; }
    CStringT& MakeReverse() { m_s.assign(m_s.rbegin(), m_s.rend()); return *this; }
    int Replace(T oldCh, T newCh) {
        int n = 0;
        for (auto& c : m_s) if (c == oldCh) { c = newCh; ++n; }
        return n;
    }
    int Replace(const T* oldText, const T* newText) {
        if (!oldText || !*oldText) return 0;
        const StringType o(oldText);
        const StringType r(newText ? newText : EmptyText());
        int n = 0;
        std::size_t p = 0;
        while ((p = m_s.find(o, p)) != StringType::npos) {
            m_s.replace(p, o.size(), r);
            p += r.size();
            ++n;
        }
        return n;
    }
    int Remove(T ch) {
        std::size_t before = m_s.size();
        std::erase(m_s, ch);
        return static_cast<int>(before - m_s.size());
    }
    int Insert(int index, T ch) {
        index = Clamp(index);
        m_s.insert(static_cast<std::size_t>(index), 1, ch);
        return GetLength();
    }
    int Insert(int index, const T* s) {
        index = Clamp(index);
        if (s) m_s.insert(static_cast<std::size_t>(index), s);
        return GetLength();
    }
    int Delete(int index, int count = 1) {
        if (index < 0) index = 0;
        if (count > 0 && index < GetLength()) m_s.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
        return GetLength();
    }
    CStringT& TrimLeft() {
        std::size_t i = 0;
        while (i < m_s.size() && Traits::Space(m_s[i])) ++i;
        m_s.erase(0, i);
        return *this;
    }
    CStringT& TrimRight() {
        std::size_t n = m_s.size();
        while (n > 0 && Traits::Space(m_s[n - 1])) --n;
        m_s.resize(n);
        return *this;
    }
    CStringT& Trim() { TrimRight(); return TrimLeft(); }
    CStringT& TrimLeft(T ch) { m_s.erase(0, m_s.find_first_not_of(ch)); return *this; }
    CStringT& TrimRight(T ch) {
        std::size_t p = m_s.find_last_not_of(ch);
        m_s.resize(p == StringType::npos ? 0 : p + 1);
        return *this;
    }
    CStringT& Trim(T ch) { TrimRight(ch); return TrimLeft(ch); }
    CStringT& TrimLeft(const T* set) {
        if (set) m_s.erase(0, m_s.find_first_not_of(set));
        return *this;
    }
    CStringT& TrimRight(const T* set) {
        if (!set) return *this;
        std::size_t p = m_s.find_last_not_of(set);
        m_s.resize(p == StringType::npos ? 0 : p + 1);
        return *this;
    }
    CStringT& Trim(const T* set) { TrimRight(set); return TrimLeft(set); }

    // --- formatting
    void Format(const T* format, ...) {
        va_list args;
        va_start(args, format);
        FormatV(format, args);
        va_end(args);
    }
    void FormatV(const T* format, va_list args) { m_s = Traits::FormatV(format ? format : EmptyText(), args); }
    void AppendFormat(const T* format, ...) {
        va_list args;
        va_start(args, format);
        m_s += Traits::FormatV(format ? format : EmptyText(), args);
        va_end(args);
    }

    // Defined in module/module.h: loads from the string table of the module that calls it.
    BOOL LoadString(UINT id);

private:
    static const T* EmptyText() { static const T e[1] = {T(0)}; return e; }
    std::size_t Start(int start) const { return start < 0 ? 0 : static_cast<std::size_t>(start); }
    static int Pos(std::size_t p) { return p == StringType::npos ? -1 : static_cast<int>(p); }
    int Clamp(int i) const { return i < 0 ? 0 : (i > GetLength() ? GetLength() : i); }
    static int Cmp(const T* a, const T* b, bool noCase) {
        for (;; ++a, ++b) {
            T ca = noCase ? Traits::Lower(*a) : *a;
            T cb = noCase ? Traits::Lower(*b) : *b;
            if (ca != cb) return ca < cb ? -1 : 1;
            if (ca == T(0)) return 0;
        }
    }

    StringType m_s;
};

typedef CStringT<wchar_t> CStringW;
typedef CStringT<char> CStringA;
typedef CStringW CString;
