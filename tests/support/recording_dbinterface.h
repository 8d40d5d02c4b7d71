// A stand-in for the database interface object, registered by a test under CLSID_DBInterface
// in its process: it records the calls it gets in order (with the arguments that matter), and
// each method can be told to answer an HRESULT (a failure with a description).
//
//   orvtest::RecordingDBInterface::Register();   // CoCreateInstance(CLSID_DBInterface) finds it
//   orvtest::RecordingDBInterface::Shared().results[L"Load"] = {E_FAIL, L"load failed"};
//   ... orvtest::RecordingDBInterface::Calls() ...
//   orvtest::RecordingDBInterface::Revoke();
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "com/comdisp.h"
#include "com/comruntime.h"
#include "com/comtoolkit.h"
#include "com/errorinfo.h"
#include "com/refobject.h"
#include "support/recording_factory.h"
#include "framework/core/utilities.h"
#include "ledgerlane/interfaces.h"

namespace orvtest {

class RecordingDBInterface : public CComObjectRootEx<CComSingleThreadModel>,
                             public IDispatchImpl<IDBInterface, &IID_IDBInterface>,
                             public IDBChangeStamps {
public:
    BEGIN_COM_MAP(RecordingDBInterface)
        COM_INTERFACE_ENTRY(IDBInterface)
        // Only while State::stamps is set: an object of an older build has no such interface.
        {&IID_IDBChangeStamps, [](void* p) -> IUnknown* {
             return Shared().stamps ? static_cast<IDBChangeStamps*>(static_cast<_ComMapClass*>(p)) : nullptr;
         }},
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    struct Answer {
        HRESULT hr = S_OK;
        std::wstring text;
    };
    struct State {
        std::vector<std::wstring> calls;
        std::map<std::wstring, Answer> results;  // by method name
        int live = 0;
        int created = 0;
        long long ownerWindow = 0;               // GetHWNDParent
        VARIANT_BOOL linked = VARIANT_TRUE;      // IsLinked
        DWORD cookie = 0;
        // Called with each call's text before it is answered (e.g. to hold a run).
        std::function<void(const std::wstring&)> before;
        // GetOrgFolderPath: the recorded path and item type by EntryID (unknown: empty, 0).
        std::map<std::wstring, std::pair<std::wstring, int>> orgPaths;
        // GetSyncSettings: switched on, kind, interval minutes, and the parallel lists of
        // sync types and folder EntryIDs.
        VARIANT_BOOL syncEnabled = VARIANT_FALSE;
        int syncKind = 0;
        int syncMinutes = 60;
        std::vector<std::wstring> syncTypes, syncFolders;
        // SettingsDialog: the result handed back (VT_I4; below 0 leaves it empty).
        long settingsResult = -1;
        // GetDBFlags: the EntryIDs of the folders with offline recording.
        std::vector<std::wstring> offlineRecording;
        // SavePerItem: per call, "save=<ids> delete=<ids>" (each list joined with ",").
        std::vector<std::wstring> perItemLists;
        // GetDBFlags: the EntryIDs of the folders with record deletion, automatic store and
        // automatic load.
        std::vector<std::wstring> deleteRecord, autoSave, autoLoad;
        // IsLinked: the type of the answer; any other than VT_BOOL carries `linked` as a
        // 32-bit number (VARIANT_TRUE's bits).
        VARTYPE linkedType = VT_BOOL;
        // Whether the object answers IDBChangeStamps.
        bool stamps = true;
    };
    static State& Shared() {
        static State state;
        return state;
    }
    static std::vector<std::wstring>& Calls() { return Shared().calls; }

    RecordingDBInterface() {
        ++Shared().live;
        ++Shared().created;
    }
    ~RecordingDBInterface() { --Shared().live; }

    static void Register() {
        Revoke();
        Shared() = State();
        Shared().cookie = RegisterRecordingClass<RecordingDBInterface>(CLSID_DBInterface);
    }
    static void Revoke() {
        if (Shared().cookie) CoRevokeClassObject(Shared().cookie);
        Shared().cookie = 0;
    }

    STDMETHOD(Connect)(IDispatch*) override { return Record(L"Connect"); }
    STDMETHOD(Disconnect)() override { return Record(L"Disconnect"); }
    STDMETHOD(SettingsDialog)(IDispatch*, VARIANT* result) override {
        if (result && Shared().settingsResult >= 0) {
            VariantInit(result);
            result->vt = VT_I4;
            result->lVal = Shared().settingsResult;
        }
        return Record(L"SettingsDialog");
    }
    STDMETHOD(IsLinked)(IDispatch*, VARIANT* linked) override {
        if (linked) {
            VariantInit(linked);
            linked->vt = VT_BOOL;
            linked->boolVal = Shared().linked;
            if (Shared().linkedType != VT_BOOL) {
                linked->vt = Shared().linkedType;
                linked->lVal = Shared().linked;
            }
        }
        return Record(L"IsLinked");
    }
    STDMETHOD(GetSyncSettings)(VARIANT* enabled, VARIANT* kind, VARIANT* types, VARIANT* minutes,
                               VARIANT* folders) override {
        const HRESULT hr = Record(L"GetSyncSettings");
        if (FAILED(hr)) return hr;
        VariantInit(enabled);
        enabled->vt = VT_BOOL;
        enabled->boolVal = Shared().syncEnabled;
        VariantInit(kind);
        kind->vt = VT_I4;
        kind->lVal = Shared().syncKind;
        VariantInit(minutes);
        minutes->vt = VT_I4;
        minutes->lVal = Shared().syncMinutes;
        TextsToVariant(Shared().syncTypes, types);
        TextsToVariant(Shared().syncFolders, folders);
        return hr;
    }
    STDMETHOD(ShowCheckItDlg)(VARIANT*, BSTR*, VARIANT_BOOL*, VARIANT*) override { return E_NOTIMPL; }
    STDMETHOD(Load)(IDispatch*, VARIANT_BOOL selected, VARIANT_BOOL ignore, VARIANT* ids) override {
        return Record(std::wstring(L"Load") + (selected ? L" selected" : L" all") + (ignore ? L" ignore" : L"") +
                          L" " + Kind(ids),
                      L"Load");
    }
    STDMETHOD(Save)(IDispatch*, VARIANT_BOOL selected) override {
        return Record(std::wstring(L"Save") + (selected ? L" selected" : L" all"), L"Save");
    }
    STDMETHOD(GetDBFlags)(VARIANT_BOOL* del, VARIANT_BOOL* autoSave, VARIANT_BOOL* autoLoad, VARIANT_BOOL* offline,
                          BSTR* entryId) override {
        const std::wstring id = Text(entryId);
        const HRESULT hr = Record(L"GetDBFlags " + id, L"GetDBFlags");
        const auto listed = [&id](const std::vector<std::wstring>& list) {
            return std::find(list.begin(), list.end(), id) != list.end() ? VARIANT_TRUE : VARIANT_FALSE;
        };
        if (del) *del = listed(Shared().deleteRecord);
        if (autoSave) *autoSave = listed(Shared().autoSave);
        if (autoLoad) *autoLoad = listed(Shared().autoLoad);
        if (offline) *offline = listed(Shared().offlineRecording);
        return hr;
    }
    STDMETHOD(SetOutlookUser)(BSTR* user, BSTR* mail) override {
        return Record(L"SetOutlookUser " + Text(user) + L" " + Text(mail), L"SetOutlookUser");
    }
    STDMETHOD(GetOrgFolderPath)(BSTR* entryId, BSTR* path, int* itemType) override {
        const std::wstring id = Text(entryId);
        const HRESULT hr = Record(L"GetOrgFolderPath " + id, L"GetOrgFolderPath");
        auto it = Shared().orgPaths.find(id);
        if (path) *path = it == Shared().orgPaths.end() ? nullptr : SysAllocString(it->second.first.c_str());
        if (itemType) *itemType = it == Shared().orgPaths.end() ? 0 : it->second.second;
        return hr;
    }
    STDMETHOD(SavePerItem)(IDispatch*, VARIANT* save, VARIANT* del) override {
        Shared().perItemLists.push_back(L"save=" + Joined(save) + L" delete=" + Joined(del));
        return Record(L"SavePerItem " + Kind(save) + L" " + Kind(del), L"SavePerItem");
    }
    STDMETHOD(GetAllLinkedFolders)(VARIANT*) override { return E_NOTIMPL; }
    STDMETHOD(StartMailing)(IDispatch*) override { return Record(L"StartMailing"); }
    STDMETHOD(BeforeExit)() override { return Record(L"BeforeExit"); }
    STDMETHOD(GetHWNDParent)(long long* window) override {
        if (window) *window = Shared().ownerWindow;
        return S_OK;
    }
    STDMETHOD(GetChanges)(VARIANT*, VARIANT*, VARIANT*) override { return Record(L"GetChanges"); }
    STDMETHOD(BlockChangesLog)() override { return Record(L"BlockChangesLog"); }
    STDMETHOD(GetChangeStamps)(VARIANT*, VARIANT*) override { return Record(L"GetChangeStamps"); }
    STDMETHOD(GetAutoDetectSQL)(IDispatch*, BSTR*, BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(LogMessage)(BSTR* text, int status) override {
        return Record(L"LogMessage " + Text(text) + L" " + std::to_wstring(status), L"LogMessage");
    }
    STDMETHOD(LoadDBChanges)(IDispatch*, BSTR* format, VARIANT* load, VARIANT* del) override {
        return Record(L"LoadDBChanges " + Text(format) + L" " + Kind(load) + L" " + Kind(del), L"LoadDBChanges");
    }
    STDMETHOD(SetRunOutside)(VARIANT_BOOL outside, VARIANT_BOOL noAddin) override {
        return Record(std::wstring(L"SetRunOutside ") + (outside ? L"1" : L"0") + (noAddin ? L"1" : L"0"),
                      L"SetRunOutside");
    }
    STDMETHOD(get_KeepProgressOpen)(VARIANT_BOOL* value) override {
        if (value) *value = VARIANT_FALSE;
        return S_OK;
    }
    STDMETHOD(put_KeepProgressOpen)(VARIANT_BOOL value) override {
        return Record(std::wstring(L"KeepProgressOpen ") + (value ? L"1" : L"0"), L"KeepProgressOpen");
    }
    STDMETHOD(CancelAll)() override { return Record(L"CancelAll"); }

private:
    // Records the call and answers what the test set for the method (the call's own text
    // names it when no method name is given).
    static HRESULT Record(const std::wstring& call, const std::wstring& method = {}) {
        Shared().calls.push_back(call);
        if (Shared().before) Shared().before(call);
        auto it = Shared().results.find(method.empty() ? call : method);
        if (it == Shared().results.end()) return S_OK;
        if (FAILED(it->second.hr))
            return orv::SetErrorText(it->second.hr, L"Ledgerlane.DBInterface", it->second.text.c_str(),
                                     IID_IDBInterface);
        return it->second.hr;
    }
    static void TextsToVariant(const std::vector<std::wstring>& texts, VARIANT* out) {
        CStringArray list;
        for (const auto& t : texts) list.Add(t.c_str());
        VariantInit(out);
        StringArrayToVariant(list, out);
    }
    static std::wstring Joined(VARIANT* v) {
        CStringArray texts;
        std::wstring joined;
        if (v && VariantToStringArray(v, texts))
            for (INT_PTR i = 0; i < texts.GetSize(); ++i) joined += (i ? L"," : L"") + std::wstring(texts[i]);
        return joined;
    }
    static std::wstring Text(BSTR* text) { return text && *text ? std::wstring(*text) : std::wstring(L"-"); }
    // How a list came: none, empty, or an array of n texts.
    static std::wstring Kind(VARIANT* v) {
        if (!v) return L"none";
        if (v->vt == VT_EMPTY) return L"empty";
        CStringArray texts;
        if (VariantToStringArray(v, texts)) return L"array" + std::to_wstring(texts.GetSize());
        return L"vt" + std::to_wstring(v->vt);
    }
};

}  // namespace orvtest
