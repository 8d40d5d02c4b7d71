// CAuxComponentLink: the optional outside auxiliary component (class id
// {2F35794D-4574-4BCF-B0A5-3B16AF985788}, interface IAuxComponent). Connect(application, mode)
// creates and runs it; in mode 3 it hands it the application (SetApplication, a VT_DISPATCH
// VARIANT); then switches it on (Switch(mode, TRUE)); only when both answer S_OK it keeps the
// component, the application and the mode, else it lets go of everything (FALSE). Release
// switches it off (errors ignored) while the mode is not -1 and lets go. A missing component
// changes nothing else.
#pragma once

#include "com/automation.h"
#include "com/comtypes.h"
#include "com/unknwn.h"

ORV_DEFINE_GUID(CLSID_AuxComponent, "2F35794D-4574-4BCF-B0A5-3B16AF985788");

struct IAuxComponent : IUnknown {
    STDMETHOD(SetApplication)(VARIANT application) PURE;
    STDMETHOD(Switch)(int mode, VARIANT_BOOL on) PURE;
};
ORV_DECLARE_IID(IAuxComponent, "66EEF543-A9AC-4A9D-AA3C-1ED148AC8FFE");

namespace hookwell {

class CAuxComponentLink {
public:
    CAuxComponentLink() = default;
    ~CAuxComponentLink() { Release(); }
    CAuxComponentLink(const CAuxComponentLink&) = delete;
    CAuxComponentLink& operator=(const CAuxComponentLink&) = delete;

    BOOL Connect(IDispatch* application, int mode);
    void Release();
    BOOL IsConnected() const { return m_component != nullptr; }
    int GetMode() const { return m_mode; }

private:
    IAuxComponent* m_component = nullptr;
    IDispatch* m_application = nullptr;
    int m_mode = -1;
};

}  // namespace hookwell
