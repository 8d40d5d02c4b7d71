// The bases of the configuration sheet's pages (configsheet.h).
//
// CSuperPropPage: a configuration page with the Folders collection it is given and its
// session (released with the page). SetFolder(folders): a new collection is referenced (the
// old released); the collection's Session replaces the session held. A null collection
// raises E_POINTER, a failing Session call raises its HRESULT (_com_error).
//
// CSizingPage: a resizable page. WM_INITDIALOG makes the manager (as CSizingDialog, 60
// percent minimum, repaint off) and calls AddResizeControls; WM_SIZE applies it and, on the
// first page, moves every other made page onto this page's rectangle; WM_DESTROY deletes it.
#pragma once

#include "com/automation.h"
#include "framework/views/dialogview.h"
#include "framework/views/propertypageview.h"

class CSuperPropPage : public CPropertyPageView {
    DECLARE_DYNAMIC(CSuperPropPage)
public:
    explicit CSuperPropPage(UINT templateId, UINT captionId = 0);
    ~CSuperPropPage() override;

    void SetFolder(IDispatch* folders);
    IDispatch* GetFolders() const { return m_folders; }
    IDispatch* GetSession() const { return m_session; }

protected:
    IDispatch* m_session = nullptr;
    IDispatch* m_folders = nullptr;
};

class CSizingPage : public CSuperPropPage {
    DECLARE_DYNAMIC(CSizingPage)
public:
    explicit CSizingPage(UINT templateId, UINT captionId = 0);
    ~CSizingPage() override;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual BOOL CreateResizer();
    virtual BOOL AddResizeControls(CResizeObject* manager);
    CResizeObject* GetResizer() const { return m_sizing.Get(); }

protected:
    CSizingSupport m_sizing;
};
