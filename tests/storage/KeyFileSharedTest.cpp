// Profile files on shared folders: hostile sizes, other writers' temporary files, paths
// near the length limit, folders that refuse a replace, and changes of other programs.
#include "framework/Handles.h"
#include "framework/Win32.h"
#include "framework/WideFormat.h"
#include "storage/CKVTKeyFile.h"
#include "storage/StepWatch.h"
#include "tests/storage/KeyFileChecks.h"
#include "tests/support/RawFiles.h"
#include "tests/storage/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kPlain = CKVTKeyFile::PlainMarker;

class SharedKeyFile : public testing::Test {
protected:
    ScratchFolder folder;
    const std::wstring path = folder / L"patient.profile";
};

// Tens of megabytes of line feeds: a file from a share must never end the terminal,
// whatever it holds, and a lone LF ends no line.
TEST_F(SharedKeyFile, ManyLineFeedsOpenWithoutEndingTheProgram) {
    constexpr size_t kLineFeeds = 32 * 1024 * 1024;
    struct {
        const wchar_t* name;
        const wchar_t* before;  // text in front of the line feeds
        const wchar_t* key;     // the key that holds them, when any
    } cases[] = {{L"line", L"a=1\r\n", nullptr}, {L"value", L"a=1\r\nb=", L"b"}};
    for (const auto& c : cases) {
        std::wstring text = c.before;
        text.append(kLineFeeds, L'\n');
        ASSERT_TRUE(WriteBytes(path, ProfileBytes(kPlain, text))) << c.name;
        text = {};
        CKVTKeyFile file;
        const bool opened = file.Open(path, 1, 0);
        std::wstring value;
        // Either read whole or refused as unreadable, and nothing in between.
        if (opened) {
            EXPECT_TRUE(file.GetValue(L"a", value)) << c.name;
            EXPECT_EQ(value, L"1") << c.name;
            if (c.key) {
                ASSERT_TRUE(file.GetValue(c.key, value)) << c.name;
                EXPECT_EQ(value.size(), 2 * kLineFeeds) << c.name;
            }
        } else {
            EXPECT_FALSE(file.GetValue(L"a", value)) << c.name;
        }
    }
}

// A temporary file of another writer, made a moment ago, is about to be renamed by it;
// only one that has not been written for more than a minute is a crash's leftover.
TEST_F(SharedKeyFile, SaveRemovesOnlyTemporaryFilesLeftLongAgo) {
    struct {
        const wchar_t* name;
        unsigned ageSeconds;
        bool removed;
    } leftovers[] = {{L"patient.profile.1F4-2.~kvt", 0, false},
                     {L"patient.profile.9C-1.~kvt", 30, false},
                     {L"patient.profile.2A0-7.~kvt", 120, true},
                     {L"patient.profile.5-5.~kvt", 3 * 24 * 3600, true}};
    for (const auto& leftover : leftovers) {
        const std::wstring temp = folder / leftover.name;
        ASSERT_TRUE(WriteBytes(temp, ProfileBytes(kPlain, L"other=1\r\n")));
        ASSERT_TRUE(SetWrittenAgo(temp, leftover.ageSeconds));
    }
    ASSERT_TRUE(CKVTKeyFile().WriteValue(L"a", L"1", path, kPlain));
    for (const auto& leftover : leftovers) {
        EXPECT_EQ(FileExists(folder / leftover.name), !leftover.removed) << leftover.ageSeconds << " s";
    }
}

// A folder at the root of the drive, where a path can come near the length limit with a
// file name that is still a legal one.
class ShortFolder {
public:
    ShortFolder() : path_(fw::Format(L"C:\\ebx-%lX", ::GetCurrentProcessId())) {
        ::CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~ShortFolder() {
        for (const auto& name : FilesIn(path_)) ::DeleteFileW((path_ + L"\\" + name).c_str());
        ::RemoveDirectoryW(path_.c_str());
    }
    // A file in it whose full path is exactly `length` characters long.
    std::wstring FileOfLength(size_t length) const {
        std::wstring name(length - path_.size() - 1 - 8, L'p');
        return path_ + L"\\" + name + L".profile";
    }
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

// The temporary name is longer than the target's: at the length limit only the target
// itself can be written, which the object then does in place and says so.
TEST(SharedKeyFileNames, PathAtTheLengthLimitIsSavedInPlace) {
    const ShortFolder folder;
    for (const size_t length : {size_t{200}, size_t{MAX_PATH - 1}}) {
        const std::wstring target = folder.FileOfLength(length);
        ASSERT_EQ(target.size(), length);
        for (const wchar_t* value : {L"first", L"second, longer than the first", L"3"}) {
            CKVTKeyFile file;
            file.Open(target, 1, 0);
            ASSERT_TRUE(file.SetValue(L"value", value, CKVTKeyFile::ScrambledMarker));
            ASSERT_TRUE(file.SetValue(L"kept", L"yes", CKVTKeyFile::ScrambledMarker));
            ASSERT_TRUE(file.Save()) << length;
            EXPECT_EQ(file.SavedInPlace(), length == MAX_PATH - 1) << length;
            ExpectValuesIn(target, {{L"value", value}, {L"kept", L"yes"}});
        }
        EXPECT_TRUE(::DeleteFileW(target.c_str()));
        EXPECT_TRUE(FilesIn(folder.path()).empty());
    }
}

// A handle without any access rights leaves the file free to be written and deleted, yet
// Wine refuses a rename over it: a refusal that is no question of rights, so the save
// fails (and is tried again by its caller) instead of writing in place.
TEST_F(SharedKeyFile, RefusedReplaceOfADeletableFileIsNotWrittenInPlace) {
    const Bytes before = ProfileBytes(kPlain, L"other=1\r\n");
    ASSERT_TRUE(WriteBytes(path, before));
    CKVTKeyFile file;
    ASSERT_TRUE(file.Open(path, 1, 0));
    ASSERT_TRUE(file.SetValue(L"new", L"2", kPlain));
    {
        fw::UniqueFile holder(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        if (file.Save()) {
            EXPECT_FALSE(file.SavedInPlace()) << "this system replaces such a file";
            return;
        }
        EXPECT_EQ(ReadBytes(path), before);
    }
    ASSERT_TRUE(file.Save());
    EXPECT_FALSE(file.SavedInPlace());
    ExpectValuesIn(path, {{L"other", L"1"}, {L"new", L"2"}});
}

// A reader that keeps the file open is a conflict, not a question of rights: the save
// fails, so that the caller tries again, and the file is not touched.
TEST_F(SharedKeyFile, ReaderHoldingTheFileFailsTheSaveAndKeepsTheFile) {
    const Bytes before = ProfileBytes(kPlain, L"other=1\r\n");
    ASSERT_TRUE(WriteBytes(path, before));
    CKVTKeyFile file;
    ASSERT_TRUE(file.Open(path, 1, 0));
    ASSERT_TRUE(file.SetValue(L"new", L"2", kPlain));
    {
        fw::UniqueFile reader(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(reader);
        EXPECT_FALSE(file.Save());
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(FilesIn(folder.path()), std::vector<std::wstring>{L"patient.profile"});
    }
    ASSERT_TRUE(file.Save());
    EXPECT_FALSE(file.SavedInPlace());
    ExpectValuesIn(path, {{L"other", L"1"}, {L"new", L"2"}});
}

// A save has to close the file it re-read before it can rename its new content over it.
// Another terminal's whole save that falls into that moment must not be renamed over: it
// is refused until the first save is done, then made on what that one left.
struct SaveInTheGap {
    static inline const std::wstring* path = nullptr;
    static inline bool otherSaved = true;
    static inline bool tried = false;
    static void OnStep(const wchar_t* step) {
        if (tried || std::wcscmp(step, L"profile let go for the rename") != 0) return;
        tried = true;
        CKVTKeyFile other;
        ASSERT_TRUE(other.Open(*path, 1, 0));
        other.SetValue(L"theirs", L"1", kPlain);
        otherSaved = other.Save();
    }
};

TEST_F(SharedKeyFile, AnotherSaveBetweenTheCloseAndTheRenameWaitsForIt) {
    ASSERT_TRUE(WriteBytes(path, ProfileBytes(kPlain, L"count=0\r\n")));
    SaveInTheGap::path = &path;
    SetStepWatcher(&SaveInTheGap::OnStep);
    CKVTKeyFile ours;
    ASSERT_TRUE(ours.Open(path, 1, 0));
    ours.SetValue(L"ours", L"1", kPlain);
    const bool saved = ours.Save();
    SetStepWatcher(nullptr);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(SaveInTheGap::tried);
    EXPECT_FALSE(SaveInTheGap::otherSaved) << "the other save went ahead inside the first one";
    ExpectValuesIn(path, {{L"count", L"0"}, {L"ours", L"1"}});
    CKVTKeyFile other;
    ASSERT_TRUE(other.Open(path, 1, 0));
    other.SetValue(L"theirs", L"1", kPlain);
    ASSERT_TRUE(other.Save());
    ExpectValuesIn(path, {{L"count", L"0"}, {L"ours", L"1"}, {L"theirs", L"1"}});
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::wstring>{L"patient.profile"}) << "the lock is gone";
}

// Another program of the family changes its keys in the same file between our Open and
// our Save: the save keeps them and changes only what this object set.
TEST_F(SharedKeyFile, SaveKeepsWhatAnotherWriterChangedSinceTheOpen) {
    ASSERT_TRUE(WriteBytes(path, ProfileBytes(kPlain, L"ours=0\r\ntheirs=0\r\nboth=0\r\ngone=0\r\n")));
    CKVTKeyFile ours;
    ASSERT_TRUE(ours.Open(path, 1, 0));
    {
        CKVTKeyFile theirs;
        ASSERT_TRUE(theirs.Open(path, 1, 0));
        theirs.SetValue(L"theirs", L"1", kPlain);
        theirs.SetValue(L"both", L"theirs", kPlain);
        theirs.SetValue(L"gone", L"", kPlain);
        theirs.SetValue(L"added", L"1", kPlain);
        ASSERT_TRUE(theirs.Save());
    }
    ours.SetValue(L"OURS", L"1", CKVTKeyFile::ScrambledMarker);
    ours.SetValue(L"both", L"ours", CKVTKeyFile::ScrambledMarker);
    ASSERT_TRUE(ours.Save());
    std::wstring value;
    EXPECT_TRUE(ours.GetValue(L"added", value)) << "the object reads what it wrote";
    ExpectValuesIn(path, {{L"ours", L"1"}, {L"theirs", L"1"}, {L"both", L"ours"}, {L"added", L"1"}});
    CKVTKeyFile check;
    ASSERT_TRUE(check.Open(path, 1, 0));
    EXPECT_FALSE(check.GetValue(L"gone", value)) << "a key another writer removed stays removed";
}

// A file that disappeared after our Open is written again from what was read, with
// our changes: nothing the object held is lost with it.
TEST_F(SharedKeyFile, FileRemovedSinceTheOpenIsWrittenFromWhatWasRead) {
    ASSERT_TRUE(WriteBytes(path, ProfileBytes(kPlain, L"a=1\r\n")));
    CKVTKeyFile file;
    ASSERT_TRUE(file.Open(path, 1, 0));
    ASSERT_TRUE(::DeleteFileW(path.c_str()));
    file.SetValue(L"b", L"2", kPlain);
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(ReadBytes(path), ProfileBytes(kPlain, L"a=1\r\nb=2\r\n"));
}

}  // namespace
