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

CStatementWorker::CStatementWorker() : m_jobEvent(FALSE, FALSE), m_doneEvent(TRUE, TRUE) {}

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
    m_doneEvent.ResetEvent();
    m_spun = false;
    m_done.store(false, std::memory_order_relaxed);
    m_pending.store(call, std::memory_order_release);
    m_jobEvent.SetEvent();
    return TRUE;
}

BOOL CStatementWorker::WaitDone(DWORD timeoutMs) {
    auto done = [this] { return m_done.load(std::memory_order_acquire); };
    if (done()) return TRUE;
    if (!m_spun) {
        m_spun = true;
        if (SpinUntil(done)) return TRUE;
    }
    if (timeoutMs == 0) return FALSE;
    if (::WaitForSingleObject(m_doneEvent.m_hObject, timeoutMs) != WAIT_OBJECT_0) return done();
    return done();
}

BOOL CStatementWorker::DoWork() {
    auto posted = [this] { return m_pending.load(std::memory_order_acquire) != nullptr; };
    if (!SpinUntil(posted)) {
        HANDLE events[2] = {m_stopEvent.m_hObject, m_jobEvent.m_hObject};
        DWORD r = ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0 && !posted()) return FALSE;  // asked to end
    }
    CStatementCall* call = m_pending.exchange(nullptr, std::memory_order_acq_rel);
    if (!call) return !IsStopRequested();  // the event of a call taken while spinning
    m_callResult = call->Run();
    m_done.store(true, std::memory_order_release);
    m_doneEvent.SetEvent();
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
