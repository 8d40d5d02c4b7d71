// Internal: the dispatch base of the object model's objects, the call arguments as the
// objects read them, errors as the object model raises them, and the state one application
// object shares with everything reached from it.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "com/automation.h"
#include "com/connpoint.h"
#include "com/dispresult.h"
#include "com/errorinfo.h"
#include "com/safearray.h"
#include "mapi/mapix.h"
#include "outlook/outlook.h"

namespace orv::outlook {

// What an application object and all objects reached from it share.
struct AppState {
    std::string profile;
    std::mutex lock;
    IMAPISession* session = nullptr;  // logged on when first needed
    bool initialized = false;         // MAPIInitialize was called
    std::wstring version = L"16.0.0.0";
    LONG connectionMode = 0;          // olNoExchange
    bool offline = false;
    LONG storeType = olNotExchange;   // of the profile's default store
    std::map<std::vector<BYTE>, LONG> storeTypes;  // of single stores, by entry id (under `lock`)
    std::map<std::wstring, HRESULT, std::less<>> failOnce;  // lower-case member name -> failure
    std::atomic<bool> anyFailOnce{false};  // !failOnce.empty(), kept under `lock` (read without it)
    bool deferFailureTexts = false;  // the next failure taken leaves its texts to the deferred fill-in
    test::PickFolderHook pickFolder;
    std::vector<IDispatch*> inspectors;  // items with an open inspector (references held)
    std::set<std::vector<BYTE>> knownStores;  // entry ids of stores that opened
    IDispatch* app = nullptr;            // the application object (not held)
    // Explorers (olexplorer.cpp): the open ones in opening order (references held), the active
    // one (among them, or null), whether one was ever opened, the Explorers collection (held by
    // the application object).
    std::vector<IDispatch*> explorers;
    IDispatch* activeExplorer = nullptr;
    bool explorerOpened = false;
    IDispatch* explorersObj = nullptr;
    std::vector<std::wstring> sinkFaults;  // reports of sinks that failed an event
    std::function<void()> quitHandler;     // runs Application.Quit when set (the add-in host)
    std::vector<test::AccountInfo> accounts;  // set by the test interface (else one, of the default store)
    bool accountsSet = false;
    std::wstring currentUser;                 // set by the test interface (else the default store's name)
    CommandBarsProvider commandBars;          // makes an explorer's CommandBars (the add-in host sets it)

    ~AppState();
    // The session (logs on); null with the failure's text set when it cannot.
    HRESULT Session(IMAPISession** out);
    // Takes a pending failure of a member (by name, any case); S_OK when none. With a failure
    // taken, `deferTexts` (when given) tells whether its texts are to be filled in on request.
    HRESULT TakeFailure(const wchar_t* member, bool* deferTexts = nullptr);
    // Whether any failure is set up (the members are looked at only then).
    bool FailuresPending();
};
using AppRef = std::shared_ptr<AppState>;

// Sets the thread's error information (source "Outlook") and answers hr.
HRESULT Fail(HRESULT hr, const std::wstring& text);

// The arguments of one call, in the order they were written (the reverse of DISPPARAMS).
class Args {
public:
    Args(DISPPARAMS* dp, bool put);
    size_t Count() const { return m_args.size(); }
    bool Has(size_t i) const;  // present and not a missing optional argument
    // Whether argument i is a text (by value or by reference): members taking "a name or an
    // index" look for a name then. False for a missing argument or a null reference.
    bool IsText(size_t i) const;
    VARIANT* Raw(size_t i) const { return i < m_args.size() ? m_args[i] : nullptr; }
    VARIANT* Value() const { return m_value; }  // the value of a property put
    // Conversions; DISP_E_TYPEMISMATCH (recording the argument) when the value does not convert.
    HRESULT String(size_t i, std::wstring& out);
    HRESULT Long(size_t i, LONG& out);
    HRESULT Bool(size_t i, bool& out);
    HRESULT Date(size_t i, double& out);
    HRESULT Object(size_t i, IDispatch** out);  // AddRef'ed; null for VT_EMPTY/VT_NULL
    UINT badArg = 0;

private:
    HRESULT Convert(size_t i, VARTYPE vt, VARIANT& out);
    std::vector<VARIANT*> m_args;
    VARIANT* m_value = nullptr;
    UINT m_total = 0;
};

// A member of an object: a name and a DISPID (for GetIDsOfNames and the failure hook).
struct Member {
    const wchar_t* name;
    DISPID id;
};

// The base of every object: reference counting, QueryInterface (IUnknown, IDispatch and the
// interface ids the object names), GetIDsOfNames over its members, Invoke mapping failures
// as the object model does.
class DispObject : public IDispatch {
public:
    explicit DispObject(AppRef app) : m_app(std::move(app)) {}
    DispObject(const DispObject&) = delete;
    DispObject& operator=(const DispObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG n = --m_refs;
        if (n == 0) delete this;
        return n;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT cNames, LCID, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excep, UINT* argErr) override;

    const AppRef& App() const { return m_app; }
    // What names the object when it crosses to another process by identity (olcrossing.cpp):
    // its kind and the texts that follow the profile; false when it crosses as a reference.
    virtual bool CrossingTexts(std::vector<std::wstring>&) { return false; }

protected:
    virtual ~DispObject() = default;
    // The object's own interfaces besides IUnknown and IDispatch (null: none further).
    virtual void* FindInterface(REFIID riid);
    virtual std::vector<Member> Members() const = 0;
    virtual const IID& PrimaryIid() const = 0;
    // Performs one call; `get` for a property get or method, else a put (value in args.Value()).
    virtual HRESULT Call(DISPID id, bool put, Args& args, VARIANT* result) = 0;

    // Takes a failure set up (test::FailNextCall) for the member of `id`: S_OK when none, else
    // the failure with its texts set; `deferTexts` (when given) tells whether they are deferred.
    HRESULT TakeSetUpFailure(DISPID id, bool* deferTexts);
    // The members of the typed interfaces: the same calls, with C++ results.
    HRESULT TypedCall(DISPID id, std::vector<VARIANT> args, VARIANT* out);
    HRESULT TypedPut(DISPID id, VARIANT value);
    HRESULT TypedBstr(DISPID id, BSTR* out);
    HRESULT TypedLong(DISPID id, LONG* out);
    HRESULT TypedBool(DISPID id, VARIANT_BOOL* out);
    HRESULT TypedDate(DISPID id, DATE* out);
    HRESULT TypedObject(DISPID id, IDispatch** out, std::vector<VARIANT> args = {});
    HRESULT TypedPutBstr(DISPID id, BSTR value);

    AppRef m_app;

private:
    std::atomic<ULONG> m_refs{1};
};

// One connection point of an object of the model (a member of its container object, whose
// reference count it shares). Sinks are asked for the point's interface id when advised and
// are called in advise order; Fire calls each through IDispatch::Invoke and reports a sink that
// fails or throws in the application's sink faults, going on with the others.
class EventPoint final : public IConnectionPoint {
public:
    EventPoint(IUnknown* owner, IConnectionPointContainer* container, const IID& iid)
        : m_owner(owner), m_container(container), m_iid(iid) {}
    ~EventPoint();
    EventPoint(const EventPoint&) = delete;
    EventPoint& operator=(const EventPoint&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return m_owner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_owner->Release(); }
    STDMETHODIMP GetConnectionInterface(IID* iid) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** cpc) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections** e) override;

    const IID& Iid() const { return m_iid; }
    // FindConnectionPoint of a container with this one point.
    HRESULT Find(REFIID riid, IConnectionPoint** cp);
    // Calls every sink with the event `id` and the arguments in call order (borrowed; a
    // VT_BYREF argument is written by the sinks). `name` names the event in fault reports.
    void Fire(const AppRef& app, DISPID id, const wchar_t* name, std::vector<VARIANT> args = {});
    // Drops every sink (the container goes away).
    void Clear();

private:
    IUnknown* m_owner;
    IConnectionPointContainer* m_container;
    const IID& m_iid;
    std::mutex m_lock;
    std::vector<std::pair<DWORD, IDispatch*>> m_sinks;
    DWORD m_next = 1;
};

// Results.
using com::PutBool;
using com::PutLong;
using com::PutString;
HRESULT PutDate(VARIANT* result, double v);
// Takes the reference of `obj` (released when there is no result).
HRESULT PutObject(VARIANT* result, IDispatch* obj);
inline HRESULT PutObject(VARIANT* result, DispObject* obj) { return PutObject(result, static_cast<IDispatch*>(obj)); }
inline HRESULT PutObject(VARIANT* result, std::nullptr_t) { return PutObject(result, static_cast<IDispatch*>(nullptr)); }
HRESULT PutUnknown(VARIANT* result, IUnknown* obj);  // AddRefs

// Arity checks.
inline HRESULT NeedArgs(const Args& a, size_t min, size_t max) {
    return a.Count() < min || a.Count() > max ? DISP_E_BADPARAMCOUNT : S_OK;
}

// Entry ids as the object model shows them: upper-case hex.
std::wstring HexOf(const std::vector<BYTE>& bytes);
// Parses hex text; false for an odd length, a character that is no hex digit, or empty text.
bool BytesOfHex(const std::wstring& text, std::vector<BYTE>& out);

// Times: the store keeps UTC FILETIMEs; the object model shows local OLE dates.
double FileTimeToLocalDate(const FILETIME& ft);
bool LocalDateToFileTime(double date, FILETIME& ft);
// The same without the shift: the property accessor shows and takes dates in UTC.
double FileTimeToUtcDate(const FILETIME& ft);
bool UtcDateToFileTime(double date, FILETIME& ft);
inline constexpr double kNoDate = 949998.0;  // 4501-01-01

// The IUnknown and IDispatch members of a class that also implements typed interfaces (each
// with an IDispatch base of its own): all answered by the DispObject part.
#define ORV_OL_DISPATCH_MEMBERS                                                                        \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return DispObject::QueryInterface(riid, ppv); } \
    STDMETHODIMP_(ULONG) AddRef() override { return DispObject::AddRef(); }                            \
    STDMETHODIMP_(ULONG) Release() override { return DispObject::Release(); }                          \
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { return DispObject::GetTypeInfoCount(n); }        \
    STDMETHODIMP GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override { return DispObject::GetTypeInfo(i, l, t); } \
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID l, DISPID* ids) override {   \
        return DispObject::GetIDsOfNames(riid, names, n, l, ids);                                      \
    }                                                                                                  \
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID l, WORD f, DISPPARAMS* p, VARIANT* r, EXCEPINFO* e, UINT* a) override { \
        return DispObject::Invoke(id, riid, l, f, p, r, e, a);                                         \
    }

}  // namespace orv::outlook
