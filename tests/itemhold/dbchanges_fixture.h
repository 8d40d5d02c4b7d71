// What the tests of the change loads and the per-item deletes share: a sink that answers the
// check-list question (ShowCheckItDlg) as scripted and keeps what it was asked, the settings
// array of SetSettings, and the texts of the recorded events.
#pragma once

#include <string>
#include <vector>

#include "framework/core/utilities.h"
#include "itemhold/itemholdobj.h"
#include "itemhold_sink.h"

namespace orvtest {

class CheckItSink : public RecordingSink {
public:
    STDMETHOD(Invoke)(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* info, UINT* argError) override {
        const bool question = id == DISPID_EVENT_SHOWCHECKITDLG && params && params->cArgs == 4;
        if (question) {
            CStringArray lines;
            const VARIANT* names = params->rgvarg[3].pvarVal;
            if (names) VariantToStringArray(names, lines);
            std::vector<std::wstring> asked;
            for (INT_PTR i = 0; i < lines.GetSize(); ++i) asked.emplace_back(lines[i].GetString());
            questions.push_back(asked);
            titles.emplace_back(*params->rgvarg[2].pbstrVal ? *params->rgvarg[2].pbstrVal : L"");
        }
        const HRESULT hr = RecordingSink::Invoke(id, iid, lcid, flags, params, result, info, argError);
        if (question) {
            *params->rgvarg[1].pboolVal = checkYes ? VARIANT_TRUE : VARIANT_FALSE;
            CStringArray positions;
            for (const auto& p : checkPositions) positions.Add(p.c_str());
            StringArrayToVariant(positions, params->rgvarg[0].pvarVal);
        }
        return hr;
    }

    // The texts of the SetMessage events of a status (1 warning, 2 error, -1 information).
    std::vector<std::wstring> Messages(LONG status) const {
        std::vector<std::wstring> texts;
        for (const auto& call : calls)
            if (call.id == DISPID_EVENT_SETMESSAGE && call.args.size() == 2 && call.args[0].number == status)
                texts.push_back(call.args[1].text);
        return texts;
    }
    std::vector<std::wstring> Statuses() const {
        std::vector<std::wstring> texts;
        for (const auto& call : calls)
            if (call.id == DISPID_EVENT_SETSTATUSMESSAGE && !call.args.empty()) texts.push_back(call.args[0].text);
        return texts;
    }

    bool checkYes = true;
    std::vector<std::wstring> checkPositions;
    std::vector<std::vector<std::wstring>> questions;
    std::vector<std::wstring> titles;
};

// The settings of SetSettings with the given positions on ("1") and the others "0".
inline HRESULT ApplySettings(itemhold::CItemhold& object, std::initializer_list<int> on) {
    CStringArray settings;
    for (int i = 0; i < itemhold::kSettingsCount; ++i) settings.Add(i == itemhold::kSettingsTimeoutPosition ? L"30" : L"0");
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
