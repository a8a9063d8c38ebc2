// The kiosk exe under Wine with a connected sample database ("База", the demo
// employees), the simulated card reader driver beside it and the tester simulator on
// COM ports; the test drives the reader's feed and the testers' lamps and follows the
// work log. Shared by the end-to-end suites that run a whole terminal.
#pragma once

#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TesterSimControl.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace testing_support {

class KioskWithDevices : public ::testing::Test {
protected:
    static constexpr const char* kTesterPorts[] = {"COM21", "COM22", "COM23"};

    void SetUp() override;
    void TearDown() override;

    // The simulated driver's world, replaced whole so the kiosk never reads half of it.
    void SetReader(const std::string& options) {
        const std::string line = "device|KRV0001|KRVRFID reader|" + WideToUtf8(feed_) + "|" + options + "\n";
        const std::wstring next = config_ + L".new";
        ASSERT_TRUE(WriteFileBytes(next, line));
        ASSERT_TRUE(::MoveFileExW(next.c_str(), config_.c_str(), MOVEFILE_REPLACE_EXISTING));
    }
    void PresentCard(const std::string& line) {
        const std::string bytes = ReadFileBytes(feed_) + line + "\r\n";
        ASSERT_TRUE(WriteFileBytes(feed_, bytes));
    }
    void SetTesters(const std::string& behaviour) {
        for (const char* port : kTesterPorts) ASSERT_TRUE(tester_.Set(port, behaviour));
    }

    void StartKiosk(const std::vector<std::wstring>& environment = {}) {
        std::vector<std::wstring> env{L"EBX_FTD2XX_SIM=" + config_};
        env.insert(env.end(), environment.begin(), environment.end());
        ASSERT_TRUE(kiosk_.Start(folder_ + L"\\Ebrodex.exe", {L"/logging"}, folder_, env));
    }

    // Waits for the messages to appear in the log in this order, after those already met.
    ::testing::AssertionResult LogShows(std::initializer_list<const wchar_t*> messages, DWORD timeoutMs = 60000);

    // Until the log has not grown for a second, watched by its size alone: its
    // attributes are read without opening it.
    bool WaitForQuietLog();

    std::wstring work_, folder_, log_, feed_, config_;
    LiveLog liveLog_{L""};
    size_t logPosition_ = 0;
    // Each read of the log may cost the kiosk a line it writes meanwhile (it opens the
    // file without sharing): a test that waits through many screens reads it seldom.
    DWORD logPollMs_ = 100;
    TesterSimControl tester_;
    TestProcess kiosk_;
};

// A profile value as the terminals read it; "<missing>" when absent.
std::wstring ProfileValue(const std::wstring& path, const wchar_t* key);

// A test stamp of the last ten minutes.
bool IsRecentStamp(const std::wstring& text);

// The name of a photo taken the given number of days ago.
std::wstring PhotoOfDaysAgo(int days);

}  // namespace testing_support
