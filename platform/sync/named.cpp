// Named events, mutexes and semaphores shared between processes.
//
// All named objects of one home live in a file "<home>/sync-objects" mapped shared by
// every process that uses them: a header with a robust process-shared mutex (a process
// that dies holding it does not block the others) and a wake word (a futex in the
// mapping), then a fixed table of slots. A slot holds the object's name, kind and state
// and the list of processes holding handles to it (pid plus process start time, so a
// reused pid is not mistaken for a live holder). Slots whose holders are all gone are
// freed when the table is next searched. A mutex owned by a process that has died is
// abandoned: the next waiter takes it with WAIT_ABANDONED.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "base/textconv.h"
#include "base/winerror.h"
#include "process/process.h"
#include "sync/detail.h"

namespace orv::detail {

namespace {

constexpr std::uint32_t kMagic = 0x4F525653;  // "ORVS"
constexpr std::uint32_t kSlots = 256;
constexpr std::uint32_t kHolders = 32;
constexpr std::size_t kNameMax = 255;

struct Holder {
    std::int32_t pid;
    std::int32_t count;
    std::uint64_t startTime;
};

struct Slot {
    std::uint32_t kind;
    std::uint32_t generation;
    char name[kNameMax + 1];
    std::int32_t manualReset;
    std::int32_t signalled;
    std::int32_t count;
    std::int32_t maximum;
    std::int32_t ownerPid;
    std::int32_t ownerTid;
    std::uint64_t ownerStart;
    std::int32_t recursion;
    std::int32_t abandoned;
    Holder holders[kHolders];
};

}  // namespace

struct Segment {
    std::uint32_t magic;
    std::uint32_t size;
    pthread_mutex_t lock;
    std::atomic<std::uint32_t> seq;
    std::uint32_t reserved;
    Slot slots[kSlots];
};

namespace {

struct SegmentMap {
    std::mutex lock;
    std::map<std::string, Segment*> byPath;
};

SegmentMap& Segments() {
    static SegmentMap* map = new SegmentMap;
    return *map;
}

Segment* MapSegment(const std::string& path, DWORD& error) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno == EACCES || errno == ELOOP ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        close(fd);
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    flock(fd, LOCK_EX);
    if (st.st_size == 0 && ftruncate(fd, sizeof(Segment)) != 0) {
        flock(fd, LOCK_UN);
        close(fd);
        error = ERROR_DISK_FULL;
        return nullptr;
    }
    if (fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) != sizeof(Segment)) {
        flock(fd, LOCK_UN);
        close(fd);
        error = ERROR_INVALID_DATA;
        return nullptr;
    }
    void* mem = mmap(nullptr, sizeof(Segment), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) {
        flock(fd, LOCK_UN);
        close(fd);
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    auto* seg = static_cast<Segment*>(mem);
    if (seg->magic != kMagic) {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&seg->lock, &attr);
        pthread_mutexattr_destroy(&attr);
        new (&seg->seq) std::atomic<std::uint32_t>(0);
        std::memset(seg->slots, 0, sizeof seg->slots);
        seg->size = sizeof(Segment);
        __atomic_store_n(&seg->magic, kMagic, __ATOMIC_RELEASE);
    } else if (seg->size != sizeof(Segment)) {
        munmap(mem, sizeof(Segment));
        flock(fd, LOCK_UN);
        close(fd);
        error = ERROR_INVALID_DATA;
        return nullptr;
    }
    flock(fd, LOCK_UN);
    close(fd);
    return seg;
}

// The segment of the current home, mapped on first use.
Segment* CurrentSegment(DWORD& error) {
    std::error_code ec;
    std::filesystem::path home = orv::OrvantisHome();
    if (home.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return nullptr;
    }
    std::filesystem::path canonical = std::filesystem::weakly_canonical(home, ec);
    if (ec) canonical = home;
    std::string path = (canonical / "sync-objects").string();
    SegmentMap& map = Segments();
    std::lock_guard<std::mutex> guard(map.lock);
    auto it = map.byPath.find(path);
    if (it != map.byPath.end()) return it->second;
    Segment* seg = MapSegment(path, error);
    if (seg) map.byPath.emplace(path, seg);
    return seg;
}

class SegmentGuard {
public:
    explicit SegmentGuard(Segment* s) : m_s(s) { LockSegment(s); }
    ~SegmentGuard() { UnlockSegment(m_s); }
    SegmentGuard(const SegmentGuard&) = delete;
    SegmentGuard& operator=(const SegmentGuard&) = delete;

private:
    Segment* m_s;
};

void Bump(Segment* s) { s->seq.fetch_add(1, std::memory_order_seq_cst); }

bool HasHolders(const Slot& slot) {
    for (const Holder& h : slot.holders)
        if (h.pid != 0) return true;
    return false;
}

void FreeSlot(Slot& slot) {
    std::uint32_t generation = slot.generation + 1;
    std::memset(&slot, 0, sizeof slot);
    slot.generation = generation;
}

// Drops holders that have died; frees the slot when none is left.
void Purge(Slot& slot) {
    for (Holder& h : slot.holders)
        if (h.pid != 0 && !ProcessAlive(h.pid, h.startTime)) h = Holder{};
    if (!HasHolders(slot)) FreeSlot(slot);
}

bool AddHolder(Slot& slot) {
    pid_t self = getpid();
    std::uint64_t start = OwnStartTime();
    for (Holder& h : slot.holders) {
        if (h.pid == self && h.startTime == start) {
            ++h.count;
            return true;
        }
    }
    for (Holder& h : slot.holders) {
        if (h.pid == 0) {
            h = Holder{self, 1, start};
            return true;
        }
    }
    return false;
}

void DropHolder(Slot& slot) {
    pid_t self = getpid();
    std::uint64_t start = OwnStartTime();
    for (Holder& h : slot.holders) {
        if (h.pid == self && h.startTime == start) {
            if (--h.count <= 0) h = Holder{};
            break;
        }
    }
    if (!HasHolders(slot)) FreeSlot(slot);
}

class NamedObject : public SegmentWaitable, public EventOps, public MutexOps, public SemaphoreOps, public OwnedByThread {
public:
    NamedObject(Segment* seg, std::uint32_t index, std::uint32_t generation, NamedKind kind)
        : m_seg(seg), m_index(index), m_generation(generation), m_kind(kind) {}
    ~NamedObject() override {
        SegmentGuard guard(m_seg);
        if (Slot* s = Mine()) DropHolder(*s);
    }

    Segment* GetSegment() const override { return m_seg; }
    NamedKind Kind() const { return m_kind; }

    bool IsReady() override {
        Slot* s = Mine();
        if (!s) return false;
        switch (m_kind) {
            case NamedKind::Event: return s->signalled != 0;
            case NamedKind::Semaphore: return s->count > 0;
            case NamedKind::Mutex:
                if (s->ownerPid == 0) return true;
                if (s->ownerPid == getpid()) return s->ownerTid == CurrentTid();
                return !ProcessAlive(s->ownerPid, s->ownerStart);
            default: return false;
        }
    }

    bool Acquire() override {
        Slot* s = Mine();
        if (!s) return false;
        switch (m_kind) {
            case NamedKind::Event:
                if (!s->manualReset) s->signalled = 0;
                return false;
            case NamedKind::Semaphore: --s->count; return false;
            case NamedKind::Mutex: {
                if (s->ownerPid == getpid() && s->ownerTid == CurrentTid()) {
                    ++s->recursion;
                    return false;
                }
                bool abandoned = s->abandoned != 0 || s->ownerPid != 0;  // a dead owner
                s->ownerPid = getpid();
                s->ownerTid = CurrentTid();
                s->ownerStart = OwnStartTime();
                s->recursion = 1;
                s->abandoned = 0;
                RememberOwned(shared_from_this());
                return abandoned;
            }
            default: return false;
        }
    }

    bool NeedsPolling() override {
        Slot* s = Mine();
        return s && m_kind == NamedKind::Mutex && s->ownerPid != 0 && s->ownerPid != getpid();
    }

    BOOL SetState(bool signalled) override {
        if (m_kind != NamedKind::Event) return WrongKind();
        {
            SegmentGuard guard(m_seg);
            Slot* s = Mine();
            if (!s) return WrongKind();
            s->signalled = signalled ? 1 : 0;
            Bump(m_seg);
        }
        WakeSegment(m_seg);
        return TRUE;
    }

    BOOL Release() override {
        if (m_kind != NamedKind::Mutex) return WrongKind();
        {
            SegmentGuard guard(m_seg);
            Slot* s = Mine();
            if (!s) return WrongKind();
            if (s->ownerPid != getpid() || s->ownerTid != CurrentTid() || s->recursion <= 0) {
                SetLastError(ERROR_NOT_OWNER);
                return FALSE;
            }
            if (--s->recursion > 0) return TRUE;
            s->ownerPid = 0;
            s->ownerTid = 0;
            s->ownerStart = 0;
            Bump(m_seg);
        }
        WakeSegment(m_seg);
        return TRUE;
    }

    BOOL Release(LONG count, LONG* previous) override {
        if (m_kind != NamedKind::Semaphore) return WrongKind();
        if (count <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        {
            SegmentGuard guard(m_seg);
            Slot* s = Mine();
            if (!s) return WrongKind();
            if (count > s->maximum - s->count) {
                SetLastError(ERROR_TOO_MANY_POSTS);
                return FALSE;
            }
            if (previous) *previous = s->count;
            s->count += count;
            Bump(m_seg);
        }
        WakeSegment(m_seg);
        return TRUE;
    }

    void AbandonIfOwnedBy(pid_t tid) override {
        if (m_kind != NamedKind::Mutex) return;
        {
            SegmentGuard guard(m_seg);
            Slot* s = Mine();
            if (!s || s->ownerPid != getpid() || s->ownerTid != tid) return;
            s->ownerPid = 0;
            s->ownerTid = 0;
            s->ownerStart = 0;
            s->recursion = 0;
            s->abandoned = 1;
            Bump(m_seg);
        }
        WakeSegment(m_seg);
    }

private:
    Slot* Mine() {
        Slot& s = m_seg->slots[m_index];
        return s.generation == m_generation && s.kind == static_cast<std::uint32_t>(m_kind) ? &s : nullptr;
    }
    static BOOL WrongKind() {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }

    Segment* m_seg;
    std::uint32_t m_index;
    std::uint32_t m_generation;
    NamedKind m_kind;
};

std::string NameKey(const wchar_t* name, DWORD& error) {
    std::wstring_view view(name);
    for (std::wstring_view prefix : {std::wstring_view(L"Global\\"), std::wstring_view(L"Local\\")}) {
        if (view.substr(0, prefix.size()) == prefix) {
            view.remove_prefix(prefix.size());
            break;
        }
    }
    std::string key = WideToUtf8(view);
    if (key.empty()) error = ERROR_INVALID_NAME;
    else if (key.size() > kNameMax) error = ERROR_FILENAME_EXCED_RANGE;
    return key;
}

}  // namespace

void LockSegment(Segment* segment) {
    int rc = pthread_mutex_lock(&segment->lock);
    if (rc == EOWNERDEAD) pthread_mutex_consistent(&segment->lock);
}

void UnlockSegment(Segment* segment) { pthread_mutex_unlock(&segment->lock); }

std::atomic<std::uint32_t>& SegmentSeq(Segment* segment) { return segment->seq; }

void WakeSegment(Segment* segment) { FutexWakeAll(segment->seq, true); }

std::vector<Segment*> OpenSegments() {
    SegmentMap& map = Segments();
    std::lock_guard<std::mutex> guard(map.lock);
    std::vector<Segment*> out;
    for (auto& entry : map.byPath) out.push_back(entry.second);
    return out;
}

HANDLE CreateOrOpenNamed(NamedKind kind, const wchar_t* name, bool create, const NamedInit& init) {
    DWORD error = ERROR_SUCCESS;
    std::string key = NameKey(name, error);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }
    Segment* seg = CurrentSegment(error);
    if (!seg) {
        SetLastError(error);
        return nullptr;
    }
    std::shared_ptr<NamedObject> object;
    bool existed = false;
    bool ownNow = false;
    {
        SegmentGuard guard(seg);
        Slot* found = nullptr;
        Slot* freeSlot = nullptr;
        for (Slot& s : seg->slots) {
            if (s.kind != 0) Purge(s);
            if (s.kind == 0) {
                if (!freeSlot) freeSlot = &s;
                continue;
            }
            if (!found && key == s.name) found = &s;
        }
        Slot* slot = found;
        if (found) {
            if (found->kind != static_cast<std::uint32_t>(kind)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            existed = true;
        } else {
            if (!create) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return nullptr;
            }
            if (!freeSlot) {
                SetLastError(ERROR_NO_SYSTEM_RESOURCES);
                return nullptr;
            }
            slot = freeSlot;
            slot->kind = static_cast<std::uint32_t>(kind);
            std::memcpy(slot->name, key.c_str(), key.size() + 1);
            slot->manualReset = init.manualReset ? 1 : 0;
            slot->signalled = init.initialState ? 1 : 0;
            slot->count = init.initialCount;
            slot->maximum = init.maximumCount;
            ownNow = kind == NamedKind::Mutex && init.initialOwner;
        }
        if (!AddHolder(*slot)) {
            if (!existed) FreeSlot(*slot);
            SetLastError(ERROR_NO_SYSTEM_RESOURCES);
            return nullptr;
        }
        auto index = static_cast<std::uint32_t>(slot - seg->slots);
        object = std::make_shared<NamedObject>(seg, index, slot->generation, kind);
        if (ownNow) object->Acquire();
        Bump(seg);
    }
    HANDLE handle = AllocHandle(object);
    if (!handle) return nullptr;
    SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

}  // namespace orv::detail
