// "Ebrodex.exe /setup" under Wine with keys, wheel turns and scroll-bar clicks queued as a
// user's input is, handled by the program's own dialog manager: what the administrator
// typed is what the settings file holds afterwards, and nothing else changes it. Also a
// global folder adopted after a failed try, and settings files that are no profile files.
#include "setup/SetupResources.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/SampleDatabase.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

#include <map>

using namespace testing_support;

namespace {

const std::wstring kSetupCaption = L"Терминал Контроля Наличия Алкоголя - Настройка";
const std::wstring kMessagesCaption = L"Терминал Контроля Наличия Алкоголя - Настройка сообщений";
constexpr DWORD kWindowMs = 30000;

const std::wstring kIdle = L"ПЕРВОЕ\r\nСООБЩЕНИЕ";
const std::wstring kGood = L"ВТОРОЕ";
const std::wstring kBad = L"ТРЕТЬЕ";

using Keys = std::vector<std::pair<std::wstring, std::wstring>>;
using Values = std::map<std::wstring, std::wstring>;

const std::vector<std::wstring> kSettingsKeys = {
    L"UseSetupPath",     L"SetupPath",  L"UserBlockTime",      L"BackgroundsPath",          L"UseLocalUpdates",
    L"LocalUpdatesPath", L"UseLogFile", L"EbrodexMessageIdle", L"EbrodexMessageResultGood", L"EbrodexMessageResultBad",
};

class SetupInputE2e : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = DataFolderPath();
        ASSERT_TRUE(WipeFolder(data_));
        ASSERT_TRUE(::SHCreateDirectoryExW(nullptr, data_.c_str(), nullptr) == ERROR_SUCCESS);
        program_ = PrepareProgramFolder(L"setup-input-e2e", {L"Ebrodex.exe"});
        ASSERT_FALSE(program_.empty());
        global_ = MakeTempFolder(L"setup-input-e2e-global");
        databases_ = MakeTempFolder(L"setup-input-e2e-db");
    }
    void TearDown() override {
        process_.Terminate();
        WipeFolder(data_);
        WipeFolder(program_);
        WipeFolder(global_);
        WipeFolder(databases_);
    }

    std::wstring Data(const std::wstring& name) const { return data_ + L"\\" + name; }
    std::wstring Settings() const { return Data(L"ebrodex.profile"); }
    std::wstring Value(const std::wstring& key) const { return ProfileValue(Settings(), key); }
    Values AllValues() const {
        Values values;
        for (const auto& key : kSettingsKeys) values[key] = Value(key);
        return values;
    }
    bool WaitForValue(const std::wstring& key, const std::wstring& value) const {
        return WaitUntil([&] { return Value(key) == value; }, kWindowMs);
    }
    void WriteMessages() const {
        EXPECT_TRUE(WriteProfileKeys(Settings(), {{L"EbrodexMessageIdle", kIdle},
                                                  {L"EbrodexMessageResultGood", kGood},
                                                  {L"EbrodexMessageResultBad", kBad}}));
    }

    HWND OpenSetup() {
        const std::wstring exe = program_ + L"\\Ebrodex.exe";
        if (!process_.StartRaw(exe, QuoteArgument(exe) + L" /setup", program_)) return nullptr;
        return driver_.WaitForDialog(kSetupCaption, kWindowMs);
    }
    HWND OpenEditor(HWND dialog) {
        if (!DialogDriver::ClickLater(dialog, IDC_TERMINAL_MESSAGES)) return nullptr;
        return driver_.WaitForDialog(kMessagesCaption, kWindowMs);
    }
    // The application's warning box in front of the dialog.
    HWND WaitForWarning() const { return driver_.WaitForDialog(L"Ebrodex", kWindowMs); }
    static bool Dismiss(HWND box) {
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        return WaitUntil([&] { return !::IsWindow(box); }, kWindowMs);
    }
    static bool WaitForFocus(HWND dialog, HWND control) {
        return WaitUntil([&] { return DialogDriver::Focus(dialog) == control; }, kWindowMs);
    }
    static bool FocusOn(HWND dialog, int id) {
        HWND control = ::GetDlgItem(dialog, id);
        return DialogDriver::ClickInto(control) && WaitForFocus(::GetAncestor(control, GA_ROOT), control);
    }
    // Tab until the control has the focus; false when it never gets it.
    static bool TabTo(HWND dialog, HWND target) {
        for (int step = 0; step < 40 && DialogDriver::Focus(dialog) != target; ++step) {
            HWND from = DialogDriver::Focus(dialog);
            if (!DialogDriver::PressKey(dialog, VK_TAB)) return false;
            if (!WaitUntil([&] { return DialogDriver::Focus(dialog) != from; }, kWindowMs)) return false;
        }
        return DialogDriver::Focus(dialog) == target;
    }
    static LONG TopOf(HWND window) {
        RECT rect{};
        ::GetWindowRect(window, &rect);
        return rect.top;
    }

    std::wstring data_;
    std::wstring program_;
    std::wstring global_;
    std::wstring databases_;
    TestProcess process_;
    DialogDriver driver_{process_};
};

// The wheel over a message and the page's scroll bar move the page only: the edit that
// has the caret keeps it, and so does every other edit its text.
TEST_F(SetupInputE2e, WheelAndScrollBarLeaveTheCaretWhereItWas) {
    WriteMessages();
    HWND dialog = OpenSetup();
    ASSERT_NE(dialog, nullptr);
    HWND editor = OpenEditor(dialog);
    ASSERT_NE(editor, nullptr);
    HWND page = DialogDriver::PageOf(editor);
    HWND first = ::GetDlgItem(page, IDC_MESSAGE_EDIT_FIRST);
    HWND second = ::GetDlgItem(page, IDC_MESSAGE_EDIT_FIRST + 1);
    ASSERT_TRUE(FocusOn(page, IDC_MESSAGE_EDIT_FIRST + 1));
    const auto caret = DialogDriver::Selection(second);
    const LONG top = TopOf(first);

    ASSERT_TRUE(DialogDriver::TurnWheel(editor, -WHEEL_DELTA));
    ASSERT_TRUE(WaitUntil([&] { return TopOf(first) == top - 10; }, kWindowMs)) << "the page scrolled";
    EXPECT_EQ(DialogDriver::Focus(editor), second);
    EXPECT_EQ(DialogDriver::Selection(second), caret);
    ASSERT_TRUE(DialogDriver::UseScrollBar(page, SB_LINEDOWN));
    ASSERT_TRUE(WaitUntil([&] { return TopOf(first) == top - 20; }, kWindowMs));
    ASSERT_TRUE(DialogDriver::UseScrollBar(page, SB_THUMBTRACK, 5));
    ASSERT_TRUE(WaitUntil([&] { return TopOf(first) == top - 5; }, kWindowMs));
    EXPECT_EQ(DialogDriver::Focus(editor), second);
    EXPECT_EQ(DialogDriver::Selection(second), caret);

    ASSERT_TRUE(DialogDriver::TypeChars(editor, L"X"));
    std::wstring expected = kGood;
    expected.insert(caret.first, L"X");
    ASSERT_TRUE(WaitUntil([&] { return DialogDriver::Text(page, IDC_MESSAGE_EDIT_FIRST + 1) == expected; }, kWindowMs));
    ASSERT_TRUE(DialogDriver::ClickLater(editor, IDOK));
    EXPECT_TRUE(WaitForValue(L"EbrodexMessageResultGood", expected));
    EXPECT_EQ(Value(L"EbrodexMessageIdle"), kIdle);
    EXPECT_EQ(Value(L"EbrodexMessageResultBad"), kBad);
    EXPECT_TRUE(IsScrambledProfile(Settings()));
}

// Escape in a message is the editor's Cancel: the editor goes, nothing typed is kept, and
// the next opening shows the page with the texts as they were.
TEST_F(SetupInputE2e, EscapeInAMessageCancelsTheWholeEditor) {
    WriteMessages();
    HWND dialog = OpenSetup();
    ASSERT_NE(dialog, nullptr);
    const Values before = AllValues();
    for (int round = 0; round < 2; ++round) {
        HWND editor = OpenEditor(dialog);
        ASSERT_NE(editor, nullptr) << round;
        HWND page = DialogDriver::PageOf(editor);
        EXPECT_TRUE(::IsWindowVisible(page)) << round;
        EXPECT_EQ(DialogDriver::Text(page, IDC_MESSAGE_EDIT_FIRST + 2), kBad) << round;
        ASSERT_TRUE(FocusOn(page, IDC_MESSAGE_EDIT_FIRST + 2));
        ASSERT_TRUE(DialogDriver::TypeChars(editor, L"Y"));
        ASSERT_TRUE(WaitUntil([&] { return DialogDriver::Text(page, IDC_MESSAGE_EDIT_FIRST + 2) != kBad; }, kWindowMs));
        ASSERT_TRUE(DialogDriver::PressKey(editor, VK_ESCAPE));
        ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(editor); }, kWindowMs)) << "the editor closed, round " << round;
        EXPECT_TRUE(::IsWindowVisible(dialog));
        EXPECT_EQ(AllValues(), before) << round;
    }
}

// Enter on the settings page is the Close button: the same check of the global folder.
TEST_F(SetupInputE2e, EnterMakesTheCloseCheckOfTheGlobalFolder) {
    HWND dialog = OpenSetup();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return DialogDriver::Click(dialog, IDC_USE_SETUP_PATH); }, kWindowMs));
    ASSERT_TRUE(DialogDriver::Type(dialog, IDC_SETUP_PATH, global_));
    ASSERT_TRUE(FocusOn(dialog, IDC_SETUP_PATH));
    ASSERT_TRUE(DialogDriver::PressKey(dialog, VK_RETURN));
    HWND warning = WaitForWarning();
    ASSERT_NE(warning, nullptr) << "a folder without \"terminal.profile\" is refused";
    ASSERT_TRUE(Dismiss(warning));
    EXPECT_TRUE(::IsWindowVisible(dialog));
    EXPECT_TRUE(process_.IsRunning());
    EXPECT_EQ(Value(L"UseSetupPath"), L"true");

    // A click on the box (which gives it the focus), then Space twice: the local settings.
    ASSERT_TRUE(FocusOn(dialog, IDC_USE_SETUP_PATH));
    ASSERT_TRUE(WaitForValue(L"UseSetupPath", L"false"));
    ASSERT_TRUE(DialogDriver::PressKey(dialog, VK_SPACE));
    ASSERT_TRUE(WaitForValue(L"UseSetupPath", L"true"));
    ASSERT_TRUE(DialogDriver::PressKey(dialog, VK_SPACE));
    ASSERT_TRUE(WaitForValue(L"UseSetupPath", L"false"));
    ASSERT_TRUE(DialogDriver::PressKey(dialog, VK_RETURN));
    EXPECT_TRUE(process_.WaitForExit(kWindowMs)) << "local settings: Enter closes";
}

// A first adoption of the global folder that fails half way must not leave a card-index
// copy of a connection that moved to another database, whatever held up the first try.
TEST_F(SetupInputE2e, AFailedAdoptionLeavesNoIndexCopyOfAMovedConnection) {
    struct Case {
        const wchar_t* name;
        const wchar_t* held;  // the data folder's file a reader holds during the first Close
        DWORD share;
    };
    const Case cases[] = {
        {L"settings file read by another program", L"ebrodex.profile", FILE_SHARE_READ},
        {L"index copy held open", L"00000001.$id", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        process_.Terminate();
        ASSERT_TRUE(WipeFolder(data_) && WipeFolder(global_) && WipeFolder(databases_));
        ASSERT_TRUE(::SHCreateDirectoryExW(nullptr, data_.c_str(), nullptr) == ERROR_SUCCESS);
        ASSERT_TRUE(::SHCreateDirectoryExW(nullptr, global_.c_str(), nullptr) == ERROR_SUCCESS);
        const std::wstring oldDatabase = databases_ + L"\\old";
        const std::wstring newDatabase = databases_ + L"\\new";
        ASSERT_TRUE(::SHCreateDirectoryExW(nullptr, oldDatabase.c_str(), nullptr) == ERROR_SUCCESS);
        ASSERT_TRUE(::SHCreateDirectoryExW(nullptr, newDatabase.c_str(), nullptr) == ERROR_SUCCESS);
        ASSERT_TRUE(WriteFileBytes(oldDatabase + L"\\database.$id", "index of the old database"));
        ASSERT_TRUE(WriteFileBytes(newDatabase + L"\\database.$id", "index of the new database"));
        EXPECT_TRUE(WriteProfileKeys(Data(L"connection.profile"), {{L"1", L"00000001"}}));
        EXPECT_TRUE(WriteProfileKeys(Data(L"00000001.profile"), {{L"Path", oldDatabase}}));
        EXPECT_TRUE(WriteProfileKeys(global_ + L"\\terminal.profile", {{L"UseSetupPath", L"true"}}));
        EXPECT_TRUE(WriteProfileKeys(global_ + L"\\connection.profile", {{L"1", L"00000001"}}));
        EXPECT_TRUE(WriteProfileKeys(global_ + L"\\00000001.profile", {{L"Path", newDatabase}}));

        HWND dialog = OpenSetup();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitForFile(Data(L"00000001.$id"), kWindowMs)) << "the connection check copied the index";
        ASSERT_TRUE(DialogDriver::Click(dialog, IDC_USE_SETUP_PATH));
        ASSERT_TRUE(DialogDriver::Type(dialog, IDC_SETUP_PATH, global_));
        {
            fw::UniqueFile held(::CreateFileW(Data(c.held).c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(held.valid());
            process_.Close(dialog);
            HWND warning = WaitForWarning();
            ASSERT_NE(warning, nullptr) << "the first adoption failed";
            ASSERT_TRUE(Dismiss(warning));
        }
        process_.Close(dialog);
        ASSERT_TRUE(process_.WaitForExit(kWindowMs)) << "the second adoption succeeded";
        EXPECT_EQ(ProfileValue(Data(L"00000001.profile"), L"Path"), newDatabase);
        if (FileExists(Data(L"00000001.$id"))) {
            EXPECT_EQ(ReadFileBytes(Data(L"00000001.$id")), "index of the new database");
        }
    }
}

// The terminal's own settings file that is no profile file is kept aside, the administrator
// is told once, and the page's values and every later change are written afresh.
TEST_F(SetupInputE2e, AnUnreadableSettingsFileIsKeptAsideAndWrittenAfresh) {
    const std::string typed = "UseLogFile=true\r\nUserBlockTime=45\r\n";  // a text editor's UTF-8
    ASSERT_TRUE(WriteFileBytes(Settings(), typed));
    HWND dialog = OpenSetup();
    ASSERT_NE(dialog, nullptr);
    HWND warning = WaitForWarning();
    ASSERT_NE(warning, nullptr) << "the administrator is told";
    ASSERT_TRUE(Dismiss(warning));

    std::vector<std::wstring> aside;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(Data(L"ebrodex.profile.*.bad").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do aside.emplace_back(found.cFileName);
        while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFileBytes(Data(aside[0])), typed) << "kept as it was";
    EXPECT_TRUE(IsScrambledProfile(Settings()));
    EXPECT_EQ(Value(L"UserBlockTime"), L"30") << "the page's values";
    EXPECT_EQ(Value(L"UseLogFile"), L"false");

    ASSERT_TRUE(DialogDriver::Click(dialog, IDC_USE_LOG_FILE));
    EXPECT_EQ(Value(L"UseLogFile"), L"true") << "a change is kept";
    ASSERT_TRUE(DialogDriver::Click(dialog, IDC_BLOCK_NONE));
    EXPECT_EQ(Value(L"UserBlockTime"), L"0");
    process_.Close(dialog);
    ASSERT_TRUE(process_.WaitForExit(kWindowMs));

    // Readable now: the next opening says nothing and keeps what was set.
    dialog = OpenSetup();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(DialogDriver::IsChecked(dialog, IDC_USE_LOG_FILE));
    EXPECT_TRUE(DialogDriver::IsChecked(dialog, IDC_BLOCK_NONE));
    EXPECT_EQ(driver_.WaitForDialog(L"Ebrodex", 2000), nullptr) << "told once";
    process_.Close(dialog);
    EXPECT_TRUE(process_.WaitForExit(kWindowMs));
}

// A global "terminal.profile" that is no profile file is refused like a missing one.
TEST_F(SetupInputE2e, AGlobalSettingsFileThatIsNoProfileFileIsRefused) {
    ASSERT_TRUE(WriteFileBytes(global_ + L"\\terminal.profile", "UseSetupPath=true\r\n"));
    HWND dialog = OpenSetup();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return DialogDriver::Click(dialog, IDC_USE_SETUP_PATH); }, kWindowMs));
    ASSERT_TRUE(DialogDriver::Type(dialog, IDC_SETUP_PATH, global_));
    process_.Close(dialog);
    HWND warning = WaitForWarning();
    ASSERT_NE(warning, nullptr);
    ASSERT_TRUE(Dismiss(warning));
    EXPECT_TRUE(process_.IsRunning());
    EXPECT_TRUE(IsScrambledProfile(Settings())) << "the local file was not replaced";
    EXPECT_EQ(Value(L"SetupPath"), global_);
}

// The settings page at the keyboard: Tab visits every enabled control and changes nothing,
// what is typed or switched is in the file at once, the wheel changes nothing, and Escape
// is Close.
TEST_F(SetupInputE2e, TheSettingsPageAtTheKeyboard) {
    EXPECT_TRUE(WriteProfileKeys(Settings(), {{L"BackgroundsPath", L"D:\\Фоны"}, {L"UserBlockTime", L"45"}}));
    HWND dialog = OpenSetup();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return DialogDriver::Focus(dialog) != nullptr; }, kWindowMs));
    Values expected = AllValues();
    EXPECT_EQ(expected[L"UserBlockTime"], L"45");

    std::vector<int> visited;
    const HWND first = DialogDriver::Focus(dialog);
    HWND focus = first;
    for (int step = 0; step < 40; ++step) {
        visited.push_back(::GetDlgCtrlID(focus));
        ASSERT_TRUE(DialogDriver::PressKey(dialog, VK_TAB));
        ASSERT_TRUE(WaitUntil([&] { return DialogDriver::Focus(dialog) != focus; }, kWindowMs)) << step;
        focus = DialogDriver::Focus(dialog);
        EXPECT_EQ(AllValues(), expected) << "Tab changes nothing, step " << step;
        if (focus == first) break;
    }
    const std::vector<int> order = {IDC_USE_SETUP_PATH,
                                    IDC_BLOCK_CUSTOM,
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
                                    IDC_USE_LOG_FILE,
                                    IDC_HELP_DOCUMENT,
                                    IDCANCEL,
                                    IDC_STATUS_PATH,
                                    IDC_BROWSE_STATUS_PATH,
                                    IDC_ALERT_URL};
    EXPECT_EQ(visited, order) << "every enabled control once, top to bottom";

    auto tabTo = [&](int id) { return TabTo(dialog, ::GetDlgItem(dialog, id)); };
    // Tab into an edit selects its text: what is typed replaces it.
    ASSERT_TRUE(tabTo(IDC_BACKGROUNDS_PATH));
    ASSERT_TRUE(DialogDriver::TypeChars(dialog, L"E:\\Новые"));
    expected[L"BackgroundsPath"] = L"E:\\Новые";
    ASSERT_TRUE(WaitForValue(L"BackgroundsPath", L"E:\\Новые"));
    ASSERT_TRUE(tabTo(IDC_BLOCK_MINUTES));
    ASSERT_TRUE(DialogDriver::TypeChars(dialog, L"90"));
    expected[L"UserBlockTime"] = L"90";
    ASSERT_TRUE(WaitForValue(L"UserBlockTime", L"90"));
    ASSERT_TRUE(tabTo(IDC_USE_LOG_FILE));
    ASSERT_TRUE(DialogDriver::PressKey(dialog, VK_SPACE));
    expected[L"UseLogFile"] = L"true";
    ASSERT_TRUE(WaitForValue(L"UseLogFile", L"true"));
    EXPECT_EQ(AllValues(), expected);

    // The wheel over the list (the page itself does not scroll) changes nothing.
    ASSERT_TRUE(tabTo(IDC_CONNECTION_LIST));
    ASSERT_TRUE(DialogDriver::TurnWheel(dialog, -WHEEL_DELTA));
    ASSERT_TRUE(DialogDriver::TurnWheel(dialog, WHEEL_DELTA));
    ASSERT_TRUE(DialogDriver::PressKey(dialog, VK_ESCAPE));
    EXPECT_TRUE(process_.WaitForExit(kWindowMs)) << "Escape is Close";
    EXPECT_EQ(AllValues(), expected);
    EXPECT_TRUE(IsScrambledProfile(Settings()));
}

// The messages editor at the keyboard: Tab runs through the three messages and on to the
// buttons, Enter in a message is a line break, Enter on OK stores what was typed; Space on
// Cancel keeps the file as it was.
TEST_F(SetupInputE2e, TheMessagesEditorAtTheKeyboard) {
    WriteMessages();
    HWND dialog = OpenSetup();
    ASSERT_NE(dialog, nullptr);
    const Values before = AllValues();
    HWND editor = OpenEditor(dialog);
    ASSERT_NE(editor, nullptr);
    HWND page = DialogDriver::PageOf(editor);
    ASSERT_TRUE(WaitForFocus(editor, ::GetDlgItem(page, IDC_MESSAGE_EDIT_FIRST)));

    std::vector<int> visited;
    HWND focus = DialogDriver::Focus(editor);
    for (int step = 0; step < 6; ++step) {
        visited.push_back(::GetDlgCtrlID(focus));
        ASSERT_TRUE(DialogDriver::PressKey(editor, VK_TAB));
        ASSERT_TRUE(WaitUntil([&] { return DialogDriver::Focus(editor) != focus; }, kWindowMs)) << step;
        focus = DialogDriver::Focus(editor);
        EXPECT_EQ(AllValues(), before) << step;
    }
    EXPECT_EQ(visited, (std::vector<int>{IDC_MESSAGE_EDIT_FIRST, IDC_MESSAGE_EDIT_FIRST + 1, IDC_MESSAGE_EDIT_FIRST + 2,
                                         IDC_RESET_MESSAGES, IDCANCEL, IDOK}));
    EXPECT_EQ(::GetDlgCtrlID(focus), IDC_MESSAGE_EDIT_FIRST) << "and round again";
    const std::wstring shown[] = {kIdle, kGood, kBad};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(DialogDriver::Text(page, IDC_MESSAGE_EDIT_FIRST + i), shown[i]) << i;

    // Tab selected the whole first message: typing replaces it, Enter breaks the line.
    ASSERT_TRUE(DialogDriver::TypeChars(editor, L"ДОБРО"));
    ASSERT_TRUE(DialogDriver::PressKey(editor, VK_RETURN));
    ASSERT_TRUE(WaitUntil([&] { return DialogDriver::Text(page, IDC_MESSAGE_EDIT_FIRST) == L"ДОБРО\r\n"; }, kWindowMs));
    ASSERT_TRUE(DialogDriver::TypeChars(editor, L"ПОЖАЛОВАТЬ"));
    const std::wstring typed = L"ДОБРО\r\nПОЖАЛОВАТЬ";
    ASSERT_TRUE(WaitUntil([&] { return DialogDriver::Text(page, IDC_MESSAGE_EDIT_FIRST) == typed; }, kWindowMs))
        << WideToUtf8(DialogDriver::Text(page, IDC_MESSAGE_EDIT_FIRST));
    EXPECT_TRUE(::IsWindow(editor)) << "Enter in a message does not end the editor";
    EXPECT_EQ(AllValues(), before);
    ASSERT_TRUE(DialogDriver::TurnWheel(editor, -WHEEL_DELTA));
    ASSERT_TRUE(TabTo(editor, ::GetDlgItem(editor, IDOK)));
    ASSERT_TRUE(DialogDriver::PressKey(editor, VK_RETURN));
    ASSERT_TRUE(WaitForValue(L"EbrodexMessageIdle", typed));
    Values after = before;
    after[L"EbrodexMessageIdle"] = typed;
    EXPECT_EQ(AllValues(), after);

    // Again, a change, then Space on Cancel: nothing changes.
    editor = OpenEditor(dialog);
    ASSERT_NE(editor, nullptr);
    page = DialogDriver::PageOf(editor);
    ASSERT_TRUE(WaitForFocus(editor, ::GetDlgItem(page, IDC_MESSAGE_EDIT_FIRST)));
    ASSERT_TRUE(DialogDriver::TypeChars(editor, L"Z"));
    ASSERT_TRUE(WaitUntil([&] { return DialogDriver::Text(page, IDC_MESSAGE_EDIT_FIRST) == L"Z"; }, kWindowMs));
    ASSERT_TRUE(TabTo(editor, ::GetDlgItem(editor, IDCANCEL)));
    ASSERT_TRUE(DialogDriver::PressKey(editor, VK_SPACE));
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(editor); }, kWindowMs));
    EXPECT_EQ(AllValues(), after);
}

}  // namespace
