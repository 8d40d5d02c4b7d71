// The clipboard: one per Orvantis home, shared by every process of that home (test homes
// never meet), as the registry is.
//
// Contract:
// - OpenClipboard(hWnd) opens it for the calling thread; FALSE (ERROR_ACCESS_DENIED) while
//   another thread or process has it open. CloseClipboard closes it (FALSE with
//   ERROR_CLIPBOARD_NOT_OPEN when the thread has not opened it). A process that ends with
//   the clipboard open releases it.
// - EmptyClipboard (open only) removes every format.
// - SetClipboardData(format, hMem) (open only) stores the bytes of the global memory block
//   under the format, replacing what the format held; the block then belongs to the
//   clipboard (the caller must not free it) and lives until CloseClipboard. A null block is
//   refused (delayed rendering is not supported). It answers the block, null on failure.
// - GetClipboardData(format) (open only) answers a global memory block with the format's
//   bytes, owned by the clipboard until CloseClipboard; null when the format is absent.
// - IsClipboardFormatAvailable and CountClipboardFormats work without opening it.
// - Text is CF_UNICODETEXT: wide characters (WCHAR) ending with a zero character.
// The formats live in the file "<home>/clipboard" (mode 0600); a damaged file reads as an
// empty clipboard.
// - Bitmaps are CF_BITMAP: SetClipboardData(CF_BITMAP, hBitmap) takes a bitmap handle
//   (win/image.h) instead of a memory block; its size and pixels are stored as bytes
//   (SerializeClipboardBitmap), so another process of the home reads them, and the bitmap
//   then belongs to the clipboard (deleted at CloseClipboard). GetClipboardData(CF_BITMAP)
//   answers a bitmap handle made from the stored bytes, owned by the clipboard until
//   CloseClipboard; null when the bytes are not a bitmap.
#pragma once

#include <map>
#include <string>

#include "base/wintypes.h"
#include "process/globalmem.h"
#include "win/image.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_UNICODETEXT 13

#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#endif

ORV_PLATFORM_API BOOL OpenClipboard(HWND hWndNewOwner);
ORV_PLATFORM_API BOOL CloseClipboard();
ORV_PLATFORM_API BOOL EmptyClipboard();
ORV_PLATFORM_API HANDLE SetClipboardData(UINT format, HANDLE hMem);
ORV_PLATFORM_API HANDLE GetClipboardData(UINT format);
ORV_PLATFORM_API BOOL IsClipboardFormatAvailable(UINT format);
ORV_PLATFORM_API int CountClipboardFormats();
ORV_PLATFORM_API HWND GetOpenClipboardWindow();

namespace orv {
// Reads the bytes of a clipboard file into format -> bytes; false (and `formats` empty)
// when the bytes are not a well-formed clipboard file.
ORV_PLATFORM_API bool ParseClipboardFile(const std::string& bytes, std::map<UINT, std::string>& formats);
// The bytes of a clipboard file holding `formats`.
ORV_PLATFORM_API std::string SerializeClipboardFile(const std::map<UINT, std::string>& formats);
// Text on the clipboard: puts `text` there as the only format (open, empty, set, close);
// reads CF_UNICODETEXT. False when the clipboard cannot be opened (or holds no text).
ORV_PLATFORM_API bool SetClipboardText(HWND owner, const std::wstring& text);
ORV_PLATFORM_API bool GetClipboardText(HWND owner, std::wstring& text);
// The stored bytes of a CF_BITMAP: "OCBM", width, height, bits a pixel (each 4 bytes, little
// endian), then width x height pixels 0xAARRGGBB from the top row. Parse answers false (and
// leaves `image` empty) for bytes that are not that, or a side of 0 or above kMaxImageSide.
ORV_PLATFORM_API std::string SerializeClipboardBitmap(const LoadedImage& image);
ORV_PLATFORM_API bool ParseClipboardBitmap(const std::string& bytes, LoadedImage& image);
}  // namespace orv
