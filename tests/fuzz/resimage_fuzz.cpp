// Icon and bitmap files of module resources: the first byte picks the size asked of an icon,
// the rest is the file, read both as an icon and as a bitmap.
#include <string>

#include "win/image.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 262144) return 0;
    orvfuzz::Input in{data, size};
    const int side = in.Byte() % 80;
    const std::string_view file = in.Rest();
    orv::LoadedImage image;
    std::string why;
    if (orv::DecodeIconFile(file, side, side, image, why) && image.pixels.size() != std::size_t(image.width) * image.height)
        std::abort();
    if (orv::DecodeBitmapFile(file, image, why) && image.pixels.size() != std::size_t(image.width) * image.height)
        std::abort();
    return 0;
}
