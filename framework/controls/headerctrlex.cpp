#include "framework/controls/headerctrlex.h"

#include "afx/imagelist.h"
#include "afx/winapp.h"

IMPLEMENT_DYNAMIC(CHeaderCtrlEx, CHeaderCtrl)

namespace {

constexpr int kImageOnRight = HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT;

}  // namespace

BOOL CHeaderCtrlEx::SetItemImage(int item, int image) {
    if (!m_hWnd) return FALSE;
    HDITEM current{};
    current.mask = HDI_FORMAT | HDI_IMAGE;
    if (!GetItem(item, &current)) return FALSE;
    if ((current.fmt & kImageOnRight) == kImageOnRight && current.iImage == image) return TRUE;
    HDITEM wanted{};
    wanted.mask = HDI_FORMAT | HDI_IMAGE;
    wanted.fmt = current.fmt | kImageOnRight;
    wanted.iImage = image;
    return SetItem(item, &wanted);
}

BOOL CHeaderCtrlEx::ShowsImage(const CHeaderCtrl& header, int item, int* width) {
    if (width) *width = 0;
    if (!header.GetSafeHwnd()) return FALSE;
    const CImageList* images = header.GetImageList();
    if (!images || !images->GetSafeHandle()) return FALSE;
    HDITEM current{};
    current.mask = HDI_FORMAT | HDI_IMAGE;
    if (!header.GetItem(item, &current)) return FALSE;
    if (!(current.fmt & HDF_IMAGE) || current.iImage < 0 || current.iImage >= images->GetImageCount()) return FALSE;
    int cx = 0, cy = 0;
    if (!images->GetImageSize(&cx, &cy) || cx <= 0) return FALSE;
    if (width) *width = cx;
    return TRUE;
}

CImageList* CHeaderCtrlEx::SortImages() {
    // One list for every header of the module, kept for its life.
    static CImageList* images = [] {
        auto* list = new CImageList;
        if (!list->Create(8, 8, ILC_COLOR32 | ILC_MASK, 4, 0)) return list;
        for (UINT id = kAscendingIcon; id <= kNotSortableIcon; ++id) {
            auto icon = static_cast<HICON>(
                ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, 8, 8, LR_SHARED));
            if (!icon) break;
            list->Add(icon);
        }
        return list;
    }();
    return images->GetSafeHandle() && images->GetImageCount() >= 4 ? images : nullptr;
}
