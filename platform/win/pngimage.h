// PNG images of a module's binary resources (type "PNG", base/binres.h) decoded into bitmaps
// (win/image.h) with libpng.
//
// - DecodePngFile(bytes, out, why): any PNG libpng reads (sizes bounded by kMaxImageSide) as
//   a 32-bit bitmap, pixels 0xAARRGGBB from the top row; false with `why` for a malformed file.
// - LoadPngBitmap(module, name): the resource decoded into a bitmap handle (the caller deletes
//   it with DeleteObject); null when the resource is missing or malformed (said once on
//   standard error, naming the file, as for the other images).
#pragma once

#include <string>
#include <string_view>

#include "win/image.h"

namespace orv {

ORV_PLATFORM_API bool DecodePngFile(std::string_view bytes, LoadedImage& out, std::string& why);
ORV_PLATFORM_API HBITMAP LoadPngBitmap(HINSTANCE module, LPCWSTR name);
// A decoded image made a live bitmap handle (GetLoadedImage reads it, DeleteObject frees it).
ORV_PLATFORM_API HBITMAP NewBitmapHandle(LoadedImage image);

}  // namespace orv
