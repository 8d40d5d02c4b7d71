#include "framework/views/baseview.h"

#include <cwchar>

#include "afx/frame.h"
#include "afx/propsheet.h"
#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/superpersistent.h"
#include "framework/views/reportdef.h"
#include "framework/views/reportexec.h"
#include "framework/views/dialogview.h"
#include "framework/views/listdef.h"
#include "framework/views/persistentview.h"
#include "framework/views/resizeobject.h"

namespace {

bool IsToolbarWindow(CWnd* window) { return window && IsWindowOfClass(L"ToolbarWindow32", window); }

bool HasValues(const CMapWordToString* values) { return values && values->GetCount() > 0; }

void ClearRecord(CSuperPersistentObject* object) {
    object->ForEachField([](CFieldInformation* field) {
        field->ClearValue();
        field->ClearNewValue();
    });
}

// Whether the object may be written for `bits`: not read-only, the right, its check.
bool MayWrite(CSuperPersistentObject* object, DWORD bits) {
    return !object->IsReadOnly() && object->HasPermission(bits) && object->IsAccessAllowed(bits, nullptr);
}

// The object's definition of that id, else its prototype's (a record made from a prototype
// has not taken the prototype's definitions over).
CObject* DefinitionOf(CSuperPersistentObject* object, WORD id, CObject* (CSuperPersistentObject::*get)(WORD)) {
    CObject* definition = (object->*get)(id);
    if (ViewDefinitionSource(definition)) return definition;
    CSuperApp* app = GetSuperApp();
    CSuperPersistentObject* prototype = app ? app->FindPrototype(object->GetDefinitionId()) : nullptr;
    return prototype && prototype != object ? (prototype->*get)(id) : nullptr;
}

}  // namespace

CViewDefinition* ViewDefinitionSource(CObject* definition) {
    return dynamic_cast<CViewDefinition*>(definition);
}

CBaseView::CBaseView() = default;

CBaseView::~CBaseView() { ReleaseViewObjects(); }

void CBaseView::SetResizeManager(CResizeObject* manager) {
    if (m_resizeManager != manager) delete m_resizeManager;
    m_resizeManager = manager;
}

void CBaseView::SetState(int state) {
    CVisual::SetState(state);
    for (INT_PTR i = 0; i < m_linkedWindows.GetSize(); ++i) {
        HWND h = static_cast<HWND>(m_linkedWindows[i]);
        if (!::IsWindow(h)) continue;
        if (auto* visual = dynamic_cast<CVisual*>(CWnd::FromHandlePermanent(h))) visual->SetState(state);
    }
}

void CBaseView::ResizeView(int width, int height) {
    if (m_resizeManager) m_resizeManager->OnParentSize(width, height);
}

CWnd* CBaseView::GetControl(int id) {
    CWnd* window = GetWnd();
    if (!window || !window->m_hWnd) return nullptr;
    return window->GetDlgItem(id);
}

BOOL CBaseView::GetControlClassName(CString& name, int id) {
    CWnd* control = GetControl(id);
    if (!control || !control->m_hWnd) return FALSE;
    wchar_t buffer[100] = L"";
    if (!::GetClassNameW(control->m_hWnd, buffer, 100)) return FALSE;
    name = buffer;
    return TRUE;
}

BOOL CBaseView::IsControlOfClass(LPCTSTR name, int id) { return IsWindowOfClass(name, GetControl(id)); }

BOOL CBaseView::AddTrigger(CMapWordToOb& map, CTrigger* trigger) {
    if (!trigger) return FALSE;
    CObject* existing = nullptr;
    if (map.Lookup(trigger->GetCommandId(), existing)) return FALSE;
    map.SetAt(trigger->GetCommandId(), trigger);
    return TRUE;
}

BOOL CBaseView::RemoveTrigger(CMapWordToOb& map, int id) {
    if (id == 0) {
        DeleteObjectMap(map);
        return TRUE;
    }
    CObject* value = nullptr;
    if (!map.Lookup(static_cast<WORD>(id), value)) return FALSE;
    delete value;
    map.RemoveKey(static_cast<WORD>(id));
    return TRUE;
}

CTrigger* CBaseView::FindTrigger(const CMapWordToOb& map, int id) {
    CObject* value = nullptr;
    return map.Lookup(static_cast<WORD>(id), value) ? static_cast<CTrigger*>(value) : nullptr;
}

CTrigger* CBaseView::FindCommandTrigger(int id) const { return FindTrigger(m_commandTriggers, id); }
CTrigger* CBaseView::FindButtonTrigger(int id) const { return FindTrigger(m_buttonTriggers, id); }
BOOL CBaseView::AddCommandTrigger(CTrigger* trigger) { return AddTrigger(m_commandTriggers, trigger); }
BOOL CBaseView::RemoveCommandTrigger(int id) { return RemoveTrigger(m_commandTriggers, id); }
BOOL CBaseView::AddButtonTrigger(CTrigger* trigger) { return AddTrigger(m_buttonTriggers, trigger); }
BOOL CBaseView::RemoveButtonTrigger(int id) { return RemoveTrigger(m_buttonTriggers, id); }

BOOL CBaseView::CreateTriggers(CObject* definition, int prototypeId, BOOL withButtons, BOOL withCommands) {
    CViewDefinition* source = ViewDefinitionSource(definition);
    if (!source || (!withButtons && !withCommands)) return FALSE;
    const UINT definitionId = static_cast<UINT>(source->GetId());
    auto make = [&](const CUIntArray& ids, BOOL (CBaseView::*add)(CTrigger*)) {
        for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
            auto* trigger = new CTrigger(static_cast<int>(ids[i]), definitionId, prototypeId);
            if (!(this->*add)(trigger)) delete trigger;
        }
    };
    if (withCommands) {
        CUIntArray ids;
        source->GetCommandIds(ids);
        make(ids, &CBaseView::AddCommandTrigger);
    }
    if (withButtons) {
        CUIntArray ids;
        source->GetButtonIds(ids);
        make(ids, &CBaseView::AddButtonTrigger);
    }
    return TRUE;
}

bool CBaseView::LookUp(CTrigger* trigger, CSuperPersistentObject*& prototype, CObject*& definition, TriggerKind& kind) {
    CSuperApp* app = GetSuperApp();
    prototype = app && trigger ? app->FindPrototype(trigger->GetPrototypeId()) : nullptr;
    if (!prototype) return false;
    const WORD id = static_cast<WORD>(trigger->GetDefinitionId());
    kind = TriggerKind::List;
    definition = prototype->GetListDefinition(id);
    if (!ViewDefinitionSource(definition)) {
        kind = TriggerKind::Entry;
        definition = prototype->GetEntryDefinition(id);
    }
    if (!ViewDefinitionSource(definition)) {
        kind = TriggerKind::Report;
        definition = prototype->GetReportDefinition(id);
    }
    return ViewDefinitionSource(definition) != nullptr;
}

CSuperPersistentObject* CBaseView::CreateRecordForView(int prototypeId) {
    return CreatePersistentObject(static_cast<WORD>(prototypeId), nullptr);
}

BOOL CBaseView::ExecuteTrigger(CTrigger* trigger) {
    CSuperPersistentObject* prototype = nullptr;
    CObject* definition = nullptr;
    TriggerKind kind = TriggerKind::List;
    if (!LookUp(trigger, prototype, definition, kind)) return FALSE;
    CSuperApp* app = GetSuperApp();
    const int definitionId = static_cast<int>(trigger->GetDefinitionId());
    if (kind == TriggerKind::Report) return RunReportTrigger(trigger->GetPrototypeId(), definitionId);
    if (kind == TriggerKind::List) {
        CDataMessage message(DM_VIEW_OPEN_LIST, nullptr, trigger->GetPrototypeId(),
                             reinterpret_cast<UINT_PTR>(definition));
        app->BroadcastToOpenObjects(message);
        if (!message.m_continue) return FALSE;
        return OpenListViewById(trigger->GetPrototypeId(), definitionId) != nullptr;
    }
    CSuperPersistentObject* object = CreateRecordForView(trigger->GetPrototypeId());
    if (!object) return FALSE;
    ClearRecord(object);
    object->SetRecordState(PORECORD_NEW);
    CDataMessage message(DM_VIEW_OPEN_ENTRY, nullptr, trigger->GetPrototypeId(), reinterpret_cast<UINT_PTR>(object));
    app->BroadcastToOpenObjects(message);
    if (!message.m_continue) {
        delete object;
        return FALSE;
    }
    return OpenEntryView(object, definitionId, nullptr) != nullptr;
}

BOOL CBaseView::UpdateTriggerUI(CCmdUI* cmdUI, CTrigger* trigger) {
    if (!trigger || !cmdUI) return FALSE;
    CSuperPersistentObject* prototype = nullptr;
    CObject* definition = nullptr;
    TriggerKind kind = TriggerKind::List;
    BOOL enable = FALSE;
    if (LookUp(trigger, prototype, definition, kind)) {
        enable = kind != TriggerKind::Entry
                     ? (prototype->HasPermission(DBRIGHT_SELECT) && prototype->IsAccessAllowed(DBRIGHT_SELECT, nullptr))
                     : MayWrite(prototype, DBRIGHT_INSERT);
    }
    cmdUI->Enable(enable);
    cmdUI->m_bContinueRouting = FALSE;
    return TRUE;
}

BOOL CBaseView::RunReportTrigger(int prototypeId, int definitionId) {
    CSuperPersistentObject* object = CreateRecordForView(prototypeId);
    if (!object) return FALSE;
    ClearRecord(object);
    auto* report = dynamic_cast<CReportDefinition*>(object->GetReportDefinition(static_cast<WORD>(definitionId)));
    CObjectFactory* factory = GetAppObjectFactory();
    CReportExecutor* runner = report && factory ? factory->CreateReportExecutor(definitionId) : nullptr;
    const BOOL ran = runner ? runner->Execute(object, report, GetWnd(), report->GetReportOption(), nullptr) : FALSE;
    delete object;
    return ran;
}

BOOL CBaseView::ExecuteButtonTrigger(CTrigger* trigger) { return ExecuteTrigger(trigger); }

BOOL CBaseView::UpdateButtonTriggerUI(CCmdUI* cmdUI, CTrigger* trigger) { return UpdateTriggerUI(cmdUI, trigger); }

BOOL CBaseView::ActivateView() {
    CWnd* window = GetWnd();
    if (!window || !::IsWindow(window->m_hWnd)) return FALSE;
    CWnd* target = window;
    if (target->IsKindOf(RUNTIME_CLASS(CPropertyPage)) && target->GetParent()) target = target->GetParent();
    if (target->IsKindOf(RUNTIME_CLASS(CPropertySheet))) {
        CWnd* parent = target->GetParent();
        if (parent && parent->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) target = parent;
    }
    if (auto* child = dynamic_cast<CMDIChildWnd*>(target)) {
        CMDIFrameWnd* frame = child->GetMDIFrame();
        HWND client = frame ? frame->m_hWndMDIClient : nullptr;
        if (client) {
            const UINT message = ::IsIconic(child->m_hWnd) ? WM_MDIRESTORE : WM_MDIACTIVATE;
            ::SendMessageW(client, message, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
        }
        return TRUE;
    }
    ::SetWindowPos(target->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

BOOL CBaseView::IsModalView() {
    BOOL modal = FALSE;
    for (CWnd* w = GetWnd(); w && w->m_hWnd; w = w->GetParent()) {
        if (w->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) return FALSE;
        if (w->IsKindOf(RUNTIME_CLASS(CDialogView))) return TRUE;
        if (w->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))) break;
        if (w->IsKindOf(RUNTIME_CLASS(CPropertySheet))) modal = TRUE;
    }
    return modal;
}

void CBaseView::ReleaseViewObjects() {
    DeleteObjectArray(m_viewObjects);
    RemoveTrigger(m_commandTriggers, 0);
    RemoveTrigger(m_buttonTriggers, 0);
    SetResizeManager(nullptr);
}

CPersistentObjectView* CBaseView::OpenEntryView(CSuperPersistentObject* object, int definitionId,
                                                CMapWordToString* values) {
    if (!object) return nullptr;
    const int state = object->GetRecordState();
    const bool withValues = HasValues(values);
    auto refuse = [object]() -> CPersistentObjectView* {
        delete object;
        return nullptr;
    };
    if (!object->HasPermission(DBRIGHT_SELECT) || !object->IsAccessAllowed(DBRIGHT_SELECT, values)) return refuse();
    if ((state == PORECORD_NONE || state == PORECORD_NEW) && !withValues && !MayWrite(object, DBRIGHT_INSERT))
        return refuse();
    if (state == PORECORD_NONE) {
        if (!withValues) {
            ClearRecord(object);
            object->SetRecordState(PORECORD_NEW);
        } else {
            if (!object->LoadRecord(values) || object->GetRecordState() == PORECORD_NEW) {
                ReportErrorAndCloseQuery(object);
                return refuse();
            }
            object->SetRecordState(MayWrite(object, DBRIGHT_UPDATE) ? PORECORD_EDIT : PORECORD_SHOWN);
        }
    }
    const auto entry = &CSuperPersistentObject::GetEntryDefinition;
    CObject* definition = definitionId ? DefinitionOf(object, static_cast<WORD>(definitionId), entry) : nullptr;
    if (!ViewDefinitionSource(definition)) definition = DefinitionOf(object, object->GetDefinitionId(), entry);
    CViewDefinition* source = ViewDefinitionSource(definition);
    if (!source) return refuse();
    if (IsModalView()) source->SetDialogFlag(1);
    CSuperApp* app = GetSuperApp();
    CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
    CPersistentObjectView* host = factory ? factory->CreateEntryView(source->GetId(), GetWnd(), source->GetDialogFlag(),
                                                                     source->GetPropertyPageFlag())
                                          : nullptr;
    if (!host) return refuse();
    host->AddObject(object);
    return host->CreateHost(source->GetId()) ? host : nullptr;
}

CPersistentObjectView* CBaseView::OpenEntryViewById(int prototypeId, int definitionId, CMapWordToString* values) {
    CSuperApp* app = GetSuperApp();
    if (!app || !app->FindPrototype(static_cast<WORD>(prototypeId))) return nullptr;
    CSuperPersistentObject* object = CreateRecordForView(prototypeId);
    if (!object) return nullptr;
    object->SetRecordState(PORECORD_NONE);
    return OpenEntryView(object, definitionId, values);
}

CPersistentObjectView* CBaseView::OpenListView(CSuperPersistentObject* object, int definitionId) {
    if (!object) return nullptr;
    auto refuse = [object]() -> CPersistentObjectView* {
        delete object;
        return nullptr;
    };
    if (!object->HasPermission(DBRIGHT_SELECT) || !object->IsAccessAllowed(DBRIGHT_SELECT, nullptr)) return refuse();
    if (object->GetRecordState() == PORECORD_NONE) object->SetRecordState(PORECORD_LIST);
    const WORD id = static_cast<WORD>(definitionId ? definitionId : object->GetCurrentListDefinitionId());
    CViewDefinition* source =
        ViewDefinitionSource(DefinitionOf(object, id, &CSuperPersistentObject::GetListDefinition));
    if (!source) return refuse();
    object->SetCurrentListDefinition(id);
    auto* list = dynamic_cast<CListDefinition*>(source);
    const UINT templateId = list ? static_cast<UINT>(list->GetDialogTemplateId(FALSE)) : 0;
    if (IsModalView()) source->SetDialogFlag(1);
    CSuperApp* app = GetSuperApp();
    CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
    CPersistentObjectView* host = factory ? factory->CreateListView(static_cast<int>(templateId), GetWnd(),
                                                                    source->GetDialogFlag(),
                                                                    source->GetPropertyPageFlag())
                                          : nullptr;
    if (!host) return refuse();
    host->AddObject(object);
    return host->CreateHost(static_cast<int>(templateId)) ? host : nullptr;
}

CPersistentObjectView* CBaseView::OpenListViewById(int prototypeId, int definitionId) {
    CSuperApp* app = GetSuperApp();
    if (!app || !app->FindPrototype(static_cast<WORD>(prototypeId))) return nullptr;
    CSuperPersistentObject* object = CreateRecordForView(prototypeId);
    if (!object) return nullptr;
    object->SetRecordState(PORECORD_LIST);
    return OpenListView(object, definitionId);
}

BOOL CBaseView::AddLinkedWindow(CWnd* window) {
    if (!window || !::IsWindow(window->m_hWnd)) return FALSE;
    m_linkedWindows.Add(window->m_hWnd);
    return TRUE;
}

BOOL CBaseView::RemoveLinkedWindow(CWnd* window) {
    if (!window) {
        m_linkedWindows.RemoveAll();
        return TRUE;
    }
    for (INT_PTR i = m_linkedWindows.GetSize() - 1; i >= 0; --i)
        if (m_linkedWindows[i] == window->m_hWnd) m_linkedWindows.RemoveAt(i);
    return TRUE;
}

void CBaseView::GetLinkedWindows(CPtrArray& windows) { windows.Copy(m_linkedWindows); }

BOOL CBaseView::OnViewCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (lParam == 0) {
        if (CTrigger* trigger = FindCommandTrigger(id)) return ExecuteTrigger(trigger);
    } else if (HIWORD(wParam) == 0) {
        if (CTrigger* trigger = FindButtonTrigger(id)) return ExecuteButtonTrigger(trigger);
        CWnd* control = CWnd::FromHandle(reinterpret_cast<HWND>(lParam));
        if (IsToolbarWindow(control))
            if (CTrigger* trigger = FindCommandTrigger(id)) return ExecuteTrigger(trigger);
    }
    for (INT_PTR i = 0; i < m_linkedWindows.GetSize(); ++i) {
        HWND h = static_cast<HWND>(m_linkedWindows[i]);
        if (::IsWindow(h) && ::SendMessageW(h, WM_COMMAND, wParam, lParam)) return TRUE;
    }
    return FALSE;
}

BOOL CBaseView::OnViewCommandUI(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    auto* cmdUI = static_cast<CCmdUI*>(extra);
    if (code == CN_UPDATE_COMMAND_UI && cmdUI && cmdUI->m_nID == id && !handlerInfo) {
        const bool commandItem = !cmdUI->m_pOther || IsToolbarWindow(cmdUI->m_pOther);
        if (commandItem) {
            if (CTrigger* trigger = FindCommandTrigger(static_cast<int>(id))) return UpdateTriggerUI(cmdUI, trigger);
        } else if (CTrigger* trigger = FindButtonTrigger(static_cast<int>(id))) {
            return UpdateButtonTriggerUI(cmdUI, trigger);
        }
    }
    for (INT_PTR i = 0; i < m_linkedWindows.GetSize(); ++i) {
        HWND h = static_cast<HWND>(m_linkedWindows[i]);
        CWnd* window = ::IsWindow(h) ? CWnd::FromHandlePermanent(h) : nullptr;
        if (window && window->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
    }
    return FALSE;
}
