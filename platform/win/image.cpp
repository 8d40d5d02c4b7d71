#include "win/image.h"
#include "win/pngimage.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "base/winerror.h"
#include "win/gdiimpl.h"

namespace orv {

namespace {

std::uint32_t ReadU16(std::string_view b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}
std::uint32_t ReadU32(std::string_view b, std::size_t at) { return ReadU16(b, at) | ReadU16(b, at + 2) << 16; }

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

// A device-independent bitmap (info header, colour table, pixels) at the start of `dib`.
// `pixelsAt`: where the pixels start (0: right after the colour table). For an icon frame
// the stored height is twice the image's and the AND mask follows the colours.
bool DecodeDib(std::string_view dib, std::size_t pixelsAt, bool iconFrame, LoadedImage& out, std::string& why) {
    if (dib.size() < 40) return why = "the bitmap header is cut short", false;
    const std::uint32_t headerSize = ReadU32(dib, 0);
    if (headerSize < 40 || headerSize > dib.size()) return why = "the bitmap header has a bad size", false;
    const std::int32_t width = static_cast<std::int32_t>(ReadU32(dib, 4));
    std::int32_t height = static_cast<std::int32_t>(ReadU32(dib, 8));
    const std::uint32_t planes = ReadU16(dib, 12);
    const std::uint32_t bpp = ReadU16(dib, 14);
    const std::uint32_t compression = ReadU32(dib, 16);
    std::uint32_t colours = ReadU32(dib, 32);
    if (planes != 1) return why = "the bitmap has more than one plane", false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return why = "the bitmap has " + std::to_string(bpp) + " bits a pixel", false;
    if (compression != 0) return why = "the bitmap is compressed", false;
    bool topDown = false;
    if (iconFrame) {
        if (height <= 0 || height % 2 != 0) return why = "the icon frame's height is not twice its image's", false;
        height /= 2;
    } else if (height < 0) {
        if (height == INT32_MIN) return why = "the bitmap's height is out of range", false;
        topDown = true;
        height = -height;
    }
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
        return why = "the bitmap's size is out of range", false;
    if (bpp <= 8) {
        if (colours == 0) colours = 1u << bpp;
        if (colours > (1u << bpp)) return why = "the colour table is too long", false;
    } else {
        colours = 0;
    }
    const std::size_t tableAt = headerSize;
    const std::size_t tableEnd = tableAt + std::size_t{colours} * 4;
    if (tableEnd > dib.size()) return why = "the colour table is cut short", false;
    if (pixelsAt == 0) pixelsAt = tableEnd;
    if (pixelsAt < tableEnd) return why = "the pixels overlap the headers", false;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    const std::size_t stride = (w * bpp + 31) / 32 * 4;
    const std::size_t maskStride = (w + 31) / 32 * 4;
    const std::size_t need = pixelsAt + stride * h + (iconFrame ? maskStride * h : 0);
    if (need > dib.size()) return why = "the pixels are cut short", false;

    out.width = width;
    out.height = height;
    out.bitsPerPixel = static_cast<int>(bpp);
    out.pixels.assign(w * h, 0);
    bool anyAlpha = false;
    for (std::size_t row = 0; row < h; ++row) {
        const std::size_t stored = topDown ? row : h - 1 - row;
        const std::string_view line = dib.substr(pixelsAt + stored * stride, stride);
        for (std::size_t x = 0; x < w; ++x) {
            std::uint32_t argb = 0;
            if (bpp <= 8) {
                const std::size_t bit = x * bpp;
                const unsigned byte = static_cast<std::uint8_t>(line[bit / 8]);
                const unsigned index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                if (index >= colours) return why = "a pixel names a colour the table does not have", false;
                argb = 0xFF000000u | (ReadU32(dib, tableAt + index * 4) & 0x00FFFFFFu);
            } else if (bpp == 24) {
                argb = 0xFF000000u | static_cast<std::uint8_t>(line[x * 3]) |
                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(line[x * 3 + 1])) << 8 |
                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(line[x * 3 + 2])) << 16;
            } else {
                argb = ReadU32(line, x * 4);
                anyAlpha = anyAlpha || (argb >> 24) != 0;
            }
            out.pixels[row * w + x] = argb;
        }
    }
    if (bpp == 32 && !anyAlpha)
        for (auto& p : out.pixels) p |= 0xFF000000u;  // 32 bits without alpha: all opaque
    if (iconFrame && !(bpp == 32 && anyAlpha)) {
        const std::size_t maskAt = pixelsAt + stride * h;
        for (std::size_t row = 0; row < h; ++row) {
            const std::string_view line = dib.substr(maskAt + (h - 1 - row) * maskStride, maskStride);
            for (std::size_t x = 0; x < w; ++x)
                if ((static_cast<std::uint8_t>(line[x / 8]) >> (7 - x % 8)) & 1) out.pixels[row * w + x] = 0;
        }
    }
    return true;
}

// A PNG frame of an icon (or a PNG file standing for an icon).
bool DecodePngFrame(std::string_view png, LoadedImage& out, std::string& why) {
    if (!DecodePngFile(png, out, why)) return why = "the PNG frame is malformed (" + why + ")", false;
    return true;
}

void ScaleTo(LoadedImage& image, int cx, int cy) {
    if (image.width == cx && image.height == cy) return;
    std::vector<std::uint32_t> scaled(static_cast<std::size_t>(cx) * cy);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            scaled[static_cast<std::size_t>(y) * cx + x] =
                image.pixels[static_cast<std::size_t>(y * image.height / cy) * image.width + x * image.width / cx];
    image.pixels = std::move(scaled);
    image.width = cx;
    image.height = cy;
}

// Live images by handle (the handle is the object's address); shared ones also by resource.
std::mutex g_imageMutex;
auto* g_images = new std::unordered_map<const void*, LoadedImage*>();  // never freed
auto* g_sharedImages = new std::map<std::tuple<std::string, UINT, int, int>, LoadedImage*>();

HANDLE Register(LoadedImage image) {
    auto* held = new LoadedImage(std::move(image));
    std::lock_guard<std::mutex> lock(g_imageMutex);
    g_images->emplace(held, held);
    return held;
}

BOOL FreeImage(HANDLE handle, UINT kindWanted, bool anyIcon) {
    std::lock_guard<std::mutex> lock(g_imageMutex);
    auto it = g_images->find(handle);
    if (it == g_images->end()) return FALSE;
    const UINT kind = it->second->kind;
    const bool fits = kind == kindWanted || (anyIcon && (kind == IMAGE_ICON || kind == IMAGE_CURSOR));
    if (!fits || it->second->inContext) return FALSE;
    if (it->second->shared) return TRUE;  // lives as long as the process
    delete it->second;
    g_images->erase(it);
    return TRUE;
}

}  // namespace

bool DecodeBitmapFile(std::string_view bytes, LoadedImage& out, std::string& why) {
    if (bytes.size() < 14 || bytes.substr(0, 2) != "BM") return why = "not a bitmap file", false;
    const std::uint32_t pixelsAt = ReadU32(bytes, 10);
    if (pixelsAt < 14 || pixelsAt > bytes.size()) return why = "the pixel offset lies outside the file", false;
    out.kind = IMAGE_BITMAP;
    return DecodeDib(bytes.substr(14), pixelsAt - 14, false, out, why);
}

bool DecodeIconFile(std::string_view bytes, int cx, int cy, LoadedImage& out, std::string& why) {
    if (cx <= 0) cx = kDefaultIconSide;
    if (cy <= 0) cy = kDefaultIconSide;
    if (bytes.substr(0, 8) == kPngSignature) {  // an icon of one frame
        if (cx > kMaxImageSide || cy > kMaxImageSide) return why = "the size asked is out of range", false;
        if (!DecodePngFrame(bytes, out, why)) return false;
        out.kind = IMAGE_ICON;
        ScaleTo(out, cx, cy);
        return true;
    }
    if (bytes.size() < 6 || ReadU16(bytes, 0) != 0 || (ReadU16(bytes, 2) != 1 && ReadU16(bytes, 2) != 2))
        return why = "not an icon file", false;
    const std::uint32_t count = ReadU16(bytes, 4);
    if (count == 0) return why = "the icon file has no frames", false;
    if (6 + std::size_t{count} * 16 > bytes.size()) return why = "the icon directory is cut short", false;
    if (cx > kMaxImageSide || cy > kMaxImageSide) return why = "the size asked is out of range", false;
    // The frame of the size asked with most colours; else the nearest size.
    std::size_t best = 0;
    long bestScore = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + i * 16;
        const int w = static_cast<std::uint8_t>(bytes[at]) ? static_cast<std::uint8_t>(bytes[at]) : 256;
        const int h = static_cast<std::uint8_t>(bytes[at + 1]) ? static_cast<std::uint8_t>(bytes[at + 1]) : 256;
        const long distance = std::labs(static_cast<long>(w) - cx) + std::labs(static_cast<long>(h) - cy);
        const long score = (100000 - distance) * 64 + std::min<long>(ReadU16(bytes, at + 6), 63);
        if (score > bestScore) bestScore = score, best = at;
    }
    const std::uint32_t size = ReadU32(bytes, best + 8);
    const std::uint32_t offset = ReadU32(bytes, best + 12);
    if (offset > bytes.size() || size > bytes.size() - offset) return why = "an icon frame lies outside the file", false;
    const std::string_view frame = bytes.substr(offset, size);
    const bool decoded = frame.substr(0, 8) == kPngSignature ? DecodePngFrame(frame, out, why)
                                                              : DecodeDib(frame, 0, true, out, why);
    if (!decoded) return false;
    out.kind = ReadU16(bytes, 2) == 2 ? IMAGE_CURSOR : IMAGE_ICON;
    ScaleTo(out, cx, cy);
    return true;
}

bool GetLoadedImage(HANDLE image, LoadedImage& out) {
    std::lock_guard<std::mutex> lock(g_imageMutex);
    auto it = g_images->find(image);
    if (it == g_images->end()) return false;
    out = *it->second;
    if (out.inContext)
        for (auto& p : out.pixels) p = win::Unpremultiplied(p);
    out.inContext = false;
    return true;
}

}  // namespace orv

HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    using namespace orv;
    if ((flags & LR_LOADFROMFILE) || type > IMAGE_CURSOR || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LPCWSTR resourceType = type == IMAGE_BITMAP ? RT_BITMAP : type == IMAGE_ICON ? RT_GROUP_ICON : RT_GROUP_CURSOR;
    HRSRC resource = FindResourceW(module, name, resourceType);
    if (!resource) return nullptr;  // said by FindResourceW
    if (type == IMAGE_BITMAP) {
        cx = cy = 0;  // as stored
    } else {
        if (cx <= 0) cx = kDefaultIconSide;
        if (cy <= 0) cy = kDefaultIconSide;
    }
    const std::filesystem::path file = BinaryResourceFile(module, name, resourceType);
    const auto key = std::make_tuple(file.string(), type, cx, cy);
    if (flags & LR_SHARED) {
        std::lock_guard<std::mutex> lock(g_imageMutex);
        if (auto it = g_sharedImages->find(key); it != g_sharedImages->end()) return it->second;
    }
    const std::string_view bytes(static_cast<const char*>(LockResource(LoadResource(module, resource))),
                                 SizeofResource(module, resource));
    LoadedImage image;
    std::string why;
    const bool decoded = type == IMAGE_BITMAP ? DecodeBitmapFile(bytes, image, why) : DecodeIconFile(bytes, cx, cy, image, why);
    if (!decoded) {
        ReportResourceFault(type == IMAGE_BITMAP ? "bitmap resource" : "icon resource", file, "malformed (" + why + ")");
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    image.kind = type;
    image.shared = (flags & LR_SHARED) != 0;
    HANDLE handle = Register(std::move(image));
    if (flags & LR_SHARED) {
        std::lock_guard<std::mutex> lock(g_imageMutex);
        auto [it, added] = g_sharedImages->emplace(key, static_cast<LoadedImage*>(handle));
        if (!added) {  // another thread loaded it meanwhile: keep one
            g_images->erase(handle);
            delete static_cast<LoadedImage*>(handle);
            return it->second;
        }
    }
    return handle;
}

HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
    return LoadImageW(module, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
}

HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) { return LoadImageW(module, name, IMAGE_BITMAP, 0, 0, 0); }

BOOL DestroyIcon(HICON icon) { return orv::FreeImage(icon, IMAGE_ICON, true); }
BOOL DestroyCursor(HCURSOR cursor) { return orv::FreeImage(cursor, IMAGE_CURSOR, true); }
BOOL orv::DeleteBitmapImage(HANDLE image) { return orv::FreeImage(image, IMAGE_BITMAP, false); }

// ---- bitmaps decoded elsewhere (win/pngimage.h), icons made of images ---------------------------------------------
HBITMAP orv::NewBitmapHandle(LoadedImage image) {
    image.kind = IMAGE_BITMAP;
    image.shared = false;
    return Register(std::move(image));
}
HICON orv::NewIconHandle(LoadedImage image) {
    image.kind = IMAGE_ICON;
    image.shared = false;
    image.inContext = false;
    return Register(std::move(image));
}

// ---- bitmaps in memory contexts --------------------------------------------------------------
namespace orv {
namespace {
LoadedImage* g_defaultBitmap = nullptr;  // never freed
}  // namespace

HBITMAP win::DefaultContextBitmap() {
    static std::once_flag once;
    std::call_once(once, [] {
        LoadedImage black;
        black.width = black.height = 1;
        black.bitsPerPixel = 1;
        black.shared = true;
        black.pixels.assign(1, 0xFF000000u);
        g_defaultBitmap = static_cast<LoadedImage*>(Register(std::move(black)));
    });
    return g_defaultBitmap;
}

std::uint32_t* win::TakeBitmapPixels(HBITMAP bitmap, bool select, int& width, int& height) {
    std::lock_guard<std::mutex> lock(g_imageMutex);
    auto it = g_images->find(bitmap);
    if (it == g_images->end() || it->second->kind != IMAGE_BITMAP) return nullptr;
    LoadedImage& image = *it->second;
    const bool shared = &image == g_defaultBitmap;  // opaque black: the same either way
    if (select) {
        if (image.inContext && !shared) return nullptr;
        if (!shared)
            for (auto& p : image.pixels) p = Premultiplied(p);
        image.inContext = !shared;
    } else if (image.inContext) {
        for (auto& p : image.pixels) p = Unpremultiplied(p);
        image.inContext = false;
    }
    width = image.width;
    height = image.height;
    return image.pixels.data();
}
}  // namespace orv

// ---- bitmaps made, icons taken apart and drawn ----------------------------------------------
namespace {

bool SideInRange(int side) { return side >= 1 && side <= orv::kMaxImageSide; }

HBITMAP InvalidBitmapRequest() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// A live image of one of the kinds wanted, copied; false (ERROR_INVALID_HANDLE) otherwise.
bool ImageOfKind(HANDLE handle, bool icon, orv::LoadedImage& out) {
    if (orv::GetLoadedImage(handle, out) &&
        (icon ? (out.kind == IMAGE_ICON || out.kind == IMAGE_CURSOR) : out.kind == IMAGE_BITMAP))
        return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (!SideInRange(width) || !SideInRange(height) || planes != 1 ||
        (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32))
        return InvalidBitmapRequest();
    orv::LoadedImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = static_cast<int>(bitsPerPixel);
    image.pixels.assign(static_cast<std::size_t>(width) * height, 0xFF000000u);
    if (bits) {
        const auto* data = static_cast<const unsigned char*>(bits);
        const std::size_t stride = (static_cast<std::size_t>(width) * bitsPerPixel + 15) / 16 * 2;
        bool anyAlpha = false;
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = data + stride * static_cast<std::size_t>(y);
            for (int x = 0; x < width; ++x) {
                std::uint32_t& p = image.pixels[static_cast<std::size_t>(y) * width + x];
                if (bitsPerPixel == 1) {
                    p = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
                } else {
                    const unsigned char* q = row + static_cast<std::size_t>(x) * (bitsPerPixel / 8);
                    const std::uint32_t alpha = bitsPerPixel == 32 ? q[3] : 0xFFu;
                    anyAlpha = anyAlpha || (bitsPerPixel == 32 && alpha != 0);
                    p = alpha << 24 | std::uint32_t{q[2]} << 16 | std::uint32_t{q[1]} << 8 | q[0];
                }
            }
        }
        if (bitsPerPixel == 32 && !anyAlpha)
            for (auto& p : image.pixels) p |= 0xFF000000u;  // no alpha at all: opaque
    }
    return orv::NewBitmapHandle(std::move(image));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    if (!hdc || GetDeviceCaps(hdc, LOGPIXELSX) == 0) {  // an unknown context
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return CreateBitmap(width, height, 1, 32, nullptr);
}

BOOL GetIconInfo(HICON icon, PICONINFO info) {
    orv::LoadedImage image;
    if (!info || !ImageOfKind(icon, true, image)) return FALSE;
    orv::LoadedImage colour = image, mask = image;
    colour.bitsPerPixel = 32;
    mask.bitsPerPixel = 1;
    for (auto& p : mask.pixels) p = (p >> 24) == 0 ? 0xFFFFFFFFu : 0xFF000000u;
    info->fIcon = image.kind == IMAGE_ICON;
    info->xHotspot = static_cast<DWORD>(image.width / 2);
    info->yHotspot = static_cast<DWORD>(image.height / 2);
    info->hbmColor = orv::NewBitmapHandle(std::move(colour));
    info->hbmMask = orv::NewBitmapHandle(std::move(mask));
    return TRUE;
}

HICON CreateIconIndirect(PICONINFO info) {
    orv::LoadedImage colour, mask;
    if (!info || !ImageOfKind(info->hbmColor, false, colour)) return nullptr;
    const bool masked = info->hbmMask != nullptr;
    if (masked && !ImageOfKind(info->hbmMask, false, mask)) return nullptr;
    if (masked && (mask.width != colour.width || mask.height != colour.height)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    for (std::size_t i = 0; i < colour.pixels.size(); ++i)
        if (masked && (mask.pixels[i] & 0x00FFFFFFu) == 0x00FFFFFFu) colour.pixels[i] = 0;
    colour.bitsPerPixel = 32;
    HICON made = orv::NewIconHandle(std::move(colour));
    if (!info->fIcon) {
        std::lock_guard<std::mutex> lock(orv::g_imageMutex);
        static_cast<orv::LoadedImage*>(made)->kind = IMAGE_CURSOR;
    }
    return made;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH brush, UINT flags) {
    orv::LoadedImage image;
    if (!ImageOfKind(icon, true, image)) return FALSE;
    if (!(flags & DI_NORMAL) || cx < 0 || cy < 0 || cx > orv::kMaxImageSide || cy > orv::kMaxImageSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? orv::kDefaultIconSide : image.width;
    if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? orv::kDefaultIconSide : image.height;
    orv::ScaleTo(image, cx, cy);
    if (brush) {
        RECT r{x, y, x + cx, y + cy};
        if (!FillRect(hdc, &r, brush)) return FALSE;
    }
    if ((flags & DI_NORMAL) == DI_IMAGE) {
        for (auto& p : image.pixels) p |= 0xFF000000u;
    } else if ((flags & DI_NORMAL) == DI_MASK) {
        for (auto& p : image.pixels) p = (p >> 24) ? 0xFF000000u : 0u;
    }
    return orv::win::DrawPixels(hdc, x, y, cx, cy, image.pixels.data());
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
