// Faults in the middle of a test, end to end: the kiosk exe under Wine with the sample
// database, the simulated reader and testers, and a device or a folder taken away while
// an employee is being tested. Each case ends where the terminal's rules say, and
// nothing that could be kept is lost.
#include "database/ConnectionFiles.h"
#include "tests/e2e/KioskWithDevices.h"
#include "tests/support/CameraSimControl.h"
#include "tools/simulators/camera-sim/CameraSimArea.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr const char* kIvanovCard = "Em-Marine[0000] 026,11068";
constexpr const char* kPetrovCard = "Em-Marine[0000] 012,34567";

class KioskFaults : public KioskWithDevices {
protected:
    void SetUp() override {
        KioskWithDevices::SetUp();
        database_ = work_ + L"\\База";
        ivanov_ = database_ + L"\\Цех 1\\Иванов Иван Иванович";
        petrov_ = database_ + L"\\Цех 1\\Петров Пётр Петрович";
        queue_ = DataFolderPath() + L"\\ResultQueue";
        // Each read of the log can cost the kiosk a line: these tests wait long.
        logPollMs_ = 1000;
    }

    // The share of the database goes away and comes back.
    void MoveDatabaseAway() { ASSERT_TRUE(::MoveFileW(database_.c_str(), (database_ + L" (gone)").c_str())); }
    void BringDatabaseBack() { ASSERT_TRUE(::MoveFileW((database_ + L" (gone)").c_str(), database_.c_str())); }

    // The text of the log between two messages met in this order after the current
    // position; the position moves past the second.
    std::wstring LogBetween(const wchar_t* first, const wchar_t* second) {
        if (!LogShows({first}, 30000)) return L"<no first>";
        const size_t from = logPosition_;
        if (!LogShows({second}, 30000)) return L"<no second>";
        return liveLog_.Text().substr(from, logPosition_ - from);
    }

    size_t QueuedFiles() const { return FilesIn(queue_, L"*.result").size(); }

    std::wstring database_, ivanov_, petrov_, queue_;
};

// The tester's cable pulled while the employee blows: no verdict, so nothing is
// recorded and the employee is not blocked; the idle screen says the tester is
// missing until it is back. Pulled and put back within the breath test, the tester is
// found again and its lamp still counts.
TEST_F(KioskFaults, TesterUnpluggedDuringTheBreathTest) {
    StartKiosk();
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    PresentCard(kIvanovCard);
    ASSERT_TRUE(LogShows({L"Card ID found", L"SetActiveMode: ModeReadAlco"}));
    SetTesters("unplug");
    ASSERT_TRUE(LogShows(
        {L"SetActiveState: StateUserNoAlco", L"SetActiveMode: ModeIdle", L"SetActiveState: StateNoDeviceAlco"}));
    EXPECT_EQ(ProfileValue(ivanov_ + L"\\patient.profile", L"EbrodexDate"), L"<missing>");
    EXPECT_EQ(QueuedFiles(), 0u);
    SetTesters("plug");
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));

    PresentCard(kIvanovCard);  // not blocked: no test was recorded
    ASSERT_TRUE(LogShows({L"Card ID found", L"SetActiveMode: ModeReadAlco"}));
    // The kiosk's port now leads to a closed terminal: it must search and find the new one.
    SetTesters("unplug");
    SetTesters("plug");
    SetTesters("lamp green");
    ASSERT_TRUE(
        LogShows({L"RegisterAlcoData", L"RESULT = ADMITTED", L"Test data successfully saved to patient.profile.",
                  L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}));
    EXPECT_TRUE(IsRecentStamp(ProfileValue(ivanov_ + L"\\patient.profile", L"EbrodexDate")));
}

// The reader's cable pulled while the result is shown: the result is saved, the
// terminal returns to the no-reader screen (not to the idle prompt), and to the idle
// prompt once the reader is back.
TEST_F(KioskFaults, ReaderUnpluggedDuringTheResultScreen) {
    StartKiosk();
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    PresentCard(kIvanovCard);
    ASSERT_TRUE(LogShows({L"Card ID found", L"SetActiveMode: ModeReadAlco"}));
    SetTesters("lamp green");
    ASSERT_TRUE(LogShows({L"RESULT = ADMITTED"}));
    SetReader("absent");
    SetTesters("lamp none");
    ASSERT_TRUE(LogShows({L"Test data successfully saved to patient.profile."}));
    const std::wstring between = LogBetween(L"SetActiveMode: ModeIdle", L"SetActiveState: StateNoRFID");
    EXPECT_EQ(between.find(L"SetActiveState: StateIdle"), std::wstring::npos) << WideToUtf8(between);
    EXPECT_TRUE(IsRecentStamp(ProfileValue(ivanov_ + L"\\patient.profile", L"EbrodexDate")));

    SetReader("");
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    PresentCard(kPetrovCard);
    ASSERT_TRUE(LogShows({L"Card ID found", L"SetActiveMode: ModeReadAlco"}));
}

// The database's folder gone after the employee was found and before the lamp: the
// result cannot be saved, so it is queued, and the queue saves it once the folder is
// back, on the idle screen's half-minute retry, without a restart. A positive result
// keeps its verdict and gets its data files too.
TEST_F(KioskFaults, DatabaseGoneBetweenLookupAndSaveQueuesTheResult) {
    StartKiosk();
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    struct Visit {
        const char* card;
        std::wstring folder;
        const char* lamp;
        const wchar_t* verdict;
    };
    const Visit visits[] = {
        {kIvanovCard, ivanov_, "lamp green", L"RESULT = ADMITTED"},
        {kPetrovCard, petrov_, "lamp red", L"RESULT = NOT ADMITTED"},
    };
    for (const Visit& visit : visits) {
        SCOPED_TRACE(visit.lamp);
        PresentCard(visit.card);
        ASSERT_TRUE(LogShows({L"Card ID found", L"SetActiveMode: ModeReadAlco"}));
        MoveDatabaseAway();
        SetTesters(visit.lamp);
        ASSERT_TRUE(
            LogShows({L"RegisterAlcoData", visit.verdict,
                      L"Error writing to patient.profile! All data lost. Abnormal termination of testing.",
                      L"Test data queued for a later save.", L"SetActiveMode: ModeShowError",
                      L"SetActiveState: StateNoConnection", L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}));
        SetTesters("lamp none");
        EXPECT_EQ(QueuedFiles(), 1u);
        BringDatabaseBack();
        ASSERT_TRUE(LogShows({L"Queued test data saved to patient.profile."}, 90000));
        ASSERT_TRUE(WaitUntil([&] { return QueuedFiles() == 0; }, 10000));
        EXPECT_TRUE(IsRecentStamp(ProfileValue(visit.folder + L"\\patient.profile", L"EbrodexDate")));
    }
    const std::wstring profile = petrov_ + L"\\patient.profile";
    const std::wstring stamp = ProfileValue(profile, L"EbrodexDate");
    EXPECT_EQ(ProfileValue(profile, L"QuodexDate"), stamp);
    EXPECT_EQ(ProfileValue(profile, L"QuodexUserRestrictQuantity"), L"1");
    EXPECT_EQ(ProfileValue(profile, L"Name"), L"Петров Пётр Петрович");
    EXPECT_TRUE(FileExists(petrov_ + L"\\" + stamp + L".measure"));
    EXPECT_TRUE(FileExists(petrov_ + L"\\" + stamp + L".quodex"));
    EXPECT_EQ(ProfileValue(ivanov_ + L"\\patient.profile", L"QuodexUserRestrictQuantity"), L"<missing>");
}

// The terminal's data folder on a small disk of its own (a tmpfs mounted over it from
// the Linux side; the test runs as root under Wine, which starts Linux programs too).
class KioskFaultsOnFullDisk : public KioskFaults {
protected:
    void SetUp() override {
        mountPoint_ = UnixPath(DataFolderPath());
        if (mountPoint_.empty()) GTEST_SKIP() << "no Unix path for the data folder";
        Shell("mountpoint -q '" + mountPoint_ + "' && umount -l '" + mountPoint_ + "'");  // a failed run's
        KioskFaults::SetUp();
        if (HasFailure()) return;
        Shell("mount -t tmpfs -o size=1m ebx-full-disk '" + mountPoint_ + "'");
        ULARGE_INTEGER total{};
        if (!::GetDiskFreeSpaceExW(DataFolderPath().c_str(), nullptr, &total, nullptr) ||
            total.QuadPart > 16u * 1024 * 1024)
            GTEST_SKIP() << "a tmpfs cannot be mounted here";
        mounted_ = true;
        // The mount hides what the fixture wrote: the connection again.
        ASSERT_TRUE(WriteConnectionList(DataFolderPath(), {L"00000001"}));
        ASSERT_TRUE(WriteConnectionPath(DataFolderPath(), L"00000001", database_));
    }
    void TearDown() override {
        kiosk_.Terminate();
        kiosk_.WaitForExit(20000);
        if (mounted_) Shell("umount -l '" + mountPoint_ + "'");
        KioskFaults::TearDown();
    }

    void FillDisk() { Shell("dd if=/dev/zero of='" + mountPoint_ + "/filler' bs=64k 2>/dev/null"); }
    void FreeDisk() { ASSERT_TRUE(::DeleteFileW((DataFolderPath() + L"\\filler").c_str())); }

    // Wine's own answer; empty when not under Wine.
    static std::string UnixPath(const std::wstring& path) {
        using ToUnix = char*(CDECL*)(const wchar_t*);
        const auto toUnix = reinterpret_cast<ToUnix>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
        if (!toUnix) return {};
        char* unix = toUnix(path.c_str());
        if (!unix) return {};
        std::string result = unix;
        ::HeapFree(::GetProcessHeap(), 0, unix);
        return result;
    }

    // Runs a shell command line on the Linux side and waits until it has ended (Wine
    // does not pass a Linux program's end to its process handle: a marker file tells).
    void Shell(const std::string& command) {
        const std::wstring done = MakeTempFolder(L"faults-shell") + L"\\done";
        const std::string script = command + "; touch '" + UnixPath(done) + "'";
        std::string line = "/bin/sh -c \"" + script + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(
            ::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            << ::GetLastError();
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        ASSERT_TRUE(WaitForFile(done, 60000)) << command;
        WipeFolder(ParentFolder(done));
    }

    std::string mountPoint_;
    bool mounted_ = false;
};

// The result cannot be saved and the data folder's disk is full when it must be queued:
// the work log says so with the result's data, the terminal goes back to idle, keeps the
// result, and queues it once the disk has room again; the queue then saves it.
TEST_F(KioskFaultsOnFullDisk, ResultThatCannotBeQueuedIsSaidAndKept) {
    StartKiosk();
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    PresentCard(kPetrovCard);
    ASSERT_TRUE(LogShows({L"Card ID found", L"SetActiveMode: ModeReadAlco"}));
    MoveDatabaseAway();
    FillDisk();
    SetTesters("lamp red");
    ASSERT_TRUE(LogShows({L"RESULT = NOT ADMITTED",
                          L"Error writing to patient.profile! All data lost. Abnormal termination of testing."}));
    SetTesters("lamp none");
    ASSERT_TRUE(WaitForQuietLog());
    const std::wstring& text = liveLog_.Text();
    const size_t line = text.find(L"Test data could not be queued", logPosition_);
    ASSERT_NE(line, std::wstring::npos) << WideToUtf8(text.substr(logPosition_));
    const std::wstring said = text.substr(line, text.find(L"\r\n", line) - line);
    EXPECT_NE(said.find(L"Петров Пётр Петрович"), std::wstring::npos) << WideToUtf8(said);
    EXPECT_EQ(text.find(L"Test data queued for a later save.", logPosition_), std::wstring::npos);
    ASSERT_TRUE(LogShows({L"SetActiveMode: ModeShowError", L"SetActiveState: StateNoConnection",
                          L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}));
    EXPECT_EQ(QueuedFiles(), 0u);

    FreeDisk();
    ASSERT_TRUE(LogShows({L"Test data queued for a later save."}, 90000));
    EXPECT_EQ(QueuedFiles(), 1u);
    BringDatabaseBack();
    ASSERT_TRUE(LogShows({L"Queued test data saved to patient.profile."}, 90000));
    const std::wstring profile = petrov_ + L"\\patient.profile";
    const std::wstring stamp = ProfileValue(profile, L"EbrodexDate");
    EXPECT_TRUE(IsRecentStamp(stamp)) << WideToUtf8(stamp);
    EXPECT_EQ(ProfileValue(profile, L"QuodexUserRestrictQuantity"), L"1");
    EXPECT_TRUE(FileExists(petrov_ + L"\\" + stamp + L".quodex"));
}

// The webcam pulled at the moment the lamp lights: the test is recorded without a
// photo and the screens go on as usual.
class KioskFaultsWithCamera : public KioskFaults {
protected:
    void SetUp() override {
        KioskFaults::SetUp();
        ASSERT_TRUE(area_.ok());
        area_.Reset();
        ASSERT_TRUE(camera_.Register(1));
    }
    void TearDown() override {
        KioskFaults::TearDown();
        camera_.Unregister();
    }

    const std::wstring areaName_ = L"Local\\EbrodexKioskFaultsCamera";
    camera_sim::AreaView area_{areaName_};
    CameraSimControl camera_{EBX_CAMERA_SIM_DLL};
};

TEST_F(KioskFaultsWithCamera, CameraGoneAtTheLampRecordsTheTestWithoutAPhoto) {
    StartKiosk({std::wstring(camera_sim::AreaVariable) + L"=" + areaName_});
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    PresentCard(kIvanovCard);
    ASSERT_TRUE(LogShows({L"SetActiveMode: ModeReadAlco"}));
    ASSERT_TRUE(WaitUntil([&] { return area_->streamingThreads == 1 && area_->samplesDelivered > 2; }, 10000));
    ASSERT_TRUE(camera_.Unregister());
    SetTesters("lamp red");
    ASSERT_TRUE(
        LogShows({L"RegisterAlcoData", L"RESULT = NOT ADMITTED", L"Test data successfully saved to patient.profile.",
                  L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}));
    SetTesters("lamp none");
    EXPECT_TRUE(WaitUntil([&] { return area_->streamingThreads == 0 && area_->liveFilters == 0; }, 5000));
    const std::wstring stamp = ProfileValue(ivanov_ + L"\\patient.profile", L"EbrodexDate");
    EXPECT_TRUE(IsRecentStamp(stamp)) << WideToUtf8(stamp);
    EXPECT_TRUE(FilesIn(ivanov_, L"*.png").empty());
    EXPECT_TRUE(FileExists(ivanov_ + L"\\" + stamp + L".quodex"));
    EXPECT_EQ(ProfileValue(ivanov_ + L"\\patient.profile", L"QuodexUserRestrictQuantity"), L"1");
}

// The database gone before the lamp while the camera streams: the photo, which the
// employee's folder cannot take, is kept beside the queued result and arrives with it.
TEST_F(KioskFaultsWithCamera, DatabaseGoneKeepsThePhotoWithTheQueuedResult) {
    StartKiosk({std::wstring(camera_sim::AreaVariable) + L"=" + areaName_});
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    PresentCard(kIvanovCard);
    ASSERT_TRUE(LogShows({L"Card ID found", L"SetActiveMode: ModeReadAlco"}));
    ASSERT_TRUE(WaitUntil([&] { return area_->streamingThreads == 1 && area_->samplesDelivered > 2; }, 10000));
    MoveDatabaseAway();
    SetTesters("lamp green");
    ASSERT_TRUE(LogShows(
        {L"RegisterAlcoData", L"RegisterAlcoData: the photo could not be written, it is queued", L"RESULT = ADMITTED",
         L"Error writing to patient.profile! All data lost. Abnormal termination of testing.",
         L"Test data queued for a later save.", L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}));
    SetTesters("lamp none");
    EXPECT_EQ(FilesIn(queue_, L"*.ebrodex.png").size(), 1u);
    BringDatabaseBack();
    ASSERT_TRUE(LogShows({L"Queued test data saved to patient.profile."}, 90000));
    ASSERT_TRUE(WaitUntil([&] { return QueuedFiles() == 0; }, 10000));
    const std::wstring stamp = ProfileValue(ivanov_ + L"\\patient.profile", L"EbrodexDate");
    EXPECT_TRUE(IsRecentStamp(stamp)) << WideToUtf8(stamp);
    EXPECT_EQ(FilesIn(ivanov_, L"*.ebrodex.png"), std::vector<std::wstring>{stamp + L".ebrodex.png"});
    EXPECT_TRUE(FilesIn(queue_, L"*.png").empty());
    EXPECT_EQ(ReadFileBytes(ivanov_ + L"\\" + stamp + L".ebrodex.png").substr(1, 3), "PNG");
}

}  // namespace
