// IPictureDisp: a picture object (bitmap, icon, metafile) seen through automation only.
//
// The interface adds no members of its own to IDispatch: its properties are read and
// written through Invoke with the DISPIDs below (Handle, hPal, Type, Width, Height) and
// Render is a method. Width and Height are in HIMETRIC units (0.01 mm). The interface id is
// the documented value.
#pragma once

#include "com/automation.h"

typedef UINT OLE_HANDLE;
typedef LONG OLE_XSIZE_HIMETRIC;
typedef LONG OLE_YSIZE_HIMETRIC;

// Kinds of picture (the Type property).
#define PICTYPE_UNINITIALIZED (-1)
#define PICTYPE_NONE 0
#define PICTYPE_BITMAP 1
#define PICTYPE_METAFILE 2
#define PICTYPE_ICON 3
#define PICTYPE_ENHMETAFILE 4

// Members of the picture dispinterface.
#define DISPID_PICT_HANDLE 0
#define DISPID_PICT_HPAL 2
#define DISPID_PICT_TYPE 3
#define DISPID_PICT_WIDTH 4
#define DISPID_PICT_HEIGHT 5
#define DISPID_PICT_RENDER 6

struct IPictureDisp : IDispatch {
protected:
    ~IPictureDisp() = default;
};
ORV_DECLARE_IID(IPictureDisp, "7BF80981-BF32-101A-8BBB-00AA00300CAB");
typedef IPictureDisp* LPPICTUREDISP;

// ---- pictures made from a handle (com/olepicture.cpp) -----------------------------------------
// OleCreatePictureIndirect(desc, riid, own, out): a picture object of a bitmap (PICTYPE_BITMAP)
// or an icon (PICTYPE_ICON) for IPictureDisp, IDispatch or IUnknown. The picture answers
// Handle (VT_I8: the handle's value), hPal (0), Type (VT_I2), Width and Height (HIMETRIC at 96
// pixels an inch); Render is not supported. With `own` the picture deletes the bitmap (or
// destroys the icon) when it goes. E_INVALIDARG for a null or short description, another kind
// or a null handle; E_NOINTERFACE for another interface.
struct PICTDESC {
    UINT cbSizeofstruct;
    UINT picType;
    union {
        struct {
            void* hbitmap;
            void* hpal;
        } bmp;
        struct {
            void* hicon;
        } icon;
    };
};
typedef PICTDESC* LPPICTDESC;
ORV_PLATFORM_API HRESULT OleCreatePictureIndirect(LPPICTDESC desc, REFIID riid, BOOL own, LPVOID* out);
