// The add-in host: what Outlook does with its COM add-ins, in this process, over an
// application object of the object model (outlook/outlook.h). Tests and the host program
// drive it step by step.
//
// - Registration: an add-in is a subkey named by its ProgID of
//   Software\Microsoft\Office\Outlook\Addins under HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER
//   (the user's key wins where both hold one) with the DWORD "LoadBehavior"; 3 loads it at
//   start. "FriendlyName" and "Description" are shown by its COMAddIn.
// - Start: each add-in with "LoadBehavior" 3 is made in process by its ProgID and connected:
//   OnConnection(application, ext_cm_Startup, its COMAddIn); then, with version 14 and on,
//   its ribbon (GetCustomUI with kExplorerRibbonId, the document read, onLoad with the
//   IRibbonUI); then the first explorer is opened and the ribbon shown; then
//   OnStartupComplete for each, and the application's Startup event.
// - Connect at run time (or COMAddIn.Connect = true): OnConnection with ext_cm_AfterStartup,
//   the ribbon, no OnStartupComplete. Disconnect (or Connect = false): OnDisconnection with
//   ext_dm_UserClosed.
// - Quit (also Application.Quit): each explorer's Close, the Quit event, OnBeginShutdown and
//   then OnDisconnection (ext_dm_HostShutdown) of each add-in. A fast quit sends only the
//   Quit event; the add-ins are let go without calls.
// - Ribbon: showing it asks, for every control not asked yet or invalidated since
//   (IRibbonUI.InvalidateControl, Invalidate), getVisible, getEnabled and getPressed where
//   the document names them, and loadImage for its image. Click and Check show the ribbon
//   first, then call onAction with an IRibbonControl (Id, Context = the active explorer,
//   Tag), a check box also with its new state; a control that is disabled or hidden (itself
//   or an enclosing control) refuses (E_ACCESSDENIED, nothing called).
// - Faults are reported (TakeReports) and the host goes on: an add-in that cannot be made or
//   fails OnConnection (named by its ProgID, left unconnected), a refused ribbon document
//   (add-in, line, column, reason; the add-in goes on without that tab), a callback that
//   is missing, fails or throws.
// One thread: the host and its add-ins run on the thread that made it (COM initialised).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/officeaddin.h"

namespace orv::host {

inline constexpr const wchar_t* kAddinsKey = L"Software\\Microsoft\\Office\\Outlook\\Addins";
inline constexpr const wchar_t* kExplorerRibbonId = L"Microsoft.Outlook.Explorer";

// A failure's text: the error description the failed call left on the thread (taken from it)
// when there is one, and the code ("0x80080005").
ORV_PLATFORM_API std::wstring FailureText(HRESULT hr);

struct RibbonControlState {
    bool asked = false;  // its state was asked since it was last invalidated
    bool visible = true;
    bool enabled = true;
    bool pressed = false;
    bool picture = false;  // loadImage gave a picture
};

class ORV_PLATFORM_API AddinHost {
public:
    explicit AddinHost(IDispatch* application);
    ~AddinHost();  // lets connected add-ins go without calls (as a fast quit)
    AddinHost(const AddinHost&) = delete;
    AddinHost& operator=(const AddinHost&) = delete;

    HRESULT Start();
    // ProgIDs of the connected add-ins, in connection order.
    std::vector<std::wstring> Connected() const;
    HRESULT Connect(const std::wstring& progId);
    HRESULT Disconnect(const std::wstring& progId);
    HRESULT Quit(bool fast);
    // The COMAddIn of a connected add-in (AddRef'ed).
    HRESULT GetCOMAddIn(const std::wstring& progId, COMAddIn** out) const;

    // Ribbon.
    bool HasRibbon(const std::wstring& progId) const;
    HRESULT ShowRibbon();
    HRESULT Click(const std::wstring& progId, const std::wstring& controlId);
    HRESULT Check(const std::wstring& progId, const std::wstring& controlId, bool checked);
    HRESULT GetControlState(const std::wstring& progId, const std::wstring& controlId, RibbonControlState& out) const;
    // Ids invalidated through the add-in's IRibbonUI since last taken (in the order asked).
    std::vector<std::wstring> TakeInvalidated(const std::wstring& progId);

    std::vector<std::wstring> TakeReports();

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}  // namespace orv::host
