// A recording event sink of the Itemhold object: every Invoke is kept with its DISPID, LCID,
// flags and the arguments as they arrived (their types, and the values behind references);
// the answer is scripted per call, and by-reference answers are written back as asked (the
// yes/no question's answer, the check list's answer and chosen positions).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/comcp.h"
#include "com/errorinfo.h"
#include "com/variant.h"
#include "framework/core/utilities.h"
#include "itemhold/interfaces.h"
#include "support/error_text.h"

namespace orvtest {

// The statuses of the SetMessage events.
constexpr LONG kInfo = -1;
constexpr LONG kWarning = 1;
constexpr LONG kError = 2;

struct SinkArg {
    VARTYPE vt = VT_EMPTY;  // as passed (with VT_BYREF)
    LONG number = 0;        // VT_I4 / VT_UI4 value behind any reference
    std::wstring text;      // VT_BSTR value behind any reference
};

struct SinkCall {
    DISPID id = 0;
    LCID lcid = 0;
    WORD flags = 0;
    std::vector<SinkArg> args;  // DISPPARAMS order: the last parameter first
};

class RecordingSink : public IDispatch {
public:
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID__IItemholdEvents) return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ULONG(++m_refs); }
    STDMETHOD_(ULONG, Release)() override { return ULONG(--m_refs); }
    STDMETHOD(GetTypeInfoCount)(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
        SinkCall call;
        call.id = id;
        call.lcid = lcid;
        call.flags = flags;
        for (UINT i = 0; params && i < params->cArgs; ++i) {
            const VARIANT& v = params->rgvarg[i];
            SinkArg arg;
            arg.vt = v.vt;
            switch (v.vt) {
            case VT_I4: arg.number = v.lVal; break;
            case VT_UI4: arg.number = LONG(v.ulVal); break;
            case VT_I4 | VT_BYREF: arg.number = *v.plVal; break;
            case VT_BSTR | VT_BYREF: arg.text = *v.pbstrVal ? *v.pbstrVal : L""; break;
            case VT_BSTR: arg.text = v.bstrVal ? v.bstrVal : L""; break;
            default: break;
            }
            call.args.push_back(arg);
        }
        // The dialogs' answers go back through their references.
        if (id == DISPID_EVENT_YESNODLG && params && params->cArgs == 3 && params->rgvarg[0].vt == (VT_I4 | VT_BYREF))
            *params->rgvarg[0].plVal = m_yesNoAnswer;
        if (id == DISPID_EVENT_SHOWCHECKITDLG && params && params->cArgs == 4) AnswerCheckList(*params);
        calls.push_back(call);
        if (answerBy)
            if (const HRESULT chosen = answerBy(calls.back()); chosen != S_OK) return chosen;
        const auto failing = failOn.find(id);
        if (failing != failOn.end()) return failing->second;
        if (m_answers.empty()) return S_OK;
        HRESULT hr = m_answers.front();
        m_answers.pop_front();
        return hr;
    }

    // The answers of the next calls, in order (S_OK once they are used up).
    void Answer(std::initializer_list<HRESULT> answers) { m_answers.assign(answers); }

    // The texts of the SetMessage events of a status (kWarning, kError, kInfo), in order.
    std::vector<std::wstring> Messages(LONG status) const {
        std::vector<std::wstring> texts;
        for (const auto& call : calls)
            if (call.id == DISPID_EVENT_SETMESSAGE && call.args.size() == 2 && call.args[0].number == status)
                texts.push_back(call.args[1].text);
        return texts;
    }
    // The texts of the status events, in order.
    std::vector<std::wstring> Statuses() const {
        std::vector<std::wstring> texts;
        for (const auto& call : calls)
            if (call.id == DISPID_EVENT_SETSTATUSMESSAGE && !call.args.empty()) texts.push_back(call.args[0].text);
        return texts;
    }

    std::vector<SinkCall> calls;
    // Events whose every call fails with the code (after the answer was written back).
    std::map<DISPID, HRESULT> failOn;
    // The answer of a call chosen by what it carries (S_OK: as failOn and the scripted
    // answers say).
    std::function<HRESULT(const SinkCall&)> answerBy;
    LONG m_yesNoAnswer = 6;
    long m_refs = 1;
    // The check-list question (ShowCheckItDlg): its answer (yes or no, and the chosen
    // positions), and the lines and titles it was asked with.
    bool checkYes = true;
    std::vector<std::wstring> checkPositions;
    std::vector<std::vector<std::wstring>> questions;
    std::vector<std::wstring> titles;

private:
    void AnswerCheckList(DISPPARAMS& params) {
        if (params.rgvarg[3].vt == (VT_VARIANT | VT_BYREF) && params.rgvarg[3].pvarVal) {
            CStringArray lines;
            VariantToStringArray(params.rgvarg[3].pvarVal, lines);
            std::vector<std::wstring> asked;
            for (INT_PTR i = 0; i < lines.GetSize(); ++i) asked.emplace_back(lines[i].GetString());
            questions.push_back(asked);
        }
        if (params.rgvarg[2].vt == (VT_BSTR | VT_BYREF))
            titles.emplace_back(*params.rgvarg[2].pbstrVal ? *params.rgvarg[2].pbstrVal : L"");
        if (params.rgvarg[1].vt == (VT_BOOL | VT_BYREF))
            *params.rgvarg[1].pboolVal = checkYes ? VARIANT_TRUE : VARIANT_FALSE;
        if (params.rgvarg[0].vt == (VT_VARIANT | VT_BYREF) && params.rgvarg[0].pvarVal) {
            CStringArray positions;
            for (const auto& p : checkPositions) positions.Add(p.c_str());
            StringArrayToVariant(positions, params.rgvarg[0].pvarVal);
        }
    }

    std::deque<HRESULT> m_answers;
};

// Advises the sink on the object's event point; the cookie, 0 when it failed.
inline DWORD AdviseSink(IUnknown* object, RecordingSink& sink) {
    DWORD cookie = 0;
    if (FAILED(AtlAdvise(object, static_cast<IDispatch*>(&sink), DIID__IItemholdEvents, &cookie))) return 0;
    return cookie;
}

}  // namespace orvtest
