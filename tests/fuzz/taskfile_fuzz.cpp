// The file of a task of the task store: any bytes found there are read or refused whole, and
// what is read is written back to the same task.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tasks/taskfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::tasks::TaskRecord record;
    std::string error;
    if (!orv::tasks::ParseTaskFile(std::string_view(reinterpret_cast<const char*>(data), size), record, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    const std::string written = orv::tasks::SerializeTaskFile(record);
    orv::tasks::TaskRecord again;
    if (!orv::tasks::ParseTaskFile(written, again, error) || !(again == record) ||
        orv::tasks::SerializeTaskFile(again) != written)
        std::abort();
    return 0;
}
