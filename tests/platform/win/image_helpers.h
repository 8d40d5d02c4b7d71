// Test helpers for images: a 32-bit bitmap drawn by a function of the pixel's place, and a
// colour as the 0xAARRGGBB word the decoded pictures hold.
#pragma once

#include <cstdint>
#include <vector>

#include "win/gdi.h"
#include "win/image.h"

namespace imagetest {

// A bitmap of `width` x `height` whose pixel (x, y) has the colour colourAt(x, y) (no alpha).
template <class F>
HBITMAP DrawnBitmap(int width, int height, F colourAt) {
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = colourAt(x, y);
            std::uint8_t* p = &bits[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            p[3] = 0;
        }
    return CreateBitmap(width, height, 1, 32, bits.data());
}

inline std::uint32_t Argb(COLORREF c) {
    return 0xFF000000u | std::uint32_t{GetRValue(c)} << 16 | std::uint32_t{GetGValue(c)} << 8 | GetBValue(c);
}

}  // namespace imagetest
