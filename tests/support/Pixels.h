#pragma once
// Reading a GDI+ picture's pixels, for the tests that check what was drawn, scaled or
// grabbed.
#include "framework/Win32.h"

#include <gdiplus.h>

#include <cstdint>
#include <vector>

namespace testing_support {

// The picture's pixels as premultiplied 0xAARRGGBB, top row first (or straight ones with
// PixelFormat32bppARGB); all zeros when GDI+ cannot read them.
std::vector<std::uint32_t> PixelsOf(Gdiplus::Bitmap& picture, Gdiplus::PixelFormat format = PixelFormat32bppPARGB);

}  // namespace testing_support
