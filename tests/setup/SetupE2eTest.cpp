// Ebrodex.exe with configured databases, run for real under the test's Wine prefix: the
// checks create the write probe in each database and the local copy of its card index,
// for a local folder and a network share alike.
#include "framework/Controls.h"
#include "storage/CKVTKeyFile.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"
#include "tests/support/SampleDatabase.h"

#include <commctrl.h>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const std::wstring kSetupCaption = L"Терминал Контроля Наличия Алкоголя - Настройка";

// \\EBXE2E\share through the prefix's "unc" folder; empty outside Wine.
std::wstring ShareFolder(const std::wstring& name) {
    wchar_t prefix[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring unix(prefix, length);
    for (auto& c : unix) c = c == L'/' ? L'\\' : c;
    const std::wstring unc = L"Z:" + unix + L"\\dosdevices\\unc";
    ::CreateDirectoryW(unc.c_str(), nullptr);
    ::CreateDirectoryW((unc + L"\\EBXE2E").c_str(), nullptr);
    ::CreateDirectoryW((unc + L"\\EBXE2E\\share").c_str(), nullptr);
    const std::wstring folder = L"\\\\EBXE2E\\share\\" + name;
    WipeFolder(folder);
    return folder;
}

class ConfiguredTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = DataFolderPath();
        ASSERT_TRUE(WipeFolder(data_));
        ASSERT_TRUE(::SHCreateDirectoryExW(nullptr, data_.c_str(), nullptr) == ERROR_SUCCESS);
        program_ = PrepareProgramFolder(L"setup-e2e", {L"Ebrodex.exe", L"EbrodexIndexer.exe"});
        ASSERT_FALSE(program_.empty());
        local_ = MakeTempFolder(L"setup-e2e-db");
    }
    void TearDown() override {
        process_.Terminate();
        WipeFolder(data_);
        WipeFolder(local_);
        WipeFolder(program_);
    }

    // A database of two employees: folders and profiles, indexed by the command-line tool.
    void MakeDatabase(const std::wstring& folder) {
        ASSERT_TRUE(WriteSampleDatabase(
            folder, {{L"Shop\\Ivanov", L"Ivanov", L"1", L"1A2B3C"}, {L"Shop\\Petrov", L"Petrov", L"2", L"012,34567"}}));
        ASSERT_TRUE(::DeleteFileW((folder + L"\\database.$id").c_str()));
        TestProcess tool;
        ASSERT_TRUE(tool.Start(program_ + L"\\EbrodexIndexer.exe", {folder}));
        ASSERT_TRUE(tool.WaitForExit(30000));
        ASSERT_EQ(tool.ExitCode(), 0u);
        ASSERT_TRUE(FileExists(folder + L"\\database.$id"));
    }
    void Configure(const std::vector<std::wstring>& folders) {
        std::vector<std::pair<std::wstring, std::wstring>> list;
        for (size_t i = 0; i < folders.size(); ++i) {
            const std::wstring id = L"0000000" + std::to_wstring(i + 1);
            EXPECT_TRUE(WriteProfileKeys(data_ + L"\\" + id + L".profile", {{L"Path", folders[i]}}));
            list.emplace_back(std::to_wstring(i + 1), id);
        }
        EXPECT_TRUE(WriteProfileKeys(data_ + L"\\connection.profile", list));
    }
    bool Start(const std::wstring& arguments) {
        const std::wstring exe = program_ + L"\\Ebrodex.exe";
        return process_.StartRaw(exe, QuoteArgument(exe) + L" " + arguments, program_);
    }
    // The kiosk keeps a second, hidden dialog (its setup holder): wait for a shown one.
    HWND WaitForVisibleDialog() { return process_.WaitForVisibleWindow(L"#32770", 30000); }

    std::wstring data_;
    std::wstring program_;
    std::wstring local_;
    TestProcess process_;
};

TEST_F(ConfiguredTerminal, SetupModeChecksLocalAndNetworkDatabases) {
    const std::wstring share = ShareFolder(L"db-setup");
    if (share.empty()) GTEST_SKIP() << "no Wine prefix to hold a share";
    MakeDatabase(local_);
    MakeDatabase(share);
    Configure({local_, share});
    ASSERT_TRUE(Start(L"/setup"));
    HWND dialog = WaitForVisibleDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fw::GetWindowTextString(dialog).substr(0, kSetupCaption.size()), kSetupCaption);

    HWND list = ::GetDlgItem(dialog, 1024);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_TRUE(WaitForFile(local_ + L"\\access.$", 30000));
    EXPECT_TRUE(WaitForFile(share + L"\\access.$", 30000));
    EXPECT_TRUE(WaitForFile(data_ + L"\\00000001.$id", 30000));
    EXPECT_TRUE(WaitForFile(data_ + L"\\00000002.$id", 30000));
    EXPECT_EQ(ReadFileBytes(data_ + L"\\00000001.$id"), ReadFileBytes(local_ + L"\\database.$id"));
    EXPECT_EQ(ReadFileBytes(data_ + L"\\00000002.$id"), ReadFileBytes(share + L"\\database.$id"));

    process_.Close(dialog);
    EXPECT_TRUE(process_.WaitForExit(30000));
    // Closing does not rewrite the list.
    CKVTKeyFile connections;
    std::wstring second;
    EXPECT_TRUE(connections.ReadValue(L"2", second, data_ + L"\\connection.profile"));
    EXPECT_EQ(second, L"00000002");
    WipeFolder(share);
}

// The kiosk's start-up with one reachable database: its hidden holder finds it configured
// and, at its first re-check, connected.
TEST_F(ConfiguredTerminal, KioskStartsWithAReachableDatabase) {
    MakeDatabase(local_);
    Configure({local_});
    EXPECT_TRUE(WriteProfileKeys(data_ + L"\\ebrodex.profile", {{L"UseLogFile", L"true"}}));
    ASSERT_TRUE(Start(L""));
    ASSERT_NE(WaitForVisibleDialog(), nullptr);
    EXPECT_TRUE(WaitForFileContaining(program_ + L"\\Ebrodex.log", L"SetActiveState: StateStartup", 30000));
    EXPECT_TRUE(WaitForFile(local_ + L"\\access.$", 30000));
    EXPECT_TRUE(WaitForFile(data_ + L"\\00000001.$id", 30000));
}

}  // namespace

// With a status folder set, setup mode tells the site so while it is open, and "ended"
// once it closes.
TEST_F(ConfiguredTerminal, SetupModeWritesItsStatusAndEndsIt) {
    const std::wstring status = local_ + L"\\site";
    ASSERT_TRUE(::CreateDirectoryW(status.c_str(), nullptr));
    EXPECT_TRUE(WriteProfileKeys(data_ + L"\\ebrodex.profile", {{L"StatusPath", status}}));
    ASSERT_TRUE(Start(L"/setup"));
    HWND dialog = WaitForVisibleDialog();
    ASSERT_NE(dialog, nullptr);
    std::wstring file;
    ASSERT_TRUE(WaitUntil(
        [&] {
            WIN32_FIND_DATAW found{};
            const HANDLE search = ::FindFirstFileW((status + L"\\*.status").c_str(), &found);
            if (search == INVALID_HANDLE_VALUE) return false;
            ::FindClose(search);
            file = status + L"\\" + found.cFileName;
            return true;
        },
        30000));
    const auto value = [&](const wchar_t* key) {
        CKVTKeyFile profile;
        std::wstring text;
        profile.ReadValue(key, text, file);
        return text;
    };
    EXPECT_EQ(value(L"Mode"), L"setup");
    EXPECT_FALSE(value(L"Computer").empty());
    process_.Close(dialog);
    EXPECT_TRUE(process_.WaitForExit(30000));
    EXPECT_EQ(value(L"Mode"), L"ended");
}
