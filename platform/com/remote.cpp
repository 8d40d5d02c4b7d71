#include "com/remote.h"

#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/textconv.h"
#include "com/classfactory.h"
#include "com/errorinfo.h"
#include "com/refobject.h"
#include "com/wire.h"
#include "process/process.h"
#include "process/program.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"
#include "sync/thread.h"
#include "win/fdmsgwait.h"
#include "win/message.h"
#include "win/window.h"

namespace orv::com::remote {

namespace wire = orv::com::wire;

namespace {

// A dead client's references are dropped after this pause (SetDeadPeerGrace).
std::atomic<DWORD> g_deadPeerGraceMs{15000};
// How long an activation waits for a started program to publish its class object.
constexpr auto kActivationWait = std::chrono::seconds(120);
constexpr UINT kRunCall = WM_APP + 0x3C1;  // to the apartment window: run one incoming call
// The answer to QueryInterface for an interface the object answers with a dispatch part of its
// own (another dual interface beside its IDispatch): the caller reaches it through its typed
// face only.
constexpr HRESULT kOwnDispatch = S_FALSE;
const wchar_t kApartmentClass[] = L"OrvComApartment";

// ---- the home's directory of sockets and publications -------------------------------------

// "<home>/com", mode 0700, owned by this user and not a link; empty when it cannot be used.
std::string ComDir() {
    const std::string home = orv::OrvantisHome();
    if (home.empty()) return {};
    const std::string dir = home + "/com";
    ::mkdir(dir.c_str(), 0700);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return dir;
}

std::string ClassFile(const std::string& dir, REFCLSID clsid) {
    return dir + "/class-" + orv::WideToUtf8(orv::GuidToText(clsid));
}
std::string ActiveFile(const std::string& dir, REFCLSID clsid) {
    return dir + "/active-" + orv::WideToUtf8(orv::GuidToText(clsid));
}

// The address of a process's socket "<pid>.sock" in the servers' directory. A path longer than
// an address holds (a home deep in the file system) is reached through the directory opened
// here ("/proc/self/fd/<n>/<pid>.sock"), so that bind, connect and unlink meet the same file
// whatever the home's depth. Valid while the object lives.
class SocketAddress {
public:
    SocketAddress(const std::string& dir, DWORD pid) {
        const std::string name = std::to_string(pid) + ".sock";
        std::string path = dir + "/" + name;
        if (path.size() >= sizeof m_addr.sun_path) {
            m_dir = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (m_dir < 0) return;
            path = "/proc/self/fd/" + std::to_string(m_dir) + "/" + name;
        }
        if (path.size() >= sizeof m_addr.sun_path) return;
        m_addr.sun_family = AF_UNIX;
        std::memcpy(m_addr.sun_path, path.c_str(), path.size() + 1);
        m_ok = true;
    }
    ~SocketAddress() {
        if (m_dir >= 0) ::close(m_dir);
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    bool Ok() const { return m_ok; }
    const char* Path() const { return m_addr.sun_path; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_addr); }
    socklen_t Size() const { return sizeof m_addr; }

private:
    sockaddr_un m_addr{};
    int m_dir = -1;
    bool m_ok = false;
};

// The peer must be this user; its process id is given back.
bool PeerIsThisUser(int fd, DWORD& pid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) return false;
    pid = static_cast<DWORD>(cred.pid);
    return true;
}

// ---- connections --------------------------------------------------------------------------

// References to this process's own objects that a message carried back, taken as it arrived:
// they keep each object alive until the message is read, even when the peer's release of the
// same references is served first.
class HeldRefs {
public:
    HeldRefs() = default;
    HeldRefs(HeldRefs&& o) noexcept : m_refs(std::move(o.m_refs)) { o.m_refs.clear(); }
    HeldRefs& operator=(HeldRefs&& o) noexcept {
        if (this != &o) {
            Drop();
            m_refs = std::move(o.m_refs);
            o.m_refs.clear();
        }
        return *this;
    }
    ~HeldRefs() { Drop(); }
    // Takes a reference of its own (once per object).
    void Hold(uint64_t object, IUnknown* identity) {
        if (m_refs.emplace(object, identity).second) identity->AddRef();
    }
    // The held identity of the object, or NULL (no reference added).
    IUnknown* Find(uint64_t object) const {
        auto it = m_refs.find(object);
        return it == m_refs.end() ? nullptr : it->second;
    }

private:
    void Drop() {
        for (auto& [id, identity] : m_refs) identity->Release();
        m_refs.clear();
    }
    std::map<uint64_t, IUnknown*> m_refs;
};

struct Pending {
    HANDLE event = nullptr;
    std::vector<uint8_t> body;
    HeldRefs held;
    bool answered = false;
    bool dead = false;
};

class Proxy;

// The socket is read by one thread at a time, the one whose turn it is: a thread waiting for
// the answer to its own call takes the turn when nobody reads, so that the answer wakes that
// thread alone; else the connection's reader thread reads. The reader thread waits in its epoll
// set, where the socket is while no caller has the turn (one-shot: taken out of the wait by
// each wake-up until the reader thread gives the turn back).
struct Connection {
    int fd = -1;
    int epoll = -1;
    DWORD peer = 0;
    uint64_t id = 0;
    std::mutex writeLock;
    std::mutex lock;  // pending, proxies, proxy reference counts
    std::map<uint64_t, Pending*> pending;
    std::map<uint64_t, Proxy*> proxies;
    std::atomic<bool> dead{false};
    std::mutex turnLock;
    std::condition_variable turnFree;
    DWORD turn = 0;  // the thread that reads the socket now; 0: the reader thread may
    // Reader threads of the connection (under turnLock), and those of them waiting for the
    // socket: a call into a free-threaded object runs on the thread that read it, so another
    // reader thread is started when none is left waiting.
    int readers = 1;
    int idleReaders = 0;
    bool ended = false;  // a reader thread undoes the connection: the others end

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (epoll >= 0) ::close(epoll);
    }

    bool Send(const wire::Writer& w) {
        const std::vector<uint8_t> frame = w.Frame();
        std::lock_guard<std::mutex> guard(writeLock);
        size_t off = 0;
        while (off < frame.size()) {
            const ssize_t n = ::send(fd, frame.data() + off, frame.size() - off, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            off += static_cast<size_t>(n);
        }
        return true;
    }
};
using ConnectionPtr = std::shared_ptr<Connection>;

// An action noted while a call of another process ran (WhenCallerGone).
struct GoneAction {
    uint64_t connection = 0;
    HWND owner = nullptr;  // the apartment window of the thread that runs it
    std::function<void()> action;
};

struct Export {
    IUnknown* identity = nullptr;  // one reference held while any process holds one
    HWND owner = nullptr;          // the apartment window of the thread that serves it
    std::map<uint64_t, uint32_t> refs;  // per connection
};

struct State {
    std::mutex lock;
    std::map<DWORD, ConnectionPtr> connections;  // by peer process
    std::map<uint64_t, Export> exports;
    std::map<IUnknown*, uint64_t> byIdentity;
    std::map<std::wstring, HWND> published;  // class -> the window of its registering thread
    std::map<std::wstring, HWND> active;     // running object's class -> the window of its registering thread
    std::map<uint64_t, GoneAction> whenGone;  // by key
    uint64_t nextGone = 1;
    uint64_t nextObject = 1;
    uint64_t nextConnection = 1;
    std::atomic<uint64_t> nextCall{1};
    std::once_flag listening;
    // Calls posted to an apartment window and not yet run. They are held here, not by the
    // message, so that a window or thread that ends first leaves nothing unowned.
    std::map<const void*, std::shared_ptr<void>> queued;
};
State& S() {
    static auto* s = new State;  // kept to the end: reader threads may outlive main
    return *s;
}

DWORD SelfPid() { return static_cast<DWORD>(::getpid()); }

// ---- apartment windows: where incoming calls run ------------------------------------------

// The owner of an object that lives in the multithreaded apartment: its calls run on whatever
// thread reads them (no apartment window holds them).
const HWND kFreeThreaded = reinterpret_cast<HWND>(~uintptr_t{0});

// A call of a free-threaded object runs on this thread now (depth).
thread_local int t_freeThreaded = 0;

struct Job {
    ConnectionPtr connection;
    std::vector<uint8_t> body;
    // A job without body drops a dead connection's references to one object.
    uint64_t object = 0;
    uint32_t count = 0;
    HeldRefs held;  // own objects the body names, held since it arrived
    // A job that runs an action noted for a peer that has gone (WhenCallerGone).
    std::function<void()> action;
};
void RunJob(Job& job);

// Runs a job of a free-threaded object on the calling thread.
void RunFreeThreaded(Job& job) {
    ++t_freeThreaded;
    RunJob(job);
    --t_freeThreaded;
}

// Posts the job to the apartment window (a free-threaded object's job runs at once); false when
// the window is gone (the job is dropped).
bool PostJob(HWND owner, std::unique_ptr<Job> job) {
    if (!owner) return false;
    if (owner == kFreeThreaded) {
        RunFreeThreaded(*job);
        return true;
    }
    const Job* key = job.get();
    State& s = S();
    {
        std::lock_guard<std::mutex> lock(s.lock);
        s.queued.emplace(key, std::shared_ptr<Job>(std::move(job)));
    }
    if (PostMessageW(owner, kRunCall, 0, reinterpret_cast<LPARAM>(key))) return true;
    std::lock_guard<std::mutex> lock(s.lock);
    s.queued.erase(key);
    return false;
}

LRESULT ApartmentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kRunCall) {
        std::shared_ptr<void> held;
        {
            State& s = S();
            std::lock_guard<std::mutex> lock(s.lock);
            auto it = s.queued.find(reinterpret_cast<const void*>(lParam));
            if (it == s.queued.end()) return 0;
            held = std::move(it->second);
            s.queued.erase(it);
        }
        RunJob(*static_cast<Job*>(held.get()));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

thread_local HWND t_apartment = nullptr;

HWND ApartmentWindow() {
    if (t_apartment && IsWindow(t_apartment)) return t_apartment;
    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ApartmentProc;
        wc.lpszClassName = kApartmentClass;
        RegisterClassW(&wc);
    });
    t_apartment = CreateWindowExW(0, kApartmentClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    return t_apartment;
}

// Where the calls of an object handed out by this thread run: in the multithreaded apartment
// (a thread initialised for it, or one running a free-threaded object's call) on any thread;
// else on this thread, through its apartment window.
bool FreeThreadedHere() { return t_freeThreaded > 0 || orv::com::detail::InMultithreadedApartment(); }
HWND CallsOwner() { return FreeThreadedHere() ? kFreeThreaded : ApartmentWindow(); }

// ---- waiting for an answer ----------------------------------------------------------------

bool ReadMessage(const ConnectionPtr& c, std::unique_ptr<Job>& freeThreaded);
void EndConnection(const ConnectionPtr& c);
void ServeFreeThreaded(const ConnectionPtr& c, std::unique_ptr<Job> job);

// Takes the turn to read the socket for a caller thread: false when another thread reads it.
// The socket leaves the reader thread's wait until the turn is given back.
bool TakeTurn(Connection& c) {
    std::lock_guard<std::mutex> lock(c.turnLock);
    if (c.turn) return false;
    c.turn = GetCurrentThreadId();
    epoll_ctl(c.epoll, EPOLL_CTL_DEL, c.fd, nullptr);
    return true;
}

void GiveTurnBack(Connection& c) {
    std::lock_guard<std::mutex> lock(c.turnLock);
    c.turn = 0;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    epoll_ctl(c.epoll, EPOLL_CTL_ADD, c.fd, &ev);
    c.turnFree.notify_all();
}

bool Answered(Connection& c, const Pending& p) {
    std::lock_guard<std::mutex> lock(c.lock);
    return p.answered || p.dead;
}

// Waits for the answer to the pending call while serving what comes to this thread: incoming
// calls (posted to its apartment window), sent and posted messages and timers. While nobody
// else reads the socket this thread reads it itself (the answer then wakes only this thread);
// the turn is given back whenever messages are served, so that a call served meanwhile, which
// may wait long, holds up no other thread's answers. A WM_QUIT taken meanwhile is put back when
// the wait ends. `reading`: whether this thread has the turn already.
void WaitServing(const ConnectionPtr& c, Pending& p, bool reading) {
    EnsureMessageQueue();
    bool quit = false;
    int quitCode = 0;
    for (;;) {
        // (checked with the turn taken: another reader may have handed the answer over before)
        if (!reading) reading = TakeTurn(*c);
        if (Answered(*c, p)) break;
        if (reading) {
            const DWORD r = MsgWaitForReadable(c->fd, INFINITE, QS_ALLINPUT);
            if (r == WAIT_OBJECT_0) {
                std::unique_ptr<Job> job;
                if (!ReadMessage(c, job)) EndConnection(c);
                if (job) {  // the turn is given back while the call runs
                    GiveTurnBack(*c);
                    reading = false;
                    ServeFreeThreaded(c, std::move(job));
                }
                continue;
            }
            GiveTurnBack(*c);
            reading = false;
            if (r != WAIT_OBJECT_0 + 1) continue;
        } else if (MsgWaitForMultipleObjects(1, &p.event, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) {
            continue;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = static_cast<int>(msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (reading) GiveTurnBack(*c);
    if (quit) PostQuitMessage(quitCode);
}

// Sends a call and waits for its answer (the body of the reply, and the references to this
// process's objects that it carries, held until it is read).
HRESULT Roundtrip(const ConnectionPtr& c, const wire::Writer& w, uint64_t call, std::vector<uint8_t>& reply,
                  HeldRefs* held = nullptr) {
    Pending p;
    p.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        std::lock_guard<std::mutex> lock(c->lock);
        if (c->dead) {
            CloseHandle(p.event);
            return RPC_S_SERVER_UNAVAILABLE;
        }
        c->pending[call] = &p;
    }
    // The turn is taken before the call is sent, so that its answer wakes this thread alone.
    const bool reading = TakeTurn(*c);
    const bool sent = c->Send(w);
    if (sent) WaitServing(c, p, reading);
    else if (reading) GiveTurnBack(*c);
    {
        std::lock_guard<std::mutex> lock(c->lock);
        if (!sent) p.dead = true;
        c->pending.erase(call);
    }
    CloseHandle(p.event);
    if (p.dead) return RPC_S_SERVER_UNAVAILABLE;
    reply = std::move(p.body);
    if (held) *held = std::move(p.held);
    return S_OK;
}

// ---- proxies ------------------------------------------------------------------------------

// One proxy per remote object and connection: IUnknown identity holds. It answers IUnknown and
// IDispatch itself; another interface the remote object has is answered with this IDispatch
// face (late-bound: only the IDispatch methods are called through it).
class Proxy final : public NoTypeInfo<IDispatch> {
public:
    // A proxy received in the multithreaded apartment is called from any thread (m_thread 0).
    Proxy(ConnectionPtr c, uint64_t object)
        : m_c(std::move(c)),
          m_object(object),
          m_thread(FreeThreadedHere() ? 0 : GetCurrentThreadId()) {}

    // Under the connection's lock.
    void AddRemoteRef() {
        ++m_refs;
        ++m_remoteRefs;
    }
    // A reference sent back to the owner carries one reference of its own: the owner counts it
    // when the message arrives, and this proxy's release gives it back.
    void LendRemoteRef() {
        std::lock_guard<std::mutex> lock(m_c->lock);
        ++m_remoteRefs;
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            AddRef();
            *ppv = static_cast<IDispatch*>(this);
            return S_OK;
        }
        HRESULT hr = Check();
        if (FAILED(hr)) return hr;
        wire::Writer w;
        const uint64_t call = S().nextCall++;
        wire::WriteHeader(w, wire::Kind::QueryInterface, call);
        w.U64(m_object);
        w.Guid(riid);
        std::vector<uint8_t> reply;
        hr = Roundtrip(m_c, w, call, reply);
        if (FAILED(hr)) return hr;
        wire::Reader r(reply.data(), reply.size());
        wire::Header h;
        uint32_t answer = 0;
        if (!wire::ReadHeader(r, h) || !r.U32(answer)) return RPC_E_INVALID_DATA;
        if (FAILED(static_cast<HRESULT>(answer))) return static_cast<HRESULT>(answer);
        // An interface with a dispatch part of its own is reached only through its typed face,
        // which names the interface in each call.
        if (static_cast<HRESULT>(answer) == kOwnDispatch && !HasTypedFace(riid)) return E_NOINTERFACE;
        AddRef();
        *ppv = Face(riid);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override {
        std::lock_guard<std::mutex> lock(m_c->lock);
        return ++m_refs;
    }
    STDMETHODIMP_(ULONG) Release() override {
        uint32_t remote = 0;
        {
            std::lock_guard<std::mutex> lock(m_c->lock);
            if (--m_refs > 0) return m_refs;
            m_c->proxies.erase(m_object);
            remote = m_remoteRefs;
        }
        if (!m_c->dead) {  // no answer is awaited: a release never waits
            wire::Writer w;
            wire::WriteHeader(w, wire::Kind::Release, 0);
            w.U64(m_object);
            w.U32(remote);
            m_c->Send(w);
        }
        delete this;
        return 0;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excep, UINT* argErr) override;

    const ConnectionPtr& connection() const { return m_c; }
    uint64_t object() const { return m_object; }

private:
    ~Proxy() {
        for (auto& [iid, face] : m_faces) face.second(face.first);
    }
    // The face answering an interface: its typed face when one is registered (made once),
    // else this IDispatch.
    void* Face(REFIID riid) {
        const std::wstring key = orv::GuidToText(riid);
        auto it = m_faces.find(key);
        if (it == m_faces.end()) {
            FaceDestroyer destroy = nullptr;
            IUnknown* face = MakeTypedFace(riid, this, destroy);
            if (!face) return static_cast<IDispatch*>(this);
            it = m_faces.emplace(key, std::make_pair(face, destroy)).first;
        }
        return it->second.first;
    }
    HRESULT Check() const {
        if (m_thread && GetCurrentThreadId() != m_thread) return RPC_E_WRONG_THREAD;
        if (m_c->dead) return RPC_S_SERVER_UNAVAILABLE;
        return S_OK;
    }

    ConnectionPtr m_c;
    uint64_t m_object;
    DWORD m_thread;
    ULONG m_refs = 1;
    uint32_t m_remoteRefs = 1;
    std::map<std::wstring, std::pair<IUnknown*, FaceDestroyer>> m_faces;  // typed faces by interface id
};

// Counts, as a message arrives and in the order of the connection, the references to this
// process's objects that it carries back (each lent by the peer's proxy, which gives it back
// with its release): so a release that follows cannot drop the object before the message is
// read.
class ArrivalCount final : public wire::RefMarshal {
public:
    explicit ArrivalCount(uint64_t connection) : m_connection(connection) {}
    wire::RemoteRef Out(IUnknown*) override { return {}; }
    bool In(const wire::RemoteRef& ref, bool, IUnknown** out) override {
        *out = nullptr;
        if (ref.owner != SelfPid()) return true;
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        auto it = s.exports.find(ref.object);
        if (it != s.exports.end()) {
            ++it->second.refs[m_connection];
            held.Hold(ref.object, it->second.identity);
        }
        return true;
    }

    HeldRefs held;

private:
    uint64_t m_connection;
};

// Remote references of one connection, made and taken on the calling thread.
class Marshal final : public wire::RefMarshal {
public:
    explicit Marshal(ConnectionPtr c) : m_c(std::move(c)) {}
    // The references the message being read was given as it arrived (see HeldRefs).
    void Use(const HeldRefs* held) { m_held = held; }

    wire::RemoteRef Out(IUnknown* object) override {
        if (auto* proxy = dynamic_cast<Proxy*>(object)) {
            // Back to its owner it is the owner's own object; a reference is not passed on to a
            // third process.
            if (proxy->connection() == m_c) {
                proxy->LendRemoteRef();
                return {m_c->peer, proxy->object(), {}};
            }
            return {};
        }
        IUnknown* identity = nullptr;
        if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity)
            return {};
        if (auto* proxy = dynamic_cast<Proxy*>(identity)) {
            identity->Release();
            return Out(proxy);
        }
        // An object the receiver opens for itself crosses as the texts that name it.
        wire::RemoteRef named{wire::kIdentityOwner, 0, {}};
        if (IdentifyForCrossing(object, named.identity)) {
            identity->Release();
            return named;
        }
        const HWND owner = CallsOwner();
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        uint64_t id = 0;
        auto it = s.byIdentity.find(identity);
        if (it == s.byIdentity.end()) {
            id = s.nextObject++;
            s.byIdentity[identity] = id;
            s.exports[id].identity = identity;  // keeps the reference taken above
            s.exports[id].owner = owner;
        } else {
            id = it->second;
            identity->Release();
        }
        ++s.exports[id].refs[m_c->id];
        return {SelfPid(), id, {}};
    }

    bool In(const wire::RemoteRef& ref, bool dispatch, IUnknown** out) override {
        *out = nullptr;
        if (ref.ByIdentity()) {
            // This process's own object of that identity; NULL when it cannot be opened here.
            IDispatch* own = nullptr;
            if (FAILED(OpenCrossing(ref.identity, &own)) || !own) return true;
            if (dispatch) *out = own;
            else {
                own->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
                own->Release();
            }
            return true;
        }
        if (ref.owner == SelfPid()) {
            IUnknown* identity = nullptr;
            {
                State& s = S();
                std::lock_guard<std::mutex> lock(s.lock);
                auto it = s.exports.find(ref.object);
                if (it != s.exports.end()) identity = it->second.identity;
                else if (m_held) identity = m_held->Find(ref.object);
                if (!identity) return false;
                identity->AddRef();
            }
            identity->QueryInterface(dispatch ? IID_IDispatch : IID_IUnknown, reinterpret_cast<void**>(out));
            identity->Release();
            return true;
        }
        if (ref.owner != m_c->peer) return false;
        std::lock_guard<std::mutex> lock(m_c->lock);
        auto it = m_c->proxies.find(ref.object);
        if (it != m_c->proxies.end()) {
            it->second->AddRemoteRef();
            *out = it->second;
            return true;
        }
        auto* proxy = new Proxy(m_c, ref.object);
        m_c->proxies[ref.object] = proxy;
        *out = proxy;
        return true;
    }

private:
    ConnectionPtr m_c;
    const HeldRefs* m_held = nullptr;
};

// ---- rich error information as it travels -------------------------------------------------

wire::ErrorText FromExcepInfo(EXCEPINFO& ei) {
    if (ei.pfnDeferredFillIn) ei.pfnDeferredFillIn(&ei);
    wire::ErrorText t;
    t.present = true;
    t.code = static_cast<uint32_t>(ei.scode);
    t.wCode = ei.wCode;
    t.helpContext = ei.dwHelpContext;
    t.source = orv::BstrView(ei.bstrSource);
    t.description = orv::BstrView(ei.bstrDescription);
    t.helpFile = orv::BstrView(ei.bstrHelpFile);
    ClearExcepInfo(&ei);
    return t;
}

void ToExcepInfo(const wire::ErrorText& t, EXCEPINFO* ei) {
    *ei = EXCEPINFO{};
    ei->scode = static_cast<SCODE>(t.code);
    ei->wCode = t.wCode;
    ei->dwHelpContext = t.helpContext;
    ei->bstrSource = orv::BstrFromView(t.source);
    ei->bstrDescription = orv::BstrFromView(t.description);
    ei->bstrHelpFile = orv::BstrFromView(t.helpFile);
}

wire::ErrorText TakeThreadError() {
    wire::ErrorText t;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return t;
    t.present = true;
    BSTR source = nullptr, description = nullptr, helpFile = nullptr;
    DWORD context = 0;
    info->GetGUID(&t.guid);
    info->GetSource(&source);
    info->GetDescription(&description);
    info->GetHelpFile(&helpFile);
    info->GetHelpContext(&context);
    t.source = orv::BstrView(source);
    t.description = orv::BstrView(description);
    t.helpFile = orv::BstrView(helpFile);
    t.helpContext = context;
    SysFreeString(source);
    SysFreeString(description);
    SysFreeString(helpFile);
    info->Release();
    return t;
}

void SetThreadError(const wire::ErrorText& t) {
    if (!t.present) {
        SetErrorInfo(0, nullptr);
        return;
    }
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create))) return;
    create->SetGUID(t.guid);
    create->SetSource(const_cast<LPOLESTR>(t.source.c_str()));
    create->SetDescription(const_cast<LPOLESTR>(t.description.c_str()));
    create->SetHelpFile(const_cast<LPOLESTR>(t.helpFile.c_str()));
    create->SetHelpContext(t.helpContext);
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

// Where a by-reference argument of the given type points into a variant that holds its value.
void* ReferencedValue(VARIANT& holder, VARTYPE base) {
    if (base == VT_DECIMAL) return &holder.decVal;
    return &holder.llVal;
}

// Gives the caller's by-reference argument its new value (freeing the value it replaces, as
// a callee in the same process does).
void WriteBack(VARIANT& arg, VARIANT& value) {
    const VARTYPE base = arg.vt & ~VT_BYREF;
    if (!arg.byref) return;
    if (base == VT_VARIANT) {
        VariantClear(arg.pvarVal);
        *arg.pvarVal = value;
        value.vt = VT_EMPTY;
        return;
    }
    if (value.vt != base && FAILED(VariantChangeType(&value, &value, 0, base))) return;
    if (base & VT_ARRAY) {
        if (*arg.pparray) SafeArrayDestroy(*arg.pparray);
        *arg.pparray = value.parray;
    } else if (base == VT_BSTR) {
        SysFreeString(*arg.pbstrVal);
        *arg.pbstrVal = value.bstrVal;
    } else if (base == VT_DISPATCH || base == VT_UNKNOWN) {
        if (*arg.ppunkVal) (*arg.ppunkVal)->Release();
        *arg.ppunkVal = value.punkVal;
    } else if (base == VT_DECIMAL) {
        *arg.pdecVal = value.decVal;
    } else {
        std::memcpy(arg.byref, &value.llVal, VarTypeElementSize(base));
    }
    value.vt = VT_EMPTY;
}

HRESULT ReadReplyHeader(wire::Reader& r) {
    wire::Header h;
    uint32_t hr = 0;
    if (!wire::ReadHeader(r, h) || h.kind != wire::Kind::Reply || !r.U32(hr)) return RPC_E_INVALID_DATA;
    return static_cast<HRESULT>(hr);
}

STDMETHODIMP Proxy::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    HRESULT hr = Check();
    if (FAILED(hr)) return hr;
    wire::Writer w;
    const uint64_t call = S().nextCall++;
    wire::WriteHeader(w, wire::Kind::GetIDsOfNames, call);
    wire::WriteNames(w, m_object, lcid, names, count);
    std::vector<uint8_t> reply;
    hr = Roundtrip(m_c, w, call, reply);
    if (FAILED(hr)) return hr;
    wire::Reader r(reply.data(), reply.size());
    hr = ReadReplyHeader(r);
    std::vector<DISPID> answered;
    if (hr == RPC_E_INVALID_DATA || !wire::ReadIds(r, answered)) return RPC_E_INVALID_DATA;
    for (UINT i = 0; i < count; ++i) ids[i] = i < answered.size() ? answered[i] : DISPID_UNKNOWN;
    return hr;
}

// riid is IID_NULL for the object's IDispatch; a typed face passes its own interface id, so that
// the member of that interface is called where two dual interfaces of the object share DISPIDs.
STDMETHODIMP Proxy::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excep, UINT* argErr) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    if (params->cArgs > wire::kMaxArgs || (params->cArgs && !params->rgvarg) ||
        (params->cNamedArgs && !params->rgdispidNamedArgs) || params->cNamedArgs > params->cArgs)
        return E_INVALIDARG;
    for (UINT i = 0; i < params->cArgs; ++i)
        if (!wire::Crosses(params->rgvarg[i])) {
            if (argErr) *argErr = i;
            return DISP_E_BADVARTYPE;
        }
    HRESULT hr = Check();
    if (FAILED(hr)) return hr;
    Marshal marshal(m_c);
    wire::Writer w(&marshal);
    const uint64_t call = S().nextCall++;
    wire::WriteHeader(w, wire::Kind::Invoke, call);
    wire::WriteInvoke(w, m_object, riid, id, lcid, flags, *params, result != nullptr);
    std::vector<uint8_t> reply;
    HeldRefs held;
    hr = Roundtrip(m_c, w, call, reply, &held);
    if (FAILED(hr)) return hr;
    marshal.Use(&held);
    wire::Reader r(reply.data(), reply.size(), &marshal);
    hr = ReadReplyHeader(r);
    wire::InvokeAnswer answer;
    if (hr == RPC_E_INVALID_DATA || !answer.Read(r)) return RPC_E_INVALID_DATA;
    if (result) {
        VariantClear(result);
        *result = answer.result;
        answer.result.vt = VT_EMPTY;
    }
    for (auto& [index, value] : answer.byref)
        if (index < params->cArgs && (params->rgvarg[index].vt & VT_BYREF)) WriteBack(params->rgvarg[index], value);
    if (argErr && (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND)) *argErr = answer.argErr;
    if (excep && answer.excep.present) ToExcepInfo(answer.excep, excep);
    SetThreadError(answer.errorInfo);
    return hr;
}

// ---- serving incoming calls ---------------------------------------------------------------

void Reply(Connection& c, uint64_t call, wire::Kind answers, HRESULT hr, wire::RefMarshal* refs,
           const std::function<void(wire::Writer&)>& payload) {
    wire::Writer w(refs);
    wire::WriteHeader(w, wire::Kind::Reply, call, answers);
    w.U32(static_cast<uint32_t>(hr));
    payload(w);
    c.Send(w);
}

// The object behind an export, with a reference for the caller; null when it is gone.
IUnknown* Exported(uint64_t object) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    auto it = s.exports.find(object);
    if (it == s.exports.end()) return nullptr;
    it->second.identity->AddRef();
    return it->second.identity;
}

void ReleaseRefs(uint64_t object, uint64_t connection, uint32_t count) {
    IUnknown* last = nullptr;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        auto it = s.exports.find(object);
        if (it == s.exports.end()) return;
        auto held = it->second.refs.find(connection);
        if (held == it->second.refs.end()) return;
        held->second -= std::min(held->second, count);
        if (held->second == 0) it->second.refs.erase(held);
        if (!it->second.refs.empty()) return;
        last = it->second.identity;
        s.byIdentity.erase(last);
        s.exports.erase(it);
    }
    last->Release();
}

// The dispatch part through which an interface of an exported object is called: the object's
// IDispatch when the interface is that (a dispinterface, or a dual interface called
// late-bound): S_OK; or the interface's own pointer when it is a dual interface known here
// (a typed face is registered for it) that the object answers apart: kOwnDispatch. Anything
// else is E_NOINTERFACE: its pointer cannot be called as an IDispatch.
HRESULT DispatchOf(IUnknown* target, REFIID iid, IDispatch*& out) {
    out = nullptr;
    IUnknown* asked = nullptr;
    IDispatch* dispatch = nullptr;
    HRESULT hr = target->QueryInterface(iid, reinterpret_cast<void**>(&asked));
    if (FAILED(hr) || !asked) return FAILED(hr) ? hr : E_NOINTERFACE;
    target->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    if (asked == static_cast<IUnknown*>(dispatch)) {
        asked->Release();
        out = dispatch;
        return S_OK;
    }
    if (dispatch) dispatch->Release();
    // An interface that is no dual interface is called through its stub.
    if (IDispatch* stub = MakeInterfaceStub(iid, asked)) {
        asked->Release();
        out = stub;
        return kOwnDispatch;
    }
    if (!HasTypedFace(iid)) {
        asked->Release();
        return E_NOINTERFACE;
    }
    out = static_cast<IDispatch*>(asked);  // a dual interface derives from IDispatch
    return kOwnDispatch;
}

void ServeInvoke(const ConnectionPtr& c, uint64_t call, wire::Reader& r, Marshal& marshal) {
    wire::InvokeCall in;
    wire::InvokeAnswer answer;
    auto replyWith = [&](HRESULT hr) {
        Reply(*c, call, wire::Kind::Invoke, hr, &marshal, [&](wire::Writer& w) { answer.Write(w); });
    };
    if (!in.Read(r)) return replyWith(RPC_E_INVALID_DATA);
    IUnknown* target = Exported(in.object);
    if (!target) return replyWith(RPC_E_DISCONNECTED);
    IDispatch* d = nullptr;
    HRESULT hr = in.iid == IID_NULL ? target->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))
                                    : DispatchOf(target, in.iid, d);
    target->Release();
    if (FAILED(hr) || !d) return replyWith(E_NOINTERFACE);

    const size_t n = in.args.size();
    std::vector<VARIANT>& held = in.args;  // the values; by-reference arguments point into them
    std::vector<VARIANT> argv(n);
    for (size_t i = 0; i < n; ++i) {
        const VARTYPE byref = in.byrefTypes[i];
        if (!byref) {
            argv[i] = held[i];
            continue;
        }
        const VARTYPE base = byref & ~VT_BYREF;
        if (base != VT_VARIANT && held[i].vt != base && FAILED(VariantChangeType(&held[i], &held[i], 0, base))) {
            d->Release();
            answer.argErr = static_cast<uint32_t>(i);
            return replyWith(DISP_E_TYPEMISMATCH);
        }
        VariantInit(&argv[i]);
        argv[i].vt = byref;
        argv[i].byref = base == VT_VARIANT ? static_cast<void*>(&held[i]) : ReferencedValue(held[i], base);
    }
    std::vector<DISPID> named(in.named.begin(), in.named.end());
    DISPPARAMS dp{argv.data(), named.data(), static_cast<UINT>(n), static_cast<UINT>(named.size())};
    SetErrorInfo(0, nullptr);
    EXCEPINFO ei{};
    UINT argErr = 0;
    VariantInit(&answer.result);
    hr = d->Invoke(in.dispid, IID_NULL, in.lcid, in.flags, &dp, in.wantResult ? &answer.result : nullptr, &ei,
                   &argErr);
    d->Release();
    for (size_t i = 0; i < n; ++i) {
        if (!in.byrefTypes[i]) continue;
        if ((in.byrefTypes[i] & ~VT_BYREF) == VT_DECIMAL) held[i].vt = VT_DECIMAL;  // the value overlays vt
        answer.byref.emplace_back(static_cast<uint32_t>(i), held[i]);
        held[i].vt = VT_EMPTY;
    }
    answer.argErr = argErr;
    bool crosses = wire::Crosses(answer.result);
    for (auto& [index, value] : answer.byref) crosses = crosses && wire::Crosses(value);
    if (!crosses) {  // what the callee gave back cannot travel: nothing of it is sent
        VariantClear(&answer.result);
        for (auto& [index, value] : answer.byref) VariantClear(&value);
        answer.byref.clear();
        hr = DISP_E_BADVARTYPE;
    }
    if (hr == DISP_E_EXCEPTION) answer.excep = FromExcepInfo(ei);
    else ClearExcepInfo(&ei);
    answer.errorInfo = TakeThreadError();
    replyWith(hr);
}

// The connection whose call runs on this thread now (nested calls each in turn).
thread_local ConnectionPtr t_caller;

void RunJob(Job& job) {
    if (job.action) {
        job.action();
        return;
    }
    const ConnectionPtr& c = job.connection;
    if (job.body.empty()) {
        ReleaseRefs(job.object, c->id, job.count);
        return;
    }
    Marshal marshal(c);
    marshal.Use(&job.held);
    wire::Reader r(job.body.data(), job.body.size(), &marshal);
    wire::Header h;
    if (!wire::ReadHeader(r, h)) return;
    struct Caller {
        explicit Caller(ConnectionPtr c) : saved(std::exchange(t_caller, std::move(c))) {}
        ~Caller() { t_caller = std::move(saved); }
        ConnectionPtr saved;
    } caller(c);
    switch (h.kind) {
        case wire::Kind::Invoke:
            ServeInvoke(c, h.call, r, marshal);
            return;
        case wire::Kind::GetIDsOfNames: {
            uint64_t object = 0;
            uint32_t lcid = 0;
            std::vector<std::wstring> names;
            wire::ReadNames(r, object, lcid, names);
            std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
            HRESULT hr = RPC_E_DISCONNECTED;
            if (IUnknown* target = Exported(object)) {
                IDispatch* d = nullptr;
                hr = target->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
                target->Release();
                if (SUCCEEDED(hr) && d) {
                    std::vector<LPOLESTR> ptrs;
                    for (auto& n : names) ptrs.push_back(n.data());
                    hr = d->GetIDsOfNames(IID_NULL, ptrs.data(), static_cast<UINT>(ptrs.size()), lcid, ids.data());
                    d->Release();
                }
            }
            Reply(*c, h.call, h.kind, hr, nullptr,
                  [&](wire::Writer& w) { wire::WriteIds(w, ids.data(), static_cast<UINT>(ids.size())); });
            return;
        }
        case wire::Kind::QueryInterface: {
            uint64_t object = 0;
            GUID iid{};
            r.U64(object);
            r.Guid(iid);
            HRESULT hr = RPC_E_DISCONNECTED;
            if (IUnknown* target = Exported(object)) {
                IDispatch* d = nullptr;
                hr = DispatchOf(target, iid, d);
                if (d) d->Release();
                target->Release();
            }
            Reply(*c, h.call, h.kind, hr, nullptr, [](wire::Writer& w) { w.Ref(nullptr); });
            return;
        }
        case wire::Kind::Release: {
            uint64_t object = 0;
            uint32_t count = 0;
            r.U64(object);
            r.U32(count);
            ReleaseRefs(object, c->id, count);
            return;
        }
        case wire::Kind::Create: {
            GUID clsid{};
            r.Guid(clsid);
            IUnknown* created = nullptr;
            HRESULT hr = orv::com::detail::CreateServedInstance(clsid, &created);
            Reply(*c, h.call, h.kind, hr, &marshal, [&](wire::Writer& w) { w.Ref(created); });
            if (created) created->Release();
            return;
        }
        case wire::Kind::Active: {
            GUID clsid{};
            r.Guid(clsid);
            IUnknown* running = nullptr;
            HRESULT hr = orv::com::detail::LocalActiveObject(clsid, &running);
            Reply(*c, h.call, h.kind, hr, &marshal, [&](wire::Writer& w) { w.Ref(running); });
            if (running) running->Release();
            return;
        }
        case wire::Kind::Reply:
            return;
    }
}

// ---- reading a connection -----------------------------------------------------------------

bool ReadExact(int fd, void* p, size_t n) {
    auto* b = static_cast<uint8_t*>(p);
    while (n > 0) {
        const ssize_t got = ::recv(fd, b, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        b += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// The window that serves a call: the object's thread, or for a creation the thread that
// registered the class. Null when there is none (the object is gone).
HWND CallOwner(const wire::Header& h, const std::vector<uint8_t>& body) {
    wire::Reader r(body.data(), body.size());
    wire::Header skip;
    wire::ReadHeader(r, skip);
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    if (h.kind == wire::Kind::Create || h.kind == wire::Kind::Active) {
        GUID clsid{};
        r.Guid(clsid);
        const auto& table = h.kind == wire::Kind::Create ? s.published : s.active;
        auto it = table.find(orv::GuidToText(clsid));
        return it == table.end() ? nullptr : it->second;
    }
    uint64_t object = 0;
    r.U64(object);
    auto it = s.exports.find(object);
    return it == s.exports.end() ? nullptr : it->second.owner;
}

void EndConnection(const ConnectionPtr& c) {
    c->dead = true;
    ::shutdown(c->fd, SHUT_RDWR);
    {
        std::lock_guard<std::mutex> lock(c->lock);
        for (auto& [call, p] : c->pending) {
            p->dead = true;
            SetEvent(p->event);
        }
    }
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        auto it = s.connections.find(c->peer);
        if (it != s.connections.end() && it->second == c) s.connections.erase(it);
    }
}

// The actions noted for the peer (WhenCallerGone), each posted to the thread that noted it.
void RunGoneActionsOf(const ConnectionPtr& c) {
    std::vector<GoneAction> actions;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        for (auto it = s.whenGone.begin(); it != s.whenGone.end();) {
            if (it->second.connection != c->id) {
                ++it;
                continue;
            }
            actions.push_back(std::move(it->second));
            it = s.whenGone.erase(it);
        }
    }
    for (auto& gone : actions) {
        auto job = std::make_unique<Job>();
        job->action = std::move(gone.action);
        PostJob(gone.owner, std::move(job));
    }
}

// After the grace period the references a dead peer held are dropped, each on the thread
// that serves its object.
void DropReferencesOf(const ConnectionPtr& c) {
    std::this_thread::sleep_for(std::chrono::milliseconds(g_deadPeerGraceMs.load()));
    std::vector<std::pair<HWND, std::unique_ptr<Job>>> jobs;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        for (auto& [id, e] : s.exports) {
            auto held = e.refs.find(c->id);
            if (held == e.refs.end()) continue;
            auto job = std::make_unique<Job>();
            job->connection = c;
            job->object = id;
            job->count = held->second;
            jobs.emplace_back(e.owner, std::move(job));
        }
    }
    for (auto& [owner, job] : jobs) PostJob(owner, std::move(job));
}

// Reads one message and hands it on: an answer to its waiting caller, a call to the thread that
// serves it; a call of a free-threaded object is given back in freeThreaded, to be run by the
// reading thread once it has given up its turn. False when the connection has ended or sent a
// malformed message (which closes it; the process goes on).
bool ReadMessage(const ConnectionPtr& c, std::unique_ptr<Job>& freeThreaded) {
    uint32_t size = 0;
    if (!ReadExact(c->fd, &size, 4) || size == 0 || size > wire::kMaxFrame) return false;
    std::vector<uint8_t> body(size);
    if (!ReadExact(c->fd, body.data(), size)) return false;
    ArrivalCount arrivals(c->id);
    if (!wire::CheckBody(body.data(), body.size(), &arrivals)) return false;
    wire::Reader r(body.data(), body.size());
    wire::Header h;
    wire::ReadHeader(r, h);
    if (h.kind == wire::Kind::Reply) {
        std::lock_guard<std::mutex> lock(c->lock);
        auto it = c->pending.find(h.call);
        if (it != c->pending.end()) {
            it->second->body = std::move(body);
            it->second->held = std::move(arrivals.held);
            it->second->answered = true;
            SetEvent(it->second->event);
        }
        return true;
    }
    const HWND owner = CallOwner(h, body);
    auto job = std::make_unique<Job>();
    job->connection = c;
    job->body = std::move(body);
    job->held = std::move(arrivals.held);
    if (owner == kFreeThreaded) {
        freeThreaded = std::move(job);
        return true;
    }
    if (PostJob(owner, std::move(job))) return true;
    if (h.kind == wire::Kind::Release) return true;
    const HRESULT hr = h.kind == wire::Kind::Create   ? CO_E_SERVER_STOPPING
                       : h.kind == wire::Kind::Active ? MK_E_UNAVAILABLE
                                                      : RPC_E_DISCONNECTED;
    Reply(*c, h.call, h.kind, hr, nullptr, [&](wire::Writer& w) {
        if (h.kind == wire::Kind::Invoke) wire::InvokeAnswer().Write(w);
        else if (h.kind == wire::Kind::GetIDsOfNames) wire::WriteIds(w, nullptr, 0);
        else w.Ref(nullptr);
    });
    return true;
}

// Reader threads a connection keeps once it has served a free-threaded object's call: one runs
// a call, one waits for the socket meanwhile and one may still be on its way back from the call
// before (its answer sent, the next call already read), so that calls in a row start no thread.
constexpr int kKeptReaders = 3;

// The connection's reader thread: reads whenever the socket is readable and no caller has the
// turn. A free-threaded object's call it read runs on it, another reader thread taking over
// the socket meanwhile (started when none waits); afterwards the thread ends when more than
// kKeptReaders are left. Once the connection has ended the thread that saw it keeps the turn for
// good and undoes what the peer held (the others end as they wake).
void ReadLoop(ConnectionPtr c) {
    const DWORD self = GetCurrentThreadId();
    for (;;) {
        epoll_event ev{};
        {
            std::lock_guard<std::mutex> lock(c->turnLock);
            ++c->idleReaders;
        }
        const int n = epoll_wait(c->epoll, &ev, 1, -1);
        {
            std::lock_guard<std::mutex> lock(c->turnLock);
            --c->idleReaders;
            if (c->ended) {
                --c->readers;
                return;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n >= 0 && c->turn) continue;  // a caller reads: it puts the socket back when it is done
            if (n >= 0) c->turn = self;
        }
        if (n < 0) {
            EndConnection(c);
            break;
        }
        std::unique_ptr<Job> job;
        if (!ReadMessage(c, job)) break;
        {
            std::lock_guard<std::mutex> lock(c->turnLock);
            c->turn = 0;
            ev.events = EPOLLIN | EPOLLONESHOT;
            epoll_ctl(c->epoll, EPOLL_CTL_MOD, c->fd, &ev);
            c->turnFree.notify_all();
        }
        if (!job) continue;
        ServeFreeThreaded(c, std::move(job));
        std::lock_guard<std::mutex> lock(c->turnLock);
        if (c->readers > kKeptReaders) {
            --c->readers;
            return;
        }
    }
    EndConnection(c);
    {
        std::unique_lock<std::mutex> lock(c->turnLock);
        c->turnFree.wait(lock, [&] { return c->turn == 0 || c->turn == self; });
        c->turn = self;
        c->ended = true;
        // The other reader threads wake up (the socket has ended: readable for good) and end.
        epoll_event ev{};
        ev.events = EPOLLIN;
        epoll_ctl(c->epoll, EPOLL_CTL_MOD, c->fd, &ev);
    }
    RunGoneActionsOf(c);
    DropReferencesOf(c);
    ::close(c->fd);
}

// Runs a free-threaded object's call read by this thread, which has given up its turn: a reader
// thread is started first when none waits for the socket, so that the connection is read while
// the call runs (it may wait long, or for another call of the same peer).
void ServeFreeThreaded(const ConnectionPtr& c, std::unique_ptr<Job> job) {
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(c->turnLock);
        if (c->idleReaders == 0 && !c->dead) {
            ++c->readers;
            start = true;
        }
    }
    if (start) std::thread(ReadLoop, c).detach();
    RunFreeThreaded(*job);
}

ConnectionPtr AddConnection(int fd, DWORD peer) {
    auto c = std::make_shared<Connection>();
    c->fd = fd;
    c->peer = peer;
    c->epoll = epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    if (c->epoll < 0 || epoll_ctl(c->epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
        ::close(fd);
        return nullptr;
    }
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        c->id = s.nextConnection++;
        s.connections[peer] = c;
    }
    std::thread(ReadLoop, c).detach();
    return c;
}

void StartListening() {
    std::call_once(S().listening, [] {
        const std::string dir = ComDir();
        if (dir.empty()) return;
        const SocketAddress addr(dir, SelfPid());
        if (!addr.Ok()) return;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        ::unlink(addr.Path());  // left by an ended process that had this id
        if (::bind(fd, addr.Get(), addr.Size()) != 0 || ::listen(fd, 64) != 0) {
            ::close(fd);
            return;
        }
        std::thread([fd] {
            for (;;) {
                const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) {
                    if (errno == EINTR || errno == ECONNABORTED) continue;
                    return;
                }
                DWORD peer = 0;
                if (!PeerIsThisUser(client, peer)) {
                    ::close(client);
                    continue;
                }
                AddConnection(client, peer);
            }
        }).detach();
    });
}

ConnectionPtr Connect(DWORD pid) {
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        auto it = s.connections.find(pid);
        if (it != s.connections.end() && !it->second->dead) return it->second;
    }
    const std::string dir = ComDir();
    if (dir.empty()) return nullptr;
    const SocketAddress addr(dir, pid);
    if (!addr.Ok()) return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    DWORD peer = 0;
    if (::connect(fd, addr.Get(), addr.Size()) != 0 || !PeerIsThisUser(fd, peer) ||
        peer != pid) {
        ::close(fd);
        return nullptr;
    }
    return AddConnection(fd, peer);
}

// ---- publication of served classes --------------------------------------------------------

// Names this process in a publication file of the home (written whole, then renamed).
void WritePublished(const std::string& file) {
    const std::string temp = file + "." + std::to_string(SelfPid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    const std::string text = std::to_string(SelfPid()) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written || ::rename(temp.c_str(), file.c_str()) != 0) ::unlink(temp.c_str());
}

DWORD ReadPublished(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    char buf[32] = {};
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return 0;
    return static_cast<DWORD>(std::strtoul(buf, nullptr, 10));
}

// Asks the peer for an object of a class: a new one it serves (Create) or its running one
// (Active).
HRESULT RequestOn(const ConnectionPtr& c, wire::Kind kind, REFCLSID clsid, REFIID riid, void** ppv) {
    Marshal marshal(c);
    wire::Writer w;
    const uint64_t call = S().nextCall++;
    wire::WriteHeader(w, kind, call);
    w.Guid(clsid);
    std::vector<uint8_t> reply;
    HeldRefs held;
    HRESULT hr = Roundtrip(c, w, call, reply, &held);
    if (FAILED(hr)) return hr;
    marshal.Use(&held);
    wire::Reader r(reply.data(), reply.size(), &marshal);
    hr = ReadReplyHeader(r);
    IUnknown* unk = nullptr;
    if (hr == RPC_E_INVALID_DATA || !r.Ref(false, &unk)) return RPC_E_INVALID_DATA;
    if (FAILED(hr)) {
        if (unk) unk->Release();
        return hr;
    }
    if (!unk) return E_UNEXPECTED;
    hr = unk->QueryInterface(riid, ppv);
    unk->Release();
    return hr;
}

// Holds the home's lock of one class while an activation looks for or starts its server, so
// that racing clients share one server.
class ClassLock {
public:
    explicit ClassLock(const std::string& file) {
        m_fd = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd >= 0) ::flock(m_fd, LOCK_EX);
    }
    ~ClassLock() {
        if (m_fd >= 0) ::close(m_fd);
    }

private:
    int m_fd = -1;
};

// CO_E_SERVER_EXEC_FAILURE with the cause named in the thread's error information.
HRESULT ActivationFailed(const std::wstring& program, const std::wstring& cause) {
    return orv::SetErrorText(CO_E_SERVER_EXEC_FAILURE, program.c_str(),
                             (L"The server program " + program + L" " + cause).c_str());
}

HRESULT Activate(REFCLSID clsid, const std::wstring& program, REFIID riid, void** ppv) {
    const std::string dir = ComDir();
    if (dir.empty()) return ActivationFailed(program, L"cannot be reached: the home has no usable directory for servers.");
    const std::string file = ClassFile(dir, clsid);
    DWORD refused = 0;  // a server found stopping or gone: never asked again
    std::wstring cause;
    // A server that fails is replaced by a new one (three servers at most): on a loaded machine
    // one may end or stop before it answers.
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD pid = 0;
        DWORD started = 0;
        {
            // The server is found or started under the lock, so that racing clients share one.
            ClassLock lock(file);
            pid = ReadPublished(file);
            if (!pid || pid == refused) {
                if (!orv::StartProgram(orv::WideToUtf8(program), {"-Embedding"}, started))
                    return ActivationFailed(program, L"could not be started.");
                const auto until = std::chrono::steady_clock::now() + kActivationWait;
                int exitCode = 0;
                bool ended = false;
                while (ReadPublished(file) != started) {
                    if ((ended = orv::ProgramEnded(started, &exitCode))) {
                        cause = L"ended at its start (exit code " + std::to_wstring(exitCode) +
                                L") before it served its class.";
                        break;
                    }
                    if (std::chrono::steady_clock::now() > until)
                        return ActivationFailed(program, L"did not serve its class within " +
                                                             std::to_wstring(kActivationWait.count()) + L" seconds.");
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                if (ended) continue;
                pid = started;
            }
        }
        // The request itself runs without the lock: the waiting thread serves its messages, and
        // what they do may activate a class again.
        if (ConnectionPtr c = Connect(pid)) {
            const HRESULT hr = RequestOn(c, wire::Kind::Create, clsid, riid, ppv);
            // A server that is stopping, or died meanwhile, is never used: start another.
            if (hr != CO_E_SERVER_STOPPING && hr != RPC_S_SERVER_UNAVAILABLE) return hr;
            cause = hr == CO_E_SERVER_STOPPING ? L"refused the request: it no longer serves its class."
                                               : L"ended while it created the object.";
        } else {
            cause = L"could not be reached: its connection was refused.";
        }
        refused = pid;
    }
    return ActivationFailed(program, cause);
}

class LocalClassFactory final : public orv::com::RefObject<IClassFactory> {
public:
    LocalClassFactory(REFCLSID clsid, std::wstring program) : m_clsid(clsid), m_program(std::move(program)) {}
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return Activate(m_clsid, m_program, riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    CLSID m_clsid;
    std::wstring m_program;
};

}  // namespace

namespace {
thread_local int t_servingWaiting = 0;
}  // namespace

void ServeWaitingCalls() {
    const HWND window = t_apartment;
    if (!window || !IsWindow(window)) return;
    ++t_servingWaiting;
    MSG msg;
    while (PeekMessageW(&msg, window, kRunCall, kRunCall, PM_REMOVE)) DispatchMessageW(&msg);
    --t_servingWaiting;
}

bool ServingWaitingCalls() { return t_servingWaiting > 0; }

HRESULT LocalServerClassObject(REFCLSID clsid, const std::wstring& program, REFIID riid, void** ppv) {
    auto* factory = new LocalClassFactory(clsid, program);
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

namespace {
using OwnerTable = std::map<std::wstring, HWND> State::*;

// Notes the calling thread as the one serving requests for the class (in the table given) and
// gives the home's directory of publications (empty when it cannot be used).
std::string TakeRequestsFor(OwnerTable table, REFCLSID clsid) {
    StartListening();
    const std::string dir = ComDir();
    if (dir.empty()) return dir;
    const HWND owner = CallsOwner();
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    (s.*table)[orv::GuidToText(clsid)] = owner;
    return dir;
}

// Stops serving requests for the class and removes its publication when it names this process.
void StopRequestsFor(OwnerTable table, REFCLSID clsid, std::string (*fileOf)(const std::string&, REFCLSID)) {
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        if (!(s.*table).erase(orv::GuidToText(clsid))) return;
    }
    const std::string dir = ComDir();
    if (dir.empty()) return;
    // (without the class's lock: an activation holding it may be waiting for this thread)
    const std::string file = fileOf(dir, clsid);
    if (ReadPublished(file) == SelfPid()) ::unlink(file.c_str());
}
}  // namespace

void PublishClass(REFCLSID clsid) {
    const std::string dir = TakeRequestsFor(&State::published, clsid);
    if (!dir.empty()) WritePublished(ClassFile(dir, clsid));
}

void UnpublishClass(REFCLSID clsid) { StopRequestsFor(&State::published, clsid, ClassFile); }

void PublishActive(REFCLSID clsid) {
    const std::string dir = TakeRequestsFor(&State::active, clsid);
    if (dir.empty()) return;
    // The earliest registration in the home is the one seen: a live process that published
    // the class first keeps it.
    const std::string file = ActiveFile(dir, clsid);
    ClassLock lock(file);
    const DWORD pid = ReadPublished(file);
    if (pid && pid != SelfPid() && Connect(pid)) return;
    WritePublished(file);
}

void UnpublishActive(REFCLSID clsid) { StopRequestsFor(&State::active, clsid, ActiveFile); }

HRESULT ActiveElsewhere(REFCLSID clsid, IUnknown** out) {
    *out = nullptr;
    const std::string dir = ComDir();
    if (dir.empty()) return MK_E_UNAVAILABLE;
    const DWORD pid = ReadPublished(ActiveFile(dir, clsid));
    if (!pid || pid == SelfPid()) return MK_E_UNAVAILABLE;
    ConnectionPtr c = Connect(pid);
    if (!c) return MK_E_UNAVAILABLE;
    const HRESULT hr = RequestOn(c, wire::Kind::Active, clsid, IID_IUnknown, reinterpret_cast<void**>(out));
    return FAILED(hr) ? MK_E_UNAVAILABLE : hr;
}

void SetDeadPeerGrace(DWORD milliseconds) { g_deadPeerGraceMs = milliseconds; }

uint64_t WhenCallerGone(std::function<void()> action) {
    const ConnectionPtr c = t_caller;
    if (!c || !action) return 0;
    const HWND owner = CallsOwner();
    State& s = S();
    {
        // Under the lock: a connection seen alive here has its actions collected after this.
        std::lock_guard<std::mutex> lock(s.lock);
        if (!c->dead) {
            const uint64_t key = s.nextGone++;
            s.whenGone[key] = GoneAction{c->id, owner, std::move(action)};
            return key;
        }
    }
    auto job = std::make_unique<Job>();
    job->action = std::move(action);
    PostJob(owner, std::move(job));
    return 0;
}

void ForgetWhenCallerGone(uint64_t key) {
    if (!key) return;
    std::function<void()> dropped;  // destroyed outside the lock
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    auto it = s.whenGone.find(key);
    if (it == s.whenGone.end()) return;
    dropped = std::move(it->second.action);
    s.whenGone.erase(it);
}

bool HeldElsewhere(IUnknown* object) {
    IUnknown* identity = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity)
        return false;
    bool held = false;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        held = s.byIdentity.count(identity) != 0;
    }
    identity->Release();
    return held;
}

bool IsProxy(IUnknown* object) {
    IUnknown* identity = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity)
        return false;
    const bool proxy = dynamic_cast<Proxy*>(identity) != nullptr;
    identity->Release();
    return proxy;
}

HRESULT DisconnectObject(IUnknown* object) {
    if (!object) return E_INVALIDARG;
    IUnknown* identity = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity)
        return E_INVALIDARG;
    IUnknown* held = nullptr;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        auto it = s.byIdentity.find(identity);
        if (it != s.byIdentity.end()) {
            held = identity;
            s.exports.erase(it->second);
            s.byIdentity.erase(it);
        }
    }
    identity->Release();
    if (held) held->Release();
    return S_OK;
}

}  // namespace orv::com::remote
