// Image lists as pixels. See win/imagelist.h.
#include "win/imagelist.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "base/winerror.h"
#include "win/gdiimpl.h"

namespace {

using Pixels = std::vector<std::uint32_t>;  // 0xAARRGGBB, not premultiplied; alpha 0: transparent

struct ImageListObject {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    COLORREF background = CLR_NONE;
    std::vector<Pixels> images;
    std::array<int, 16> overlays{};  // overlay n: image index, -1 none (0 unused)
};

// Never freed: lists held by objects of static duration are destroyed at the process's end.
std::mutex& g_listMutex = *new std::mutex();
auto* g_lists = new std::set<const void*>();  // live lists

// The list behind a handle; callers hold g_listMutex. Null (and the last error) for no list.
ImageListObject* Find(HIMAGELIST handle) {
    if (!handle || !g_lists->count(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<ImageListObject*>(handle);
}

std::uint32_t Opaque(std::uint32_t p) { return p | 0xFF000000u; }
std::uint32_t Argb(COLORREF c) {
    return 0xFF000000u | std::uint32_t{GetRValue(c)} << 16 | std::uint32_t{GetGValue(c)} << 8 | GetBValue(c);
}

// How a list keeps the pixels of an image it takes: the mask or alpha it can hold.
void Settle(const ImageListObject& list, Pixels& image, bool sourceHasAlpha) {
    const bool keepsAlpha = (list.flags & ILC_MASK) || ((list.flags & ILC_COLORDDB) == ILC_COLOR32 && sourceHasAlpha);
    if (!keepsAlpha)
        for (auto& p : image) p = Opaque(p);
}

bool HasAlpha(const orv::LoadedImage& image) {
    return std::any_of(image.pixels.begin(), image.pixels.end(), [](std::uint32_t p) { return (p >> 24) != 0xFF; });
}

// The images of a bitmap cut to the list's size, with its mask (a bitmap whose white pixels
// are transparent, or a colour); empty when the handles are no bitmaps or the bitmap is too narrow.
std::vector<Pixels> CutBitmap(const ImageListObject& list, HBITMAP bitmap, HBITMAP maskBitmap, const COLORREF* maskColour) {
    orv::LoadedImage image, mask;
    if (!orv::GetLoadedImage(bitmap, image) || image.kind != IMAGE_BITMAP) return {};
    const bool masked = maskBitmap != nullptr;
    if (masked && (!orv::GetLoadedImage(maskBitmap, mask) || mask.kind != IMAGE_BITMAP)) return {};
    const bool alpha = image.bitsPerPixel == 32 && HasAlpha(image);
    std::vector<Pixels> out;
    for (int left = 0; left + list.cx <= image.width; left += list.cx) {
        Pixels one(static_cast<std::size_t>(list.cx) * list.cy, 0);
        for (int y = 0; y < list.cy && y < image.height; ++y)
            for (int x = 0; x < list.cx; ++x) {
                std::uint32_t p = image.pixels[static_cast<std::size_t>(y) * image.width + left + x];
                if (!alpha) p = Opaque(p);
                // A list with a mask turns masked pixels transparent black; another keeps them.
                const bool maskedOut =
                    (masked && left + x < mask.width && y < mask.height &&
                     (mask.pixels[static_cast<std::size_t>(y) * mask.width + left + x] & 0x00FFFFFFu) == 0x00FFFFFFu) ||
                    (maskColour && (p & 0x00FFFFFFu) == (Argb(*maskColour) & 0x00FFFFFFu));
                if (maskedOut && (list.flags & ILC_MASK)) p = 0;
                one[static_cast<std::size_t>(y) * list.cx + x] = p;
            }
        Settle(list, one, alpha);
        out.push_back(std::move(one));
    }
    return out;
}

// An icon at the list's size; empty when the handle is no icon.
Pixels IconPixels(const ImageListObject& list, HICON icon) {
    orv::LoadedImage image;
    if (!orv::GetLoadedImage(icon, image) || (image.kind != IMAGE_ICON && image.kind != IMAGE_CURSOR)) return {};
    Pixels out(static_cast<std::size_t>(list.cx) * list.cy);
    for (int y = 0; y < list.cy; ++y)
        for (int x = 0; x < list.cx; ++x)
            out[static_cast<std::size_t>(y) * list.cx + x] =
                image.pixels[static_cast<std::size_t>(y * image.height / list.cy) * image.width + x * image.width / list.cx];
    Settle(list, out, true);
    return out;
}

int Failed() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
}
BOOL Refused() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// `top` over `bottom`, both straight pixels.
std::uint32_t Over(std::uint32_t top, std::uint32_t bottom) {
    const std::uint32_t ta = top >> 24, ba = bottom >> 24;
    if (ta == 0xFF || ba == 0) return top;
    if (ta == 0) return bottom;
    const std::uint32_t a = ta + ba * (255 - ta) / 255;
    auto channel = [&](int shift) {
        const std::uint32_t t = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
        return ((t * ta + b * ba * (255 - ta) / 255) / a) << shift;
    };
    return a << 24 | channel(16) | channel(8) | channel(0);
}

// `share` parts of 4 of `colour` mixed into a pixel's colour (its alpha kept).
std::uint32_t Mix(std::uint32_t p, std::uint32_t colour, std::uint32_t share) {
    auto channel = [&](int shift) {
        return ((((p >> shift) & 0xFF) * (4 - share) + ((colour >> shift) & 0xFF) * share + 2) / 4) << shift;
    };
    return (p & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
    if (cx < 1 || cy < 1 || cx > orv::kMaxImageSide || cy > orv::kMaxImageSide || initial < 0 || grow < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* list = new ImageListObject;
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    list->overlays.fill(-1);
    list->images.reserve(static_cast<std::size_t>(std::min(initial, 1024)));
    std::lock_guard<std::mutex> lock(g_listMutex);
    g_lists->insert(list);
    return reinterpret_cast<HIMAGELIST>(list);
}

BOOL ImageList_Destroy(HIMAGELIST handle) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    ImageListObject* list = Find(handle);
    if (!list) return FALSE;
    g_lists->erase(list);
    delete list;
    return TRUE;
}

namespace {
int AddCut(HIMAGELIST handle, HBITMAP image, HBITMAP mask, const COLORREF* colour) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    ImageListObject* list = Find(handle);
    if (!list) return -1;
    std::vector<Pixels> cut = CutBitmap(*list, image, mask, colour);
    if (cut.empty()) return Failed();
    const int first = static_cast<int>(list->images.size());
    for (auto& one : cut) list->images.push_back(std::move(one));
    return first;
}
}  // namespace

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) { return AddCut(list, image, mask, nullptr); }

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) { return AddCut(list, image, nullptr, &mask); }

int ImageList_ReplaceIcon(HIMAGELIST handle, int i, HICON icon) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    ImageListObject* list = Find(handle);
    if (!list) return -1;
    if (i < -1 || i >= static_cast<int>(list->images.size())) return Failed();
    Pixels pixels = IconPixels(*list, icon);
    if (pixels.empty()) return Failed();
    if (i == -1) {
        list->images.push_back(std::move(pixels));
        return static_cast<int>(list->images.size()) - 1;
    }
    list->images[static_cast<std::size_t>(i)] = std::move(pixels);
    return i;
}

BOOL ImageList_Replace(HIMAGELIST handle, int i, HBITMAP image, HBITMAP mask) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    ImageListObject* list = Find(handle);
    if (!list) return FALSE;
    if (i < 0 || i >= static_cast<int>(list->images.size())) return Refused();
    std::vector<Pixels> cut = CutBitmap(*list, image, mask, nullptr);
    if (cut.empty()) return Refused();
    list->images[static_cast<std::size_t>(i)] = std::move(cut.front());
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST handle, int i) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    ImageListObject* list = Find(handle);
    if (!list) return FALSE;
    if (i == -1) {
        list->images.clear();
        return TRUE;
    }
    if (i < 0 || i >= static_cast<int>(list->images.size())) return Refused();
    list->images.erase(list->images.begin() + i);
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST handle) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    ImageListObject* list = Find(handle);
    return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    ImageListObject* list = Find(handle);
    if (!list || !cx || !cy) return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST handle, int cx, int cy) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    ImageListObject* list = Find(handle);
    if (!list) return FALSE;
    if (cx < 1 || cy < 1 || cx > orv::kMaxImageSide || cy > orv::kMaxImageSide) return Refused();
    list->cx = cx;
    list->cy = cy;
    list->images.clear();
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST handle, COLORREF color) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    ImageListObject* list = Find(handle);
    if (!list) return CLR_NONE;
    return std::exchange(list->background, color == CLR_NONE ? CLR_NONE : (color & 0x00FFFFFFu));
}

COLORREF ImageList_GetBkColor(HIMAGELIST handle) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    ImageListObject* list = Find(handle);
    return list ? list->background : CLR_NONE;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST handle, int image, int overlay) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    ImageListObject* list = Find(handle);
    if (!list) return FALSE;
    if (overlay < 1 || overlay > 15 || image < -1 || image >= static_cast<int>(list->images.size()))
        return Refused();
    list->overlays[static_cast<std::size_t>(overlay)] = image;
    return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST handle, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
    Pixels pixels;
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(g_listMutex);
        ImageListObject* list = Find(handle);
        if (!list) return FALSE;
        if (i < 0 || i >= static_cast<int>(list->images.size())) return Refused();
        width = dx > 0 ? std::min(dx, list->cx) : list->cx;
        height = dy > 0 ? std::min(dy, list->cy) : list->cy;
        pixels = list->images[static_cast<std::size_t>(i)];
        const int overlay = static_cast<int>((style & ILD_OVERLAYMASK) >> 8);
        const int overlayImage = overlay ? list->overlays[static_cast<std::size_t>(overlay)] : -1;
        if (overlayImage >= 0 && overlayImage < static_cast<int>(list->images.size())) {
            const Pixels& top = list->images[static_cast<std::size_t>(overlayImage)];
            for (std::size_t k = 0; k < pixels.size(); ++k) pixels[k] = Over(top[k], pixels[k]);
        }
        if (bk == CLR_DEFAULT) bk = list->background;
        if (style & ILD_MASK) {
            for (auto& p : pixels) p = (p >> 24) ? 0xFF000000u : 0xFFFFFFFFu;
        } else if (style & ILD_IMAGE) {
            for (auto& p : pixels) p = Opaque(p);
        } else if (bk != CLR_NONE && !(style & ILD_TRANSPARENT)) {
            for (auto& p : pixels) p = Over(p, Argb(bk));
        }
        const std::uint32_t share = (style & ILD_BLEND50) ? 2 : (style & ILD_BLEND25) ? 1 : 0;
        if (fg == CLR_DEFAULT) fg = GetSysColor(COLOR_HIGHLIGHT);
        if (share && fg != CLR_NONE && !(style & ILD_MASK))
            for (auto& p : pixels)
                if (p >> 24) p = Mix(p, Argb(fg), share);
        // The part drawn: the top-left width x height of the image.
        const int fullWidth = list->cx;
        Pixels part(static_cast<std::size_t>(width) * height);
        for (int row = 0; row < height; ++row)
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row) * fullWidth, width,
                        part.begin() + static_cast<std::ptrdiff_t>(row) * width);
        pixels = std::move(part);
    }
    return orv::win::DrawPixels(hdc, x, y, width, height, pixels.data());
}

BOOL ImageList_Draw(HIMAGELIST list, int i, HDC hdc, int x, int y, UINT style) {
    return ImageList_DrawEx(list, i, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HICON ImageList_GetIcon(HIMAGELIST handle, int i, UINT) {
    orv::LoadedImage icon;
    {
        std::lock_guard<std::mutex> lock(g_listMutex);
        ImageListObject* list = Find(handle);
        if (!list) return nullptr;
        if (i < 0 || i >= static_cast<int>(list->images.size())) {
            Failed();
            return nullptr;
        }
        icon.width = list->cx;
        icon.height = list->cy;
        icon.bitsPerPixel = 32;
        icon.pixels = list->images[static_cast<std::size_t>(i)];
    }
    return orv::NewIconHandle(std::move(icon));
}

UINT orv::ImageListFlags(HIMAGELIST handle) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    ImageListObject* list = Find(handle);
    return list ? list->flags : 0;
}
