// The process's heap policy, set once when the platform library loads (before any thread of
// the process has been started).
//
// One allocator arena for every thread (M_ARENA_MAX 1). The C library would otherwise give
// each thread that allocates its own arena, and the threads of this system pass memory
// between them: a statement worker runs the driver's execution call, so the driver builds a
// query's result (a static cursor's rows, all of them) in the worker's arena, while the
// connection's owner fetches the rows and frees the result when it closes the statement. A
// thread's arena is a series of 64 MiB heaps that are unmapped as soon as they are empty (no
// trim threshold applies to them), so every large result was mapped, faulted in page by page
// and given back again, and every free of it locked the other thread's arena. In one arena
// the freed result stays in the heap for the next statement (the main heap keeps freed memory
// up to a threshold that grows with the large blocks the process frees) and memory is freed
// into the arena it was taken from.
// The price is one lock for threads that allocate at the same moment; the threads here are
// few (the UI thread, one statement worker per busy connection, the notification and
// download threads) and each keeps its own cache of small blocks that needs no lock.
// A program that has started threads before this library loads keeps its arenas (the limit
// then no longer applies); so does a build whose sanitizer brings its own allocator.
#include <malloc.h>

namespace {

struct HeapPolicy {
    HeapPolicy() { ::mallopt(M_ARENA_MAX, 1); }
};

const HeapPolicy g_heapPolicy;

}  // namespace
