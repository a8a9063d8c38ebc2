// The kiosk exe under Wine: its start-up without databases, and the ways it ends.
#include "tests/app/TerminalLog.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

class KioskStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WipeFolder(DataFolderPath()));
        folder_ = PrepareProgramFolder(L"kiosk-start", {L"Ebrodex.exe"});
        ASSERT_FALSE(folder_.empty());
        log_ = folder_ + L"\\Ebrodex.log";
    }
    void TearDown() override {
        kiosk_.Terminate();
        WipeFolder(folder_);
    }

    HWND StartKiosk() {
        EXPECT_TRUE(kiosk_.Start(folder_ + L"\\Ebrodex.exe", {L"/logging"}, folder_));
        HWND window = kiosk_.WaitForVisibleWindow(L"#32770", 30000);
        EXPECT_NE(window, nullptr);
        // Shown maximised, without a title bar: the kiosk fills the screen.
        EXPECT_TRUE(::IsZoomed(window));
        EXPECT_EQ(::GetWindowLongW(window, GWL_STYLE) & WS_CAPTION, 0);
        EXPECT_TRUE(WaitForFileContaining(log_, L"Database connections are not configured", 60000));
        return window;
    }

    std::wstring folder_;
    std::wstring log_;
    TestProcess kiosk_;
};

TEST_F(KioskStart, WithoutDatabasesItShowsTheNeedRestartScreenAndStopsOnItsCloseCommand) {
    HWND window = StartKiosk();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(KeepMaximized(window));
    SaveScreenshot(BinFolder() + L"\\kiosk-no-databases.png");

    kiosk_.Close(window);
    ASSERT_TRUE(kiosk_.WaitForExit(30000));
    EXPECT_EQ(terminal_log::Messages(log_),
              (std::vector<std::wstring>{L"New version not found. Continue normal working...",
                                         L"Terminal started in runtime mode", L"SetActiveMode: ModeInit",
                                         L"SetActiveMode: ModeNeedRestart", L"SetActiveState: StateNoDatabases",
                                         L"Database connections are not configured", L"Terminal stopped"}));
}

TEST_F(KioskStart, LetsWindowsEndTheSession) {
    HWND window = StartKiosk();
    ASSERT_NE(window, nullptr);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer));
    EXPECT_EQ(answer, TRUE);
    EXPECT_TRUE(kiosk_.IsRunning());
}

TEST_F(KioskStart, EscapeOnAKeyboardEndsTheTerminal) {
    HWND window = StartKiosk();
    ASSERT_NE(window, nullptr);
    ::PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(kiosk_.WaitForExit(30000));
    EXPECT_EQ(terminal_log::Messages(log_).back(), L"Terminal stopped");
}

}  // namespace
