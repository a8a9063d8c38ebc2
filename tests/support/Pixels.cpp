#include "tests/support/Pixels.h"

namespace testing_support {

std::vector<std::uint32_t> PixelsOf(Gdiplus::Bitmap& picture, Gdiplus::PixelFormat format) {
    const int w = static_cast<int>(picture.GetWidth()), h = static_cast<int>(picture.GetHeight());
    std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * h);
    Gdiplus::BitmapData data{};
    data.Width = w;
    data.Height = h;
    data.Stride = w * 4;
    data.PixelFormat = format;
    data.Scan0 = pixels.data();
    Gdiplus::Rect all(0, 0, w, h);
    // A picture GDI+ cannot read stays all zeros: transparent black, which no check takes
    // for a drawn picture.
    if (picture.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, format, &data) ==
        Gdiplus::Ok)
        picture.UnlockBits(&data);
    return pixels;
}

}  // namespace testing_support
