// "Ebrodex.exe /setup" under Wine, driven from outside as an administrator drives it:
// every setting and message is changed on the page and is in the settings file at once, in
// the scrambled form; the Close check keeps a wrong global folder from being taken. The
// kiosk's hidden holder rewrites the same keys when it is created.
#include "setup/SetupResources.h"
#include "storage/CKVTKeyFile.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const std::wstring kSetupCaption = L"Терминал Контроля Наличия Алкоголя - Настройка";
const std::wstring kMessagesCaption = L"Терминал Контроля Наличия Алкоголя - Настройка сообщений";
constexpr DWORD kWindowMs = 30000;

void WritePlainProfile(const std::wstring& path, const std::vector<std::pair<std::wstring, std::wstring>>& keys) {
    CKVTKeyFile file;
    file.Open(path, 1, 0);
    for (const auto& [key, value] : keys) file.SetValue(key, value, CKVTKeyFile::PlainMarker);
    ASSERT_TRUE(file.SaveRetry(1, 0));
}

class SettingsPageE2e : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = DataFolderPath();
        ASSERT_TRUE(WipeFolder(data_));
        ASSERT_TRUE(::SHCreateDirectoryExW(nullptr, data_.c_str(), nullptr) == ERROR_SUCCESS);
        program_ = PrepareProgramFolder(L"settings-e2e", {L"Ebrodex.exe"});
        ASSERT_FALSE(program_.empty());
        global_ = MakeTempFolder(L"settings-e2e-global");
    }
    void TearDown() override {
        process_.Terminate();
        WipeFolder(data_);
        WipeFolder(program_);
        WipeFolder(global_);
    }
    bool Start(const std::wstring& arguments) {
        const std::wstring exe = program_ + L"\\Ebrodex.exe";
        return process_.StartRaw(exe, QuoteArgument(exe) + L" " + arguments, program_);
    }
    std::wstring Settings() const { return data_ + L"\\ebrodex.profile"; }
    std::wstring Value(const std::wstring& key) const { return ProfileValue(Settings(), key); }
    bool WaitForValue(const std::wstring& key, const std::wstring& value) const {
        return WaitUntil([&] { return Value(key) == value; }, kWindowMs);
    }
    void WritePlainSettings() const {
        WritePlainProfile(Settings(), {{L"SetupPath", L"\\\\srv\\старые"},
                                       {L"BackgroundsPath", L"D:\\Фоны"},
                                       {L"LocalUpdatesPath", L"\\\\srv\\updates"},
                                       {L"UserBlockTime", L"45"}});
        ASSERT_FALSE(IsScrambledProfile(Settings()));
    }

    std::wstring data_;
    std::wstring program_;
    std::wstring global_;
    TestProcess process_;
    DialogDriver driver_{process_};
};

TEST_F(SettingsPageE2e, AnAdministratorChangesEverySettingAndMessage) {
    WritePlainSettings();
    ASSERT_TRUE(Start(L"/setup"));
    HWND dialog = driver_.WaitForDialog(kSetupCaption, kWindowMs);
    ASSERT_NE(dialog, nullptr);
    // Opening the page rewrote what it shows, scrambled.
    EXPECT_TRUE(IsScrambledProfile(Settings()));
    EXPECT_EQ(Value(L"SetupPath"), L"\\\\srv\\старые");
    EXPECT_EQ(Value(L"BackgroundsPath"), L"D:\\Фоны");
    EXPECT_EQ(Value(L"LocalUpdatesPath"), L"\\\\srv\\updates");
    EXPECT_EQ(Value(L"UserBlockTime"), L"45");
    EXPECT_TRUE(DialogDriver::IsChecked(dialog, IDC_BLOCK_CUSTOM));

    ASSERT_TRUE(DialogDriver::Click(dialog, IDC_BLOCK_NONE));
    EXPECT_EQ(Value(L"UserBlockTime"), L"0");
    ASSERT_TRUE(DialogDriver::Click(dialog, IDC_BLOCK_CUSTOM));
    ASSERT_TRUE(DialogDriver::Type(dialog, IDC_BLOCK_MINUTES, L"120"));
    EXPECT_EQ(Value(L"UserBlockTime"), L"120");
    ASSERT_TRUE(DialogDriver::Type(dialog, IDC_BACKGROUNDS_PATH, L"E:\\Новые фоны"));
    EXPECT_EQ(Value(L"BackgroundsPath"), L"E:\\Новые фоны");
    EXPECT_FALSE(DialogDriver::Type(dialog, IDC_LOCAL_UPDATES_PATH, L"x")) << "disabled until its box is checked";
    ASSERT_TRUE(DialogDriver::Click(dialog, IDC_USE_LOCAL_UPDATES));
    EXPECT_EQ(Value(L"UseLocalUpdates"), L"true");
    ASSERT_TRUE(DialogDriver::Type(dialog, IDC_LOCAL_UPDATES_PATH, L"\\\\srv\\обновления"));
    EXPECT_EQ(Value(L"LocalUpdatesPath"), L"\\\\srv\\обновления");
    ASSERT_TRUE(DialogDriver::Click(dialog, IDC_USE_LOG_FILE));
    EXPECT_EQ(Value(L"UseLogFile"), L"true");

    ASSERT_TRUE(DialogDriver::ClickLater(dialog, IDC_TERMINAL_MESSAGES));
    HWND editor = driver_.WaitForDialog(kMessagesCaption, kWindowMs);
    ASSERT_NE(editor, nullptr);
    HWND page = DialogDriver::PageOf(editor);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(DialogDriver::Text(page, IDC_MESSAGE_EDIT_FIRST + 1),
              L"ТЕСТ НА АЛКОГОЛЬ ПРОЙДЕН УСПЕШНО\r\n\r\nДЛЯ ДАЛЬНЕЙШЕГО ОБСЛЕДОВАНИЯ ПРОЙДИТЕ\r\nТЕСТ "
              L"ФУНКЦИОНАЛЬНОГО СОСТОЯНИЯ");
    ASSERT_TRUE(DialogDriver::Type(page, IDC_MESSAGE_EDIT_FIRST + 0, L"ПРИЛОЖИТЕ\r\nПРОПУСК"));
    ASSERT_TRUE(DialogDriver::Type(page, IDC_MESSAGE_EDIT_FIRST + 1, L"ПРОХОДИТЕ"));
    ASSERT_TRUE(DialogDriver::Type(page, IDC_MESSAGE_EDIT_FIRST + 2, L"К ВРАЧУ"));
    ASSERT_TRUE(DialogDriver::ClickLater(editor, IDOK));
    EXPECT_TRUE(WaitForValue(L"EbrodexMessageResultBad", L"К ВРАЧУ"));
    EXPECT_EQ(Value(L"EbrodexMessageIdle"), L"ПРИЛОЖИТЕ\r\nПРОПУСК");
    EXPECT_EQ(Value(L"EbrodexMessageResultGood"), L"ПРОХОДИТЕ");
    EXPECT_TRUE(IsScrambledProfile(Settings()));

    // A global folder without "\terminal.profile": Close warns and the dialog stays.
    EXPECT_TRUE(WaitUntil([&] { return DialogDriver::Click(dialog, IDC_USE_SETUP_PATH); }, kWindowMs));
    EXPECT_EQ(Value(L"UseSetupPath"), L"true");
    ASSERT_TRUE(DialogDriver::Type(dialog, IDC_SETUP_PATH, global_));
    EXPECT_EQ(Value(L"SetupPath"), global_);
    process_.Close(dialog);
    HWND warning = driver_.WaitForDialog(L"Ebrodex", kWindowMs);
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(::IsWindow(dialog));
    ::PostMessageW(warning, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(warning); }, kWindowMs));
    EXPECT_TRUE(::IsWindowVisible(dialog)) << "still open";

    // Back to the local settings: Close ends the program.
    ASSERT_TRUE(DialogDriver::Click(dialog, IDC_USE_SETUP_PATH));
    process_.Close(dialog);
    EXPECT_TRUE(process_.WaitForExit(kWindowMs));
    EXPECT_EQ(Value(L"UseSetupPath"), L"false");
    EXPECT_EQ(Value(L"UserBlockTime"), L"120");
}

TEST_F(SettingsPageE2e, TheKiosksHiddenHolderRewritesTheShownKeysScrambled) {
    WritePlainSettings();
    ASSERT_TRUE(Start(L""));
    EXPECT_TRUE(WaitUntil([&] { return IsScrambledProfile(Settings()); }, kWindowMs));
    // The holder writes key by key while the test reads: each value as soon as it is there.
    EXPECT_TRUE(WaitForValue(L"SetupPath", L"\\\\srv\\старые"));
    EXPECT_TRUE(WaitForValue(L"BackgroundsPath", L"D:\\Фоны"));
    EXPECT_TRUE(WaitForValue(L"LocalUpdatesPath", L"\\\\srv\\updates"));
    EXPECT_TRUE(WaitForValue(L"UserBlockTime", L"45"));
    HWND kiosk = process_.WaitForVisibleWindow(L"#32770", kWindowMs);
    ASSERT_NE(kiosk, nullptr);
    process_.Close(kiosk);
    EXPECT_TRUE(process_.WaitForExit(kWindowMs));
}

}  // namespace
