// CImageList: an image list of the window framework over the image lists of win/imagelist.h.
//
// - Create(cx, cy, flags, initial, grow) makes a list the object owns (FALSE when it already
//   holds one or the list cannot be made); Attach takes a list's handle, Detach gives it back;
//   DeleteImageList (and the destructor) destroys a list the object holds.
// - FromHandle answers the object a handle is held by (Create or Attach), else a wrapper of
//   the thread's that holds the handle without owning it (null for a null handle). Controls
//   hand image lists over by handle, and their wrappers answer CImageList objects so.
// - Add(bitmap, mask bitmap), Add(bitmap, mask colour), Add(icon), Replace(i, icon),
//   Remove, GetImageCount, SetOverlayImage, Draw, DrawEx, ExtractIcon, Set/GetBkColor answer
//   what the ImageList_ call answers (-1, 0, FALSE or null without a list). GetImageSize gives
//   the images' size, GetFlags the creation flags.
#pragma once

#include "afx/dc.h"
#include "base/wintypes.h"
#include "win/imagelist.h"

class ORV_PLATFORM_API CImageList {
public:
    CImageList() = default;
    virtual ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL Attach(HIMAGELIST list);
    HIMAGELIST Detach();
    BOOL DeleteImageList();
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }
    static CImageList* FromHandle(HIMAGELIST list);

    int Add(CBitmap* image, CBitmap* mask);
    int Add(CBitmap* image, COLORREF mask);
    int Add(HICON icon);
    int Replace(int index, HICON icon);
    BOOL Remove(int index);
    int GetImageCount() const;
    BOOL GetImageSize(int* cx, int* cy) const;
    UINT GetFlags() const;
    BOOL SetOverlayImage(int image, int overlay);
    BOOL Draw(CDC* dc, int image, POINT pt, UINT style);
    BOOL DrawEx(CDC* dc, int image, POINT pt, SIZE size, COLORREF bk, COLORREF fg, UINT style);
    HICON ExtractIcon(int image);
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;

    HIMAGELIST m_hImageList = nullptr;

private:
    bool m_owned = true;
    friend CImageList* TemporaryImageList(HIMAGELIST list);
};
