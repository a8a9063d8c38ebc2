#include "tests/kiosk/screen/ScreenTestSupport.h"

#include "framework/GdiplusSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace screen_testing {

namespace {

class GdiplusEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(session_.Startup(false)); }
    void TearDown() override { session_.Shutdown(); }

private:
    fw::GdiplusSession session_;
};

// Registered before main runs, for every test exe that links this file.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

bool EncoderOf(const wchar_t* mimeType, CLSID& clsid) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i)
        if (std::wstring(codecs[i].MimeType) == mimeType) {
            clsid = codecs[i].Clsid;
            return true;
        }
    return false;
}

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> SolidPicture(int width, int height, std::uint32_t argb) {
    auto picture = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    Gdiplus::Graphics g(picture.get());
    g.Clear(Gdiplus::Color(argb));
    return picture;
}

std::unique_ptr<Gdiplus::Bitmap> RampPicture(int width, int height, std::uint32_t seed) {
    auto picture = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, width, height);
    picture->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppPARGB, &data);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t r = (x * 255 / std::max(1, width - 1) + seed) & 0xFF;
            const std::uint32_t g = (y * 255 / std::max(1, height - 1) + seed * 3) & 0xFF;
            const std::uint32_t b = ((x + y) / 7 + seed * 7) & 0xFF;
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    picture->UnlockBits(&data);
    return picture;
}

bool SavePicture(Gdiplus::Bitmap& picture, const std::wstring& path, const wchar_t* mimeType) {
    CLSID clsid{};
    if (!EncoderOf(mimeType, clsid)) return false;
    return picture.Save(path.c_str(), &clsid, nullptr) == Gdiplus::Ok;
}

bool SavePixels(const std::uint32_t* pixels, int width, int height, const std::wstring& path) {
    std::vector<std::uint32_t> copy(pixels, pixels + static_cast<size_t>(width) * height);
    Gdiplus::Bitmap picture(width, height, width * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(copy.data()));
    return SavePicture(picture, path, L"image/png");
}

int ChannelDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
    return worst;
}

Rgb RgbOf(std::uint32_t argb) {
    return {double(Channel(argb, 16)), double(Channel(argb, 8)), double(Channel(argb, 0))};
}

Rgb Over(std::uint32_t srcArgb, Rgb dst) {
    const double a = Channel(srcArgb, 24) / 255.0;
    const Rgb s = RgbOf(srcArgb);
    return {s.r * a + dst.r * (1 - a), s.g * a + dst.g * (1 - a), s.b * a + dst.b * (1 - a)};
}

bool Near(std::uint32_t pixel, Rgb expected, double tolerance) {
    return std::fabs(Channel(pixel, 16) - expected.r) <= tolerance &&
           std::fabs(Channel(pixel, 8) - expected.g) <= tolerance &&
           std::fabs(Channel(pixel, 0) - expected.b) <= tolerance && Channel(pixel, 24) == 255;
}

}  // namespace screen_testing
