// Icon and bitmap files of module resources: the first byte picks the size asked of an icon,
// the second how the image is drawn, the rest is the file, read both as an icon (an .ico file
// or a PNG file alone) and as a bitmap. What decodes goes on as the system uses it: into an
// image list (cut, masked, with an overlay), drawn on a memory context, taken apart into its
// mask and colour bitmaps.
#include <string>

#include "fuzz_support.h"
#include "win/gdi.h"
#include "win/image.h"
#include "win/imagelist.h"
#include "win/pngimage.h"

namespace {

constexpr std::size_t kMaxDrawnPixels = 65536;  // larger images are only decoded

void Use(HANDLE image, bool icon, int side, unsigned style) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP surface = CreateBitmap(40, 40, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, surface);
    HIMAGELIST list = ImageList_Create(side, side, ILC_COLOR32 | ((style & 1) ? ILC_MASK : 0), 1, 1);
    const int added = icon ? ImageList_AddIcon(list, static_cast<HICON>(image))
                           : ImageList_AddMasked(list, static_cast<HBITMAP>(image), RGB(255, 0, 255));
    if (added >= 0) {
        ImageList_SetOverlayImage(list, ImageList_GetImageCount(list) - 1, 1 + static_cast<int>(style >> 4) % 15);
        const UINT ild = (style & 0x0E) | INDEXTOOVERLAYMASK((style >> 4) % 16);
        ImageList_DrawEx(list, added, dc, -3, 2, 0, 0, (style & 0x40) ? CLR_NONE : CLR_DEFAULT, CLR_DEFAULT, ild);
        HICON back = ImageList_GetIcon(list, added, 0);
        if (!back) __builtin_trap();
        DestroyIcon(back);
    }
    if (icon) {
        ICONINFO info{};
        if (!GetIconInfo(static_cast<HICON>(image), &info)) __builtin_trap();
        BITMAP bm{};
        if (GetObjectW(info.hbmMask, sizeof bm, &bm) != static_cast<int>(sizeof bm)) __builtin_trap();
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        DrawIconEx(dc, 5, -4, static_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
    } else {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(source, image);
        BitBlt(dc, 0, 0, 40, 40, source, 1, 1, (style & 0x80) ? SRCAND : SRCCOPY);
        SelectObject(source, previous);
        DeleteDC(source);
    }
    ImageList_Destroy(list);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(surface);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 262144) return 0;
    orvfuzz::Input in{data, size};
    const int side = in.Byte() % 80;
    const unsigned style = in.Byte();
    const std::string_view file = in.Rest();
    orv::LoadedImage image;
    std::string why;
    if (orv::DecodeIconFile(file, side, side, image, why)) {
        if (image.pixels.size() != std::size_t(image.width) * image.height) std::abort();
        if (image.pixels.size() <= kMaxDrawnPixels) {
            HICON icon = orv::NewIconHandle(image);
            Use(icon, true, side ? side : orv::kDefaultIconSide, style);
            if (!DestroyIcon(icon)) std::abort();
        }
    }
    if (orv::DecodeBitmapFile(file, image, why)) {
        if (image.pixels.size() != std::size_t(image.width) * image.height) std::abort();
        if (image.pixels.size() <= kMaxDrawnPixels) {
            HBITMAP bitmap = orv::NewBitmapHandle(image);
            Use(bitmap, false, 16, style);
            if (!DeleteObject(bitmap)) std::abort();
        }
    }
    return 0;
}
