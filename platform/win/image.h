// Icons and bitmaps loaded from a module's binary resources (base/binres.h), headless: an
// image handle holds the decoded pixels, which nothing draws here but a painter may read.
//
// Files: an icon (or cursor) is a .ico (.cur) file: its directory and frames, each frame a
// device-independent bitmap (1, 4, 8, 24 or 32 bits a pixel, uncompressed, with its AND mask)
// or a PNG image (decoded, win/pngimage.h); an icon resource may also be a PNG file alone,
// an icon of one frame. A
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
// - DestroyIcon / DestroyCursor free an icon that is not shared; DeleteObject (win/gdi.h) a
//   bitmap through orv::DeleteBitmapImage (TRUE; FALSE for a handle that is not a live image of
//   that kind).
// - orv::GetLoadedImage gives a live handle's kind, size and pixels.
//
// Bitmaps made and icons drawn:
// - CreateBitmap(w, h, 1, bits, data): 1 bit a pixel (a mask: rows of whole 16-bit words, a
//   set bit white), 24 or 32 (rows of whole 16-bit words, blue, green, red[, alpha]: alpha
//   kept only when some pixel has one); null data gives black. CreateCompatibleBitmap(hdc, w,
//   h): 32 bits, black. Sides from 1 to kMaxImageSide; anything else: null,
//   ERROR_INVALID_PARAMETER. DeleteObject frees them.
// - GetIconInfo(icon, info): fIcon (TRUE for an icon, FALSE for a cursor), the hot spot (the
//   middle), hbmColor (32 bits, the icon's pixels) and hbmMask (1 bit, white where the icon is
//   transparent), both new bitmaps the caller deletes. CreateIconIndirect(info) makes an icon
//   of a colour bitmap and a mask of its size (white: transparent); DestroyIcon frees it.
// - DrawIconEx(hdc, x, y, icon, cx, cy, step, brush, flags): the icon at cx x cy (0: its own
//   size, or 32 with DI_DEFAULTSIZE), scaled to the nearest pixel; a brush fills the rectangle
//   first. DI_NORMAL draws it with its transparency, DI_IMAGE alone its colours opaque,
//   DI_MASK alone blackens where the icon is opaque. FALSE for a handle that is not an icon or
//   a cursor, for flags without DI_IMAGE or DI_MASK, or an unknown context. DrawIcon(hdc, x, y,
//   icon) draws it at 32 x 32.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/binres.h"
#include "base/wintypes.h"
#include "win/gdi.h"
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
#define DI_MASK 0x0001u
#define DI_IMAGE 0x0002u
#define DI_NORMAL 0x0003u
#define DI_COMPAT 0x0004u
#define DI_DEFAULTSIZE 0x0008u

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
typedef ICONINFO* PICONINFO;

ORV_PLATFORM_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
ORV_PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
ORV_PLATFORM_API BOOL GetIconInfo(HICON icon, PICONINFO info);
ORV_PLATFORM_API HICON CreateIconIndirect(PICONINFO info);
ORV_PLATFORM_API BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH brush,
                                 UINT flags);
ORV_PLATFORM_API BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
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
    bool inContext = false;  // a bitmap selected into a memory context (win/gdi.h)
    std::vector<std::uint32_t> pixels;
};

// The image behind a live handle (pixels as drawn so far, also while a memory context holds
// it); false when the handle is not one.
ORV_PLATFORM_API bool GetLoadedImage(HANDLE image, LoadedImage& out);
// Frees a loaded bitmap (DeleteObject's answer for a handle that is no drawing object).
ORV_PLATFORM_API BOOL DeleteBitmapImage(HANDLE image);

// A decoded image made a live icon handle (DestroyIcon frees it).
ORV_PLATFORM_API HICON NewIconHandle(LoadedImage image);

// The readers of the files (also what the fuzz target drives). They answer false with `why`
// set for a malformed file.
ORV_PLATFORM_API bool DecodeBitmapFile(std::string_view bytes, LoadedImage& out, std::string& why);
// The frame of an .ico/.cur file closest to cx x cy (scaled to it).
ORV_PLATFORM_API bool DecodeIconFile(std::string_view bytes, int cx, int cy, LoadedImage& out, std::string& why);

}  // namespace orv
