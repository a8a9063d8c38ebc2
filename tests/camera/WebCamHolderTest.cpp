// The webcam holder against the simulated cameras of tools/simulators/camera-sim: the platform's
// filter graph, grabber and renderer under Wine, fed by our source filter.
#include "camera/CKVTWebCamHolder.h"
#include "camera/FrameLayout.h"
#include "camera/VideoFit.h"
#include "framework/GdiplusSession.h"
#include "tests/support/CameraSimControl.h"
#include "tests/support/Pixels.h"
#include "tests/support/TestHelpers.h"
#include "tools/simulators/camera-sim/CameraSimArea.h"

#include <gtest/gtest.h>

#include <dshow.h>
#include <dvdmedia.h>

#include <thread>
#include <vector>

using camera_sim::Rgb;
using testing_support::WaitUntil;

namespace {

constexpr DWORD kFrameWaitMs = 20000;

struct FitCase {
    int areaWidth, areaHeight, frameWidth, frameHeight;
    camera::VideoPlace expected;
};

TEST(VideoFit, CoversTheAreaCentredAndKeepsTheAspectRatio) {
    const FitCase cases[] = {
        {400, 400, 640, 480, {-66, 0, 533, 400}},
        {400, 400, 480, 640, {0, -66, 400, 533}},
        {400, 400, 1280, 720, {-155, 0, 711, 400}},
        {400, 400, 400, 400, {0, 0, 400, 400}},
        {400, 400, 200, 200, {0, 0, 400, 400}},
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {300, 100, 640, 480, {0, -62, 300, 225}},
        {100, 300, 640, 480, {-150, 0, 400, 300}},
        {0, 0, 640, 480, {0, 0, 0, 0}},
    };
    for (const FitCase& c : cases) {
        camera::VideoPlace place;
        ASSERT_TRUE(camera::FitVideoPlace(c.areaWidth, c.areaHeight, c.frameWidth, c.frameHeight, place));
        EXPECT_EQ(place.left, c.expected.left) << c.areaWidth << "x" << c.areaHeight << " " << c.frameWidth;
        EXPECT_EQ(place.top, c.expected.top) << c.areaWidth << "x" << c.areaHeight << " " << c.frameWidth;
        EXPECT_EQ(place.width, c.expected.width) << c.areaWidth << "x" << c.areaHeight << " " << c.frameWidth;
        EXPECT_EQ(place.height, c.expected.height) << c.areaWidth << "x" << c.areaHeight << " " << c.frameWidth;
    }
    camera::VideoPlace place;
    EXPECT_FALSE(camera::FitVideoPlace(400, 400, 0, 480, place));
    EXPECT_FALSE(camera::FitVideoPlace(400, 400, 640, 0, place));
}

// Where the picture lies in a connected format's buffer, and what is no picture at all.
TEST(FrameLayout, FollowsTheConnectedFormat) {
    struct LayoutCase {
        const char* name;
        bool info2;
        GUID subtype;
        LONG width, height;
        WORD bits;
        RECT source;
        bool known;
        camera::FrameLayout expected;  // width, height, left, top, stride, rows, topDown
    };
    const LayoutCase cases[] = {
        {"bottom-up 640x480", false, MEDIASUBTYPE_RGB24, 640, 480, 24, {}, true, {640, 480, 0, 0, 1920, 480, false}},
        {"top-down", false, MEDIASUBTYPE_RGB24, 640, -480, 24, {}, true, {640, 480, 0, 0, 1920, 480, true}},
        {"odd width: rows padded to 4 bytes",
         false,
         MEDIASUBTYPE_RGB24,
         318,
         240,
         24,
         {},
         true,
         {318, 240, 0, 0, 956, 240, false}},
        {"wider rows, picture in the source",
         false,
         MEDIASUBTYPE_RGB24,
         704,
         480,
         24,
         {0, 0, 640, 480},
         true,
         {640, 480, 0, 0, 2112, 480, false}},
        {"source off the origin",
         false,
         MEDIASUBTYPE_RGB24,
         704,
         480,
         24,
         {8, 4, 648, 484},
         true,
         {704, 480, 0, 0, 2112, 480, false}},
        {"source inside",
         false,
         MEDIASUBTYPE_RGB24,
         704,
         480,
         24,
         {8, 4, 648, 476},
         true,
         {640, 472, 8, 4, 2112, 480, false}},
        {"VIDEOINFOHEADER2", true, MEDIASUBTYPE_RGB24, 320, -240, 24, {}, true, {320, 240, 0, 0, 960, 240, true}},
        {"not RGB24", false, MEDIASUBTYPE_RGB32, 640, 480, 32, {}, false, {}},
        {"24 bits named otherwise", false, MEDIASUBTYPE_RGB24, 640, 480, 16, {}, false, {}},
        {"no width", false, MEDIASUBTYPE_RGB24, 0, 480, 24, {}, false, {}},
        {"no height", false, MEDIASUBTYPE_RGB24, 640, 0, 24, {}, false, {}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        VIDEOINFOHEADER info{};
        VIDEOINFOHEADER2 info2{};
        BITMAPINFOHEADER& header = c.info2 ? info2.bmiHeader : info.bmiHeader;
        (c.info2 ? info2.rcSource : info.rcSource) = c.source;
        header.biSize = sizeof(header);
        header.biWidth = c.width;
        header.biHeight = c.height;
        header.biBitCount = c.bits;
        header.biCompression = BI_RGB;
        AM_MEDIA_TYPE type{};
        type.majortype = MEDIATYPE_Video;
        type.subtype = c.subtype;
        type.formattype = c.info2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
        type.cbFormat = c.info2 ? sizeof(info2) : sizeof(info);
        type.pbFormat = c.info2 ? reinterpret_cast<BYTE*>(&info2) : reinterpret_cast<BYTE*>(&info);
        camera::FrameLayout layout;
        ASSERT_EQ(camera::FrameLayoutOf(type, layout), c.known);
        if (!c.known) continue;
        EXPECT_EQ(layout.width, c.expected.width);
        EXPECT_EQ(layout.height, c.expected.height);
        EXPECT_EQ(layout.left, c.expected.left);
        EXPECT_EQ(layout.top, c.expected.top);
        EXPECT_EQ(layout.stride, c.expected.stride);
        EXPECT_EQ(layout.rows, c.expected.rows);
        EXPECT_EQ(layout.topDown, c.expected.topDown);
    }
}

// A 2 x 3 picture in 4-pixel rows, bottom row first, then top row first: both come out
// upright, the padding left behind.
TEST(FrameLayout, CopiesThePictureUpright) {
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        const camera::FrameLayout layout{2, 3, 1, 0, 12, 3, topDown};
        BYTE buffer[36];
        for (int row = 0; row < 3; ++row)
            for (int i = 0; i < 12; ++i) {
                const int pictureRow = topDown ? row : 2 - row;
                buffer[row * 12 + i] = static_cast<BYTE>(i >= 3 && i < 9 ? 10 * pictureRow + (i - 3) : 0xEE);
            }
        BYTE out[3][8] = {};
        Gdiplus::BitmapData pixels{};
        pixels.Width = 2;
        pixels.Height = 3;
        pixels.Stride = 8;
        pixels.Scan0 = out;
        camera::CopyUpright(buffer, layout, pixels);
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < 6; ++i) EXPECT_EQ(out[y][i], 10 * y + i) << y << "," << i;
    }
}

TEST(VideoCameraCallback, HasAFixedCountAndForwardsBuffersOnlyWhenAsked) {
    CKVTVideoCameraCB callback;
    EXPECT_EQ(callback.AddRef(), 2u);
    EXPECT_EQ(callback.Release(), 1u);
    ISampleGrabberCB* asked = nullptr;
    EXPECT_EQ(callback.QueryInterface(IID_ISampleGrabberCB, reinterpret_cast<void**>(&asked)), S_OK);
    EXPECT_EQ(asked, &callback);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(callback.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    IDispatch* dispatch = nullptr;
    EXPECT_EQ(callback.QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), E_NOINTERFACE);
    EXPECT_EQ(dispatch, nullptr);

    BYTE buffer[4] = {};
    EXPECT_EQ(callback.BufferCB(1.5, buffer, 4), S_OK);  // no callback: nothing happens
    struct Seen {
        double time = 0;
        BYTE* buffer = nullptr;
        long length = 0;
    } seen;
    callback.SetFrameCallback(
        [](double time, BYTE* data, long length, void* user) {
            *static_cast<Seen*>(user) = Seen{time, data, length};
        },
        &seen);
    EXPECT_EQ(callback.BufferCB(2.5, buffer, 4), S_OK);
    EXPECT_EQ(seen.time, 2.5);
    EXPECT_EQ(seen.buffer, buffer);
    EXPECT_EQ(seen.length, 4);
    EXPECT_EQ(callback.SampleCB(3.0, nullptr), S_OK);
}

// Counts the owner's child windows (the renderer's video window while capture runs).
BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> ChildWindows(HWND parent) {
    std::vector<HWND> children;
    ::EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

RECT RectInParent(HWND child) {
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

class WebCamHolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A private area, so the counts are this process's own.
        ::SetEnvironmentVariableW(camera_sim::AreaVariable, L"Local\\EbrodexCameraSimArea.holder_tests");
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }

    void SetUp() override {
        ASSERT_TRUE(gdiplus_.Startup(false));
        ASSERT_TRUE(sim_.Loaded());
        ASSERT_TRUE(area_.ok());
        area_.Reset();
        ASSERT_TRUE(sim_.Register(1));
        parent_ = ::CreateWindowExW(0, L"Static", L"holder test", WS_POPUP | WS_VISIBLE, 0, 0, 600, 600, nullptr,
                                    nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
        ASSERT_TRUE(holder_.Create(parent_));
        ::SetWindowPos(holder_.GetSafeHwnd(), nullptr, 0, 0, 400, 400, SWP_NOZORDER | SWP_SHOWWINDOW);
    }

    void TearDown() override {
        holder_.StopCapture();
        holder_.DestroyWindow();
        if (parent_) ::DestroyWindow(parent_);
        sim_.Unregister();
        EXPECT_TRUE(NothingLeftRunning());
    }

    int Start() { return holder_.StartCapture(400, 400, holder_.GetSafeHwnd()); }

    bool NothingLeftRunning() {
        return WaitUntil([&] { return area_->liveObjects == 0 && area_->streamingThreads == 0; }, 5000);
    }

    std::unique_ptr<Gdiplus::Bitmap> WaitForFrame() {
        std::unique_ptr<Gdiplus::Bitmap> frame;
        WaitUntil([&] { return (frame = holder_.GrabFrame()) != nullptr; }, kFrameWaitMs, 50);
        return frame;
    }

    // Every pixel of the frame against the camera's picture, top row first; the moving
    // square's rows only where the square cannot be.
    static int MismatchedPixels(Gdiplus::Bitmap& frame) {
        const int width = static_cast<int>(frame.GetWidth());
        const int height = static_cast<int>(frame.GetHeight());
        const std::vector<std::uint32_t> pixels = testing_support::PixelsOf(frame, PixelFormat32bppARGB);
        const camera_sim::MarkerPlace marker = camera_sim::Marker(width, height, 0);
        int mismatches = 0;
        for (int y = 0; y < height; ++y) {
            if (y >= marker.top && y < marker.top + marker.side) continue;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = pixels[static_cast<size_t>(y) * width + x];
                const Rgb seen{static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p)};
                if (!(seen == camera_sim::PicturePixel(width, height, x, y, 0))) ++mismatches;
            }
        }
        return mismatches;
    }

    fw::GdiplusSession gdiplus_;
    testing_support::CameraSimControl sim_{EBX_CAMERA_SIM_DLL};
    camera_sim::AreaView area_;
    HWND parent_ = nullptr;
    CKVTWebCamHolder holder_;
};

TEST_F(WebCamHolderTest, HolderIsAHiddenChildWithItsIdTextAndNoSize) {
    CKVTWebCamHolder fresh;
    ASSERT_TRUE(fresh.Create(parent_));
    const HWND window = fresh.GetSafeHwnd();
    EXPECT_EQ(::GetDlgCtrlID(window), 104);
    wchar_t text[64] = {};
    ::GetWindowTextW(window, text, 64);
    EXPECT_STREQ(text, L"KVTWebCamHolder");
    const LONG style = ::GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_FALSE(::IsWindowVisible(window));
    RECT rect{};
    ::GetClientRect(window, &rect);
    EXPECT_EQ(rect.right, 0);
    EXPECT_EQ(rect.bottom, 0);
    EXPECT_EQ(fresh.Running(), 0);
}

TEST_F(WebCamHolderTest, PresenceFollowsTheCategory) {
    ASSERT_TRUE(sim_.Unregister());
    EXPECT_FALSE(CKVTWebCamHolder::IsCameraPresent());
    EXPECT_EQ(Start(), 0);
    ASSERT_TRUE(sim_.Register(1));
    EXPECT_TRUE(CKVTWebCamHolder::IsCameraPresent());
    ASSERT_TRUE(sim_.Register(2));
    EXPECT_TRUE(CKVTWebCamHolder::IsCameraPresent());
}

TEST_F(WebCamHolderTest, GrabbedFrameIsUprightAndMatchesTheCameraPicture) {
    struct SizeCase {
        int width, height;
        RECT video;  // where the video window lies in the 400 x 400 holder
    };
    const SizeCase cases[] = {
        {640, 480, {-66, 0, 467, 400}},
        {480, 640, {0, -66, 400, 467}},
        {1280, 720, {-155, 0, 556, 400}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        area_->cameras[0].width = c.width;
        area_->cameras[0].height = c.height;
        ASSERT_EQ(Start(), 1);
        EXPECT_EQ(holder_.FrameWidth(), c.width);
        EXPECT_EQ(holder_.FrameHeight(), c.height);

        const std::vector<HWND> video = ChildWindows(holder_.GetSafeHwnd());
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(::GetWindowLongW(video[0], GWL_STYLE) & 0x44000000, 0x44000000);
        const RECT placed = RectInParent(video[0]);
        EXPECT_EQ(placed.left, c.video.left);
        EXPECT_EQ(placed.top, c.video.top);
        EXPECT_EQ(placed.right, c.video.right);
        EXPECT_EQ(placed.bottom, c.video.bottom);

        std::unique_ptr<Gdiplus::Bitmap> frame = WaitForFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetWidth(), static_cast<UINT>(c.width));
        EXPECT_EQ(frame->GetHeight(), static_cast<UINT>(c.height));
        EXPECT_EQ(frame->GetPixelFormat(), PixelFormat24bppRGB);
        EXPECT_EQ(MismatchedPixels(*frame), 0);
        Gdiplus::Color topLeft, bottomLeft;
        frame->GetPixel(0, 0, &topLeft);
        frame->GetPixel(0, c.height - 1, &bottomLeft);
        EXPECT_EQ(topLeft.GetValue(), 0xFFFFFF00u);  // yellow: the top row came first
        EXPECT_EQ(bottomLeft.GetValue(), 0xFF404040u);
        EXPECT_EQ(holder_.StopCapture(), 1);
        EXPECT_TRUE(NothingLeftRunning());
        EXPECT_TRUE(ChildWindows(holder_.GetSafeHwnd()).empty());
    }
}

// As real devices and renderers give them: the size, the rows and their order come from
// the format the connection settled on, and the photo is upright, whole and no larger.
TEST_F(WebCamHolderTest, GrabbedFrameFollowsTheConnectedFormat) {
    struct FormatCase {
        const char* name;
        int width, height;
        int firstListedWidth, firstListedHeight;
        int rowPixels;
        int topDown;
    };
    const FormatCase cases[] = {
        {"first-listed 1280x720 not taken", 640, 480, 1280, 720, 0, 0},
        {"first-listed 320x240 not taken", 640, 480, 320, 240, 0, 0},
        {"width not a multiple of 4", 318, 240, 0, 0, 0, 0},
        {"rows padded to 704 pixels", 640, 480, 0, 0, 704, 0},
        {"odd width in padded rows", 318, 240, 0, 0, 330, 0},
        {"top-down", 640, 480, 0, 0, 0, 1},
        {"top-down, padded, first-listed other", 318, 240, 640, 480, 352, 1},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        area_.Reset();
        camera_sim::CameraConfig& camera = area_->cameras[0];
        camera.width = c.width;
        camera.height = c.height;
        camera.firstListedWidth = c.firstListedWidth;
        camera.firstListedHeight = c.firstListedHeight;
        camera.rowPixels = c.rowPixels;
        camera.topDown = c.topDown;
        ASSERT_EQ(Start(), 1);
        EXPECT_EQ(holder_.FrameWidth(), c.width);
        EXPECT_EQ(holder_.FrameHeight(), c.height);
        std::unique_ptr<Gdiplus::Bitmap> frame = WaitForFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetWidth(), static_cast<UINT>(c.width));
        EXPECT_EQ(frame->GetHeight(), static_cast<UINT>(c.height));
        EXPECT_EQ(MismatchedPixels(*frame), 0);
        Gdiplus::Color topLeft, topRight, bottomRight;
        frame->GetPixel(0, 0, &topLeft);
        frame->GetPixel(c.width - 1, 0, &topRight);
        frame->GetPixel(c.width - 1, c.height - 1, &bottomRight);
        EXPECT_EQ(topLeft.GetValue(), 0xFFFFFF00u);   // yellow: upright
        EXPECT_EQ(topRight.GetValue(), 0xFFFF0000u);  // red: no padding in the picture
        EXPECT_EQ(bottomRight.GetValue(), 0xFF404040u);
        holder_.StopCapture();
        ASSERT_TRUE(NothingLeftRunning());
    }
}

TEST_F(WebCamHolderTest, PictureMovesWhileCaptureRuns) {
    ASSERT_EQ(Start(), 1);
    ASSERT_NE(WaitForFrame(), nullptr);
    const LONG first = area_->samplesDelivered;
    EXPECT_TRUE(WaitUntil([&] { return area_->samplesDelivered >= first + 3; }, kFrameWaitMs));
}

TEST_F(WebCamHolderTest, ResizingTheHolderRefitsTheVideo) {
    ASSERT_EQ(Start(), 1);
    ::SetWindowPos(holder_.GetSafeHwnd(), nullptr, 0, 0, 300, 300, SWP_NOZORDER | SWP_NOMOVE);
    const std::vector<HWND> video = ChildWindows(holder_.GetSafeHwnd());
    ASSERT_EQ(video.size(), 1u);
    const RECT placed = RectInParent(video[0]);
    EXPECT_EQ(placed.left, -50);
    EXPECT_EQ(placed.top, 0);
    EXPECT_EQ(placed.right - placed.left, 400);
    EXPECT_EQ(placed.bottom - placed.top, 300);
    EXPECT_EQ(holder_.FitVideo(300, 300), 1);
    holder_.StopCapture();
    EXPECT_EQ(holder_.FitVideo(300, 300), 0);  // no video window
}

TEST_F(WebCamHolderTest, NoFrameBeforeTheFirstSample) {
    area_->cameras[0].firstSampleDelayMs = 4000;
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(holder_.GrabFrame(), nullptr);
    EXPECT_EQ(area_->samplesDelivered, 0);
    EXPECT_NE(WaitForFrame(), nullptr);

    area_->cameras[0].firstSampleDelayMs = 0;
    area_->cameras[0].sendNoSamples = 1;
    ASSERT_EQ(Start(), 1);
    EXPECT_FALSE(WaitUntil([&] { return holder_.GrabFrame() != nullptr; }, 1500, 100));
    EXPECT_EQ(holder_.GrabFrame(), nullptr);
}

TEST_F(WebCamHolderTest, StartWhileRunningRestartsFromScratch) {
    ASSERT_EQ(Start(), 1);
    ASSERT_NE(WaitForFrame(), nullptr);
    area_->cameras[0].width = 480;
    area_->cameras[0].height = 640;
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(area_->liveFilters, 1);
    EXPECT_EQ(area_->streamingThreads, 1);
    EXPECT_EQ(area_->connections, 2);
    EXPECT_EQ(ChildWindows(holder_.GetSafeHwnd()).size(), 1u);
    std::unique_ptr<Gdiplus::Bitmap> frame = WaitForFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 480u);
    EXPECT_EQ(MismatchedPixels(*frame), 0);
}

TEST_F(WebCamHolderTest, OnlyTheFirstCameraOfTheCategoryIsUsed) {
    area_->cameras[0] = camera_sim::CameraConfig{640, 480, 66, 0, 0, 0, 0, 0, 0, 0, 0};
    area_->cameras[1] = camera_sim::CameraConfig{320, 240, 66, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(sim_.Register(2));
    const CLSID first = testing_support::FirstVideoInputClass();
    const int expected = first == camera_sim::CameraClassId1 ? 1 : first == camera_sim::CameraClassId2 ? 2 : 0;
    ASSERT_NE(expected, 0);
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(area_->lastStartedCamera, expected);
    EXPECT_EQ(area_->liveFilters, 1);
    EXPECT_EQ(holder_.FrameWidth(), area_->cameras[expected - 1].width);
}

TEST_F(WebCamHolderTest, RefusingDeviceFailsTheStartAndLeavesNothing) {
    area_->cameras[0].refuseStart = camera_sim::RefuseAtConnection;
    EXPECT_EQ(Start(), 0);
    EXPECT_GE(area_->refusedStarts, 1);
    EXPECT_EQ(area_->connections, 0);
    EXPECT_TRUE(NothingLeftRunning());
    EXPECT_EQ(area_->liveFilters, 0);
    EXPECT_TRUE(ChildWindows(holder_.GetSafeHwnd()).empty());
    EXPECT_EQ(holder_.GrabFrame(), nullptr);
    EXPECT_EQ(holder_.FitVideo(400, 400), 0);

    area_->cameras[0].refuseStart = 0;
    EXPECT_EQ(Start(), 1);  // free again: the next try works
}

TEST_F(WebCamHolderTest, StopAndDestroyReleaseEverything) {
    ASSERT_EQ(Start(), 1);
    ASSERT_NE(WaitForFrame(), nullptr);
    EXPECT_EQ(holder_.StopCapture(), 1);
    EXPECT_TRUE(NothingLeftRunning());
    EXPECT_EQ(holder_.GrabFrame(), nullptr);
    EXPECT_EQ(holder_.StopCapture(), 1);  // twice is harmless

    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(area_->liveFilters, 1);
    holder_.DestroyWindow();
    EXPECT_TRUE(NothingLeftRunning());
    EXPECT_EQ(area_->liveFilters, 0);
}

TEST_F(WebCamHolderTest, CameraUnregisteredWhileRunningIsNoLongerPresent) {
    ASSERT_EQ(Start(), 1);
    ASSERT_NE(WaitForFrame(), nullptr);
    ASSERT_TRUE(sim_.Unregister());
    EXPECT_FALSE(CKVTWebCamHolder::IsCameraPresent());
    EXPECT_NE(holder_.GrabFrame(), nullptr);  // the running graph still has its last frame
    holder_.StopCapture();
    EXPECT_EQ(Start(), 0);
}

}  // namespace

namespace {

// The kiosk's thread has COM already: each start's call answers S_FALSE and still counts,
// so every stop gives one back, the retries of a camera in use too.
TEST_F(WebCamHolderTest, StartsOnAThreadWithComLeaveItsCountAsTheyFoundIt) {
    HRESULT own = E_FAIL, afterAll = E_FAIL;
    std::vector<int> starts;
    std::thread worker([&] {
        own = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const HWND parent =
            ::CreateWindowExW(0, L"Static", L"thread", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        {
            CKVTWebCamHolder holder;
            holder.Create(parent);
            for (int i = 0; i < 3; ++i) starts.push_back(holder.StartCapture(100, 100, holder.GetSafeHwnd()));
            area_->cameras[0].refuseStart = camera_sim::RefuseAtConnection;
            for (int i = 0; i < 3; ++i) starts.push_back(holder.StartCapture(100, 100, holder.GetSafeHwnd()));
            holder.StopCapture();
            holder.DestroyWindow();
        }
        ::DestroyWindow(parent);
        ::CoUninitialize();  // the thread's own: the last count
        afterAll = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ::CoUninitialize();
    });
    worker.join();
    EXPECT_EQ(own, S_OK);
    EXPECT_EQ(starts, (std::vector<int>{1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(afterAll, S_OK) << "a start left a count behind";
}

// A start on a thread without COM initialises it and the stop gives it back, once.
TEST_F(WebCamHolderTest, ComIsGivenBackOnlyByTheStartThatTookItFirst) {
    HRESULT afterStop = E_FAIL, afterSecondStop = E_FAIL;
    int started = -1;
    std::thread worker([&] {
        const HWND parent =
            ::CreateWindowExW(0, L"Static", L"thread", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        {
            CKVTWebCamHolder holder;
            holder.Create(parent);
            started = holder.StartCapture(100, 100, holder.GetSafeHwnd());
            holder.StopCapture();
            afterStop = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // S_OK: it was given back
            holder.StopCapture();
            afterSecondStop = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // S_FALSE: ours still holds
            ::CoUninitialize();
            ::CoUninitialize();
            holder.DestroyWindow();
        }
        ::DestroyWindow(parent);
    });
    worker.join();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(afterStop, S_OK);
    EXPECT_EQ(afterSecondStop, S_FALSE);
}

}  // namespace
