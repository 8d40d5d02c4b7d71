// CMainView: the main view of a module's user interface, a multiple-document frame window
// with a status bar and the objects it owns, as far as the application's status progress
// needs it (CSuperApp::ShowStatusProgress finds it as the main window of the thread).
//
// - Owned objects: AddViewObject hands an object to the view; ReleaseViewObjects and the
//   destructor delete them from the last added to the first.
// - GetStatusProgressCtrl(place): the progress control of the status bar (the frame's
//   message bar); null when the bar is missing or hidden. The control is the bar's child with
//   id 1; without one it is created there (WS_CHILD | PBS_SMOOTH, an empty rectangle) and
//   becomes an owned object (null when that fails, or when the id is taken by a window that
//   is no CProgressCtrl). With `place` it is put in the right
//   fifth of the bar's first pane (of the bar's client area when the bar is not a
//   CStatusBar), two pixels inside at the top and the bottom, set to position 0 and shown.
#pragma once

#include "afx/frame.h"
#include "base/collections.h"

class CMainView : public CMDIFrameWnd {
    DECLARE_DYNAMIC(CMainView)
public:
    static constexpr UINT kProgressControlId = 1;

    CMainView();
    ~CMainView() override;

    virtual CProgressCtrl* GetStatusProgressCtrl(BOOL place);
    void AddViewObject(CObject* object);
    void ReleaseViewObjects();
    INT_PTR GetViewObjectCount() const { return m_ownedObjects.GetSize(); }

protected:
    CObArray m_ownedObjects;
};
