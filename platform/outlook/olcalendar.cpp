// Appointments and tasks in a series: the recurrence pattern, its occurrences and the
// recurrence flag; a meeting request's appointment.
#include <algorithm>
#include <cmath>

#include "com/oledate.h"
#include "mapi/mapiguid.h"
#include "outlook/olitem.h"

namespace orv::outlook {

// Where a recurrence pattern keeps its fields: string-named properties of this set.
ORV_DEFINE_GUID(kRecurrenceSet, "5C1E9B41-7A4D-4E0B-9B1F-3D2A6C8E0F11");

namespace {

// ---- recurrence pattern -------------------------------------------------------------------

struct RecurField {
    DISPID id;
    const wchar_t* name;
    ULONG type;
};
const RecurField kRecurFields[] = {
    {0x1000, L"DayOfMonth", PT_LONG},        {0x1001, L"DayOfWeekMask", PT_LONG},
    {0x1002, L"PatternEndDate", PT_SYSTIME}, {0x1003, L"Instance", PT_LONG},
    {0x1004, L"Interval", PT_LONG},          {0x1005, L"Occurrences", PT_LONG},
    {0x1006, L"MonthOfYear", PT_LONG},       {0x1007, L"RecurrenceType", PT_LONG},
    {0x1008, L"PatternStartDate", PT_SYSTIME}, {0x1009, L"StartTime", PT_SYSTIME},
    {0x100A, L"Regenerate", PT_BOOLEAN},     {0x100B, L"NoEndDate", PT_BOOLEAN},
    {0x100C, L"EndTime", PT_SYSTIME},        {0x100D, L"Duration", PT_LONG},
};

// The weekday of a day (whole OLE date), 0 for Sunday: day 0 (1899-12-30) was a Saturday.
int WeekdayOf(long long day) { return static_cast<int>(((day % 7) + 7 + 6) % 7); }

class RecurrenceObj final : public ItemPartObj {
public:
    RecurrenceObj(AppRef app, ItemObj* item) : ItemPartObj(std::move(app), item) {}

protected:
    const IID& PrimaryIid() const override { return IID_RecurrencePattern; }
    std::vector<Member> Members() const override {
        std::vector<Member> m = {{L"Parent", 0xF001}, {L"Class", 0xF00A}, {L"Session", 0xF00B},
                                 {L"GetOccurrence", 0x100F}};
        for (auto& f : kRecurFields) m.push_back({f.name, f.id});
        return m;
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        HRESULT hr = m_item->Check();
        if (FAILED(hr)) return hr;
        const RecurField* f = nullptr;
        for (auto& x : kRecurFields)
            if (x.id == id) f = &x;
        if (!f && id == 0x100F && !put) {
            if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
            double start = 0;
            if (FAILED(hr = a.Date(0, start))) return hr;
            if (!Occurs(start)) return Fail(MAPI_E_NOT_FOUND, L"You changed one of the recurrences of this item, and this instance no longer exists.");
            return PutObject(r, m_item->Occurrence(start));
        }
        if (!f) {
            if (put) return DISP_E_MEMBERNOTFOUND;
            if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
            switch (id) {
                case 0xF001: return PutItem(r);  // the master
                case 0xF00A: return PutLong(r, 28);                          // olRecurrencePattern
                case 0xF00B: return PutObject(r, NewNamespace(m_app));
                default: return DISP_E_MEMBERNOTFOUND;
            }
        }
        IMessage* m = m_item->Msg();
        ULONG tag = NamedTag(m, kRecurrenceSet, 0, f->name, f->type, put);
        if (put) {
            if (!tag) return Fail(MAPI_E_CALL_FAILED, L"The recurrence could not be changed.");
            if (FAILED(hr = VariantToProp(m, tag, *a.Value(), 0))) return hr;
            if (f->id == 0x1007) DropWeekdaysOfDayPatterns(m);
            m_item->Changed();
            return S_OK;
        }
        if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
        LPSPropValue v = nullptr;
        if (!tag || FAILED(HrGetOneProp(m, tag, &v))) {
            VARTYPE vt = f->type == PT_SYSTIME ? VT_DATE : f->type == PT_BOOLEAN ? VT_BOOL : VT_I4;
            return EmptyValue(vt, kNoneDate, r);
        }
        hr = PropToVariant(v, nullptr, VT_EMPTY, r);
        MAPIFreeBuffer(v);
        return hr;
    }

private:
    // A series counted by days, months or years (olRecursDaily, olRecursMonthly, olRecursYearly)
    // has no weekdays: the mask a weekly pattern had goes with the change of type.
    void DropWeekdaysOfDayPatterns(IMessage* m) {
        const LONG type = Field(L"RecurrenceType", 1);
        if (type != 0 && type != 2 && type != 5) return;
        ULONG mask = NamedTag(m, kRecurrenceSet, 0, L"DayOfWeekMask", PT_LONG, false);
        if (mask) DeleteProp(m, mask);
    }
    LONG Field(const wchar_t* name, LONG missing) {
        IMessage* m = m_item->Msg();
        ULONG tag = NamedTag(m, kRecurrenceSet, 0, name, PT_LONG, false);
        return tag ? GetLong(m, tag).value_or(missing) : missing;
    }
    double DateField(const wchar_t* name) {
        IMessage* m = m_item->Msg();
        ULONG tag = NamedTag(m, kRecurrenceSet, 0, name, PT_SYSTIME, false);
        LPSPropValue v = nullptr;
        if (!tag || FAILED(HrGetOneProp(m, tag, &v))) return 0;
        double d = FileTimeToLocalDate(v->Value.ft);
        MAPIFreeBuffer(v);
        return d;
    }
    // Whether the series has an occurrence starting at `start` (the pattern's time of day on a
    // day of the pattern). Daily and weekly series are counted day by day; monthly and yearly
    // ones by their day of the month.
    bool Occurs(double start) {
        double startTime = DateField(L"StartTime");
        long long day = static_cast<long long>(start);
        double timeOfDay = start - static_cast<double>(day);
        double patternTime = startTime - static_cast<double>(static_cast<long long>(startTime));
        if (std::abs(timeOfDay - patternTime) > 1.0 / 86400) return false;
        long long first = static_cast<long long>(DateField(L"PatternStartDate"));
        if (day < first) return false;
        bool noEnd = false;
        {
            IMessage* m = m_item->Msg();
            ULONG tag = NamedTag(m, kRecurrenceSet, 0, L"NoEndDate", PT_BOOLEAN, false);
            noEnd = tag && GetLong(m, tag).value_or(0) != 0;
        }
        long long last = static_cast<long long>(DateField(L"PatternEndDate"));
        if (!noEnd && last && day > last) return false;
        LONG type = Field(L"RecurrenceType", 1), interval = std::max<LONG>(1, Field(L"Interval", 1));
        LONG limit = noEnd ? 0 : Field(L"Occurrences", 0);
        LONG mask = Field(L"DayOfWeekMask", 0);
        long long count = 0;
        for (long long d = first; d <= day; ++d) {
            bool hit = false;
            if (type == 0) hit = (d - first) % interval == 0;
            else if (type == 1) hit = ((d - first) / 7) % interval == 0 && (mask & (1 << WeekdayOf(d)));
            else {
                SYSTEMTIME a{}, b{};
                VariantTimeToSystemTime(static_cast<double>(d), &a);
                VariantTimeToSystemTime(static_cast<double>(first), &b);
                hit = a.wDay == b.wDay && (type != 5 || a.wMonth == b.wMonth);
            }
            if (!hit) continue;
            ++count;
            if (limit && count > limit) return false;
            if (d == day) return true;
        }
        return false;
    }
};

// The recurrence flag of an item type (appointments and meeting requests; tasks).
const FieldDef* RecurringField(LONG type) {
    return type == olTaskItem ? FindField(kTask, 0xF617) : FindField(kAppt, 0x8223);
}

}  // namespace

void SetRecurring(IMessage* m, LONG type, bool on) {
    const FieldDef* f = RecurringField(type);
    ULONG tag = f ? FieldTag(m, *f, true) : 0;
    if (tag) SetLong(m, tag, on ? 1 : 0);
}

bool IsRecurring(IMessage* m, LONG type) {
    const FieldDef* f = RecurringField(type);
    ULONG tag = f ? FieldTag(m, *f, false) : 0;
    return tag && GetLong(m, tag).value_or(0) != 0;
}

void DefaultPattern(ItemObj* item, IMessage* m) {
    const FieldDef* startField = item->Type() == olTaskItem ? FindField(kTask, 0x8104) : FindField(kAppt, 0x820D);
    const FieldDef* endField = item->Type() == olTaskItem ? FindField(kTask, 0x8105) : FindField(kAppt, 0x820E);
    VARIANT start, end;
    VariantInit(&start);
    VariantInit(&end);
    if (startField) item->GetField(*startField, &start);
    if (endField) item->GetField(*endField, &end);
    double s = start.vt == VT_DATE && start.date != kNoDate ? start.date : 0;
    double e = end.vt == VT_DATE && end.date != kNoDate ? end.date : s;
    auto put = [&](const wchar_t* name, ULONG type, const VARIANT& v) {
        ULONG tag = NamedTag(m, kRecurrenceSet, 0, name, type, true);
        if (tag) VariantToProp(m, tag, v, 0);
    };
    auto longV = [](LONG l) {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = l;
        return v;
    };
    auto dateV = [](double d) {
        VARIANT v;
        v.vt = VT_DATE;
        v.date = d;
        return v;
    };
    VARIANT yes;
    yes.vt = VT_BOOL;
    yes.boolVal = VARIANT_TRUE;
    long long day = static_cast<long long>(s);
    put(L"RecurrenceType", PT_LONG, longV(1));
    put(L"Interval", PT_LONG, longV(1));
    put(L"DayOfWeekMask", PT_LONG, longV(1 << WeekdayOf(day)));
    put(L"NoEndDate", PT_BOOLEAN, yes);
    if (s) {
        put(L"PatternStartDate", PT_SYSTIME, dateV(static_cast<double>(day)));
        put(L"StartTime", PT_SYSTIME, dateV(s));
        put(L"EndTime", PT_SYSTIME, dateV(e));
        put(L"Duration", PT_LONG, longV(static_cast<LONG>((e - s) * 1440 + 0.5)));
    }
}

void ClearPattern(IMessage* m) {
    for (auto& f : kRecurFields) {
        ULONG tag = NamedTag(m, kRecurrenceSet, 0, f.name, f.type, false);
        if (tag) DeleteProp(m, tag);
    }
}

IDispatch* NewRecurrence(const AppRef& app, ItemObj* item) { return new RecurrenceObj(app, item); }

// The appointment a meeting request belongs to: the calendar item of the request's store
// with the same global object id (PSETID_Meeting id 3); with addToCalendar a new one made
// from the request when there is none.
HRESULT ItemObj::AssociatedAppointment(bool addToCalendar, VARIANT* r) {
    IMessage* m = Msg();
    ULONG goidTag = NamedTag(m, PSETID_Meeting, 3, nullptr, PT_BINARY, false);
    Bytes goid = goidTag ? GetBinary(m, goidTag) : Bytes{};
    Bytes storeEid = GetBinary(m, PR_STORE_ENTRYID);
    IMsgStore* store = nullptr;
    HRESULT hr = OpenStoreOf(m_app, storeEid, &store);
    if (FAILED(hr)) return hr;
    Bytes calendar;
    hr = DefaultFolderEid(m_app, store, olFolderCalendar, calendar);
    store->Release();
    if (FAILED(hr)) return hr;
    if (!goid.empty()) {
        IMAPIFolder* f = nullptr;
        if (FAILED(hr = OpenFolder(m_app, calendar, &f))) return hr;
        Releaser rel{f};
        IMAPITable* t = nullptr;
        if (FAILED(hr = f->GetContentsTable(MAPI_UNICODE, &t))) return Fail(hr, L"The calendar could not be read.");
        Releaser relT{t};
        SPropValue value{};
        value.ulPropTag = NamedTag(f, PSETID_Meeting, 3, nullptr, PT_BINARY, false);
        value.Value.bin.cb = static_cast<ULONG>(goid.size());
        value.Value.bin.lpb = goid.data();
        SRestriction res{};
        res.rt = RES_PROPERTY;
        res.res.resProperty.relop = RELOP_EQ;
        res.res.resProperty.ulPropTag = value.ulPropTag;
        res.res.resProperty.lpProp = &value;
        SizedSPropTagArray(1, cols) = {1, {PR_ENTRYID}};
        LPSRowSet rows = nullptr;
        if (value.ulPropTag && SUCCEEDED(HrQueryAllRows(t, LPSPropTagArrayOf(cols), &res, nullptr, 0, &rows))) {
            Bytes found;
            if (rows->cRows && rows->aRow[0].lpProps[0].ulPropTag == PR_ENTRYID)
                found.assign(rows->aRow[0].lpProps[0].Value.bin.lpb,
                             rows->aRow[0].lpProps[0].Value.bin.lpb + rows->aRow[0].lpProps[0].Value.bin.cb);
            FreeProws(rows);
            if (!found.empty()) {
                IDispatch* appt = nullptr;
                if (FAILED(hr = OpenItem(m_app, found, &appt))) return hr;
                return PutObject(r, appt);
            }
        }
    }
    if (!addToCalendar) return PutObject(r, nullptr);
    IDispatch* created = nullptr;
    if (FAILED(hr = CreateItem(m_app, calendar, olAppointmentItem, MessageClassOf(olAppointmentItem), &created)))
        return hr;
    auto* appt = dynamic_cast<ItemObj*>(created);
    for (DISPID id : {DISPID(0x37), DISPID(0x820D), DISPID(0x820E), DISPID(0x8208), DISPID(0x9100)}) {
        const FieldDef* from = FindField(ItemBit(m_type), id);
        const FieldDef* to = FindField(kAppt, id);
        if (!to) continue;
        VARIANT v;
        VariantInit(&v);
        if (from && SUCCEEDED(GetField(*from, &v)) && v.vt != VT_EMPTY) appt->PutField(*to, v);
        VariantClear(&v);
    }
    if (!goid.empty()) {
        IMessage* am = appt->Msg();
        SPropValue pv{};
        pv.ulPropTag = NamedTag(am, PSETID_Meeting, 3, nullptr, PT_BINARY, true);
        pv.Value.bin.cb = static_cast<ULONG>(goid.size());
        pv.Value.bin.lpb = goid.data();
        if (pv.ulPropTag) am->SetProps(1, &pv, nullptr);
    }
    if (FAILED(hr = appt->SaveItem())) {
        created->Release();
        return hr;
    }
    return PutObject(r, created);
}

}  // namespace orv::outlook
