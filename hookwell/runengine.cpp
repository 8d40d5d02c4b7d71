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
// The folder's sink (one watching for changes) is paused from the connection on; after the
// run it is given the run's own changes (GetChanges: changed, deleted, added EntryIDs, with
// the modification stamps of the run's writes from GetChangeStamps), the
// store's notifications still on their way are handed to it and it is resumed; on the ways
// out that skip that, it is resumed without them.
#include <cwchar>
#include <memory>

#include "afx/cmdtarget.h"
#include "afx/winapp.h"
#include "com/comerror.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "hookwell/dispcalls.h"
#include "hookwell/eventmanager.h"
#include "hookwell/modulestate.h"
#include "hookwell/reports.h"
#include "hookwell/tetherlink.h"
#include "mapi/mapix.h"
#include "sync/syncapi.h"
#include "sync/thread.h"
#include "win/message.h"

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

// Hands the sinks every store notification of the changes saved so far. The store's thread may
// be sending to this thread's windows meanwhile: the wait is done on a helper thread while
// this one handles what is sent to it.
void DispatchStoreNotifications() {
    HANDLE waiter = ::CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return static_cast<DWORD>(::HrDispatchNotifications(0)); }, nullptr, 0,
        nullptr);
    if (!waiter) return;  // no thread: nothing waited for, the run goes on as without sinks' news
    MSG msg;
    // Only sent messages wake the wait: they are handled inside PeekMessage; posted ones stay queued.
    while (::MsgWaitForMultipleObjects(1, &waiter, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1)
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ::CloseHandle(waiter);
}

// The folder's sink held for a run: paused when it watches for changes, and on every way out
// told the run's own changes (when the run got them) and resumed.
class SinkRunHold {
public:
    SinkRunHold(CAdviseSink* sink, int operation) : m_sink(sink) {
        if (m_sink) m_sink->Pause(operation);
    }
    ~SinkRunHold() { Finish(nullptr, nullptr, nullptr, nullptr); }
    SinkRunHold(const SinkRunHold&) = delete;
    SinkRunHold& operator=(const SinkRunHold&) = delete;
    bool Holding() const { return m_sink != nullptr; }
    void Finish(const CStringArray* changed, const CStringArray* deleted, const CStringArray* added,
                const CMapStringToString* writeStamps) {
        if (!m_sink) return;
        CAdviseSink* sink = m_sink;
        m_sink = nullptr;
        sink->TrimOwnChanges();
        sink->AddRunChanges(changed, deleted, added, writeStamps);
        // The run's own notifications still on their way reach the paused sink's queue, where
        // Resume drops them.
        sink->BeginDeferral();
        DispatchStoreNotifications();
        sink->Resume();
        sink->EndDeferral();
    }

private:
    CAdviseSink* m_sink;
};

// A folder's sink taken off the folder, unless it still holds changes, and watched anew
// (WatchFolder: the switches the link gives then) when this ends, so that it starts from the
// folder as it is then: for the run, a sink that watches no changes of its own (neither
// automatic store nor record deletion); after the run, a paused sink whose folder was empty
// when it was advised.
class SinkRunDetach {
public:
    SinkRunDetach(CEventManager& manager, const CString& folderId, const CString& storeId)
        : m_manager(manager), m_folderId(folderId), m_storeId(storeId) {
        CMAPIEventHandler& handler = m_manager.SinkHandler();
        CAdviseSink* sink = handler.FindSink(folderId, storeId);
        if (!sink) return;
        {
            CSingleLock queueLock(&sink->Queue().m_lock, TRUE);
            if (sink->Queue().GetSize() > 0) return;
        }
        m_active = handler.RemoveSink(folderId, storeId);
    }
    ~SinkRunDetach() {
        if (m_active) m_manager.WatchFolder(m_folderId, m_storeId, FALSE, nullptr, nullptr);
    }
    SinkRunDetach(const SinkRunDetach&) = delete;
    SinkRunDetach& operator=(const SinkRunDetach&) = delete;

private:
    CEventManager& m_manager;
    CString m_folderId, m_storeId;
    BOOL m_active = FALSE;
};

// The modification stamps of the run's last writes, by EntryID (IDBChangeStamps). An object
// without that interface, or that gives none, leaves the map empty: the sink then takes the
// run's changes by EntryID alone.
void ReadWriteStamps(IDBInterface* dbi, CMapStringToString& stamps) {
    IDBChangeStamps* source = nullptr;
    if (FAILED(dbi->QueryInterface(IID_IDBChangeStamps, reinterpret_cast<void**>(&source))) || !source) return;
    VARIANT ids, times;
    VariantInit(&ids);
    VariantInit(&times);
    const HRESULT hr = source->GetChangeStamps(&ids, &times);
    source->Release();
    if (SUCCEEDED(hr)) {
        CStringArray idTexts, timeTexts;
        VariantToStringArray(&ids, idTexts);
        VariantToStringArray(&times, timeTexts);
        if (idTexts.GetSize() == timeTexts.GetSize()) {
            for (INT_PTR i = 0; i < idTexts.GetSize(); ++i) {
                wchar_t* end = nullptr;
                const ULONGLONG value = std::wcstoull(timeTexts[i].GetString(), &end, 10);
                if (timeTexts[i].IsEmpty() || !end || *end != L'\0') continue;
                FILETIME time;
                time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
                time.dwHighDateTime = static_cast<DWORD>(value >> 32);
                stamps.SetAt(idTexts[i], ModificationStampText(time));
            }
        }
    }
    VariantClear(&ids);
    VariantClear(&times);
}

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
    [[maybe_unused]] CWaitCursor wait;  // until the run returns, on every way out
    HRESULT result = E_FAIL;
    LPCWSTR label = L"SyncFolder";
    IDBInterface* dbi = nullptr;
    struct DBIRef {
        IDBInterface*& dbi;
        ~DBIRef() {
            if (dbi) dbi->Release();
        }
    } dbiRef{dbi};
    // Declared after the object's reference: the sink is resumed before it is released.
    std::unique_ptr<SinkRunHold> sinkHold;
    std::unique_ptr<SinkRunDetach> sinkDetach;
    CAdviseSink* pausedSink = nullptr;
    CString entryId, storeId;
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
        GetDispText(held.folder, L"EntryID", entryId);
        GetDispText(held.folder, L"StoreID", storeId);
        label = L"SyncFolder::Connect";
        result = Call(dbi->Connect(held.folder));
        if (result == S_OK) {
            label = L"SyncFolder::FindSink";
            CAdviseSink* sink = m_sinkHandler.FindSink(entryId, storeId);
            // A paused sink is told the run's own changes afterwards; without one the item
            // module keeps no list of them.
            if (sink && sink->WatchesChanges()) {
                pausedSink = sink;
                sinkHold = std::make_unique<SinkRunHold>(sink, operation);
            } else {
                Call(dbi->BlockChangesLog());
                if (sink) sinkDetach = std::make_unique<SinkRunDetach>(*this, entryId, storeId);
            }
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
        if (m_runHeldHook) m_runHeldHook();
        if (sinkHold && sinkHold->Holding()) {
            // The run's own changes leave the paused sink's queue.
            VARIANT changed, deleted, added;
            VariantInit(&changed);
            VariantInit(&deleted);
            VariantInit(&added);
            const HRESULT hr = dbi->GetChanges(&changed, &deleted, &added);
            CStringArray changedIds, deletedIds, addedIds;
            CMapStringToString writeStamps;
            if (FAILED(hr)) {
                CString text;
                ReportComError(text, ComErrorOf(hr), &result, StepPattern(L"SyncFolder::GetChanges"));
            } else {
                VariantToStringArray(&changed, changedIds);
                VariantToStringArray(&deleted, deletedIds);
                VariantToStringArray(&added, addedIds);
                ReadWriteStamps(dbi, writeStamps);
            }
            VariantClear(&changed);
            VariantClear(&deleted);
            VariantClear(&added);
            sinkHold->Finish(&changedIds, &deletedIds, &addedIds, &writeStamps);
            if (pausedSink->WasEmptyAtAdvise()) {
                // Its base becomes the folder the run filled.
                SinkRunDetach again(*this, entryId, storeId);
            }
        }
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
