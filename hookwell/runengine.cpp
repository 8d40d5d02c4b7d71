// The run engine: one run of one linked folder through the database interface object, with
// the database change detection threads held back ("ExecDBChanges" reset) for its duration.
//
// Steps and their labels: "SyncFolder", "SyncFolder::GetCurrentFolder",
// "SyncFolder::SetOutlookUser", "SyncFolder::Connect", "SyncFolder::FindSink", then the
// operation's ("SyncFolder::stLoad", "::stStore", "::stLoadAndStore", "::stStoreAndLoad",
// "::stLoadDBChanges"). A COM error or framework exception of the guarded steps is shown as a
// warning, its text followed by a blank and "[trace info:<label>]" (E_ABORT silently), and its
// HRESULT is the result; while the manager is closing nothing is shown and the result is
// E_ABORT. After the operation the object is disconnected (also when Connect refused with
// S_FALSE). A failing GetChanges or Disconnect after the run is reported with its label and
// returned, never thrown out of the engine. "ExecDBChanges" ends signalled on every way out.
#include "afx/winapp.h"
#include "com/comerror.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "hookwell/dispcalls.h"
#include "hookwell/eventmanager.h"
#include "hookwell/modulestate.h"
#include "hookwell/reports.h"
#include "hookwell/tetherlink.h"
#include "sync/syncapi.h"

namespace hookwell {

namespace {

LPCWSTR OperationLabel(int operation) {
    switch (operation) {
    case kSyncLoad: return L"SyncFolder::stLoad";
    case kSyncStore: return L"SyncFolder::stStore";
    case kSyncLoadAndStore: return L"SyncFolder::stLoadAndStore";
    case kSyncStoreAndLoad: return L"SyncFolder::stStoreAndLoad";
    case kSyncLoadDBChanges: return L"SyncFolder::stLoadDBChanges";
    default: return L"SyncFolder";
    }
}

// The call's HRESULT, a failure raised.
HRESULT Call(HRESULT hr) {
    RaiseIfFailed(hr);
    return hr;
}

// Holds the detection threads back for the run and lets them go on every way out.
class ExecHold {
public:
    ExecHold() { ResetEvent(ExecDBChangesEvent()); }
    ~ExecHold() { SetEvent(ExecDBChangesEvent()); }
    ExecHold(const ExecHold&) = delete;
    ExecHold& operator=(const ExecHold&) = delete;
};

struct ListVariant {
    VARIANT value;
    explicit ListVariant(const CStringArray* list) {
        VariantInit(&value);
        if (list) StringArrayToVariant(*list, &value);
    }
    ~ListVariant() { VariantClear(&value); }
    VARIANT* get() { return &value; }
};

struct Bstr {
    BSTR value;
    explicit Bstr(const CString& text) : value(text.IsEmpty() ? nullptr : SysAllocString(text)) {}
    ~Bstr() { SysFreeString(value); }
};

// The message of a failed step: the error's text, a blank and the step in brackets.
CString StepPattern(LPCWSTR label) {
    CString pattern;
    pattern.Format(L"%%s [trace info:%s]", label);
    return pattern;
}

}  // namespace

HRESULT CEventManager::SyncFolder(int operation, BOOL selectedOnly, MAPIFolder* folder,
                                  const CStringArray* firstList, const CStringArray* secondList,
                                  BOOL ignoreNotLinked, LPCWSTR keyFormat) {
    struct FolderRef {
        MAPIFolder* folder;
        ~FolderRef() {
            if (folder) folder->Release();
        }
    } held{folder};
    if (!IsReady()) return E_ABORT;
    ExecHold exec;
    if (operation == kSyncNothing) return S_OK;
    HRESULT result = E_FAIL;
    LPCWSTR label = L"SyncFolder";
    IDBInterface* dbi = nullptr;
    struct DBIRef {
        IDBInterface*& dbi;
        ~DBIRef() {
            if (dbi) dbi->Release();
        }
    } dbiRef{dbi};
    try {
        if (!held.folder) {
            label = L"SyncFolder::GetCurrentFolder";
            held.folder = GetCurrentFolder();
            if (!held.folder) return E_FAIL;
            if (!IsFolderLinked(held.folder)) {
                CString name, text;
                GetDispText(held.folder, L"Name", name);
                text.LoadString(33060);
                CString message;
                message.Format(text, name.GetString());
                if (auto* app = dynamic_cast<CSuperApp*>(AfxGetApp())) app->ShowError(message);
                return E_FAIL;
            }
        }
        if (!GetDBInterface(&dbi)) return E_FAIL;
        label = L"SyncFolder::SetOutlookUser";
        CString userName, email;
        GetOutlookUser(userName, email);
        Bstr user(userName), mail(email);
        Call(dbi->SetOutlookUser(&user.value, &mail.value));
        CString entryId, storeId;
        GetDispText(held.folder, L"EntryID", entryId);
        GetDispText(held.folder, L"StoreID", storeId);
        label = L"SyncFolder::Connect";
        result = Call(dbi->Connect(held.folder));
        if (result == S_OK) {
            label = L"SyncFolder::FindSink";
            // (Change tracking pauses the folder's sink here; a folder without one only
            // blocks the changes log.)
            Call(dbi->BlockChangesLog());
            label = OperationLabel(operation);
            const VARIANT_BOOL selected = selectedOnly ? VARIANT_TRUE : VARIANT_FALSE;
            switch (operation) {
            case kSyncLoad: {
                ListVariant first(firstList);
                result = Call(dbi->Load(held.folder, selected, ignoreNotLinked ? VARIANT_TRUE : VARIANT_FALSE,
                                        firstList ? first.get() : nullptr));
                break;
            }
            case kSyncStore:
                if (!firstList && !secondList) {
                    result = Call(dbi->Save(held.folder, selected));
                } else {
                    ListVariant first(firstList), second(secondList);
                    result = Call(dbi->SavePerItem(held.folder, first.get(), second.get()));
                }
                break;
            case kSyncLoadAndStore:
                result = Call(dbi->Load(held.folder, selected, VARIANT_FALSE, nullptr));
                if (result == S_OK && IsReady()) result = Call(dbi->Save(held.folder, selected));
                break;
            case kSyncStoreAndLoad:
                result = Call(dbi->Save(held.folder, selected));
                if (result == S_OK && IsReady()) result = Call(dbi->Load(held.folder, selected, VARIANT_FALSE, nullptr));
                break;
            case kSyncLoadDBChanges:
                if (firstList || secondList) {
                    ListVariant first(firstList), second(secondList);
                    Bstr format(keyFormat ? CString(keyFormat) : CString());
                    result = Call(dbi->LoadDBChanges(held.folder, &format.value, first.get(), second.get()));
                }
                break;
            default: break;
            }
        }
    } catch (_com_error& e) {
        if (!IsReady()) return E_ABORT;
        CString text;
        ReportComError(text, e, &result, StepPattern(label));
    } catch (CException* e) {
        if (!IsReady()) {
            e->Delete();
            return E_ABORT;
        }
        CString text;
        ReportException(text, e, &result, StepPattern(label));
    }
    if (held.folder) {
        held.folder->Release();
        held.folder = nullptr;
    }
    if (!IsReady()) return E_ABORT;
    if (dbi) {
        // (Change tracking takes the run's own changes out of the paused sink's queue here,
        // through GetChanges.)
        label = L"SyncFolder::Disconnect";
        const HRESULT hr = dbi->Disconnect();
        if (FAILED(hr)) {
            CString text;
            ReportComError(text, ComErrorOf(hr), &result, StepPattern(label));
        }
    }
    return result;
}

}  // namespace hookwell
