#include "framework/data/stmtworker.h"

#include "sync/syncapi.h"

namespace {

// A hint to the processor inside a spin-wait loop.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// Spin rounds before a wait blocks (some hundred microseconds): about what a statement that
// the driver answers at once takes, and below what putting a thread to sleep and waking it
// again costs on a busy machine. The owner spins once per call, the thread once after each.
constexpr int kSpinRounds = 20000;

}  // namespace

// ---- the worker ----------------------------------------------------------------------------

// The done event starts reset: it is set only once the owner wants it (see WantDoneEvent).
CStatementWorker::CStatementWorker() : m_jobEvent(FALSE, FALSE), m_doneEvent(FALSE, TRUE) {}

CStatementWorker::~CStatementWorker() {
    RequestStop();
    Stop();
}

template <typename Ready>
bool CStatementWorker::SpinUntil(Ready ready) {
    for (int round = 0; round < kSpinRounds; ++round) {
        if (ready()) return true;
        SpinPause();
    }
    return ready();
}

BOOL CStatementWorker::Post(CStatementCall* call) {
    if (!call) return FALSE;
    if (!m_started) {
        if (!Start()) return FALSE;
        m_started = TRUE;
    }
    // The previous call has returned; when its end was signalled, the event was set before
    // the owner saw it (see IsDone), so no late SetEvent can follow this reset.
    if (m_eventWanted) {
        m_doneEvent.ResetEvent();
        m_eventWanted = false;
    }
    m_spun = false;
    m_state.store(kRunning, std::memory_order_relaxed);
    // Either the thread sees the call before it blocks, or this sees that it may block (both
    // sides store, then load, sequentially consistent); a wake-up too many finds no call.
    m_pending.store(call, std::memory_order_seq_cst);
    if (m_threadSleeps.load(std::memory_order_seq_cst)) m_jobEvent.SetEvent();
    return TRUE;
}

bool CStatementWorker::IsDone() {
    // Once the thread was told to signal the end, the end counts only when signalled: the
    // event must not be set late, after the next Post has reset it.
    if (m_eventWanted) return ::WaitForSingleObject(m_doneEvent.m_hObject, 0) == WAIT_OBJECT_0;
    return m_state.load(std::memory_order_acquire) == kDone;
}

void CStatementWorker::WantDoneEvent() {
    if (m_eventWanted) return;
    m_eventWanted = true;
    int expected = kRunning;
    if (!m_state.compare_exchange_strong(expected, kRunningWatched, std::memory_order_acq_rel))
        m_doneEvent.SetEvent();  // returned already (or nothing posted): nobody else sets it
}

HANDLE CStatementWorker::GetDoneEvent() {
    WantDoneEvent();
    return m_doneEvent.m_hObject;
}

BOOL CStatementWorker::WaitDone(DWORD timeoutMs) {
    if (IsDone()) return TRUE;
    if (!m_spun) {
        m_spun = true;
        if (SpinUntil([this] { return IsDone(); })) return TRUE;
    }
    if (timeoutMs == 0) return FALSE;
    WantDoneEvent();
    ::WaitForSingleObject(m_doneEvent.m_hObject, timeoutMs);
    return IsDone();
}

BOOL CStatementWorker::DoWork() {
    auto posted = [this] { return m_pending.load(std::memory_order_seq_cst) != nullptr; };
    if (!SpinUntil(posted)) {
        m_threadSleeps.store(true, std::memory_order_seq_cst);
        DWORD r = WAIT_OBJECT_0 + 1;
        if (!posted()) {
            HANDLE events[2] = {m_stopEvent.m_hObject, m_jobEvent.m_hObject};
            r = ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
        }
        m_threadSleeps.store(false, std::memory_order_relaxed);
        if (r == WAIT_OBJECT_0 && !posted()) return FALSE;  // asked to end
    }
    CStatementCall* call = m_pending.exchange(nullptr, std::memory_order_acq_rel);
    if (!call) return !IsStopRequested();  // a wake-up for a call taken while spinning
    m_callResult = call->Run();
    if (m_state.exchange(kDone, std::memory_order_acq_rel) == kRunningWatched) m_doneEvent.SetEvent();
    return TRUE;
}

// ---- the pool of a connection --------------------------------------------------------------

CStatementWorkers::~CStatementWorkers() {
    // Every lease has ended: the workers' threads wait for calls and end when asked.
    m_idle.clear();
    m_workers.clear();
}

CStatementWorker* CStatementWorkers::Acquire() {
    CSingleLock guard(&m_lock, TRUE);
    if (!m_idle.empty()) {
        CStatementWorker* worker = m_idle.back();
        m_idle.pop_back();
        return worker;
    }
    m_workers.push_back(std::make_unique<CStatementWorker>());
    return m_workers.back().get();
}

void CStatementWorkers::Release(CStatementWorker* worker) {
    if (!worker) return;
    CSingleLock guard(&m_lock, TRUE);
    m_idle.push_back(worker);
}

int CStatementWorkers::GetWorkerCount() {
    CSingleLock guard(&m_lock, TRUE);
    return static_cast<int>(m_workers.size());
}

CStatementWorkerLease::CStatementWorkerLease(CStatementWorkers* pool) : m_pool(pool), m_worker(nullptr) {
    if (m_pool) {
        m_worker = m_pool->Acquire();
    } else {
        m_own = std::make_unique<CStatementWorker>();
        m_worker = m_own.get();
    }
}

CStatementWorkerLease::~CStatementWorkerLease() {
    if (m_pool) m_pool->Release(m_worker);
}
