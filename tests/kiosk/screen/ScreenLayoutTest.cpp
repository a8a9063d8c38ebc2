// The screen's measures on a 1920 x 1080 monitor, the photo and picture fits, the state
// table and the fade's easing.
#include "kiosk/KioskStates.h"
#include "kiosk/screen/CSlideshow.h"
#include "kiosk/screen/ScreenLayout.h"
#include "kiosk/screen/ScreenStates.h"

#include <gtest/gtest.h>

using namespace screen;

namespace {

constexpr float W = 1920, H = 1080;
constexpr float kEps = 0.01f;

void ExpectRect(const RectF& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, kEps);
    EXPECT_NEAR(r.y, y, kEps);
    EXPECT_NEAR(r.width, w, kEps);
    EXPECT_NEAR(r.height, h, kEps);
}

void ExpectRect(const RectI& r, int x, int y, int w, int h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

}  // namespace

TEST(ScreenLayout, MeasuresOfA1080pScreen) {
    const CameraPlace camera = CameraSquare(1080);
    EXPECT_EQ(camera.side, 400);
    EXPECT_EQ(camera.top, 75);

    ExpectRect(TitleRect(H), 21.6f, 0, 356.4f, 75.6f);
    EXPECT_NEAR(TitleFontSize(H), 18.36f, kEps);

    const RectF band = BandRect(W, H);
    ExpectRect(band, 0, 399.6f, 1920, 216);
    EXPECT_NEAR(band.y + band.height, 615.6f, kEps);
    EXPECT_NEAR(MessageFontSize(H), 35.64f, kEps);

    ExpectRect(PanelRect(H), 0, 0, 399.6f, 1080);
    ExpectRect(PhotoSquare(H), 0, 75.6f, 399.6f, 399.6f);
    ExpectRect(NameRect(H), 21.6f, 475.2f, 356.4f, 135);
    ExpectRect(LabelRect(H), 21.6f, 610.2f, 356.4f, 54);
    ExpectRect(EmployeeIdRect(H), 21.6f, 664.2f, 356.4f, 54);
    ExpectRect(NoticeRect(H), 21.6f, 1004.4f, 356.4f, 75.6f);
    EXPECT_NEAR(LabelFontSize(H), 23.76f, kEps);
    EXPECT_NEAR(NoticeFontSize(H), 16.2f, kEps);
    ExpectRect(SideMessageRect(W, H), 399.6f, 0, 1520.4f, 1080);
    ExpectRect(BottomMessageRect(W, H), 399.6f, 918, 1520.4f, 162);
}

TEST(ScreenLayout, CameraSquareFollowsTheClientHeight) {
    const CameraPlace small = CameraSquare(768);  // 284.16 + 0.5, 53.76
    EXPECT_EQ(small.side, 284);
    EXPECT_EQ(small.top, 53);
    const CameraPlace none = CameraSquare(0);
    EXPECT_EQ(none.side, 0);
    EXPECT_EQ(none.top, 0);
}

TEST(ScreenLayout, PhotoFitsInItsSquare) {
    const float top = 75.6f;
    // Smaller than the square: never enlarged, centred.
    ExpectRect(PhotoPlacement(400, top, 300, 200), 50, 175, 300, 200);
    // Larger both ways: covers the square, the overhang cut by the clip.
    ExpectRect(PhotoPlacement(400, top, 1000, 500), -200, 75, 800, 400);
    ExpectRect(PhotoPlacement(400, top, 500, 1000), 0, -124, 400, 800);
    // Wider than the square but lower: shrunk to its width.
    ExpectRect(PhotoPlacement(400, top, 800, 300), 0, 200, 400, 150);
    // Higher than the square but narrower: shrunk to its height.
    ExpectRect(PhotoPlacement(400, top, 200, 800), 150, 75, 100, 400);
    // Exactly the square.
    ExpectRect(PhotoPlacement(400, top, 400, 400), 0, 75, 400, 400);
}

TEST(ScreenLayout, PictureCoversOrFits) {
    // Cover: the height decides unless the width would fall short.
    ExpectRect(PicturePlacement(1920, 1080, 1280, 720, true), 0, 0, 1920, 1080);
    ExpectRect(PicturePlacement(1920, 1080, 1000, 1000, true), 0, -420, 1920, 1920);
    ExpectRect(PicturePlacement(1920, 1080, 4000, 1000, true), -1200, 0, 4320, 1080);
    // Fit: never enlarged, shrunk to fit inside.
    ExpectRect(PicturePlacement(1920, 1080, 640, 480, false), 640, 300, 640, 480);
    ExpectRect(PicturePlacement(1920, 1080, 3840, 1080, false), 0, 270, 1920, 540);
    ExpectRect(PicturePlacement(1920, 1080, 1000, 2000, false), 690, 0, 540, 1080);
}

TEST(ScreenStates, TableGivesLayoutTextAndColour) {
    const ScreenMessages messages{L"idle text", L"good text", L"bad text"};
    struct Row {
        TerminalState state;
        Layout layout;
        Colour colour;
    };
    const Row rows[] = {
        {StateStartup, Layout::Message, 0x00000000},       {StateNoDatabases, Layout::Message, 0x82F48000},
        {StateNoConnection, Layout::Message, 0x82F48000},  {StateNoRFID, Layout::Message, 0x82F48000},
        {StateNoDeviceAlco, Layout::Message, 0x82F48000},  {StateIdle, Layout::Message, 0x822FB4ED},
        {StateUserSearch, Layout::Message, 0x822FB4ED},    {StateUserNotFound, Layout::Message, 0x82F48000},
        {StateUserNoAlco, Layout::PanelSide, 0xFFE31E24},  {StateUserBlocked, Layout::PanelSide, 0xFF000000},
        {StateReadAlco, Layout::PanelBottom, 0xFF000000},  {StateResultGood, Layout::PanelSide, 0xFF00C800},
        {StateResultDrunk, Layout::PanelSide, 0xFFE31E24}, {StateCheckDevices, Layout::Message, 0x00000000},
        {TerminalState{0}, Layout::Message, 0x00000000},   {TerminalState{99}, Layout::Message, 0x00000000},
    };
    for (const Row& row : rows) {
        const StateScreen s = ScreenForState(row.state, messages);
        EXPECT_EQ(s.layout, row.layout) << static_cast<int>(row.state);
        EXPECT_EQ(s.colour, row.colour) << static_cast<int>(row.state);
    }
    EXPECT_EQ(ScreenForState(StateIdle, messages).text, L"idle text");
    const ScreenMessages broken{L"ПРИЛОЖИТЕ\r\nКАРТУ", L"ДОПУЩЕН\r\n\r\n", L"a\rb"};
    EXPECT_EQ(ScreenForState(StateIdle, broken).text, L"ПРИЛОЖИТЕ\nКАРТУ");
    EXPECT_EQ(ScreenForState(StateResultGood, broken).text, L"ДОПУЩЕН\n\n");
    EXPECT_EQ(ScreenForState(StateResultDrunk, broken).text, L"a\nb");
    EXPECT_EQ(ScreenForState(StateResultGood, messages).text, L"good text");
    EXPECT_EQ(ScreenForState(StateResultDrunk, messages).text, L"bad text");
    EXPECT_EQ(ScreenForState(StateStartup, messages).text, L"ИНИЦИАЛИЗАЦИЯ...\nПОДОЖДИТЕ ПОЖАЛУЙСТА");
    EXPECT_EQ(ScreenForState(StateUserNoAlco, messages).text,
              L"ТЕСТ НА АЛКОГОЛЬ НЕ ПРОЙДЕН\n\nПРОЙДИТЕ ТЕСТ НА АЛКОГОЛЬ ИЛИ ОБРАТИТЕСЬ К АДМИНИСТРАТОРУ");
    EXPECT_EQ(ScreenForState(StateReadAlco, messages).text, L"ПРОЙДИТЕ ТЕСТ НА НАЛИЧИЕ АЛКОГОЛЯ\nПРОДУЙТЕ АЛКОТЕСТЕР");
    EXPECT_TRUE(ScreenForState(StateCheckDevices, messages).text.empty());
    EXPECT_TRUE(ScreenForState(static_cast<TerminalState>(99), messages).text.empty());
}

TEST(SlideshowEasing, FadeEasesAndSnaps) {
    // One step of a second covers 1 - 0.99^30 of the way.
    EXPECT_NEAR(FadeStep(0, 1, 1000), 1 - std::pow(0.99, 30), 1e-5);
    EXPECT_EQ(FadeStep(0.5f, 1, 0), 0.5f);
    // Within 0.001 of the target it lands on the target exactly.
    EXPECT_EQ(FadeStep(0.9995f, 1, 10), 1.0f);
    EXPECT_LT(FadeStep(0.99f, 1, 10), 1.0f);

    // At the timer's real rate (about 10 ms) the fade is about 99 % done after 15 s and
    // reaches its snap only after about 23 s: the next picture comes first.
    float level = 0;
    int ms = 0;
    for (; ms < 15000; ms += 10) level = FadeStep(level, 1, 10);
    EXPECT_GT(level, 0.98f);
    EXPECT_LT(level, 1.0f);
    for (; level != 1.0f && ms < 60000; ms += 10) level = FadeStep(level, 1, 10);
    EXPECT_GT(ms, 22000);
    EXPECT_LT(ms, 24000);
}
