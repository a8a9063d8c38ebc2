// The internet update in setup mode, for real under Wine against the tests' web server:
// the first opening downloads the installer in the background, a later one asks, and Yes
// hands over to Restarter, which runs the downloaded installer after the terminal ended.
#include "tests/support/DialogDriver.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"
#include "tests/support/UpdateServer.h"
#include "update/CMd5.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

const std::wstring kQuestionCaption = L"Проверка обновлений";
const std::wstring kQuestion = L"Доступна новая версия программы.\nВыполнить обновление ?";

class SetupUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WipeFolder(DataFolderPath()));
        program_ = PrepareProgramFolder(L"e2e-setup-update", {L"Ebrodex.exe", L"Restarter.exe"});
        ASSERT_FALSE(program_.empty());
        records_ = MakeTempFolder(L"e2e-setup-update-records");
        prefix_ = Utf8ToWide(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  std::to_wstring(::GetCurrentProcessId()) + L"-";
        // The installer: ArgRecorder, padded beyond the 1 MiB an installer must exceed.
        std::string installer = ReadFileBytes(BinFolder() + L"\\ArgRecorder.exe");
        ASSERT_FALSE(installer.empty());
        installer.resize(1300000, '\0');
        md5_ = ServeUpdateFile(prefix_ + L"installer.exe", installer);
        ASSERT_EQ(md5_.size(), 32u);
    }
    void TearDown() override {
        WipeFolder(DataFolderPath());
        WipeFolder(program_);
        WipeFolder(records_);
    }

    void Offer(const std::wstring& installerPath) {
        const std::wstring descriptor = prefix_ + L"descriptor.txt";
        ServeUpdateFile(descriptor,
                        WideToUtf8(L"1.0.1\r\n" + UpdateServerUrl(true) + installerPath + L"\r\n" + md5_ + L"\r\n"));
        ASSERT_TRUE(WriteFileBytes(
            program_ + L"\\Version",
            "[Product]\r\nBuild=1.0.0\r\nLink=" + WideToUtf8(UpdateServerUrl(true) + descriptor) + "\r\n"));
    }
    // Opens setup mode; its visible dialog, or nullptr.
    HWND OpenSetup() {
        terminal_ = TestProcess();
        const std::wstring exe = program_ + L"\\Ebrodex.exe";
        if (!terminal_.Start(exe, {L"/setup"}, program_, {L"EBX_ARG_RECORD=" + Record()})) return nullptr;
        return terminal_.WaitForVisibleWindow(L"#32770", 30000);
    }
    HWND WaitForQuestion(DWORD timeoutMs) const {
        return terminal_.WaitForVisibleWindow(nullptr, kQuestionCaption, timeoutMs);
    }
    std::wstring Downloaded() const { return DataFolderPath() + L"\\autoinstall.exe"; }
    std::wstring Record() const { return records_ + L"\\installer.txt"; }

    std::wstring program_, records_, prefix_, md5_;
    TestProcess terminal_;
};

TEST_F(SetupUpdate, DownloadsFirstThenAsksAndYesHandsOverToTheInstaller) {
    Offer(prefix_ + L"installer.exe");
    HWND setup = OpenSetup();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Md5OfFile(Downloaded()) == md5_; }, 60000)) << "not downloaded";
    EXPECT_EQ(WaitForQuestion(0), nullptr) << "nothing is asked while downloading";
    terminal_.Close(setup);
    ASSERT_TRUE(terminal_.WaitForExit(30000));

    // The next opening asks; No keeps the page open and launches nothing.
    setup = OpenSetup();
    ASSERT_NE(setup, nullptr);
    HWND box = WaitForQuestion(30000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(DialogDriver::Text(box, 0xFFFF), kQuestion);
    ASSERT_TRUE(DialogDriver::ClickLater(box, IDNO));
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(box); }, 20000));
    EXPECT_TRUE(::IsWindowVisible(setup));
    EXPECT_FALSE(FileExists(DataFolderPath() + L"\\autoinstall.cmd"));
    terminal_.Close(setup);
    ASSERT_TRUE(terminal_.WaitForExit(30000));

    // Yes: the terminal ends by itself, the installer runs after it and is cleaned up.
    ASSERT_NE(OpenSetup(), nullptr);
    box = WaitForQuestion(30000);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(DialogDriver::ClickLater(box, IDYES));
    ASSERT_TRUE(terminal_.WaitForExit(30000)) << "the setup page did not close";
    const unsigned long long exited = ProcessExitTicks(terminal_.Handle());
    ASSERT_NE(exited, 0u);
    ASSERT_TRUE(WaitForFile(Record(), 60000)) << "the installer never ran";
    const std::vector<std::string> lines = ReadLines(Record());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_GT(std::stoull(lines[0]), exited);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"/S", "/SILENT", "/LANG=RU", "/D=" + WideToUtf8(program_)}))
        << "into the running terminal's folder";
    EXPECT_TRUE(WaitUntil(
        [&] { return !FileExists(Downloaded()) && !FileExists(DataFolderPath() + L"\\autoinstall.cmd"); }, 30000));
}

// A server that keeps sending slowly: closing the page mid-download ends the terminal
// within the download's one-second wait, not when the blocked read returns.
TEST_F(SetupUpdate, ClosingMidDownloadEndsTheTerminalPromptly) {
    Offer(L"slow/" + prefix_ + L"installer.exe");
    HWND setup = OpenSetup();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(WaitForUpdateRequests(L"slow/" + prefix_ + L"installer.exe", 2, 30000)) << "no download";
    const auto before = std::chrono::steady_clock::now();
    terminal_.Close(setup);
    ASSERT_TRUE(terminal_.WaitForExit(30000));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
    // The server sends for 12 s; closing the window itself costs about 2 s under Wine.
    EXPECT_LT(took.count(), 8000);
    EXPECT_EQ(terminal_.ExitCode(), 0u);
    EXPECT_FALSE(FileMatchesMd5(Downloaded(), md5_));
}

}  // namespace
