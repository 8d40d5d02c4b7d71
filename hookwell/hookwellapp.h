// CHookwellApp: the application class of Hookwell (one global instance, built when the module
// loads; InitInstance runs when the module is attached, ExitInstance when it goes).
//
// - The profile lies under Software\Velmora\Orvantis (registry key "Velmora", profile name
//   string 57344 "Orvantis"); boxes carry the caption "Orvantis".
// - InitInstance clears the disabled state, starts the COM module with its object map, sets
//   the registry key, runs the framework's start and registers the Outlook layer's services.
//   ExitInstance ends the COM module and does the framework's clean-up (factory, prototypes,
//   named connections).
// - Message boxes (DoMessageBox): while the module is disabled (the database interface object
//   could not be made; its creation error was shown when that began) only the refusals of
//   user commands are shown; every other box answers 0 and is written to the event log as a
//   warning (an error box as an error). A box with only OK is suppressed (answer 5,
//   IDIGNORE) while "BlockMessageBox" in Settings\AdminOptions is 1, unless the refusal of a
//   user command is being shown; questions are always shown.
// - The owner of a box (ShowOwnedMessageBox): running outside Outlook, Outlook's main window
//   (class "rctrl_renwnd32"); otherwise the window the event manager's database interface
//   object names (GetHWNDParent); a visible owner gets the box (framework/core/ownedbox.h).
//   Without one the stop flag suppresses the box (answer 0), else the framework's standard
//   box is shown.
#pragma once

#include <mutex>

#include "framework/core/ovapp.h"

namespace hookwell {

class CEventManager;

// The class name of Outlook's main window.
inline constexpr wchar_t kOutlookMainWindowClass[] = L"rctrl_renwnd32";

class CHookwellApp : public COVApp {
    DECLARE_DYNAMIC(CHookwellApp)
public:
    CHookwellApp();
    ~CHookwellApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;
    CObjectFactory* GetObjectFactory() override;

    virtual int ShowOwnedMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    CEventManager* GetEventManager() const { return m_eventManager; }
    void SetEventManager(CEventManager* manager) { m_eventManager = manager; }
    BOOL IsOutside() const { return m_outside; }
    void SetOutside(BOOL outside) { m_outside = outside; }
    BOOL IsDisabled() const { return m_disabled; }
    void SetDisabled(BOOL disabled) { m_disabled = disabled; }
    BOOL IsShowingRefusal() const { return m_showingRefusal; }
    void SetShowingRefusal(BOOL showing) { m_showingRefusal = showing; }

    // "OVSyncMutex", which serialises the outside scheduler's runs across processes: made
    // (not owned) on first need and kept as long as the module.
    HANDLE GetSyncMutex();
    // Help requests (the help command of the event manager): the last one is kept.
    virtual void WinHelpInternal(DWORD_PTR data, UINT command);
    UINT GetLastHelpCommand() const { return m_lastHelpCommand; }
    int GetHelpRequestCount() const { return m_helpRequests; }

private:
    HWND FindBoxOwner();

    CEventManager* m_eventManager = nullptr;
    BOOL m_outside = FALSE;
    BOOL m_disabled = FALSE;
    BOOL m_showingRefusal = FALSE;
    std::once_flag m_syncMutexOnce;
    HANDLE m_syncMutex = nullptr;
    UINT m_lastHelpCommand = 0;
    int m_helpRequests = 0;
};

// The module's application object (null when the current one is not Hookwell's).
CHookwellApp* GetHookwellApp();

}  // namespace hookwell
