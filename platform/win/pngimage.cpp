#include "win/pngimage.h"

#include <png.h>

#include <cstring>

namespace orv {

bool DecodePngFile(std::string_view bytes, LoadedImage& out, std::string& why) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        why = image.message;
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(kMaxImageSide) ||
        image.height > static_cast<png_uint_32>(kMaxImageSide)) {
        png_image_free(&image);
        why = "image size out of bounds";
        return false;
    }
    image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        why = image.message;
        png_image_free(&image);
        return false;
    }
    out = LoadedImage();
    out.kind = IMAGE_BITMAP;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.bitsPerPixel = 32;
    out.pixels = std::move(pixels);
    return true;
}

HBITMAP LoadPngBitmap(HINSTANCE module, LPCWSTR name) {
    HRSRC found = ::FindResourceW(module, name, L"PNG");
    if (!found) return nullptr;
    HGLOBAL data = ::LoadResource(module, found);
    const auto* bytes = static_cast<const char*>(data ? ::LockResource(data) : nullptr);
    if (!bytes) return nullptr;
    LoadedImage image;
    std::string why;
    if (!DecodePngFile(std::string_view(bytes, ::SizeofResource(module, found)), image, why)) {
        ReportResourceFault("image", BinaryResourceFile(module, name, L"PNG"), "malformed (" + why + ")");
        return nullptr;
    }
    return NewBitmapHandle(std::move(image));
}

}  // namespace orv
