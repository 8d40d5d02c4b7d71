// CImageList: an image list of the window framework, headless.
//
// Nothing is drawn on this platform, so an image list keeps what callers can observe: whether
// the list is created (GetSafeHandle is null until Create and again after DeleteImageList), the
// image size and flags it was created with, and the number of images. Add appends an image
// (an opaque handle of the caller's) and returns its index, or -1 when the list is not created.
#pragma once

#include <vector>

#include "base/wintypes.h"

struct HIMAGELIST__;
typedef HIMAGELIST__* HIMAGELIST;

class ORV_PLATFORM_API CImageList {
public:
    CImageList() = default;
    ~CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }

    int Add(void* image);
    BOOL Remove(int index);
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    BOOL GetImageSize(int* cx, int* cy) const;
    UINT GetFlags() const { return m_flags; }

    HIMAGELIST m_hImageList = nullptr;

private:
    int m_cx = 0;
    int m_cy = 0;
    UINT m_flags = 0;
    std::vector<void*> m_images;
};
