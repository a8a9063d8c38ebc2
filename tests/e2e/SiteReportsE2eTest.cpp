// The terminal's site reports for real: the kiosk exe under Wine with the sample database
// and the simulated devices, a status folder and an alert address on the tests' HTTPS
// server. The status folder is missing at first (a share that is down): the status waits,
// the positive test's alert is sent to the address and kept in the data folder; once the
// folder is there the next round writes the status and the alert, each exactly once.
#include "framework/WideFormat.h"
#include "storage/CKVTKeyFile.h"
#include "tests/e2e/KioskWithDevices.h"
#include "tests/support/UpdateServer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testing_support;

namespace {

const char kPetrovCard[] = "Em-Marine[0000] 012,34567";
const char kIvanovCard[] = "Em-Marine[0000] 026,11068";

class SiteReports : public KioskWithDevices {
protected:
    void SetUp() override {
        KioskWithDevices::SetUp();
        status_ = work_ + L"\\site";
        alertUrl_ =
            UpdateServerUrl(true) + fw::Format(L"alerts/e2e-%lu-%lu", ::GetCurrentProcessId(), ::GetTickCount());
        CKVTKeyFile settings;
        const std::wstring path = DataFolderPath() + L"\\ebrodex.profile";
        ASSERT_TRUE(settings.WriteValue(L"StatusPath", status_, path, CKVTKeyFile::ScrambledMarker));
        ASSERT_TRUE(settings.WriteValue(L"AlertUrl", alertUrl_, path, CKVTKeyFile::ScrambledMarker));
    }

    std::wstring AlertQueue() const { return DataFolderPath() + L"\\AlertQueue"; }
    std::wstring StatusFile() const {
        const std::vector<std::wstring> files = FilesIn(status_, L"*.status");
        return files.size() == 1 ? status_ + L"\\" + files[0] : std::wstring();
    }
    int PostsOf(const std::wstring& id) const {
        const std::string marker = "\"id\":\"" + WideToUtf8(id) + "\"";
        const std::vector<std::string> bodies = PostedBodies();
        return static_cast<int>(std::count_if(bodies.begin(), bodies.end(), [&](const std::string& body) {
            return body.find(marker) != std::string::npos;
        }));
    }
    void Test(const char* card, const char* lamp, const wchar_t* verdict) {
        SetTesters(lamp);
        PresentCard(card);
        ASSERT_TRUE(LogShows({verdict}));
        SetTesters("lamp none");
    }

    std::wstring status_, alertUrl_;
};

TEST_F(SiteReports, StatusAndAlertReachTheSiteOnceAlsoAcrossAShareOutage) {
    logPollMs_ = 500;
    StartKiosk();
    // The start's round and the start-up screens run side by side.
    const size_t start = logPosition_;
    ASSERT_TRUE(
        LogShows({(L"Status file could not be written to " + status_ + L"; tried again every minute.").c_str()}));
    logPosition_ = start;
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));

    Test(kPetrovCard, "lamp red", L"RESULT = NOT ADMITTED");
    // The round starts as the verdict is shown; its lines follow the result's save.
    ASSERT_TRUE(LogShows({L"Test data successfully saved to patient.profile.", L"Alert sent to the alert address.",
                          L"Alert kept for a later delivery: the status folder cannot be written."}));
    const std::vector<std::wstring> queued = FilesIn(AlertQueue(), L"*.alert");
    ASSERT_EQ(queued.size(), 1u);
    const std::wstring alertName = queued[0];
    EXPECT_EQ(PostsOf(alertName), 1);
    EXPECT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    // A card no database knows: its error screen becomes the status's last error.
    PresentCard("Em-Marine[0000] 099,99999");
    ASSERT_TRUE(LogShows({L"Card ID not found", L"SetActiveState: StateIdle"}));

    // The share is back: the next test's round brings the status and the waiting alert.
    ASSERT_TRUE(::CreateDirectoryW(status_.c_str(), nullptr));
    const size_t second = logPosition_;
    Test(kIvanovCard, "lamp green", L"RESULT = ADMITTED");
    ASSERT_TRUE(LogShows({L"Status file written again.", L"Alert written to the status folder."}));
    // The verdict's round and this result's save run side by side, so the status it wrote
    // may still count the result as queued; the end's status, after the save, may not.
    const size_t rounds = logPosition_;
    logPosition_ = second;
    ASSERT_TRUE(LogShows({L"RESULT = ADMITTED", L"Test data successfully saved to patient.profile."}));
    logPosition_ = std::max(logPosition_, rounds);
    EXPECT_TRUE(FilesIn(AlertQueue(), L"*.alert").empty());
    const std::vector<std::wstring> alerts = FilesIn(status_ + L"\\Alerts");
    ASSERT_EQ(alerts, std::vector<std::wstring>{alertName});
    const std::wstring alert = status_ + L"\\Alerts\\" + alertName;
    EXPECT_EQ(ProfileValue(alert, L"Employee"), L"Петров Пётр Петрович");
    EXPECT_EQ(ProfileValue(alert, L"EmployeeId"), L"102");
    const std::wstring stamp = ProfileValue(alert, L"Stamp");
    EXPECT_TRUE(IsRecentStamp(stamp));
    EXPECT_EQ(ProfileValue(alert, L"Photo"), L"<missing>") << "no camera, no photo";

    const std::wstring status = StatusFile();
    ASSERT_FALSE(status.empty());
    const std::wstring computer = ProfileValue(status, L"Computer");
    EXPECT_EQ(alertName, stamp + L"-" + computer + L".alert");
    EXPECT_EQ(ProfileValue(status, L"Mode"), L"running");
    EXPECT_EQ(ProfileValue(status, L"TestsToday"), L"2");
    EXPECT_EQ(ProfileValue(status, L"PositivesToday"), L"1");
    EXPECT_EQ(ProfileValue(status, L"LastTestVerdict"), L"admitted");
    EXPECT_EQ(ProfileValue(status, L"Reader"), L"present");
    EXPECT_EQ(ProfileValue(status, L"Tester"), L"present");
    EXPECT_EQ(ProfileValue(status, L"Databases"), L"1 of 1");
    const std::wstring queuedCount = ProfileValue(status, L"Queued");
    EXPECT_TRUE(queuedCount == L"0" || queuedCount == L"1") << queuedCount;
    EXPECT_EQ(ProfileValue(status, L"LastError"), L"ИДЕНТИФИКАТОР КАРТЫ НЕ ОБНАРУЖЕН");
    EXPECT_NE(ProfileValue(status, L"LastErrorTime"), L"<missing>");
    EXPECT_EQ(ReadFileBytes(status).substr(0, 2), std::string("\xFF\xFE")) << "plain, for Notepad";

    // A normal end says so; the alert was sent once and written once in all.
    HWND window = kiosk_.WaitForVisibleWindow(L"#32770", 30000);
    ASSERT_NE(window, nullptr);
    kiosk_.Close(window);
    ASSERT_TRUE(LogShows({L"Terminal stopped"}));
    EXPECT_TRUE(kiosk_.WaitForExit(30000));
    EXPECT_EQ(ProfileValue(status, L"Mode"), L"ended");
    EXPECT_EQ(ProfileValue(status, L"Queued"), L"0");
    EXPECT_EQ(PostsOf(alertName), 1);
    EXPECT_EQ(FilesIn(status_ + L"\\Alerts").size(), 1u);
}

}  // namespace
