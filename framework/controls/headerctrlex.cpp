#include "framework/controls/headerctrlex.h"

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
