// Record forms and lists for the views tests: a definition, a host in a multiple-document
// child (its records owned, its close answers set by the test), a factory that notes the hosts
// it is asked for and counts the records it makes, and an application with that factory.
#pragma once

#include <vector>

#include "afx/afxwin.h"
#include "framework/core/ovapp.h"
#include "framework/data/superpersistent.h"
#include "framework/views/listdef.h"
#include "framework/views/mdichilddlg.h"
#include "framework/views/viewdef.h"
#include "framework/views/persistentview.h"

namespace viewtest {

class CCountedRecord : public CSuperPersistentObject {
public:
    explicit CCountedRecord(int* live) : m_live(live) { ++*m_live; }
    ~CCountedRecord() override { --*m_live; }

private:
    int* m_live;
};

// A record form's or a list's definition with the given command and button ids (a list with
// the given dialog template).
inline CEntryDefinition* MakeFormDefinition(int id, std::vector<UINT> commands = {}, std::vector<UINT> buttons = {}) {
    auto* definition = new CEntryDefinition;
    definition->Init(id, L"Form", 0, 0);
    for (UINT command : commands) definition->AddCommandId(command);
    for (UINT button : buttons) definition->AddButtonId(button);
    return definition;
}

inline CListDefinition* MakeListDefinition(int id, int templateId, std::vector<UINT> commands = {}) {
    auto* definition = new CListDefinition;
    definition->Init(id, L"List", 0, 0);
    definition->SetDialogTemplateId(templateId);
    for (UINT command : commands) definition->AddCommandId(command);
    return definition;
}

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
