// Typed interfaces of the object model: C++ interfaces of our own with the members callers
// use early bound, answered by the same objects as the late-bound calls (QueryInterface with
// the interface's id). Each derives from IDispatch, so the pointer also takes late-bound
// calls. A failing member answers its HRESULT and leaves IErrorInfo with the thread
// (GetErrorInfo gives the description). Results that are objects come AddRef'ed; BSTRs
// belong to the caller. There is no type library.
#pragma once

#include "outlook/outlook.h"

struct PropertyAccessor : IDispatch {
    STDMETHOD(GetProperty)(BSTR schemaName, VARIANT* value) PURE;
    STDMETHOD(SetProperty)(BSTR schemaName, VARIANT value) PURE;
    STDMETHOD(DeleteProperty)(BSTR schemaName) PURE;
};

// The members every typed item interface has.
struct _OutlookItem : IDispatch {
    STDMETHOD(get_Application)(IDispatch** app) PURE;
    STDMETHOD(get_Class)(LONG* cls) PURE;
    STDMETHOD(get_Session)(IDispatch** ns) PURE;
    STDMETHOD(get_Parent)(IDispatch** parent) PURE;
    STDMETHOD(get_EntryID)(BSTR* id) PURE;
    STDMETHOD(get_MessageClass)(BSTR* cls) PURE;
    STDMETHOD(put_MessageClass)(BSTR cls) PURE;
    STDMETHOD(get_Subject)(BSTR* subject) PURE;
    STDMETHOD(put_Subject)(BSTR subject) PURE;
    STDMETHOD(get_Body)(BSTR* body) PURE;
    STDMETHOD(put_Body)(BSTR body) PURE;
    STDMETHOD(get_HTMLBody)(BSTR* html) PURE;
    STDMETHOD(put_HTMLBody)(BSTR html) PURE;
    STDMETHOD(get_RTFBody)(VARIANT* rtf) PURE;  // VT_ARRAY | VT_UI1
    STDMETHOD(put_RTFBody)(VARIANT rtf) PURE;
    STDMETHOD(get_CreationTime)(DATE* when) PURE;
    STDMETHOD(get_LastModificationTime)(DATE* when) PURE;
    STDMETHOD(get_Saved)(VARIANT_BOOL* saved) PURE;
    STDMETHOD(Save)() PURE;
    STDMETHOD(Delete)() PURE;
    STDMETHOD(Display)(VARIANT modal) PURE;
    STDMETHOD(Close)(LONG saveMode) PURE;
    STDMETHOD(get_UserProperties)(IDispatch** props) PURE;
    STDMETHOD(get_ItemProperties)(IDispatch** props) PURE;
    STDMETHOD(get_Attachments)(IDispatch** attachments) PURE;
    STDMETHOD(get_PropertyAccessor)(PropertyAccessor** accessor) PURE;
    STDMETHOD(get_MAPIOBJECT)(IUnknown** message) PURE;
};

struct _MailItem : _OutlookItem {};
struct _PostItem : _OutlookItem {};
struct _AppointmentItem : _OutlookItem {
    STDMETHOD(get_Start)(DATE* start) PURE;
    STDMETHOD(put_Start)(DATE start) PURE;
    STDMETHOD(get_End)(DATE* end) PURE;
    STDMETHOD(put_End)(DATE end) PURE;
    STDMETHOD(get_IsRecurring)(VARIANT_BOOL* recurring) PURE;
    STDMETHOD(GetRecurrencePattern)(IDispatch** pattern) PURE;
    STDMETHOD(get_Recipients)(IDispatch** recipients) PURE;
};
struct _ContactItem : _OutlookItem {
    STDMETHOD(get_Email1Address)(BSTR* address) PURE;
    STDMETHOD(put_Email1Address)(BSTR address) PURE;
    STDMETHOD(get_FullName)(BSTR* name) PURE;
    STDMETHOD(put_FullName)(BSTR name) PURE;
};
struct _TaskItem : _OutlookItem {
    STDMETHOD(get_IsRecurring)(VARIANT_BOOL* recurring) PURE;
    STDMETHOD(GetRecurrencePattern)(IDispatch** pattern) PURE;
    STDMETHOD(get_Recipients)(IDispatch** recipients) PURE;
};

struct _Inspector : IDispatch {
    STDMETHOD(get_CurrentItem)(IDispatch** item) PURE;
    STDMETHOD(Close)(LONG saveMode) PURE;
    STDMETHOD(Display)(VARIANT modal) PURE;
};

struct MAPIFolder : IDispatch {
    STDMETHOD(get_Application)(IDispatch** app) PURE;
    STDMETHOD(get_Session)(IDispatch** ns) PURE;
    STDMETHOD(get_Parent)(IDispatch** parent) PURE;
    STDMETHOD(get_EntryID)(BSTR* id) PURE;
    STDMETHOD(get_StoreID)(BSTR* id) PURE;
    STDMETHOD(get_Name)(BSTR* name) PURE;
    STDMETHOD(get_FolderPath)(BSTR* path) PURE;
    STDMETHOD(get_DefaultItemType)(LONG* type) PURE;
    STDMETHOD(get_DefaultMessageClass)(BSTR* cls) PURE;
    STDMETHOD(get_Items)(IDispatch** items) PURE;
    STDMETHOD(get_Folders)(IDispatch** folders) PURE;
    STDMETHOD(get_Store)(IDispatch** store) PURE;
    STDMETHOD(get_UserDefinedProperties)(IDispatch** props) PURE;
};

struct Recipient : IDispatch {
    STDMETHOD(get_Name)(BSTR* name) PURE;
    STDMETHOD(get_Address)(BSTR* address) PURE;
    STDMETHOD(get_Type)(LONG* type) PURE;
    STDMETHOD(put_Type)(LONG type) PURE;
    STDMETHOD(get_Resolved)(VARIANT_BOOL* resolved) PURE;
    STDMETHOD(Resolve)(VARIANT_BOOL* resolved) PURE;
    STDMETHOD(get_AddressEntry)(IDispatch** entry) PURE;
};

// Their interface ids (the documented values of the object model).
template <>
struct orv::IidTraits<PropertyAccessor> { static constexpr const GUID& iid = IID_PropertyAccessor; };
template <>
struct orv::IidTraits<_MailItem> { static constexpr const GUID& iid = IID__MailItem; };
template <>
struct orv::IidTraits<_PostItem> { static constexpr const GUID& iid = IID__PostItem; };
template <>
struct orv::IidTraits<_AppointmentItem> { static constexpr const GUID& iid = IID__AppointmentItem; };
template <>
struct orv::IidTraits<_ContactItem> { static constexpr const GUID& iid = IID__ContactItem; };
template <>
struct orv::IidTraits<_TaskItem> { static constexpr const GUID& iid = IID__TaskItem; };
template <>
struct orv::IidTraits<_Inspector> { static constexpr const GUID& iid = IID__Inspector; };
template <>
struct orv::IidTraits<MAPIFolder> { static constexpr const GUID& iid = IID_MAPIFolder; };
template <>
struct orv::IidTraits<Recipient> { static constexpr const GUID& iid = IID_Recipient; };
