// Late-bound wrappers of the Outlook objects the system reaches without typed interfaces:
// each member is one COleDispatcher::InvokeHelper call with the member's fixed DISPID, so a
// holder derived from them sees every call in InvokeHelperV. They start empty (no object,
// auto-release) and follow COleDispatcher's failure rules (exceptions thrown as pointers).
// They live in orv::late because the typed interfaces of the object model (olinterfaces.h)
// use some of the same names.
#pragma once

#include "framework/outlook/dispatcher.h"

namespace orv::late {

// The item members every Outlook item answers (the contact item's DISPIDs are those of all
// items). GetBody removes trailing blanks, tabs, carriage returns and line feeds; every other
// getter gives the value as Outlook gives it. Display passes its optional argument as missing.
class _ContactItem : public COleDispatcher {
public:
    using COleDispatcher::COleDispatcher;
    CString GetEntryID() {
        CString id;
        InvokeHelper(0xF01E, DISPATCH_PROPERTYGET, VT_BSTR, &id, nullptr);
        return id;
    }
    CString GetBody() {
        CString body;
        InvokeHelper(0x9100, DISPATCH_PROPERTYGET, VT_BSTR, &body, nullptr);
        body.TrimRight(L" \t\r\n");
        return body;
    }
    CString GetMessageClass() {
        CString cls;
        InvokeHelper(0x1A, DISPATCH_PROPERTYGET, VT_BSTR, &cls, nullptr);
        return cls;
    }
    void SetMessageClass(LPCTSTR cls) {
        InvokeHelper(0x1A, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_BSTR), cls);
    }
    BOOL GetSaved() {
        BOOL saved = FALSE;
        InvokeHelper(0xF0A3, DISPATCH_PROPERTYGET, VT_BOOL, &saved, nullptr);
        return saved;
    }
    // 2: private.
    LONG GetSensitivity() {
        LONG sensitivity = 0;
        InvokeHelper(0x36, DISPATCH_PROPERTYGET, VT_I4, &sensitivity, nullptr);
        return sensitivity;
    }
    CString GetSubject() {
        CString subject;
        InvokeHelper(0x37, DISPATCH_PROPERTYGET, VT_BSTR, &subject, nullptr);
        return subject;
    }
    void Delete() { InvokeHelper(0xF04A, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr); }
    void Display() {
        VARIANT missing;
        VariantInit(&missing);
        missing.vt = VT_ERROR;
        missing.scode = DISP_E_PARAMNOTFOUND;
        InvokeHelper(0xF0A6, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_VARIANT), &missing);
    }
    CString GetEmail1Address() {
        CString address;
        InvokeHelper(0x8083, DISPATCH_PROPERTYGET, VT_BSTR, &address, nullptr);
        return address;
    }
    CString GetConversationTopic() {
        CString topic;
        InvokeHelper(0x70, DISPATCH_PROPERTYGET, VT_BSTR, &topic, nullptr);
        return topic;
    }
    virtual void Save() { InvokeHelper(0xF048, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr); }
    DATE GetLastModificationTime() {
        DATE when = 0;
        InvokeHelper(0x3008, DISPATCH_PROPERTYGET, VT_DATE, &when, nullptr);
        return when;
    }
    CString GetContactNames() {
        CString names;
        InvokeHelper(0x853C, DISPATCH_PROPERTYGET, VT_BSTR, &names, nullptr);
        return names;
    }
};

// UserProperty and ItemProperty: the value (DISPID 0).
class UserProperty : public COleDispatcher {
public:
    using COleDispatcher::COleDispatcher;
    // The caller clears the VARIANT.
    VARIANT GetValue() {
        VARIANT value;
        VariantInit(&value);
        InvokeHelper(0, DISPATCH_PROPERTYGET, VT_VARIANT, &value, nullptr);
        return value;
    }
    void SetValue(const VARIANT& value) {
        InvokeHelper(0, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_VARIANT), &value);
    }
};
class ItemProperty : public UserProperty {
public:
    using UserProperty::UserProperty;
};

class UserProperties : public COleDispatcher {
public:
    using COleDispatcher::COleDispatcher;
    // The new user property, with the reference the call gave.
    IDispatch* Add(LPCTSTR name, LONG type, const VARIANT& addToFolderFields, const VARIANT& displayFormat) {
        IDispatch* added = nullptr;
        InvokeHelper(0x66, DISPATCH_METHOD, VT_DISPATCH, &added,
                     reinterpret_cast<const BYTE*>(VTS_BSTR VTS_I4 VTS_VARIANT VTS_VARIANT), name, type,
                     &addToFolderFields, &displayFormat);
        return added;
    }
    // The user property of the name, with the reference the call gave; null when the item
    // has none. `custom` as Outlook takes it (TRUE: user-defined properties only).
    IDispatch* Find(LPCTSTR name, BOOL custom) {
        VARIANT flag;
        VariantInit(&flag);
        flag.vt = VT_BOOL;
        flag.boolVal = custom ? VARIANT_TRUE : VARIANT_FALSE;
        IDispatch* found = nullptr;
        InvokeHelper(0x67, DISPATCH_METHOD, VT_DISPATCH, &found, reinterpret_cast<const BYTE*>(VTS_BSTR VTS_VARIANT),
                     name, &flag);
        return found;
    }
};

class ItemProperties : public COleDispatcher {
public:
    using COleDispatcher::COleDispatcher;
    // The property by index or name, with the reference the call gave.
    IDispatch* Item(const VARIANT& index) {
        IDispatch* item = nullptr;
        InvokeHelper(0, DISPATCH_METHOD, VT_DISPATCH, &item, reinterpret_cast<const BYTE*>(VTS_VARIANT), &index);
        return item;
    }
};

}  // namespace orv::late
