// CHeaderCtrlEx: the framework's header control, which shows an image (the sort arrow) to the
// right of an item's text.
//
// - SetItemImage(item, image): reads the item's format and image; adds HDF_STRING, HDF_IMAGE
//   and HDF_BITMAP_ON_RIGHT to the format and sets the image (an index of the header's image
//   list). Nothing is sent when the format and the image are already so. FALSE when the item
//   cannot be read or the header refuses the change.
// - ShowsImage(header, item, width): whether the item shows an image of the header's image
//   list (HDF_IMAGE with an index of that list) and that image's width.
#pragma once

#include "afx/listctrl.h"

class CHeaderCtrlEx : public CHeaderCtrl {
    DECLARE_DYNAMIC(CHeaderCtrlEx)

public:
    CHeaderCtrlEx() = default;

    BOOL SetItemImage(int item, int image);

    static BOOL ShowsImage(const CHeaderCtrl& header, int item, int* width);
};
