// Icons and bitmaps loaded from a module's binary resources (base/binres.h), headless: an
// image handle holds the decoded pixels, which nothing draws here but a painter may read.
//
// Files: an icon (or cursor) is a .ico (.cur) file: its directory and frames, each frame a
// device-independent bitmap (1, 4, 8, 24 or 32 bits a pixel, uncompressed, with its AND mask)
// or a PNG image (its size is read; its pixels are not decoded and read as transparent). A
// bitmap is a .bmp file (file header, an info header of 40 bytes or more, 1, 4, 8, 24 or 32
// bits a pixel, uncompressed, bottom-up or top-down). Sizes are bounded (kMaxImageSide).
//
// - LoadImageW(module, name, type, cx, cy, flags): IMAGE_BITMAP reads RT_BITMAP (the image as
//   stored; cx and cy are ignored); IMAGE_ICON / IMAGE_CURSOR read RT_GROUP_ICON /
//   RT_GROUP_CURSOR and take the frame of the size asked (0: the default size, 32 x 32; with
//   LR_DEFAULTSIZE too), of most colours; a frame of another size is scaled (nearest pixel) to
//   the size asked. LR_SHARED answers the same handle to every load of the same resource and
//   size; such a handle lives as long as the process (destroying it does nothing). LR_
//   LOADFROMFILE is not supported (null, ERROR_INVALID_PARAMETER).
// - A missing resource or a malformed file answers null (last error
//   ERROR_RESOURCE_NAME_NOT_FOUND or ERROR_INVALID_DATA) and says so once, naming the file, on
//   standard error.
// - LoadIconW(module, name): LoadImageW(..., IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED).
//   LoadBitmapW(module, name): LoadImageW(..., IMAGE_BITMAP, 0, 0, 0) (the caller deletes it).
// - DestroyIcon / DestroyCursor free an icon that is not shared; DeleteObject a bitmap (TRUE;
//   FALSE for a handle that is not a live image of that kind).
// - orv::GetLoadedImage gives a live handle's kind, size and pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/binres.h"
#include "base/wintypes.h"
#include "win/window.h"

typedef void* HBITMAP;
typedef void* HGDIOBJ;

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

#define LR_DEFAULTCOLOR 0x00000000u
#define LR_MONOCHROME 0x00000001u
#define LR_LOADFROMFILE 0x00000010u
#define LR_LOADTRANSPARENT 0x00000020u
#define LR_DEFAULTSIZE 0x00000040u
#define LR_CREATEDIBSECTION 0x00002000u
#define LR_SHARED 0x00008000u

#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13L
#endif

ORV_PLATFORM_API HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
ORV_PLATFORM_API HICON LoadIconW(HINSTANCE module, LPCWSTR name);
ORV_PLATFORM_API HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);
ORV_PLATFORM_API BOOL DestroyIcon(HICON icon);
ORV_PLATFORM_API BOOL DestroyCursor(HCURSOR cursor);
ORV_PLATFORM_API BOOL DeleteObject(HGDIOBJ object);
inline HANDLE LoadImage(HINSTANCE m, LPCWSTR n, UINT t, int cx, int cy, UINT f) { return LoadImageW(m, n, t, cx, cy, f); }
inline HICON LoadIcon(HINSTANCE module, LPCWSTR name) { return LoadIconW(module, name); }
inline HBITMAP LoadBitmap(HINSTANCE module, LPCWSTR name) { return LoadBitmapW(module, name); }

namespace orv {

inline constexpr int kMaxImageSide = 4096;
inline constexpr int kDefaultIconSide = 32;

// A decoded image: pixels row by row from the top, each 0xAARRGGBB (alpha 0: transparent).
struct LoadedImage {
    UINT kind = IMAGE_BITMAP;  // IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // as stored
    bool shared = false;
    std::vector<std::uint32_t> pixels;
};

// The image behind a live handle; false when the handle is not one.
ORV_PLATFORM_API bool GetLoadedImage(HANDLE image, LoadedImage& out);

// The readers of the files (also what the fuzz target drives). They answer false with `why`
// set for a malformed file.
ORV_PLATFORM_API bool DecodeBitmapFile(std::string_view bytes, LoadedImage& out, std::string& why);
// The frame of an .ico/.cur file closest to cx x cy (scaled to it).
ORV_PLATFORM_API bool DecodeIconFile(std::string_view bytes, int cx, int cy, LoadedImage& out, std::string& why);

}  // namespace orv
