// Internal: the item object (olitems.cpp) and what the files of the item share; each
// section below names the file that holds it.
#pragma once

#include <string>
#include <vector>

#include "outlook/olinterfaces.h"
#include "outlook/olobjects.h"

namespace orv::outlook {

// How many item types there are (0..8): the slots of the tables kept per type (ItemBit's bit).
inline constexpr unsigned kItemTypes = 9;

class ItemObj final : public DispObject,
                      public _MailItem,
                      public _PostItem,
                      public _AppointmentItem,
                      public _ContactItem,
                      public _TaskItem {
public:
    ItemObj(AppRef app, IMessage* msg, Bytes eid, LONG type, bool isNew)
        : DispObject(std::move(app)), m_msg(msg), m_eid(std::move(eid)), m_type(type), m_new(isNew) {}
    ~ItemObj() override {
        if (m_msg) m_msg->Release();
    }
    IDispatch* Disp() { return static_cast<DispObject*>(this); }

    ORV_OL_DISPATCH_MEMBERS
    // The typed members (olinterfaces.h).
    STDMETHODIMP get_Application(IDispatch** p) override { return TypedObject(0xF000, p); }
    STDMETHODIMP get_Class(LONG* p) override { return TypedLong(0xF00A, p); }
    STDMETHODIMP get_Session(IDispatch** p) override { return TypedObject(0xF00B, p); }
    STDMETHODIMP get_Parent(IDispatch** p) override { return TypedObject(0xF001, p); }
    STDMETHODIMP get_EntryID(BSTR* p) override { return TypedBstr(0xF01E, p); }
    STDMETHODIMP get_MessageClass(BSTR* p) override { return TypedBstr(0x1A, p); }
    STDMETHODIMP put_MessageClass(BSTR v) override { return TypedPutBstr(0x1A, v); }
    STDMETHODIMP get_Subject(BSTR* p) override { return TypedBstr(0x37, p); }
    STDMETHODIMP put_Subject(BSTR v) override { return TypedPutBstr(0x37, v); }
    STDMETHODIMP get_Body(BSTR* p) override { return TypedBstr(0x9100, p); }
    STDMETHODIMP put_Body(BSTR v) override { return TypedPutBstr(0x9100, v); }
    STDMETHODIMP get_HTMLBody(BSTR* p) override { return TypedBstr(0xF404, p); }
    STDMETHODIMP put_HTMLBody(BSTR v) override { return TypedPutBstr(0xF404, v); }
    STDMETHODIMP get_RTFBody(VARIANT* p) override { return p ? TypedCall(0xFBE4, {}, p) : E_POINTER; }
    STDMETHODIMP put_RTFBody(VARIANT v) override { return TypedPut(0xFBE4, v); }
    STDMETHODIMP get_CreationTime(DATE* p) override { return TypedDate(0x3007, p); }
    STDMETHODIMP get_LastModificationTime(DATE* p) override { return TypedDate(0x3008, p); }
    STDMETHODIMP get_Saved(VARIANT_BOOL* p) override { return TypedBool(0xF0A3, p); }
    // The typed Save and Delete take a failure set up for them, as their late-bound calls do.
    STDMETHODIMP Save() override {
        if (HRESULT hr = TakeSetUpFailure(0xF048, nullptr); FAILED(hr)) return hr;
        return SaveItem();
    }
    STDMETHODIMP Delete() override {
        if (HRESULT hr = TakeSetUpFailure(0xF04A, nullptr); FAILED(hr)) return hr;
        return DeleteItem();
    }
    HRESULT SaveItem();
    HRESULT DeleteItem();
    STDMETHODIMP Display(VARIANT modal) override { return TypedCall(0xF0A6, {modal}, nullptr); }
    STDMETHODIMP Close(LONG mode) override {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = mode;
        return TypedCall(0xF023, {v}, nullptr);
    }
    STDMETHODIMP get_UserProperties(IDispatch** p) override { return TypedObject(0xF816, p); }
    STDMETHODIMP get_ItemProperties(IDispatch** p) override { return TypedObject(0xFA09, p); }
    STDMETHODIMP get_Attachments(IDispatch** p) override { return TypedObject(0xF815, p); }
    STDMETHODIMP get_PropertyAccessor(PropertyAccessor** p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        IDispatch* d = nullptr;
        HRESULT hr = TypedObject(0xFAFD, &d);
        if (FAILED(hr)) return hr;
        hr = d->QueryInterface(IID_PropertyAccessor, reinterpret_cast<void**>(p));
        d->Release();
        return hr;
    }
    STDMETHODIMP get_MAPIOBJECT(IUnknown** p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        VARIANT v;
        HRESULT hr = TypedCall(0xF100, {}, &v);
        if (FAILED(hr)) return hr;
        *p = v.vt == VT_UNKNOWN ? v.punkVal : nullptr;
        return S_OK;
    }
    STDMETHODIMP get_Start(DATE* p) override { return TypedDate(0x820D, p); }
    STDMETHODIMP put_Start(DATE d) override { return PutDateField(0x820D, d); }
    STDMETHODIMP get_End(DATE* p) override { return TypedDate(0x820E, p); }
    STDMETHODIMP put_End(DATE d) override { return PutDateField(0x820E, d); }
    STDMETHODIMP get_IsRecurring(VARIANT_BOOL* p) override { return TypedBool(m_type == olTaskItem ? 0xF617 : 0x8223, p); }
    STDMETHODIMP GetRecurrencePattern(IDispatch** p) override { return TypedObject(0xF0A4, p); }
    STDMETHODIMP get_Recipients(IDispatch** p) override { return TypedObject(0xF814, p); }
    STDMETHODIMP get_Email1Address(BSTR* p) override { return TypedBstr(0x8083, p); }
    STDMETHODIMP put_Email1Address(BSTR v) override { return TypedPutBstr(0x8083, v); }
    STDMETHODIMP get_FullName(BSTR* p) override { return TypedBstr(0x3001, p); }
    STDMETHODIMP put_FullName(BSTR v) override { return TypedPutBstr(0x3001, v); }

    // The open message, read again from the store first when a change was saved since it was
    // read, it holds no unsaved change and no one else holds it (a MAPIOBJECT still in use
    // stays the item's message: writes through the object model and through MAPI then meet in
    // one message, as they do in Outlook).
    IMessage* Msg() {
        if (!m_dirty && !m_new && !m_deleted && !m_eid.empty() && !MessageStillCurrent(m_msg) && !HeldElsewhere()) {
            IUnknown* unk = nullptr;
            ULONG type = 0;
            IMAPISession* s = nullptr;
            if (SUCCEEDED(m_app->Session(&s))) {
                if (SUCCEEDED(s->OpenEntry(static_cast<ULONG>(m_eid.size()), reinterpret_cast<LPENTRYID>(m_eid.data()),
                                           nullptr, MAPI_BEST_ACCESS | MAPI_MODIFY, &type, &unk))) {
                    IMessage* fresh = nullptr;
                    if (SUCCEEDED(unk->QueryInterface(IID_IMessage, reinterpret_cast<void**>(&fresh)))) {
                        m_msg->Release();
                        m_msg = fresh;
                    }
                    unk->Release();
                }
                s->Release();
            }
        }
        return m_msg;
    }
    void Changed() { m_dirty = true; }
    LONG Type() const { return m_type; }
    const Bytes& Eid() const { return m_eid; }
    bool Deleted() const { return m_deleted; }
    // A saved item crosses as its store and entry id (its unsaved changes stay here); a new
    // item, a deleted one or an occurrence of a series crosses as a reference.
    bool CrossingTexts(std::vector<std::wstring>& texts) override {
        if (m_eid.empty() || m_deleted || m_occurrence != 0 || !m_msg) return false;
        texts = {L"Item", HexOf(GetBinary(m_msg, PR_STORE_ENTRYID)), HexOf(m_eid)};
        return true;
    }
    HRESULT GetField(const FieldDef& f, VARIANT* r);
    HRESULT PutField(const FieldDef& f, const VARIANT& v);
    // The fields flagged kComputed (the value converted to the field's type before a put).
    HRESULT GetComputed(const FieldDef& f, VARIANT* r);
    HRESULT PutComputed(const FieldDef& f, const VARIANT& v);
    // A contact's full name, subject and file-as that follow its name parts while they were
    // not given a text of their own; called around a write of a name part or the full name.
    struct ContactNames;
    ContactNames ReadContactNames();
    void FollowContactNames(const ContactNames& before);
    HRESULT Check() { return m_deleted ? Fail(MAPI_E_OBJECT_DELETED, L"The item has been moved or deleted.") : S_OK; }

protected:
    const IID& PrimaryIid() const override;
    void* FindInterface(REFIID riid) override;
    std::vector<Member> Members() const override;
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override;

private:
    HRESULT PutDateField(DISPID id, DATE d) {
        VARIANT v;
        v.vt = VT_DATE;
        v.date = d;
        return TypedPut(id, v);
    }
    HRESULT Move(Args& a, VARIANT* r);
    HRESULT AssociatedAppointment(bool addToCalendar, VARIANT* r);
    HRESULT FolderEid(Bytes& out);

    IMessage* m_msg;
    Bytes m_eid;
    LONG m_type;
    bool m_new;
    bool m_dirty = false;
    bool m_deleted = false;
    double m_occurrence = 0;  // the start of the occurrence this object shows (0: the item itself)

public:
    // An occurrence of this recurring item starting at `start` (same message, its own times).
    IDispatch* Occurrence(double start) {
        m_msg->AddRef();
        auto* o = new ItemObj(m_app, m_msg, m_eid, m_type, false);
        o->m_occurrence = start;
        return o->Disp();
    }
    double OccurrenceStart() const { return m_occurrence; }

private:
    bool HeldElsewhere() const {
        if (!m_msg) return false;
        m_msg->AddRef();
        return m_msg->Release() > 1;
    }
};

// The base of the objects that hang off an item (its collections, recipients, attachments,
// properties, recurrence pattern): each holds its item while it lives. A free-standing
// recipient and an address entry's property accessor have none.
class ItemPartObj : public DispObject {
public:
    ItemPartObj(AppRef app, ItemObj* item) : DispObject(std::move(app)), m_item(item) {
        if (m_item) m_item->AddRef();
    }
    ~ItemPartObj() override {
        if (m_item) m_item->Release();
    }

protected:
    // The item as a result (Parent); none for a part without an item.
    HRESULT PutItem(VARIANT* r) {
        if (!m_item) return PutObject(r, nullptr);
        m_item->AddRef();
        return PutObject(r, m_item->Disp());
    }
    ItemObj* const m_item;
};

// ---- recipients (olrecipients.cpp) ---------------------------------------------------------

struct RecipData {
    LONG rowid = -1;
    std::wstring name, address, addrType;
    LONG type = MAPI_TO;
    Bytes entryId;
};

// The recipients of a message (its recipient table) or its reply-to list.
enum class RecipList { Table, ReplyTo };

HRESULT ReadRecipients(IMessage* m, std::vector<RecipData>& out, RecipList which = RecipList::Table);
// The Recipients of an item, or its ReplyRecipients.
IDispatch* NewRecipients(const AppRef& app, ItemObj* item, RecipList which = RecipList::Table);

// ---- attachments (olattachments.cpp) -------------------------------------------------------

struct AttachRow {
    LONG num = 0;
    std::wstring fileName, displayName, path;
    LONG method = 0, size = 0;
};

HRESULT ReadAttachments(IMessage* m, std::vector<AttachRow>& out);
IDispatch* NewAttachments(const AppRef& app, ItemObj* item);

// ---- user properties, item properties, the property accessor (olproperties.cpp) -----------

// The fields of each item type (ItemBit's bit) in table order, as ItemProperties lists them.
const std::vector<const FieldDef*>& FieldsOfType(unsigned bit);
IDispatch* NewUserProperties(const AppRef& app, ItemObj* item);
IDispatch* NewItemProperties(const AppRef& app, ItemObj* item);
// The property accessor of an item, of a store object (`prop`) or of an address entry
// (`entry`: its own texts).
IDispatch* NewAccessorOf(AppRef app, ItemObj* item, IMAPIProp* prop, const RecipData* entry);

// ---- recurrence, a meeting request's appointment (olcalendar.cpp) -------------------------

// The RecurrencePattern of an item (its master's for an occurrence).
IDispatch* NewRecurrence(const AppRef& app, ItemObj* item);
// Sets and reads the recurrence flag of an item of a type.
void SetRecurring(IMessage* m, LONG type, bool on);
bool IsRecurring(IMessage* m, LONG type);
// A new pattern: weekly on the weekday of the item's start, no end.
void DefaultPattern(ItemObj* item, IMessage* m);
void ClearPattern(IMessage* m);

// ---- a contact's names (olcontact.cpp) ----------------------------------------------------

// The name parts of a contact and the name forms made of them (as the mail client shows them:
// "Lovelace, Ada B." files as the last name, a comma and the first and middle names).
struct NameParts {
    std::wstring title, first, middle, last, suffix, company;
};

struct ItemObj::ContactNames {
    NameParts parts;
    std::wstring fullName, fileAs, subject;
};

// The name form a computed contact field shows.
std::wstring NameFormOf(DISPID id, const NameParts& n);
// The DISPIDs whose write changes a contact's derived names: the name parts and the full name.
bool IsContactNamePart(DISPID id);

}  // namespace orv::outlook
