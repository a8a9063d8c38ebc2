#pragma once
// What the screen tests share: GDI+ for the whole test run, pictures made in memory,
// reading their pixels and writing them as PNG or JPEG files.
#include "framework/Win32.h"
#include "tests/support/Pixels.h"

#include <gdiplus.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace screen_testing {

// A picture of one opaque colour, 32-bit ARGB.
std::unique_ptr<Gdiplus::Bitmap> SolidPicture(int width, int height, std::uint32_t argb);
// A picture with a horizontal and a vertical colour ramp, so scaling errors show.
std::unique_ptr<Gdiplus::Bitmap> RampPicture(int width, int height, std::uint32_t seed);

using testing_support::PixelsOf;  // tests/support/Pixels.h

bool SavePicture(Gdiplus::Bitmap& picture, const std::wstring& path, const wchar_t* mimeType);
bool SavePixels(const std::uint32_t* pixels, int width, int height, const std::wstring& path);

inline int Channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }
// Largest difference of any channel between two premultiplied pixels.
int ChannelDistance(std::uint32_t a, std::uint32_t b);

// src over dst for straight-alpha ARGB colours, as exact floating-point values per channel.
struct Rgb {
    double r, g, b;
};
Rgb Over(std::uint32_t srcArgb, Rgb dst);
Rgb RgbOf(std::uint32_t argb);
// True when the pixel (opaque) is within tolerance of the colour on every channel.
bool Near(std::uint32_t pixel, Rgb expected, double tolerance);

}  // namespace screen_testing
