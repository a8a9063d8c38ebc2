// The setup dialog's connection page, created in this process and driven by its buttons.
#include "database/ConnectionItem.h"
#include "framework/Controls.h"
#include "framework/Handles.h"
#include "framework/WideFormat.h"
#include "storage/FileOperations.h"
#include "setup/SetupResources.h"
#include "tests/setup/SetupTestSupport.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"
#include "admin/indexer/CardIndexWriter.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>

using namespace testing_support;

namespace {

const std::wstring kCaption = L"Терминал Контроля Наличия Алкоголя - Настройка";

std::wstring WindowText(HWND window) { return fw::GetWindowTextString(window); }

class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override { baseline_ = ConnectionItem::LiveCount(); }
    void TearDown() override {
        dialog_.reset();
        EXPECT_EQ(ConnectionItem::LiveCount(), baseline_) << "every record is freed with its list item";
    }

    TestSetupDialog& Open() {
        dialog_ = std::make_unique<TestSetupDialog>();
        EXPECT_TRUE(dialog_->Create(nullptr));
        return *dialog_;
    }
    TestSetupDialog& OpenHidden() {
        dialog_ = std::make_unique<TestSetupDialog>();
        EXPECT_TRUE(dialog_->CreateHidden(nullptr));
        return *dialog_;
    }
    // A database folder with (or without) a card index.
    std::wstring Database(const std::wstring& name, bool withIndex = true) const {
        const std::wstring folder = folders_.scratch() + L"\\" + name;
        ::CreateDirectoryW(folder.c_str(), nullptr);
        if (withIndex) {
            WriteCardIndexFile(folder + L"\\database.$id",
                               BuildCardIndexFile({{2, 1, 0x1234, L"Иванов", L"Иванов Иван"}}));
        }
        return folder;
    }
    std::wstring DataFile(const std::wstring& name) const { return folders_.data() + L"\\" + name; }

    TestFolders folders_;
    std::unique_ptr<TestSetupDialog> dialog_;
    long baseline_ = 0;
};

TEST_F(SetupDialogTest, TemplateListAndCaption) {
    TestSetupDialog& dialog = Open();
    EXPECT_EQ(WindowText(dialog.Hwnd()), kCaption);
    EXPECT_EQ(dialog.CaptionSuffix(), L"");
    const struct {
        int id;
        const wchar_t* text;
    } buttons[] = {{IDCANCEL, L"Закрыть"},
                   {IDC_ADD_DATABASE, L"Добавить БД"},
                   {IDC_REMOVE_DATABASE, L"Удалить БД"},
                   {IDC_MOVE_UP, L"Вверх"},
                   {IDC_MOVE_DOWN, L"Вниз"}};
    for (const auto& b : buttons) EXPECT_EQ(fw::GetItemText(dialog.Hwnd(), b.id), b.text) << b.id;

    HWND list = dialog.GetDlgItem(IDC_CONNECTION_LIST);
    EXPECT_EQ(static_cast<DWORD>(ListView_GetExtendedListViewStyle(list)),
              static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_DOUBLEBUFFER |
                                 LVS_EX_COLUMNSNAPPOINTS));
    const struct {
        const wchar_t* heading;
        int width;
    } columns[] = {{L"Название", 150}, {L"Расположение", 300}, {L"Состояние", 150}};
    for (int i = 0; i < 3; ++i) {
        wchar_t text[64] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = text;
        column.cchTextMax = 64;
        ASSERT_TRUE(::SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(text, columns[i].heading);
        EXPECT_EQ(column.cx, columns[i].width);
        EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
    }
}

TEST_F(SetupDialogTest, CaptionShowsTheBuildOfTheVersionFile) {
    ASSERT_TRUE(WriteFileBytes(folders_.module() + L"\\Version", "[Product]\r\nBuild=2.4.17\r\nLink=\r\n"));
    TestSetupDialog& dialog = Open();
    EXPECT_EQ(dialog.CaptionSuffix(), L" (v.2.4.17)");
    EXPECT_EQ(WindowText(dialog.Hwnd()), kCaption + L" (v.2.4.17)");
}

TEST_F(SetupDialogTest, LoadsTheListUpToAGapAndASaveKeepsWhatWasNotRead) {
    folders_.AddConnectionFile(L"00000001", L"C:\\Базы\\Первая");
    folders_.AddConnectionFile(L"00000002", L"\\\\server\\share\\Вторая");
    folders_.AddConnectionFile(L"00000004", L"C:\\Четвёртая");
    folders_.WriteList({{L"1", L"00000001"}, {L"2", L"00000002"}, {L"4", L"00000004"}});
    TestSetupDialog& dialog = Open();
    ASSERT_EQ(dialog.Count(), 2);
    EXPECT_EQ(dialog.Cell(0, 0), L"Первая");
    EXPECT_EQ(dialog.Cell(0, 1), L"C:\\Базы\\Первая");
    EXPECT_EQ(dialog.Cell(1, 0), L"Вторая");
    EXPECT_EQ(dialog.Cell(1, 2), L"Проверка...");
    EXPECT_EQ(dialog.Selected(), -1);

    fw::CListViewCtrl(dialog.GetDlgItem(IDC_CONNECTION_LIST)).SelectItem(1);
    dialog.Click(IDC_MOVE_UP);
    EXPECT_EQ(dialog.Names(), (std::vector<std::wstring>{L"Вторая", L"Первая"}));
    EXPECT_EQ(dialog.Selected(), 0);
    EXPECT_EQ(ValueIn(folders_.ListFile(), L"1"), L"00000002");
    EXPECT_EQ(ValueIn(folders_.ListFile(), L"2"), L"00000001");
    EXPECT_EQ(ValueIn(folders_.ListFile(), L"3"), L"<missing>");
    EXPECT_EQ(ValueIn(folders_.ListFile(), L"4"), L"00000004");
}

TEST_F(SetupDialogTest, SkipsConnectionsWithoutFileOrPathAndIdsThatAreNotPlainNames) {
    folders_.AddConnectionFile(L"00000001", L"C:\\One");
    WriteProfile(DataFile(L"00000003.profile"), {{L"Other", L"x"}});
    folders_.AddConnectionFile(L"00000004", L"C:\\Four");
    WriteProfile(folders_.scratch() + L"\\evil.profile", {{L"Path", L"C:\\Evil"}});
    folders_.WriteList({{L"1", L"00000001"},
                        {L"2", L"00000002"},
                        {L"3", L"00000003"},
                        {L"4", L"..\\" + FileNameOf(folders_.scratch()) + L"\\evil"},
                        {L"5", L"00000004"}});
    TestSetupDialog& dialog = Open();
    EXPECT_EQ(dialog.Names(), (std::vector<std::wstring>{L"One", L"Four"}));
    dialog.SaveConnections();
    EXPECT_EQ(ValueIn(folders_.ListFile(), L"2"), L"00000004");
    EXPECT_EQ(ValueIn(folders_.ListFile(), L"3"), L"<missing>");
}

TEST_F(SetupDialogTest, AddTakesTheLowestFreeIdAndSavesAtOnce) {
    folders_.AddConnectionFile(L"00000001", L"C:\\First");
    folders_.AddConnectionFile(L"00000003", L"C:\\Third");
    folders_.WriteList({{L"1", L"00000001"}, {L"2", L"00000003"}});
    TestSetupDialog& dialog = Open();
    const std::wstring db = Database(L"Новая");
    dialog.folderChoice = db;
    dialog.Click(IDC_ADD_DATABASE);
    ASSERT_EQ(dialog.Count(), 3);
    EXPECT_EQ(dialog.Cell(2, 0), L"Новая");
    EXPECT_EQ(dialog.Cell(2, 1), db);
    EXPECT_EQ(dialog.Cell(2, 2), L"Проверка...");
    EXPECT_EQ(dialog.Selected(), 2);
    EXPECT_EQ(ValueIn(DataFile(L"00000002.profile"), L"Path"), db);
    EXPECT_EQ(ReadFileBytes(DataFile(L"00000002.profile"))[0], '\x5E') << "scrambled form";
    EXPECT_EQ(ValueIn(folders_.ListFile(), L"3"), L"00000002");
    EXPECT_TRUE(dialog.boxes.empty());
}

TEST_F(SetupDialogTest, AddOfAConnectedFolderInAnotherCaseOnlyTellsSo) {
    const std::wstring db = Database(L"Base");
    folders_.AddConnectionFile(L"00000001", db);
    folders_.WriteList({{L"1", L"00000001"}});
    TestSetupDialog& dialog = Open();
    const std::string before = ReadFileBytes(folders_.ListFile());
    std::wstring other = db;
    for (auto& c : other) c = static_cast<wchar_t>(::towupper(c));
    dialog.folderChoice = other;
    dialog.Click(IDC_ADD_DATABASE);
    ASSERT_EQ(dialog.boxes.size(), 1u);
    EXPECT_EQ(dialog.boxes[0].text, L"Эта база данных уже подключена.");
    EXPECT_EQ(dialog.boxes[0].caption, L"Добавление подключения");
    EXPECT_EQ(dialog.boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(dialog.Count(), 1);
    EXPECT_FALSE(FileExists(DataFile(L"00000002.profile")));
    EXPECT_EQ(ReadFileBytes(folders_.ListFile()), before);

    // Another way to the same folder is a new connection: paths are not normalised.
    dialog.folderChoice = db + L"\\.";
    dialog.Click(IDC_ADD_DATABASE);
    EXPECT_EQ(dialog.Count(), 2);
}

TEST_F(SetupDialogTest, CancelledChoiceAddsNothingAndADriveRootHasNoName) {
    TestSetupDialog& dialog = Open();
    dialog.folderChoice = L"";
    dialog.Click(IDC_ADD_DATABASE);
    EXPECT_EQ(dialog.folderDialogs, 1);
    EXPECT_EQ(dialog.Count(), 0);
    EXPECT_FALSE(FileExists(folders_.ListFile()));

    dialog.folderChoice = L"C:\\";
    dialog.Click(IDC_ADD_DATABASE);
    ASSERT_EQ(dialog.Count(), 1);
    EXPECT_EQ(dialog.Cell(0, 0), L"");
    EXPECT_EQ(dialog.Cell(0, 1), L"C:\\");
    EXPECT_EQ(ValueIn(DataFile(L"00000001.profile"), L"Path"), L"C:\\");
}

TEST_F(SetupDialogTest, RemoveAsksAndDeletesTheConnectionFilesOnYes) {
    const std::wstring db = Database(L"Only");
    folders_.AddConnectionFile(L"00000001", db);
    folders_.WriteList({{L"1", L"00000001"}});
    ASSERT_TRUE(WriteFileBytes(DataFile(L"00000001.$id"), "copy"));
    TestSetupDialog& dialog = Open();

    dialog.Click(IDC_REMOVE_DATABASE);
    EXPECT_TRUE(dialog.boxes.empty()) << "nothing selected, nothing asked";

    fw::CListViewCtrl(dialog.GetDlgItem(IDC_CONNECTION_LIST)).SelectItem(0);
    dialog.answer = IDNO;
    dialog.Click(IDC_REMOVE_DATABASE);
    ASSERT_EQ(dialog.boxes.size(), 1u);
    EXPECT_EQ(dialog.boxes[0].text, L"База данных будет отключена.\nПродолжить ?\n\nOnly");
    EXPECT_EQ(dialog.boxes[0].caption, L"Удаление подключения");
    EXPECT_EQ(dialog.boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(dialog.Count(), 1);
    EXPECT_TRUE(FileExists(DataFile(L"00000001.profile")));

    dialog.answer = IDYES;
    const long before = ConnectionItem::LiveCount();
    dialog.Click(IDC_REMOVE_DATABASE);
    EXPECT_EQ(dialog.Count(), 0);
    EXPECT_EQ(ConnectionItem::LiveCount(), before - 1);
    EXPECT_FALSE(FileExists(DataFile(L"00000001.profile")));
    EXPECT_FALSE(FileExists(DataFile(L"00000001.$id")));
    EXPECT_TRUE(FileExists(db + L"\\database.$id")) << "the database is not touched";
    EXPECT_TRUE(FileExists(folders_.ListFile()));
    EXPECT_EQ(ValueIn(folders_.ListFile(), L"1"), L"<missing>");
}

TEST_F(SetupDialogTest, UpAndDownMoveTheRecordAndEndsWriteNothing) {
    for (const wchar_t* id : {L"00000001", L"00000002", L"00000003"})
        folders_.AddConnectionFile(id, L"C:\\" + std::wstring(id));
    folders_.WriteList({{L"1", L"00000001"}, {L"2", L"00000002"}, {L"3", L"00000003"}});
    TestSetupDialog& dialog = Open();
    fw::CListViewCtrl list(dialog.GetDlgItem(IDC_CONNECTION_LIST));
    ConnectionItem* first = dialog.ConnectionAt(0);
    const long live = ConnectionItem::LiveCount();

    list.SelectItem(0);
    dialog.Click(IDC_MOVE_DOWN);
    EXPECT_EQ(dialog.Names(), (std::vector<std::wstring>{L"00000002", L"00000001", L"00000003"}));
    EXPECT_EQ(dialog.ConnectionAt(1), first) << "the same record, moved";
    EXPECT_EQ(ConnectionItem::LiveCount(), live);
    EXPECT_EQ(dialog.Cell(1, 1), L"C:\\00000001");
    EXPECT_EQ(dialog.Cell(1, 2), L"Проверка...");
    EXPECT_EQ(dialog.Selected(), 1);
    dialog.Click(IDC_MOVE_DOWN);
    EXPECT_EQ(dialog.Names(), (std::vector<std::wstring>{L"00000002", L"00000003", L"00000001"}));
    EXPECT_EQ(ValueIn(folders_.ListFile(), L"3"), L"00000001");

    ASSERT_TRUE(::DeleteFileW(folders_.ListFile().c_str()));
    dialog.Click(IDC_MOVE_DOWN);  // the last one
    list.SelectItem(0);
    ListView_SetItemState(list.GetSafeHwnd(), 2, 0, LVIS_SELECTED);
    dialog.Click(IDC_MOVE_UP);  // the first one
    EXPECT_EQ(dialog.Names(), (std::vector<std::wstring>{L"00000002", L"00000003", L"00000001"}));
    EXPECT_FALSE(FileExists(folders_.ListFile())) << "nothing written";
    EXPECT_EQ(ConnectionItem::LiveCount(), live);
}

TEST_F(SetupDialogTest, EveryReloadFreesTheRecordsOfTheOldList) {
    folders_.AddConnectionFile(L"00000001", L"C:\\A");
    folders_.AddConnectionFile(L"00000002", L"C:\\B");
    folders_.WriteList({{L"1", L"00000001"}, {L"2", L"00000002"}});
    TestSetupDialog& dialog = OpenHidden();
    for (int i = 0; i < 5; ++i) {
        dialog.LoadSettings();
        EXPECT_EQ(dialog.Count(), 2);
        EXPECT_EQ(ConnectionItem::LiveCount(), baseline_ + 2);
    }
    dialog.DestroyWindow();
    EXPECT_EQ(ConnectionItem::LiveCount(), baseline_);
}

TEST_F(SetupDialogTest, HiddenHolderLoadsIndexesOnlyWhenAskedToCheck) {
    const std::wstring db = Database(L"Connected");
    folders_.AddConnectionFile(L"00000001", db);
    folders_.WriteList({{L"1", L"00000001"}});
    TestSetupDialog& holder = OpenHidden();
    EXPECT_TRUE(holder.IsHiddenHolder());
    EXPECT_FALSE(::IsWindowVisible(holder.Hwnd()));
    ASSERT_EQ(holder.ConnectionCount(), 1);
    EXPECT_EQ(holder.ConnectionAt(0)->state, Checking);
    EXPECT_FALSE(holder.HasAvailableDatabase());
    EXPECT_FALSE(FileExists(db + L"\\access.$")) << "no check before RefreshStates";

    holder.RefreshStates();
    EXPECT_EQ(holder.Cell(0, 2), L"Подключено");
    EXPECT_TRUE(holder.HasAvailableDatabase());
    ASSERT_TRUE(holder.ConnectionAt(0)->index.HasData());
    EXPECT_TRUE(FileExists(DataFile(L"00000001.$id")));

    holder.LoadSettings();
    holder.LoadSettings();
    EXPECT_EQ(holder.ConnectionCount(), 1);
    EXPECT_TRUE(holder.ConnectionAt(0)->indexKept) << "a fresh list; the index waits for the next check";
    EXPECT_EQ(holder.ConnectionAt(1), nullptr);
    EXPECT_EQ(holder.ConnectionAt(-1), nullptr);
}

// Sets a file's last-modification time to now plus the given seconds.
bool SetModifiedBy(const std::wstring& path, long long seconds) {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value{};
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    value.QuadPart += seconds * 10000000LL;
    const FILETIME time{value.LowPart, value.HighPart};
    fw::UniqueFile file(
        ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    return file && ::SetFileTime(file.get(), nullptr, nullptr, &time);
}

// The card of the first record of the connection's index, 0 when it holds none.
std::uint64_t FirstCard(ConnectionItem* item) {
    if (!item || !item->index.FirstRecord()) return 0;
    return item->index.Record().CardNumber();
}

TEST_F(SetupDialogTest, HiddenHolderKeepsLoadedIndexesAcrossReloads) {
    const std::wstring first = Database(L"First");
    const std::wstring second = Database(L"Second");
    const std::wstring third = Database(L"Third");
    WriteCardIndexFile(third + L"\\database.$id", BuildCardIndexFile({{2, 3, 0x3333, L"Третий", L"Третий"}}));
    folders_.AddConnectionFile(L"00000001", first);
    folders_.AddConnectionFile(L"00000002", second);
    folders_.WriteList({{L"1", L"00000001"}, {L"2", L"00000002"}});
    TestSetupDialog& holder = OpenHidden();
    holder.RefreshStates();
    ASSERT_EQ(FirstCard(holder.ConnectionAt(0)), 0x1234u);
    ASSERT_EQ(FirstCard(holder.ConnectionAt(1)), 0x1234u);

    {
        // A load now would fail on the held local copies and leave the indexes empty.
        fw::UniqueFile held1(
            ::CreateFileW(DataFile(L"00000001.$id").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        fw::UniqueFile held2(
            ::CreateFileW(DataFile(L"00000002.$id").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held1 && held2);
        for (int round = 0; round < 3; ++round) {
            holder.LoadSettings();
            holder.RefreshStates();
            EXPECT_EQ(FirstCard(holder.ConnectionAt(0)), 0x1234u) << "kept, not read again";
            EXPECT_EQ(FirstCard(holder.ConnectionAt(1)), 0x1234u);
        }
    }

    // A changed local copy is read again, whether the database's file is newer or older.
    for (const long long seconds : {3600LL, -3600LL}) {
        const std::uint64_t card = 0x5000 + (seconds > 0);
        const std::wstring index = first + L"\\database.$id";
        WriteCardIndexFile(index, BuildCardIndexFile({{2, 1, card, L"Новый", L"Новый"}}));
        ASSERT_TRUE(SetModifiedBy(index, seconds));
        holder.LoadSettings();
        holder.RefreshStates();
        EXPECT_EQ(FirstCard(holder.ConnectionAt(0)), card) << seconds;
    }

    // Another folder for the same connection ID: that folder's index.
    folders_.AddConnectionFile(L"00000002", third);
    holder.LoadSettings();
    holder.RefreshStates();
    EXPECT_EQ(FirstCard(holder.ConnectionAt(1)), 0x3333u);

    // A database that is gone is not searched, as a new item's empty index would not be.
    WipeFolder(third);
    ::RemoveDirectoryW(third.c_str());
    holder.LoadSettings();
    holder.RefreshStates();
    EXPECT_EQ(holder.ConnectionAt(1)->state, Disconnected);
    EXPECT_FALSE(holder.ConnectionAt(1)->index.HasData());
}

// The file behind a path: a copy made again is a new file, whatever times it was given.
struct FileIdentity {
    DWORD high = 0, low = 0;
    FILETIME written{};
    bool operator==(const FileIdentity& o) const {
        return high == o.high && low == o.low && ::CompareFileTime(&written, &o.written) == 0;
    }
};
FileIdentity IdentityOf(const std::wstring& path) {
    FileIdentity identity;
    fw::UniqueFile file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (file.valid() && ::GetFileInformationByHandle(file.get(), &info)) {
        identity = {info.nFileIndexHigh, info.nFileIndexLow, info.ftLastWriteTime};
    }
    return identity;
}

TEST_F(SetupDialogTest, SearchesWithAnUnchangedGlobalFolderKeepTheLocalIndexCopy) {
    const std::wstring db = Database(L"Shared");
    const std::wstring global = folders_.scratch() + L"\\global";
    ::CreateDirectoryW(global.c_str(), nullptr);
    WriteProfile(global + L"\\terminal.profile", {{L"UseSetupPath", L"true"}});
    WriteProfile(global + L"\\connection.profile", {{L"1", L"00000001"}});
    WriteProfile(global + L"\\00000001.profile", {{L"Path", db}});
    WriteProfile(DataFile(L"ebrodex.profile"), {{L"UseSetupPath", L"true"}, {L"SetupPath", global}});

    TestSetupDialog& holder = OpenHidden();
    // As the kiosk does before every search.
    const auto search = [&] {
        holder.LoadSettings();
        holder.RefreshStates();
    };
    search();
    const std::wstring copy = DataFile(L"00000001.$id");
    ASSERT_TRUE(FileExists(copy));
    const FileIdentity first = IdentityOf(copy);
    ASSERT_NE(first.low | first.high, 0u);
    search();
    EXPECT_TRUE(IdentityOf(copy) == first) << "not copied again";
    EXPECT_TRUE(holder.ConnectionAt(0)->index.HasData());

    // The database out of reach: the previous copy stays in use.
    ASSERT_TRUE(::MoveFileW(db.c_str(), (db + L"-away").c_str()));
    search();
    EXPECT_EQ(holder.Cell(0, 2), L"Отключено");
    EXPECT_TRUE(IdentityOf(copy) == first);
}

TEST_F(SetupDialogTest, SetupModeChecksEveryThreeSecondsWithoutLoadingIndexes) {
    const std::wstring db = Database(L"Connected");
    folders_.AddConnectionFile(L"00000001", db);
    folders_.WriteList({{L"1", L"00000001"}});
    TestSetupDialog& dialog = Open();
    EXPECT_EQ(dialog.Cell(0, 2), L"Проверка...");
    const ULONGLONG start = ::GetTickCount64();
    ASSERT_TRUE(PumpUntil([&] { return dialog.Cell(0, 2) == L"Подключено"; }, 20000));
    EXPECT_GE(::GetTickCount64() - start, 2500u);
    EXPECT_FALSE(dialog.ConnectionAt(0)->index.HasData());
    EXPECT_TRUE(FileExists(DataFile(L"00000001.$id"))) << "the local copy is kept current in setup mode too";

    // The next tick sees the folder gone.
    WipeFolder(db);
    ASSERT_TRUE(PumpUntil([&] { return dialog.Cell(0, 2) == L"Отключено"; }, 20000));
    EXPECT_FALSE(dialog.HasAvailableDatabase());
}

TEST_F(SetupDialogTest, StatesShownAfterACheck) {
    const std::wstring connected = Database(L"WithIndex");
    const std::wstring connecting = Database(L"WithoutIndex", false);
    const std::wstring held = Database(L"Held");
    const std::wstring probe = held + L"\\access.$";
    TestProcess holderProcess;
    ASSERT_TRUE(holderProcess.Start(BinFolder() + L"\\database_test_holder.exe", {probe}));
    ASSERT_TRUE(WaitForFile(probe + L".held", 20000));

    const struct {
        std::wstring path;
        const wchar_t* text;
    } rows[] = {{folders_.scratch() + L"\\Absent", L"Отключено"},
                {held, L"Нет доступа"},
                {connecting, L"Подключение..."},
                {connected, L"Подключено"}};
    Keys list;
    for (unsigned i = 0; i < std::size(rows); ++i) {
        const std::wstring id = fw::Format(L"%.8u", i + 1);
        folders_.AddConnectionFile(id, rows[i].path);
        list.push_back({fw::Format(L"%u", i + 1), id});
    }
    folders_.WriteList(list);
    TestSetupDialog& holder = OpenHidden();
    holder.RefreshStates();
    for (unsigned i = 0; i < std::size(rows); ++i) EXPECT_EQ(holder.Cell(i, 2), rows[i].text) << i;
    EXPECT_TRUE(holder.HasAvailableDatabase());
    holderProcess.Terminate();
}

TEST_F(SetupDialogTest, ConnectingAloneCountsAsAvailable) {
    folders_.AddConnectionFile(L"00000001", Database(L"Empty", false));
    folders_.WriteList({{L"1", L"00000001"}});
    TestSetupDialog& holder = OpenHidden();
    holder.RefreshStates();
    EXPECT_EQ(holder.Cell(0, 2), L"Подключение...");
    EXPECT_TRUE(holder.HasAvailableDatabase());
}

}  // namespace
