// Image lists: sets of images of one size, kept as pixels, drawn on device contexts
// (win/gdi.h) by the controls that show them and by drawing code.
//
// Contract:
// - ImageList_Create(cx, cy, flags, initial, grow): an empty list of cx x cy images (sides 1 to
//   kMaxImageSide, initial and grow not negative; else null and ERROR_INVALID_PARAMETER). The
//   list grows as images are added, whatever the counts. ILC_MASK keeps a mask with each image
//   (its transparent pixels); ILC_COLOR32 keeps the alpha of 32-bit images with alpha too.
//   Without either an image is opaque. The colour depth asked is otherwise not kept: pixels are
//   held at 32 bits. ImageList_Destroy frees the list (FALSE for a handle that is no list).
// - Adding: ImageList_Add(list, bitmap, mask) cuts the bitmap into images of the list's width
//   from the left (a bitmap narrower than one image: -1), a mask bitmap's white pixels being
//   transparent; ImageList_AddMasked(list, bitmap, colour) makes the pixels of that colour
//   transparent (the bitmap is left as it is). Masked pixels are kept black (what ILD_IMAGE
//   shows); a list without ILC_MASK keeps them as they are, opaque; ImageList_ReplaceIcon(list, -1, icon) (and
//   ImageList_AddIcon) adds an icon scaled to the list's size, with its transparency;
//   ImageList_ReplaceIcon(list, i, icon) and ImageList_Replace(list, i, bitmap, mask) replace
//   image i. They answer the index of the first image added (or i), -1 on failure: an unknown
//   list, bitmap or icon, or an index out of range.
// - ImageList_Remove(list, i) removes image i, -1 all; ImageList_SetIconSize removes all
//   images and sets the size. Overlays name images by index: removing images leaves them so.
// - ImageList_SetOverlayImage(list, image, overlay): overlay 1..15 (INDEXTOOVERLAYMASK) is
//   image `image` (an index of the list; -1 clears it).
// - ImageList_DrawEx(list, i, hdc, x, y, dx, dy, bk, fg, style) draws image i at (x, y); dx or
//   dy above 0 draw only that much of the image from its top-left corner. The background: bk,
//   or the list's (ImageList_SetBkColor, at first CLR_NONE) for CLR_DEFAULT; CLR_NONE or
//   ILD_TRANSPARENT draw the image's transparent pixels not at all, another colour fills them.
//   ILD_BLEND50 (ILD_SELECTED) mixes the opaque pixels half and half with fg, ILD_BLEND25
//   (ILD_FOCUS) a quarter; fg CLR_DEFAULT is COLOR_HIGHLIGHT, CLR_NONE mixes nothing. An
//   overlay in the style (INDEXTOOVERLAYMASK(n)) draws that overlay's image over the image,
//   transparently, before the mixing. ILD_MASK draws the mask alone (black where the image is
//   opaque, white elsewhere), ILD_IMAGE the colours alone (opaque). ImageList_Draw(list, i,
//   hdc, x, y, style) is DrawEx with the whole image and bk and fg CLR_DEFAULT. FALSE for an
//   unknown list or context or an index out of range; on a measuring context nothing is drawn.
// - ImageList_GetIcon(list, i, flags) (and ImageList_ExtractIcon) answer a new icon of image i
//   with its transparency (DestroyIcon frees it); null for an unknown list or index.
// - Handles that are no list make every call fail (0, -1, FALSE, null or CLR_NONE) without a
//   crash. Thread-safe.
#pragma once

#include "base/wintypes.h"
#include "win/gdi.h"
#include "win/image.h"

struct HIMAGELIST__;
typedef HIMAGELIST__* HIMAGELIST;

#define ILC_MASK 0x00000001u
#define ILC_COLOR 0x00000000u
#define ILC_COLORDDB 0x000000FEu
#define ILC_COLOR4 0x00000004u
#define ILC_COLOR8 0x00000008u
#define ILC_COLOR16 0x00000010u
#define ILC_COLOR24 0x00000018u
#define ILC_COLOR32 0x00000020u

#define ILD_NORMAL 0x00000000u
#define ILD_TRANSPARENT 0x00000001u
#define ILD_BLEND25 0x00000002u
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND50 0x00000004u
#define ILD_SELECTED ILD_BLEND50
#define ILD_BLEND ILD_BLEND50
#define ILD_MASK 0x00000010u
#define ILD_IMAGE 0x00000020u
#define ILD_OVERLAYMASK 0x00000F00u
#ifndef INDEXTOOVERLAYMASK
#define INDEXTOOVERLAYMASK(i) ((i) << 8)
#endif
#define CLR_HILIGHT CLR_DEFAULT

ORV_PLATFORM_API HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
ORV_PLATFORM_API BOOL ImageList_Destroy(HIMAGELIST list);
ORV_PLATFORM_API int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
ORV_PLATFORM_API int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
ORV_PLATFORM_API int ImageList_ReplaceIcon(HIMAGELIST list, int i, HICON icon);
ORV_PLATFORM_API BOOL ImageList_Replace(HIMAGELIST list, int i, HBITMAP image, HBITMAP mask);
ORV_PLATFORM_API BOOL ImageList_Remove(HIMAGELIST list, int i);
ORV_PLATFORM_API int ImageList_GetImageCount(HIMAGELIST list);
ORV_PLATFORM_API BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
ORV_PLATFORM_API BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy);
ORV_PLATFORM_API COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
ORV_PLATFORM_API COLORREF ImageList_GetBkColor(HIMAGELIST list);
ORV_PLATFORM_API BOOL ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay);
ORV_PLATFORM_API BOOL ImageList_Draw(HIMAGELIST list, int i, HDC hdc, int x, int y, UINT style);
ORV_PLATFORM_API BOOL ImageList_DrawEx(HIMAGELIST list, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk,
                                       COLORREF fg, UINT style);
ORV_PLATFORM_API HICON ImageList_GetIcon(HIMAGELIST list, int i, UINT flags);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
inline BOOL ImageList_RemoveAll(HIMAGELIST list) { return ImageList_Remove(list, -1); }
inline HICON ImageList_ExtractIcon(HINSTANCE, HIMAGELIST list, int i) { return ImageList_GetIcon(list, i, ILD_NORMAL); }

namespace orv {
// The flags a live list was created with (0 for a handle that is no list).
ORV_PLATFORM_API UINT ImageListFlags(HIMAGELIST list);
}  // namespace orv
