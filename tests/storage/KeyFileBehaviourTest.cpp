// Operations of the profile file object: results, tries, saves over files it could not read.
#include "framework/Handles.h"
#include "framework/Win32.h"
#include "storage/CKVTKeyFile.h"
#include "tests/storage/KeyFileChecks.h"
#include "tests/support/RawFiles.h"
#include "tests/storage/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr uint16_t kPlain = CKVTKeyFile::PlainMarker;
constexpr uint16_t kScrambled = CKVTKeyFile::ScrambledMarker;

fw::UniqueFile HoldExclusively(const std::wstring& path) {
    return fw::UniqueFile(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::wstring ValueIn(const std::wstring& path, const std::wstring& key) {
    std::wstring value = L"<none>";
    CKVTKeyFile().ReadValue(key, value, path);
    return value;
}

class KeyFile : public testing::Test {
protected:
    ScratchFolder folder;
    const std::wstring path = folder / L"patient.profile";
};

TEST_F(KeyFile, RefusesWhatHasNoPathKeyOrMarker) {
    CKVTKeyFile file;
    std::wstring value = L"untouched";
    EXPECT_FALSE(file.GetValue(L"a", value));
    EXPECT_EQ(value, L"untouched");
    EXPECT_FALSE(file.SetValue(L"a", L"1", kPlain));
    EXPECT_FALSE(file.Open(L"", 1, 0));
    EXPECT_FALSE(file.SaveRetry(0, 0));

    file.Open(path, 1, 0);
    EXPECT_FALSE(file.GetValue(L"", value));
    EXPECT_EQ(value, L"untouched");
    EXPECT_FALSE(file.GetValue(L"missing", value));
    EXPECT_EQ(value, L"");
    EXPECT_FALSE(file.SetValue(L"", L"1", kPlain));
    EXPECT_FALSE(file.SetValue(L"a", L"1", 0));
    EXPECT_TRUE(file.Save());  // nothing changed
    EXPECT_FALSE(FileExists(path));
}

TEST_F(KeyFile, MissingFileIsCreatedBySave) {
    CKVTKeyFile file;
    EXPECT_FALSE(file.Open(path, 1, 0));
    ASSERT_TRUE(file.SetValue(L"a", L"1", kPlain));
    std::wstring value;
    EXPECT_TRUE(file.GetValue(L"A", value));
    EXPECT_EQ(value, L"1");
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(ReadBytes(path), ProfileBytes(kPlain, L"a=1\r\n"));
}

TEST_F(KeyFile, UnmodifiedSaveLeavesTheFileAlone) {
    const Bytes content = ProfileBytes(kPlain, L"// made by hand\r\na=1\r\n;b=2");
    ASSERT_TRUE(WriteBytes(path, content));
    {
        CKVTKeyFile file;
        ASSERT_TRUE(file.Open(path, 1, 0));
        EXPECT_TRUE(file.Save());
        std::wstring value;
        EXPECT_TRUE(file.ReadValue(L"a", value, path));
    }
    EXPECT_EQ(ReadBytes(path), content);
}

TEST_F(KeyFile, ValueReadsTheSameAfterASave) {
    CKVTKeyFile file;
    file.Open(path, 1, 0);
    ASSERT_TRUE(file.SetValue(L"m", L"a\r\nb", kPlain));
    ASSERT_TRUE(file.Save());
    std::wstring value;
    EXPECT_TRUE(file.GetValue(L"m", value));
    EXPECT_EQ(value, L"a\r\nb");
    EXPECT_EQ(ValueIn(path, L"m"), L"a\r\nb");
}

TEST_F(KeyFile, DestructorSavesChanges) {
    {
        CKVTKeyFile file;
        file.Open(path, 1, 0);
        file.SetValue(L"a", L"1", kScrambled);
    }
    EXPECT_EQ(ValueIn(path, L"a"), L"1");
}

TEST_F(KeyFile, WriteValueAndReadValue) {
    CKVTKeyFile file;
    EXPECT_TRUE(file.WriteValue(L"Path", L"C:\\Base", path, kScrambled));
    EXPECT_TRUE(file.WriteValue(L"Other", L"x", path, kScrambled));
    EXPECT_FALSE(file.WriteValue(L"", L"x", path, kScrambled));
    std::wstring value;
    EXPECT_TRUE(file.ReadValue(L"path", value, path));
    EXPECT_EQ(value, L"C:\\Base");
    EXPECT_FALSE(file.ReadValue(L"none", value, path));
    EXPECT_EQ(value, L"");

    value = L"untouched";
    EXPECT_FALSE(file.ReadValue(L"Path", value, folder / L"missing.profile"));
    EXPECT_EQ(value, L"untouched");
}

TEST_F(KeyFile, OpenTriesUntilTheHolderLetsGo) {
    ASSERT_TRUE(WriteBytes(path, ProfileBytes(kPlain, L"a=1\r\n")));
    fw::UniqueFile holder = HoldExclusively(path);
    ASSERT_TRUE(holder);
    CKVTKeyFile file;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(path, 3, 50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

    // The holder stands for another terminal that keeps the file for a moment.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.reset();
    });
    EXPECT_TRUE(file.Open(path, 200, 50));
    release.join();
    std::wstring value;
    EXPECT_TRUE(file.GetValue(L"a", value));
}

TEST_F(KeyFile, SaveFailsWhileTheFileIsHeldAndRetrySucceedsAfter) {
    ASSERT_TRUE(WriteBytes(path, ProfileBytes(kPlain, L"a=1\r\n")));
    CKVTKeyFile file;
    ASSERT_TRUE(file.Open(path, 1, 0));
    ASSERT_TRUE(file.SetValue(L"b", L"2", kPlain));
    {
        fw::UniqueFile holder = HoldExclusively(path);
        ASSERT_TRUE(holder);
        EXPECT_FALSE(file.Save());
        EXPECT_FALSE(file.SaveRetry(2, 10));
    }
    EXPECT_EQ(ReadBytes(path), ProfileBytes(kPlain, L"a=1\r\n"));
    EXPECT_TRUE(file.SaveRetry(2, 10));
    EXPECT_EQ(ReadBytes(path), ProfileBytes(kPlain, L"a=1\r\nb=2\r\n"));
    std::wstring value;
    EXPECT_FALSE(file.GetValue(L"a", value)) << "a successful SaveRetry clears the object";
}

// A file that exists but could not be read is never replaced by the object's changes alone.
struct UnreadableCase {
    const char* name;
    Bytes content;
    bool saves;   // whether the save may write over it
    Bytes after;  // the file after the save
};

class KeyFileUnreadable : public testing::TestWithParam<UnreadableCase> {};

TEST_P(KeyFileUnreadable, SaveKeepsWhatItCouldNotRead) {
    ScratchFolder folder;
    const std::wstring path = folder / L"patient.profile";
    ASSERT_TRUE(WriteBytes(path, GetParam().content));
    CKVTKeyFile file;
    EXPECT_FALSE(file.Open(path, 1, 0));
    ASSERT_TRUE(file.SetValue(L"new", L"1", kPlain));
    EXPECT_EQ(file.Save(), GetParam().saves);
    EXPECT_EQ(ReadBytes(path), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Contents, KeyFileUnreadable,
                         testing::Values(UnreadableCase{"UnknownMarker", {'a', 0, '=', 0}, false, {'a', 0, '=', 0}},
                                         UnreadableCase{"Empty", {}, true, ProfileBytes(kPlain, L"new=1\r\n")},
                                         UnreadableCase{"OneByte", {0xFF}, true, ProfileBytes(kPlain, L"new=1\r\n")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyFile, SaveAfterAHeldOpenMergesIntoTheFileOnceReleased) {
    ASSERT_TRUE(WriteBytes(path, ProfileBytes(kPlain, L"keep=1\r\nchange=old\r\n")));
    CKVTKeyFile file;
    {
        fw::UniqueFile holder = HoldExclusively(path);
        ASSERT_TRUE(holder);
        EXPECT_FALSE(file.Open(path, 1, 0));
        ASSERT_TRUE(file.SetValue(L"CHANGE", L"new", kScrambled));
        ASSERT_TRUE(file.SetValue(L"added", L"2", kScrambled));
        EXPECT_FALSE(file.Save());
    }
    ASSERT_TRUE(file.SaveRetry(1, 0));
    ExpectValuesIn(path, {{L"keep", L"1"}, {L"change", L"new"}, {L"added", L"2"}});
    EXPECT_EQ(ReadBytes(path)[0], 0x5E);
}

TEST_F(KeyFile, OpenAfterAFailedSaveStartsEmpty) {
    const std::wstring other = folder / L"other.profile";
    ASSERT_TRUE(WriteBytes(path, ProfileBytes(kPlain, L"a=1\r\n")));
    ASSERT_TRUE(WriteBytes(other, ProfileBytes(kPlain, L"b=2\r\n")));
    CKVTKeyFile file;
    ASSERT_TRUE(file.Open(path, 1, 0));
    ASSERT_TRUE(file.SetValue(L"c", L"3", kPlain));
    {
        fw::UniqueFile holder = HoldExclusively(path);
        ASSERT_TRUE(holder);
        ASSERT_TRUE(file.Open(other, 1, 0));
    }
    std::wstring value;
    EXPECT_FALSE(file.GetValue(L"a", value));
    EXPECT_FALSE(file.GetValue(L"c", value));
    ASSERT_TRUE(file.SetValue(L"d", L"4", kPlain));
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(ReadBytes(other), ProfileBytes(kPlain, L"b=2\r\nd=4\r\n"));
    EXPECT_EQ(ReadBytes(path), ProfileBytes(kPlain, L"a=1\r\n"));
}

TEST_F(KeyFile, SaveLeavesNoTemporaryFiles) {
    CKVTKeyFile file;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(file.WriteValue(L"a", std::to_wstring(i), path, kScrambled));
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::wstring>{L"patient.profile"});
}

// A change that depends on what the file holds is decided when the save has re-read it
// under its hold: two savers that both read 5 before either saved leave 7, not 6, and a
// decision that waited for a held file decides on what the holder left.
TEST_F(KeyFile, ADecisionIsMadeOnTheContentTheSaveFinds) {
    ASSERT_TRUE(WriteBytes(path, ProfileBytes(kPlain, L"count=5\r\nother=x\r\n")));
    const auto increment = [](CKVTKeyFile::HeldContent& content) {
        content.Set(L"COUNT", std::to_wstring(std::stoi(content.Get(L"count")) + 1));
    };
    CKVTKeyFile first, second;
    ASSERT_TRUE(first.Open(path, 1, 0));
    ASSERT_TRUE(second.Open(path, 1, 0));
    ASSERT_TRUE(first.SetDecision(kScrambled, increment));
    ASSERT_TRUE(second.SetDecision(kScrambled, increment));
    ASSERT_TRUE(second.Save());
    ASSERT_TRUE(first.Save());
    ExpectValuesIn(path, {{L"count", L"7"}, {L"other", L"x"}});

    CKVTKeyFile waiting;
    ASSERT_TRUE(waiting.Open(path, 1, 0));
    ASSERT_TRUE(waiting.SetDecision(kScrambled, increment));
    {
        fw::UniqueFile holder = HoldExclusively(path);
        ASSERT_TRUE(holder);
        EXPECT_FALSE(waiting.Save());
    }
    ASSERT_TRUE(WriteBytes(path, ProfileBytes(kPlain, L"count=20\r\n")));  // another saver meanwhile
    ASSERT_TRUE(waiting.SaveRetry(1, 0));
    ExpectValuesIn(path, {{L"count", L"21"}});
    EXPECT_FALSE(CKVTKeyFile().SetDecision(kScrambled, increment)) << "no path";
}

}  // namespace
