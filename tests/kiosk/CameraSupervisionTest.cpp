// Timer 7's camera supervision with the real webcam holder and the simulated camera:
// started on entering ModeReadAlco, kept while the camera is there, stopped and hidden
// on the first tick after it has gone or the mode has changed.
#include "camera/CKVTWebCamHolder.h"
#include "framework/GdiplusSession.h"
#include "kiosk/CHolderCamera.h"
#include "kiosk/CameraSupervision.h"
#include "kiosk/KioskStates.h"
#include "tests/support/CameraSimControl.h"
#include "tests/support/TestHelpers.h"
#include "tools/simulators/camera-sim/CameraSimArea.h"

#include <gtest/gtest.h>

using testing_support::WaitUntil;

namespace {

class CameraSupervisionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::SetEnvironmentVariableW(camera_sim::AreaVariable, L"Local\\EbrodexCameraSimArea.supervision_tests");
        ::OleInitialize(nullptr);  // as on the kiosk's thread
    }

    void SetUp() override {
        ASSERT_TRUE(gdiplus_.Startup(false));
        ASSERT_TRUE(sim_.Loaded());
        ASSERT_TRUE(area_.ok());
        area_.Reset();
        ASSERT_TRUE(sim_.Register(1));
        kiosk_ = ::CreateWindowExW(0, L"Static", L"kiosk", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                   nullptr, nullptr);
        ASSERT_TRUE(holder_.Create(kiosk_));
        ::MoveWindow(holder_.GetSafeHwnd(), 0, 42, 222, 222, TRUE);  // as the screen places it
    }

    void TearDown() override {
        holder_.DestroyWindow();
        ::DestroyWindow(kiosk_);
        sim_.Unregister();
    }

    void Tick(ScreenMode mode) { SuperviseCamera(mode, camera_, holder_.GetSafeHwnd()); }
    bool Visible() const { return ::IsWindowVisible(holder_.GetSafeHwnd()) != FALSE; }
    bool NothingLeft() {
        return WaitUntil([&] { return area_->liveObjects == 0 && area_->streamingThreads == 0; }, 5000);
    }

    fw::GdiplusSession gdiplus_;
    testing_support::CameraSimControl sim_{EBX_CAMERA_SIM_DLL};
    camera_sim::AreaView area_;
    HWND kiosk_ = nullptr;
    CKVTWebCamHolder holder_;
    CHolderCamera camera_{holder_};
};

TEST_F(CameraSupervisionTest, RunsOnlyInTheBreathTestAndStopsWhenTheCameraGoes) {
    Tick(ModeIdle);
    EXPECT_FALSE(camera_.IsRunning());
    EXPECT_FALSE(Visible());

    Tick(ModeReadAlco);
    ASSERT_TRUE(camera_.IsRunning());
    EXPECT_EQ(holder_.Running(), 1);
    EXPECT_TRUE(Visible());
    EXPECT_TRUE(WaitUntil([&] { return camera_.GrabFrame() != nullptr; }, 20000, 50));

    Tick(ModeReadAlco);  // still there: nothing restarts
    EXPECT_EQ(area_->connections, 1);
    EXPECT_TRUE(camera_.IsRunning());

    ASSERT_TRUE(sim_.Unregister());
    Tick(ModeReadAlco);
    EXPECT_FALSE(camera_.IsRunning());
    EXPECT_EQ(holder_.Running(), 0);
    EXPECT_FALSE(Visible());
    EXPECT_TRUE(NothingLeft());

    Tick(ModeReadAlco);  // still gone: stays stopped
    EXPECT_FALSE(camera_.IsRunning());
    ASSERT_TRUE(sim_.Register(1));
    Tick(ModeReadAlco);  // plugged in again: picked up on the next tick
    EXPECT_TRUE(camera_.IsRunning());
    EXPECT_TRUE(Visible());

    Tick(ModeResult);
    EXPECT_FALSE(camera_.IsRunning());
    EXPECT_FALSE(Visible());
    EXPECT_TRUE(NothingLeft());
}

TEST_F(CameraSupervisionTest, CameraThatCannotStartIsTriedAgainOnEveryTick) {
    area_->cameras[0].refuseStart = camera_sim::RefuseAtConnection;
    Tick(ModeReadAlco);
    EXPECT_FALSE(camera_.IsRunning());
    EXPECT_FALSE(Visible());
    const LONG refused = area_->refusedStarts;
    EXPECT_GE(refused, 1);
    EXPECT_TRUE(NothingLeft());
    Tick(ModeReadAlco);
    EXPECT_GT(area_->refusedStarts, refused);
    area_->cameras[0].refuseStart = 0;
    Tick(ModeReadAlco);
    EXPECT_TRUE(camera_.IsRunning());
    EXPECT_TRUE(Visible());
}

TEST_F(CameraSupervisionTest, WithoutACameraNothingShows) {
    ASSERT_TRUE(sim_.Unregister());
    Tick(ModeReadAlco);
    EXPECT_FALSE(camera_.IsRunning());
    EXPECT_FALSE(Visible());
    EXPECT_EQ(camera_.GrabFrame(), nullptr);
}

}  // namespace
