// Helper program of the clipboard tests: "set <text>" puts the text on the clipboard of its
// home (exit 0); "expect <text>" exits 0 when the clipboard holds that text, 1 when it holds
// another, 2 when it holds none. "setbitmap <n>" and "expectbitmap <n>" do the same with a
// bitmap of n x 1 pixels, each 0xFF000000 + n.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/textconv.h"
#include "win/clipboard.h"
#include "win/pngimage.h"

int main(int argc, char** argv) {
    if (argc != 3) return 3;
    if (std::strncmp(argv[1], "setbitmap", 9) == 0 || std::strncmp(argv[1], "expectbitmap", 12) == 0) {
        const int n = std::atoi(argv[2]);
        if (argv[1][0] == 's') {
            orv::LoadedImage image;
            image.width = n;
            image.height = 1;
            image.bitsPerPixel = 24;
            image.pixels.assign(static_cast<size_t>(n), 0xFF000000u + static_cast<unsigned>(n));
            if (!OpenClipboard(nullptr)) return 4;
            EmptyClipboard();
            const bool set = SetClipboardData(CF_BITMAP, orv::NewBitmapHandle(image)) != nullptr;
            CloseClipboard();
            return set ? 0 : 4;
        }
        if (!OpenClipboard(nullptr)) return 4;
        orv::LoadedImage got;
        HANDLE bitmap = GetClipboardData(CF_BITMAP);
        const bool have = bitmap && orv::GetLoadedImage(bitmap, got);
        CloseClipboard();
        if (!have) return 2;
        return got.width == n && got.height == 1 && got.pixels[0] == 0xFF000000u + static_cast<unsigned>(n) ? 0 : 1;
    }
    std::wstring text = orv::Utf8ToWide(argv[2]);
    if (std::strcmp(argv[1], "set") == 0) return orv::SetClipboardText(nullptr, text) ? 0 : 4;
    std::wstring got;
    if (!orv::GetClipboardText(nullptr, got)) return 2;
    return got == text ? 0 : 1;
}
