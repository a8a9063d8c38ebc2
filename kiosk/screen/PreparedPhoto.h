#pragma once
// The employee's photo as the panel shows it on a screen of one height: scaled to its
// place in the photo square and cut to the square's pixels, with straight alpha, ready to
// be laid into the state's layer as it is. Made once when the employee is found, so no
// frame pays for scaling a photo of a few megapixels.
//
// The scaling samples the photo as GDI+'s bilinear filter does when it draws an image
// stretched (each target pixel's top-left corner mapped into the photo, the four pixels
// around it weighted by their alpha, the photo's outside transparent), so the panel looks
// the same as when GDI+ drew it; a photo that needs no scaling is copied pixel for pixel.
#include "framework/Win32.h"

#include <gdiplus.h>

#include "kiosk/screen/ScreenLayout.h"

#include <cstdint>
#include <vector>

namespace screen {

class PreparedPhoto {
public:
    PreparedPhoto() = default;

    // From straight-alpha ARGB pixels, top row first, `stride` pixels a row.
    static PreparedPhoto FromPixels(const std::uint32_t* pixels, int width, int height, int stride, float screenHeight);
    // From a 32-bit ARGB bitmap (any format GDI+ can read as ARGB); empty when it cannot be read.
    static PreparedPhoto FromBitmap(Gdiplus::Bitmap& photo, float screenHeight);
    // One made before and kept (CPanelPhotoCache): its block and pixels as they were; empty
    // when they do not make a block of the square of that screen height.
    static PreparedPhoto FromKept(int x, int y, int width, int height, float screenHeight,
                                  std::vector<std::uint32_t> pixels);

    bool Empty() const { return pixels_.empty(); }
    // The block of screen pixels the square touches, and its pixels (0 outside the photo
    // or the square), top row first.
    int X() const { return x_; }
    int Y() const { return y_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
    // The screen height it was made for.
    float ScreenHeight() const { return screenHeight_; }

private:
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    float screenHeight_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// The photo (straight-alpha ARGB, `stride` pixels a row) drawn stretched to `at` as above,
// into `out` (outWidth x outHeight, top row first) whose top-left pixel is screen pixel
// (outX, outY); only the pixels whose centres lie inside `clip` are drawn, the others are 0.
void ScalePhoto(const std::uint32_t* photo, int width, int height, int stride, const RectI& at, const RectF& clip,
                std::uint32_t* out, int outX, int outY, int outWidth, int outHeight);

}  // namespace screen
