// The internet road against the tests' web server (HTTPS with a certificate the prefix
// trusts, and plain HTTP): the descriptor, the installer's length, the https rule, the
// background download, stopping it, and the hand-over script.
#include "framework/WideFormat.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/UpdateServer.h"
#include "update/CMd5.h"
#include "update/CUpdater.h"
#include "update/InstallerScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

constexpr size_t kBigInstaller = 1048576 + 1;

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

class InternetUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = MakeTempFolder(L"net-program");
        download_ = MakeTempFolder(L"net-download");
        // Names of this test's own: WinINet may answer a repeated address from its cache.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        prefix_ = Utf8ToWide(info->name()) + fw::Format(L"-%lu-", ::GetCurrentProcessId());
        https_ = UpdateServerUrl(true);
        http_ = UpdateServerUrl(false);
    }
    void TearDown() override {
        WipeFolder(program_);
        WipeFolder(download_);
    }

    // A file on the server; its digest.
    std::wstring Serve(const std::wstring& name, const std::string& bytes) const {
        const std::wstring md5 = ServeUpdateFile(prefix_ + name, bytes);
        EXPECT_EQ(md5.size(), 32u);
        return md5;
    }
    std::wstring Name(const std::wstring& name) const { return prefix_ + name; }
    void WriteVersion(const std::wstring& build, const std::wstring& link) const {
        ASSERT_TRUE(WriteFileBytes(program_ + L"\\Version", "[Product]\r\nBuild=" + WideToUtf8(build) +
                                                                "\r\nLink=" + WideToUtf8(link) + "\r\n"));
    }
    // Offers an installer of the given size under the descriptor's name; the descriptor's
    // link in the version file.
    std::wstring Offer(size_t installerSize, const std::wstring& installerPath = L"") {
        md5_ = Serve(L"installer.exe", RandomBytes(installerSize, 7));
        const std::wstring url = https_ + (installerPath.empty() ? Name(L"installer.exe") : installerPath);
        Serve(L"descriptor.txt", WideToUtf8(L"1.0.1\r\n" + url + L"\r\n" + md5_ + L"\r\n"));
        WriteVersion(L"1.0.0", https_ + Name(L"descriptor.txt"));
        return url;
    }
    bool Check(CUpdater& updater) const { return updater.CheckInternet(program_ + L"\\Version", program_, download_); }
    std::wstring Downloaded() const { return download_ + L"\\autoinstall.exe"; }
    // The download's request has reached the server (the check's came before it).
    static bool WaitForDownloadRequest(const std::wstring& path) { return WaitForUpdateRequests(path, 2, 30000); }
    static bool WaitForDownload(const CUpdater& updater) {
        return WaitUntil([&] { return !updater.DownloadRunning(); }, 60000);
    }

    std::wstring program_, download_, prefix_, https_, http_, md5_;
};

TEST_F(InternetUpdate, NewerVersionWithALargeInstallerIsFound) {
    const std::wstring url = Offer(kBigInstaller);
    CUpdater updater;
    ASSERT_TRUE(Check(updater));
    EXPECT_EQ(updater.LocalBuild(), L"1.0.0");
    EXPECT_EQ(updater.RemoteVersion(), L"1.0.1");
    EXPECT_EQ(updater.DownloadUrl(), url);
    EXPECT_EQ(updater.RemoteMd5(), md5_);
    EXPECT_EQ(updater.DownloadFolder(), download_);
    EXPECT_EQ(updater.ProgramFolder(), program_);
}

TEST_F(InternetUpdate, DescriptorLinesMayEndInLfOrHaveBlankLines) {
    const std::wstring md5 = Serve(L"installer.exe", RandomBytes(kBigInstaller, 3));
    const std::wstring url = https_ + Name(L"installer.exe");
    const std::wstring texts[] = {L"1.0.1\n" + url + L"\n" + md5,
                                  L"\r\n1.0.1\r\n\r\n" + url + L"\r\n\r\n" + md5 + L"\r\n"};
    int n = 0;
    for (const std::wstring& text : texts) {
        const std::wstring descriptor = L"d" + std::to_wstring(n++) + L".txt";
        Serve(descriptor, WideToUtf8(text));
        WriteVersion(L"1.0.0", https_ + Name(descriptor));
        CUpdater updater;
        EXPECT_TRUE(Check(updater)) << n;
        EXPECT_EQ(updater.DownloadUrl(), url);
        EXPECT_EQ(updater.RemoteMd5(), md5);
    }
}

TEST_F(InternetUpdate, OnlyTheFirst259BytesOfTheDescriptorAreRead) {
    const std::wstring md5 = Serve(L"installer.exe", RandomBytes(kBigInstaller, 4));
    const std::wstring url = https_ + Name(L"installer.exe");
    std::wstring text = L"1.0.1\r\n" + url + L"\r\n";
    const size_t md5Starts = text.size();
    text += md5 + L"\r\n" + std::wstring(400, L'x');
    // Cut inside the digest when the lines are long enough; otherwise after it.
    Serve(L"descriptor.txt", WideToUtf8(text));
    WriteVersion(L"1.0.0", https_ + Name(L"descriptor.txt"));
    CUpdater updater;
    ASSERT_TRUE(Check(updater));
    EXPECT_EQ(updater.RemoteMd5(), md5Starts + 32 <= 259 ? md5 : md5.substr(0, 259 - md5Starts));

    // A version line long enough to push the address past the limit finds nothing.
    Serve(L"long.txt", WideToUtf8(L"1.0.1" + std::wstring(260, L' ') + L"\r\n" + url + L"\r\n" + md5));
    WriteVersion(L"1.0.0", https_ + Name(L"long.txt"));
    EXPECT_FALSE(Check(updater));
}

// Cases that find no update; every one leaves the four internet strings empty.
TEST_F(InternetUpdate, NothingFoundUnlessEverythingHolds) {
    const std::wstring md5 = Serve(L"installer.exe", RandomBytes(kBigInstaller, 5));
    Serve(L"small.exe", RandomBytes(1048576, 6));
    const std::wstring big = Name(L"installer.exe");
    struct Case {
        const char* name;
        std::wstring build;
        std::wstring linkBase;  // the descriptor's address up to its name
        std::wstring linkPrefix;
        std::wstring version;
        std::wstring installerUrl;
    };
    const Case cases[] = {
        {"installer of exactly 1 MiB", L"1.0.0", https_, L"", L"1.0.1", https_ + Name(L"small.exe")},
        {"equal version", L"1.0.1", https_, L"", L"1.0.1", https_ + big},
        {"older version", L"1.1", https_, L"", L"1.0.1", https_ + big},
        {"http descriptor", L"1.0.0", http_, L"", L"1.0.1", https_ + big},
        {"descriptor redirected to http", L"1.0.0", https_, L"redirect-to-http/", L"1.0.1", https_ + big},
        {"descriptor without a length", L"1.0.0", https_, L"nolength/", L"1.0.1", https_ + big},
        {"http installer", L"1.0.0", https_, L"", L"1.0.1", http_ + big},
        {"installer redirected to http", L"1.0.0", https_, L"", L"1.0.1", https_ + L"redirect-to-http/" + big},
        {"installer without a length", L"1.0.0", https_, L"", L"1.0.1", https_ + L"nolength/" + big},
        {"missing installer", L"1.0.0", https_, L"", L"1.0.1", https_ + Name(L"none.exe")},
        {"empty build", L"", https_, L"", L"1.0.1", https_ + big},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring descriptor = L"case" + std::to_wstring(n++) + L".txt";
        Serve(descriptor, WideToUtf8(c.version + L"\r\n" + c.installerUrl + L"\r\n" + md5 + L"\r\n"));
        WriteVersion(c.build, c.linkBase + c.linkPrefix + Name(descriptor));
        CUpdater updater;
        EXPECT_FALSE(Check(updater)) << c.name;
        EXPECT_EQ(updater.DownloadUrl() + updater.LocalBuild() + updater.RemoteVersion() + updater.RemoteMd5(), L"")
            << c.name;
    }
    WriteVersion(L"1.0.0", L"");
    CUpdater updater;
    EXPECT_FALSE(Check(updater)) << "no Link";
    ::DeleteFileW((program_ + L"\\Version").c_str());
    EXPECT_FALSE(Check(updater)) << "no version file";
}

TEST_F(InternetUpdate, RedirectsWithinHttpsAreFollowed) {
    Offer(kBigInstaller, L"redirect-to-https/" + Name(L"installer.exe"));
    WriteVersion(L"1.0.0", https_ + L"redirect-to-https/" + Name(L"descriptor.txt"));
    CUpdater updater;
    EXPECT_TRUE(Check(updater));
}

TEST_F(InternetUpdate, DownloadWritesTheInstallerThatMatchesItsDigest) {
    Offer(kBigInstaller + 250000);
    CUpdater updater;
    ASSERT_TRUE(Check(updater));
    ASSERT_TRUE(updater.StartDownload());
    ASSERT_TRUE(WaitForDownload(updater));
    EXPECT_TRUE(FileMatchesMd5(Downloaded(), updater.RemoteMd5()));
}

TEST_F(InternetUpdate, ACutDownloadFailsTheDigestAndIsFetchedAgain) {
    Offer(kBigInstaller);
    const std::wstring cut = UpdateServerFolder() + L"\\www\\" + Name(L"installer.exe.cut");
    ASSERT_TRUE(WriteFileBytes(cut, ""));
    {
        CUpdater updater;
        ASSERT_TRUE(Check(updater));
        ASSERT_TRUE(updater.StartDownload());
        ASSERT_TRUE(WaitForDownload(updater));
        EXPECT_TRUE(FileExists(Downloaded()));
        EXPECT_FALSE(FileMatchesMd5(Downloaded(), md5_));
    }
    ::DeleteFileW(cut.c_str());
    CUpdater next;  // the next opening of the setup page
    ASSERT_TRUE(Check(next));
    ASSERT_TRUE(next.StartDownload());
    ASSERT_TRUE(WaitForDownload(next));
    EXPECT_TRUE(FileMatchesMd5(Downloaded(), md5_));
}

TEST_F(InternetUpdate, WithoutADigestEveryDownloadFailsTheComparison) {
    const std::wstring md5 = Serve(L"installer.exe", RandomBytes(kBigInstaller, 8));
    Serve(L"descriptor.txt", WideToUtf8(L"1.0.1\r\n" + https_ + Name(L"installer.exe") + L"\r\n"));
    WriteVersion(L"1.0.0", https_ + Name(L"descriptor.txt"));
    CUpdater updater;
    ASSERT_TRUE(Check(updater)) << "found, with an empty digest";
    EXPECT_EQ(updater.RemoteMd5(), L"");
    ASSERT_TRUE(updater.StartDownload());
    ASSERT_TRUE(WaitForDownload(updater));
    EXPECT_TRUE(FileMatchesMd5(Downloaded(), md5)) << "the file itself is whole";
    EXPECT_FALSE(FileMatchesMd5(Downloaded(), updater.RemoteMd5()));
}

// A server that keeps sending slowly (a read blocks for seconds): the owner's destruction
// returns after its one second, the thread is not killed but ends by itself when its read
// returns, and lets go of the file.
TEST_F(InternetUpdate, DestroyingTheUpdaterMidDownloadReturnsWithinASecondAndTheThreadEndsItself) {
    Offer(kBigInstaller * 3, L"slow/" + Name(L"installer.exe"));
    auto updater = std::make_unique<CUpdater>();
    ASSERT_TRUE(Check(*updater));
    ASSERT_TRUE(updater->StartDownload());
    ASSERT_TRUE(WaitForDownloadRequest(L"slow/" + Name(L"installer.exe")));
    const auto before = std::chrono::steady_clock::now();
    updater.reset();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::milliseconds(2500));

    // The thread closes the file when it ends; a killed thread would hold it for ever.
    EXPECT_TRUE(WaitUntil(
        [&] {
            HANDLE file = ::CreateFileW(Downloaded().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        0, nullptr);
            if (file == INVALID_HANDLE_VALUE) return false;
            ::CloseHandle(file);
            return true;
        },
        40000));
    EXPECT_FALSE(FileMatchesMd5(Downloaded(), md5_)) << "the stopped download is incomplete";
}

// The earlier download is blocked in a read longer than the five seconds it is given:
// the new one waits for the file it still holds, then fetches the whole installer.
TEST_F(InternetUpdate, ANewDownloadStopsTheRunningOneFirst) {
    Offer(kBigInstaller * 3, L"slow/" + Name(L"installer.exe"));
    CUpdater updater;
    ASSERT_TRUE(Check(updater));
    ASSERT_TRUE(updater.StartDownload());
    ASSERT_TRUE(WaitForDownloadRequest(L"slow/" + Name(L"installer.exe")));
    WriteVersion(L"1.0.0", https_ + Name(L"descriptor2.txt"));
    Serve(L"descriptor2.txt", WideToUtf8(L"1.0.1\r\n" + https_ + Name(L"installer.exe") + L"\r\n" + md5_));
    ASSERT_TRUE(Check(updater));
    ASSERT_TRUE(updater.StartDownload());
    ASSERT_TRUE(WaitForDownload(updater));
    EXPECT_TRUE(FileMatchesMd5(Downloaded(), md5_));
}

TEST_F(InternetUpdate, LaunchWritesTheInternetScriptAndStartsRestarter) {
    Offer(kBigInstaller);
    const std::wstring record = download_ + L"\\restarter.txt";
    ::SetEnvironmentVariableW(L"EBX_ARG_RECORD", record.c_str());
    CUpdater updater;
    ASSERT_TRUE(Check(updater));
    EXPECT_FALSE(updater.LaunchDownloaded(L"RU")) << "no Restarter.exe";
    ASSERT_TRUE(
        ::CopyFileW((BinFolder() + L"\\ArgRecorder.exe").c_str(), (program_ + L"\\Restarter.exe").c_str(), FALSE));
    EXPECT_FALSE(updater.LaunchDownloaded(L"")) << "no language";
    ASSERT_TRUE(updater.LaunchDownloaded(L"RU"));
    const std::string folder = WideToUtf8(download_);
    const auto script = InstallerScript(download_ + L"\\autoinstall.exe", L"RU", download_, program_);
    ASSERT_TRUE(script);
    EXPECT_EQ(ReadFileBytes(download_ + L"\\autoinstall.cmd"), *script);
    ASSERT_TRUE(WaitForFile(record, 20000));
    const std::vector<std::string> lines = ReadLines(record);
    ::SetEnvironmentVariableW(L"EBX_ARG_RECORD", nullptr);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(Utf8ToWide(lines[1]), program_);
    EXPECT_EQ(lines[2], std::to_string(SW_HIDE));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"/exec", folder + "\\autoinstall.cmd", "/proc",
                                        std::to_string(::GetCurrentProcessId())}));
}

}  // namespace
