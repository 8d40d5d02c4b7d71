// Mouse cursors, headless: nothing is shown, but each thread has a current cursor that
// SetCursor changes and GetCursor answers, so a test sees whether the wait cursor is up.
//
// - LoadCursorW(null, IDC_...) answers the system cursor of that id: one handle per id for the
//   life of the process (orv::SystemCursorId tells its id); an unknown id answers null with
//   ERROR_RESOURCE_NAME_NOT_FOUND. LoadCursorW(module, name) loads the module's cursor
//   resource as LoadImageW(module, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED)
//   does (win/image.h).
// - SetCursor(cursor) makes it the calling thread's cursor (null: none) and answers the one
//   before; GetCursor answers the current one. A thread starts with the arrow.
#pragma once

#include "base/wintypes.h"
#include "win/image.h"

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)

ORV_PLATFORM_API HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name);
inline HCURSOR LoadCursor(HINSTANCE module, LPCWSTR name) { return LoadCursorW(module, name); }
ORV_PLATFORM_API HCURSOR SetCursor(HCURSOR cursor);
ORV_PLATFORM_API HCURSOR GetCursor();

namespace orv {
// The IDC_ id of a system cursor handle (32512 for the arrow...), 0 for any other handle.
ORV_PLATFORM_API WORD SystemCursorId(HCURSOR cursor);
}  // namespace orv
