// Property values of every type the store keeps, and their comparison (shared by the
// store tests and the cross-process tests).
#pragma once

#include <cstring>
#include <cwchar>
#include <vector>

#include "mapi/mapiguid.h"
#include "mapi/mapidefs.h"

namespace mapitest {

inline bool SameValue(const SPropValue& a, const SPropValue& b) {
    if (a.ulPropTag != b.ulPropTag) return false;
    ULONG t = PROP_TYPE(a.ulPropTag);
    const _PV &x = a.Value, &y = b.Value;
    auto mv = [&](size_t elem, const void* p, const void* q) {
        return x.MVi.cValues == y.MVi.cValues && std::memcmp(p, q, elem * x.MVi.cValues) == 0;
    };
    switch (t) {
        case PT_I2: return x.i == y.i;
        case PT_LONG: return x.l == y.l;
        case PT_R4: return std::memcmp(&x.flt, &y.flt, 4) == 0;
        case PT_DOUBLE: case PT_APPTIME: return std::memcmp(&x.dbl, &y.dbl, 8) == 0;
        case PT_CURRENCY: return x.cur.int64 == y.cur.int64;
        case PT_BOOLEAN: return x.b == y.b;
        case PT_I8: return x.li.QuadPart == y.li.QuadPart;
        case PT_SYSTIME: return x.ft.dwLowDateTime == y.ft.dwLowDateTime && x.ft.dwHighDateTime == y.ft.dwHighDateTime;
        case PT_STRING8: return std::strcmp(x.lpszA, y.lpszA) == 0;
        case PT_UNICODE: return std::wcscmp(x.lpszW, y.lpszW) == 0;
        case PT_BINARY: return x.bin.cb == y.bin.cb && std::memcmp(x.bin.lpb, y.bin.lpb, x.bin.cb) == 0;
        case PT_CLSID: return *x.lpguid == *y.lpguid;
        case PT_MV_LONG: return mv(4, x.MVl.lpl, y.MVl.lpl);
        case PT_MV_DOUBLE: return mv(8, x.MVdbl.lpdbl, y.MVdbl.lpdbl);
        case PT_MV_SYSTIME: return mv(8, x.MVft.lpft, y.MVft.lpft);
        case PT_MV_UNICODE:
            if (x.MVszW.cValues != y.MVszW.cValues) return false;
            for (ULONG i = 0; i < x.MVszW.cValues; ++i)
                if (std::wcscmp(x.MVszW.lppszW[i], y.MVszW.lppszW[i])) return false;
            return true;
        case PT_MV_STRING8:
            if (x.MVszA.cValues != y.MVszA.cValues) return false;
            for (ULONG i = 0; i < x.MVszA.cValues; ++i)
                if (std::strcmp(x.MVszA.lppszA[i], y.MVszA.lppszA[i])) return false;
            return true;
        case PT_MV_BINARY:
            if (x.MVbin.cValues != y.MVbin.cValues) return false;
            for (ULONG i = 0; i < x.MVbin.cValues; ++i)
                if (x.MVbin.lpbin[i].cb != y.MVbin.lpbin[i].cb ||
                    std::memcmp(x.MVbin.lpbin[i].lpb, y.MVbin.lpbin[i].lpb, x.MVbin.lpbin[i].cb))
                    return false;
            return true;
        default: return false;
    }
}

// One value of every type the store keeps (ids in the user range 0x6700..).
struct TypedValues {
    GUID guid = PS_PUBLIC_STRINGS;
    BYTE bin[5] = {0, 1, 0xFE, 0xFF, 0x80};
    LONG longs[3] = {-1, 0, 0x7FFFFFFF};
    double dbls[2] = {1.5, -2.25e100};
    FILETIME fts[2] = {{1, 2}, {0xFFFFFFFF, 0x01D00000}};
    wchar_t w1[8] = L"\u00e9t\u00e9";
    wchar_t w2[8] = L"";
    LPWSTR wides[2] = {w1, w2};
    char a1[8] = "abc";
    char a2[8] = "x\xc3\xa9";
    LPSTR narrows[2] = {a1, a2};
    SBinary bins[2] = {{5, bin}, {0, bin}};
    std::vector<SPropValue> values;

    TypedValues() {
        auto add = [&](ULONG type, auto fill) {
            SPropValue v{};
            v.ulPropTag = PROP_TAG(type, 0x6700 + values.size());
            fill(v.Value);
            values.push_back(v);
        };
        add(PT_I2, [](_PV& v) { v.i = -12345; });
        add(PT_LONG, [](_PV& v) { v.l = -7; });
        add(PT_R4, [](_PV& v) { v.flt = 3.25f; });
        add(PT_DOUBLE, [](_PV& v) { v.dbl = 1.0 / 3; });
        add(PT_CURRENCY, [](_PV& v) { v.cur.int64 = 123456789012LL; });
        add(PT_APPTIME, [](_PV& v) { v.at = 45000.75; });
        add(PT_BOOLEAN, [](_PV& v) { v.b = 1; });
        add(PT_I8, [](_PV& v) { v.li.QuadPart = -(1LL << 40); });
        add(PT_STRING8, [&](_PV& v) { v.lpszA = a2; });
        add(PT_UNICODE, [&](_PV& v) { v.lpszW = w1; });
        add(PT_SYSTIME, [](_PV& v) { v.ft = FILETIME{0x12345678, 0x01D9ABCD}; });
        add(PT_BINARY, [&](_PV& v) { v.bin = SBinary{5, bin}; });
        add(PT_CLSID, [&](_PV& v) { v.lpguid = &guid; });
        add(PT_MV_LONG, [&](_PV& v) { v.MVl = {3, longs}; });
        add(PT_MV_DOUBLE, [&](_PV& v) { v.MVdbl = {2, dbls}; });
        add(PT_MV_SYSTIME, [&](_PV& v) { v.MVft = {2, fts}; });
        add(PT_MV_UNICODE, [&](_PV& v) { v.MVszW = {2, wides}; });
        add(PT_MV_STRING8, [&](_PV& v) { v.MVszA = {2, narrows}; });
        add(PT_MV_BINARY, [&](_PV& v) { v.MVbin = {2, bins}; });
    }
};

}  // namespace mapitest
