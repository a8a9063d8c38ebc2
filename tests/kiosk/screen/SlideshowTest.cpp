// The slideshow on a virtual clock: its timers, the fade, which pictures it shows and in
// which order, a file that is not a picture, a single picture.
#include "kiosk/KioskStates.h"
#include "kiosk/screen/BackgroundLoader.h"
#include "kiosk/screen/CScreenComposer.h"
#include "kiosk/screen/CSlideshow.h"
#include "kiosk/screen/ScreenDrawing.h"
#include "tests/kiosk/screen/ScreenTestSupport.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <map>

using namespace screen;
using namespace screen_testing;

namespace {

// One-shot timers on a virtual clock with the window timers' 10 ms floor.
class VirtualHost : public ISlideshowHost {
public:
    CSlideshow* show = nullptr;
    std::uint32_t now = 5000;
    std::map<unsigned, std::uint32_t> due;
    std::map<unsigned, int> armed;
    int redraws = 0, refreshes = 0;
    int width = 64, height = 36;
    bool hasScreen = true;

    void SetTimer(unsigned id, unsigned ms) override {
        due[id] = now + std::max(ms, 10u);
        ++armed[id];
    }
    void Redraw() override { ++redraws; }
    void Refresh() override { ++refreshes; }
    bool ScreenSize(int& w, int& h) const override {
        w = width;
        h = height;
        return hasScreen;
    }
    std::uint32_t TickCount() const override { return now; }

    // Fires timers in order until the clock has advanced by ms.
    void Run(std::uint32_t ms) {
        const std::uint32_t end = now + ms;
        while (!due.empty()) {
            auto first = due.begin();
            for (auto it = due.begin(); it != due.end(); ++it)
                if (it->second < first->second) first = it;
            if (first->second > end) break;
            const unsigned id = first->first;
            now = first->second;
            due.erase(first);  // one-shot: the handler re-arms it
            if (id == CSlideshow::kFadeTimer) show->OnFadeStep();
            if (id == CSlideshow::kNextTimer) show->OnNextPicture();
            if (id == CSlideshow::kRedrawTimer) show->OnRedraw();
        }
        now = end;
    }
};

std::uint32_t CentreOf(const CBackground* b) {
    if (!b) return 0;
    const std::vector<std::uint32_t> pixels = PixelsOf(b->Picture());
    return pixels[pixels.size() / 2 + b->Picture().GetWidth() / 2];
}

class Slideshow : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testing_support::MakeTempFolder(L"slideshow");
        host_.show = &show_;
    }
    std::wstring Jpeg(const std::wstring& name, std::uint32_t colour) {
        const std::wstring path = folder_ + L"\\" + name;
        EXPECT_TRUE(SavePicture(*SolidPicture(32, 18, colour), path, L"image/jpeg"));
        return path;
    }
    static bool Close(std::uint32_t pixel, std::uint32_t colour) { return ChannelDistance(pixel, colour) <= 8; }

    std::wstring folder_;
    VirtualHost host_;
    CSlideshow show_{host_};
};

}  // namespace

TEST_F(Slideshow, TwoPicturesCrossFadeInTurns) {
    const std::wstring red = Jpeg(L"a.jpg", 0xFFE00000), blue = Jpeg(L"b.jpg", 0xFF0000E0);
    show_.SetList({red, blue});
    show_.LoadFirstPicture();
    ASSERT_NE(show_.Background(), nullptr);
    EXPECT_EQ(show_.Background()->Picture().GetWidth(), 1920u);
    EXPECT_TRUE(Close(CentreOf(show_.Background()), 0xFFE00000));
    show_.StartTimers();
    EXPECT_EQ(host_.armed[CSlideshow::kNextTimer], 1);
    EXPECT_EQ(host_.armed[CSlideshow::kRedrawTimer], 0);

    host_.Run(5000);
    // The next picture is made at the screen's size and fades in.
    ASSERT_NE(show_.Next(), nullptr);
    EXPECT_EQ(show_.Next()->Picture().GetWidth(), 64u);
    EXPECT_TRUE(Close(CentreOf(show_.Next()), 0xFF0000E0));
    EXPECT_GT(show_.FadeLevel(), 0.7f);
    EXPECT_LT(show_.FadeLevel(), 0.9f);
    EXPECT_GT(host_.redraws, 400);

    // After its turn the faded picture becomes the background and the first comes back.
    host_.Run(10100);
    EXPECT_TRUE(Close(CentreOf(show_.Background()), 0xFF0000E0));
    EXPECT_TRUE(Close(CentreOf(show_.Next()), 0xFFE00000));
    EXPECT_LT(show_.FadeLevel(), 0.1f);
    EXPECT_EQ(host_.armed[CSlideshow::kRedrawTimer], 0);
}

TEST_F(Slideshow, AFadeLeftToItselfEndsWithOneRefresh) {
    show_.SetList({Jpeg(L"a.jpg", 0xFFE00000), Jpeg(L"b.jpg", 0xFF0000E0)});
    show_.LoadFirstPicture();
    show_.OnNextPicture();
    host_.due.clear();
    show_.OnFadeStep();  // first step only takes the time
    host_.now += 30000;
    show_.OnFadeStep();  // a late step covers the whole way
    EXPECT_EQ(show_.FadeLevel(), 1.0f);
    host_.due.clear();
    host_.now += 10;
    show_.OnFadeStep();
    EXPECT_EQ(show_.Next(), nullptr);
    EXPECT_TRUE(Close(CentreOf(show_.Background()), 0xFF0000E0));
    EXPECT_EQ(host_.refreshes, 1);
    EXPECT_TRUE(host_.due.empty());  // timer 14 stops
}

TEST_F(Slideshow, ASinglePictureNeverStartsAFade) {
    show_.SetList({Jpeg(L"only.jpg", 0xFF00C000)});
    show_.LoadFirstPicture();
    show_.StartTimers();
    host_.Run(3000);
    // A later list with more pictures does not start the slideshow either.
    std::vector<std::wstring> pending{Jpeg(L"x.jpg", 0xFFE00000), Jpeg(L"y.jpg", 0xFF0000E0)};
    EXPECT_TRUE(show_.TakeList(pending));
    EXPECT_TRUE(pending.empty());
    host_.Run(31000);
    EXPECT_EQ(host_.armed[CSlideshow::kNextTimer], 0);
    EXPECT_EQ(host_.armed[CSlideshow::kFadeTimer], 0);
    EXPECT_EQ(show_.Next(), nullptr);
    EXPECT_TRUE(Close(CentreOf(show_.Background()), 0xFF00C000));
    // Redrawn every 100 ms (the timer's own 10 ms floor aside) all along.
    EXPECT_GE(host_.redraws, 330);
    EXPECT_LE(host_.redraws, 341);
}

TEST_F(Slideshow, AFileThatIsNotAPictureCostsItsTurnAndNothingElse) {
    const std::wstring notes = folder_ + L"\\b.txt";
    ASSERT_TRUE(testing_support::WriteFileBytes(notes, "not a picture"));
    show_.SetList({Jpeg(L"a.jpg", 0xFFE00000), notes, Jpeg(L"c.jpg", 0xFF0000E0)});
    show_.LoadFirstPicture();
    show_.StartTimers();

    // The text file's turn: nothing fades in and the first picture stays.
    host_.Run(7000);
    EXPECT_EQ(show_.LastPath(), notes);
    EXPECT_EQ(show_.Next(), nullptr);
    EXPECT_TRUE(Close(CentreOf(show_.Background()), 0xFFE00000));
    host_.Run(7900);
    EXPECT_TRUE(Close(CentreOf(show_.Background()), 0xFFE00000));

    // The next turn goes on as usual, and the one after installs it.
    host_.Run(200);
    ASSERT_NE(show_.Next(), nullptr);
    EXPECT_TRUE(Close(CentreOf(show_.Next()), 0xFF0000E0));
    EXPECT_TRUE(Close(CentreOf(show_.Background()), 0xFFE00000));
    host_.Run(15000);
    EXPECT_TRUE(Close(CentreOf(show_.Background()), 0xFF0000E0));
    EXPECT_TRUE(Close(CentreOf(show_.Next()), 0xFFE00000));
}

TEST_F(Slideshow, AShorterListStartsAgainAtItsFirstPicture) {
    std::vector<std::wstring> many;
    for (int i = 0; i < 5; ++i) many.push_back(Jpeg(L"m" + std::to_wstring(i) + L".jpg", 0xFF101010u * (i + 1)));
    show_.SetList(many);
    show_.LoadFirstPicture();
    for (int i = 0; i < 4; ++i) show_.OnNextPicture();
    EXPECT_EQ(show_.Index(), 4);
    std::vector<std::wstring> two{Jpeg(L"s0.jpg", 0xFFE00000), Jpeg(L"s1.jpg", 0xFF0000E0)};
    ASSERT_TRUE(show_.TakeList(two));
    show_.OnNextPicture();
    EXPECT_EQ(show_.Index(), 0);
    EXPECT_EQ(show_.LastPath(), show_.List()[0]);
    // An empty list from the loader changes nothing.
    std::vector<std::wstring> none;
    EXPECT_FALSE(show_.TakeList(none));
    EXPECT_EQ(show_.List().size(), 2u);
}

// The screen changes size while a picture fades in (a window maximised after the fade
// began, a monitor re-plugged, a first size event after the slideshow started): the frame
// shows the old picture and the new one as the fade says, both at the new size, exactly
// as if the fading picture had been made for it, in the fast composition and the plain.
TEST_F(Slideshow, AFadeAcrossAResizeShowsBothPicturesAtTheNewSize) {
    struct Case {
        const char* name;
        bool screenAtStart;
        int startWidth, startHeight;
        int width, height;
    };
    const Case cases[] = {
        {"no resize", true, 480, 300, 480, 300},
        {"480 x 300 then maximised", true, 480, 300, 1920, 1080},
        {"no screen yet then 1280 x 1024", false, 0, 0, 1280, 1024},
    };
    const std::wstring oldPath = folder_ + L"\\old.png", newPath = folder_ + L"\\new.png";
    ASSERT_TRUE(SavePicture(*RampPicture(320, 180, 0), oldPath, L"image/png"));
    ASSERT_TRUE(SavePicture(*RampPicture(320, 200, 90), newPath, L"image/png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualHost host;
        CSlideshow show(host);
        host.show = &show;
        host.hasScreen = c.screenAtStart;
        host.width = c.startWidth;
        host.height = c.startHeight;
        show.SetList({oldPath, newPath});
        show.LoadFirstPicture();
        show.StartTimers();
        host.Run(600);  // the new picture is made and has faded in part of the way
        ASSERT_NE(show.Next(), nullptr);
        ASSERT_GT(show.FadeLevel(), 0.1f);
        ASSERT_LT(show.FadeLevel(), 0.9f);

        host.hasScreen = true;
        host.width = c.width;
        host.height = c.height;
        show.OnScreenSize(c.width, c.height);
        ScreenModel model;
        model.state = StateCheckDevices;  // the darkening and the title only
        model.background = show.Background();
        model.next = show.Next();
        model.fadeLevel = show.FadeLevel();

        // What the frame must be: the new picture made for this size, fading in.
        const CBackground madeForIt(LoadPicture(c.width, c.height, newPath, std::nullopt, true));
        ScreenModel expectedModel = model;
        expectedModel.next = &madeForIt;
        ScreenFonts fonts;
        Gdiplus::Bitmap expected(c.width, c.height, PixelFormat32bppPARGB);
        RenderScreenPlain(expected, expectedModel, fonts);
        Gdiplus::Bitmap plain(c.width, c.height, PixelFormat32bppPARGB);
        RenderScreenPlain(plain, model, fonts);
        CScreenComposer composer;
        ASSERT_TRUE(composer.Resize(c.width, c.height));
        composer.Render(model);

        const std::vector<std::uint32_t> want = PixelsOf(expected), plainPixels = PixelsOf(plain);
        int worstPlain = 0, worstFast = 0;
        size_t worstPlainAt = 0, worstFastAt = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            const int dp = ChannelDistance(plainPixels[i], want[i]);
            const int df = ChannelDistance(composer.Pixels()[i], want[i]);
            if (dp > worstPlain) worstPlain = dp, worstPlainAt = i;
            if (df > worstFast) worstFast = df, worstFastAt = i;
        }
        EXPECT_LE(worstPlain, 2) << "plain at (" << worstPlainAt % c.width << ", " << worstPlainAt / c.width << ")";
        EXPECT_LE(worstFast, 3) << "fast at (" << worstFastAt % c.width << ", " << worstFastAt / c.width << ")";
    }
}

// A damaged picture file is either no picture (the plain colour shows) or a whole one:
// never a "valid" picture left transparent where it did not draw.
TEST_F(Slideshow, ADamagedPictureIsNoneOrWhole) {
    const std::wstring png = folder_ + L"\\whole.png", jpeg = folder_ + L"\\whole.jpg";
    ASSERT_TRUE(SavePicture(*RampPicture(160, 90, 5), png, L"image/png"));
    ASSERT_TRUE(SavePicture(*RampPicture(160, 90, 5), jpeg, L"image/jpeg"));
    const std::string pngBytes = testing_support::ReadFileBytes(png), jpegBytes = testing_support::ReadFileBytes(jpeg);
    std::string corruptData = pngBytes;
    for (size_t i = corruptData.size() / 2; i < corruptData.size() / 2 + 64; ++i) corruptData[i] ^= 0x5A;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"PNG cut in half", pngBytes.substr(0, pngBytes.size() / 2)},
        {"PNG with damaged data", corruptData},
        {"JPEG cut in half", jpegBytes.substr(0, jpegBytes.size() / 2)},
        {"PNG header only", pngBytes.substr(0, 33)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = folder_ + L"\\damaged";
        ASSERT_TRUE(testing_support::WriteFileBytes(path, c.bytes));
        const std::unique_ptr<Gdiplus::Bitmap> picture = LoadPicture(64, 36, path, std::nullopt, true);
        if (!picture) continue;
        const std::vector<std::uint32_t> pixels = PixelsOf(*picture);
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; }));
    }
}
