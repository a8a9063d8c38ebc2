#include "kiosk/screen/CBackground.h"

#include "kiosk/screen/ScreenLayout.h"

#include <atomic>

namespace screen {

std::unique_ptr<Gdiplus::Bitmap> LoadPicture(int width, int height, const std::wstring& path,
                                             std::optional<std::uint32_t> clearColour, bool cover) {
    Gdiplus::Bitmap image(path.c_str());
    if (image.GetLastStatus() != Gdiplus::Ok) return nullptr;
    const float iw = static_cast<float>(image.GetWidth());
    const float ih = static_cast<float>(image.GetHeight());
    if (iw <= 0 || ih <= 0) return nullptr;
    if (width == 0 || height == 0) {
        width = static_cast<int>(iw);
        height = static_cast<int>(ih);
    }
    auto picture = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
    if (picture->GetLastStatus() != Gdiplus::Ok) return nullptr;
    Gdiplus::Graphics g(picture.get());
    if (clearColour) g.Clear(Gdiplus::Color(*clearColour));
    g.SetPageUnit(Gdiplus::UnitPixel);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    const RectI at = PicturePlacement(static_cast<float>(width), static_cast<float>(height), iw, ih, cover);
    // A file may read as an image and still not draw (GDI+ decodes lazily): that is no
    // picture, and the screen shows its plain colour instead of a transparent one.
    if (g.DrawImage(&image, at.x, at.y, at.width, at.height) != Gdiplus::Ok) return nullptr;
    return picture;
}

namespace {
std::atomic<std::uint64_t> lastSerial{0};
}

CBackground::CBackground(std::unique_ptr<Gdiplus::Bitmap> picture)
    : picture_(std::move(picture)), serial_(++lastSerial) {}

const std::uint32_t* CBackground::OnScreen(int w, int h, bool stretched) const {
    for (const Scaled& s : scaled_)
        if (s.w == w && s.h == h && s.stretched == stretched) return s.pixels.data();
    if (w <= 0 || h <= 0) return nullptr;
    // Only a resize leaves a copy of another size behind; keep just the newest few.
    if (scaled_.size() >= 2) scaled_.erase(scaled_.begin());
    Scaled s{w, h, stretched, std::vector<std::uint32_t>(static_cast<size_t>(w) * h, 0)};
    // GDI+ draws straight into our pixels, exactly as the plain screen drawing would.
    Gdiplus::Bitmap target(w, h, w * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(s.pixels.data()));
    if (target.GetLastStatus() != Gdiplus::Ok) return nullptr;
    {
        Gdiplus::Graphics g(&target);
        g.SetPageUnit(Gdiplus::UnitPixel);
        if (stretched) g.DrawImage(picture_.get(), Gdiplus::Rect(0, 0, w, h));
        else g.DrawImage(picture_.get(), Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
        g.Flush(Gdiplus::FlushIntentionSync);
    }
    scaled_.push_back(std::move(s));
    return scaled_.back().pixels.data();
}

}  // namespace screen
