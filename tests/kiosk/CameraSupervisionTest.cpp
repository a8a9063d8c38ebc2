// Timer 7's camera supervision with the real webcam holder and the simulated camera:
// started on entering ModeReadAlco, kept while the camera is there, stopped and hidden
// on the first tick after it has gone or the mode has changed.
#include "app/EventLog.h"
#include "camera/CKVTWebCamHolder.h"
#include "framework/GdiplusSession.h"
#include "framework/OleDate.h"
#include "kiosk/CHolderCamera.h"
#include "kiosk/CTestRecorder.h"
#include "kiosk/CameraSupervision.h"
#include "kiosk/KioskStates.h"
#include "tests/app/TerminalLog.h"
#include "tests/database/CardIndexFiles.h"
#include "tests/support/CameraSimControl.h"
#include "tests/support/TestHelpers.h"
#include "tools/simulators/camera-sim/CameraSimArea.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// A camera that is listed and runs but gives no frame (a frozen driver, a covered hub, a
// device the graph could not run) must not turn every employee away as "no breath":
// after 2 s of readings without a frame the test is recorded without a photo, said once,
// and the kiosk can tell the site; a camera that gives frames again clears that.
class NoPictureTest : public CameraSupervisionTest {
protected:
    void SetUp() override {
        CameraSupervisionTest::SetUp();
        ASSERT_TRUE(::CreateDirectoryW((database_ / L"Иванов").c_str(), nullptr));
        employee_.databaseFolder = database_.path();
        employee_.employeeFolder = L"Иванов";
        logFile_ = log_ / L"Ebrodex.log";
        OpenLog(logFile_);
    }
    void TearDown() override {
        LogPath.clear();
        CameraSupervisionTest::TearDown();
    }

    // Readings every quarter second, as a tester repeats its lamp, until one registers.
    bool RegisterWithin(DWORD ms, DWORD& took) {
        const DWORD start = ::GetTickCount();
        const bool registered = WaitUntil([&] { return recorder_.RegisterAlcoData(LampGreen, kRecord); }, ms, 250);
        took = ::GetTickCount() - start;
        return registered;
    }
    size_t NoPictureLines() const {
        const std::vector<std::wstring> lines = terminal_log::Messages(logFile_);
        return static_cast<size_t>(std::count(lines.begin(), lines.end(),
                                              L"the camera delivers no picture, the test is recorded without a photo"));
    }
    std::wstring Photo() const { return database_ / L"Иванов\\01032026090507.ebrodex.png"; }

    const TestRecord kRecord{fw::OleDateFromSystemTime(SYSTEMTIME{2026, 3, 0, 1, 9, 5, 7, 0}), kAlcoholGood};
    TestFolder database_{L"nopicture-db"};
    TestFolder log_{L"nopicture-log"};
    std::wstring logFile_;
    EmployeeInfo employee_;
    std::unique_ptr<IKioskCamera> kioskCamera_ = std::make_unique<CHolderCamera>(holder_);
    CTestRecorder recorder_{kioskCamera_, employee_};
};

TEST_F(NoPictureTest, ACameraWithoutFramesHoldsTheTestTwoSecondsAtMost) {
    struct Case {
        const char* name;
        int sendNoSamples, stopAfterSamples, refuseStart;
    };
    const Case cases[] = {
        {"never a frame", 1, 0, 0},
        {"frozen after its first frames", 0, 4, 0},
        {"refuses at the graph's run", 0, 0, camera_sim::RefuseAtRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area_.Reset();
        camera_sim::CameraConfig& config = area_->cameras[0];
        config.stopAfterSamples = c.stopAfterSamples;
        if (c.stopAfterSamples > 0) {  // the frames of an earlier test, then nothing
            Tick(ModeReadAlco);
            ASSERT_TRUE(WaitUntil([&] { return area_->samplesDelivered >= c.stopAfterSamples; }, 20000));
            Tick(ModeResult);
        }
        config.sendNoSamples = c.sendNoSamples;
        config.refuseStart = c.refuseStart;
        Tick(ModeReadAlco);
        recorder_.BeginTest();
        DWORD took = 0;
        const bool registered = RegisterWithin(8000, took);
        EXPECT_TRUE(registered) << "every reading failed: the employee would be turned away";
        if (registered && camera_.IsRunning()) {
            EXPECT_GE(took, 1900u) << "a moment's gap is waited for";
        }
        EXPECT_EQ(recorder_.Dates().ebrodexDate, L"01032026090507");
        EXPECT_FALSE(testing_support::FileExists(Photo()));
        EXPECT_EQ(NoPictureLines(), camera_.IsRunning() ? 1u : 0u);
        EXPECT_EQ(recorder_.CameraDeliversNoPicture(), camera_.IsRunning());
        Tick(ModeResult);
        ASSERT_TRUE(NothingLeft());
        LogPath.clear();
        OpenLog(logFile_);
    }

    // Frames again: the next test has its photo and the kiosk no longer reports the camera.
    area_.Reset();
    Tick(ModeReadAlco);
    recorder_.BeginTest();
    DWORD took = 0;
    ASSERT_TRUE(RegisterWithin(20000, took));
    EXPECT_TRUE(testing_support::FileExists(Photo()));
    EXPECT_FALSE(recorder_.CameraDeliversNoPicture());
    EXPECT_EQ(NoPictureLines(), 0u);
}

}  // namespace
