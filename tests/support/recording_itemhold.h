// A stand-in for the item module's class, registered by a test under CLSID_Itemhold in its
// process: it records the calls it gets (in order, with the arguments that matter; a password
// only as whether one came), can be told to fail Connect with a text, and fires
// _IItemholdEvents with the item module's own argument types when a run method is called.
//
//   orvtest::RecordingItemhold::Register();   // CoCreateInstance(CLSID_Itemhold) finds it
//   ... orvtest::RecordingItemhold::Calls() ...
//   orvtest::RecordingItemhold::Revoke();
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "com/comcp.h"
#include "com/comdisp.h"
#include "com/comruntime.h"
#include "com/comtoolkit.h"
#include "com/errorinfo.h"
#include "com/refobject.h"
#include "support/recording_factory.h"
#include "framework/core/utilities.h"
#include "itemhold/interfaces.h"
#include "itemhold/itemholdevents.h"

namespace orvtest {

class RecordingItemhold : public CComObjectRootEx<CComSingleThreadModel>,
                          public IDispatchImpl<IItemhold, &IID_IItemhold>,
                          public IItemholdStamps,
                          public itemhold::CProxy_IItemholdEvents<RecordingItemhold>,
                          public IConnectionPointContainerImpl<RecordingItemhold> {
public:
    BEGIN_COM_MAP(RecordingItemhold)
        COM_INTERFACE_ENTRY(IItemhold)
        // Only while State::stamps is set: an object of an older build has no such interface.
        {&IID_IItemholdStamps, [](void* p) -> IUnknown* {
             return Shared().stamps ? static_cast<IItemholdStamps*>(static_cast<_ComMapClass*>(p)) : nullptr;
         }},
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IConnectionPointContainer)
    END_COM_MAP()
    BEGIN_CONNECTION_POINT_MAP(RecordingItemhold)
        CONNECTION_POINT_ENTRY(DIID__IItemholdEvents)
    END_CONNECTION_POINT_MAP()

    struct State {
        std::vector<std::wstring> calls;
        int live = 0;                 // objects alive
        HRESULT connectResult = S_OK;  // with connectText as its error description
        std::wstring connectText;
        // Fired (by the run methods) before they answer.
        std::function<HRESULT(RecordingItemhold&)> onRun;
        DWORD cookie = 0;
        // Whether the object answers IItemholdStamps.
        bool stamps = true;
    };
    static State& Shared() {
        static State state;
        return state;
    }
    static std::vector<std::wstring>& Calls() { return Shared().calls; }

    RecordingItemhold() { ++Shared().live; }
    ~RecordingItemhold() { --Shared().live; }

    // The class object in this process (keys are not needed: the class id is asked for).
    static void Register() {
        Shared() = State();
        Shared().cookie = RegisterRecordingClass<RecordingItemhold>(CLSID_Itemhold);
    }
    static void Revoke() {
        if (Shared().cookie) CoRevokeClassObject(Shared().cookie);
        Shared().cookie = 0;
    }

    STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) override {
        Record(L"Advise");
        return IConnectionPointContainerImpl<RecordingItemhold>::FindConnectionPoint(riid, ppCP);
    }

    STDMETHOD(Connect)(IDispatch*, BSTR* id, BSTR* source, BSTR* table, BSTR* login, BSTR* password,
                       int level) override {
        Record(L"Connect " + Text(id) + L" " + Text(source) + L" " + Text(table) + L" " + Text(login) +
               (Text(password).empty() ? L" no-password" : L" password") + L" level=" + std::to_wstring(level));
        if (FAILED(Shared().connectResult))
            return orv::SetErrorText(Shared().connectResult, L"Itemhold.Itemhold", Shared().connectText.c_str(),
                                     IID_IItemhold);
        return Shared().connectResult;
    }
    STDMETHOD(Disconnect)() override { return Record(L"Disconnect"); }
    STDMETHOD(GetOutlookFields)(BSTR*, VARIANT*, BSTR*, BSTR*, VARIANT_BOOL*, IDispatch*) override { return E_NOTIMPL; }
    STDMETHOD(GetDefinitionPrimaryKeys)(BSTR*, VARIANT*, BSTR*, BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(SetOutlookFields)(BSTR*, VARIANT*, BSTR*, BSTR*, VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(SetPrimaryKeys)(BSTR*, VARIANT*) override { return E_NOTIMPL; }
    STDMETHOD(IsLinked)(BSTR*, VARIANT*) override { return E_NOTIMPL; }
    STDMETHOD(SetSettings)(VARIANT* settings) override {
        CStringArray texts;
        VariantToStringArray(settings, texts);
        std::wstring joined;
        for (INT_PTR i = 0; i < texts.GetSize(); ++i) joined += (i ? L"," : L"") + std::wstring(texts[i].GetString());
        return Record(L"SetSettings " + joined);
    }
    STDMETHOD(Load)(IDispatch*, VARIANT_BOOL selected, VARIANT_BOOL) override {
        Record(std::wstring(L"Load") + (selected ? L" selected" : L" all"));
        return Run();
    }
    STDMETHOD(Save)(IDispatch*, VARIANT_BOOL selected) override {
        Record(std::wstring(L"Save") + (selected ? L" selected" : L" all"));
        return Run();
    }
    STDMETHOD(DeleteFolderLink)(BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(SetWhereFilter)(BSTR* where, VARIANT_BOOL* forUpdates, VARIANT_BOOL* forDeletes) override {
        return Record(L"SetWhereFilter " + Text(where) + L" " + Flag(forUpdates) + L" " + Flag(forDeletes));
    }
    STDMETHOD(SetOutlookUser)(BSTR* user, BSTR* email) override {
        return Record(L"SetOutlookUser " + Text(user) + L" " + Text(email));
    }
    STDMETHOD(SavePerItem)(IDispatch*, VARIANT* save, VARIANT* deleted) override {
        Record(L"SavePerItem " + Kind(save) + L" " + Kind(deleted));
        return Run();
    }
    STDMETHOD(FindCandidates)(IDispatch*, BSTR*, BSTR*, VARIANT*, VARIANT*, int*, BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(SetSearchColsForFindCandidates)(VARIANT*, VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(GetNextCandidate)(BSTR*, BSTR*, VARIANT*, VARIANT*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHOD(AssocCandidate)(IDispatch*, BSTR*, BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(SetOutlookFilter)(BSTR* filter) override { return Record(L"SetOutlookFilter " + Text(filter)); }
    STDMETHOD(IsReadOnlyField)(BSTR*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHOD(LoadPerItem)(IDispatch*, VARIANT* ids, VARIANT_BOOL) override {
        Record(L"LoadPerItem " + Kind(ids));
        return Run();
    }
    STDMETHOD(GetChanges)(VARIANT*, VARIANT*, VARIANT*) override { return Record(L"GetChanges"); }
    STDMETHOD(BlockChangesLog)() override { return Record(L"BlockChangesLog"); }
    STDMETHOD(GetChangeStamps)(VARIANT*, VARIANT*) override { return Record(L"GetChangeStamps"); }
    STDMETHOD(LoadDBChanges)(IDispatch*, BSTR* format, VARIANT* load, VARIANT* del) override {
        Record(L"LoadDBChanges " + Text(format) + L" " + Kind(load) + L" " + Kind(del));
        return Run();
    }

private:
    static HRESULT Record(const std::wstring& call) {
        Shared().calls.push_back(call);
        return S_OK;
    }
    HRESULT Run() { return Shared().onRun ? Shared().onRun(*this) : S_OK; }
    static std::wstring Text(BSTR* text) { return text && *text ? std::wstring(*text) : std::wstring(); }
    static std::wstring Flag(VARIANT_BOOL* flag) { return flag && *flag ? L"1" : L"0"; }
    // How an optional argument came: missing, an array of n texts, or another type.
    static std::wstring Kind(VARIANT* v) {
        if (!v) return L"null";
        if (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND) return L"missing";
        CStringArray texts;
        if (VariantToStringArray(v, texts)) return L"array" + std::to_wstring(texts.GetSize());
        return L"vt" + std::to_wstring(v->vt);
    }
};

}  // namespace orvtest
