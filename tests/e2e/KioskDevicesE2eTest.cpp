// The kiosk exe under Wine with a connected sample database, the simulated card reader
// driver beside it and the tester simulator on COM ports: the idle screen follows the
// devices, and a card read while idle runs the search.
#include "storage/CKVTKeyFile.h"
#include "tests/devices/DevMgrSimRegistration.h"
#include "tests/e2e/KioskWithDevices.h"
#include "framework/GdiplusSession.h"
#include "tools/simulators/camera-sim/CameraSimArea.h"
#include "tools/simulators/devmgr-sim/DevMgrSimArea.h"
#include "tests/support/CameraSimControl.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testing_support;

namespace {

TEST_F(KioskWithDevices, IdleScreenFollowsReaderAndTesterComingAndGoing) {
    StartKiosk();
    ASSERT_TRUE(
        LogShows({L"Terminal started in runtime mode", L"SetActiveMode: ModeInit", L"SetActiveState: StateStartup",
                  L"SetActiveMode: ModeIdle", L"SetActiveState: StateCheckDevices", L"SetActiveState: StateIdle"}));
    HWND window = kiosk_.WaitForVisibleWindow(L"#32770", 30000);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(KeepMaximized(window));
    SaveScreenshot(BinFolder() + L"\\kiosk-idle.png");

    SetTesters("unplug");
    ASSERT_TRUE(LogShows({L"SetActiveState: StateNoDeviceAlco"}));
    SetTesters("plug");
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));

    SetReader("absent");
    ASSERT_TRUE(LogShows({L"SetActiveState: StateNoRFID"}));
    SaveScreenshot(BinFolder() + L"\\kiosk-no-rfid.png");
    SetReader("");
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));

    kiosk_.Close(window);
    ASSERT_TRUE(LogShows({L"Terminal stopped"}));
    EXPECT_TRUE(kiosk_.WaitForExit(30000));
}

TEST_F(KioskWithDevices, CardReadWhileIdleSearchesAndACardDuringTheErrorScreenIsBusy) {
    StartKiosk();
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    PresentCard("Em-Marine[0012] 018,34567");
    ASSERT_TRUE(LogShows({L"Query Card ID = [0000000012128707] 018,34567, raw = 'Em-Marine[0012] 018,34567\r\n'",
                          L"SetActiveState: StateUserSearch", L"SetActiveMode: ModeShowError",
                          L"SetActiveState: StateUserNotFound", L"Card ID not found"}));
    PresentCard("Em-Marine[0012] 018,34567");
    ASSERT_TRUE(LogShows({L"Busy now, try later", L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}));
}

TEST_F(KioskWithDevices, AnEmployeesCardIsFoundTestedAndRecorded) {
    const std::wstring database = work_ + L"\\База";
    const std::wstring ivanov = database + L"\\Цех 1\\Иванов Иван Иванович";
    const std::wstring petrov = database + L"\\Цех 1\\Петров Пётр Петрович";
    // Photos of earlier tests: one 31 days old, one of yesterday.
    const std::wstring old = PhotoOfDaysAgo(31), recent = PhotoOfDaysAgo(1);
    ASSERT_TRUE(WriteFileBytes(ivanov + L"\\" + old, "old"));
    ASSERT_TRUE(WriteFileBytes(ivanov + L"\\" + recent, "recent"));
    // A photo named by the profile, shown on the panel.
    ASSERT_TRUE(
        ::CopyFileW((BinFolder() + L"\\gfx\\background2.jpg").c_str(), (ivanov + L"\\фото.jpg").c_str(), FALSE));
    {
        CKVTKeyFile file;
        ASSERT_TRUE(file.Open(ivanov + L"\\patient.profile", 1, 0));
        file.SetValue(L"Photo", L"фото.jpg", CKVTKeyFile::ScrambledMarker);
        ASSERT_TRUE(file.SaveRetry(1, 0));
    }

    // The work log is read as little as possible while the kiosk writes it: the kiosk
    // opens it without sharing and drops a line it cannot open. The test follows the
    // employees' files instead and reads the log once the kiosk has nothing to say.
    const std::wstring profile = ivanov + L"\\patient.profile";
    const std::wstring second = petrov + L"\\patient.profile";
    StartKiosk();
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    HWND window = kiosk_.WaitForVisibleWindow(L"#32770", 30000);
    ASSERT_NE(window, nullptr);
    PresentCard("Em-Marine[0000] 026,11068");
    // The purge starts with the breath test, in the same step.
    ASSERT_TRUE(WaitUntil([&] { return !FileExists(ivanov + L"\\" + old); }, 30000)) << "purged";
    EXPECT_TRUE(FileExists(ivanov + L"\\" + recent));
    ASSERT_TRUE(KeepMaximized(window));
    SaveScreenshot(BinFolder() + L"\\kiosk-employee.png");

    // Green: admitted, the stamp saved; no camera here, so no photo.
    SetTesters("lamp green");
    ASSERT_TRUE(WaitUntil([&] { return IsRecentStamp(ProfileValue(profile, L"EbrodexDate")); }, 30000, 250));
    ASSERT_TRUE(WaitForQuietLog());
    ASSERT_TRUE(LogShows({L"Query Card ID = [00000000001A2B3C] 026,11068, raw = 'Em-Marine[0000] 026,11068\r\n'",
                          L"SetActiveState: StateUserSearch", L"Card ID found", L"SetActiveState: StateReadAlco",
                          L"SetActiveMode: ModeReadAlco", L"RegisterAlcoData", L"SetActiveMode: ModeResult",
                          L"Alco state = 0 [-1 undef, 0 good, 1 bad]", L"SetActiveState: StateResultGood",
                          L"RESULT = ADMITTED", L"Test data successfully saved to patient.profile."},
                         1000));
    EXPECT_EQ(ProfileValue(profile, L"Name"), L"Иванов Иван Иванович");
    EXPECT_EQ(ProfileValue(profile, L"Photo"), L"фото.jpg");
    EXPECT_EQ(ProfileValue(profile, L"QuodexUserRestrictQuantity"), L"<missing>");
    EXPECT_EQ(ReadFileBytes(profile).substr(0, 2), std::string("\x5E\x00", 2)) << "scrambled";
    EXPECT_EQ(FilesIn(ivanov, L"*.measure").size(), 0u);
    EXPECT_EQ(FilesIn(ivanov, L"*.ebrodex.png").size(), 1u) << "the recent photo only";

    // Red for another employee: not admitted, the data files and the count. The card is
    // shown again until the kiosk, back from the result screen, takes it.
    SetTesters("lamp red");
    ASSERT_TRUE(WaitUntil(
        [&] {
            PresentCard("Em-Marine[0000] 012,34567");
            return WaitUntil([&] { return IsRecentStamp(ProfileValue(second, L"EbrodexDate")); }, 3000, 250);
        },
        60000, 0));
    SetTesters("lamp none");
    ASSERT_TRUE(WaitForQuietLog());
    ASSERT_TRUE(
        LogShows({L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle", L"Card ID found",
                  L"SetActiveMode: ModeReadAlco", L"RegisterAlcoData", L"Alco state = 1 [-1 undef, 0 good, 1 bad]",
                  L"RESULT = NOT ADMITTED", L"Test data successfully saved to patient.profile."},
                 1000));
    const std::wstring stamp = ProfileValue(second, L"EbrodexDate");
    EXPECT_EQ(ProfileValue(second, L"QuodexDate"), stamp);
    EXPECT_EQ(ProfileValue(second, L"QuodexUserRestrictQuantity"), L"1");
    EXPECT_TRUE(FileExists(petrov + L"\\" + stamp + L".measure"));
    EXPECT_TRUE(FileExists(petrov + L"\\" + stamp + L".quodex"));
    EXPECT_EQ(FilesIn(petrov, L"*.png").size(), 0u);

    // The report of the tests' days lists both, with the verdicts the files tell.
    const std::wstring first = ProfileValue(profile, L"EbrodexDate");
    const auto day = [](const std::wstring& s) {
        return s.substr(0, 2) + L"." + s.substr(2, 2) + L"." + s.substr(4, 4);
    };
    const auto time = [](const std::wstring& s) {
        return s.substr(8, 2) + L":" + s.substr(10, 2) + L":" + s.substr(12, 2);
    };
    TestProcess report;
    ASSERT_TRUE(
        report.Start(BinFolder() + L"\\EbrodexReport.exe", {database, day(first), day(stamp), work_ + L"\\report"}));
    ASSERT_TRUE(report.WaitForExit(60000));
    EXPECT_EQ(report.ExitCode(), 0u) << "every test classified";
    const std::wstring csv = Utf8ToWide(ReadFileBytes(work_ + L"\\report.csv").substr(3));
    EXPECT_NE(csv.find(L"\r\n" + day(first) + L";" + time(first) + L";Иванов Иван Иванович;"), std::wstring::npos)
        << WideToUtf8(csv);
    EXPECT_NE(csv.find(L";Цех 1\\Иванов Иван Иванович;допущен;;без фото\r\n"), std::wstring::npos);
    EXPECT_NE(csv.find(L"\r\n" + day(stamp) + L";" + time(stamp) + L";Петров Пётр Петрович;"), std::wstring::npos);
    EXPECT_NE(csv.find(L";Цех 1\\Петров Пётр Петрович;не допущен (алкоголь);;\r\n"), std::wstring::npos);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), L'\n'), 3) << "the header and the two tests";
}

// The same card right after its result is blocked for the standard 30 minutes. A red
// result whose profile another program holds is shown as the connection error, queued,
// survives a kill of the terminal, and is saved once the file is free again.
TEST_F(KioskWithDevices, ARepeatIsBlockedAndAResultThatCannotBeSavedIsQueuedUntilItCanBe) {
    const std::wstring database = work_ + L"\\База";
    const std::wstring ivanov = database + L"\\Цех 1\\Иванов Иван Иванович\\patient.profile";
    const std::wstring petrov = database + L"\\Цех 1\\Петров Пётр Петрович\\patient.profile";
    logPollMs_ = 1000;
    StartKiosk();
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    PresentCard("Em-Marine[0000] 026,11068");
    ASSERT_TRUE(LogShows({L"Card ID found", L"SetActiveMode: ModeReadAlco"}));
    SetTesters("lamp green");
    ASSERT_TRUE(LogShows({L"RESULT = ADMITTED", L"Test data successfully saved to patient.profile."}));
    SetTesters("lamp none");
    ASSERT_TRUE(LogShows({L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}, 30000));
    PresentCard("Em-Marine[0000] 026,11068");
    ASSERT_TRUE(LogShows({L"Card ID found", L"SetActiveMode: ModeShowError", L"SetActiveState: StateUserBlocked",
                          L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}));

    PresentCard("Em-Marine[0000] 012,34567");
    ASSERT_TRUE(LogShows({L"Card ID found", L"SetActiveMode: ModeReadAlco"}));
    TestProcess holder;
    ASSERT_TRUE(holder.Start(BinFolder() + L"\\database_test_holder.exe", {petrov}));
    ASSERT_TRUE(WaitForFile(petrov + L".held", 20000));
    SetTesters("lamp red");
    ASSERT_TRUE(LogShows({L"RESULT = NOT ADMITTED",
                          L"Error writing to patient.profile! All data lost. Abnormal termination of testing.",
                          L"Test data queued for a later save.", L"SetActiveMode: ModeShowError",
                          L"SetActiveState: StateNoConnection"}));
    SetTesters("lamp none");
    const std::wstring queue = DataFolderPath() + L"\\ResultQueue";
    EXPECT_EQ(FilesIn(queue, L"*.result").size(), 1u);

    kiosk_.Terminate();  // a power cut, as far as the terminal can tell
    ASSERT_TRUE(kiosk_.WaitForExit(20000));
    holder.Terminate();
    ASSERT_TRUE(holder.WaitForExit(20000));
    ::DeleteFileW((petrov + L".held").c_str());
    EXPECT_EQ(ProfileValue(petrov, L"QuodexUserRestrictQuantity"), L"<missing>");

    StartKiosk();
    ASSERT_TRUE(LogShows({L"Terminal started in runtime mode", L"Queued test data saved to patient.profile."}));
    const std::wstring stamp = ProfileValue(petrov, L"EbrodexDate");
    EXPECT_TRUE(IsRecentStamp(stamp)) << WideToUtf8(stamp);
    EXPECT_EQ(ProfileValue(petrov, L"QuodexDate"), stamp);
    EXPECT_EQ(ProfileValue(petrov, L"QuodexUserRestrictQuantity"), L"1");
    EXPECT_EQ(ProfileValue(petrov, L"Name"), L"Петров Пётр Петрович");
    EXPECT_TRUE(WaitUntil([&] { return FilesIn(queue, L"*.result").empty(); }, 10000));
    EXPECT_TRUE(IsRecentStamp(ProfileValue(ivanov, L"EbrodexDate")));
}

TEST_F(KioskWithDevices, CardWhileTheDatabaseIsUnreachableShowsTheConnectionError) {
    StartKiosk();
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    const std::wstring database = work_ + L"\\База";
    ASSERT_TRUE(::MoveFileW(database.c_str(), (database + L" (moved)").c_str()));  // the share went away
    PresentCard("Em-Marine[0012] 018,34567");
    ASSERT_TRUE(LogShows({L"SetActiveState: StateUserSearch", L"SetActiveMode: ModeShowError",
                          L"SetActiveState: StateNoConnection", L"Database connection error",
                          L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}));
}

// With the maker's control installed (our stand-in, registered as an installer would),
// the kiosk hosts it, calls its methods, and opens the reader only when event 6 names it.
class KioskWithControl : public KioskWithDevices {
protected:
    void SetUp() override {
        KioskWithDevices::SetUp();
        ASSERT_TRUE(area_.ok());
        area_->pollAnswer = 1;
        ASSERT_TRUE(RegisterDevMgrSim(EBX_DEVMGR_SIM_DLL));
    }
    void TearDown() override {
        KioskWithDevices::TearDown();
        UnregisterDevMgrSim(EBX_DEVMGR_SIM_DLL);
    }
    bool Called(int32_t dispId, int32_t argument) const {
        for (LONG i = 0; i < area_->callCount && i < devmgr_sim::MaxCalls; ++i) {
            const devmgr_sim::Call& call = area_->calls[i];
            if (call.dispId == dispId && call.accepted && (argument < 0 || call.firstArgValue == argument)) return true;
        }
        return false;
    }

    const std::wstring areaName_ = L"Local\\EbrodexKioskControlTest";
    devmgr_sim::AreaView area_{areaName_};
};

TEST_F(KioskWithControl, ControlIsHostedAndItsEventOpensTheReader) {
    StartKiosk({std::wstring(devmgr_sim::AreaVariable) + L"=" + areaName_});
    ASSERT_TRUE(LogShows({L"SetActiveState: StateStartup"}));
    ASSERT_TRUE(WaitUntil([&] { return area_->active != 0 && Called(13, 0) && Called(4, 84); }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return Called(1, -1); }, 30000)) << "timer 2 calls method 1";

    // No announcement yet: the reader stays closed, however long the start-up waits.
    ASSERT_TRUE(
        LogShows({L"SetActiveMode: ModeIdle", L"SetActiveState: StateCheckDevices", L"SetActiveState: StateNoRFID"}));
    ASSERT_TRUE(area_.QueueEvent6(L"OTHER01", L"KRVTEST other", 0));   // not a card reader
    ASSERT_TRUE(area_.QueueEvent6(L"KRV0001", L"KRVRFID reader", 1));  // flag set: ignored
    ASSERT_TRUE(area_.QueueEvent6(L"KRV0001", L"KRVRFID reader", 0));
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    PresentCard("Em-Marine[0012] 018,34567");
    ASSERT_TRUE(LogShows({L"Query Card ID = [0000000012128707] 018,34567, raw = 'Em-Marine[0012] 018,34567\r\n'"}));
}

// With the simulated webcam listed, the breath-test screen shows its live picture in the
// photo square (400 pixels at y 75 on 1920 x 1080), and the picture goes when the camera
// does or the breath test ends.
class KioskWithCamera : public KioskWithDevices {
protected:
    void SetUp() override {
        KioskWithDevices::SetUp();
        ASSERT_TRUE(area_.ok());
        area_.Reset();
        ASSERT_TRUE(camera_.Register(1));
    }
    void TearDown() override {
        KioskWithDevices::TearDown();
        camera_.Unregister();
    }

    static COLORREF ScreenPixel(int x, int y) {
        const HDC screen = ::GetDC(nullptr);
        const COLORREF colour = ::GetPixel(screen, x, y);
        ::ReleaseDC(nullptr, screen);
        return colour;
    }

    const std::wstring areaName_ = L"Local\\EbrodexKioskCameraTest";
    camera_sim::AreaView area_{areaName_};
    CameraSimControl camera_{EBX_CAMERA_SIM_DLL};
};

TEST_F(KioskWithCamera, BreathTestShowsTheLivePictureInThePhotoSquare) {
    StartKiosk({std::wstring(camera_sim::AreaVariable) + L"=" + areaName_});
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    HWND window = kiosk_.WaitForVisibleWindow(L"#32770", 30000);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(KeepMaximized(window));
    const HWND holder = ::GetDlgItem(window, 104);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(::IsWindowVisible(holder));
    EXPECT_EQ(area_->streamingThreads, 0);

    PresentCard("Em-Marine[0000] 012,34567");
    ASSERT_TRUE(LogShows({L"SetActiveMode: ModeReadAlco"}));
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(holder) && area_->samplesDelivered > 2; }, 10000));
    RECT square{};
    ::GetWindowRect(holder, &square);
    EXPECT_EQ(square.left, 0);
    EXPECT_EQ(square.top, 75);
    EXPECT_EQ(square.right, 400);
    EXPECT_EQ(square.bottom, 475);

    // 640 x 480 covering 400 x 400: scaled to 533 x 400, 66 pixels cut on the left.
    struct Probe {
        int x, y;
        camera_sim::Rgb colour;
    };
    const Probe probes[] = {
        {30, 75 + 50, camera_sim::Yellow}, {200, 75 + 50, camera_sim::Red},   {200, 75 + 150, camera_sim::Green},
        {200, 75 + 250, camera_sim::Blue}, {200, 75 + 395, camera_sim::Grey},
    };
    auto shows = [&](const Probe& p) {
        const COLORREF seen = ScreenPixel(p.x, p.y);
        return GetRValue(seen) == p.colour.r && GetGValue(seen) == p.colour.g && GetBValue(seen) == p.colour.b;
    };
    EXPECT_TRUE(WaitUntil([&] { return std::all_of(std::begin(probes), std::end(probes), shows); }, 10000));
    for (const Probe& p : probes)
        EXPECT_TRUE(shows(p)) << p.x << "," << p.y << " is " << std::hex << ScreenPixel(p.x, p.y);
    SaveScreenshot(BinFolder() + L"\\kiosk-breath-test.png");

    ASSERT_TRUE(camera_.Unregister());  // unplugged during the breath test
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(holder) && area_->streamingThreads == 0; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return area_->liveFilters == 0; }, 5000));
    ASSERT_TRUE(camera_.Register(1));  // and back
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(holder) && area_->streamingThreads == 1; }, 5000));

    // Green: the photo is the camera's frame, upright; the result screen has no picture.
    SetTesters("lamp green");
    ASSERT_TRUE(LogShows({L"RegisterAlcoData", L"SetActiveMode: ModeResult", L"RESULT = ADMITTED"}));
    SetTesters("lamp none");
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(holder) && area_->liveObjects == 0; }, 5000));
    const std::wstring petrov = work_ + L"\\База\\Цех 1\\Петров Пётр Петрович";
    const std::vector<std::wstring> photos = FilesIn(petrov, L"*.ebrodex.png");
    ASSERT_EQ(photos.size(), 1u);
    fw::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.Startup(false));
    {
        Gdiplus::Bitmap photo((petrov + L"\\" + photos[0]).c_str());
        ASSERT_EQ(photo.GetLastStatus(), Gdiplus::Ok);
        EXPECT_EQ(photo.GetWidth(), 640u);  // under 512 high: kept at its own size
        EXPECT_EQ(photo.GetHeight(), 480u);
        Gdiplus::Color topLeft, topRight, bottom;
        photo.GetPixel(0, 0, &topLeft);
        photo.GetPixel(639, 0, &topRight);
        photo.GetPixel(320, 479, &bottom);
        EXPECT_EQ(topLeft.GetValue() & 0xFFFFFF, 0xFFFF00u);
        EXPECT_EQ(topRight.GetValue() & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(bottom.GetValue() & 0xFFFFFF, 0x404040u);
    }
}

}  // namespace
