// Fixture and small tools of the message-store tests: an initialised MAPI with a fresh
// profile, a session and its default store, message helpers, and a recording advise sink.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "mapi/storage.h"
#include "platform/mapi/mapi_dump.h"

namespace mapitest {
using namespace mapidump;
using orv::mapi::test::Folder;

inline std::string UniqueName(const char* prefix) {
    static std::atomic<int> n{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(prefix) + "_" + (info ? info->name() : "x") + "_" + std::to_string(++n);
    for (char& c : name)
        if (c == '/') c = '_';  // a parameterised test's name ("Case/0") is no profile name
    return name;
}

// A COM pointer that releases itself.
template <class T>
class Ptr {
public:
    Ptr() = default;
    ~Ptr() { reset(); }
    Ptr(const Ptr&) = delete;
    Ptr& operator=(const Ptr&) = delete;
    void reset() {
        if (m_p) m_p->Release();
        m_p = nullptr;
    }
    T** put() {
        reset();
        return &m_p;
    }
    LPUNKNOWN* unk() {
        reset();
        return reinterpret_cast<LPUNKNOWN*>(&m_p);
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

class MapiTest : public ::testing::Test {
protected:
    // Memory profiles by default; a test that needs the file sets useFile before SetUp.
    void SetUp() override {
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
        ASSERT_EQ(S_OK, MAPIInitialize(&init));
        m_profile = UniqueName(m_useFile ? "file" : "mem");
        if (m_useFile) ASSERT_EQ(S_OK, orv::mapi::test::CreateFileProfile(m_profile));
        else ASSERT_EQ(S_OK, orv::mapi::test::CreateMemoryProfile(m_profile));
        OpenSession();
    }
    void TearDown() override {
        CloseSession();
        if (!m_useFile) orv::mapi::test::DropMemoryProfile(m_profile);
        MAPIUninitialize();
    }
    void OpenSession() {
        ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_profile, session.put()));
        ASSERT_EQ(S_OK, orv::mapi::test::OpenDefaultStore(session.get(), store.put()));
    }
    void CloseSession() {
        store.reset();
        if (session) session->Logoff(0, 0, 0);
        session.reset();
    }
    void OpenFolder(Folder which, Ptr<IMAPIFolder>& out) {
        ASSERT_EQ(S_OK, orv::mapi::test::OpenStandardFolder(store.get(), which, out.put()));
    }
    // Creates and saves a message with a subject and further properties.
    std::vector<BYTE> AddMessage(IMAPIFolder* folder, const std::wstring& subject, std::vector<SPropValue> more = {},
                                 ULONG flags = 0) {
        Ptr<IMessage> m;
        EXPECT_EQ(S_OK, folder->CreateMessage(nullptr, flags, m.put()));
        SPropValue s{};
        s.ulPropTag = PR_SUBJECT_W;
        s.Value.lpszW = const_cast<LPWSTR>(subject.c_str());
        more.push_back(s);
        EXPECT_EQ(S_OK, m->SetProps(static_cast<ULONG>(more.size()), more.data(), nullptr));
        EXPECT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
        return orv::mapi::test::EntryIdOf(m.get());
    }
    // A new OLE object attachment of `m` with its object opened as a new storage.
    void AddOleAttachment(IMessage* m, Ptr<IAttach>& a, Ptr<IStorage>& object, ULONG& num) {
        ASSERT_EQ(S_OK, m->CreateAttach(nullptr, 0, &num, a.put()));
        SPropValue method{};
        method.ulPropTag = PR_ATTACH_METHOD;
        method.Value.l = ATTACH_OLE;
        ASSERT_EQ(S_OK, HrSetOneProp(a.get(), &method));
        ASSERT_EQ(S_OK, a->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStorage, 0, MAPI_CREATE | MAPI_MODIFY, object.unk()));
    }
    // A new, unsaved message in the folder.
    void NewMessage(IMAPIFolder* folder, Ptr<IMessage>& m) {
        ASSERT_EQ(S_OK, folder->CreateMessage(nullptr, 0, m.put()));
    }
    template <class T>
    HRESULT OpenById(const std::vector<BYTE>& eid, Ptr<T>& out, ULONG flags = MAPI_BEST_ACCESS) {
        ULONG type = 0;
        return session->OpenEntry(static_cast<ULONG>(eid.size()), reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(eid.data())),
                                  nullptr, flags, &type, out.unk());
    }
    std::wstring Subject(IMAPIProp* p) { return WideText(p, PR_SUBJECT_W); }
    // A PT_UNICODE property, "<none>" when it cannot be read.
    std::wstring WideText(IMAPIProp* p, ULONG tag) {
        LPSPropValue v = nullptr;
        if (FAILED(HrGetOneProp(p, tag, &v))) return L"<none>";
        std::wstring s = v->Value.lpszW;
        MAPIFreeBuffer(v);
        return s;
    }

    bool m_useFile = false;
    std::string m_profile;
    Ptr<IMAPISession> session;
    Ptr<IMsgStore> store;
};

// One notification as the tests look at it.
struct Note {
    ULONG event = 0;       // ulEventType
    ULONG tableEvent = 0;  // for fnevTableModified
    std::vector<BYTE> key;  // instance key (tables) or entry id (objects)
    std::wstring subject;  // subject column of a table row, when present
    ULONG objType = 0;
};

class RecordingSink final : public IMAPIAdviseSink {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMAPIAdviseSink) {
            *ppv = static_cast<IMAPIAdviseSink*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG n = --m_refs;
        if (!n) delete this;
        return n;
    }
    STDMETHODIMP_(ULONG) OnNotify(ULONG count, LPNOTIFICATION notes) override {
        if (m_beforeRecording) m_beforeRecording();
        std::lock_guard<std::mutex> g(m_lock);
        for (ULONG i = 0; i < count; ++i) {
            Note n;
            n.event = notes[i].ulEventType;
            if (n.event == fnevTableModified) {
                const TABLE_NOTIFICATION& t = notes[i].info.tab;
                n.tableEvent = t.ulTableEvent;
                if (PROP_TYPE(t.propIndex.ulPropTag) == PT_BINARY) n.key = Bin(t.propIndex);
                for (ULONG c = 0; c < t.row.cValues; ++c)
                    if (t.row.lpProps[c].ulPropTag == PR_SUBJECT_W) n.subject = t.row.lpProps[c].Value.lpszW;
            } else if (n.event != fnevNewMail) {
                const OBJECT_NOTIFICATION& o = notes[i].info.obj;
                n.key.assign(reinterpret_cast<BYTE*>(o.lpEntryID), reinterpret_cast<BYTE*>(o.lpEntryID) + o.cbEntryID);
                n.objType = o.ulObjType;
            }
            m_notes.push_back(n);
        }
        m_cv.notify_all();
        return 0;
    }
    // Waits (at most `ms`) until a recorded notification satisfies `pred`.
    bool WaitFor(const std::function<bool(const Note&)>& pred, int ms = 5000) {
        std::unique_lock<std::mutex> g(m_lock);
        return m_cv.wait_for(g, std::chrono::milliseconds(ms), [&] {
            for (auto& n : m_notes)
                if (pred(n)) return true;
            return false;
        });
    }
    std::vector<Note> Notes() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_notes;
    }
    // Runs on the notification thread before each notification is recorded (a slow or
    // blocking handler); set before the sink is advised.
    void BeforeRecording(std::function<void()> fn) { m_beforeRecording = std::move(fn); }

private:
    std::atomic<ULONG> m_refs{1};
    std::function<void()> m_beforeRecording;
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<Note> m_notes;
};

}  // namespace mapitest
