// CreateProductObject: makes an object of one of the product's COM components (or of a
// component it relies on) in the caller's apartment: CoCreateInstance of IUnknown for every
// context (CLSCTX_ALL), OleRun, then QueryInterface for the interface wanted. On success *ppv
// holds the caller's reference and S_OK is answered. Any failure (also an odd success code of
// a step) leaves *ppv null, shows "Please close Outlook and reinstall Orvantis. Error create
// COM object:" directly followed by the ProgID in the application's error box, and answers the
// failing step's HRESULT (E_FAIL for an odd success code).
#pragma once

#include "base/wintypes.h"
#include "com/unknwn.h"

HRESULT CreateProductObject(const CLSID& clsid, const IID& iid, LPCTSTR progId, void** ppv);

// The same steps without the error box: the caller reports a failure its own way. Answers
// S_OK with *ppv set, or the failing step's HRESULT (E_FAIL for an odd success code) with
// *ppv null.
HRESULT CreateRunningObject(const CLSID& clsid, const IID& iid, void** ppv);
