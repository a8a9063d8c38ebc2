// The settings half of the setup dialog, created in this process and driven as a user
// drives it: every click and typed text is written into "\ebrodex.profile" at once.
#include "framework/Controls.h"
#include "setup/SetupResources.h"
#include "setup/TerminalMessages.h"
#include "storage/CKVTKeyFile.h"
#include "tests/setup/SetupTestSupport.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace testing_support;

namespace {

const std::wstring kMessagesCaption = L"Терминал Контроля Наличия Алкоголя - Настройка сообщений";
const std::wstring kMissing = L"<missing>";

class SettingsPageTest : public ::testing::Test {
protected:
    void TearDown() override { dialog_.reset(); }

    TestSetupDialog& Open() {
        dialog_ = std::make_unique<TestSetupDialog>();
        EXPECT_TRUE(dialog_->Create(nullptr));
        ::ShowWindow(dialog_->Hwnd(), SW_SHOWNA);
        return *dialog_;
    }
    TestSetupDialog& OpenHidden() {
        dialog_ = std::make_unique<TestSetupDialog>();
        EXPECT_TRUE(dialog_->CreateHidden(nullptr));
        return *dialog_;
    }
    std::wstring SettingsFile() const { return folders_.data() + L"\\ebrodex.profile"; }
    std::wstring Value(const std::wstring& key) const { return ValueIn(SettingsFile(), key); }
    void WriteSettings(const Keys& keys, bool scrambled = true) const { WriteProfile(SettingsFile(), keys, scrambled); }
    bool Scrambled() const {
        const std::string bytes = ReadFileBytes(SettingsFile());
        return bytes.size() >= 2 && bytes[0] == '\x5E' && bytes[1] == '\x00';
    }

    TestFolders folders_;
    std::unique_ptr<TestSetupDialog> dialog_;
};

TEST_F(SettingsPageTest, OpeningAndTheHiddenHolderRewriteTheShownKeysScrambled) {
    for (const bool hidden : {false, true}) {
        WriteSettings({{L"SetupPath", L"\\\\srv\\global"},
                       {L"BackgroundsPath", L"D:\\Фоны"},
                       {L"LocalUpdatesPath", L"\\\\srv\\updates"},
                       {L"UserBlockTime", L"45"},
                       {L"UseLogFile", L"true"}},
                      false);
        ASSERT_FALSE(Scrambled());
        TestSetupDialog& dialog = hidden ? OpenHidden() : Open();
        EXPECT_TRUE(Scrambled()) << hidden;
        EXPECT_EQ(Value(L"SetupPath"), L"\\\\srv\\global");
        EXPECT_EQ(Value(L"BackgroundsPath"), L"D:\\Фоны");
        EXPECT_EQ(Value(L"LocalUpdatesPath"), L"\\\\srv\\updates");
        EXPECT_EQ(Value(L"UserBlockTime"), L"45");
        EXPECT_EQ(Value(L"UseLogFile"), L"true");
        EXPECT_EQ(dialog.Text(IDC_SETUP_PATH), L"\\\\srv\\global");
        EXPECT_EQ(dialog.Text(IDC_BACKGROUNDS_PATH), L"D:\\Фоны");
        EXPECT_TRUE(dialog.Checked(IDC_USE_LOG_FILE));
        dialog_.reset();
    }
}

// The kiosk's hidden holder reads the defaults from a settings file that is no profile
// file and leaves it where it is: only the page an administrator sees sets it aside.
TEST_F(SettingsPageTest, TheHiddenHolderLeavesAnUnreadableSettingsFileInPlace) {
    const std::string typed = "UseLogFile=true\r\n";
    ASSERT_TRUE(WriteFileBytes(SettingsFile(), typed));
    TestSetupDialog& dialog = OpenHidden();
    EXPECT_EQ(dialog.Settings().blockMinutes, 30);
    EXPECT_FALSE(dialog.Settings().useLogFile);
    EXPECT_EQ(ReadFileBytes(SettingsFile()), typed);
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((folders_.data() + L"\\ebrodex.profile.*.bad").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
}

TEST_F(SettingsPageTest, BlockTimeSelectsItsChoiceAndFillsTheMinutes) {
    const struct {
        const wchar_t* stored;
        int radio;
        const wchar_t* minutes;
        const wchar_t* rewritten;
    } cases[] = {
        {L"30", IDC_BLOCK_STANDARD, L"30", L"30"},   {L"0", IDC_BLOCK_NONE, L"0", L"0"},
        {L"45", IDC_BLOCK_CUSTOM, L"45", L"45"},     {L"abc", IDC_BLOCK_NONE, L"0", L"0"},
        {nullptr, IDC_BLOCK_STANDARD, L"30", L"30"},
    };
    for (const auto& c : cases) {
        const std::string name = c.stored ? WideToUtf8(c.stored) : "none";
        WriteSettings({{L"UserBlockTime", c.stored ? c.stored : L""}, {L"UseLogFile", L"false"}});
        TestSetupDialog& dialog = Open();
        for (const int radio : {IDC_BLOCK_STANDARD, IDC_BLOCK_NONE, IDC_BLOCK_CUSTOM}) {
            EXPECT_EQ(dialog.Checked(radio), radio == c.radio) << name << " " << radio;
        }
        EXPECT_EQ(dialog.Text(IDC_BLOCK_MINUTES), c.minutes) << name;
        EXPECT_EQ(Value(L"UserBlockTime"), c.rewritten) << name;
        // Enabled after opening whatever the choice, as long as the settings are local.
        EXPECT_TRUE(dialog.Enabled(IDC_BLOCK_MINUTES)) << name;
        dialog_.reset();
    }
}

TEST_F(SettingsPageTest, RadioButtonsWriteTheirMinutesAndEnableTheEditForTheirOwnChoice) {
    TestSetupDialog& dialog = Open();
    ASSERT_TRUE(dialog.Click(IDC_BLOCK_NONE));
    EXPECT_TRUE(dialog.Checked(IDC_BLOCK_NONE));
    EXPECT_FALSE(dialog.Checked(IDC_BLOCK_STANDARD));
    EXPECT_FALSE(dialog.Enabled(IDC_BLOCK_MINUTES));
    EXPECT_EQ(Value(L"UserBlockTime"), L"0");
    EXPECT_EQ(dialog.Settings().blockMinutes, 0);

    ASSERT_TRUE(dialog.Click(IDC_BLOCK_CUSTOM));
    EXPECT_TRUE(dialog.Enabled(IDC_BLOCK_MINUTES));
    dialog.Type(IDC_BLOCK_MINUTES, L"90");
    EXPECT_EQ(Value(L"UserBlockTime"), L"90");
    EXPECT_EQ(dialog.Settings().blockMode, BlockCustom);
    EXPECT_EQ(dialog.Settings().blockMinutes, 90);

    ASSERT_TRUE(dialog.Click(IDC_BLOCK_STANDARD));
    EXPECT_EQ(Value(L"UserBlockTime"), L"30");
    EXPECT_FALSE(dialog.Enabled(IDC_BLOCK_MINUTES));
    EXPECT_FALSE(dialog.Checked(IDC_BLOCK_CUSTOM));
    // The custom choice takes the minutes still shown in the edit.
    ASSERT_TRUE(dialog.Click(IDC_BLOCK_CUSTOM));
    EXPECT_EQ(Value(L"UserBlockTime"), L"90");
}

TEST_F(SettingsPageTest, MinutesAreWrittenAsTypedOnlyBelowAYear) {
    WriteSettings({{L"UserBlockTime", L"45"}});
    TestSetupDialog& dialog = Open();
    dialog.Type(IDC_BLOCK_MINUTES, L"525599");
    EXPECT_EQ(Value(L"UserBlockTime"), L"525599");
    dialog.Type(IDC_BLOCK_MINUTES, L"007");
    EXPECT_EQ(Value(L"UserBlockTime"), L"007") << "as typed";
    const std::string before = ReadFileBytes(SettingsFile());
    dialog.Type(IDC_BLOCK_MINUTES, L"525600");
    EXPECT_EQ(ReadFileBytes(SettingsFile()), before) << "the file is unchanged";
    EXPECT_EQ(dialog.Settings().blockMinutes, 525600) << "kept in memory";

    // Clearing writes an empty value: the key goes, and the next opening shows the standard choice.
    dialog.Type(IDC_BLOCK_MINUTES, L"");
    EXPECT_EQ(Value(L"UserBlockTime"), kMissing);
    dialog_.reset();
    TestSetupDialog& next = Open();
    EXPECT_TRUE(next.Checked(IDC_BLOCK_STANDARD));
    EXPECT_EQ(next.Text(IDC_BLOCK_MINUTES), L"30");
}

TEST_F(SettingsPageTest, CheckBoxesWriteTheirSwitchesAndTheGlobalFolderDisablesTheLocalSettings) {
    TestSetupDialog& dialog = Open();
    ASSERT_TRUE(dialog.Click(IDC_USE_LOG_FILE));
    EXPECT_EQ(Value(L"UseLogFile"), L"true");
    ASSERT_TRUE(dialog.Click(IDC_USE_LOG_FILE));
    EXPECT_EQ(Value(L"UseLogFile"), L"false");

    EXPECT_FALSE(dialog.Enabled(IDC_LOCAL_UPDATES_PATH));
    EXPECT_FALSE(dialog.Enabled(IDC_BROWSE_LOCAL_UPDATES));
    ASSERT_TRUE(dialog.Click(IDC_USE_LOCAL_UPDATES));
    EXPECT_EQ(Value(L"UseLocalUpdates"), L"true");
    EXPECT_TRUE(dialog.Enabled(IDC_LOCAL_UPDATES_PATH));
    EXPECT_TRUE(dialog.Enabled(IDC_BROWSE_LOCAL_UPDATES));
    dialog.Type(IDC_LOCAL_UPDATES_PATH, L"\\\\srv\\обновления");
    EXPECT_EQ(Value(L"LocalUpdatesPath"), L"\\\\srv\\обновления");
    dialog.Type(IDC_BACKGROUNDS_PATH, L"E:\\pictures");
    EXPECT_EQ(Value(L"BackgroundsPath"), L"E:\\pictures");

    const int local[] = {IDC_BLOCK_STANDARD, IDC_BLOCK_NONE, IDC_BLOCK_CUSTOM, IDC_BLOCK_MINUTES, IDC_BACKGROUNDS_PATH,
                         IDC_BROWSE_BACKGROUNDS, IDC_CONNECTION_LIST, IDC_ADD_DATABASE, IDC_REMOVE_DATABASE,
                         IDC_MOVE_UP, IDC_MOVE_DOWN, IDC_USE_LOCAL_UPDATES, IDC_USE_LOG_FILE, IDC_LOCAL_UPDATES_PATH,
                         IDC_BROWSE_LOCAL_UPDATES,
                         // The messages come from the global folder too: its next adoption
                         // would replace whatever the editor stored locally.
                         IDC_TERMINAL_MESSAGES};
    EXPECT_FALSE(dialog.Enabled(IDC_SETUP_PATH));
    ASSERT_TRUE(dialog.Click(IDC_USE_SETUP_PATH));
    EXPECT_EQ(Value(L"UseSetupPath"), L"true");
    for (const int id : local) EXPECT_FALSE(dialog.Enabled(id)) << id;
    EXPECT_TRUE(dialog.Enabled(IDC_SETUP_PATH));
    EXPECT_TRUE(dialog.Enabled(IDC_BROWSE_SETUP_PATH));
    dialog.Type(IDC_SETUP_PATH, L"\\\\srv\\global");
    EXPECT_EQ(Value(L"SetupPath"), L"\\\\srv\\global");

    ASSERT_TRUE(dialog.Click(IDC_USE_SETUP_PATH));
    EXPECT_EQ(Value(L"UseSetupPath"), L"false");
    for (const int id : local) EXPECT_TRUE(dialog.Enabled(id)) << id;
    EXPECT_FALSE(dialog.Enabled(IDC_SETUP_PATH));
}

TEST_F(SettingsPageTest, AnEmptyUpdateFolderTurnsTheUpdatesOff) {
    WriteSettings({{L"UseLocalUpdates", L"true"}, {L"LocalUpdatesPath", L""}});
    TestSetupDialog& dialog = Open();
    EXPECT_FALSE(dialog.Checked(IDC_USE_LOCAL_UPDATES));
    EXPECT_FALSE(dialog.Enabled(IDC_LOCAL_UPDATES_PATH));
}

TEST_F(SettingsPageTest, BrowseButtonsAskWithTheirPromptsAndShowTheChoice) {
    WriteSettings({{L"UseLocalUpdates", L"true"}, {L"LocalUpdatesPath", L"\\\\old\\updates"}});
    TestSetupDialog& dialog = Open();
    dialog.settingsFolderChoice = L"";
    ASSERT_TRUE(dialog.Click(IDC_BROWSE_BACKGROUNDS));
    EXPECT_EQ(dialog.Text(IDC_BACKGROUNDS_PATH), L"") << "a cancelled choice changes nothing";

    dialog.settingsFolderChoice = L"C:\\Фоны";
    ASSERT_TRUE(dialog.Click(IDC_BROWSE_BACKGROUNDS));
    EXPECT_EQ(dialog.Text(IDC_BACKGROUNDS_PATH), L"C:\\Фоны");
    EXPECT_EQ(Value(L"BackgroundsPath"), L"C:\\Фоны");

    // The update folder's box is checked without its click: "UseLocalUpdates" is not written.
    ASSERT_TRUE(dialog.Click(IDC_USE_LOCAL_UPDATES));
    ASSERT_TRUE(dialog.Click(IDC_USE_LOCAL_UPDATES));
    ASSERT_EQ(Value(L"UseLocalUpdates"), L"true");
    WriteSetting(folders_.data(), L"UseLocalUpdates", L"marker");
    dialog.settingsFolderChoice = L"\\\\srv\\новые";
    ASSERT_TRUE(dialog.Click(IDC_BROWSE_LOCAL_UPDATES));
    EXPECT_TRUE(dialog.Checked(IDC_USE_LOCAL_UPDATES));
    EXPECT_EQ(dialog.Text(IDC_LOCAL_UPDATES_PATH), L"\\\\srv\\новые");
    EXPECT_EQ(Value(L"LocalUpdatesPath"), L"\\\\srv\\новые");
    EXPECT_EQ(Value(L"UseLocalUpdates"), L"marker");
    EXPECT_TRUE(dialog.Settings().useLocalUpdates);

    ASSERT_TRUE(dialog.Click(IDC_USE_SETUP_PATH));
    dialog.settingsFolderChoice = L"\\\\srv\\global";
    ASSERT_TRUE(dialog.Click(IDC_BROWSE_SETUP_PATH));
    EXPECT_EQ(Value(L"SetupPath"), L"\\\\srv\\global");
    EXPECT_EQ(dialog.settingsFolderPrompts,
              (std::vector<std::wstring>{
                  L"Выбор папки с фоновыми изображениями", L"Выбор папки с фоновыми изображениями",
                  L"Выбор папки с обновлениями ПО терминала", L"Выбор папки с глобальными настройками"}));
}

TEST_F(SettingsPageTest, CloseWithAGlobalFolderStaysOpenUntilTheFolderCanBeAdopted) {
    const std::wstring global = folders_.scratch();
    TestSetupDialog& dialog = Open();
    ASSERT_TRUE(dialog.Click(IDC_USE_SETUP_PATH));
    dialog.Type(IDC_SETUP_PATH, global);
    ASSERT_TRUE(dialog.Click(IDCANCEL));
    ASSERT_EQ(dialog.boxes.size(), 1u);
    EXPECT_EQ(dialog.boxes[0].text,
              L"Путь к глобальным настройкам задан некорректно.\nЗадайте правильный путь или используйте локальные "
              L"настройки терминала.");
    EXPECT_EQ(dialog.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(::IsWindowVisible(dialog.Hwnd())) << "the dialog stays open";

    // The close box comes as the same command.
    ::SendMessageW(dialog.Hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(PumpUntil([&] { return dialog.boxes.size() == 2; }, 5000));
    EXPECT_TRUE(::IsWindowVisible(dialog.Hwnd()));

    WriteProfile(global + L"\\terminal.profile", {{L"UseSetupPath", L"true"}, {L"UserBlockTime", L"15"}});
    ASSERT_TRUE(dialog.Click(IDCANCEL));
    EXPECT_EQ(dialog.boxes.size(), 2u);
    EXPECT_FALSE(::IsWindowVisible(dialog.Hwnd())) << "ended";
    EXPECT_EQ(Value(L"UserBlockTime"), L"15") << "adopted";
    EXPECT_EQ(Value(L"SetupPath"), global);
}

TEST_F(SettingsPageTest, CloseWithLocalSettingsEndsAtOnce) {
    TestSetupDialog& dialog = Open();
    ASSERT_TRUE(dialog.Click(IDCANCEL));
    EXPECT_TRUE(dialog.boxes.empty());
    EXPECT_FALSE(::IsWindowVisible(dialog.Hwnd()));
}

TEST_F(SettingsPageTest, AGlobalFileThatDoesNotKeepTheModeOnEndsItAfterOneSynchronisation) {
    const std::wstring global = folders_.scratch();
    WriteProfile(global + L"\\terminal.profile", {{L"UseSetupPath", L"false"}, {L"UserBlockTime", L"0"}});
    WriteSettings({{L"UseSetupPath", L"true"}, {L"SetupPath", global}});
    TestSetupDialog& first = Open();
    EXPECT_TRUE(first.Checked(IDC_USE_SETUP_PATH));
    EXPECT_TRUE(first.Checked(IDC_BLOCK_NONE)) << "from the global file";
    dialog_.reset();

    WriteProfile(global + L"\\terminal.profile", {{L"UseSetupPath", L"false"}, {L"UserBlockTime", L"45"}});
    TestSetupDialog& second = Open();
    EXPECT_FALSE(second.Checked(IDC_USE_SETUP_PATH));
    EXPECT_TRUE(second.Checked(IDC_BLOCK_NONE)) << "not synchronised again";
    EXPECT_TRUE(second.Enabled(IDC_BLOCK_MINUTES));
}

// The site's status folder and alert address sit below the page's other controls, which
// keep their places; they are written as typed and come from the global folder too.
TEST_F(SettingsPageTest, TheStatusFolderAndTheAlertAddressAreWrittenAndFollowTheGlobalFolder) {
    WriteSettings({{L"StatusPath", L"\\\\srv\\состояние"}, {L"AlertUrl", L"https://alerts.example/in"}});
    TestSetupDialog& dialog = Open();
    EXPECT_EQ(dialog.Text(IDC_STATUS_PATH), L"\\\\srv\\состояние");
    EXPECT_EQ(dialog.Text(IDC_ALERT_URL), L"https://alerts.example/in");
    EXPECT_EQ(dialog.Settings().statusPath, L"\\\\srv\\состояние");
    RECT help{}, close{}, status{}, page{};
    ::GetWindowRect(dialog.GetDlgItem(IDC_HELP_DOCUMENT), &help);
    ::GetWindowRect(dialog.GetDlgItem(IDCANCEL), &close);
    ::GetWindowRect(dialog.GetDlgItem(IDC_STATUS_PATH), &status);
    ::GetClientRect(dialog.Hwnd(), &page);
    EXPECT_GE(status.top, std::max(help.bottom, close.bottom));
    RECT units{0, 0, 549, 366};
    ::MapDialogRect(dialog.Hwnd(), &units);
    EXPECT_EQ(page.bottom, units.bottom);

    dialog.Type(IDC_STATUS_PATH, L"\\\\srv\\site");
    EXPECT_EQ(Value(L"StatusPath"), L"\\\\srv\\site");
    dialog.Type(IDC_ALERT_URL, L"");
    EXPECT_EQ(Value(L"AlertUrl"), kMissing);
    dialog.settingsFolderChoice = L"\\\\srv\\gates";
    ASSERT_TRUE(dialog.Click(IDC_BROWSE_STATUS_PATH));
    EXPECT_EQ(dialog.Text(IDC_STATUS_PATH), L"\\\\srv\\gates");
    EXPECT_EQ(Value(L"StatusPath"), L"\\\\srv\\gates");
    EXPECT_EQ(dialog.settingsFolderPrompts, std::vector<std::wstring>{L"Выбор папки состояния терминалов"});

    ASSERT_TRUE(dialog.Click(IDC_USE_SETUP_PATH));
    for (const int id : {IDC_STATUS_PATH, IDC_BROWSE_STATUS_PATH, IDC_ALERT_URL}) EXPECT_FALSE(dialog.Enabled(id));
    dialog_.reset();

    // The global folder's file brings both to the terminal.
    const std::wstring global = folders_.scratch();
    WriteProfile(global + L"\\terminal.profile", {{L"UseSetupPath", L"true"},
                                                  {L"StatusPath", L"\\\\srv\\central"},
                                                  {L"AlertUrl", L"https://supervisor.example/alerts"}});
    WriteSettings({{L"UseSetupPath", L"true"}, {L"SetupPath", global}});
    TestSetupDialog& holder = OpenHidden();
    EXPECT_EQ(holder.Settings().statusPath, L"\\\\srv\\central");
    EXPECT_EQ(holder.Settings().alertUrl, L"https://supervisor.example/alerts");
}

// The radio buttons are one stop (the checked one); the arrow keys move within them.
TEST_F(SettingsPageTest, TabOrderRunsTopToBottomAndLeftToRight) {
    WriteSettings({{L"UserBlockTime", L"0"}});
    TestSetupDialog& dialog = Open();
    const int expected[] = {IDC_USE_SETUP_PATH,
                            IDC_SETUP_PATH,
                            IDC_BROWSE_SETUP_PATH,
                            IDC_BLOCK_NONE,
                            IDC_BLOCK_MINUTES,
                            IDC_CONNECTION_LIST,
                            IDC_ADD_DATABASE,
                            IDC_REMOVE_DATABASE,
                            IDC_MOVE_UP,
                            IDC_MOVE_DOWN,
                            IDC_BACKGROUNDS_PATH,
                            IDC_BROWSE_BACKGROUNDS,
                            IDC_TERMINAL_MESSAGES,
                            IDC_USE_LOCAL_UPDATES,
                            IDC_LOCAL_UPDATES_PATH,
                            IDC_BROWSE_LOCAL_UPDATES,
                            IDC_USE_LOG_FILE,
                            IDC_HELP_DOCUMENT,
                            IDCANCEL,
                            IDC_STATUS_PATH,
                            IDC_BROWSE_STATUS_PATH,
                            IDC_ALERT_URL};
    std::vector<int> order;
    for (HWND child = ::GetWindow(dialog.Hwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) order.push_back(::GetDlgCtrlID(child));
    }
    EXPECT_EQ(order, std::vector<int>(std::begin(expected), std::end(expected)));
    const auto group = [&](int id) { return (::GetWindowLongW(dialog.GetDlgItem(id), GWL_STYLE) & WS_GROUP) != 0; };
    EXPECT_TRUE(group(IDC_BLOCK_STANDARD));
    EXPECT_FALSE(group(IDC_BLOCK_NONE));
    EXPECT_FALSE(group(IDC_BLOCK_CUSTOM));
    EXPECT_TRUE(group(IDC_BLOCK_MINUTES));
}

TEST_F(SettingsPageTest, HelpWithoutItsDocumentReportsNothing) {
    TestSetupDialog& dialog = Open();
    ASSERT_TRUE(dialog.Click(IDC_HELP_DOCUMENT));
    EXPECT_TRUE(dialog.boxes.empty());
    int shown = 0;
    for (HWND window : ThreadWindows()) shown += ::IsWindowVisible(window) ? 1 : 0;
    EXPECT_EQ(shown, 1) << "only the setup dialog";
}

TEST_F(SettingsPageTest, AddingTheFirstDatabaseStartsTheStateCheck) {
    const std::wstring db = folders_.scratch() + L"\\db";
    ::CreateDirectoryW(db.c_str(), nullptr);
    TestSetupDialog& dialog = Open();
    ASSERT_EQ(dialog.Count(), 0);
    dialog.folderChoice = db;
    ASSERT_TRUE(dialog.Click(IDC_ADD_DATABASE));
    ASSERT_EQ(dialog.Count(), 1);
    EXPECT_EQ(dialog.Cell(0, 2), L"Проверка...");
    EXPECT_TRUE(PumpUntil([&] { return dialog.Cell(0, 2) != L"Проверка..."; }, 20000));
    EXPECT_EQ(dialog.Cell(0, 2), L"Подключение...");
}

// The editor runs modally from the page; the steps drive it from inside its loop.
class MessagesFromThePage : public SettingsPageTest {
protected:
    HWND editor_ = nullptr;
    LoopSteps::Step WaitForEditor() {
        return [this] { return (editor_ = FindThreadDialog(kMessagesCaption)) != nullptr; };
    }
    LoopSteps::Step Edit(int index, const std::wstring& text) {
        return [this, index, text] {
            ::SetWindowTextW(::GetDlgItem(FindPage(), IDC_MESSAGE_EDIT_FIRST + index), text.c_str());
            return true;
        };
    }
    LoopSteps::Step Press(int id) {
        return [this, id] { return ClickItem(editor_, id); };
    }
    HWND FindPage() const { return ::FindWindowExW(editor_, nullptr, L"#32770", nullptr); }
    std::wstring Shown(int index) const { return fw::GetItemText(FindPage(), IDC_MESSAGE_EDIT_FIRST + index); }
};

TEST_F(MessagesFromThePage, OkStoresTheEditedTextsScrambledAndCancelNothing) {
    WriteSettings({{L"EbrodexMessageResultGood", L"Проходите"}});
    TestSetupDialog& dialog = Open();
    std::vector<std::wstring> shown;
    {
        LoopSteps steps({WaitForEditor(),
                         [&] {
                             for (int i = 0; i < 3; ++i) shown.push_back(Shown(i));
                             return true;
                         },
                         Edit(0, L"Приложите\r\nкарту"), Edit(2, L""), Press(IDOK)});
        ASSERT_TRUE(dialog.Click(IDC_TERMINAL_MESSAGES));
        EXPECT_TRUE(steps.AllDone());
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{TerminalMessageDefault(MessageIdle), L"Проходите",
                                                TerminalMessageDefault(MessageResultBad)}));
    EXPECT_TRUE(Scrambled());
    EXPECT_EQ(Value(L"EbrodexMessageIdle"), L"Приложите\r\nкарту");
    EXPECT_EQ(Value(L"EbrodexMessageResultGood"), L"Проходите");
    EXPECT_EQ(Value(L"EbrodexMessageResultBad"), kMissing) << "an empty text is not stored";
    EXPECT_EQ(dialog.MessageIdle(), L"Приложите\r\nкарту");

    // Reset, then Cancel: nothing changes.
    const std::string before = ReadFileBytes(SettingsFile());
    {
        LoopSteps steps({WaitForEditor(), Press(IDC_RESET_MESSAGES),
                         [&] { return Shown(0) == TerminalMessageDefault(MessageIdle); }, Press(IDCANCEL)});
        ASSERT_TRUE(dialog.Click(IDC_TERMINAL_MESSAGES));
        EXPECT_TRUE(steps.AllDone());
    }
    EXPECT_EQ(ReadFileBytes(SettingsFile()), before);
    EXPECT_EQ(dialog.MessageIdle(), L"Приложите\r\nкарту");

    // The next load replaces the empty text by its default.
    dialog.LoadSettings();
    EXPECT_EQ(dialog.MessageResultBad(), TerminalMessageDefault(MessageResultBad));
}

}  // namespace
