// MAPI helper functions and status-code names.
#include <array>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "mapi/mapiutil.h"

HRESULT HrQueryAllRows(LPMAPITABLE lpTable, LPSPropTagArray lpPropTags, LPSRestriction lpRestriction,
                       LPSSortOrderSet lpSortOrderSet, LONG crowsMax, LPSRowSet* lppRows) {
    if (!lpTable || !lppRows || crowsMax < 0) return MAPI_E_INVALID_PARAMETER;
    *lppRows = nullptr;
    HRESULT hr;
    if (lpPropTags && FAILED(hr = lpTable->SetColumns(lpPropTags, TBL_BATCH))) return hr;
    if (lpRestriction && FAILED(hr = lpTable->Restrict(lpRestriction, TBL_BATCH))) return hr;
    if (lpSortOrderSet && FAILED(hr = lpTable->SortTable(lpSortOrderSet, TBL_BATCH))) return hr;
    if (FAILED(hr = lpTable->SeekRow(BOOKMARK_BEGINNING, 0, nullptr))) return hr;
    // Read in batches up to the end: a table can change between calls, so a row count read
    // first may no longer be the count of rows there are.
    constexpr LONG kBatch = 1000;
    std::vector<LPSRowSet> parts;
    ULONG total = 0;
    auto freeParts = [&] {
        for (LPSRowSet p : parts) FreeProws(p);
    };
    for (;;) {
        LPSRowSet part = nullptr;
        if (FAILED(hr = lpTable->QueryRows(kBatch, 0, &part))) {
            freeParts();
            return hr;
        }
        if (!part || part->cRows == 0) {
            MAPIFreeBuffer(part);
            break;
        }
        parts.push_back(part);
        total += part->cRows;
        if (crowsMax && total > static_cast<ULONG>(crowsMax)) {
            freeParts();
            return MAPI_E_TABLE_TOO_BIG;
        }
    }
    LPSRowSet all = nullptr;
    if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewSRowSet(total ? total : 1)), reinterpret_cast<LPVOID*>(&all)) != S_OK) {
        freeParts();
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    all->cRows = 0;
    for (LPSRowSet p : parts) {
        for (ULONG i = 0; i < p->cRows; ++i) all->aRow[all->cRows++] = p->aRow[i];  // the rows' values move over
        MAPIFreeBuffer(p);
    }
    *lppRows = all;
    return S_OK;
}

HRESULT HrGetOneProp(LPMAPIPROP lpMapiProp, ULONG ulPropTag, LPSPropValue* lppProp) {
    if (!lpMapiProp || !lppProp) return MAPI_E_INVALID_PARAMETER;
    *lppProp = nullptr;
    SizedSPropTagArray(1, tags) = {1, {ulPropTag}};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    HRESULT hr = lpMapiProp->GetProps(LPSPropTagArrayOf(tags), MAPI_UNICODE, &count, &values);
    if (FAILED(hr)) return hr;
    if (!values || count != 1 || PROP_TYPE(values->ulPropTag) == PT_ERROR) {
        hr = values && count == 1 ? values->Value.err : MAPI_E_NOT_FOUND;
        MAPIFreeBuffer(values);
        return FAILED(hr) ? hr : MAPI_E_NOT_FOUND;
    }
    *lppProp = values;
    return S_OK;
}

HRESULT HrSetOneProp(LPMAPIPROP lpMapiProp, LPSPropValue lpProp) {
    if (!lpMapiProp || !lpProp) return MAPI_E_INVALID_PARAMETER;
    LPSPropProblemArray problems = nullptr;
    HRESULT hr = lpMapiProp->SetProps(1, lpProp, &problems);
    if (SUCCEEDED(hr) && problems && problems->cProblem) hr = problems->aProblem[0].scode;
    MAPIFreeBuffer(problems);
    return hr;
}

void FreeProws(LPSRowSet lpRows) {
    if (!lpRows) return;
    for (ULONG i = 0; i < lpRows->cRows; ++i) MAPIFreeBuffer(lpRows->aRow[i].lpProps);
    MAPIFreeBuffer(lpRows);
}

void FreePadrlist(LPADRLIST lpAdrList) {
    if (!lpAdrList) return;
    for (ULONG i = 0; i < lpAdrList->cEntries; ++i) MAPIFreeBuffer(lpAdrList->aEntries[i].rgPropVals);
    MAPIFreeBuffer(lpAdrList);
}

void HexFromBin(LPBYTE pb, int cb, LPTSTR sz) {
    if (!sz) return;
    static const wchar_t digits[] = L"0123456789ABCDEF";
    int n = pb && cb > 0 ? cb : 0;
    for (int i = 0; i < n; ++i) {
        sz[2 * i] = digits[pb[i] >> 4];
        sz[2 * i + 1] = digits[pb[i] & 0xF];
    }
    sz[2 * n] = 0;
}

namespace {
// The digit's value, -1 for a character that is none (by table: entry ids are read this way
// for every item of a run).
int HexValue(wchar_t c) {
    static constexpr std::array<signed char, 128> kValues = [] {
        std::array<signed char, 128> values{};
        values.fill(-1);
        for (int d = 0; d < 10; ++d) values[L'0' + d] = static_cast<signed char>(d);
        for (int d = 0; d < 6; ++d) {
            values[L'A' + d] = static_cast<signed char>(10 + d);
            values[L'a' + d] = static_cast<signed char>(10 + d);
        }
        return values;
    }();
    return static_cast<std::uint32_t>(c) < kValues.size() ? kValues[static_cast<std::size_t>(c)] : -1;
}
}  // namespace

BOOL FBinFromHex(LPTSTR sz, LPBYTE pb) {
    if (!sz || !pb) return FALSE;
    size_t len = std::wcslen(sz);
    if (len % 2) return FALSE;
    for (size_t i = 0; i < len; i += 2) {
        int hi = HexValue(sz[i]), lo = HexValue(sz[i + 1]);
        if (hi < 0 || lo < 0) return FALSE;
        pb[i / 2] = static_cast<BYTE>(hi << 4 | lo);
    }
    return TRUE;
}

SCODE ScBinFromHexBounded(LPTSTR sz, LPBYTE pb, ULONG cb) {
    if (!sz || (!pb && cb)) return MAPI_E_INVALID_PARAMETER;
    size_t len = std::wcslen(sz);
    // A lone last digit is an error only where its byte would still fit.
    if (len / 2 > cb || (len % 2 && len / 2 < cb)) return MAPI_E_INVALID_PARAMETER;
    for (size_t i = 0; i < len; ++i)
        if (HexValue(sz[i]) < 0) return MAPI_E_INVALID_PARAMETER;
    for (size_t i = 0; i + 1 < len; i += 2) pb[i / 2] = static_cast<BYTE>(HexValue(sz[i]) << 4 | HexValue(sz[i + 1]));
    return S_OK;
}

LPSPropValue PpropFindProp(LPSPropValue lpPropArray, ULONG cValues, ULONG ulPropTag) {
    if (!lpPropArray) return nullptr;
    bool anyType = PROP_TYPE(ulPropTag) == PT_UNSPECIFIED;
    for (ULONG i = 0; i < cValues; ++i) {
        ULONG t = lpPropArray[i].ulPropTag;
        if (anyType ? PROP_ID(t) == PROP_ID(ulPropTag) : t == ulPropTag) return &lpPropArray[i];
    }
    return nullptr;
}

const char* orv::mapi::StatusCodeName(HRESULT code) {
#define ORV_CODE(name) \
    case name: return #name;
    switch (code) {
        ORV_CODE(MAPI_W_NO_SERVICE) ORV_CODE(MAPI_W_ERRORS_RETURNED) ORV_CODE(MAPI_W_POSITION_CHANGED)
        ORV_CODE(MAPI_W_APPROX_COUNT) ORV_CODE(MAPI_W_CANCEL_MESSAGE) ORV_CODE(MAPI_W_PARTIAL_COMPLETION)
        ORV_CODE(MAPI_E_INTERFACE_NOT_SUPPORTED) ORV_CODE(MAPI_E_CALL_FAILED) ORV_CODE(MAPI_E_NO_SUPPORT)
        ORV_CODE(MAPI_E_BAD_CHARWIDTH) ORV_CODE(MAPI_E_STRING_TOO_LONG) ORV_CODE(MAPI_E_UNKNOWN_FLAGS)
        ORV_CODE(MAPI_E_INVALID_ENTRYID) ORV_CODE(MAPI_E_INVALID_OBJECT) ORV_CODE(MAPI_E_OBJECT_CHANGED)
        ORV_CODE(MAPI_E_OBJECT_DELETED) ORV_CODE(MAPI_E_BUSY) ORV_CODE(MAPI_E_NOT_ENOUGH_DISK)
        ORV_CODE(MAPI_E_NOT_ENOUGH_RESOURCES) ORV_CODE(MAPI_E_NOT_FOUND) ORV_CODE(MAPI_E_VERSION)
        ORV_CODE(MAPI_E_LOGON_FAILED) ORV_CODE(MAPI_E_SESSION_LIMIT) ORV_CODE(MAPI_E_USER_CANCEL)
        ORV_CODE(MAPI_E_UNABLE_TO_ABORT) ORV_CODE(MAPI_E_NETWORK_ERROR) ORV_CODE(MAPI_E_DISK_ERROR)
        ORV_CODE(MAPI_E_TOO_COMPLEX) ORV_CODE(MAPI_E_BAD_COLUMN) ORV_CODE(MAPI_E_EXTENDED_ERROR)
        ORV_CODE(MAPI_E_COMPUTED) ORV_CODE(MAPI_E_CORRUPT_DATA) ORV_CODE(MAPI_E_UNCONFIGURED)
        ORV_CODE(MAPI_E_FAILONEPROVIDER) ORV_CODE(MAPI_E_UNKNOWN_CPID) ORV_CODE(MAPI_E_UNKNOWN_LCID)
        ORV_CODE(MAPI_E_PASSWORD_CHANGE_REQUIRED) ORV_CODE(MAPI_E_PASSWORD_EXPIRED)
        ORV_CODE(MAPI_E_INVALID_WORKSTATION_ACCOUNT) ORV_CODE(MAPI_E_INVALID_ACCESS_TIME)
        ORV_CODE(MAPI_E_ACCOUNT_DISABLED) ORV_CODE(MAPI_E_END_OF_SESSION) ORV_CODE(MAPI_E_UNKNOWN_ENTRYID)
        ORV_CODE(MAPI_E_MISSING_REQUIRED_COLUMN) ORV_CODE(MAPI_E_BAD_VALUE) ORV_CODE(MAPI_E_INVALID_TYPE)
        ORV_CODE(MAPI_E_TYPE_NO_SUPPORT) ORV_CODE(MAPI_E_UNEXPECTED_TYPE) ORV_CODE(MAPI_E_TOO_BIG)
        ORV_CODE(MAPI_E_DECLINE_COPY) ORV_CODE(MAPI_E_UNEXPECTED_ID) ORV_CODE(MAPI_E_UNABLE_TO_COMPLETE)
        ORV_CODE(MAPI_E_TIMEOUT) ORV_CODE(MAPI_E_TABLE_EMPTY) ORV_CODE(MAPI_E_TABLE_TOO_BIG)
        ORV_CODE(MAPI_E_INVALID_BOOKMARK) ORV_CODE(MAPI_E_WAIT) ORV_CODE(MAPI_E_CANCEL) ORV_CODE(MAPI_E_NOT_ME)
        ORV_CODE(MAPI_E_STORE_FULL) ORV_CODE(MAPI_E_CORRUPT_STORE) ORV_CODE(MAPI_E_NO_SUPPRESS)
        ORV_CODE(MAPI_E_COLLISION) ORV_CODE(MAPI_E_NOT_INITIALIZED) ORV_CODE(MAPI_E_NON_STANDARD)
        ORV_CODE(MAPI_E_NO_RECIPIENTS) ORV_CODE(MAPI_E_SUBMITTED) ORV_CODE(MAPI_E_HAS_FOLDERS)
        ORV_CODE(MAPI_E_HAS_MESSAGES) ORV_CODE(MAPI_E_FOLDER_CYCLE) ORV_CODE(MAPI_E_AMBIGUOUS_RECIP)
        ORV_CODE(MAPI_E_NO_ACCESS) ORV_CODE(MAPI_E_NOT_ENOUGH_MEMORY) ORV_CODE(MAPI_E_INVALID_PARAMETER)
        default: return nullptr;
    }
#undef ORV_CODE
}
