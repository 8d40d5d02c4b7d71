// The item of every type: its members and fields, saving, copying, moving and deleting it,
// sending; opening and creating items. What hangs off it is in the files olitem.h names.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "com/oledate.h"
#include "mapi/mapiguid.h"
#include "outlook/olitem.h"

namespace orv::outlook {

// ---- the item -------------------------------------------------------------------------------

namespace {
struct ItemMember {
    const wchar_t* name;
    DISPID id;
    unsigned items;
};
const ItemMember kItemMembers[] = {
    {L"Application", 0xF000, kAllItems}, {L"Class", 0xF00A, kAllItems}, {L"Session", 0xF00B, kAllItems},
    {L"Parent", 0xF001, kAllItems}, {L"EntryID", 0xF01E, kAllItems}, {L"Saved", 0xF0A3, kAllItems},
    {L"Save", 0xF048, kAllItems}, {L"Delete", 0xF04A, kAllItems}, {L"Move", 0xF034, kAllItems},
    {L"Copy", 0xF032, kAllItems}, {L"Display", 0xF0A6, kAllItems}, {L"Close", 0xF023, kAllItems},
    {L"GetInspector", 0xF03E, kAllItems}, {L"MAPIOBJECT", 0xF100, kAllItems},
    {L"UserProperties", 0xF816, kAllItems}, {L"ItemProperties", 0xFA09, kAllItems},
    {L"PropertyAccessor", 0xFAFD, kAllItems}, {L"Attachments", 0xF815, kAllItems},
    {L"Recipients", 0xF814, kMail | kAppt | kTask | kMeeting}, {L"Send", 0xF075, kMail | kAppt | kTask | kMeeting},
    {L"ReplyRecipients", 0xF013, kMail | kMeeting},
    {L"GetRecurrencePattern", 0xF0A4, kAppt | kTask}, {L"ClearRecurrencePattern", 0xF0A5, kAppt | kTask},
    {L"RecurrenceState", 0xF545, kAppt}, {L"RTFBody", 0xFBE4, kMail | kPost | kAppt | kContact | kTask | kMeeting},
    {L"Assign", 0xF620, kTask}, {L"GetAssociatedAppointment", 0xF760, kMeeting},
    {L"AddPicture", 0xFABD, kContact}, {L"RemovePicture", 0xFABE, kContact}, {L"HasPicture", 0xFABF, kContact},
};

// What a DISPID names on an item of one type: the member (the last row of kItemMembers with
// that id for the type) and the field (FindField's answer), either null.
struct ItemDispatch {
    DISPID id;
    const ItemMember* member;
    const FieldDef* field;
};

// Per item type (ItemBit's bit), the DISPIDs of its members and fields in a hash table (open
// addressing, at most half full): every call on an item looks its id up here instead of
// scanning kItemMembers and the field index. Built once from the constant tables (thread-safe
// static initialisation) and never changed, so it cannot go stale and any thread may read it.
class ItemDispatchIndex {
public:
    static const ItemDispatchIndex& Get() {
        static const ItemDispatchIndex index;
        return index;
    }
    // Whether the index holds the type bit (one of the item types).
    static bool Covers(unsigned bit) { return std::has_single_bit(bit) && std::countr_zero(bit) < int(kItemTypes); }
    // The entry of `id` for a covered type bit, null when the type has neither member nor field of it.
    const ItemDispatch* Find(unsigned bit, DISPID id) const {
        const Table& table = m_byType[std::countr_zero(bit)];
        for (std::size_t slot = table.SlotOf(id);; slot = (slot + 1) & table.mask) {
            const Slot& s = table.slots[slot];
            if (!s.used) return nullptr;
            if (s.entry.id == id) return &s.entry;
        }
    }

private:
    ItemDispatchIndex() {
        for (unsigned slot = 0; slot < kItemTypes; ++slot) {
            const unsigned bit = 1u << slot;
            std::vector<DISPID> ids;
            for (const ItemMember& m : kItemMembers)
                if (m.items & bit) ids.push_back(m.id);
            for (const FieldDef* f : FieldsOfType(bit)) ids.push_back(f->id);
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            Table& table = m_byType[slot];
            std::size_t size = 8;
            while (size < 2 * ids.size()) size *= 2;  // at least one free slot ends every probe
            table.slots.assign(size, Slot{});
            table.mask = size - 1;
            table.shift = 64 - static_cast<unsigned>(std::countr_zero(size));
            for (DISPID id : ids) {
                const ItemMember* member = nullptr;
                for (const ItemMember& m : kItemMembers)
                    if (m.id == id && (m.items & bit)) member = &m;
                std::size_t at = table.SlotOf(id);
                while (table.slots[at].used) at = (at + 1) & table.mask;
                table.slots[at] = {{id, member, FindField(bit, id)}, true};
            }
        }
    }
    struct Slot {
        ItemDispatch entry{};
        bool used = false;
    };
    struct Table {
        std::vector<Slot> slots;
        std::size_t mask = 0;
        unsigned shift = 64;
        // Fibonacci hashing: the high bits of the id times 2^64 / phi.
        std::size_t SlotOf(DISPID id) const {
            return static_cast<std::size_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) *
                                             0x9E3779B97F4A7C15ull) >> shift);
        }
    };
    Table m_byType[kItemTypes];
};

// The member and field of `id` on an item of the type bit (both null when there is none).
ItemDispatch LookUpItemDispatch(unsigned bit, DISPID id) {
    if (ItemDispatchIndex::Covers(bit)) {
        const ItemDispatch* e = ItemDispatchIndex::Get().Find(bit, id);
        return e ? *e : ItemDispatch{id, nullptr, nullptr};
    }
    const ItemMember* member = nullptr;
    for (auto& m : kItemMembers)
        if (m.id == id && (m.items & bit)) member = &m;
    return {id, member, FindField(bit, id)};
}
}  // namespace

const IID& ItemObj::PrimaryIid() const {
    switch (m_type) {
        case olAppointmentItem: return IID__AppointmentItem;
        case olContactItem: return IID__ContactItem;
        case olTaskItem: return IID__TaskItem;
        case olJournalItem: return IID__JournalItem;
        case olNoteItem: return IID__NoteItem;
        case olPostItem: return IID__PostItem;
        case olDistributionListItem: return IID__DistListItem;
        case kMeetingRequestItem: return IID__MeetingItem;
        default: return IID__MailItem;
    }
}

void* ItemObj::FindInterface(REFIID riid) {
    switch (m_type) {
        case olMailItem: return riid == IID__MailItem ? static_cast<_MailItem*>(this) : nullptr;
        case olPostItem: return riid == IID__PostItem ? static_cast<_PostItem*>(this) : nullptr;
        case olAppointmentItem: return riid == IID__AppointmentItem ? static_cast<_AppointmentItem*>(this) : nullptr;
        case olContactItem: return riid == IID__ContactItem ? static_cast<_ContactItem*>(this) : nullptr;
        case olTaskItem: return riid == IID__TaskItem ? static_cast<_TaskItem*>(this) : nullptr;
        default: return nullptr;
    }
}

std::vector<Member> ItemObj::Members() const {
    std::vector<Member> out;
    unsigned bit = ItemBit(m_type);
    for (auto& m : kItemMembers)
        if (m.items & bit) out.push_back({m.name, m.id});
    for (const FieldDef* f : FieldsOfType(bit)) out.push_back({f->name, f->id});
    return out;
}

// ---- computed fields ------------------------------------------------------------------------

HRESULT ItemObj::GetComputed(const FieldDef& f, VARIANT* r) {
    IMessage* m = Msg();
    const LONG flags = GetLong(m, PR_MESSAGE_FLAGS).value_or(0);
    switch (f.id) {
        case 0xF01C: return PutBool(r, (flags & MSGFLAG_READ) == 0);    // UnRead
        case 0xF402: return PutBool(r, (flags & MSGFLAG_UNSENT) == 0);  // Sent
        case 0xF403: return PutBool(r, (flags & MSGFLAG_SUBMIT) != 0);  // Submitted
        case 0x8554: {                                                   // OutlookVersion: "16.0"
            std::wstring version = m_app->version;
            size_t dot = version.find(L'.');
            if (dot != std::wstring::npos) dot = version.find(L'.', dot + 1);
            return PutString(r, version.substr(0, dot));
        }
        case 0xF0C2:                                    // IsConflict
        case 0xFA7B: return PutBool(r, false);          // AutoResolvedWinner: no conflicts are kept
        case 0xFA4D: return PutLong(r, 1);              // DownloadState: olFullItem
        case 0xFAB2:                                    // Permission: olUnrestricted
        case 0xFAB4: return PutLong(r, 0);              // PermissionService: olUnknown
        case 0xFE05:                                    // StartInStartTimeZone
        case 0xFE06:                                    // EndInEndTimeZone
        case 0xFE07:                                    // StartUTC
        case 0xFE08: {                                  // EndUTC
            const FieldDef* local = FindField(kAppt, (f.id == 0xFE05 || f.id == 0xFE07) ? 0x820D : 0x820E);
            VARIANT v;
            VariantInit(&v);
            HRESULT hr = local ? GetField(*local, &v) : E_FAIL;
            if (FAILED(hr)) return hr;
            double date = v.vt == VT_DATE ? v.date : kNoDate;
            if (date != kNoDate && (f.id == 0xFE07 || f.id == 0xFE08)) {
                FILETIME ft{};
                date = LocalDateToFileTime(date, ft) ? FileTimeToUtcDate(ft) : kNoDate;
            }
            return PutDate(r, date);
        }
        default:
            if (m_type == olContactItem && f.id >= 0x8017 && f.id <= 0x8038)
                return PutString(r, NameFormOf(f.id, ReadContactNames().parts));
            return EmptyValue(f.vt, f.flags, r);
    }
}

HRESULT ItemObj::PutComputed(const FieldDef& f, const VARIANT& value) {
    VARIANT v;
    VariantInit(&v);
    if (FAILED(VariantChangeType(&v, const_cast<VARIANT*>(&value), 0, f.vt))) return DISP_E_TYPEMISMATCH;
    IMessage* m = Msg();
    switch (f.id) {
        case 0xF01C: {  // UnRead
            LONG flags = GetLong(m, PR_MESSAGE_FLAGS).value_or(0);
            flags = v.boolVal ? (flags & ~LONG(MSGFLAG_READ)) : (flags | LONG(MSGFLAG_READ));
            if (HRESULT hr = SetLong(m, PR_MESSAGE_FLAGS, flags); FAILED(hr)) return Fail(hr, L"The item could not be changed.");
            Changed();
            return S_OK;
        }
        case 0xFE05:
        case 0xFE06:
        case 0xFE07:
        case 0xFE08: {
            // Start and end in UTC (or in their own time zone, which is the local one) are the
            // item's start and end.
            double date = v.date;
            if ((f.id == 0xFE07 || f.id == 0xFE08) && date != kNoDate) {
                FILETIME ft{};
                if (!UtcDateToFileTime(date, ft)) return Fail(E_INVALIDARG, L"The date is out of range.");
                date = FileTimeToLocalDate(ft);
            }
            const FieldDef* local = FindField(kAppt, (f.id == 0xFE05 || f.id == 0xFE07) ? 0x820D : 0x820E);
            VARIANT d;
            d.vt = VT_DATE;
            d.date = date;
            return local ? PutField(*local, d) : E_FAIL;
        }
        default: return Fail(E_ACCESSDENIED, std::wstring(L"The property ") + f.name + L" is read-only.");
    }
}

HRESULT ItemObj::GetField(const FieldDef& f, VARIANT* r) {
    if (f.flags & kComputed) return GetComputed(f, r);
    IMessage* m = Msg();
    if (m_occurrence && (f.id == 0x820D || f.id == 0x820E)) {
        // An occurrence starts at its own date, at the item's time of day, and lasts as long.
        const FieldDef* startField = FindField(kAppt, 0x820D);
        const FieldDef* endField = FindField(kAppt, 0x820E);
        double times[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            ULONG tag = FieldTag(m, *(i ? endField : startField), false);
            LPSPropValue v = nullptr;
            if (tag && SUCCEEDED(HrGetOneProp(m, tag, &v))) {
                times[i] = FileTimeToLocalDate(v->Value.ft);
                MAPIFreeBuffer(v);
            }
        }
        double shift = m_occurrence - times[0];
        return PutDate(r, (f.id == 0x820D ? times[0] : times[1]) + shift);
    }
    if (f.id == 0x0E08 && !m_eid.empty()) {
        Bytes snapshot;
        LPSPropValue v = nullptr;
        if (SUCCEEDED(HrGetOneProp(m, PR_MESSAGE_SIZE, &v))) {
            LONG size = v->Value.l;
            MAPIFreeBuffer(v);
            return PutLong(r, size);
        }
    }
    ULONG tag = FieldTag(m, f, false);
    LPSPropValue v = nullptr;
    if (!tag || FAILED(HrGetOneProp(m, tag, &v))) return EmptyValue(f.vt, f.flags, r);
    HRESULT hr = PropToVariant(v, &f, f.vt, r);
    MAPIFreeBuffer(v);
    return hr;
}

HRESULT ItemObj::PutField(const FieldDef& f, const VARIANT& value) {
    if (HRESULT hr = Check(); FAILED(hr)) return hr;
    if (f.flags & kReadOnly) return Fail(E_ACCESSDENIED, std::wstring(L"The property ") + f.name + L" is read-only.");
    if (m_occurrence)
        return Fail(MAPI_E_NO_SUPPORT, L"A single occurrence cannot be changed: exceptions of a series are not kept.");
    // The value must convert to the field's type.
    VARIANT test, src;
    VariantInit(&test);
    VariantInit(&src);
    if (FAILED(VariantCopyInd(&src, &value))) return DISP_E_TYPEMISMATCH;
    HRESULT conv = (src.vt == (VT_ARRAY | VT_BSTR) && (f.flags & kJoinText)) ? S_OK : VariantChangeType(&test, &src, 0, f.vt);
    VariantClear(&test);
    VariantClear(&src);
    if (FAILED(conv)) return DISP_E_TYPEMISMATCH;
    if (f.flags & kComputed) return PutComputed(f, value);
    IMessage* m = Msg();
    ULONG tag = FieldTag(m, f, true);
    if (!tag) return Fail(MAPI_E_CALL_FAILED, L"The property could not be created.");
    const bool namePart = m_type == olContactItem && IsContactNamePart(f.id);
    ContactNames before;
    if (namePart) before = ReadContactNames();
    HRESULT hr = VariantToProp(m, tag, value, f.flags);
    if (FAILED(hr)) return hr;
    // A contact's full name, subject and file-as follow its name parts when they are not set.
    if (namePart) FollowContactNames(before);
    Changed();
    return S_OK;
}

HRESULT ItemObj::FolderEid(Bytes& out) {
    out = GetBinary(m_msg, PR_PARENT_ENTRYID);
    if (out.empty()) return Fail(MAPI_E_NOT_FOUND, L"The item has no folder.");
    return S_OK;
}

HRESULT ItemObj::SaveItem() {
    if (HRESULT hr = Check(); FAILED(hr)) return hr;
    HRESULT hr = m_msg->SaveChanges(KEEP_OPEN_READWRITE);
    if (hr == MAPI_E_OBJECT_CHANGED)
        return Fail(hr, L"The item could not be saved because it has been changed by another user or in another window.");
    if (hr == MAPI_E_OBJECT_DELETED) return Fail(hr, L"The item has been moved or deleted.");
    if (FAILED(hr)) return Fail(hr, L"The item could not be saved.");
    if (m_eid.empty()) m_eid = GetBinary(m_msg, PR_ENTRYID);
    m_new = false;
    m_dirty = false;
    return S_OK;
}

HRESULT ItemObj::DeleteItem() {
    if (HRESULT hr = Check(); FAILED(hr)) return hr;
    if (m_eid.empty()) {
        m_deleted = true;  // never saved: nothing in the store
        return S_OK;
    }
    Bytes folderEid;
    HRESULT hr = FolderEid(folderEid);
    if (FAILED(hr)) return hr;
    IMAPIFolder* folder = nullptr;
    if (FAILED(hr = OpenFolder(m_app, folderEid, &folder))) return hr;
    Releaser relF{folder};
    Bytes storeEid = GetBinary(folder, PR_STORE_ENTRYID);
    IMsgStore* store = nullptr;
    if (FAILED(hr = OpenStoreOf(m_app, storeEid, &store))) return hr;
    Releaser relS{store};
    Bytes deleted = GetBinary(store, PR_IPM_WASTEBASKET_ENTRYID);
    SBinary bin{static_cast<ULONG>(m_eid.size()), m_eid.data()};
    ENTRYLIST list{1, &bin};
    if (deleted.empty() || deleted == folderEid) {
        hr = folder->DeleteMessages(&list, 0, nullptr, 0);
    } else {
        IMAPIFolder* target = nullptr;
        if (FAILED(hr = OpenFolder(m_app, deleted, &target))) return hr;
        hr = folder->CopyMessages(&list, nullptr, target, 0, nullptr, MESSAGE_MOVE);
        target->Release();
    }
    if (FAILED(hr)) return Fail(hr, L"The item could not be deleted.");
    m_deleted = true;
    return S_OK;
}

HRESULT ItemObj::Move(Args& a, VARIANT* r) {
    if (HRESULT hr = Check(); FAILED(hr)) return hr;
    IDispatch* dest = nullptr;
    HRESULT hr = a.Object(0, &dest);
    if (FAILED(hr)) return hr;
    Bytes target = FolderEidOf(dest);
    if (dest) dest->Release();
    if (target.empty()) return Fail(E_INVALIDARG, L"The destination is not a folder.");
    if (m_new || m_dirty) {
        if (FAILED(hr = SaveItem())) return hr;
    }
    Bytes folderEid;
    if (FAILED(hr = FolderEid(folderEid))) return hr;
    IMAPIFolder* from = nullptr;
    IMAPIFolder* to = nullptr;
    if (FAILED(hr = OpenFolder(m_app, folderEid, &from))) return hr;
    Releaser relF{from};
    if (FAILED(hr = OpenFolder(m_app, target, &to))) return hr;
    Releaser relT{to};
    SBinary bin{static_cast<ULONG>(m_eid.size()), m_eid.data()};
    ENTRYLIST list{1, &bin};
    if (FAILED(hr = from->CopyMessages(&list, nullptr, to, 0, nullptr, MESSAGE_MOVE)))
        return Fail(hr, L"The item could not be moved.");
    IDispatch* moved = nullptr;
    if (FAILED(hr = OpenItem(m_app, m_eid, &moved))) return hr;
    return PutObject(r, moved);
}
HRESULT ItemObj::Call(DISPID id, bool put, Args& a, VARIANT* r) {
    HRESULT hr = S_OK;
    unsigned bit = ItemBit(m_type);
    if (put) {
        if (id == 0xFBE4) {  // RTFBody: the bytes of the RTF text
            if (FAILED(hr = Check())) return hr;
            VARIANT v;
            VariantInit(&v);
            if (FAILED(VariantCopyInd(&v, a.Value())) || v.vt != (VT_ARRAY | VT_UI1)) {
                VariantClear(&v);
                return DISP_E_TYPEMISMATCH;
            }
            hr = VariantToProp(Msg(), PR_RTF_COMPRESSED, v, 0);
            VariantClear(&v);
            if (SUCCEEDED(hr)) Changed();
            return hr;
        }
        const FieldDef* f = LookUpItemDispatch(bit, id).field;
        if (!f) return DISP_E_MEMBERNOTFOUND;
        return PutField(*f, *a.Value());
    }
    if (id != 0xF01E && id != 0xF00A && id != 0xF0A3 && id != 0xF000 && FAILED(hr = Check())) return hr;
    const ItemDispatch found = LookUpItemDispatch(bit, id);
    const ItemMember* member = found.member;
    if (!member) {
        const FieldDef* f = found.field;
        if (!f) return DISP_E_MEMBERNOTFOUND;
        if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
        return GetField(*f, r);
    }
    switch (id) {
        case 0xF034:
            if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
            return Move(a, r);
        case 0xF0A6:
        case 0xF023:
            if (FAILED(hr = NeedArgs(a, 0, 1))) return hr;
            if (id == 0xF0A6) {
                ShowInInspector(m_app, Disp());  // nothing is drawn; the inspector is listed
                return S_OK;
            }
            if (a.Has(0)) {
                LONG mode = 0;
                if (FAILED(hr = a.Long(0, mode))) return hr;
                if (mode == 0 && (m_dirty || m_new)) return SaveItem();  // olSave
            }
            return S_OK;
        case 0xF620:
            if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
            SetLong(Msg(), NamedTag(Msg(), PSETID_Task, 0x8129, nullptr, PT_LONG, true), 1);  // task ownership: assigned
            Changed();
            return S_OK;
        case 0xF760: {
            if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
            bool addToCalendar = false;
            if (FAILED(hr = a.Bool(0, addToCalendar))) return hr;
            return AssociatedAppointment(addToCalendar, r);
        }
        default: break;
    }
    if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
    switch (id) {
        case 0xF000: return AppOf(m_app, r);
        case 0xF00A: {
            static const LONG classes[] = {43, 26, 40, 48, 42, 44, 45, 69, 53};
            return PutLong(r, classes[m_type >= 0 && m_type <= 8 ? m_type : 0]);
        }
        case 0xF00B: return PutObject(r, NewNamespace(m_app));
        case 0xF001: {
            Bytes folder;
            if (FAILED(hr = FolderEid(folder))) return hr;
            return PutObject(r, NewFolder(m_app, folder));
        }
        case 0xF01E: return PutString(r, HexOf(m_eid));
        case 0xF0A3: return PutBool(r, !m_dirty && !m_new);
        case 0xF048: return SaveItem();
        case 0xF04A: return DeleteItem();
        case 0xF032: {
            Bytes folder;
            if (FAILED(hr = FolderEid(folder))) return hr;
            IMAPIFolder* f = nullptr;
            if (FAILED(hr = OpenFolder(m_app, folder, &f))) return hr;
            Releaser rel{f};
            IMessage* copy = nullptr;
            if (FAILED(hr = f->CreateMessage(nullptr, 0, &copy))) return Fail(hr, L"The item could not be copied.");
            hr = m_msg->CopyTo(0, nullptr, nullptr, 0, nullptr, &IID_IMessage, copy, 0, nullptr);
            if (FAILED(hr)) {
                copy->Release();
                return Fail(hr, L"The item could not be copied.");
            }
            return PutObject(r, static_cast<DispObject*>(new ItemObj(m_app, copy, {}, m_type, true)));
        }
        case 0xF03E: return PutObject(r, NewInspector(m_app, Disp()));
        case 0xF100: return PutUnknown(r, Msg());
        case 0xF816: return PutObject(r, NewUserProperties(m_app, this));
        case 0xFA09: return PutObject(r, NewItemProperties(m_app, this));
        case 0xFAFD: return PutObject(r, NewAccessorOf(m_app, this, nullptr, nullptr));
        case 0xF815: return PutObject(r, NewAttachments(m_app, this));
        case 0xF814: return PutObject(r, NewRecipients(m_app, this));
        case 0xF013: return PutObject(r, NewRecipients(m_app, this, RecipList::ReplyTo));
        case 0xF075: {
            // Sending: the item goes to Sent Items as sent (no transport is modelled).
            std::vector<RecipData> recips;
            if (FAILED(hr = ReadRecipients(Msg(), recips))) return hr;
            if (recips.empty()) return Fail(MAPI_E_NO_RECIPIENTS, L"There must be at least one name in the To, Cc, or Bcc box.");
            LONG flags = GetLong(m_msg, PR_MESSAGE_FLAGS).value_or(0) & ~LONG(MSGFLAG_UNSENT);
            SetLong(m_msg, PR_MESSAGE_FLAGS, flags | LONG(MSGFLAG_READ));
            Changed();
            return SaveItem();
        }
        case 0xF0A4: {
            if (m_occurrence) {
                // The pattern of an occurrence is its master's.
                IDispatch* master = nullptr;
                if (FAILED(hr = OpenItem(m_app, m_eid, &master))) return hr;
                auto* masterItem = dynamic_cast<ItemObj*>(master);
                IDispatch* pattern = NewRecurrence(m_app, masterItem);
                master->Release();
                return PutObject(r, pattern);
            }
            IMessage* m = Msg();
            if (!IsRecurring(m, m_type)) {
                DefaultPattern(this, m);
                SetRecurring(m, m_type, true);
                Changed();
            }
            return PutObject(r, NewRecurrence(m_app, this));
        }
        case 0xF0A5: {
            IMessage* m = Msg();
            ClearPattern(m);
            SetRecurring(m, m_type, false);
            Changed();
            return S_OK;
        }
        case 0xF545:  // olApptOccurrence 2, olApptMaster 1, olApptNotRecurring 0
            return PutLong(r, m_occurrence ? 2 : IsRecurring(Msg(), m_type) ? 1 : 0);
        case 0xFBE4: {
            LPSPropValue v = nullptr;
            if (FAILED(HrGetOneProp(Msg(), PR_RTF_COMPRESSED, &v))) {
                if (r) {
                    r->vt = VT_ARRAY | VT_UI1;
                    r->parray = SafeArrayCreateVector(VT_UI1, 0, 0);
                }
                return S_OK;
            }
            hr = PropToVariant(v, nullptr, VT_ARRAY, r);
            MAPIFreeBuffer(v);
            return hr;
        }
        case 0xFABF: {
            std::vector<AttachRow> rows;
            if (FAILED(hr = ReadAttachments(Msg(), rows))) return hr;
            for (auto& row : rows) {
                IAttach* att = nullptr;
                if (FAILED(Msg()->OpenAttach(static_cast<ULONG>(row.num), nullptr, 0, &att))) continue;
                bool photo = GetLong(att, PR_ATTACHMENT_CONTACTPHOTO).value_or(0) != 0;
                att->Release();
                if (photo) return PutBool(r, true);
            }
            return PutBool(r, false);
        }
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

// ---- construction ---------------------------------------------------------------------------

HRESULT OpenItem(const AppRef& app, const Bytes& eid, IDispatch** out) {
    *out = nullptr;
    IUnknown* unk = nullptr;
    ULONG type = 0;
    HRESULT hr = OpenEntry(app, eid, &unk, &type);
    if (FAILED(hr)) return hr;
    IMessage* m = nullptr;
    hr = type == MAPI_MESSAGE ? unk->QueryInterface(IID_IMessage, reinterpret_cast<void**>(&m)) : MAPI_E_NOT_FOUND;
    unk->Release();
    if (FAILED(hr)) return Fail(MAPI_E_NOT_FOUND, L"The entry ID does not name an item.");
    LONG itemType = ItemTypeOfClass(GetText(m, PR_MESSAGE_CLASS_W).value_or(L"IPM.Note"));
    *out = static_cast<DispObject*>(new ItemObj(app, m, eid, itemType, false));
    return S_OK;
}

HRESULT CreateItem(const AppRef& app, const Bytes& folderEid, LONG itemType, const std::wstring& messageClass,
                   IDispatch** out) {
    *out = nullptr;
    IMAPIFolder* f = nullptr;
    HRESULT hr = OpenFolder(app, folderEid, &f);
    if (FAILED(hr)) return hr;
    hr = CreateItem(app, f, itemType, messageClass, out);
    f->Release();
    return hr;
}

HRESULT CreateItem(const AppRef& app, IMAPIFolder* f, LONG itemType, const std::wstring& messageClass,
                   IDispatch** out) {
    *out = nullptr;
    IMessage* m = nullptr;
    HRESULT hr = f->CreateMessage(nullptr, 0, &m);
    if (FAILED(hr)) return Fail(hr, L"The item could not be created.");
    SetText(m, PR_MESSAGE_CLASS_W, messageClass);
    if (itemType == olMailItem || itemType == olPostItem) SetLong(m, PR_MESSAGE_FLAGS, MSGFLAG_UNSENT | MSGFLAG_READ);
    *out = static_cast<DispObject*>(new ItemObj(app, m, {}, itemType, true));
    return S_OK;
}

Bytes ItemEidOf(IDispatch* item) {
    auto* i = dynamic_cast<ItemObj*>(item);
    return i ? i->Eid() : Bytes{};
}

}  // namespace orv::outlook
