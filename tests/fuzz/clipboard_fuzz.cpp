// The clipboard file reader: any bytes read as formats or as a damaged file; what was read
// is written and read back the same. The same bytes read as a stored bitmap (CF_BITMAP).
#include <cstdlib>
#include <map>
#include <string>

#include "win/clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    orv::LoadedImage image;
    if (orv::ParseClipboardBitmap(bytes, image)) {
        if (image.pixels.size() != std::size_t(image.width) * image.height) std::abort();
        if (orv::SerializeClipboardBitmap(image) != bytes) std::abort();
    } else if (image.width != 0 || !image.pixels.empty()) {
        std::abort();
    }
    std::map<UINT, std::string> formats;
    if (!orv::ParseClipboardFile(bytes, formats)) {
        if (!formats.empty()) std::abort();
        return 0;
    }
    std::map<UINT, std::string> again;
    if (!orv::ParseClipboardFile(orv::SerializeClipboardFile(formats), again) || again != formats) std::abort();
    return 0;
}
