// CString: the window framework's string class, with value semantics.
//
// CString holds wide text (wchar_t), CStringA narrow text (UTF-8, the thread code page of
// this platform). Both are CStringT<> over a std::basic_string, so a string may hold
// embedded NUL characters (GetLength counts them, copies and concatenation keep them); the
// const-pointer conversion gives the text up to the first NUL as C functions see it.
// Constructing or assigning one kind from the other converts wide <-> UTF-8 exactly
// (base/textconv.h).
//
// Contract of the operations (as the window framework defines them):
// - Positions are zero-based; out-of-range positions are clamped, never an error
//   (Mid(5) of a 3-character string is empty, Left(-1) is empty, Insert past the end
//   appends). GetAt/SetAt outside the string throw std::out_of_range.
// - Find/ReverseFind/FindOneOf return -1 when nothing is found; Find with a start past the
//   end finds nothing.
// - Compare/CompareNoCase return <0, 0, >0 and compare up to the first NUL like wcscmp;
//   CompareNoCase compares the lower-case forms (towlower of the current C locale, which,
//   as on Windows, folds only A-Z in the "C" locale). MakeUpper/MakeLower use the same
//   locale rules; for CStringA they fold A-Z only (UTF-8 bytes are left alone).
//   operator== compares the whole content, embedded NULs included.
// - Replace returns the number of replacements (0 when old and new characters are equal);
//   Remove and Delete, Insert return as the framework does (count removed / new length).
// - Tokenize(set, start) returns the next token after `start`, skipping leading delimiters,
//   and moves `start` past the delimiter that ends it; when no token is left it returns an
//   empty string and sets `start` to -1. An empty set gives the rest of the string as one
//   token.
// - Trim/TrimLeft/TrimRight without argument remove white space (iswspace); with a
//   character or a set they remove those characters.
// - Format/FormatV/AppendFormat follow the printf rules of the Windows C runtime for the
//   string's own character type: for CString "%s" takes a wide string and "%S" a narrow
//   one; for CStringA the other way round. "%hs"/"%ls"/"%ws" (and "%hc"/"%lc"/"%wc") name
//   the width explicitly. "%ld"/"%lu"/"%lx" take 32-bit values (Windows long);
//   "%I64d", "%lld", "%I64u", "%llu", "%I64x" take 64-bit values; "%I" and "%z" size_t/
//   pointer-sized values; "%I32" 32-bit. Flags "-", "+", " ", "#", "0", width and precision
//   (also "*") as in C; "0" pads strings and characters with zeros, as Windows does. "%p"
//   prints 16 upper-case hexadecimal digits. Infinities and NaNs print as Windows prints
//   them ("inf", "-inf", "nan", "-nan(ind)", "nan(snan)"; upper case for %E %F %G).
//   A null string argument prints "(null)". "%n" is refused (its argument is skipped and
//   nothing is written). An unknown conversion, or a width/precision above 2^24, is copied
//   to the output as it stands. The precision of a string counts output characters (for
//   CStringA, bytes, never cutting a character converted from wide text).
//   Format and AppendFormat take CString, CStringA and std::basic_string arguments as
//   their text pointers, so passing a string object for "%s" is safe; other class
//   objects are refused at compile time.
// - GetBuffer(n) gives a writable buffer of at least n characters plus a terminator;
//   ReleaseBuffer(-1) sets the length to the first NUL, ReleaseBuffer(n) to n.
// - AllocSysString() gives a new BSTR (com/bstr.h) with every character of the string,
//   embedded NULs included (CStringA converts from UTF-8); SetSysString(&bstr) replaces an
//   existing BSTR the same way and returns it. Both throw CMemoryException when out of memory.
// - LoadString(id) loads the string of that id from the calling module's string table;
//   it is defined in module/module.h (included at the end of this header) and compiled
//   into each module. It returns FALSE and leaves the string unchanged when the id has no
//   text.
#pragma once

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/textconv.h"
#include "base/wintypes.h"

template <typename T>
class CStringT;

// From the automation layer (com/bstr.h); BSTR is wchar_t* there.
ORV_PLATFORM_API wchar_t* SysAllocStringLen(const wchar_t* strIn, UINT ui);
ORV_PLATFORM_API INT SysReAllocStringLen(wchar_t** pbstr, const wchar_t* psz, UINT len);
[[noreturn]] ORV_PLATFORM_API void AfxThrowMemoryException();

namespace orv {
// printf-style formatting with the Windows C runtime rules described above.
ORV_PLATFORM_API std::wstring FormatWideV(const wchar_t* format, va_list args);
ORV_PLATFORM_API std::string FormatNarrowV(const char* format, va_list args);
ORV_PLATFORM_API std::wstring FormatWide(const wchar_t* format, ...);
ORV_PLATFORM_API std::string FormatNarrow(const char* format, ...);

template <typename T> struct CharTraitsOf;
template <> struct CharTraitsOf<wchar_t> {
    using Other = char;
    static std::wstring FromOther(std::string_view s) { return Utf8ToWide(s); }
    static const std::wstring& ToWide(const std::wstring& s) { return s; }
    static std::size_t Len(const wchar_t* s) { return std::wcslen(s); }
    static wchar_t Lower(wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); }
    static wchar_t Upper(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }
    static bool Space(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }
    static std::wstring FormatV(const wchar_t* f, va_list a) { return FormatWideV(f, a); }
    template <typename... A>
    static std::wstring FormatC(const wchar_t* f, A... a) { return FormatWide(f, a...); }
};
template <> struct CharTraitsOf<char> {
    using Other = wchar_t;
    static std::string FromOther(std::wstring_view s) { return WideToUtf8(s); }
    static std::wstring ToWide(const std::string& s) { return Utf8ToWide(s); }
    static std::size_t Len(const char* s) { return std::strlen(s); }
    static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
    static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
    static bool Space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static std::string FormatV(const char* f, va_list a) { return FormatNarrowV(f, a); }
    template <typename... A>
    static std::string FormatC(const char* f, A... a) { return FormatNarrow(f, a...); }
};

// Arguments of Format/AppendFormat: string objects (and classes derived from them) are
// passed as their text pointers, everything else as it is (and must be something C
// varargs can carry).
template <typename X>
decltype(auto) FormatArg(const X& x) {
    if constexpr (std::is_base_of_v<CStringT<wchar_t>, X>) {
        return static_cast<const wchar_t*>(x.GetString());
    } else if constexpr (std::is_base_of_v<CStringT<char>, X>) {
        return static_cast<const char*>(x.GetString());
    } else if constexpr (std::is_base_of_v<std::wstring, X>) {
        return x.c_str();
    } else if constexpr (std::is_base_of_v<std::string, X>) {
        return x.c_str();
    } else {
        static_assert(std::is_trivially_copyable_v<X> || std::is_array_v<X>,
                      "Format: pass text as a pointer or a string object, not as another class object");
        return (x);
    }
}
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
    // Next token after position start (see the contract above).
    CStringT Tokenize(const T* set, int& start) const {
        if (start < 0 || start >= GetLength()) { start = -1; return CStringT(); }
        const T* delims = set ? set : EmptyText();
        std::size_t b = m_s.find_first_not_of(delims, static_cast<std::size_t>(start));
        if (b == StringType::npos) { start = -1; return CStringT(); }
        std::size_t e = m_s.find_first_of(delims, b);
        if (e == StringType::npos) e = m_s.size();
        start = static_cast<int>(e + 1);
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
        if (oldCh == newCh) return 0;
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
    template <typename... A>
    void Format(const T* format, const A&... args) {
        m_s = Traits::FormatC(format ? format : EmptyText(), orv::FormatArg(args)...);
    }
    void FormatV(const T* format, va_list args) { m_s = Traits::FormatV(format ? format : EmptyText(), args); }
    template <typename... A>
    void AppendFormat(const T* format, const A&... args) {
        m_s += Traits::FormatC(format ? format : EmptyText(), orv::FormatArg(args)...);
    }
    void AppendFormatV(const T* format, va_list args) { m_s += Traits::FormatV(format ? format : EmptyText(), args); }

    // --- automation strings
    wchar_t* AllocSysString() const {
        const auto& wide = Traits::ToWide(m_s);
        wchar_t* b = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        if (!b) AfxThrowMemoryException();
        return b;
    }
    wchar_t* SetSysString(wchar_t** bstr) const {
        const auto& wide = Traits::ToWide(m_s);
        if (!SysReAllocStringLen(bstr, wide.data(), static_cast<UINT>(wide.size()))) AfxThrowMemoryException();
        return *bstr;
    }

    // Defined in module/module.h: load from the string table of the module that calls it,
    // or of the given module.
    __attribute__((visibility("hidden"))) BOOL LoadString(UINT id);
    __attribute__((visibility("hidden"))) BOOL LoadString(HINSTANCE instance, UINT id);

    // Kept for the framework's buffer protocol; the storage never moves behind a caller.
    T* LockBuffer() { return m_s.data(); }
    void UnlockBuffer() {}
    void FreeExtra() { m_s.shrink_to_fit(); }
    int GetAllocLength() const { return static_cast<int>(m_s.capacity()); }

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

template <typename T>
struct std::hash<CStringT<T>> {
    std::size_t operator()(const CStringT<T>& s) const noexcept { return std::hash<std::basic_string<T>>()(s.str()); }
};

typedef CStringT<wchar_t> CStringW;
typedef CStringT<char> CStringA;
typedef CStringW CString;

// LoadString is compiled into each module from module/module.h (the per-module part), so
// that every user of CString can call it; the shared platform library must not.
#include "module/module.h"
