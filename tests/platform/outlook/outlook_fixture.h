// Fixture of the object-model tests: a fresh memory profile with its session, an application
// object on it, and late-bound calls by name that report the failure as the object answers it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "com/comvariant.h"
#include "mapi/mapiguid.h"
#include "mapi/mapitags.h"
#include "mapi/mapitest.h"
#include "mapi/mapiutil.h"
#include "outlook/outlook.h"
#include "platform/mapi/mapi_fixture.h"

namespace oltest {

// A late-bound call's outcome.
struct Result {
    HRESULT hr = S_OK;        // what Invoke answered
    HRESULT scode = S_OK;     // EXCEPINFO's scode for DISP_E_EXCEPTION
    std::wstring source, description;
    _variant_t value;
    IDispatch* obj() const { return value.vt == VT_DISPATCH ? value.pdispVal : nullptr; }
};

inline DISPID IdOf(IDispatch* obj, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    obj->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
    return id;
}

inline Result InvokeId(IDispatch* obj, DISPID id, WORD flags, std::vector<_variant_t> args) {
    Result r;
    std::vector<VARIANT> raw;
    for (auto it = args.rbegin(); it != args.rend(); ++it) raw.push_back(*it);
    DISPID put = DISPID_PROPERTYPUT;
    bool isPut = flags == DISPATCH_PROPERTYPUT;
    DISPPARAMS dp{raw.empty() ? nullptr : raw.data(), isPut ? &put : nullptr, static_cast<UINT>(raw.size()),
                  isPut ? 1u : 0u};
    EXCEPINFO ei{};
    VARIANT out;
    VariantInit(&out);
    UINT argErr = 0;
    r.hr = obj->Invoke(id, IID_NULL, 0, flags, &dp, isPut ? nullptr : &out, &ei, &argErr);
    r.value.Attach(out);
    if (r.hr == DISP_E_EXCEPTION) {
        r.scode = ei.scode;
        if (ei.bstrSource) r.source = ei.bstrSource;
        if (ei.bstrDescription) r.description = ei.bstrDescription;
    }
    ClearExcepInfo(&ei);
    return r;
}

inline Result Get(IDispatch* obj, const wchar_t* name, std::vector<_variant_t> args = {}) {
    DISPID id = IdOf(obj, name);
    EXPECT_NE(DISPID_UNKNOWN, id) << "no member " << std::string(name, name + wcslen(name));
    return InvokeId(obj, id, DISPATCH_PROPERTYGET | DISPATCH_METHOD, std::move(args));
}
inline Result Call(IDispatch* obj, const wchar_t* name, std::vector<_variant_t> args = {}) {
    return Get(obj, name, std::move(args));
}
inline Result Put(IDispatch* obj, const wchar_t* name, _variant_t value) {
    DISPID id = IdOf(obj, name);
    EXPECT_NE(DISPID_UNKNOWN, id) << "no member " << std::string(name, name + wcslen(name));
    return InvokeId(obj, id, DISPATCH_PROPERTYPUT, {value});
}
inline std::wstring Text(const Result& r) {
    return r.value.vt == VT_BSTR && r.value.bstrVal ? std::wstring(r.value.bstrVal) : std::wstring(L"<not text>");
}

// An owned IDispatch taken from a result.
class Obj {
public:
    Obj() = default;
    explicit Obj(const Result& r) : m_p(r.obj()) {
        if (m_p) m_p->AddRef();
    }
    explicit Obj(IDispatch* p, bool addRef = false) : m_p(p) {
        if (m_p && addRef) m_p->AddRef();
    }
    Obj(const Obj& o) : m_p(o.m_p) {
        if (m_p) m_p->AddRef();
    }
    Obj& operator=(const Obj& o) {
        if (o.m_p) o.m_p->AddRef();
        if (m_p) m_p->Release();
        m_p = o.m_p;
        return *this;
    }
    ~Obj() {
        if (m_p) m_p->Release();
    }
    IDispatch* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    Result get(const wchar_t* name, std::vector<_variant_t> args = {}) const { return Get(m_p, name, std::move(args)); }
    Obj obj(const wchar_t* name, std::vector<_variant_t> args = {}) const {
        Result r = Get(m_p, name, std::move(args));
        EXPECT_EQ(S_OK, r.hr) << std::string(name, name + wcslen(name)) << ": "
                              << std::string(r.description.begin(), r.description.end());
        return Obj(r);
    }
    std::wstring text(const wchar_t* name) const { return Text(get(name)); }
    HRESULT put(const wchar_t* name, _variant_t v) const { return Put(m_p, name, std::move(v)).hr; }
    HRESULT call(const wchar_t* name, std::vector<_variant_t> args = {}) const {
        Result r = Call(m_p, name, std::move(args));
        EXPECT_EQ(S_OK, r.hr) << std::string(name, name + wcslen(name)) << ": "
                              << std::string(r.description.begin(), r.description.end());
        return r.hr;
    }

private:
    IDispatch* m_p = nullptr;
};

using mapitest::Ptr;
using mapitest::UniqueName;

class OutlookTest : public ::testing::Test {
protected:
    void SetUp() override {
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
        ASSERT_EQ(S_OK, MAPIInitialize(&init));
        m_profile = UniqueName(m_useFile ? "olfile" : "olmem");
        if (m_useFile) ASSERT_EQ(S_OK, orv::mapi::test::CreateFileProfile(m_profile));
        else ASSERT_EQ(S_OK, orv::mapi::test::CreateMemoryProfile(m_profile));
        ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_profile, session.put()));
        ASSERT_EQ(S_OK, orv::mapi::test::OpenDefaultStore(session.get(), store.put()));
        IDispatch* a = nullptr;
        ASSERT_EQ(S_OK, orv::outlook::CreateApplication(m_profile, &a));
        app = Obj(a);
        ns = app.obj(L"GetNamespace", {L"MAPI"});
    }
    void TearDown() override {
        ns = Obj();
        app = Obj();
        store.reset();
        if (session) session->Logoff(0, 0, 0);
        session.reset();
        if (!m_useFile) orv::mapi::test::DropMemoryProfile(m_profile);
        MAPIUninitialize();
    }
    Obj Folder(LONG type) { return ns.obj(L"GetDefaultFolder", {type}); }
    Obj NewItem(const Obj& folder, _variant_t typeOrClass) { return folder.obj(L"Items").obj(L"Add", {typeOrClass}); }
    // Opens a message of the MAPI side by the hex entry id the object model shows.
    void OpenMessage(const std::wstring& hex, Ptr<IMessage>& out) {
        std::vector<BYTE> eid(hex.size() / 2);
        std::string narrow(hex.begin(), hex.end());
        for (size_t i = 0; i < eid.size(); ++i) eid[i] = static_cast<BYTE>(std::stoi(narrow.substr(2 * i, 2), nullptr, 16));
        ULONG type = 0;
        ASSERT_EQ(S_OK, session->OpenEntry(static_cast<ULONG>(eid.size()), reinterpret_cast<LPENTRYID>(eid.data()), nullptr,
                                           MAPI_BEST_ACCESS | MAPI_MODIFY, &type, out.unk()));
    }
    ULONG Named(IMAPIProp* p, const GUID& set, LONG lid, const wchar_t* name, ULONG type) {
        GUID g = set;
        std::wstring n = name ? name : L"";
        MAPINAMEID id{&g, name ? ULONG(MNID_STRING) : ULONG(MNID_ID), {}};
        if (name) id.Kind.lpwstrName = n.data();
        else id.Kind.lID = lid;
        LPMAPINAMEID ids[1] = {&id};
        LPSPropTagArray tags = nullptr;
        EXPECT_EQ(S_OK, p->GetIDsFromNames(1, ids, MAPI_CREATE, &tags));
        ULONG tag = tags ? CHANGE_PROP_TYPE(tags->aulPropTag[0], type) : 0;
        MAPIFreeBuffer(tags);
        return tag;
    }
    // Gives a saved meeting request a global object id of its own (PSETID_Meeting 3), so that
    // GetAssociatedAppointment can find or make its appointment.
    void GiveMeetingGlobalId(const Obj& request) {
        Ptr<IMessage> m;
        OpenMessage(Text(request.get(L"EntryID")), m);
        BYTE goid[] = {4, 0, 0, 0, 0x82, 0, 0xE0, 0, 0x74, 0xC5, 0xB7, 0x10, 0x1A, 0x82, 0xE0, 0x08, 1, 2, 3};
        SPropValue v{};
        v.ulPropTag = Named(m.get(), PSETID_Meeting, 3, nullptr, PT_BINARY);
        v.Value.bin.cb = sizeof(goid);
        v.Value.bin.lpb = goid;
        ASSERT_EQ(S_OK, m->SetProps(1, &v, nullptr));
        ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
    }
    std::wstring MapiText(IMAPIProp* p, ULONG tag) {
        LPSPropValue v = nullptr;
        if (FAILED(HrGetOneProp(p, CHANGE_PROP_TYPE(tag, PT_UNICODE), &v))) return L"<none>";
        std::wstring s = v->Value.lpszW;
        MAPIFreeBuffer(v);
        return s;
    }
    LONG MapiLong(IMAPIProp* p, ULONG tag, LONG missing = -999) {
        LPSPropValue v = nullptr;
        if (FAILED(HrGetOneProp(p, tag, &v))) return missing;
        LONG l = PROP_TYPE(tag) == PT_BOOLEAN ? v->Value.b : v->Value.l;
        MAPIFreeBuffer(v);
        return l;
    }

    bool m_useFile = false;
    std::string m_profile;
    Ptr<IMAPISession> session;
    Ptr<IMsgStore> store;
    Obj app, ns;
};

}  // namespace oltest
