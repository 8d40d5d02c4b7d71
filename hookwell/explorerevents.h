// Outlook's explorer windows as the connection object follows them, and the toolbar of the
// Outlook versions before the ribbon (version level 3 and below).
//
// - CExplorersEvents: the sink of the Explorers collection; NewExplorer connects the
//   connection object anew when no other window is open (the new one is then the primary
//   window), else advises a CExplorerEvents on the new window with ordinal count - 1.
// - CExplorerEvents: the sink of one explorer window (ordinal 0 is the primary window, whose
//   toolbar is built when advised; a later window builds it on its first Activate,
//   FolderSwitch, BeforeFolderSwitch or SelectionChange). A switch to another folder saves
//   the toolbar's state for the folder left, restores it for the new one and redraws the
//   ribbon's run buttons; a selection attaches the folder's change sink when the folder is
//   linked and removes it when not; while a run is busy the signing prompt ("will no longer
//   be digitally signed") is answered Yes on Deactivate; Close frees the toolbar's records,
//   and for the primary window marks the connection object closing and stops its event
//   manager. The last sink destroyed after its window closed frees the connection object's
//   Outlook objects (FreeAll, and Shutdown from version level 4).
// - The toolbar (commandbar.cpp): "Orvantis", with the hidden marker control "_106$" and six
//   buttons tagged "106" + id (setup 33002, load item 33010, load all 33014, store item 33006,
//   store all 33019, help 33020); "BlockToolbarLoad" 1 builds none, "BlockToolbarBitmapLoad"
//   1 gives captions only and no faces (faces are pasted through the clipboard). A click posts
//   "WM_COMBAR_BUTTON" with the button's OnAction as a number (not a number: 0). A button whose
//   control went is searched for again by its tag at most once every 5 seconds.
// - The toolbar's state (barstate.cpp) in "Commandbars\Orvantis": "Position" (visible, Left,
//   Top, RowIndex, Position), the local name, and per button its style and group ("<id>"),
//   "<id>Caption", "<id>Show" and "<id>CustomAction" (0 to 4 binds the button to that run
//   operation; anything else is written back as -1); the folder link's "DisableTBAR..."
//   values disable run buttons while that folder is shown.
// Errors of Outlook's toolbar objects inside an event are shown as warnings with the
// operation's pattern and never leave the event.
#pragma once

#include <functional>
#include <vector>

#include "base/cstring.h"
#include "com/comerror.h"
#include "com/comtoolkit.h"
#include "com/comcp.h"
#include "com/connpoint.h"
#include "hookwell/interfaces.h"
#include "outlook/outlook.h"

namespace hookwell {

class CTetherlink;
class CEventManager;
class CExplorerEvents;

// Toolbar ids and texts.
inline constexpr int kBarNameId = 106;
inline constexpr UINT kBarRefindSeconds = 5;

// The tag of the toolbar's marker control ("_106$") and of a button ("106" + id).
CString MakeMarkerTag();
CString MakeButtonTag(int id);

// The click sink of one button (_CommandBarButtonEvents): a click hands the button's
// OnAction, read as a number, to the connection object (ITetherlink::OnBarClick).
class CComBarEventHandler : public IDispatch {
public:
    CComBarEventHandler(ITetherlink* owner, IConnectionPoint* point);
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetTypeInfoCount(UINT* n) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;
    virtual void OnClick(IDispatch* control, BOOL* cancelDefault);
    // Unadvises and lets go of the owner and the point; answers the references left.
    ULONG Disconnect();
    DWORD m_cookie = 0;

private:
    virtual ~CComBarEventHandler();
    IConnectionPoint* m_point;
    ITetherlink* m_owner;
    LONG m_refs = 1;
};

// One button of one window's toolbar.
class CCommandBarButtonInfo {
public:
    CCommandBarButtonInfo(ITetherlink* owner, const CString& tag);
    virtual ~CCommandBarButtonInfo();
    CCommandBarButtonInfo(const CCommandBarButtonInfo&) = delete;
    CCommandBarButtonInfo& operator=(const CCommandBarButtonInfo&) = delete;

    virtual int GetStyle();
    virtual void SetStyle(int style);
    virtual BOOL IsDisabled() { return FALSE; }
    virtual BOOL AdviseClick();
    void UnadviseClick();
    void SetControl(IDispatch* control);
    void SetTag(int id);
    // TRUE while its control is on a bar; with a window sink, a control that went is looked
    // for again by its tag (at most once every kBarRefindSeconds).
    BOOL IsAlive(CExplorerEvents* window);

    IDispatch* m_control = nullptr;  // the _CommandBarButton (held)
    int m_id = 0;
    long long* m_lastRefind = nullptr;
    CComBarEventHandler* m_clickSink = nullptr;
    ITetherlink* m_owner = nullptr;  // held
    CString m_tag;
};

// The base of the event sinks: the event source (held) and the advise cookie; events come by
// DISPID only.
class CEventCookie : public IDispatch {
public:
    virtual ~CEventCookie();
    STDMETHODIMP GetTypeInfoCount(UINT* n) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    void SetSource(IUnknown* source);

    IUnknown* m_source = nullptr;
    DWORD m_cookie = 0;
};

// The sink of one explorer window.
class CExplorerEvents : public CComObjectRootEx<CComSingleThreadModel>, public CEventCookie {
public:
    BEGIN_COM_MAP(CExplorerEvents)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY_IID(DIID_ExplorerEvents, IDispatch)
    END_COM_MAP()

    CExplorerEvents() = default;
    ~CExplorerEvents() override;

    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT*) override;

    virtual long OnActivate() { return 0; }
    virtual long OnFolderSwitch();
    virtual long OnBeforeFolderSwitch(IDispatch* newFolder, BOOL* cancel);
    virtual long OnViewSwitch() { return 0; }
    virtual long OnBeforeViewSwitch() { return 0; }
    virtual long OnDeactivate();
    virtual long OnSelectionChange();
    virtual long OnClose();

    void Register(CTetherlink* owner);
    CEventManager* GetEventManager();
    IDispatch* GetCurrentFolder();  // held, or null
    CString GetCurrentFolderId();
    BOOL IsCurrentFolderLinked(CString* entryId = nullptr, CString* storeId = nullptr);
    HRESULT Advise();
    HRESULT Unadvise();

    // The toolbar (commandbar.cpp).
    void AddCommandBars(BOOL atCreation);
    BOOL AddCommandBar(IDispatch* commandBars);
    BOOL AddCommandBarItem(int id, int tipId, int bitmapId, int style, IDispatch* bar);
    IDispatch* GetCommandBars(BOOL quiet);  // held, or null
    IDispatch* GetCommandBar();             // held, or null
    IDispatch* FindControlByTag(const CString& tag);  // held, or null
    BOOL RemoveCommandBar();
    void RemoveButtons();
    // Runs a toolbar step inside an event: an error of Outlook's toolbar objects is shown as
    // a warning with the pattern and goes no further.
    void GuardBar(LPCWSTR pattern, const std::function<void()>& step);

    // The toolbar's state (barstate.cpp).
    void SaveBarState(const CString& entryId);
    void SaveButtonStates(const CString& section);
    BOOL RestoreBarState(const CString& entryId);
    BOOL ApplyButtonSettings(const CString& section);

    int m_ordinal = 0;
    CTetherlink* m_owner = nullptr;
    BOOL m_hasCommandBar = FALSE;
    BOOL m_closed = FALSE;
    // Set by the window's Close event only: a toolbar removed by the connection object
    // (which also marks the sink closed) ends nothing when the sink goes.
    BOOL m_windowClosed = FALSE;
    std::vector<CCommandBarButtonInfo*> m_buttons;
    CString m_lastFolder;
    CString m_restoredFolder;
};

// The sink of the Explorers collection.
class CExplorersEvents : public CComObjectRootEx<CComSingleThreadModel>, public CEventCookie {
public:
    BEGIN_COM_MAP(CExplorersEvents)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY_IID(DIID_ExplorersEvents, IDispatch)
    END_COM_MAP()

    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT*) override;
    virtual long OnNewExplorer(IDispatch* explorer);

    CTetherlink* m_owner = nullptr;
};

HRESULT AdviseEvents(IDispatch* explorer, CTetherlink* owner, int ordinal);
HRESULT AdviseExplorersEvents(IDispatch* explorers, CTetherlink* owner, DWORD* cookie);
HRESULT UnadviseExplorersEvents(IDispatch* explorers, DWORD cookie);

}  // namespace hookwell
