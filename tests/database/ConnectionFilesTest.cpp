// The connection files of the data folder: the ordered list, the connection files, IDs.
#include "database/ConnectionFiles.h"
#include "storage/CKVTKeyFile.h"
#include "tests/database/CardIndexFiles.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using Keys = std::vector<std::pair<std::wstring, std::wstring>>;

void WriteProfile(const std::wstring& path, const Keys& keys, uint32_t marker = CKVTKeyFile::ScrambledMarker) {
    CKVTKeyFile file;
    file.Open(path, 1, 0);
    for (const auto& [key, value] : keys) file.SetValue(key, value, marker);
    ASSERT_TRUE(file.SaveRetry(1, 0));
}

std::wstring ValueIn(const std::wstring& path, const std::wstring& key) {
    CKVTKeyFile file;
    std::wstring value;
    return file.ReadValue(key, value, path) ? value : L"<missing>";
}

struct ListCase {
    const char* what;
    Keys keys;
    std::vector<std::wstring> ids;
};

TEST(ConnectionList, ReadsKeysInOrderUpToTheFirstGapOrBlankValue) {
    const ListCase cases[] = {
        {"no file", {}, {}},
        {"one, two and four",
         {{L"1", L"00000001"}, {L"2", L"00000002"}, {L"4", L"00000004"}},
         {L"00000001", L"00000002"}},
        {"one and three", {{L"1", L"00000001"}, {L"3", L"00000003"}}, {L"00000001"}},
        {"spaces end the list", {{L"1", L"00000001"}, {L"2", L"   "}, {L"3", L"00000003"}}, {L"00000001"}},
        {"values are trimmed", {{L"1", L" \t00000005  "}}, {L"00000005"}},
        {"no key one", {{L"2", L"00000002"}}, {}},
        {"keys out of order", {{L"2", L"00000009"}, {L"1", L"00000008"}}, {L"00000008", L"00000009"}},
    };
    for (const auto& c : cases) {
        TestFolder data(L"connlist");
        if (!c.keys.empty()) WriteProfile(data / L"connection.profile", c.keys);
        EXPECT_EQ(ReadConnectionList(data.path()), c.ids) << c.what;
    }
}

TEST(ConnectionList, ReadsThePlainFormToo) {
    TestFolder data(L"connplain");
    WriteProfile(data / L"connection.profile", {{L"1", L"00000003"}}, CKVTKeyFile::PlainMarker);
    EXPECT_EQ(ReadConnectionList(data.path()), std::vector<std::wstring>{L"00000003"});
}

TEST(ConnectionList, SaveRewritesTheListAndLeavesUnreadKeysBehindAGap) {
    TestFolder data(L"connsave");
    const std::wstring file = data / L"connection.profile";
    WriteProfile(file, {{L"1", L"00000001"}, {L"2", L"00000002"}, {L"4", L"00000004"}});
    ASSERT_TRUE(WriteConnectionList(data.path(), {L"00000002", L"00000001"}));
    EXPECT_EQ(ValueIn(file, L"1"), L"00000002");
    EXPECT_EQ(ValueIn(file, L"2"), L"00000001");
    EXPECT_EQ(ValueIn(file, L"3"), L"<missing>");
    EXPECT_EQ(ValueIn(file, L"4"), L"00000004");
    EXPECT_EQ(testing_support::ReadFileBytes(file)[0], '\x5E') << "written in the scrambled form";
}

TEST(ConnectionList, ShorterListDropsTheStaleEntryAfterIt) {
    TestFolder data(L"connshort");
    const std::wstring file = data / L"connection.profile";
    ASSERT_TRUE(WriteConnectionList(data.path(), {L"00000001", L"00000002"}));
    ASSERT_TRUE(WriteConnectionList(data.path(), {L"00000002"}));
    EXPECT_EQ(ReadConnectionList(data.path()), std::vector<std::wstring>{L"00000002"});
    EXPECT_EQ(ValueIn(file, L"2"), L"<missing>");
    ASSERT_TRUE(WriteConnectionList(data.path(), {}));
    EXPECT_EQ(ValueIn(file, L"1"), L"<missing>");
}

TEST(ConnectionFile, PathRoundTripsInTheScrambledForm) {
    TestFolder data(L"connpath");
    ASSERT_TRUE(WriteConnectionPath(data.path(), L"00000003", L"\\\\server\\share\\База"));
    std::wstring path;
    ASSERT_TRUE(ReadConnectionPath(data.path(), L"00000003", path));
    EXPECT_EQ(path, L"\\\\server\\share\\База");
    EXPECT_EQ(testing_support::ReadFileBytes(data / L"00000003.profile")[0], '\x5E');
    EXPECT_FALSE(ReadConnectionPath(data.path(), L"00000004", path));
}

TEST(ConnectionIds, NextFreeIdFillsTheLowestGap) {
    struct Case {
        std::vector<unsigned> present;
        const wchar_t* next;
    } cases[] = {{{}, L"00000001"}, {{1, 3}, L"00000002"}, {{1, 2, 3}, L"00000004"}, {{2}, L"00000001"}};
    for (const auto& c : cases) {
        TestFolder data(L"connids");
        for (unsigned n : c.present) WriteProfile(data / (ConnectionIdFor(n) + L".profile"), {{L"Path", L"C:\\x"}});
        EXPECT_EQ(NextFreeConnectionId(data.path()), c.next);
    }
}

TEST(ConnectionIds, OnlyPlainNamesAreAccepted) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"00000001", true}, {L"12345678", true}, {L"abc", true},    {L"", false},
        {L"..", false},      {L".", false},       {L"..\\x", false}, {L"a\\b", false},
        {L"a/b", false},     {L"C:x", false},     {L"*", false},     {L"0000000?", false},
        {L"x..y", false},    {L"a\"b", false},    {L"a\tb", false},  {L"a|b", false},
    };
    for (const auto& [id, plain] : cases) EXPECT_EQ(IsPlainConnectionId(id), plain) << testing::PrintToString(id);
}

TEST(ConnectionIds, FormatsWithEightDigits) {
    EXPECT_EQ(ConnectionIdFor(1), L"00000001");
    EXPECT_EQ(ConnectionIdFor(12345678), L"12345678");
    EXPECT_EQ(JoinPath(L"C:\\", L"access.$"), L"C:\\access.$");
    EXPECT_EQ(JoinPath(L"C:\\db", L"access.$"), L"C:\\db\\access.$");
}

}  // namespace
