// The photo prepared for the panel against what GDI+ draws for the same photo in the same
// square (a clear ARGB picture of the screen's size, clipped to the square, the photo
// drawn stretched to its place): photo-like pictures of many sizes, saved as JPEG and
// loaded the way the lookup loads them.
#include "database/EmployeeLookup.h"
#include "kiosk/screen/PreparedPhoto.h"
#include "kiosk/screen/ScreenLayout.h"
#include "tests/kiosk/screen/ScreenTestSupport.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/PhotoLikePicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

using namespace screen;
using namespace screen_testing;

namespace {

// The square's block of what GDI+ draws on a clear screen-sized picture.
std::vector<std::uint32_t> DrawnByGdiplus(Gdiplus::Bitmap& photo, int screenWidth, int screenHeight,
                                          const PreparedPhoto& block) {
    const float H = static_cast<float>(screenHeight);
    const RectF square = PhotoSquare(H);
    const RectI at = PhotoPlacement(square.width, square.y, static_cast<float>(photo.GetWidth()),
                                    static_cast<float>(photo.GetHeight()));
    std::vector<std::uint32_t> screen(static_cast<size_t>(screenWidth) * screenHeight, 0);
    {
        Gdiplus::Bitmap whole(screenWidth, screenHeight, screenWidth * 4, PixelFormat32bppARGB,
                              reinterpret_cast<BYTE*>(screen.data()));
        Gdiplus::Graphics g(&whole);
        g.SetPageUnit(Gdiplus::UnitPixel);
        g.SetClip(Gdiplus::RectF(square.x, square.y, square.width, square.height));
        g.DrawImage(&photo, at.x, at.y, at.width, at.height);
        g.Flush(Gdiplus::FlushIntentionSync);
    }
    std::vector<std::uint32_t> cut;
    for (int y = block.Y(); y < block.Y() + block.Height(); ++y)
        for (int x = block.X(); x < block.X() + block.Width(); ++x)
            cut.push_back(screen[static_cast<size_t>(y) * screenWidth + x]);
    return cut;
}

// GDI+ under Wine maps each target pixel into the photo through an inverted matrix in
// single precision, and for some placements the first row or column lands a hair before
// the photo's edge and is left out. The prepared photo draws that row; only there, and
// only where GDI+ drew nothing, may the two differ.
bool LeftOutEdge(const PreparedPhoto& p, size_t i, const RectI& at, std::uint32_t gdiplus) {
    const int x = p.X() + static_cast<int>(i % p.Width()), y = p.Y() + static_cast<int>(i / p.Width());
    return gdiplus == 0 && (x == at.x || y == at.y);
}

int StraightDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
    return worst;
}

}  // namespace

TEST(PreparedPhoto, LooksAsGdiplusDrawsItForEverySizeAndShape) {
    struct Case {
        int width, height;
        int screenWidth, screenHeight;
        const char* what;
    };
    const Case cases[] = {
        {2592, 1944, 1920, 1080, "5 MP landscape: covers, cut left and right"},
        {1944, 2592, 1920, 1080, "5 MP portrait: covers, cut at top and bottom"},
        {2000, 2000, 1920, 1080, "4 MP square"},
        {640, 480, 1920, 1080, "VGA: covers, a small reduction"},
        {1000, 300, 1920, 1080, "wide and low: fitted, not enlarged in height"},
        {300, 1000, 1920, 1080, "narrow and tall: fitted"},
        {450, 420, 1920, 1080, "just larger than the square"},
        {300, 200, 1920, 1080, "smaller than the square: drawn unscaled"},
        {400, 400, 1920, 1080, "the square's size"},
        {1600, 1200, 1280, 1024, "another screen"},
        {1944, 2592, 1366, 768, "a small screen"},
        {300, 200, 801, 601, "smaller than the square of 1080 lines, larger than this one's"},
    };
    const std::wstring folder = testing_support::MakeTempFolder(L"prepared-photo");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " on " << c.screenWidth << " x "
                                        << c.screenHeight << ": " << c.what);
        const std::wstring path = folder + L"\\photo.jpg";
        ASSERT_TRUE(SavePicture(*PhotoLikePicture(c.width, c.height, c.width), path, L"image/jpeg"));
        std::unique_ptr<Gdiplus::Bitmap> photo = LoadPhoto(path);
        ASSERT_TRUE(photo);

        const PreparedPhoto prepared = PreparedPhoto::FromBitmap(*photo, static_cast<float>(c.screenHeight));
        ASSERT_FALSE(prepared.Empty());
        const std::vector<std::uint32_t> expected = DrawnByGdiplus(*photo, c.screenWidth, c.screenHeight, prepared);
        ASSERT_EQ(expected.size(), prepared.Pixels().size());
        const RectF square = PhotoSquare(static_cast<float>(c.screenHeight));
        const RectI at =
            PhotoPlacement(square.width, square.y, static_cast<float>(c.width), static_cast<float>(c.height));
        int worst = 0, differing = 0, leftOut = 0;
        size_t worstAt = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (expected[i] != prepared.Pixels()[i] && LeftOutEdge(prepared, i, at, expected[i])) {
                ++leftOut;
                continue;
            }
            const int d = StraightDistance(expected[i], prepared.Pixels()[i]);
            if (d > 0) ++differing;
            if (d > worst) {
                worst = d;
                worstAt = i;
            }
        }
        std::printf(
            "  %4d x %4d on %4d x %4d: largest difference %d, %d of %zu pixels differ (%d edge pixels left "
            "out by GDI+)\n",
            c.width, c.height, c.screenWidth, c.screenHeight, worst, differing, expected.size(), leftOut);
        EXPECT_LE(leftOut, at.width + at.height);
        EXPECT_LE(worst, 3) << "at (" << prepared.X() + worstAt % prepared.Width() << ", "
                            << prepared.Y() + worstAt / prepared.Width() << "): GDI+ " << std::hex << expected[worstAt]
                            << ", prepared " << prepared.Pixels()[worstAt] << std::dec << "; " << differing
                            << " pixels differ";
    }
    testing_support::WipeFolder(folder);
}

TEST(PreparedPhoto, SmallPhotoIsCopiedPixelForPixel) {
    auto photo = PhotoLikePicture(300, 200, 7);
    const std::vector<std::uint32_t> source = PixelsOf(*photo, PixelFormat32bppARGB);
    const PreparedPhoto prepared = PreparedPhoto::FromBitmap(*photo, 1080);
    const RectF square = PhotoSquare(1080);
    const RectI at = PhotoPlacement(square.width, square.y, 300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const int px = at.x + x - prepared.X(), py = at.y + y - prepared.Y();
            ASSERT_EQ(prepared.Pixels()[static_cast<size_t>(py) * prepared.Width() + px], source[y * 300 + x])
                << x << ", " << y;
        }
    // Around it the square stays clear.
    EXPECT_EQ(prepared.Pixels()[static_cast<size_t>(at.y - prepared.Y() - 1) * prepared.Width() + 200], 0u);
    EXPECT_EQ(prepared.Pixels()[static_cast<size_t>(200) * prepared.Width() + at.x - prepared.X() - 1], 0u);
}
