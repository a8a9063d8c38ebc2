// Loading the terminal settings with their defaults, the global settings folder, and
// the version shown in the setup dialog's caption.
#include "setup/TerminalMessages.h"
#include "setup/TerminalSettings.h"
#include "update/VersionFile.h"
#include "tests/setup/SetupTestSupport.h"
#include "framework/Handles.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const std::wstring kNoValue = L"<missing>";

class TerminalSettingsTest : public ::testing::Test {
protected:
    std::wstring Settings() const { return folders_.data() + L"\\ebrodex.profile"; }
    std::wstring Data(const std::wstring& name) const { return folders_.data() + L"\\" + name; }
    std::wstring Global(const std::wstring& name) const { return folders_.scratch() + L"\\" + name; }
    TestFolders folders_;
};

TEST_F(TerminalSettingsTest, MissingFileGivesEveryDefault) {
    TerminalSettings settings;
    EXPECT_FALSE(settings.Load(folders_.data()));
    EXPECT_FALSE(settings.useSetupPath);
    EXPECT_EQ(settings.setupPath, L"");
    EXPECT_EQ(settings.blockMinutes, 30);
    EXPECT_EQ(settings.blockMode, BlockStandard);
    EXPECT_EQ(settings.backgroundsPath, L"");
    EXPECT_FALSE(settings.useLocalUpdates);
    EXPECT_EQ(settings.localUpdatesPath, L"");
    EXPECT_FALSE(settings.useLogFile);
    EXPECT_EQ(settings.messageIdle, L"ЕСЛИ У ВАС НЕТ ЖАЛОБ НА САМОЧУВСТВИЕ\r\nПОДНЕСИТЕ СМАРТ-КАРТУ К СКАНЕРУ");
    EXPECT_EQ(settings.messageResultGood,
              L"ТЕСТ НА АЛКОГОЛЬ ПРОЙДЕН УСПЕШНО\r\n\r\nДЛЯ ДАЛЬНЕЙШЕГО ОБСЛЕДОВАНИЯ ПРОЙДИТЕ\r\nТЕСТ "
              L"ФУНКЦИОНАЛЬНОГО СОСТОЯНИЯ");
    EXPECT_EQ(settings.messageResultBad,
              L"ДОПУСК К РАБОТЕ ВРЕМЕННО ОГРАНИЧЕН\r\n\r\nДЛЯ ОКОНЧАТЕЛЬНОГО РЕШЕНИЯ О ДОПУСКЕ К РАБОТЕ,\r\nПРОЙДИТЕ "
              L"В ЗДРАВПУНКТ");
    EXPECT_FALSE(FileExists(Settings())) << "loading writes nothing";
}

TEST_F(TerminalSettingsTest, ReadsEveryKey) {
    WriteProfile(Settings(),
                 {{L"SetupPath", L"\\\\srv\\global"},
                  {L"BackgroundsPath", L"D:\\Фоны"},
                  {L"UseLocalUpdates", L"TRUE"},
                  {L"LocalUpdatesPath", L"\\\\srv\\updates"},
                  {L"UseLogFile", L"True"},
                  {L"UserBlockTime", L"45"},
                  {L"EbrodexMessageIdle", L"Добро\r\nпожаловать"},
                  {L"EbrodexMessageResultGood", L"Хорошо"},
                  {L"EbrodexMessageResultBad", L"Плохо"}},
                 false);
    TerminalSettings settings;
    EXPECT_TRUE(settings.Load(folders_.data()));
    EXPECT_EQ(settings.setupPath, L"\\\\srv\\global");
    EXPECT_FALSE(settings.useSetupPath);
    EXPECT_EQ(settings.backgroundsPath, L"D:\\Фоны");
    EXPECT_TRUE(settings.useLocalUpdates);
    EXPECT_EQ(settings.localUpdatesPath, L"\\\\srv\\updates");
    EXPECT_TRUE(settings.useLogFile);
    EXPECT_EQ(settings.blockMinutes, 45);
    EXPECT_EQ(settings.blockMode, BlockCustom);
    EXPECT_EQ(settings.messageIdle, L"Добро\r\nпожаловать");
    EXPECT_EQ(settings.messageResultGood, L"Хорошо");
    EXPECT_EQ(settings.messageResultBad, L"Плохо");
}

TEST_F(TerminalSettingsTest, SwitchesAreTrueOnlyForTheWordTrue) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"true", true}, {L"TRUE", true}, {L"tRuE", true},   {L"false", false},
        {L"1", false},   {L"yes", false}, {L" true", false}, {L"", false},
    };
    for (const auto& [value, on] : cases) {
        WriteProfile(Settings(),
                     {{L"UseLogFile", value}, {L"UseLocalUpdates", value}, {L"LocalUpdatesPath", L"X:\\u"}});
        TerminalSettings settings;
        settings.Load(folders_.data());
        EXPECT_EQ(settings.useLogFile, on) << WideToUtf8(value);
        EXPECT_EQ(settings.useLocalUpdates, on) << WideToUtf8(value);
    }
}

TEST_F(TerminalSettingsTest, EmptyUpdatePathTurnsUpdatesOff) {
    WriteProfile(Settings(), {{L"UseLocalUpdates", L"true"}});
    TerminalSettings settings;
    settings.Load(folders_.data());
    EXPECT_FALSE(settings.useLocalUpdates);
}

TEST_F(TerminalSettingsTest, BlockTimeChoosesTheMode) {
    const struct {
        const wchar_t* value;  // nullptr: no key
        int minutes;
        BlockMode mode;
    } cases[] = {
        {L"30", 30, BlockStandard},   {L"0", 0, BlockNone},        {L"45", 45, BlockCustom},
        {L"abc", 0, BlockNone},       {L"12abc", 12, BlockCustom}, {L"525600", 525600, BlockCustom},
        {nullptr, 17, BlockStandard},  // keeps the minutes of the previous load
    };
    for (const auto& c : cases) {
        TerminalSettings settings;
        settings.blockMinutes = 17;
        WriteProfile(Settings(), {{L"UserBlockTime", c.value ? c.value : L""}, {L"UseLogFile", L"false"}});
        settings.Load(folders_.data());
        EXPECT_EQ(settings.blockMinutes, c.minutes) << (c.value ? WideToUtf8(c.value) : "none");
        EXPECT_EQ(settings.blockMode, c.mode) << (c.value ? WideToUtf8(c.value) : "none");
    }
}

TEST_F(TerminalSettingsTest, EmptyMessagesTakeTheirDefaults) {
    WriteProfile(Settings(), {{L"EbrodexMessageResultGood", L"Своё"}});
    TerminalSettings settings;
    settings.Load(folders_.data());
    EXPECT_EQ(settings.messageIdle, TerminalMessageDefault(MessageIdle));
    EXPECT_EQ(settings.messageResultGood, L"Своё");
    EXPECT_EQ(settings.messageResultBad, TerminalMessageDefault(MessageResultBad));
    EXPECT_STREQ(TerminalMessageKey(MessageResultBad), L"EbrodexMessageResultBad");
}

TEST_F(TerminalSettingsTest, GlobalFolderIsAdoptedBeforeTheOtherKeysAreRead) {
    WriteProfile(Global(L"terminal.profile"), {{L"UseSetupPath", L"false"},
                                               {L"SetupPath", L"ignored"},
                                               {L"BackgroundsPath", L"G:\\global-backgrounds"},
                                               {L"UserBlockTime", L"0"},
                                               {L"UseLogFile", L"true"},
                                               {L"EbrodexMessageIdle", L"Глобальное"}});
    WriteProfile(Global(L"connection.profile"), {{L"1", L"00000007"}});
    WriteProfile(Global(L"00000007.profile"), {{L"Path", L"\\\\srv\\db"}});
    ASSERT_TRUE(WriteFileBytes(Global(L"readme.txt"), "not a profile"));
    WriteProfile(Settings(), {{L"UseSetupPath", L"true"},
                              {L"SetupPath", L"  " + folders_.scratch() + L" "},
                              {L"BackgroundsPath", L"L:\\local-backgrounds"},
                              {L"UserBlockTime", L"45"}});
    WriteProfile(Data(L"connection.profile"), {{L"1", L"00000001"}});
    ASSERT_TRUE(WriteFileBytes(Data(L"00000001.$id"), "old copy"));
    ASSERT_TRUE(WriteFileBytes(Data(L"00000002.$id"), "old copy"));

    TerminalSettings settings;
    EXPECT_TRUE(settings.Load(folders_.data()));
    EXPECT_TRUE(settings.useSetupPath);
    EXPECT_EQ(settings.setupPath, folders_.scratch()) << "trimmed by the synchronisation";
    EXPECT_EQ(settings.backgroundsPath, L"L:\\local-backgrounds") << "read before the synchronisation";
    EXPECT_EQ(settings.blockMode, BlockNone);
    EXPECT_TRUE(settings.useLogFile);
    EXPECT_EQ(settings.messageIdle, L"Глобальное");

    EXPECT_FALSE(FileExists(Data(L"00000001.$id")));
    EXPECT_FALSE(FileExists(Data(L"00000002.$id")));
    EXPECT_FALSE(FileExists(Data(L"terminal.profile")));
    EXPECT_FALSE(FileExists(Data(L"readme.txt")));
    EXPECT_EQ(ValueIn(Data(L"connection.profile"), L"1"), L"00000007");
    EXPECT_EQ(ValueIn(Data(L"00000007.profile"), L"Path"), L"\\\\srv\\db");
    EXPECT_EQ(ValueIn(Settings(), L"SetupPath"), folders_.scratch());
    EXPECT_EQ(ValueIn(Settings(), L"UseSetupPath"), L"false") << "the global file's own value";

    // Its "UseSetupPath" is not "true", so the next load stays local.
    ::DeleteFileW(Global(L"terminal.profile").c_str());
    TerminalSettings next;
    next.Load(folders_.data());
    EXPECT_FALSE(next.useSetupPath);
}

TEST_F(TerminalSettingsTest, GlobalFolderWithoutTerminalProfileIsRefused) {
    WriteProfile(Global(L"connection.profile"), {{L"1", L"00000007"}});
    ASSERT_TRUE(WriteFileBytes(Data(L"00000001.$id"), "copy"));
    TerminalSettings settings;
    settings.setupPath = folders_.scratch();
    EXPECT_FALSE(settings.SyncGlobalSettings(folders_.data()));
    EXPECT_TRUE(FileExists(Data(L"00000001.$id"))) << "nothing touched";
    EXPECT_FALSE(FileExists(Data(L"connection.profile")));

    settings.setupPath = L"";
    EXPECT_FALSE(settings.SyncGlobalSettings(folders_.data()));
    settings.setupPath = folders_.scratch() + L"\\absent";
    EXPECT_FALSE(settings.SyncGlobalSettings(folders_.data()));
}

TEST_F(TerminalSettingsTest, AdoptionKeepsTheIndexCopiesOfConnectionsThatStayOnTheirFolder) {
    WriteProfile(Global(L"terminal.profile"), {{L"UseSetupPath", L"true"}});
    WriteProfile(Global(L"connection.profile"), {{L"1", L"00000001"}, {L"2", L"00000002"}, {L"3", L"00000004"}});
    WriteProfile(Global(L"00000001.profile"), {{L"Path", L"\\\\SRV\\Базы\\Цех"}});
    WriteProfile(Global(L"00000002.profile"), {{L"Path", L"\\\\srv\\moved"}});
    WriteProfile(Global(L"00000004.profile"), {{L"Path", L"\\\\srv\\new"}});
    WriteProfile(Data(L"connection.profile"), {{L"1", L"00000001"}, {L"2", L"00000002"}, {L"3", L"00000003"}});
    folders_.AddConnectionFile(L"00000001", L"\\\\srv\\базы\\цех");
    folders_.AddConnectionFile(L"00000002", L"\\\\srv\\old");
    folders_.AddConnectionFile(L"00000003", L"\\\\srv\\gone");
    for (const wchar_t* copy : {L"00000001.$id", L"00000002.$id", L"00000003.$id", L"00000009.$id"}) {
        ASSERT_TRUE(WriteFileBytes(Data(copy), "copy"));
    }
    TerminalSettings settings;
    settings.setupPath = folders_.scratch();
    ASSERT_TRUE(settings.SyncGlobalSettings(folders_.data()));
    EXPECT_EQ(ReadFileBytes(Data(L"00000001.$id")), "copy") << "same folder, in another letter case: kept";
    EXPECT_FALSE(FileExists(Data(L"00000002.$id"))) << "its connection moved to another folder";
    EXPECT_FALSE(FileExists(Data(L"00000003.$id"))) << "no longer listed";
    EXPECT_FALSE(FileExists(Data(L"00000009.$id"))) << "listed by nobody";

    // A copy that cannot be deleted fails the adoption before anything is copied: the local
    // connection file still names the database the copy came from.
    WriteProfile(Global(L"00000001.profile"), {{L"Path", L"\\\\srv\\elsewhere"}});
    WriteProfile(Global(L"terminal.profile"), {{L"UseSetupPath", L"true"}, {L"UserBlockTime", L"15"}});
    fw::UniqueFile held(
        ::CreateFileW(Data(L"00000001.$id").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.valid());
    EXPECT_FALSE(settings.SyncGlobalSettings(folders_.data()));
    held.reset();
    EXPECT_EQ(ValueIn(Data(L"00000001.profile"), L"Path"), L"\\\\SRV\\Базы\\Цех");
    EXPECT_EQ(ValueIn(Settings(), L"UserBlockTime"), kNoValue) << "the settings were not replaced";
    ASSERT_TRUE(settings.SyncGlobalSettings(folders_.data()));
    EXPECT_FALSE(FileExists(Data(L"00000001.$id"))) << "its connection moved";
    EXPECT_EQ(ValueIn(Settings(), L"UserBlockTime"), L"15");
}

// The adoption is decided from the global folder before anything is copied: a first try
// that copied the connection files and then failed leaves no copy of the old database for
// the second try to keep.
TEST_F(TerminalSettingsTest, AnAdoptionThatFailedAfterCopyingLeavesNoStaleIndexCopy) {
    WriteProfile(Global(L"terminal.profile"), {{L"UseSetupPath", L"true"}});
    WriteProfile(Global(L"connection.profile"), {{L"1", L"00000001"}});
    WriteProfile(Global(L"00000001.profile"), {{L"Path", L"\\\\srv\\new"}});
    folders_.WriteList({{L"1", L"00000001"}});
    folders_.AddConnectionFile(L"00000001", L"\\\\srv\\old");
    ASSERT_TRUE(WriteFileBytes(Data(L"00000001.$id"), "old database"));
    WriteProfile(Settings(), {{L"UseSetupPath", L"true"}});
    TerminalSettings settings;
    settings.setupPath = folders_.scratch();
    {
        // A reader of the settings file refuses the rename at the end.
        fw::UniqueFile reader(
            ::CreateFileW(Settings().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(reader.valid());
        EXPECT_FALSE(settings.SyncGlobalSettings(folders_.data()));
    }
    EXPECT_EQ(ValueIn(Data(L"00000001.profile"), L"Path"), L"\\\\srv\\new") << "copied before the failure";
    EXPECT_FALSE(FileExists(Data(L"00000001.$id")));
    EXPECT_TRUE(settings.SyncGlobalSettings(folders_.data()));
    EXPECT_FALSE(FileExists(Data(L"00000001.$id")));
}

// Only a readable profile file is adopted: another program's text is refused like a
// missing file, and nothing local is touched.
TEST_F(TerminalSettingsTest, AGlobalSettingsFileThatIsNoProfileFileIsRefused) {
    ASSERT_TRUE(WriteFileBytes(Global(L"terminal.profile"), "UseSetupPath=true\r\n"));
    WriteProfile(Global(L"connection.profile"), {{L"1", L"00000007"}});
    ASSERT_TRUE(WriteFileBytes(Data(L"00000001.$id"), "copy"));
    TerminalSettings settings;
    settings.setupPath = folders_.scratch();
    EXPECT_FALSE(settings.SyncGlobalSettings(folders_.data()));
    EXPECT_TRUE(FileExists(Data(L"00000001.$id")));
    EXPECT_FALSE(FileExists(Data(L"connection.profile")));
}

// The terminal's own settings file that is no profile file is renamed aside, never deleted;
// a readable, a missing or an empty one stays as it is.
TEST_F(TerminalSettingsTest, AnUnreadableSettingsFileIsSetAsideUnderAFreeName) {
    EXPECT_EQ(SetAsideUnreadableSettings(folders_.data()), L"") << "missing";
    ASSERT_TRUE(WriteFileBytes(Settings(), ""));
    EXPECT_EQ(SetAsideUnreadableSettings(folders_.data()), L"") << "empty";
    WriteProfile(Settings(), {{L"UserBlockTime", L"45"}});
    EXPECT_EQ(SetAsideUnreadableSettings(folders_.data()), L"") << "readable";

    std::vector<std::wstring> names;
    for (const char* text : {"UserBlockTime=45", "\xEF\xBB\xBFUserBlockTime=45"}) {
        ASSERT_TRUE(WriteFileBytes(Settings(), text));
        const std::wstring name = SetAsideUnreadableSettings(folders_.data());
        ASSERT_FALSE(name.empty()) << text;
        EXPECT_EQ(name.rfind(L"ebrodex.profile.", 0), 0u) << "beside it, no \"*.profile\"";
        EXPECT_EQ(name.substr(name.size() - 4), L".bad");
        EXPECT_EQ(ReadFileBytes(Data(name)), text);
        EXPECT_FALSE(FileExists(Settings()));
        names.push_back(name);
    }
    EXPECT_NE(names[0], names[1]) << "an earlier one is never overwritten";
}

TEST_F(TerminalSettingsTest, DataFolderWithoutIndexCopiesIsNoFailure) {
    WriteProfile(Global(L"terminal.profile"), {{L"UserBlockTime", L"15"}});
    WriteProfile(Settings(), {{L"UserBlockTime", L"45"}});
    TerminalSettings settings;
    settings.setupPath = folders_.scratch();
    EXPECT_TRUE(settings.SyncGlobalSettings(folders_.data()));
    EXPECT_EQ(ValueIn(Settings(), L"UserBlockTime"), L"15") << "renamed over the existing settings";
    EXPECT_EQ(ValueIn(Settings(), L"SetupPath"), folders_.scratch());
    EXPECT_EQ(ReadFileBytes(Settings())[0], '\x5E');
}

TEST_F(TerminalSettingsTest, BuildOfTheVersionFile) {
    const std::wstring file = folders_.module() + L"\\Version";
    EXPECT_EQ(ReadBuild(file), L"");
    ASSERT_TRUE(WriteFileBytes(file, "[Other]\r\nBuild=9\r\n[Product]\r\nLink=http://x\r\nBuild=1.0.52\r\n"));
    EXPECT_EQ(ReadBuild(file), L"1.0.52");
    ASSERT_TRUE(WriteFileBytes(file, "[Product]\r\nLink=http://x\r\n"));
    EXPECT_EQ(ReadBuild(file), L"");
}

}  // namespace
