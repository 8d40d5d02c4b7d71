// Composite item values of a field link: recipients by type, reply recipients, recurrence,
// MAPI-tag values and the last-modification pair.
//
// - Recipient texts are the addresses joined by ";" in collection order. Reading takes a
//   recipient's Address; an unresolved recipient without one is resolved first and gives its
//   Name when it still has no address; a resolved one without an address is left out. A
//   sender (type 0) without recipients reads the sender address through MAPI (the link keeps
//   that tag). Writing removes the recipients of the type (for the sender also a recipient of
//   type 1 whose address is the whole text), then adds one recipient per non-empty part in
//   order (a task is assigned before each To recipient); a sender also gets the sender
//   address, name and type through MAPI, and the link is left without a tag.
// - The recurrence text has 14 parts joined by "," (type, start date, start time, interval,
//   no end, occurrences, duration, instance, end date, end time, day of month, month of year,
//   regenerate, day-of-week mask). With UTC values the times travel in UTC; the days are
//   calendar days and never move (midnight moved to UTC would name the day before or after). A write takes the empty text (the recurrence cleared) or
//   exactly 14 parts whose dates and times read; anything else raises the conversion error
//   before the item is touched. A text that reads but holds a value the pattern refuses
//   part-way raises that error, and the item gets the recurrence it had back. A written
//   item that counted as saved has its Subject put back so that it counts as changed.
// - The last-modification pair keeps the item's modification time of the last transfer with
//   the database value of that time: a read gives the database value while the item's time
//   is still the same, else the item's time. The first text is the time of the transfer's
//   last save of the item to the millisecond (ModificationStampText; the item wrapper stamps
//   it at each save), compared exactly with the item's own time; a pair of an older build
//   (a database text) is compared within "MaxTimeDifferenceSeconds".
#include "itemhold/fieldlink.h"

#include <cwchar>

#include "base/exceptions.h"
#include "com/comerror.h"
#include "com/oledate.h"
#include "framework/core/errortexts.h"
#include "framework/core/strhelpers.h"
#include "framework/outlook/itemobjects.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/namedprops.h"
#include "itemhold/writestamps.h"

namespace itemhold {
namespace {

constexpr ULONG kTagTransportHeaders = 0x007D001F;
constexpr ULONG kTagCreationTime = 0x30070040;
constexpr ULONG kTagLastModificationTime = 0x30080040;

constexpr int kTaskItemType = 3;
constexpr LONG kSenderType = 0;
constexpr LONG kToType = 1;

// Item members.
constexpr DISPID kItemSubject = 0x37;
constexpr DISPID kItemRecipients = 0xF814;
constexpr DISPID kItemReplyRecipients = 0xF013;
constexpr DISPID kItemUserProperties = 0xF816;
constexpr DISPID kItemGetRecurrencePattern = 0xF0A4;
constexpr DISPID kItemClearRecurrencePattern = 0xF0A5;
constexpr DISPID kItemIsRecurringTask = 0xF617;
constexpr DISPID kItemIsRecurring = 0x8223;
constexpr DISPID kTaskAssign = 0xF620;
// Recipients and AddressEntry members.
constexpr DISPID kRecipientsAdd = 0x6F;
constexpr DISPID kRecipientsRemove = 0x54;
constexpr DISPID kEntryName = 0x3001;
constexpr DISPID kEntryType = 0x3002;
constexpr DISPID kEntryAddress = 0x3003;
// RecurrencePattern members.
constexpr DISPID kDayOfMonth = 0x1000;
constexpr DISPID kDayOfWeekMask = 0x1001;
constexpr DISPID kPatternEndDate = 0x1002;
constexpr DISPID kInstance = 0x1003;
constexpr DISPID kInterval = 0x1004;
constexpr DISPID kOccurrences = 0x1005;
constexpr DISPID kMonthOfYear = 0x1006;
constexpr DISPID kRecurrenceType = 0x1007;
constexpr DISPID kPatternStartDate = 0x1008;
constexpr DISPID kStartTime = 0x1009;
constexpr DISPID kRegenerate = 0x100A;
constexpr DISPID kNoEndDate = 0x100B;
constexpr DISPID kEndTime = 0x100C;
constexpr DISPID kDuration = 0x100D;

constexpr LPCTSTR kRecipientSeparator = L";";
constexpr LPCTSTR kRecurrenceSeparator = L",";

// One reference held for a scope.
template <class T>
class CHeld {
public:
    explicit CHeld(T* p = nullptr) : m_p(p) {}
    CHeld(const CHeld&) = delete;
    CHeld& operator=(const CHeld&) = delete;
    ~CHeld() {
        if (m_p) m_p->Release();
    }
    T* get() const { return m_p; }
    T** put() { return &m_p; }
    T* operator->() const { return m_p; }

private:
    T* m_p;
};

void CheckRecipient(HRESULT hr, Recipient* recipient) {
    if (FAILED(hr)) _com_issue_errorex(hr, recipient, IID_Recipient);
}

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// The item's recipients or reply recipients, asked once per item.
IDispatch* RecipientsOf(COutlookItemWrapper* item, BOOL reply) {
    IDispatch*& held = reply ? item->m_pReplyRecipients : item->m_pRecipients;
    if (!held) item->InvokeHelper(reply ? kItemReplyRecipients : kItemRecipients, DISPATCH_PROPERTYGET, VT_DISPATCH,
                                  &held, nullptr);
    if (!held) _com_issue_error(E_POINTER);
    return held;
}

// The recipient at a 1-based index (one reference for the caller).
Recipient* RecipientAt(COleDispatcher& recipients, LONG index) {
    CHeld<IDispatch> found(CollectionItem(recipients, index));
    if (!found.get()) _com_issue_error(E_POINTER);
    Recipient* recipient = nullptr;
    HRESULT hr = found->QueryInterface(IID_Recipient, reinterpret_cast<void**>(&recipient));
    if (FAILED(hr)) _com_issue_error(hr);
    return recipient;
}

void RemoveRecipient(COleDispatcher& recipients, LONG index) {
    VARIANT at;
    VariantInit(&at);
    at.vt = VT_I4;
    at.lVal = index;
    recipients.InvokeHelper(kRecipientsRemove, DISPATCH_METHOD, VT_EMPTY, nullptr,
                            reinterpret_cast<const BYTE*>(VTS_VARIANT), &at);
}

LONG RecipientType(Recipient* recipient) {
    LONG type = 0;
    CheckRecipient(recipient->get_Type(&type), recipient);
    return type;
}

BOOL IsResolved(Recipient* recipient) {
    VARIANT_BOOL resolved = VARIANT_FALSE;
    CheckRecipient(recipient->get_Resolved(&resolved), recipient);
    return resolved != VARIANT_FALSE;
}

void Resolve(Recipient* recipient) {
    VARIANT_BOOL resolved = VARIANT_FALSE;
    CheckRecipient(recipient->Resolve(&resolved), recipient);
}

// The text of a recipient: its Address; without one, empty for a resolved recipient, else
// the Address after resolving or, still without one, the Name.
CString RecipientText(Recipient* recipient) {
    CString address = GetRecipientAddress(recipient);
    if (!address.IsEmpty() || IsResolved(recipient)) return address;
    Resolve(recipient);
    address = GetRecipientAddress(recipient);
    return address.IsEmpty() ? GetRecipientName(recipient) : address;
}

// The addresses of the recipients of a type (all types for a negative one) joined by ";".
CString JoinRecipients(IDispatch* collection, LONG wanted) {
    COleDispatcher recipients(collection, FALSE);
    CString joined;
    const LONG count = CollectionCount(recipients);
    for (LONG index = 1; index <= count; ++index) {
        CHeld<Recipient> recipient(RecipientAt(recipients, index));
        if (wanted >= 0 && RecipientType(recipient.get()) != wanted) continue;
        const CString text = RecipientText(recipient.get());
        if (text.IsEmpty()) continue;
        if (!joined.IsEmpty()) joined += kRecipientSeparator;
        joined += text;
    }
    return joined;
}

// A recipient's address entry: its name and type, with the address made the given one.
struct CAddressEntryTexts {
    CString name;
    CString type;
};

CAddressEntryTexts SetEntryAddress(Recipient* recipient, const CString& address) {
    CAddressEntryTexts texts;
    IDispatch* raw = nullptr;
    CheckRecipient(recipient->get_AddressEntry(&raw), recipient);
    if (!raw) return texts;  // nothing to compare with or to name
    COleDispatcher entry(raw, TRUE);
    CString current;
    entry.InvokeHelper(kEntryAddress, DISPATCH_PROPERTYGET, VT_BSTR, &current, nullptr);
    if (current != address)
        entry.InvokeHelper(kEntryAddress, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr,
                           reinterpret_cast<const BYTE*>(VTS_BSTR), address.GetString());
    entry.InvokeHelper(kEntryName, DISPATCH_PROPERTYGET, VT_BSTR, &texts.name, nullptr);
    entry.InvokeHelper(kEntryType, DISPATCH_PROPERTYGET, VT_BSTR, &texts.type, nullptr);
    return texts;
}

// Adds a recipient for the address, of the type unless it is negative, and resolves it.
CAddressEntryTexts AddRecipient(COleDispatcher& recipients, const CString& address, LONG type) {
    CHeld<IDispatch> added;
    recipients.InvokeHelper(kRecipientsAdd, DISPATCH_METHOD, VT_DISPATCH, added.put(),
                            reinterpret_cast<const BYTE*>(VTS_BSTR), address.GetString());
    if (!added.get()) _com_issue_error(E_POINTER);
    CHeld<Recipient> recipient;
    HRESULT hr = added->QueryInterface(IID_Recipient, reinterpret_cast<void**>(recipient.put()));
    if (FAILED(hr)) _com_issue_error(hr);
    if (type >= 0) CheckRecipient(recipient->put_Type(type), recipient.get());
    Resolve(recipient.get());
    return SetEntryAddress(recipient.get(), address);
}

// The non-empty parts of a recipient text.
void SplitRecipients(const CString& text, CStringArray& parts) {
    CStringArray all;
    SplitString(text, all, kRecipientSeparator);
    for (INT_PTR i = 0; i < all.GetSize(); ++i)
        if (!all[i].IsEmpty()) parts.Add(all[i]);
}

// ---- recurrence ---------------------------------------------------------------------------

enum class PartKind { Integer, Date, Time, Flag };

struct RecurrencePart {
    DISPID id;
    PartKind kind;
};

// The parts of the recurrence text in order.
constexpr RecurrencePart kRecurrenceParts[] = {
    {kRecurrenceType, PartKind::Integer}, {kPatternStartDate, PartKind::Date}, {kStartTime, PartKind::Time},
    {kInterval, PartKind::Integer},       {kNoEndDate, PartKind::Flag},        {kOccurrences, PartKind::Integer},
    {kDuration, PartKind::Integer},       {kInstance, PartKind::Integer},      {kPatternEndDate, PartKind::Date},
    {kEndTime, PartKind::Time},           {kDayOfMonth, PartKind::Integer},    {kMonthOfYear, PartKind::Integer},
    {kRegenerate, PartKind::Flag},        {kDayOfWeekMask, PartKind::Integer},
};
constexpr int kRecurrencePartCount = static_cast<int>(sizeof(kRecurrenceParts) / sizeof(kRecurrenceParts[0]));

// The values of a recurrence text, in part order; VT_EMPTY for a part not to be written.
struct CRecurrenceValues {
    VARIANT values[kRecurrencePartCount];
    CRecurrenceValues() {
        for (VARIANT& v : values) VariantInit(&v);
    }
};

// The leading decimal integer of a text (0 without one).
LONG LeadingInteger(const CString& text) { return static_cast<LONG>(std::wcstol(text.GetString(), nullptr, 10)); }

CString DecimalOrEmpty(LONG value) {
    CString text;
    if (value != 0) text.Format(L"%ld", static_cast<long>(value));
    return text;
}

}  // namespace

// ---- recipients ---------------------------------------------------------------------------

BOOL CDB_FieldLink::AccessRecipients(CString& text, COutlookItemWrapper* item, int direction, long recipientType) {
    if (!item) return FALSE;
    IDispatch* collection = RecipientsOf(item, FALSE);
    if (direction == 0) {
        CString joined = JoinRecipients(collection, recipientType);
        if (joined.IsEmpty() && recipientType == kSenderType) {
            if (m_mapiTag == 0) SetMapiTag(kTagSenderEmail, 0);
            AccessMapiValue(joined, item, 0);
        }
        text = ConvertToDBValue(joined, item);
        return TRUE;
    }

    COleDispatcher recipients(collection, FALSE);
    for (LONG index = CollectionCount(recipients); index >= 1; --index) {
        CHeld<Recipient> recipient(RecipientAt(recipients, index));
        const LONG type = RecipientType(recipient.get());
        const BOOL remove = type == recipientType ||
                            (recipientType == kSenderType && type == kToType &&
                             GetRecipientAddress(recipient.get()) == text);
        if (remove) RemoveRecipient(recipients, index);
    }
    CStringArray parts;
    SplitRecipients(text, parts);
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
        if (m_itemType == kTaskItemType && recipientType == kToType)
            item->InvokeHelper(kTaskAssign, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
        const CAddressEntryTexts entry = AddRecipient(recipients, parts[i], recipientType);
        if (recipientType != kSenderType) continue;
        const struct {
            ULONG tag;
            CString value;
        } sender[] = {{kTagSenderEmail, parts[i]}, {kTagSenderName, entry.name}, {kTagSenderAddrType, entry.type}};
        for (const auto& property : sender) {
            CString value = property.value;
            SetMapiTag(property.tag, 0);
            AccessMapiValue(value, item, 1);
        }
        SetMapiTag(0, 0);
    }
    return TRUE;
}

BOOL CDB_FieldLink::AccessReplyRecipientEmails(CString& text, COutlookItemWrapper* item, int direction) {
    if (!item) return FALSE;
    IDispatch* collection = RecipientsOf(item, TRUE);
    if (direction == 0) {
        text = ConvertToDBValue(JoinRecipients(collection, -1), item);
        return TRUE;
    }
    COleDispatcher recipients(collection, FALSE);
    for (LONG index = CollectionCount(recipients); index >= 1; --index) RemoveRecipient(recipients, index);
    CStringArray parts;
    SplitRecipients(text, parts);
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) AddRecipient(recipients, parts[i], -1);
    return TRUE;
}

// ---- recurrence ---------------------------------------------------------------------------

namespace {

// Reads a recurrence text into values; FALSE when it has not exactly 14 parts. A day is read
// by `day`, a time by the link; a date or time part that does not read raises the conversion
// error.
template <class DayReader>
BOOL ReadRecurrenceText(CDB_FieldLink& link, const CString& text, CRecurrenceValues& out, const DayReader& day) {
    CStringArray parts;
    SplitString(text, parts, kRecurrenceSeparator);
    if (parts.GetSize() != kRecurrencePartCount) return FALSE;
    for (int i = 0; i < kRecurrencePartCount; ++i) {
        const CString& part = parts[i];
        VARIANT& value = out.values[i];
        if (part.IsEmpty() && i != 0) continue;  // the type is always written
        switch (kRecurrenceParts[i].kind) {
        case PartKind::Integer:
            value.vt = VT_I4;
            value.lVal = LeadingInteger(part);
            break;
        case PartKind::Date:
            value.vt = VT_DATE;
            value.date = day(part);
            break;
        case PartKind::Time:
            value.vt = VT_DATE;
            value.date = link.DBValueToDate(part, 92);
            break;
        case PartKind::Flag:
            value.vt = VT_BOOL;
            value.boolVal = part == L"1" ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        }
    }
    return TRUE;
}

void WriteRecurrenceValues(IDispatch* pattern, CRecurrenceValues& values) {
    COleDispatcher target(pattern, FALSE);
    for (int i = 0; i < kRecurrencePartCount; ++i) {
        if (values.values[i].vt == VT_EMPTY) continue;
        target.InvokeHelper(kRecurrenceParts[i].id, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr,
                            reinterpret_cast<const BYTE*>(VTS_VARIANT), &values.values[i]);
    }
}

// The item's recurrence pattern, asked once per item.
IDispatch* RecurrencePatternOf(COutlookItemWrapper* item) {
    COleDispatcher& held = item->m_recurrencePattern;
    if (!held.m_lpDispatch) {
        IDispatch* pattern = nullptr;
        item->InvokeHelper(kItemGetRecurrencePattern, DISPATCH_METHOD, VT_DISPATCH, &pattern, nullptr);
        if (!pattern) _com_issue_error(E_POINTER);
        held.AttachDispatch(pattern, TRUE);
    }
    return held.m_lpDispatch;
}

}  // namespace

void CDB_FieldLink::ClearRecurrence(COutlookItemWrapper* item) {
    item->InvokeHelper(kItemClearRecurrencePattern, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
    if (item->m_recurrencePattern.m_lpDispatch) item->m_recurrencePattern.COleDispatcher::ReleaseDispatch();
}

void CDB_FieldLink::RestoreRecurrence(COutlookItemWrapper* item, const CString& previous) {
    try {
        ClearRecurrence(item);
        CRecurrenceValues values;
        if (!previous.IsEmpty() &&
            ReadRecurrenceText(*this, previous, values, [this](const CString& day) { return ParseDBDate(day, 91); }))
            WriteRecurrenceValues(RecurrencePatternOf(item), values);
    } catch (CException* e) {
        e->Delete();
    } catch (const _com_error&) {
    }
}

BOOL CDB_FieldLink::AccessRecurrence(CString& text, COutlookItemWrapper* item, int direction) {
    if (!item) return FALSE;
    const BOOL task = m_itemType == kTaskItemType;
    if (direction == 0) {
        BOOL recurring = FALSE;
        item->InvokeHelper(task ? kItemIsRecurringTask : kItemIsRecurring, DISPATCH_PROPERTYGET, VT_BOOL, &recurring,
                           nullptr);
        if (!recurring) {
            text.Empty();
            return TRUE;
        }
        return AccessRecurrencePattern(RecurrencePatternOf(item), text, 0, task);
    }

    // The whole text is checked before the item's recurrence is touched: a text that cannot
    // be written leaves the item as it is.
    CRecurrenceValues values;
    if (!text.IsEmpty() && !ReadRecurrenceText(*this, text, values, [this](const CString& day) { return ParseDBDate(day, 91); }))
        ThrowConversionError(text);
    // A text can read and still hold a value the pattern refuses part-way (a day out of its
    // range): the recurrence the item had is then put back before the error goes on.
    CString previous;
    if (!text.IsEmpty()) {
        try {
            AccessRecurrence(previous, item, 0);
        } catch (CException* e) {
            e->Delete();
            previous.Empty();
        } catch (const _com_error&) {
            previous.Empty();
        }
    }
    ClearRecurrence(item);
    if (!text.IsEmpty()) {
        try {
            WriteRecurrenceValues(RecurrencePatternOf(item), values);
        } catch (...) {
            RestoreRecurrence(item, previous);
            throw;
        }
    }
    if (item->GetSaved()) {
        const CString subject = item->GetSubject();
        item->InvokeHelper(kItemSubject, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr,
                           reinterpret_cast<const BYTE*>(VTS_BSTR), subject.GetString());
    }
    return TRUE;
}

BOOL CDB_FieldLink::AccessRecurrencePattern(IDispatch* pattern, CString& text, int direction, BOOL task) {
    if (!pattern) return FALSE;
    if (direction != 0) {
        CRecurrenceValues values;
        if (!ReadRecurrenceText(*this, text, values, [this](const CString& day) { return ParseDBDate(day, 91); }))
            ThrowConversionError(text);
        WriteRecurrenceValues(pattern, values);
        return TRUE;
    }
    COleDispatcher source(pattern, FALSE);
    auto integer = [&](DISPID id) {
        LONG value = 0;
        source.InvokeHelper(id, DISPATCH_PROPERTYGET, VT_I4, &value, nullptr);
        return value;
    };
    auto flag = [&](DISPID id) {
        BOOL value = FALSE;
        source.InvokeHelper(id, DISPATCH_PROPERTYGET, VT_BOOL, &value, nullptr);
        return value;
    };
    // A day is a calendar day: with UTC values only the times move.
    auto date = [&](DISPID id, int sqlType) {
        DATE value = 0;
        source.InvokeHelper(id, DISPATCH_PROPERTYGET, VT_DATE, &value, nullptr);
        return sqlType == 91 ? DateToDBText(value, sqlType) : DateToDBValue(value, sqlType);
    };
    CString parts[kRecurrencePartCount];
    const LONG type = integer(kRecurrenceType);
    const BOOL noEnd = flag(kNoEndDate);
    parts[0].Format(L"%ld", static_cast<long>(type));
    parts[1] = date(kPatternStartDate, 91);
    if (!task) parts[2] = date(kStartTime, 92);
    if (type != 5 && type != 6) parts[3].Format(L"%ld", static_cast<long>(integer(kInterval)));
    parts[4] = noEnd ? L"1" : L"0";
    if (!noEnd) parts[5] = DecimalOrEmpty(integer(kOccurrences));
    if (!task) parts[6] = DecimalOrEmpty(integer(kDuration));
    if (type == 3 || type == 6) parts[7] = DecimalOrEmpty(integer(kInstance));
    if (!noEnd) parts[8] = date(kPatternEndDate, 91);
    if (!noEnd && !task) parts[9] = date(kEndTime, 92);
    parts[10] = DecimalOrEmpty(integer(kDayOfMonth));
    parts[11] = DecimalOrEmpty(integer(kMonthOfYear));
    if (task) parts[12] = flag(kRegenerate) ? L"1" : L"0";
    parts[13] = DecimalOrEmpty(integer(kDayOfWeekMask));
    CStringArray joined;
    for (const CString& part : parts) joined.Add(part);
    JoinStringsByChar(text, joined, L',');
    return TRUE;
}

// ---- MAPI properties ----------------------------------------------------------------------

BOOL CDB_FieldLink::AccessMapiValue(CString& text, COutlookItemWrapper* item, int direction) {
    if (!item) return FALSE;
    const ULONG tag = m_mapiTag;
    if (tag == kTagLastModificationTime) return AccessLastModification(text, item, direction);
    auto typedAccess = [&](BOOL write) {
        try {
            return item->AccessTypedProperty(tag, text, this, write);
        } catch (const _com_error&) {
        } catch (CException* e) {
            e->Delete();
        }
        return FALSE;
    };
    if (direction != 0) {
        if (tag == kTagRtfCompressed && typedAccess(TRUE)) return TRUE;
        return item->WriteMapiProperty(tag, text, this);
    }
    if ((tag == kTagTransportHeaders || tag == kTagRtfCompressed) && typedAccess(FALSE)) return TRUE;
    if (tag == kTagCreationTime) {
        if (COutlookItemSmartWrapper* typed = item->GetSmartWrapper()) {
            text = DateToDBValue(typed->GetCreationTime());
            return TRUE;
        }
    }
    if (!item->OpenMapiObject()) return FALSE;
    CMapiValueEx value(item->GetMapiMessage(), this);
    COutlookItemWrapper* const reading = m_pReadingItem;
    m_pReadingItem = item;
    BOOL read = FALSE;
    try {
        read = value.GetPropText(tag, text);
    } catch (...) {
        m_pReadingItem = reading;
        throw;
    }
    m_pReadingItem = reading;
    return read;
}

// ---- the last-modification pair -----------------------------------------------------------

BOOL CDB_FieldLink::AccessLastModification(CString& text, COutlookItemWrapper* item, int direction) {
    if (!item) return FALSE;
    if (direction == 0) {
        if (m_useCurrentTimeOnce) {
            text = DateToDBValue(COleDateTime::GetCurrentTime().m_dt);
            m_useCurrentTimeOnce = 0;
            return TRUE;
        }
        CString first, second;
        BOOL paired = FALSE;
        const CString entryId = item->GetEntryID();
        if (item->m_pSession && item->m_pSession->ReadPrimKeys(entryId, first, second)) {
            paired = TRUE;
        } else if (item->OpenMapiObject()) {
            paired = itemhold::ReadLastModificationProp(item->GetMapiMessage(), first, second, m_lastModificationTag);
        } else {
            m_warnings.Add(LoadText(IDS_ITEMHOLD_NO_MAPI_OBJECT));
        }
        const CString modified = DateToDBValue(item->GetLastModificationTime());
        BOOL unchanged = FALSE;
        if (paired && !first.IsEmpty() && !second.IsEmpty()) {
            if (IsModificationStampText(first)) {
                // The time of the transfer's own last save, to the millisecond as the item keeps
                // it: any later save of the item (an edit a moment after a load) shows another.
                const ULONGLONG saved = item->OpenMapiObject() ? MessageModificationTime(item->GetMapiMessage()) : 0;
                unchanged = saved != 0 && ModificationStampText(saved) == first;
            } else {
                unchanged = IsSameDateTime(modified, first);  // a pair of an older build
            }
        }
        text = unchanged ? second : modified;
        return TRUE;
    }

    // The item's time now (to be stamped again by the wrapper at each save it makes).
    ULONGLONG now = 0;
    if (item->m_bUseCurrentTime) {
        now = CurrentFileTime();
    } else if (item->OpenMapiObject()) {
        now = MessageModificationTime(item->GetMapiMessage());
    }
    const CString first = now != 0 ? ModificationStampText(now) : DateToDBValue(item->GetLastModificationTime());
    BOOL changed = FALSE;
    CString error;
    if (item->WriteLastModification(first, text, changed, m_lastModificationTag, error)) return TRUE;
    // The store may refuse a name it has never seen: made known as a user property, it is
    // written again.
    m_lastModificationTag = 0;
    BOOL added = FALSE;
    try {
        COleDispatcher& properties = item->m_userProperties;
        if (!properties.m_lpDispatch) {
            IDispatch* raw = nullptr;
            item->InvokeHelper(kItemUserProperties, DISPATCH_PROPERTYGET, VT_DISPATCH, &raw, nullptr);
            properties.AttachDispatch(raw, TRUE);
        }
        added = properties.m_lpDispatch && AddLastModificationUserProperty(properties.m_lpDispatch);
    } catch (const _com_error& e) {
        GetComErrorText(error, e);
    } catch (CException* e) {
        GetExceptionText(error, e, nullptr, TRUE);
    }
    if (added) {
        error.Empty();
        if (item->WriteLastModification(first, text, changed, m_lastModificationTag, error)) return TRUE;
    }
    if (!error.IsEmpty()) m_warnings.Add(error);
    return FALSE;
}

}  // namespace itemhold
