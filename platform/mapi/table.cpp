// Tables: column sets, restrictions, sort orders, cursor and notifications.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <set>
#include <unordered_map>

#include "base/textconv.h"
#include "com/refobject.h"
#include "mapi/mapialloc.h"
#include "mapi/mapitags.h"
#include "mapi/mapitest.h"
#include "mapi/objects.h"

namespace orv::mapi::core {
namespace {

ULONG Get32(const BYTE* p) { return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24; }

// The value of a property as a number (for the numeric types), text (strings) or bytes.
struct Value {
    enum Kind { kNumber, kText, kBytes } kind = kBytes;
    long double number = 0;
    std::wstring text;
    std::vector<BYTE> bytes;
};

Value ValueOf(const Prop& p) {
    Value v;
    ULONG t = PROP_TYPE(p.tag);
    const auto& d = p.data;
    auto i64 = [&] {
        std::int64_t x = 0;
        for (size_t i = 0; i < 8 && i < d.size(); ++i) x |= std::int64_t(d[i]) << (8 * i);
        return x;
    };
    v.kind = Value::kNumber;
    switch (t) {
        case PT_I2: case PT_BOOLEAN: v.number = d.size() >= 2 ? static_cast<short>(d[0] | d[1] << 8) : 0; break;
        case PT_LONG: case PT_ERROR: v.number = d.size() >= 4 ? static_cast<LONG>(Get32(d.data())) : 0; break;
        case PT_R4: {
            float f = 0;
            if (d.size() >= 4) std::memcpy(&f, d.data(), 4);
            v.number = f;
            break;
        }
        case PT_DOUBLE: case PT_APPTIME: {
            double f = 0;
            if (d.size() >= 8) std::memcpy(&f, d.data(), 8);
            v.number = f;
            break;
        }
        case PT_CURRENCY: case PT_I8: v.number = static_cast<long double>(i64()); break;
        case PT_SYSTIME: v.number = static_cast<long double>(static_cast<std::uint64_t>(i64())); break;
        case PT_STRING8: case PT_UNICODE: {
            v.kind = Value::kText;
            PropMap m{{PROP_ID(p.tag), p}};
            v.text = ReadString(m, PROP_ID(p.tag)).value_or(L"");
            break;
        }
        default:
            v.kind = Value::kBytes;
            v.bytes = d;
    }
    return v;
}

std::wstring Lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return s;
}

int CompareValues(const Value& a, const Value& b) {
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
        case Value::kNumber: return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        case Value::kText: {
            std::wstring x = Lower(a.text), y = Lower(b.text);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        default: return a.bytes < b.bytes ? -1 : (a.bytes > b.bytes ? 1 : 0);
    }
}

bool Relop(ULONG relop, int cmp, HRESULT& error) {
    switch (relop) {
        case RELOP_LT: return cmp < 0;
        case RELOP_LE: return cmp <= 0;
        case RELOP_GT: return cmp > 0;
        case RELOP_GE: return cmp >= 0;
        case RELOP_EQ: return cmp == 0;
        case RELOP_NE: return cmp != 0;
        default: error = MAPI_E_TOO_COMPLEX; return false;
    }
}

const Prop* Find(const PropMap& props, ULONG tag) {
    auto it = props.find(PROP_ID(tag));
    if (it == props.end()) return nullptr;
    ULONG want = PROP_TYPE(tag), have = PROP_TYPE(it->second.tag);
    bool strings = (want == PT_STRING8 || want == PT_UNICODE) && (have == PT_STRING8 || have == PT_UNICODE);
    if (want != PT_UNSPECIFIED && want != have && !strings) return nullptr;
    return &it->second;
}

bool TextMatches(std::wstring h, std::wstring w, ULONG fuzzyLevel) {
    const ULONG mode = fuzzyLevel & 0xFFFF;
    if (fuzzyLevel & (FL_IGNORECASE | FL_LOOSE)) {
        h = Lower(std::move(h));
        w = Lower(std::move(w));
    }
    if (mode == FL_SUBSTRING) return h.find(w) != std::wstring::npos;
    if (mode == FL_PREFIX) return h.compare(0, w.size(), w) == 0;
    return h == w;
}

// A content restriction on a multi-valued text property with a single text to look for
// matches when any of the values does.
bool MatchMultiValuedContent(const SContentRestriction& r, const PropMap& props, HRESULT& error) {
    const ULONG wantType = PROP_TYPE(r.lpProp->ulPropTag);
    if (wantType != PT_UNICODE && wantType != PT_STRING8) {
        error = MAPI_E_TOO_COMPLEX;
        return false;
    }
    const Prop* p = Find(props, CHANGE_PROP_TYPE(r.ulPropTag, PT_MV_UNICODE));
    if (!p) return false;
    std::wstring w = wantType == PT_UNICODE ? std::wstring(r.lpProp->Value.lpszW ? r.lpProp->Value.lpszW : L"")
                                            : Utf8ToWide(r.lpProp->Value.lpszA ? r.lpProp->Value.lpszA : "");
    LPVOID root = nullptr;
    if (MAPIAllocateBuffer(sizeof(SPropValue), &root) != S_OK) {
        error = MAPI_E_NOT_ENOUGH_MEMORY;
        return false;
    }
    auto* v = static_cast<SPropValue*>(root);
    bool match = false;
    if (SUCCEEDED(DecodeProp(*p, PT_MV_UNICODE, root, *v)))
        for (ULONG i = 0; i < v->Value.MVszW.cValues && !match; ++i)
            match = TextMatches(v->Value.MVszW.lppszW[i] ? v->Value.MVszW.lppszW[i] : L"", w, r.ulFuzzyLevel);
    MAPIFreeBuffer(root);
    return match;
}

bool MatchContent(const SContentRestriction& r, const PropMap& props, HRESULT& error) {
    if (!r.lpProp) {
        error = MAPI_E_INVALID_PARAMETER;
        return false;
    }
    if ((PROP_TYPE(r.ulPropTag) & MV_FLAG) && !(PROP_TYPE(r.lpProp->ulPropTag) & MV_FLAG))
        return MatchMultiValuedContent(r, props, error);
    const Prop* p = Find(props, r.ulPropTag);
    if (!p) return false;
    Prop want;
    if (FAILED(EncodeProp(*r.lpProp, want))) {
        error = MAPI_E_INVALID_PARAMETER;
        return false;
    }
    ULONG mode = r.ulFuzzyLevel & 0xFFFF;
    Value hv = ValueOf(*p), wv = ValueOf(want);
    if (hv.kind == Value::kText && wv.kind == Value::kText) return TextMatches(hv.text, wv.text, r.ulFuzzyLevel);
    if (hv.kind == Value::kBytes && wv.kind == Value::kBytes) {
        const auto& h = hv.bytes;
        const auto& w = wv.bytes;
        if (mode == FL_SUBSTRING) return std::search(h.begin(), h.end(), w.begin(), w.end()) != h.end();
        if (mode == FL_PREFIX) return h.size() >= w.size() && std::equal(w.begin(), w.end(), h.begin());
        return h == w;
    }
    return false;
}
}  // namespace

int CompareProps(const Prop& a, const Prop& b) { return CompareValues(ValueOf(a), ValueOf(b)); }

bool MatchRestriction(const SRestriction* res, const PropMap& props, HRESULT& error) {
    if (!res) return true;
    switch (res->rt) {
        case RES_AND:
            if (res->res.resAnd.cRes && !res->res.resAnd.lpRes) break;
            for (ULONG i = 0; i < res->res.resAnd.cRes; ++i)
                if (!MatchRestriction(&res->res.resAnd.lpRes[i], props, error)) return false;
            return true;
        case RES_OR:
            if (res->res.resOr.cRes && !res->res.resOr.lpRes) break;
            for (ULONG i = 0; i < res->res.resOr.cRes; ++i)
                if (MatchRestriction(&res->res.resOr.lpRes[i], props, error)) return true;
            return false;
        case RES_NOT:
            if (!res->res.resNot.lpRes) break;
            return !MatchRestriction(res->res.resNot.lpRes, props, error);
        case RES_CONTENT: return MatchContent(res->res.resContent, props, error);
        case RES_PROPERTY: {
            const auto& r = res->res.resProperty;
            if (!r.lpProp) break;
            const Prop* p = Find(props, r.ulPropTag);
            if (!p) return false;
            Prop want;
            if (FAILED(EncodeProp(*r.lpProp, want))) break;
            return Relop(r.relop, CompareProps(*p, want), error);
        }
        case RES_COMPAREPROPS: {
            const auto& r = res->res.resCompareProps;
            const Prop* a = Find(props, r.ulPropTag1);
            const Prop* b = Find(props, r.ulPropTag2);
            if (!a || !b) return false;
            return Relop(r.relop, CompareProps(*a, *b), error);
        }
        case RES_BITMASK: {
            const auto& r = res->res.resBitMask;
            const Prop* p = Find(props, r.ulPropTag);
            if (!p || p->data.size() < 4) return false;
            bool zero = (Get32(p->data.data()) & r.ulMask) == 0;
            return r.relBMR == BMR_EQZ ? zero : !zero;
        }
        case RES_SIZE: {
            const auto& r = res->res.resSize;
            const Prop* p = Find(props, r.ulPropTag);
            if (!p) return false;
            long long size = static_cast<long long>(p->data.size());
            long long want = r.cb;
            return Relop(r.relop, size < want ? -1 : (size > want ? 1 : 0), error);
        }
        case RES_EXIST: return Find(props, res->res.resExist.ulPropTag) != nullptr;
        case RES_COMMENT: return MatchRestriction(res->res.resComment.lpRes, props, error);
        case RES_SUBRESTRICTION: error = MAPI_E_TOO_COMPLEX; return false;
        default: break;
    }
    if (error == S_OK) error = MAPI_E_INVALID_PARAMETER;
    return false;
}

namespace {

// A deep copy of a restriction (tables keep the caller's restriction after the call).
class OwnedRestriction {
public:
    explicit OwnedRestriction(const SRestriction* src) {
        if (!src) return;
        MAPIAllocateBuffer(sizeof(SRestriction), reinterpret_cast<LPVOID*>(&m_root));
        Copy(*src, *m_root, 0);
    }
    ~OwnedRestriction() { MAPIFreeBuffer(m_root); }
    OwnedRestriction(const OwnedRestriction&) = delete;
    OwnedRestriction& operator=(const OwnedRestriction&) = delete;
    const SRestriction* get() const { return m_root; }
    bool ok() const { return m_ok; }

private:
    LPSPropValue CopyProp(const SPropValue* v) {
        if (!v) return nullptr;
        Prop p;
        LPSPropValue out = nullptr;
        MAPIAllocateMore(sizeof(SPropValue), m_root, reinterpret_cast<LPVOID*>(&out));
        if (FAILED(EncodeProp(*v, p)) || FAILED(DecodeProp(p, PT_UNSPECIFIED, m_root, *out))) {
            m_ok = false;
            return nullptr;
        }
        return out;
    }
    LPSRestriction CopyArray(const SRestriction* src, ULONG n, int depth) {
        if (!src || !n) return nullptr;
        LPSRestriction arr = nullptr;
        MAPIAllocateMore(n * sizeof(SRestriction), m_root, reinterpret_cast<LPVOID*>(&arr));
        for (ULONG i = 0; i < n; ++i) Copy(src[i], arr[i], depth + 1);
        return arr;
    }
    void Copy(const SRestriction& src, SRestriction& dst, int depth) {
        dst = src;
        if (depth > 64) {
            m_ok = false;
            return;
        }
        switch (src.rt) {
            case RES_AND: case RES_OR:
                dst.res.resAnd.lpRes = CopyArray(src.res.resAnd.lpRes, src.res.resAnd.cRes, depth);
                if (src.res.resAnd.cRes && !src.res.resAnd.lpRes) m_ok = false;
                break;
            case RES_NOT:
                dst.res.resNot.lpRes = CopyArray(src.res.resNot.lpRes, src.res.resNot.lpRes ? 1 : 0, depth);
                if (!src.res.resNot.lpRes) m_ok = false;
                break;
            case RES_COMMENT:
                dst.res.resComment.lpRes = CopyArray(src.res.resComment.lpRes, src.res.resComment.lpRes ? 1 : 0, depth);
                dst.res.resComment.lpProp = nullptr;
                dst.res.resComment.cValues = 0;
                break;
            case RES_CONTENT:
                dst.res.resContent.lpProp = CopyProp(src.res.resContent.lpProp);
                if (!dst.res.resContent.lpProp) m_ok = false;
                break;
            case RES_PROPERTY:
                dst.res.resProperty.lpProp = CopyProp(src.res.resProperty.lpProp);
                if (!dst.res.resProperty.lpProp) m_ok = false;
                break;
            case RES_COMPAREPROPS: case RES_BITMASK: case RES_SIZE: case RES_EXIST: break;
            case RES_SUBRESTRICTION: m_ok = false; break;
            default: m_ok = false;
        }
    }
    LPSRestriction m_root = nullptr;
    bool m_ok = true;
};

// The property ids a restriction reads; false when it holds a kind this cannot tell.
bool RestrictionIds(const SRestriction* res, PropIdSet& ids, int depth = 0) {
    if (!res) return true;
    if (depth > 64) return false;
    switch (res->rt) {
        case RES_AND: case RES_OR:
            for (ULONG i = 0; res->res.resAnd.lpRes && i < res->res.resAnd.cRes; ++i)
                if (!RestrictionIds(&res->res.resAnd.lpRes[i], ids, depth + 1)) return false;
            return true;
        case RES_NOT: return RestrictionIds(res->res.resNot.lpRes, ids, depth + 1);
        case RES_COMMENT: return RestrictionIds(res->res.resComment.lpRes, ids, depth + 1);
        case RES_CONTENT: ids.Add(PROP_ID(res->res.resContent.ulPropTag)); return true;
        case RES_PROPERTY: ids.Add(PROP_ID(res->res.resProperty.ulPropTag)); return true;
        case RES_COMPAREPROPS:
            ids.Add(PROP_ID(res->res.resCompareProps.ulPropTag1));
            ids.Add(PROP_ID(res->res.resCompareProps.ulPropTag2));
            return true;
        case RES_BITMASK: ids.Add(PROP_ID(res->res.resBitMask.ulPropTag)); return true;
        case RES_SIZE: ids.Add(PROP_ID(res->res.resSize.ulPropTag)); return true;
        case RES_EXIST: ids.Add(PROP_ID(res->res.resExist.ulPropTag)); return true;
        default: return false;
    }
}

using RowPtr = std::shared_ptr<const TableRow>;

struct TableState {
    std::mutex lock;
    std::shared_ptr<Profile> profile;
    std::int64_t store = 0;
    RowLoader loader;                   // tables read whole
    std::shared_ptr<RowSource> source;  // tables that follow their rows one at a time
    ChangeFilter filter;
    std::vector<ULONG> columns;
    std::shared_ptr<OwnedRestriction> restriction;
    std::vector<SSortOrder> sort;
    // Properties FindRow and QueryColumns asked for beyond columns, restriction and sort.
    PropIdSet extra{false, {}};
    std::vector<RowPtr> rows;  // restricted and sorted
    std::unordered_map<std::int64_t, RowPtr> byId;  // rows of a source by object
    bool loaded = false;
    PropIdSet loadedWant;  // what the rows hold
    size_t pos = 0;
    // While the rows are read in pages (see Unread): the id of the last row the cursor passed
    // (0: none); the cursor is on the first row of a higher id, then and once all rows are read.
    std::int64_t unreadAfter = 0;
    // The rows of the last page read (kept for the next page to fill again, when it is small).
    std::vector<TableRow> pageRows;
    std::map<ULONG_PTR, IMAPIAdviseSink*> sinks;
    ULONG_PTR nextConn = 0;
    std::uint64_t subscription = 0;
    // Last journal entry the rows show (tables with a filter): newer entries the filter picks
    // are applied before the rows are counted, sought or returned.
    std::int64_t loadedSeq = -1;
    // Row changes the sinks have not heard of yet (kept only while there are sinks).
    struct Pending {
        ULONG event = 0;
        RowPtr row;                 // added and modified rows
        std::vector<BYTE> key;
        std::vector<BYTE> prior;    // instance key of the row before it (none: first)
    };
    std::vector<Pending> pending;

    // The properties the rows need.
    PropIdSet Want() const {
        if (!source || extra.all) return PropIdSet{};
        PropIdSet want = extra;
        want.all = false;
        for (ULONG c : columns) want.Add(PROP_ID(c));
        for (const auto& s : sort) want.Add(PROP_ID(s.ulPropTag));
        want.Add(PROP_ID(PR_INSTANCE_KEY));
        if (restriction && !RestrictionIds(restriction->get(), want)) return PropIdSet{};
        return want;
    }

    int CompareSort(const TableRow& a, const TableRow& b) const {
        for (const auto& s : sort) {
            const Prop* pa = Find(a.props, s.ulPropTag);
            const Prop* pb = Find(b.props, s.ulPropTag);
            int c = 0;
            if (!pa && !pb) c = 0;
            else if (!pa) c = -1;
            else if (!pb) c = 1;
            else c = CompareProps(*pa, *pb);
            if (s.ulOrder == TABLE_SORT_DESCEND) c = -c;
            if (c != 0) return c;
        }
        return 0;
    }
    // The order of a source's rows: the sort order, then the object.
    bool Before(const TableRow& a, const TableRow& b) const {
        int c = CompareSort(a, b);
        return c != 0 ? c < 0 : a.id < b.id;
    }

    bool Matches(const TableRow& r) const {
        HRESULT error = S_OK;
        bool match = MatchRestriction(restriction ? restriction->get() : nullptr, r.props, error);
        if (FAILED(error)) throw StoreError{error, "restriction"};
        return match;
    }

    std::vector<BYTE> CursorKey() const {
        if (pos < rows.size()) return rows[pos]->instanceKey;
        return {};
    }
    // The cursor put back on its row after the rows were read again (it stays at its place
    // when the row is gone).
    void KeepCursorOn(const std::vector<BYTE>& key) {
        if (pos > rows.size()) pos = rows.size();
        if (key.empty()) return;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->instanceKey == key) {
                pos = i;
                return;
            }
    }

    void Note(ULONG event, const RowPtr& row, const std::vector<BYTE>& key, size_t index) {
        if (sinks.empty()) return;
        Pending p;
        p.event = event;
        p.row = row;
        p.key = key;
        if (row && index > 0) p.prior = rows[index - 1]->instanceKey;
        pending.push_back(std::move(p));
    }

    // Reads all rows; the cursor stays on its row. When the rows were read before and there
    // are sinks, what changed is kept for them.
    HRESULT Reload() {
        std::int64_t seq = -1;
        PropIdSet want = Want();
        std::vector<TableRow> all;
        try {
            if (filter) seq = profile->LastSeq();
            all = source ? source->LoadAll(want) : loader();
        } catch (const StoreError& e) {
            return e.hr;
        }
        std::vector<RowPtr> out;
        out.reserve(all.size());
        try {
            for (auto& r : all)
                if (Matches(r)) out.push_back(std::make_shared<const TableRow>(std::move(r)));
        } catch (const StoreError& e) {
            return e.hr;
        }
        if (!sort.empty())
            std::stable_sort(out.begin(), out.end(),
                             [&](const RowPtr& a, const RowPtr& b) { return CompareSort(*a, *b) < 0; });
        std::vector<BYTE> current = CursorKey();
        const bool paged = !loaded && source;
        bool diff = loaded && !sinks.empty();
        std::map<std::vector<BYTE>, std::int64_t> before;
        if (diff)
            for (auto& r : rows) before.emplace(r->instanceKey, r->version);
        rows = std::move(out);
        if (diff) {
            for (size_t i = 0; i < rows.size(); ++i) {
                auto it = before.find(rows[i]->instanceKey);
                if (it == before.end()) Note(TABLE_ROW_ADDED, rows[i], rows[i]->instanceKey, i);
                else if (it->second != rows[i]->version) Note(TABLE_ROW_MODIFIED, rows[i], rows[i]->instanceKey, i);
                if (it != before.end()) before.erase(it);
            }
            for (auto& [key, version] : before) Note(TABLE_ROW_DELETED, nullptr, key, 0);
        }
        byId.clear();
        if (source)
            for (auto& r : rows) byId.emplace(r->id, r);
        loaded = true;
        loadedWant = want;
        loadedSeq = seq;
        if (paged) {
            // The rows come in the order of their ids here: the cursor goes on the first row
            // after the pages read (the end when there is none).
            pos = 0;
            while (pos < rows.size() && rows[pos]->id <= unreadAfter) ++pos;
        } else {
            KeepCursorOn(current);
        }
        unreadAfter = 0;
        return S_OK;
    }

    // A table of all of a source's rows whose rows were never read whole: it counts them, and
    // (without a sort order) returns its rows page by page in the order of their ids, each page
    // read from the store as it is then, so that its cost and memory do not grow with the
    // rows there are; whatever else needs the rows (seeking elsewhere than the beginning,
    // positions, finding, a sort order, a restriction, sinks) reads them all then.
    bool Unread() const { return !loaded && source && !restriction; }

    // The index of a row of a source (its place in the order of rows).
    size_t IndexOf(const RowPtr& row) const {
        auto it = std::lower_bound(rows.begin(), rows.end(), row,
                                   [&](const RowPtr& a, const RowPtr& b) { return Before(*a, *b); });
        if (it != rows.end() && *it == row) return static_cast<size_t>(it - rows.begin());
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == row) return i;
        return rows.size();
    }
    void EraseAt(size_t i) {
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < pos) --pos;
    }
    size_t InsertRow(const RowPtr& row) {
        auto it = std::lower_bound(rows.begin(), rows.end(), row,
                                   [&](const RowPtr& a, const RowPtr& b) { return Before(*a, *b); });
        size_t i = static_cast<size_t>(it - rows.begin());
        bool onRow = pos < rows.size();
        rows.insert(it, row);
        if (onRow && i <= pos) ++pos;
        return i;
    }

    // Reads the row of one object again after a change (throws StoreError).
    void Apply(std::int64_t id) {
        auto old = byId.find(id);
        TableRow fresh;
        bool present = source->LoadOne(id, loadedWant, fresh) && Matches(fresh);
        if (!present) {
            if (old == byId.end()) return;
            size_t i = IndexOf(old->second);
            std::vector<BYTE> key = old->second->instanceKey;
            if (i < rows.size()) EraseAt(i);
            byId.erase(old);
            Note(TABLE_ROW_DELETED, nullptr, key, 0);
            return;
        }
        if (old != byId.end() && old->second->version == fresh.version) return;
        auto row = std::make_shared<const TableRow>(std::move(fresh));
        size_t at;
        if (old != byId.end()) {
            size_t i = IndexOf(old->second);
            bool fits = i < rows.size() && (i == 0 || Before(*rows[i - 1], *row)) &&
                        (i + 1 == rows.size() || Before(*row, *rows[i + 1]));
            if (fits) {
                rows[i] = row;
                at = i;
            } else {
                bool cursorOnIt = i == pos;
                if (i < rows.size()) EraseAt(i);
                at = InsertRow(row);
                if (cursorOnIt) pos = at;
            }
            old->second = row;
        } else {
            at = InsertRow(row);
            byId.emplace(id, row);
        }
        Note(old != byId.end() ? TABLE_ROW_MODIFIED : TABLE_ROW_ADDED, row, row->instanceKey, at);
    }

    // Brings the rows up to the store as it is now: read first when they never were, read
    // again when what they hold is not what is needed (or the journal no longer reaches
    // back), else the changes since their reading applied.
    HRESULT Refresh() {
        if (!loaded || (source && !loadedWant.Covers(Want()))) return Reload();
        if (!filter) return S_OK;
        std::vector<Change> changes;
        try {
            if (!profile->ChangesSince(store, loadedSeq, changes)) return Reload();
        } catch (const StoreError& e) {
            return e.hr;
        }
        if (changes.empty()) return S_OK;
        bool relevant = false;
        std::vector<std::int64_t> ids;
        for (const Change& c : changes)
            if (filter(c)) {
                relevant = true;
                ids.push_back(c.obj);
            }
        if (relevant && !source) return Reload();
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        try {
            for (std::int64_t id : ids) Apply(id);
        } catch (const StoreError& e) {
            return e.hr;
        }
        loadedSeq = changes.back().seq;
        return S_OK;
    }

    // The rows [begin, end) of `from` (rows or pointers to rows) as a row set of the current
    // columns.
    static const TableRow& RowOf(const RowPtr& r) { return *r; }
    static const TableRow& RowOf(const TableRow& r) { return r; }
    template <class Row>
    HRESULT MakeRows(const std::vector<Row>& from, size_t begin, size_t end, LPSRowSet* out) {
        size_t n = end > begin ? end - begin : 0;
        LPVOID mem = nullptr;
        if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewSRowSet(std::max<size_t>(n, 1))), &mem) != S_OK)
            return MAPI_E_NOT_ENOUGH_MEMORY;
        auto* set = static_cast<LPSRowSet>(mem);
        set->cRows = 0;
        for (size_t i = begin; i < end; ++i) {
            HRESULT hr = MakeRow(RowOf(from[i]), set->aRow[set->cRows]);
            if (FAILED(hr)) {
                for (ULONG k = 0; k < set->cRows; ++k) MAPIFreeBuffer(set->aRow[k].lpProps);
                MAPIFreeBuffer(set);
                return hr;
            }
            ++set->cRows;
        }
        *out = set;
        return S_OK;
    }

    // An SRow of the current columns, its values in one MAPIAllocateBuffer block.
    HRESULT MakeRow(const TableRow& r, SRow& out) {
        ULONG n = 0;
        LPSPropValue values = nullptr;
        HRESULT hr = BuildPropArray(r.props, columns, 0, &n, &values);
        if (FAILED(hr)) return hr;
        out.ulAdrEntryPad = 0;
        out.cValues = n;
        out.lpProps = values;
        return S_OK;
    }
};

class Table final : public orv::com::RefObject<IMAPITable> {
public:
    explicit Table(std::shared_ptr<TableState> state) : m_state(std::move(state)) {}
    ~Table() override {
        std::map<ULONG_PTR, IMAPIAdviseSink*> sinks;
        {
            std::lock_guard<std::mutex> g(m_state->lock);
            sinks.swap(m_state->sinks);
        }
        if (m_state->subscription) m_state->profile->Unsubscribe(m_state->subscription);
        for (auto& [c, s] : sinks) s->Release();
    }

    STDMETHODIMP GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR* out) override {
        return MakeMapiError(hr, L"", flags, out);
    }
    STDMETHODIMP Advise(ULONG mask, LPMAPIADVISESINK sink, ULONG_PTR* conn) override {
        if (!sink || !conn) return MAPI_E_INVALID_PARAMETER;
        if (!(mask & fnevTableModified)) return MAPI_E_INVALID_PARAMETER;
        auto state = m_state;
        std::lock_guard<std::mutex> g(state->lock);
        if (state->filter && state->sinks.empty()) {
            // The first sink (again) hears of the changes made from now on: rows changed while
            // nobody listened are not announced to it.
            if (HRESULT hr = state->Refresh(); FAILED(hr)) return hr;
            state->pending.clear();
        }
        if (!state->subscription && state->filter) {
            auto sub = std::make_shared<Subscription>();
            sub->store = state->store;
            std::weak_ptr<TableState> weak = state;
            sub->callback = [weak](const Change& ch) {
                if (auto s = weak.lock()) OnChange(s, ch);
            };
            try {
                state->subscription = state->profile->Subscribe(sub);
            } catch (const StoreError& e) {
                return e.hr;
            }
        }
        sink->AddRef();
        ULONG_PTR c = ++state->nextConn;
        state->sinks[c] = sink;
        *conn = c;
        return S_OK;
    }
    STDMETHODIMP Unadvise(ULONG_PTR conn) override {
        IMAPIAdviseSink* sink = nullptr;
        {
            std::lock_guard<std::mutex> g(m_state->lock);
            auto it = m_state->sinks.find(conn);
            if (it == m_state->sinks.end()) return MAPI_E_NOT_FOUND;
            sink = it->second;
            m_state->sinks.erase(it);
            if (m_state->sinks.empty()) m_state->pending.clear();
        }
        sink->Release();
        return S_OK;
    }
    STDMETHODIMP GetStatus(ULONG* status, ULONG* type) override {
        if (!status || !type) return MAPI_E_INVALID_PARAMETER;
        *status = TBLSTAT_COMPLETE;
        *type = TBLTYPE_DYNAMIC;
        return S_OK;
    }
    STDMETHODIMP SetColumns(LPSPropTagArray tags, ULONG flags) override {
        if (!tags || tags->cValues == 0) return MAPI_E_INVALID_PARAMETER;
        if (flags & ~(TBL_ASYNC | TBL_BATCH)) return MAPI_E_UNKNOWN_FLAGS;
        std::lock_guard<std::mutex> g(m_state->lock);
        m_state->columns.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
        return S_OK;
    }
    STDMETHODIMP QueryColumns(ULONG flags, LPSPropTagArray* out) override {
        if (!out) return MAPI_E_INVALID_PARAMETER;
        const ULONG kAllColumns = 0x1;
        if (flags & ~kAllColumns) return MAPI_E_UNKNOWN_FLAGS;
        std::lock_guard<std::mutex> g(m_state->lock);
        std::vector<ULONG> cols = m_state->columns;
        if (flags & kAllColumns) {
            // Every property of the rows: they are read whole from now on.
            if (m_state->source) {
                m_state->extra = PropIdSet{};
                if (HRESULT hr = m_state->Refresh(); FAILED(hr)) return hr;
            }
            std::set<ULONG> seen;
            for (ULONG c : cols) seen.insert(PROP_ID(c));
            for (auto& r : m_state->rows)
                for (auto& [id, p] : r->props)
                    if (seen.insert(id).second) cols.push_back(p.tag);
        }
        LPVOID mem = nullptr;
        if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewSPropTagArray(cols.size())), &mem) != S_OK)
            return MAPI_E_NOT_ENOUGH_MEMORY;
        auto* arr = static_cast<LPSPropTagArray>(mem);
        arr->cValues = static_cast<ULONG>(cols.size());
        std::copy(cols.begin(), cols.end(), arr->aulPropTag);
        *out = arr;
        return S_OK;
    }
    STDMETHODIMP GetRowCount(ULONG flags, ULONG* count) override {
        if (!count) return MAPI_E_INVALID_PARAMETER;
        if (flags) return MAPI_E_UNKNOWN_FLAGS;
        std::lock_guard<std::mutex> g(m_state->lock);
        if (m_state->Unread()) {
            try {
                size_t n = 0;
                if (m_state->source->CountRows(n)) {
                    *count = static_cast<ULONG>(n);
                    return S_OK;
                }
            } catch (const StoreError& e) {
                return e.hr;
            }
        }
        if (HRESULT hr = m_state->Refresh(); FAILED(hr)) return hr;
        *count = static_cast<ULONG>(m_state->rows.size());
        return S_OK;
    }
    STDMETHODIMP SeekRow(BOOKMARK origin, LONG count, LONG* sought) override {
        std::lock_guard<std::mutex> g(m_state->lock);
        auto& st = *m_state;
        long long base;
        if (origin == BOOKMARK_BEGINNING && count == 0 && st.Unread()) {
            // The beginning needs no rows.
            if (sought) *sought = 0;
            st.pos = 0;
            st.unreadAfter = 0;
            return S_OK;
        }
        if (origin == BOOKMARK_BEGINNING) {
            // Tables without a filter read their rows again here (they follow nothing else).
            HRESULT hr = st.filter ? st.Refresh() : st.Reload();
            if (FAILED(hr)) return hr;
            base = 0;
        } else if (origin == BOOKMARK_CURRENT || origin == BOOKMARK_END) {
            if (HRESULT hr = st.Refresh(); FAILED(hr)) return hr;
            base = static_cast<long long>(origin == BOOKMARK_CURRENT ? st.pos : st.rows.size());
        } else {
            return MAPI_E_INVALID_BOOKMARK;
        }
        long long target = std::clamp<long long>(base + count, 0, static_cast<long long>(st.rows.size()));
        if (sought) *sought = static_cast<LONG>(target - base);
        st.pos = static_cast<size_t>(target);
        return S_OK;
    }
    STDMETHODIMP SeekRowApprox(ULONG num, ULONG den) override {
        if (den == 0 || num > den) return MAPI_E_INVALID_PARAMETER;
        std::lock_guard<std::mutex> g(m_state->lock);
        if (HRESULT hr = m_state->Refresh(); FAILED(hr)) return hr;
        m_state->pos = static_cast<size_t>(static_cast<unsigned long long>(m_state->rows.size()) * num / den);
        return S_OK;
    }
    STDMETHODIMP QueryPosition(ULONG* row, ULONG* num, ULONG* den) override {
        if (!row || !num || !den) return MAPI_E_INVALID_PARAMETER;
        std::lock_guard<std::mutex> g(m_state->lock);
        if (HRESULT hr = m_state->Refresh(); FAILED(hr)) return hr;
        *row = static_cast<ULONG>(m_state->pos);
        *num = static_cast<ULONG>(m_state->pos);
        *den = static_cast<ULONG>(std::max<size_t>(m_state->rows.size(), 1));
        return S_OK;
    }
    STDMETHODIMP FindRow(LPSRestriction res, BOOKMARK origin, ULONG flags) override {
        if (!res) return MAPI_E_INVALID_PARAMETER;
        if (flags & ~DIR_BACKWARD) return MAPI_E_UNKNOWN_FLAGS;
        std::lock_guard<std::mutex> g(m_state->lock);
        auto& st = *m_state;
        // The rows hold what the restriction reads from now on.
        if (st.source && !RestrictionIds(res, st.extra)) st.extra = PropIdSet{};
        if (HRESULT hr = st.Refresh(); FAILED(hr)) return hr;
        long long start;
        if (origin == BOOKMARK_BEGINNING) start = 0;
        else if (origin == BOOKMARK_CURRENT) start = static_cast<long long>(st.pos);
        else if (origin == BOOKMARK_END) start = static_cast<long long>(st.rows.size());
        else return MAPI_E_INVALID_BOOKMARK;
        long long n = static_cast<long long>(st.rows.size());
        HRESULT error = S_OK;
        if (flags & DIR_BACKWARD) {
            for (long long i = std::min(start, n) - 1; i >= 0; --i)
                if (MatchRestriction(res, st.rows[static_cast<size_t>(i)]->props, error)) {
                    st.pos = static_cast<size_t>(i);
                    return S_OK;
                }
        } else {
            for (long long i = start; i < n; ++i)
                if (MatchRestriction(res, st.rows[static_cast<size_t>(i)]->props, error)) {
                    st.pos = static_cast<size_t>(i);
                    return S_OK;
                }
        }
        return FAILED(error) ? error : MAPI_E_NOT_FOUND;
    }
    STDMETHODIMP Restrict(LPSRestriction res, ULONG flags) override {
        if (flags & ~(TBL_ASYNC | TBL_BATCH)) return MAPI_E_UNKNOWN_FLAGS;
        auto owned = std::make_shared<OwnedRestriction>(res);
        if (!owned->ok()) return MAPI_E_TOO_COMPLEX;
        std::lock_guard<std::mutex> g(m_state->lock);
        auto old = m_state->restriction;
        m_state->restriction = res ? owned : nullptr;
        HRESULT hr = m_state->Reload();
        if (FAILED(hr)) {
            m_state->restriction = old;
            m_state->Reload();
            return hr;
        }
        m_state->pos = 0;
        return S_OK;
    }
    STDMETHODIMP CreateBookmark(BOOKMARK*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP FreeBookmark(BOOKMARK) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SortTable(LPSSortOrderSet sort, ULONG flags) override {
        if (!sort) return MAPI_E_INVALID_PARAMETER;
        if (flags & ~(TBL_ASYNC | TBL_BATCH)) return MAPI_E_UNKNOWN_FLAGS;
        if (sort->cCategories) return MAPI_E_TOO_COMPLEX;
        for (ULONG i = 0; i < sort->cSorts; ++i)
            if (sort->aSort[i].ulOrder != TABLE_SORT_ASCEND && sort->aSort[i].ulOrder != TABLE_SORT_DESCEND)
                return MAPI_E_TOO_COMPLEX;
        std::lock_guard<std::mutex> g(m_state->lock);
        m_state->sort.assign(sort->aSort, sort->aSort + sort->cSorts);
        m_state->pos = 0;
        HRESULT hr = m_state->Reload();
        m_state->pos = 0;
        return hr;
    }
    STDMETHODIMP QuerySortOrder(LPSSortOrderSet* out) override {
        if (!out) return MAPI_E_INVALID_PARAMETER;
        std::lock_guard<std::mutex> g(m_state->lock);
        size_t n = m_state->sort.size();
        LPVOID mem = nullptr;
        if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewSSortOrderSet(n)), &mem) != S_OK) return MAPI_E_NOT_ENOUGH_MEMORY;
        auto* s = static_cast<LPSSortOrderSet>(mem);
        s->cSorts = static_cast<ULONG>(n);
        s->cCategories = 0;
        s->cExpanded = 0;
        std::copy(m_state->sort.begin(), m_state->sort.end(), s->aSort);
        *out = s;
        return S_OK;
    }
    STDMETHODIMP QueryRows(LONG count, ULONG flags, LPSRowSet* out) override {
        if (!out) return MAPI_E_INVALID_PARAMETER;
        *out = nullptr;
        if (flags & ~TBL_NOADVANCE) return MAPI_E_UNKNOWN_FLAGS;
        if (count == 0) return MAPI_E_INVALID_PARAMETER;
        std::lock_guard<std::mutex> g(m_state->lock);
        auto& st = *m_state;
        // Forward through an unread table: the next page of rows, read alone.
        if (count > 0 && st.sort.empty() && st.Unread()) {
            constexpr size_t kKeptPageRows = 1024;
            std::vector<TableRow>& page = st.pageRows;
            bool read = false;
            try {
                read = st.source->LoadPage(st.Want(), st.unreadAfter, static_cast<size_t>(count), page);
            } catch (const StoreError& e) {
                return e.hr;
            }
            if (read) {
                HRESULT hr = st.MakeRows(page, 0, page.size(), out);
                if (SUCCEEDED(hr) && !(flags & TBL_NOADVANCE) && !page.empty()) {
                    st.pos += page.size();
                    st.unreadAfter = page.back().id;
                }
                if (page.size() > kKeptPageRows) std::vector<TableRow>().swap(page);
                return hr;
            }
        }
        if (HRESULT hr = st.Refresh(); FAILED(hr)) return hr;
        size_t begin, end;
        if (count > 0) {
            begin = st.pos;
            end = std::min(st.rows.size(), st.pos + static_cast<size_t>(count));
        } else {
            size_t back = static_cast<size_t>(-static_cast<long long>(count));
            end = st.pos;
            begin = st.pos > back ? st.pos - back : 0;
        }
        if (HRESULT hr = st.MakeRows(st.rows, begin, end, out); FAILED(hr)) return hr;
        if (!(flags & TBL_NOADVANCE)) st.pos = count > 0 ? end : begin;
        return S_OK;
    }
    STDMETHODIMP Abort() override { return S_OK; }
    STDMETHODIMP ExpandRow(ULONG, LPBYTE, ULONG, ULONG, LPSRowSet*, ULONG*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP CollapseRow(ULONG, LPBYTE, ULONG, ULONG*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP WaitForCompletion(ULONG, ULONG, ULONG* status) override {
        if (status) *status = TBLSTAT_COMPLETE;
        return S_OK;
    }
    STDMETHODIMP GetCollapseState(ULONG, ULONG, LPBYTE, ULONG*, LPBYTE*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SetCollapseState(ULONG, ULONG, LPBYTE, BOOKMARK*) override { return MAPI_E_NO_SUPPORT; }

    // Runs on the hub thread: brings the rows up to the store and tells the sinks which rows
    // changed since they last heard (a burst of changes in one notification).
    static void OnChange(const std::shared_ptr<TableState>& state, const Change& ch) {
        std::vector<NOTIFICATION> notes;
        std::vector<LPVOID> blocks;
        std::vector<IMAPIAdviseSink*> sinks;
        {
            std::lock_guard<std::mutex> g(state->lock);
            if (!state->filter || !state->filter(ch) || state->sinks.empty()) return;
            if (ch.seq > state->loadedSeq && FAILED(state->Refresh())) return;
            if (state->pending.empty()) return;
            auto keyProp = [&](const std::vector<BYTE>& key, LPVOID root, SPropValue& v) {
                std::memset(&v, 0, sizeof(v));
                v.ulPropTag = PR_INSTANCE_KEY;
                LPVOID mem = nullptr;
                MAPIAllocateMore(static_cast<ULONG>(std::max<size_t>(key.size(), 1)), root, &mem);
                if (!key.empty()) std::memcpy(mem, key.data(), key.size());
                v.Value.bin.cb = static_cast<ULONG>(key.size());
                v.Value.bin.lpb = static_cast<LPBYTE>(mem);
            };
            const test::TableBurst burst = test::GetTableBurstReport();
            if (burst != test::TableBurst::Rows) {
                // The whole burst as one notification that names no row.
                NOTIFICATION n;
                std::memset(&n, 0, sizeof(n));
                n.ulEventType = fnevTableModified;
                n.info.tab.ulTableEvent = burst == test::TableBurst::Changed ? TABLE_CHANGED : TABLE_RELOAD;
                n.info.tab.propIndex.ulPropTag = PR_NULL;
                n.info.tab.propPrior.ulPropTag = PR_NULL;
                notes.push_back(n);
                state->pending.clear();
            }
            for (const auto& p : state->pending) {
                NOTIFICATION n;
                std::memset(&n, 0, sizeof(n));
                n.ulEventType = fnevTableModified;
                n.info.tab.ulTableEvent = p.event;
                LPVOID root = nullptr;
                if (p.row) {
                    if (FAILED(state->MakeRow(*p.row, n.info.tab.row))) continue;
                    root = n.info.tab.row.lpProps;
                } else {
                    MAPIAllocateBuffer(1, &root);
                }
                blocks.push_back(root);
                keyProp(p.key, root, n.info.tab.propIndex);
                if (!p.prior.empty()) keyProp(p.prior, root, n.info.tab.propPrior);
                else n.info.tab.propPrior.ulPropTag = PR_NULL;
                notes.push_back(n);
            }
            state->pending.clear();
            for (auto& [c, s] : state->sinks) {
                s->AddRef();
                sinks.push_back(s);
            }
        }
        if (!notes.empty())
            for (auto* s : sinks) s->OnNotify(static_cast<ULONG>(notes.size()), notes.data());
        for (auto* s : sinks) s->Release();
        for (LPVOID b : blocks) MAPIFreeBuffer(b);
    }

private:
    std::shared_ptr<TableState> m_state;
};

std::shared_ptr<TableState> NewState(std::shared_ptr<Profile> profile, std::int64_t storeId, ChangeFilter filter,
                                     std::vector<ULONG> defaultColumns) {
    auto state = std::make_shared<TableState>();
    state->profile = std::move(profile);
    state->store = storeId;
    state->filter = std::move(filter);
    state->columns = std::move(defaultColumns);
    return state;
}
}  // namespace

IMAPITable* NewTable(std::shared_ptr<Profile> profile, std::int64_t storeId, RowLoader loader, ChangeFilter filter,
                     std::vector<ULONG> defaultColumns) {
    auto state = NewState(std::move(profile), storeId, std::move(filter), std::move(defaultColumns));
    state->loader = std::move(loader);
    state->Reload();
    return new Table(std::move(state));
}

IMAPITable* NewTable(std::shared_ptr<Profile> profile, std::int64_t storeId, std::shared_ptr<RowSource> source,
                     ChangeFilter filter, std::vector<ULONG> defaultColumns) {
    // The rows are read when they are first needed, with the columns set by then.
    auto state = NewState(std::move(profile), storeId, std::move(filter), std::move(defaultColumns));
    state->source = std::move(source);
    return new Table(std::move(state));
}

}  // namespace orv::mapi::core
