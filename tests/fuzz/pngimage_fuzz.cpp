// PNG resources: the reader of the button images' files (win/pngimage.h).
#include <string>

#include "win/pngimage.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    orv::LoadedImage image;
    std::string why;
    if (orv::DecodePngFile(std::string_view(reinterpret_cast<const char*>(data), size), image, why) &&
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        __builtin_trap();
    return 0;
}
