#include "framework/views/persistentview.h"

#include "com/formatmsg.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "framework/data/superpersistent.h"
#include "framework/views/resizeobject.h"

namespace {

int ReportModeOf(UINT id) {
    switch (id) {
        case ID_VIEW_PRINT: return 1;
        case ID_VIEW_PRINT_PREVIEW: return 2;
        case ID_VIEW_EXPORT_FIRST: return 3;
        case ID_VIEW_EXPORT_SECOND: return 4;
        default: return 0;
    }
}

}  // namespace

CPersistentObjectView::CPersistentObjectView() {
    if (CSuperApp* app = GetSuperApp()) app->AddOpenObject(this);
}

CPersistentObjectView::~CPersistentObjectView() {
    if (m_ownsObjects) DeleteObject(-1);
    if (CSuperApp* app = GetSuperApp()) app->RemoveOpenObject(this);
}

BOOL CPersistentObjectView::OnMessage14(CDataMessage* message) {
    ActivateView();
    if (!OnCancel() && message) message->m_continue = FALSE;
    return TRUE;
}

BOOL CPersistentObjectView::OnMessage15(CDataMessage* message) {
    CloseCancelled(message);
    return TRUE;
}

CSuperPersistentObject* CPersistentObjectView::CreateRecordForView(int prototypeId) {
    return CreatePersistentObject(static_cast<WORD>(prototypeId), GetObject(0));
}

CPersistentObjectView* CPersistentObjectView::OpenEntryViewById(int prototypeId, int definitionId,
                                                                CMapWordToString* values) {
    return CBaseView::OpenEntryViewById(prototypeId, definitionId, values);
}

CPersistentObjectView* CPersistentObjectView::OpenListViewById(int prototypeId, int definitionId) {
    return CBaseView::OpenListViewById(prototypeId, definitionId);
}

CSuperPersistentObject* CPersistentObjectView::GetObject(INT_PTR index) const {
    if (index < 0 || index >= m_objects.GetSize()) return nullptr;
    return static_cast<CSuperPersistentObject*>(m_objects[index]);
}

INT_PTR CPersistentObjectView::AddObject(CSuperPersistentObject* object) { return m_objects.Add(object); }

BOOL CPersistentObjectView::DeleteObject(INT_PTR index) {
    if (index == -1) {
        for (INT_PTR i = m_objects.GetSize() - 1; i >= 0; --i) delete static_cast<CSuperPersistentObject*>(m_objects[i]);
        m_objects.RemoveAll();
        return TRUE;
    }
    CSuperPersistentObject* object = GetObject(index);
    if (!object) return FALSE;
    m_objects.RemoveAt(index);
    delete object;
    return TRUE;
}

BOOL CPersistentObjectView::RemoveObject(INT_PTR index) {
    if (index == -1) {
        m_objects.RemoveAll();
        return TRUE;
    }
    if (!GetObject(index)) return FALSE;
    m_objects.RemoveAt(index);
    return TRUE;
}

int CPersistentObjectView::GetRecordState() const {
    CSuperPersistentObject* object = GetObject(0);
    return object ? object->GetRecordState() : PORECORD_NONE;
}

void CPersistentObjectView::SetReadOnly(BOOL readOnly) {
    for (INT_PTR i = 0; i < m_objects.GetSize(); ++i)
        if (CSuperPersistentObject* object = GetObject(i)) object->SetReadOnly(readOnly);
}

int CPersistentObjectView::SetTransferMode(int mode) {
    const int previous = m_transferMode;
    m_transferMode = mode;
    return previous;
}

int CPersistentObjectView::SetRefreshMode(int mode) {
    const int previous = m_refreshMode;
    m_refreshMode = mode;
    return previous;
}

BOOL CPersistentObjectView::InitView() {
    if (!CheckWindowResources(TRUE, m_resourceTestSize)) return FALSE;
    CSuperApp* app = GetSuperApp();
    CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
    CResizeObject* manager = factory ? factory->CreateResizeManager(GetWnd()) : nullptr;
    if (manager) {
        SetResizeManager(manager);
        manager->AddListViewRules();
    }
    return TRUE;
}

BOOL CPersistentObjectView::CheckWindowResources(BOOL showError, int windowCount) {
    if (HDWP reserved = ::BeginDeferWindowPos(windowCount)) {
        ::EndDeferWindowPos(reserved);
        return TRUE;
    }
    if (showError) {
        DWORD code = ::GetLastError();
        if (!code) code = ERROR_NOT_ENOUGH_MEMORY;
        CSuperApp* app = GetSuperApp();
        CString text;
        if (app) app->LoadMessageText(text, IDS_NOT_ENOUGH_MEMORY);
        wchar_t buffer[1024] = {};
        if (::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 1024, nullptr))
            text += CString(L"\nSystem error:") + buffer;
        if (app) app->ShowError(text);
    }
    return FALSE;
}

BOOL CPersistentObjectView::GetSettingsSection(CString& section) {
    CSuperApp* app = GetSuperApp();
    if (!app || !app->GetConnectionUserName(section)) return FALSE;
    CString id;
    id.Format(L"%d", m_definitionId);
    section += L"\\Views\\V" + id;
    return TRUE;
}

BOOL CPersistentObjectView::OnViewCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const int mode = ReportModeOf(id);
    if (mode && CanRunReport(1)) return RunReport(mode);
    if (static_cast<int>(id) == m_sendMailCommand) {
        OnSendMailCommand();
        return TRUE;
    }
    return CBaseView::OnViewCommand(wParam, lParam);
}

BOOL CPersistentObjectView::OnViewCommandUI(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    auto* cmdUI = static_cast<CCmdUI*>(extra);
    if (code == CN_UPDATE_COMMAND_UI && cmdUI && cmdUI->m_nID == id && !handlerInfo) {
        if (const int mode = ReportModeOf(id)) {
            if (CanRunReport(mode)) {
                cmdUI->Enable(TRUE);
                return TRUE;
            }
        } else if (static_cast<int>(id) == m_sendMailCommand && CanSendMail()) {
            cmdUI->Enable(TRUE);
            return TRUE;
        }
    }
    return CBaseView::OnViewCommandUI(id, code, extra, handlerInfo);
}
