// Connection points: how an object calls back the sinks that clients give it.
//
// An object that raises events answers IConnectionPointContainer; FindConnectionPoint(iid)
// gives the point of one outgoing interface (CONNECT_E_NOCONNECTION when it has none).
// IConnectionPoint::Advise(sink, &cookie) connects a sink (the point asks the sink for its
// outgoing interface; CONNECT_E_CANNOTCONNECT when it lacks it; CONNECT_E_ADVISELIMIT when the
// point is full) and returns a cookie; Unadvise(cookie) disconnects it (CONNECT_E_NOCONNECTION
// for a cookie the point does not know). EnumConnections and EnumConnectionPoints give
// snapshots; the CONNECTDATA returned holds a reference the caller releases.
#pragma once

#include "com/guid.h"

struct IConnectionPoint;
struct IConnectionPointContainer;

struct CONNECTDATA {
    IUnknown* pUnk;
    DWORD dwCookie;
};
typedef CONNECTDATA* LPCONNECTDATA;

struct IEnumConnections : IUnknown {
    STDMETHOD(Next)(ULONG cConnections, CONNECTDATA* rgcd, ULONG* pcFetched) PURE;
    STDMETHOD(Skip)(ULONG cConnections) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumConnections** ppEnum) PURE;
};
ORV_DECLARE_IID(IEnumConnections, "B196B287-BAB4-101A-B69C-00AA00341D07");

struct IConnectionPoint : IUnknown {
    STDMETHOD(GetConnectionInterface)(IID* pIID) PURE;
    STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) PURE;
    STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) PURE;
    STDMETHOD(Unadvise)(DWORD dwCookie) PURE;
    STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) PURE;
};
ORV_DECLARE_IID(IConnectionPoint, "B196B286-BAB4-101A-B69C-00AA00341D07");

struct IEnumConnectionPoints : IUnknown {
    STDMETHOD(Next)(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) PURE;
    STDMETHOD(Skip)(ULONG cConnections) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumConnectionPoints** ppEnum) PURE;
};
ORV_DECLARE_IID(IEnumConnectionPoints, "B196B285-BAB4-101A-B69C-00AA00341D07");

struct IConnectionPointContainer : IUnknown {
    STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) PURE;
    STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) PURE;
};
ORV_DECLARE_IID(IConnectionPointContainer, "B196B284-BAB4-101A-B69C-00AA00341D07");

typedef IConnectionPoint* LPCONNECTIONPOINT;
typedef IConnectionPointContainer* LPCONNECTIONPOINTCONTAINER;
