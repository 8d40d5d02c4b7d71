// CHeaderCtrlEx: the framework's header control, which shows an image (the sort arrow) to the
// right of an item's text.
//
// - SetItemImage(item, image): reads the item's format and image; adds HDF_STRING, HDF_IMAGE
//   and HDF_BITMAP_ON_RIGHT to the format and sets the image (an index of the header's image
//   list). Nothing is sent when the format and the image are already so. FALSE when the item
//   cannot be read or the header refuses the change.
// - ShowsImage(header, item, width): whether the item shows an image of the header's image
//   list (HDF_IMAGE with an index of that list) and that image's width.
// - SortImages(): one image list of the module, made on first use from the 8 x 8 icons 30800
//   (ascending), 30801 (descending), 30802 (not sorted) and 30803 (cannot be sorted), kept
//   for the module's life; null unless it holds all four.
#pragma once

#include "afx/listctrl.h"

class CHeaderCtrlEx : public CHeaderCtrl {
    DECLARE_DYNAMIC(CHeaderCtrlEx)

public:
    CHeaderCtrlEx() = default;

    BOOL SetItemImage(int item, int image);

    static BOOL ShowsImage(const CHeaderCtrl& header, int item, int* width);

    enum : UINT { kAscendingIcon = 30800, kDescendingIcon = 30801, kUnsortedIcon = 30802, kNotSortableIcon = 30803 };
    static CImageList* SortImages();
};
