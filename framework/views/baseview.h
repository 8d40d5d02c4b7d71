// CBaseView: the logic half of every view of the framework (record forms, row lists, the
// property sheet view). It has no window of its own: a host derives from a window class first
// and a view class second and answers GetWnd with its window.
//
// It keeps:
// - owned objects (deleted last first by ReleaseViewObjects and the destructor);
// - command triggers and button triggers (CTrigger, criteria.h), each map keyed by the 16-bit
//   command id; a second trigger of an id is refused (the caller deletes it); Remove...(0)
//   deletes them all (TRUE even when empty), Remove...(id) FALSE when there is none;
// - the view's resize manager (owned; replaced, the old one deleted, when a new one is made);
// - linked windows: handles only, tested with IsWindow before each use, so a window that is
//   gone drops out silently. Commands and state changes go on to them.
//
// Definitions are CViewDefinition objects (a view reads their id, dialog and property-page
// flags, command and button ids and, for lists, the dialog template). A prototype's
// definition of an id is its list definition, else its entry definition; an object that is no
// view definition is not used.
//
// - CreateTriggers(definition, prototype id, buttons, commands): a trigger per command id
//   (commands) and per button id (buttons) of the definition; FALSE for none or no flag.
// - ExecuteTrigger: a list definition first offers data message 2 (value: prototype id, data:
//   the definition) to the open objects; an open list that takes it over (clears the continue
//   flag) ends it with FALSE, else OpenListViewById. An entry definition makes a new record
//   of the prototype (record state 3), offers data message 1 (data: the record); taken over,
//   the record is deleted and the answer FALSE, else OpenEntryView of it. A report definition
//   (looked for after list and entry definitions) is run by the factory's report runner
//   (reportexec.h) on a cleared record of the prototype, in the report's option as its mode;
//   the runner's answer.
// - UpdateTriggerUI: enabled when prototype and definition are found and: a list needs the
//   select right (8) and the prototype's access check for it (a report too); an entry a prototype that is not
//   read-only with the insert right (4) and its check. The item stops the routing.
// - OpenEntryView(object, definition id, key values): owns `object` from the call on and
//   deletes it on every refusal. It needs the select right (and the check with the values);
//   state 7, or 3 without values, needs insert (and not read-only). State 7 without values
//   becomes a cleared new record (3); with values the row is loaded (a failure shows the
//   connection's error, ReportErrorAndCloseQuery, and refuses) and becomes 2 with the update
//   right (not read-only), else 1. The entry definition is that of the id (when non-zero and
//   known), else the object's own id's. A modal view marks it modal (dialog flag 1). The
//   factory's CreateEntryView(definition id, 0, dialog flag, page flag) makes the host, which
//   takes the object (AddObject) and runs CreateHost(definition id). The answer is the host
//   when its window was made, else null.
// - OpenListView(object, definition id): the same ownership; select right; state 7 becomes 5;
//   the list definition of the id (or the object's current one) becomes current; the host of
//   its template (CListDefinition::GetDialogTemplateId(FALSE)) from CreateListView.
// - OpenEntryViewById / OpenListViewById: a new record of the registered prototype (state 7 /
//   as above), null without one.
// - ActivateView: a page stands for its sheet, a sheet inside an MDI child for that child; an
//   MDI child is restored when iconic, else activated; another window is brought to the top.
// - IsModalView: up the parents from GetWnd: an MDI child answers FALSE, a dialog view TRUE, an
//   MDI frame ends the walk; a property sheet on the way makes the answer TRUE.
// - OnViewCommand(wParam, lParam): a menu or accelerator runs the command trigger; a control's
//   click (code 0) the button trigger (a toolbar's: the command trigger); otherwise, or
//   without a trigger, the command goes to each linked window until one answers non-zero.
// - OnViewCommandUI: an update request (code -1) of a menu or toolbar item asks the command
//   trigger, of another item the button trigger; otherwise the linked windows' command routing.
// - SetState: the state, then SetState of every linked window whose object is a CVisual.
#pragma once

#include "afx/afxwin.h"
#include "base/collections.h"
#include "framework/controls/visual.h"
#include "framework/core/records.h"
#include "framework/data/criteria.h"

class CResizeObject;
class CSuperPersistentObject;
class CPersistentObjectView;
class CViewDefinition;

// The object as a view definition (entry, list or report); null for null or anything else.
CViewDefinition* ViewDefinitionSource(CObject* definition);

// Data messages of the views.
enum : int {
    DM_VIEW_OPEN_ENTRY = 1,
    DM_VIEW_OPEN_LIST = 2,
    DM_VIEW_CLOSE_IF_YOU_CAN = 14,
    DM_VIEW_CLOSE_NOW = 15,
};

class CBaseView : public CVisual {
public:
    CBaseView();
    ~CBaseView() override;
    CBaseView(const CBaseView&) = delete;
    CBaseView& operator=(const CBaseView&) = delete;

    void SetState(int state) override;

    virtual void ResizeView(int width, int height);
    virtual CWnd* GetControl(int id);
    virtual BOOL GetControlClassName(CString& name, int id);
    virtual BOOL IsControlOfClass(LPCTSTR name, int id);
    virtual BOOL CreateTriggers(CObject* definition, int prototypeId, BOOL withButtons, BOOL withCommands);
    virtual BOOL AddCommandTrigger(CTrigger* trigger);
    virtual BOOL RemoveCommandTrigger(int id);
    virtual BOOL AddButtonTrigger(CTrigger* trigger);
    virtual BOOL RemoveButtonTrigger(int id);
    virtual BOOL ExecuteTrigger(CTrigger* trigger);
    virtual BOOL UpdateTriggerUI(CCmdUI* cmdUI, CTrigger* trigger);
    virtual BOOL ExecuteButtonTrigger(CTrigger* trigger);
    virtual BOOL UpdateButtonTriggerUI(CCmdUI* cmdUI, CTrigger* trigger);
    virtual BOOL ActivateView();
    virtual BOOL IsModalView();
    virtual void ReleaseViewObjects();
    virtual CPersistentObjectView* OpenEntryView(CSuperPersistentObject* object, int definitionId,
                                                 CMapWordToString* values);
    virtual CPersistentObjectView* OpenEntryViewById(int prototypeId, int definitionId, CMapWordToString* values);
    virtual CPersistentObjectView* OpenListView(CSuperPersistentObject* object, int definitionId);
    virtual CPersistentObjectView* OpenListViewById(int prototypeId, int definitionId);
    virtual BOOL AddLinkedWindow(CWnd* window);
    virtual BOOL RemoveLinkedWindow(CWnd* window);
    virtual void GetLinkedWindows(CPtrArray& windows);
    virtual BOOL OnViewCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnViewCommandUI(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);

    // Owned objects and the resize manager.
    INT_PTR AddViewObject(CObject* object) { return m_viewObjects.Add(object); }
    INT_PTR GetViewObjectCount() const { return m_viewObjects.GetSize(); }
    CResizeObject* GetResizeManager() const { return m_resizeManager; }
    // Takes `manager` (null: none), deleting the one held before.
    void SetResizeManager(CResizeObject* manager);
    CTrigger* FindCommandTrigger(int id) const;
    CTrigger* FindButtonTrigger(int id) const;

protected:
    // Creates a new record of the prototype for a view of this one (CreatePersistentObject
    // without an owner here; persistent object views pass their own record).
    virtual CSuperPersistentObject* CreateRecordForView(int prototypeId);
    static BOOL AddTrigger(CMapWordToOb& map, CTrigger* trigger);
    static BOOL RemoveTrigger(CMapWordToOb& map, int id);
    static CTrigger* FindTrigger(const CMapWordToOb& map, int id);
    // The prototype and its view definition of a trigger; false when either is missing.
    enum class TriggerKind { List, Entry, Report };
    static bool LookUp(CTrigger* trigger, CSuperPersistentObject*& prototype, CObject*& definition, TriggerKind& kind);
    // Runs the report of a report trigger on a cleared record of the prototype.
    BOOL RunReportTrigger(int prototypeId, int definitionId);

    CObArray m_viewObjects;
    CMapWordToOb m_commandTriggers{10};
    CMapWordToOb m_buttonTriggers{10};
    CResizeObject* m_resizeManager = nullptr;
    CPtrArray m_linkedWindows;
};
