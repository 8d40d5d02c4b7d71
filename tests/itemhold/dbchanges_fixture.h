// The settings array of SetSettings for a test, and the texts of an array VARIANT the object
// handed back.
#pragma once

#include <string>
#include <vector>

#include "framework/core/utilities.h"
#include "itemhold/itemholdobj.h"

namespace orvtest {

// The settings of SetSettings with the given positions on ("1"), the timeout's position the
// timeout and the others "0".
inline HRESULT ApplySettings(itemhold::CItemhold& object, std::initializer_list<int> on,
                             const wchar_t* timeout = L"30") {
    CStringArray settings;
    for (int i = 0; i < itemhold::kSettingsCount; ++i)
        settings.Add(i == itemhold::kSettingsTimeoutPosition ? timeout : L"0");
    for (int position : on) settings[position] = L"1";
    VARIANT v;
    VariantInit(&v);
    StringArrayToVariant(settings, &v);
    const HRESULT hr = object.SetSettings(&v);
    VariantClear(&v);
    return hr;
}

// The texts of a VARIANT holding an array of texts; "<not an array>" for anything else.
inline std::vector<std::wstring> TextsOf(const VARIANT& v) {
    if (v.vt != (VT_ARRAY | VT_BSTR)) return {L"<not an array>"};
    CStringArray texts;
    VariantToStringArray(&v, texts);
    std::vector<std::wstring> out;
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) out.emplace_back(texts[i].GetString());
    return out;
}

}  // namespace orvtest
