// Every state's picture at 1920 x 1080, drawn in-process the way the kiosk draws it and
// kept as PNG files in screens/ of the test's folder; pixel probes of the colours, and
// the fast composition against the plain GDI+ one.
#include "kiosk/KioskStates.h"
#include "kiosk/screen/CBackground.h"
#include "kiosk/screen/CScreenComposer.h"
#include "kiosk/screen/KioskScreen.h"
#include "kiosk/screen/ScreenDrawing.h"
#include "tests/kiosk/screen/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace screen;
using namespace screen_testing;

namespace {

constexpr int W = 1920, H = 1080;
constexpr std::uint32_t kPhotoColour = 0xFF8040C0;

std::wstring ScreensFolder() {
    wchar_t here[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, here);
    std::wstring folder = std::wstring(here) + L"\\screens";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::wstring Name(TerminalState state) {
    const wchar_t* name = StateName(state);
    return name ? name : L"State" + std::to_wstring(static_cast<int>(state));
}

struct Frame {
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * W + x]; }
};

class ScreenRender : public ::testing::Test {
protected:
    void SetUp() override {
        employee_.name = L"Петров Пётр";
        employee_.employeeId = L"004217";
        employee_.photo = SolidPicture(300, 200, kPhotoColour);
        model_.messages = {L"ПРИЛОЖИТЕ КАРТУ\nК СЧИТЫВАТЕЛЮ", L"ДОПУЩЕН К РАБОТЕ", L"НЕ ДОПУЩЕН К РАБОТЕ"};
        model_.employee = &employee_;
        ASSERT_TRUE(composer_.Resize(W, H));
    }

    Frame Plain() {
        Gdiplus::Bitmap picture(W, H, PixelFormat32bppPARGB);
        ScreenFonts fonts;
        RenderScreenPlain(picture, model_, fonts);
        return {PixelsOf(picture)};
    }
    Frame Fast() {
        composer_.Render(model_);
        return {std::vector<std::uint32_t>(composer_.Pixels(), composer_.Pixels() + static_cast<size_t>(W) * H)};
    }

    // The photo's first row and column, where GDI+ under Wine may leave a row out that the
    // prepared photo draws (see PreparedPhotoTest), in a panel state of a w x h screen.
    bool OnPhotoEdge(size_t i, int w, int h) const {
        if (!employee_.photo || ScreenForState(model_.state, model_.messages).layout == Layout::Message) return false;
        const RectF square = PhotoSquare(static_cast<float>(h));
        const RectI at = PhotoPlacement(square.width, square.y, static_cast<float>(employee_.photo->GetWidth()),
                                        static_cast<float>(employee_.photo->GetHeight()));
        const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
        const bool inPhoto = x >= at.x && x < at.x + at.width && y >= at.y && y < at.y + at.height &&
                             x < square.x + square.width && y >= square.y && y < square.y + square.height;
        return inPhoto && (x == at.x || y == at.y);
    }

    // Fast and plain agree within 2 on every channel of every pixel; the fast one is kept.
    Frame RenderBoth(const std::wstring& fileName) {
        const Frame plain = Plain();
        Frame fast = Fast();
        int worst = 0;
        size_t worstAt = 0;
        for (size_t i = 0; i < plain.pixels.size(); ++i) {
            if (OnPhotoEdge(i, W, H)) continue;
            const int d = ChannelDistance(plain.pixels[i], fast.pixels[i]);
            if (d > worst) {
                worst = d;
                worstAt = i;
            }
        }
        EXPECT_LE(worst, 2) << "at (" << worstAt % W << ", " << worstAt / W << "): plain " << std::hex
                            << plain.pixels[worstAt] << " fast " << fast.pixels[worstAt];
        EXPECT_TRUE(SavePixels(fast.pixels.data(), W, H, ScreensFolder() + L"\\" + fileName + L".png"));
        // The plain picture is kept beside it only when they disagree.
        const std::wstring plainPath = ScreensFolder() + L"\\" + fileName + L".plain.png";
        if (worst > 2) SavePixels(plain.pixels.data(), W, H, plainPath);
        else ::DeleteFileW(plainPath.c_str());
        return fast;
    }

    // Pixels inside the rectangle that are close to the colour.
    static int CountNear(const Frame& f, const RectF& r, std::uint32_t argb, double tolerance) {
        int count = 0;
        for (int y = static_cast<int>(r.y) + 1; y < static_cast<int>(r.y + r.height) - 1; ++y)
            for (int x = static_cast<int>(r.x) + 1; x < static_cast<int>(r.x + r.width) - 1; ++x)
                if (Near(f.At(x, y), RgbOf(argb), tolerance)) ++count;
        return count;
    }

    EmployeeInfo employee_;
    ScreenModel model_;
    CScreenComposer composer_;
};

const Rgb kDarkened = Over(kDarken, RgbOf(kPlainBackground));

}  // namespace

TEST_F(ScreenRender, MessageStatesDarkenTheBackgroundAndShowTheBand) {
    const TerminalState states[] = {StateStartup,    StateNoDatabases,  StateNoConnection,
                                    StateNoRFID,     StateNoDeviceAlco, StateIdle,
                                    StateUserSearch, StateUserNotFound, StateCheckDevices};
    const RectF band = BandRect(W, H);
    for (TerminalState state : states) {
        SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(state));
        model_.state = state;
        const Frame f = RenderBoth(Name(state));
        const StateScreen s = ScreenForState(state, model_.messages);
        // 0x96000000 over the plain 0xFF0091CE, away from any text.
        EXPECT_TRUE(Near(f.At(W - 5, 5), kDarkened, 1.5)) << std::hex << f.At(W - 5, 5);
        EXPECT_TRUE(Near(f.At(W - 5, H - 5), kDarkened, 1.5));
        // The band's colour over that, at its left end where no text reaches.
        const Rgb inBand = Over(s.colour, kDarkened);
        EXPECT_TRUE(Near(f.At(5, static_cast<int>(band.y + band.height / 2)), inBand, 1.5))
            << std::hex << f.At(5, static_cast<int>(band.y + band.height / 2));
        EXPECT_TRUE(Near(f.At(W - 5, static_cast<int>(band.y) + 2), inBand, 1.5));
        // Just outside the band the screen is only darkened.
        EXPECT_TRUE(Near(f.At(5, static_cast<int>(band.y) - 2), kDarkened, 1.5));
        EXPECT_TRUE(Near(f.At(5, static_cast<int>(band.y + band.height) + 2), kDarkened, 1.5));
        // White message text inside the band, and none outside it on the right side.
        const int white = CountNear(f, band, kWhite, 3);
        if (s.text.empty()) EXPECT_EQ(white, 0);
        else EXPECT_GT(white, 500);
        EXPECT_EQ(CountNear(f, {W / 2.0f, 0, W / 2.0f, band.y - 1}, kWhite, 3), 0);
        // The title in its light grey-blue at the top left.
        EXPECT_GT(CountNear(f, TitleRect(H), kTitleColour, 40), 50);
    }
}

TEST_F(ScreenRender, EmployeePanelStates) {
    const TerminalState states[] = {StateReadAlco, StateUserBlocked, StateUserNoAlco, StateResultGood,
                                    StateResultDrunk};
    const RectF square = PhotoSquare(H);
    for (TerminalState state : states) {
        SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(state));
        model_.state = state;
        const Frame f = RenderBoth(Name(state));
        const StateScreen s = ScreenForState(state, model_.messages);
        const RectF message = s.layout == Layout::PanelBottom ? BottomMessageRect(W, H) : SideMessageRect(W, H);
        // The panel: darkened plain background at its left edge, below the photo.
        EXPECT_TRUE(Near(f.At(5, 800), kDarkened, 1.5)) << std::hex << f.At(5, 800);
        // The photo, centred in its square and not enlarged; the panel around it.
        EXPECT_TRUE(Near(f.At(static_cast<int>(square.width / 2), static_cast<int>(square.y + square.height / 2)),
                         RgbOf(kPhotoColour), 1));
        EXPECT_TRUE(Near(f.At(10, static_cast<int>(square.y) + 10), kDarkened, 1.5));
        EXPECT_FALSE(Near(f.At(48, static_cast<int>(square.y) + 150), RgbOf(kPhotoColour), 30));
        EXPECT_TRUE(Near(f.At(50, static_cast<int>(square.y) + 150), RgbOf(kPhotoColour), 1));
        // The name and the employee ID in white.
        EXPECT_GT(CountNear(f, NameRect(H), kWhite, 3), 200);
        EXPECT_GT(CountNear(f, EmployeeIdRect(H), kWhite, 3), 100);
        // The message's light fill over the plain background, and its text colour inside.
        const Rgb fill = Over(kSideFill, RgbOf(kPlainBackground));
        EXPECT_TRUE(Near(f.At(W - 5, static_cast<int>(message.y) + 5), fill, 1.5));
        EXPECT_GT(CountNear(f, message, s.colour, 3), 300);
        if (s.layout == Layout::PanelBottom) {
            // Above the bottom message the background shows untouched.
            EXPECT_TRUE(Near(f.At(W - 5, 5), RgbOf(kPlainBackground), 0.5));
        }
    }
}

TEST_F(ScreenRender, PanelWithoutPhotoIsBlackAndLargePhotoIsClipped) {
    model_.state = StateResultGood;
    employee_.photo.reset();
    const RectF square = PhotoSquare(H);
    Frame f = RenderBoth(L"ResultGoodNoPhoto");
    EXPECT_TRUE(Near(f.At(200, 275), RgbOf(0xFF000000), 0.5));

    employee_.photo = SolidPicture(1000, 500, kPhotoColour);
    composer_.ForgetLayer();
    f = RenderBoth(L"ResultGoodLargePhoto");
    // Covers the square edge to edge and nothing outside it.
    EXPECT_TRUE(Near(f.At(1, static_cast<int>(square.y) + 1), RgbOf(kPhotoColour), 1));
    EXPECT_TRUE(Near(f.At(397, static_cast<int>(square.y + square.height) - 2), RgbOf(kPhotoColour), 1));
    EXPECT_FALSE(Near(f.At(450, 275), RgbOf(kPhotoColour), 30));
    EXPECT_FALSE(Near(f.At(200, static_cast<int>(square.y) - 3), RgbOf(kPhotoColour), 30));
}

TEST_F(ScreenRender, FastMatchesPlainOverBackgroundsAndThroughAFade) {
    // A background of another size is stretched over the screen.
    CBackground stretched(RampPicture(1280, 720, 11));
    model_.background = &stretched;
    model_.state = StateIdle;
    RenderBoth(L"IdleOverStretchedBackground");
    model_.state = StateReadAlco;
    RenderBoth(L"ReadAlcoOverStretchedBackground");

    // The slideshow makes its pictures at the screen's size; one fades in over the other.
    CBackground background(RampPicture(W, H, 11));
    CBackground next(RampPicture(W, H, 97));
    model_.background = &background;
    model_.next = &next;
    model_.state = StateIdle;
    for (float level : {0.0f, 0.013f, 0.4f, 0.77f, 1.0f}) {
        SCOPED_TRACE(level);
        model_.fadeLevel = level;
        RenderBoth(L"IdleFade");
    }
    model_.state = StateResultDrunk;
    model_.fadeLevel = 0.5f;
    RenderBoth(L"ResultDrunkFade");
    // The layer was drawn once per state, not once per fade step.
    model_.fadeLevel = 0.6f;
    composer_.Render(model_);
    EXPECT_FALSE(composer_.LastRenderRebuiltLayer());
    EXPECT_TRUE(composer_.LastRenderComposed());
    // An unchanged frame is not composed again.
    composer_.Render(model_);
    EXPECT_FALSE(composer_.LastRenderComposed());
}

TEST_F(ScreenRender, OtherScreenSizesAgreeToo) {
    for (auto [w, h] : {std::pair{1280, 1024}, std::pair{1366, 768}, std::pair{801, 601}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        ASSERT_TRUE(composer_.Resize(w, h));
        for (TerminalState state : {StateIdle, StateReadAlco, StateResultGood}) {
            model_.state = state;
            Gdiplus::Bitmap picture(w, h, PixelFormat32bppPARGB);
            ScreenFonts fonts;
            RenderScreenPlain(picture, model_, fonts);
            const std::vector<std::uint32_t> plain = PixelsOf(picture);
            composer_.Render(model_);
            int worst = 0;
            size_t worstAt = 0;
            for (size_t i = 0; i < plain.size(); ++i) {
                if (OnPhotoEdge(i, w, h)) continue;
                const int d = ChannelDistance(plain[i], composer_.Pixels()[i]);
                if (d > worst) {
                    worst = d;
                    worstAt = i;
                }
            }
            EXPECT_LE(worst, 2) << "state " << static_cast<int>(state) << " at (" << worstAt % w << ", " << worstAt / w
                                << ")";
        }
    }
}

namespace {

// Stands where the webcam window is and looks around each time the screen moves it: is
// any window of the system locked, and does the kiosk window still draw?
struct CameraProbe {
    HWND kiosk = nullptr, other = nullptr;
    WNDPROC original = nullptr;
    int moves = 0;
    bool somethingLocked = false, kioskDrawing = true;
};
CameraProbe probe;

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_WINDOWPOSCHANGED) {
        ++probe.moves;
        if (::LockWindowUpdate(probe.other)) ::LockWindowUpdate(nullptr);
        else probe.somethingLocked = true;
        probe.kioskDrawing = probe.kioskDrawing && ::IsWindowVisible(probe.kiosk);
    }
    return ::CallWindowProcW(probe.original, window, message, w, l);
}

}  // namespace

// Every fade step refreshes the screen, and a size change does too: neither may lock a
// window for the whole system or switch the kiosk window's drawing off, or the live
// video, a child of it, would lose its visible region on every step.
TEST(KioskScreen, RefreshesLeaveTheLiveVideoDrawing) {
    probe = CameraProbe{};
    probe.kiosk = ::CreateWindowExW(0, L"Static", L"kiosk", WS_POPUP | WS_VISIBLE, 0, 0, 640, 360, nullptr, nullptr,
                                    nullptr, nullptr);
    probe.other = ::CreateWindowExW(0, L"Static", L"other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const HWND webcam = ::CreateWindowExW(0, L"Static", L"webcam", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, probe.kiosk,
                                          nullptr, nullptr, nullptr);
    ASSERT_TRUE(probe.kiosk && probe.other && webcam);
    probe.original =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(webcam, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProbeProc)));
    CScreenComposer composer;
    ASSERT_TRUE(composer.Resize(640, 360));
    ScreenModel model;
    model.state = StateReadAlco;
    for (bool updateNow : {false, true}) {
        ::MoveWindow(webcam, 0, 0, 1, 1, FALSE);  // so the refresh moves it back
        const int before = probe.moves;
        probe.somethingLocked = false;
        RefreshScreen(probe.kiosk, webcam, composer, model, updateNow);
        EXPECT_GT(probe.moves, before);
        EXPECT_FALSE(probe.somethingLocked) << "updateNow " << updateNow;
        EXPECT_TRUE(probe.kioskDrawing) << "updateNow " << updateNow;
    }
    ::SetWindowPos(probe.kiosk, nullptr, 0, 0, 800, 450, SWP_NOZORDER | SWP_NOMOVE);
    const int before = probe.moves;
    probe.somethingLocked = false;
    OnScreenSize(probe.kiosk, webcam, composer, model, 800, 450);
    EXPECT_GT(probe.moves, before);
    EXPECT_FALSE(probe.somethingLocked);
    EXPECT_TRUE(probe.kioskDrawing);
    EXPECT_EQ(composer.Width(), 800);
    ::SetWindowLongPtrW(webcam, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(probe.original));
    ::DestroyWindow(probe.other);
    ::DestroyWindow(probe.kiosk);
}
