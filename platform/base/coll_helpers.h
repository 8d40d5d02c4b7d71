// Helpers shared by the collection templates (CArray, CList, CMap): POSITION, the hash of a
// map key, key comparison and the archive form of elements.
//
// HashKey (the window framework's hash functions):
//   integral and enumeration keys up to 32 bits: the "minimal standard" generator step of
//     the key taken as a signed 32-bit number: for k = q*127773 + r it is 16807*r - 2836*q,
//     plus 2147483647 when negative. For 0 <= k < 127773 (every 16-bit key) that is 16807*k;
//   64-bit keys: the hash of the low 32 bits xor the hash of the high 32 bits;
//   pointer keys: the hash of the address as a 64-bit key;
//   text keys: h = 0; for each character c: h = h*33 + c (h = (h<<5) + h + c, 32-bit
//     unsigned arithmetic). Wide text is hashed over its UTF-16 code units (a character
//     outside the BMP as its two surrogates), narrow text over its bytes taken as signed
//     chars, so the buckets equal the original platform's.
// The bucket of a key is HashKey(key) % hash table size.
//
// SerializeElements(ar, elements, n) writes or reads n elements: numbers with the archive's
// operators, CString / CStringA in the archive text form, CObject-derived values through
// their Serialize, CObject pointers as objects (WriteObject / ReadObject), other trivially
// copyable types as their raw bytes; other pointers and any other type throw
// CNotSupportedException.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "base/archive.h"
#include "base/cstring.h"
#include "base/exceptions.h"
#include "base/object.h"
#include "base/wintypes.h"

struct __POSITION {};
typedef __POSITION* POSITION;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<INT_PTR>(-1)))

namespace orv {

inline UINT HashKey32(std::int32_t key) {
    const std::int32_t q = key / 127773;
    const std::int32_t r = key % 127773;
    std::int64_t h = 16807LL * r - 2836LL * q;
    if (h < 0) h += 2147483647LL;
    return static_cast<UINT>(h);
}

inline UINT HashKey64(std::uint64_t key) {
    return HashKey32(static_cast<std::int32_t>(static_cast<std::uint32_t>(key & 0xFFFFFFFFu))) ^
           HashKey32(static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 32)));
}

inline UINT HashText(std::wstring_view text) {
    UINT h = 0;
    for (wchar_t ch : text) {
        const std::uint32_t c = static_cast<std::uint32_t>(ch);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            const std::uint32_t v = c - 0x10000;
            h = (h << 5) + h + (0xD800u + (v >> 10));
            h = (h << 5) + h + (0xDC00u + (v & 0x3FF));
        } else {
            h = (h << 5) + h + c;
        }
    }
    return h;
}

inline UINT HashText(std::string_view text) {
    UINT h = 0;
    for (char ch : text) h = (h << 5) + h + static_cast<UINT>(static_cast<int>(static_cast<signed char>(ch)));
    return h;
}

}  // namespace orv

template <typename ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
    using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
    if constexpr (std::is_same_v<K, CStringW> || std::is_convertible_v<K, const wchar_t*>) {
        if constexpr (std::is_same_v<K, CStringW>) return orv::HashText(std::wstring_view(key.str()));
        else return orv::HashText(std::wstring_view(static_cast<const wchar_t*>(key) ? static_cast<const wchar_t*>(key) : L""));
    } else if constexpr (std::is_same_v<K, CStringA> || std::is_convertible_v<K, const char*>) {
        if constexpr (std::is_same_v<K, CStringA>) return orv::HashText(std::string_view(key.str()));
        else return orv::HashText(std::string_view(static_cast<const char*>(key) ? static_cast<const char*>(key) : ""));
    } else if constexpr (std::is_pointer_v<K>) {
        return orv::HashKey64(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)));
    } else if constexpr (std::is_enum_v<K>) {
        return HashKey(static_cast<std::underlying_type_t<K>>(key));
    } else if constexpr (std::is_integral_v<K> && sizeof(K) <= 4) {
        return orv::HashKey32(static_cast<std::int32_t>(key));
    } else if constexpr (std::is_integral_v<K>) {
        return orv::HashKey64(static_cast<std::uint64_t>(key));
    } else {
        static_assert(sizeof(K) == 0, "no HashKey for this key type; declare an overload");
        return 0;
    }
}

template <typename TYPE, typename ARG_TYPE>
inline BOOL CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2) {
    if constexpr (std::is_same_v<TYPE, CStringW> && std::is_convertible_v<ARG_TYPE, const wchar_t*> &&
                  !std::is_same_v<ARG_TYPE, CStringW>) {
        const wchar_t* s = *pElement2;
        return pElement1->str() == std::wstring_view(s ? s : L"");
    } else {
        return *pElement1 == *pElement2;
    }
}

template <typename TYPE>
void SerializeElements(CArchive& ar, TYPE* pElements, INT_PTR nCount) {
    if (nCount <= 0) return;
    if constexpr (std::is_arithmetic_v<TYPE> || std::is_same_v<TYPE, CStringW> || std::is_same_v<TYPE, CStringA>) {
        for (INT_PTR i = 0; i < nCount; ++i) {
            if (ar.IsStoring()) ar << pElements[i];
            else ar >> pElements[i];
        }
    } else if constexpr (std::is_base_of_v<CObject, TYPE>) {
        for (INT_PTR i = 0; i < nCount; ++i) pElements[i].Serialize(ar);
    } else if constexpr (std::is_pointer_v<TYPE> && std::is_base_of_v<CObject, std::remove_pointer_t<TYPE>>) {
        for (INT_PTR i = 0; i < nCount; ++i) {
            if (ar.IsStoring()) {
                ar.WriteObject(pElements[i]);
            } else {
                CObject* p = ar.ReadObject(nullptr);
                if (p != nullptr && !dynamic_cast<TYPE>(p)) AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
                pElements[i] = static_cast<TYPE>(p);
            }
        }
    } else if constexpr (std::is_pointer_v<TYPE>) {
        AfxThrowNotSupportedException();  // a plain pointer has no archive form
    } else if constexpr (std::is_trivially_copyable_v<TYPE>) {
        for (INT_PTR i = 0; i < nCount; ++i) {
            if (ar.IsStoring()) {
                ar.Write(&pElements[i], sizeof(TYPE));
            } else if (ar.Read(&pElements[i], sizeof(TYPE)) != sizeof(TYPE)) {
                AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
            }
        }
    } else {
        AfxThrowNotSupportedException();
    }
}
