// Checks of a connected database folder: the five states, the write probe, the local copy
// of the card index and when the kiosk's index takes it over.
#include "database/ConnectionCheck.h"
#include "database/ConnectionItem.h"
#include "framework/Handles.h"
#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "tests/database/CardIndexFiles.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"
#include "admin/indexer/CardIndexWriter.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr wchar_t kId[] = L"00000001";

class ConnectionCheckTest : public ::testing::Test {
protected:
    TestFolder data_{L"checkdata"};
    TestFolder database_{L"checkdb"};
    std::wstring Source() const { return database_ / L"database.$id"; }
    std::wstring Copy() const { return data_ / L"00000001.$id"; }
    ConnectionItem Item(const std::wstring& path) const { return ConnectionItem(kId, path, data_.path()); }
};

TEST_F(ConnectionCheckTest, StatesOfTheFolder) {
    ConnectionItem item = Item(database_.path());
    EXPECT_EQ(item.state, Checking);
    EXPECT_STREQ(ConnectionStateText(item.state), L"Проверка...");

    EXPECT_EQ(CheckConnection(item, false), Connecting);
    EXPECT_TRUE(FileExists(database_ / L"access.$")) << "the probe is left in place";
    EXPECT_FALSE(FileExists(Copy()));

    ASSERT_TRUE(WriteFileBytes(Source(), BuildCardIndexFile(ThreeRecords())));
    EXPECT_EQ(CheckConnection(item, false), Connected);
    EXPECT_EQ(ReadFileBytes(Copy()), ReadFileBytes(Source()));

    ConnectionItem missing = Item(database_ / L"absent");
    EXPECT_EQ(CheckConnection(missing, false), Disconnected);
}

TEST_F(ConnectionCheckTest, StateTextsAndAvailability) {
    const struct {
        ConnectionState state;
        const wchar_t* text;
        bool available;
    } cases[] = {{Checking, L"Проверка...", false},
                 {Disconnected, L"Отключено", false},
                 {NoAccess, L"Нет доступа", false},
                 {Connecting, L"Подключение...", true},
                 {Connected, L"Подключено", true}};
    for (const auto& c : cases) {
        EXPECT_STREQ(ConnectionStateText(c.state), c.text);
        EXPECT_EQ(IsAvailable(c.state), c.available);
    }
    EXPECT_STREQ(ConnectionStateText(static_cast<ConnectionState>(5)), L"");
}

TEST_F(ConnectionCheckTest, ProbeEmptiesAnExistingFile) {
    ASSERT_TRUE(WriteFileBytes(database_ / L"access.$", "left over"));
    EXPECT_TRUE(ProbeWriteAccess(database_.path()));
    EXPECT_EQ(ReadFileBytes(database_ / L"access.$"), "");
}

TEST_F(ConnectionCheckTest, NoAccessWhileAnotherProcessHoldsTheProbe) {
    ASSERT_TRUE(WriteFileBytes(Source(), BuildCardIndexFile(ThreeRecords())));
    const std::wstring probe = database_ / L"access.$";
    TestProcess holder;
    ASSERT_TRUE(holder.Start(BinFolder() + L"\\database_test_holder.exe", {probe}));
    ASSERT_TRUE(WaitForFile(probe + L".held", 20000));
    ConnectionItem item = Item(database_.path());
    EXPECT_EQ(CheckConnection(item, true), NoAccess);
    EXPECT_FALSE(FileExists(Copy())) << "nothing is copied without access";
    EXPECT_FALSE(item.index.HasData());
    holder.Terminate();
    ASSERT_TRUE(holder.WaitForExit(20000));
    EXPECT_TRUE(WaitUntil([&] { return CheckConnection(item, true) == Connected; }, 20000));
    EXPECT_TRUE(item.index.HasData());
}

TEST_F(ConnectionCheckTest, CopyTakesOverTheSourceTime) {
    ASSERT_TRUE(WriteFileBytes(Source(), BuildCardIndexFile(ThreeRecords())));
    ASSERT_TRUE(SetModifiedIn(Source(), -86400));
    ASSERT_TRUE(UpdateLocalCopy(Source(), Copy()));
    EXPECT_TRUE(SameModificationTime(Source(), Copy()));
    EXPECT_EQ(ReadFileBytes(Copy()), ReadFileBytes(Source()));
}

TEST_F(ConnectionCheckTest, CopyWithTheSameTimeIsNotMadeEvenWhenContentsDiffer) {
    ASSERT_TRUE(WriteFileBytes(Source(), BuildCardIndexFile(ThreeRecords())));
    ASSERT_TRUE(UpdateLocalCopy(Source(), Copy()));
    ASSERT_TRUE(WriteFileBytes(Copy(), "local"));
    // Give the copy the source's time again.
    WIN32_FILE_ATTRIBUTE_DATA status{};
    ASSERT_TRUE(::GetFileAttributesExW(Source().c_str(), GetFileExInfoStandard, &status));
    {
        fw::UniqueFile file(
            ::CreateFileW(Copy().c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file && ::SetFileTime(file.get(), nullptr, nullptr, &status.ftLastWriteTime));
    }
    ConnectionItem item = Item(database_.path());
    EXPECT_EQ(CheckConnection(item, false), Connected);
    EXPECT_EQ(ReadFileBytes(Copy()), "local");
}

TEST_F(ConnectionCheckTest, OlderSourceIsCopiedButALoadedIndexKeepsItsData) {
    const std::vector<CardIndexRecord> newer = {{2, 1, 11, L"Новые", L"Новые"}};
    ASSERT_TRUE(WriteFileBytes(Source(), BuildCardIndexFile(ThreeRecords())));
    ASSERT_TRUE(SetModifiedIn(Source(), -600));
    ConnectionItem loaded = Item(database_.path());
    ASSERT_EQ(CheckConnection(loaded, true), Connected);
    ASSERT_TRUE(loaded.index.HasData());
    const std::uint32_t loadedSize = loaded.index.Size();

    // The database's index is replaced by one with an older time.
    ASSERT_TRUE(WriteFileBytes(Source(), BuildCardIndexFile(newer)));
    ASSERT_TRUE(SetModifiedIn(Source(), -7200));
    ASSERT_EQ(CheckConnection(loaded, true), Connected);
    EXPECT_EQ(ReadFileBytes(Copy()), ReadFileBytes(Source())) << "the times differ, so it is copied";
    EXPECT_EQ(loaded.index.Size(), loadedSize) << "not later than the loaded file";

    ConnectionItem fresh = Item(database_.path());
    ASSERT_EQ(CheckConnection(fresh, true), Connected);
    ASSERT_TRUE(fresh.index.FirstRecord());
    EXPECT_EQ(fresh.index.Record().Text1(), L"Новые");

    // A later one is taken over by the loaded index.
    ASSERT_TRUE(WriteFileBytes(Source(), BuildCardIndexFile(newer)));
    ASSERT_TRUE(SetModifiedIn(Source(), -60));
    ASSERT_EQ(CheckConnection(loaded, true), Connected);
    ASSERT_TRUE(loaded.index.FirstRecord());
    EXPECT_EQ(loaded.index.Record().Text1(), L"Новые");
}

TEST_F(ConnectionCheckTest, OnlyTheHolderLoadsTheIndex) {
    ASSERT_TRUE(WriteFileBytes(Source(), BuildCardIndexFile(ThreeRecords())));
    ConnectionItem setup = Item(database_.path());
    EXPECT_EQ(CheckConnection(setup, false), Connected);
    EXPECT_FALSE(setup.index.HasData());
    ConnectionItem holder = Item(database_.path());
    EXPECT_EQ(CheckConnection(holder, true), Connected);
    EXPECT_TRUE(holder.index.HasData());
}

TEST_F(ConnectionCheckTest, FailedCopyKeepsThePreviousLocalCopy) {
    ASSERT_TRUE(WriteFileBytes(Source(), BuildCardIndexFile(ThreeRecords())));
    ASSERT_TRUE(UpdateLocalCopy(Source(), Copy()));
    const std::string previous = ReadFileBytes(Copy());
    ASSERT_TRUE(WriteFileBytes(Source(), BuildCardIndexFile({{2, 1, 1, L"x", L"y"}})));
    ASSERT_TRUE(SetModifiedIn(Source(), -60));
    // The source is held without sharing, so it cannot be read for the copy.
    fw::UniqueFile held(::CreateFileW(Source().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.valid());
    EXPECT_FALSE(UpdateLocalCopy(Source(), Copy()));
    EXPECT_EQ(ReadFileBytes(Copy()), previous);
    held.reset();
    EXPECT_TRUE(UpdateLocalCopy(Source(), Copy()));
    EXPECT_EQ(ReadFileBytes(Copy()), ReadFileBytes(Source()));
}

TEST_F(ConnectionCheckTest, DriveRootHasAnEmptyName) {
    EXPECT_EQ(Item(L"C:\\").name, L"");
    EXPECT_EQ(Item(L"\\\\server\\share\\Base").name, L"Base");
    EXPECT_EQ(Item(database_.path()).IndexFileName(), L"00000001.$id");
}

// A share \\EBXDB\share reached through the prefix's "unc" folder, as on a network drive.
TEST_F(ConnectionCheckTest, UncFoldersWorkLikeLocalOnes) {
    wchar_t prefix[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) GTEST_SKIP() << "no Wine prefix to hold a share";
    std::wstring unix(prefix, length);
    for (auto& c : unix) c = c == L'/' ? L'\\' : c;
    const std::wstring share = L"Z:" + unix + L"\\dosdevices\\unc\\EBXDB\\share";
    ::CreateDirectoryW((L"Z:" + unix + L"\\dosdevices\\unc").c_str(), nullptr);
    ::CreateDirectoryW((L"Z:" + unix + L"\\dosdevices\\unc\\EBXDB").c_str(), nullptr);
    ::CreateDirectoryW(share.c_str(), nullptr);
    const std::wstring folder = fw::Format(L"\\\\EBXDB\\share\\db-%lu", ::GetCurrentProcessId());
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);

    ConnectionItem item = Item(folder);
    EXPECT_EQ(item.name, fw::Format(L"db-%lu", ::GetCurrentProcessId()));
    EXPECT_EQ(CheckConnection(item, true), Connecting);
    ASSERT_TRUE(WriteFileBytes(folder + L"\\database.$id", BuildCardIndexFile(ThreeRecords())));
    EXPECT_EQ(CheckConnection(item, true), Connected);
    EXPECT_TRUE(SameModificationTime(folder + L"\\database.$id", Copy()));
    EXPECT_TRUE(item.index.HasData());
    EXPECT_EQ(CheckConnection(*std::make_unique<ConnectionItem>(kId, folder + L"\\absent", data_.path()), false),
              Disconnected);
    WipeFolder(folder);
}

}  // namespace
