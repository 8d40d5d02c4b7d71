// The host program's script of user actions: any bytes given as its script file are read or
// refused with a line and reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/hostscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<orv::host::ScriptStep> steps;
    orv::host::ScriptError error;
    orv::host::ReadScript(std::string(reinterpret_cast<const char*>(data), size), steps, error);
    return 0;
}
