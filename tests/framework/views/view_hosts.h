// Record forms and lists for the views tests: a definition, a host in a multiple-document
// child (its records owned, its close answers set by the test), a factory that notes the hosts
// it is asked for and counts the records it makes, and an application with that factory.
#pragma once

#include <vector>

#include "afx/afxwin.h"
#include "framework/core/ovapp.h"
#include "framework/data/superpersistent.h"
#include "framework/views/mdichilddlg.h"
#include "framework/views/persistentview.h"

namespace viewtest {

class CCountedRecord : public CSuperPersistentObject {
public:
    explicit CCountedRecord(int* live) : m_live(live) { ++*m_live; }
    ~CCountedRecord() override { --*m_live; }

private:
    int* m_live;
};

class CTestDefinition : public CObject, public CViewDefinitionSource {
public:
    CTestDefinition(int id, UINT templateId = 0) : m_id(id), m_templateId(templateId) {}
    int GetId() override { return m_id; }
    int GetDialogFlag() override { return m_dialog; }
    void SetDialogFlag(int flag) override { m_dialog = flag; }
    int GetPropertyPageFlag() override { return m_page; }
    void GetCommandIds(CUIntArray& ids) override {
        for (UINT id : m_commands) ids.Add(id);
    }
    void GetButtonIds(CUIntArray& ids) override {
        for (UINT id : m_buttons) ids.Add(id);
    }
    UINT GetTemplateId(BOOL) override { return m_templateId; }

    int m_id;
    UINT m_templateId;
    int m_dialog = 0;
    int m_page = 0;
    std::vector<UINT> m_commands;
    std::vector<UINT> m_buttons;
};

// A record form or list in a multiple-document child window.
class CTestHost : public CMDIView, public CPersistentObjectView {
public:
    explicit CTestHost(UINT templateId) : CMDIView(templateId) {}
    CWnd* GetWnd() override { return this; }
    BOOL CreateHost(int definitionId) override {
        SetDefinitionId(definitionId);
        return Create(0);
    }
    BOOL CloseAccepted() override { return DestroyWindow(); }
    BOOL CloseCancelled(CDataMessage*) override { return refuseClose ? FALSE : DestroyWindow(); }
    BOOL OnMessage2(CDataMessage* message) override {
        if (takeOverLists) message->m_continue = FALSE;
        return TRUE;
    }
    bool refuseClose = false;
    bool takeOverLists = false;
};

struct MadeHost {
    int id;
    ViewHostKind kind;
};

class CViewTestFactory : public CObjectFactory {
public:
    CSuperPersistentObject* CreateSuperPersistentObject(WORD) override { return new CCountedRecord(&live); }
    CPersistentObjectView* CreateEntryView(int id, CWnd*, BOOL inDialog, BOOL onPage) override {
        made.push_back({id, ChooseViewHost(inDialog, onPage)});
        return new CTestHost(9301);
    }
    CPersistentObjectView* CreateListView(int templateId, CWnd*, BOOL inDialog, BOOL onPage) override {
        made.push_back({templateId, ChooseViewHost(inDialog, onPage)});
        return new CTestHost(static_cast<UINT>(templateId));
    }
    int live = 0;
    std::vector<MadeHost> made;
};

class CViewsTestApp : public COVApp {
public:
    explicit CViewsTestApp(LPCTSTR name = L"BaseViewTest") : COVApp(name) {}
    CObjectFactory* GetObjectFactory() override { return &factory; }
    CViewTestFactory factory;
};

}  // namespace viewtest
