#include "framework/views/mainview.h"

#include <algorithm>
#include <memory>

IMPLEMENT_DYNAMIC(CMainView, CMDIFrameWnd)

CMainView::CMainView() = default;

CMainView::~CMainView() {
    // The owned controls go with their windows while the frame's window still exists.
    ReleaseViewObjects();
}

void CMainView::AddViewObject(CObject* object) {
    if (object) m_ownedObjects.Add(object);
}

void CMainView::ReleaseViewObjects() {
    for (INT_PTR i = m_ownedObjects.GetSize() - 1; i >= 0; --i) delete m_ownedObjects.GetAt(i);
    m_ownedObjects.RemoveAll();
}

CProgressCtrl* CMainView::GetStatusProgressCtrl(BOOL place) {
    CWnd* bar = GetMessageBar();
    if (!bar || !bar->IsWindowVisible()) return nullptr;

    CProgressCtrl* progress = nullptr;
    if (HWND child = ::GetDlgItem(bar->m_hWnd, kProgressControlId)) {
        // Another window under the id is not taken for the progress control (nor doubled).
        progress = DYNAMIC_DOWNCAST(CProgressCtrl, CWnd::FromHandlePermanent(child));
        if (!progress) return nullptr;
    } else {
        auto made = std::make_unique<CProgressCtrl>();
        RECT empty{0, 0, 0, 0};
        if (!made->Create(WS_CHILD | PBS_SMOOTH, empty, bar, kProgressControlId)) return nullptr;
        progress = made.release();
        AddViewObject(progress);
    }
    if (place) {
        RECT pane{0, 0, 0, 0};
        if (auto* statusBar = DYNAMIC_DOWNCAST(CStatusBar, bar))
            statusBar->GetItemRect(0, &pane);
        else
            bar->GetClientRect(&pane);
        LONG width = pane.right - pane.left;
        progress->MoveWindow(pane.right - width / 5, pane.top + 2, width / 5,
                              std::max<LONG>(0, pane.bottom - pane.top - 4));
        progress->SetPos(0);
        progress->ShowWindow(SW_SHOW);
    }
    return progress;
}
