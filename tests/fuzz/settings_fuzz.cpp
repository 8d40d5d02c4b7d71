// The texts the Itemhold object takes from outside for its settings: a folder link's
// "ConflictResolution" list, and the positions of SetSettings as an array of texts (its element
// type, lower bound and entries taken from the input). Nothing may crash or leak; a conflict
// entry the list does not reach is 0; an array of texts is always taken (S_OK), another array
// refused with E_INVALIDARG; a flag is only on when its entry is there and holds a "1"; the
// query time-out is the one given (a negative one reads as 30).
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "com/safearray.h"
#include "com/variant.h"
#include "fuzz_support.h"
#include "itemhold/itemholdapp.h"
#include "itemhold/itemholdobj.h"
#include "ui/msgbox.h"

namespace {

using itemhold::CItemhold;

itemhold::CItemholdApp* g_app = nullptr;
CComObject<CItemhold>* g_object = nullptr;

const itemhold::ItemholdOption kFlags[] = {
    itemhold::kOptNoPrivate,          itemhold::kOptNoOutlookUpdate,         itemhold::kOptNoDbUpdate,
    itemhold::kOptDelOutlookItem,     itemhold::kOptDelDbRecord,             itemhold::kOptBlockDeleteConfirm,
    itemhold::kOptBlockDbDeleteConfirm, itemhold::kOptDeleteAllBeforeLoadAll, itemhold::kOptDeleteAllBeforeStoreAll,
    itemhold::kOptUpdateOnly,
};

void CheckConflictResolution(const std::wstring& text) {
    int values[3] = {-7, -7, -7};
    itemhold::ParseConflictResolution(CString(text.c_str()), values);
    std::size_t commas = 0;
    for (wchar_t c : text) commas += c == L',' ? 1 : 0;
    for (std::size_t entry = 0; entry < 3; ++entry)
        if (entry > commas && values[entry] != 0) std::abort();
}

// The entries as a one-dimensional array: BSTR elements, or VARIANTs holding them (which the
// object refuses).
SAFEARRAY* MakeArray(const std::vector<std::wstring>& entries, bool variants, LONG lowerBound) {
    SAFEARRAY* array = SafeArrayCreateVector(variants ? VT_VARIANT : VT_BSTR, lowerBound, ULONG(entries.size()));
    if (!array) std::abort();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        LONG index = lowerBound + static_cast<LONG>(i);
        BSTR text = SysAllocStringLen(entries[i].data(), static_cast<UINT>(entries[i].size()));
        if (variants) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_BSTR;
            v.bstrVal = text;
            if (FAILED(SafeArrayPutElement(array, &index, &v))) std::abort();
            VariantClear(&v);
        } else {
            if (FAILED(SafeArrayPutElement(array, &index, text))) std::abort();
            SysFreeString(text);
        }
    }
    return array;
}

void CheckSettings(const std::vector<std::wstring>& entries, bool variants, LONG lowerBound) {
    VARIANT settings;
    VariantInit(&settings);
    settings.vt = VT_ARRAY | (variants ? VT_VARIANT : VT_BSTR);
    settings.parray = MakeArray(entries, variants, lowerBound);
    int timeoutBefore = -1;
    g_object->GetConnection().GetTimeout(&timeoutBefore);
    const HRESULT hr = g_object->SetSettings(&settings);
    VariantClear(&settings);
    if (variants) {
        if (hr != E_INVALIDARG && hr != S_OK) std::abort();
        return;
    }
    if (hr != S_OK) std::abort();
    for (itemhold::ItemholdOption flag : kFlags) {
        if (!g_object->GetOption(flag)) continue;
        if (static_cast<std::size_t>(flag) >= entries.size()) std::abort();
        if (entries[flag].find(L'1') == std::wstring::npos) std::abort();
    }
    int timeout = -1;
    g_object->GetConnection().GetTimeout(&timeout);
    if (timeout < 0) std::abort();
    if (entries.size() <= static_cast<std::size_t>(itemhold::kSettingsTimeoutPosition)) {
        if (timeout != timeoutBefore) std::abort();
    } else {
        // Kept as given however long (up to INT_MAX); a negative count reads as 30.
        const long seconds = std::wcstol(entries[itemhold::kSettingsTimeoutPosition].c_str(), nullptr, 10);
        const long expected = seconds < 0 ? 30 : std::min<long>(seconds, INT_MAX);
        if (timeout != expected) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    orv::MessageBoxSink::SetEcho(false);
    g_app = new itemhold::CItemholdApp();
    g_app->InitInstance();
    if (FAILED(CComObject<CItemhold>::CreateInstance(&g_object))) std::abort();
    g_object->AddRef();
    g_object->SetMessageLevel(5);  // errors are counted, nothing is raised
    return 0;
}

// Input: a flags byte (bit 0: VARIANT elements, bits 1-2: lower bound 0..3), the conflict list
// up to a NUL, then the settings entries separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048) return 0;
    orvfuzz::Input in{data, size};
    const uint8_t flags = in.Byte();
    CheckConflictResolution(orv::Utf8ToWide(in.Part()));
    std::vector<std::wstring> entries;
    while (!in.Empty() && entries.size() < 40) entries.push_back(orv::Utf8ToWide(in.Part()));
    CheckSettings(entries, (flags & 1) != 0, (flags >> 1) & 3);
    return 0;
}
