// The box script of a home ("<home>/boxes"): any bytes found there are read or refused whole,
// and what is read is written back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/homeboxes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::ui::HomeBoxes boxes;
    if (!orv::ui::ParseHomeBoxes(std::string(reinterpret_cast<const char*>(data), size), boxes)) return 0;
    const std::string written = orv::ui::SerializeHomeBoxes(boxes);
    orv::ui::HomeBoxes again;
    if (!orv::ui::ParseHomeBoxes(written, again) || orv::ui::SerializeHomeBoxes(again) != written) std::abort();
    return 0;
}
