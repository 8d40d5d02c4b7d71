// Attachment properties as the attachment tests set and read them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mapi/mapialloc.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"

namespace attachtest {

using Bytes = std::vector<BYTE>;

inline Bytes B(const char* text) { return Bytes(text, text + std::strlen(text)); }

inline void SetText(IMAPIProp* object, ULONG tag, const wchar_t* text) {
    SPropValue v{};
    v.ulPropTag = tag;
    v.Value.lpszW = const_cast<LPWSTR>(text);
    ASSERT_EQ(S_OK, HrSetOneProp(object, &v));
}

inline void SetLong(IMAPIProp* object, ULONG tag, LONG value) {
    SPropValue v{};
    v.ulPropTag = tag;
    v.Value.l = value;
    ASSERT_EQ(S_OK, HrSetOneProp(object, &v));
}

inline void SetBinary(IMAPIProp* object, const Bytes& bytes, ULONG tag = PR_ATTACH_DATA_BIN) {
    SPropValue v{};
    v.ulPropTag = tag;
    v.Value.bin.cb = static_cast<ULONG>(bytes.size());
    v.Value.bin.lpb = const_cast<LPBYTE>(bytes.data());
    ASSERT_EQ(S_OK, HrSetOneProp(object, &v));
}

// The binary data as text, "<none>" when there is none.
inline std::string BinaryText(IMAPIProp* object, ULONG tag = PR_ATTACH_DATA_BIN) {
    LPSPropValue v = nullptr;
    if (FAILED(HrGetOneProp(object, tag, &v))) return "<none>";
    std::string s(reinterpret_cast<const char*>(v->Value.bin.lpb), v->Value.bin.cb);
    MAPIFreeBuffer(v);
    return s;
}

}  // namespace attachtest
