// Recording a test from the kiosk: the reading registered with or without a camera, the
// photo's size and content, the data files and the profile.
#include "kiosk/CTestRecorder.h"

#include "app/EventLog.h"
#include "database/EmployeeLookup.h"
#include "database/TestStamp.h"
#include "devices/LampReply.h"
#include "framework/GdiplusSession.h"
#include "framework/Handles.h"
#include "framework/OleDate.h"
#include "kiosk/CQueuedResultsJob.h"
#include "kiosk/IKioskCamera.h"
#include "tests/app/TerminalLog.h"
#include "tests/database/CardIndexFiles.h"
#include "tests/database/LookupFixtures.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr wchar_t kEmployeeFolder[] = L"Цех 1\\Иванов";
constexpr wchar_t kStamp[] = L"01032026090507";

// Quadrants of the frame's central square in four colours, red outside it.
constexpr Gdiplus::ARGB kOutside = 0xFFFF0000, kTopLeft = 0xFF0000FF, kTopRight = 0xFFFFFF00, kBottomLeft = 0xFF00FFFF,
                        kBottomRight = 0xFFFF00FF;

std::unique_ptr<Gdiplus::Bitmap> BandedFrame(int width, int height) {
    auto frame = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    Gdiplus::Graphics g(frame.get());
    g.Clear(Gdiplus::Color(kOutside));
    const int side = std::min(width, height);
    const int left = (width - side) / 2, top = (height - side) / 2, half = side / 2;
    const struct {
        int x, y;
        Gdiplus::ARGB colour;
    } quadrants[] = {{0, 0, kTopLeft}, {half, 0, kTopRight}, {0, half, kBottomLeft}, {half, half, kBottomRight}};
    for (const auto& q : quadrants) {
        Gdiplus::SolidBrush brush{Gdiplus::Color(q.colour)};
        g.FillRectangle(&brush, left + q.x, top + q.y, half, half);
    }
    return frame;
}

class FakeCamera : public IKioskCamera {
public:
    bool present = false;
    bool running = false;
    int frameWidth = 0, frameHeight = 0;  // 0: no frame yet
    int grabs = 0;

    bool IsRunning() const override { return running; }
    bool IsCameraPresent() override { return present; }
    bool StartCapture(int, int, HWND) override { return false; }
    void StopCapture() override {}
    void Show(bool) override {}
    std::unique_ptr<Gdiplus::Bitmap> GrabFrame() override {
        ++grabs;
        return frameWidth > 0 ? BandedFrame(frameWidth, frameHeight) : nullptr;
    }
};

// A running camera whose frames have this size.
std::unique_ptr<IKioskCamera> Capturing(int width, int height) {
    auto camera = std::make_unique<FakeCamera>();
    camera->present = camera->running = true;
    camera->frameWidth = width;
    camera->frameHeight = height;
    return camera;
}

const TestRecord kGreen{fw::OleDateFromSystemTime(SYSTEMTIME{2026, 3, 0, 1, 9, 5, 7, 0}), kAlcoholGood};
const TestRecord kRed{kGreen.testTime, kAlcoholBad};

class TestRecorderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gdiplus_.Startup(false); }
    static void TearDownTestSuite() { gdiplus_.Shutdown(); }

    void SetUp() override {
        ASSERT_TRUE(WritePatientProfile(Folder(), {{L"Name", L"Иванов"}, {L"QuodexUserRestrictQuantity", L"2"}}));
        employee_.databaseFolder = database_.path();
        employee_.employeeFolder = kEmployeeFolder;
        logFile_ = log_ / L"Ebrodex.log";
        OpenLog(logFile_);
        recorder_.SetPauses({1, {1, 1}});
    }
    void TearDown() override { LogPath.clear(); }

    std::wstring Folder() const { return database_ / kEmployeeFolder; }
    std::wstring File(const wchar_t* extension) const { return Folder() + L"\\" + kStamp + extension; }
    std::vector<std::wstring> TakeLog() {
        const auto messages = terminal_log::Messages(logFile_);
        std::vector<std::wstring> fresh(messages.begin() + std::min(taken_, messages.size()), messages.end());
        taken_ = messages.size();
        return fresh;
    }
    std::wstring ProfileKey(const std::wstring& key) const {
        return ProfileValue(Folder() + L"\\patient.profile", key);
    }

    static fw::GdiplusSession gdiplus_;
    TestFolder database_{L"recorder-db"};
    TestFolder log_{L"recorder-log"};
    std::wstring logFile_;
    size_t taken_ = 0;
    EmployeeInfo employee_;
    std::unique_ptr<IKioskCamera> camera_ = std::make_unique<FakeCamera>();
    CTestRecorder recorder_{camera_, employee_};
    FakeCamera& Camera() { return static_cast<FakeCamera&>(*camera_); }
};

fw::GdiplusSession TestRecorderTest::gdiplus_;

using Lines = std::vector<std::wstring>;

TEST_F(TestRecorderTest, GreenWithoutACameraRecordsTheStampAndNoPhoto) {
    ASSERT_TRUE(recorder_.RegisterAlcoData(LampGreen, kGreen));
    EXPECT_EQ(TakeLog(), Lines{L"RegisterAlcoData"});
    EXPECT_EQ(recorder_.Dates().ebrodexDate, kStamp) << "the stamp of the record's time";
    EXPECT_FALSE(recorder_.CameraPresent());
    EXPECT_EQ(Camera().grabs, 0);
    EXPECT_FALSE(FileExists(File(L".ebrodex.png")));
    EXPECT_FALSE(FileExists(File(L".measure")));
    EXPECT_FALSE(FileExists(File(L".quodex")));

    ASSERT_TRUE(recorder_.SaveTestResult(kGreen));
    EXPECT_EQ(TakeLog(), Lines{L"Test data successfully saved to patient.profile."});
    EXPECT_EQ(ProfileKey(L"EbrodexDate"), kStamp);
    EXPECT_EQ(ProfileKey(L"QuodexUserRestrictQuantity"), L"2") << "a negative test keeps the counter";
    EXPECT_EQ(ProfileKey(L"QuodexDate"), L"<missing>");
}

TEST_F(TestRecorderTest, RedWithAWideFrameLeavesTheCentralSquareAndTheDataFiles) {
    camera_ = Capturing(1280, 720);
    ASSERT_TRUE(recorder_.RegisterAlcoData(LampRed, kRed));
    EXPECT_TRUE(FileExists(File(L".measure")));
    EXPECT_TRUE(FileExists(File(L".quodex")));

    // Decoded with the system's decoder from the file: the frame's central 720 x 720.
    const std::wstring photo = File(L".ebrodex.png");
    ASSERT_TRUE(FileExists(photo));
    {
        Gdiplus::Bitmap decoded(photo.c_str());
        ASSERT_EQ(decoded.GetLastStatus(), Gdiplus::Ok);
        GUID format{};
        decoded.GetRawFormat(&format);
        EXPECT_TRUE(IsEqualGUID(format, Gdiplus::ImageFormatPNG));
        ASSERT_EQ(decoded.GetWidth(), 512u);
        ASSERT_EQ(decoded.GetHeight(), 512u);
        const struct {
            int x, y;
            Gdiplus::ARGB colour;
        } probes[] = {{1, 1, kTopLeft},     {510, 1, kTopRight},      {1, 510, kBottomLeft},  {510, 510, kBottomRight},
                      {250, 250, kTopLeft}, {261, 261, kBottomRight}, {128, 384, kBottomLeft}};
        for (const auto& p : probes) {
            Gdiplus::Color pixel;
            decoded.GetPixel(p.x, p.y, &pixel);
            const Gdiplus::Color want(p.colour);
            EXPECT_NEAR(pixel.GetR(), want.GetR(), 2) << p.x << "," << p.y;
            EXPECT_NEAR(pixel.GetG(), want.GetG(), 2) << p.x << "," << p.y;
            EXPECT_NEAR(pixel.GetB(), want.GetB(), 2) << p.x << "," << p.y;
            EXPECT_EQ(pixel.GetA(), 255) << p.x << "," << p.y;
        }
    }
    ASSERT_TRUE(recorder_.SaveTestResult(kRed));
    EXPECT_EQ(ProfileKey(L"QuodexUserRestrictQuantity"), L"3");
    EXPECT_EQ(ProfileKey(L"QuodexDate"), kStamp);
    EXPECT_EQ(ProfileKey(L"EbrodexDate"), kStamp);
}

TEST_F(TestRecorderTest, ASmallFrameIsSavedAtItsOwnSize) {
    camera_ = Capturing(640, 480);
    ASSERT_TRUE(recorder_.RegisterAlcoData(LampGreen, kGreen));
    Gdiplus::Bitmap decoded(File(L".ebrodex.png").c_str());
    ASSERT_EQ(decoded.GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(decoded.GetWidth(), 640u);
    EXPECT_EQ(decoded.GetHeight(), 480u);
}

TEST_F(TestRecorderTest, WhatTheCameraStateMeansForTheTest) {
    // Capturing but no frame yet: not registered, no timer, the next reading tries again.
    camera_ = Capturing(0, 0);
    EXPECT_FALSE(recorder_.RegisterAlcoData(LampRed, kRed));
    EXPECT_EQ(TakeLog(), (Lines{L"RegisterAlcoData", L"RegisterAlcoData: failed"}));
    EXPECT_EQ(Camera().grabs, 1);
    EXPECT_FALSE(FileExists(File(L".measure")));
    EXPECT_EQ(recorder_.Dates().ebrodexDate, L"");

    // Listed but not capturing (it failed to start): recorded without a photo, and said so.
    Camera().running = false;
    ASSERT_TRUE(recorder_.RegisterAlcoData(LampRed, kRed));
    const Lines lines = TakeLog();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"RegisterAlcoData");
    EXPECT_NE(lines[1].find(L"without a photo"), std::wstring::npos);
    EXPECT_TRUE(recorder_.CameraPresent());
    EXPECT_FALSE(FileExists(File(L".ebrodex.png")));
    EXPECT_TRUE(FileExists(File(L".quodex")));
    EXPECT_EQ(recorder_.Dates().ebrodexDate, kStamp);

    // A new test starts clean.
    recorder_.BeginTest();
    EXPECT_EQ(recorder_.Dates().ebrodexDate, L"");
}

// The folder gone since the lookup: the photo goes beside the result queue, to be put in
// its place with the queued result; without a folder for it, it is lost unreported.
TEST_F(TestRecorderTest, APhotoTheFolderCannotTakeIsKeptForTheQueue) {
    camera_ = Capturing(640, 480);
    employee_.employeeFolder = L"Нет такой папки";
    ASSERT_TRUE(recorder_.RegisterAlcoData(LampGreen, kGreen));
    EXPECT_EQ(TakeLog(), Lines{L"RegisterAlcoData"});
    EXPECT_EQ(recorder_.KeptPhoto(), L"");

    const std::wstring keep = log_ / L"ResultQueue";
    recorder_.SetPhotoKeepFolder(keep);
    recorder_.BeginTest();
    ASSERT_TRUE(recorder_.RegisterAlcoData(LampGreen, kGreen));
    EXPECT_EQ(TakeLog(),
              (Lines{L"RegisterAlcoData", L"RegisterAlcoData: the photo could not be written, it is queued"}));
    EXPECT_EQ(recorder_.KeptPhoto(), keep + L"\\" + kStamp + L".ebrodex.png");
    EXPECT_EQ(recorder_.Dates().ebrodexDate, kStamp);
    {
        Gdiplus::Bitmap kept(recorder_.KeptPhoto().c_str());
        ASSERT_EQ(kept.GetLastStatus(), Gdiplus::Ok);
        EXPECT_EQ(kept.GetWidth(), 640u);
    }
    recorder_.BeginTest();
    EXPECT_EQ(recorder_.KeptPhoto(), L"");
}

// The folder gone since the lookup: the verdict is registered all the same, and the
// missing data files are told to the caller, which queues the result.
TEST_F(TestRecorderTest, DataFilesThatCannotBeWrittenStillRegisterTheVerdict) {
    employee_.employeeFolder = L"Нет такой папки";
    EXPECT_TRUE(recorder_.RegisterAlcoData(LampRed, kRed));
    EXPECT_EQ(TakeLog(),
              (Lines{L"RegisterAlcoData", L"RegisterAlcoData: the data files could not be written, they are queued"}));
    EXPECT_TRUE(recorder_.DataFilesMissing());
    EXPECT_EQ(recorder_.Dates().ebrodexDate, kStamp);

    EXPECT_FALSE(recorder_.SaveTestResult(kRed));
    EXPECT_EQ(TakeLog(), Lines{L"Error writing to patient.profile! All data lost. Abnormal termination of testing."});
    EXPECT_FALSE(recorder_.RegisterAlcoData(LampNone, kGreen));
    EXPECT_TRUE(TakeLog().empty());
    recorder_.BeginTest();
    EXPECT_FALSE(recorder_.DataFilesMissing());
}

// The result is on disk in the queue before anything of it goes into the profile, so a
// terminal ended during the save's rounds loses nothing; once the profile and the folder
// hold everything the entry goes. A profile that cannot be saved leaves it queued.
TEST_F(TestRecorderTest, TheResultIsQueuedBeforeItsSaveAndLeavesOnceInPlace) {
    CQueuedResultsJob queue(log_ / L"ResultQueue");
    recorder_.SetQueue(&queue);
    ASSERT_TRUE(recorder_.RegisterAlcoData(LampRed, kRed));
    std::vector<QueuedResult> pending = queue.Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].stamp, kStamp);
    EXPECT_EQ(pending[0].alcoholState, kAlcoholBad);
    EXPECT_EQ(pending[0].identity, recorder_.Current().identity);
    EXPECT_EQ(pending[0].identity.rfind(kStamp, 0), 0u) << "the identity starts with the stamp";
    EXPECT_TRUE(ProfileKey(L"EbrodexDate").empty() || ProfileKey(L"EbrodexDate") == L"<missing>");

    ASSERT_TRUE(recorder_.SaveTestResult(kRed));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(ProfileKey(L"QuodexUserRestrictQuantity"), L"3");
    EXPECT_EQ(ProfileKey(L"EbrodexResults"), pending[0].identity);

    recorder_.BeginTest();
    ASSERT_TRUE(recorder_.RegisterAlcoData(LampGreen, TestRecord{kGreen.testTime + 1, kAlcoholGood}));
    TakeLog();
    {
        const fw::UniqueFile held(::CreateFileW((Folder() + L"\\patient.profile").c_str(), GENERIC_READ, 0, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        EXPECT_FALSE(recorder_.SaveTestResult(kGreen));
    }
    EXPECT_EQ(TakeLog(), (Lines{L"Error writing to patient.profile! All data lost. Abnormal termination of testing.",
                                L"Test data queued for a later save."}));
    pending = queue.Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].identity, recorder_.Current().identity);
}

// A positive result whose profile is saved but whose photo the employee's folder refuses
// stays queued for the photo, marked as saved: a later positive test and the queue's
// apply then do not count it again.
TEST_F(TestRecorderTest, AResultQueuedOnlyForItsPhotoIsNotCountedAgain) {
    camera_ = Capturing(640, 480);
    CQueuedResultsJob queue(log_ / L"ResultQueue");
    recorder_.SetQueue(&queue);
    const std::wstring blocker = File(L".ebrodex.png");
    ASSERT_TRUE(::CreateDirectoryW(blocker.c_str(), nullptr));  // in the way of the photo
    ASSERT_TRUE(recorder_.RegisterAlcoData(LampRed, kRed));
    ASSERT_TRUE(recorder_.SaveTestResult(kRed));
    EXPECT_EQ(ProfileKey(L"QuodexUserRestrictQuantity"), L"3");
    std::vector<QueuedResult> pending = queue.Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(pending[0].profileSaved);

    const TestRecord later{kRed.testTime + 1.0 / 24, kAlcoholBad};
    recorder_.BeginTest();
    ASSERT_TRUE(recorder_.RegisterAlcoData(LampRed, later));
    ASSERT_TRUE(recorder_.SaveTestResult(later));
    EXPECT_EQ(ProfileKey(L"QuodexUserRestrictQuantity"), L"4");

    ASSERT_TRUE(::RemoveDirectoryW(blocker.c_str()));
    queue.Retry({database_.path()}, nullptr, {1, 1});
    queue.Wait();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(ProfileKey(L"QuodexUserRestrictQuantity"), L"4") << "counted once";
    EXPECT_EQ(ProfileKey(L"EbrodexDate"), recorder_.Dates().ebrodexDate) << "the later test stays the last";
    EXPECT_TRUE(testing_support::FileExists(File(L".ebrodex.png")));
}

}  // namespace
