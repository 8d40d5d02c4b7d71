// The messages that carry COM calls between processes: every body the reader of a connection
// could be given, checked whole (everything it builds is freed again).
#include <cstddef>
#include <cstdint>

#include "com/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::com::wire::CheckBody(data, size);
    return 0;
}
