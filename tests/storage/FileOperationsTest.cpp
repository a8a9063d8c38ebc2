// Shell file operations and path helpers.
#include "framework/Win32.h"
#include "storage/FileOperations.h"
#include "tests/support/RawFiles.h"
#include "tests/storage/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class FileOperations : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(::CreateDirectoryW((folder / L"db").c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW((folder / L"db\\emp").c_str(), nullptr));
        for (const wchar_t* name : {L"db\\a.profile", L"db\\b.profile", L"db\\x.$id", L"db\\emp\\patient.profile"}) {
            ASSERT_TRUE(WriteBytes(folder / name, {1, 2, 3}));
        }
    }
    ScratchFolder folder;
};

TEST_F(FileOperations, DeleteRemovesTreesAndWildcardMatches) {
    EXPECT_EQ(DeletePath(folder / L"db\\*.$id"), 0);
    EXPECT_EQ(FilesIn(folder / L"db"), (std::vector<std::wstring>{L"a.profile", L"b.profile", L"emp"}));
    EXPECT_EQ(DeletePath(folder / L"db"), 0);
    EXPECT_FALSE(FileExists(folder / L"db"));
}

TEST_F(FileOperations, CopyTakesWildcardsAndTrees) {
    ASSERT_TRUE(::CreateDirectoryW((folder / L"out").c_str(), nullptr));
    EXPECT_EQ(CopyPath(folder / L"db\\*.profile", folder / L"out"), 0);
    EXPECT_EQ(FilesIn(folder / L"out"), (std::vector<std::wstring>{L"a.profile", L"b.profile"}));
    EXPECT_EQ(CopyPath(folder / L"db", folder / L"copy"), 0);
    EXPECT_EQ(ReadBytes(folder / L"copy\\emp\\patient.profile"), (Bytes{1, 2, 3}));
}

TEST_F(FileOperations, RenameReplacesAnExistingFile) {
    ASSERT_TRUE(WriteBytes(folder / L"db\\terminal.profile", {9}));
    EXPECT_EQ(RenamePath(folder / L"db\\terminal.profile", folder / L"db\\a.profile"), 0);
    EXPECT_EQ(ReadBytes(folder / L"db\\a.profile"), Bytes{9});
    EXPECT_FALSE(FileExists(folder / L"db\\terminal.profile"));
}

TEST_F(FileOperations, RenameMovesFoldersAndReportsFailures) {
    EXPECT_EQ(RenamePath(folder / L"db\\emp", folder / L"db\\staff"), 0);
    EXPECT_TRUE(FileExists(folder / L"db\\staff\\patient.profile"));
    EXPECT_NE(RenamePath(folder / L"db\\missing.profile", folder / L"db\\other.profile"), 0);
}

TEST_F(FileOperations, PathWithAnEmbeddedNulIsRefused) {
    std::wstring two = folder / L"db\\x.$id";
    two.push_back(L'\0');
    two += folder / L"db\\a.profile";
    EXPECT_NE(DeletePath(two), 0);
    EXPECT_NE(CopyPath(folder / L"db\\a.profile", two), 0);
    EXPECT_NE(RenamePath(two, folder / L"db\\c.profile"), 0);
    EXPECT_EQ(FilesIn(folder / L"db"), (std::vector<std::wstring>{L"a.profile", L"b.profile", L"emp", L"x.$id"}));
}

TEST_F(FileOperations, PathExists) {
    EXPECT_TRUE(PathExists(folder / L"db"));
    EXPECT_TRUE(PathExists(folder / L"db\\a.profile"));
    EXPECT_FALSE(PathExists(folder / L"db\\none"));
    EXPECT_FALSE(PathExists(L""));
    // The folder itself, spelt out to a given length with "\." steps.
    const auto spelt = [&](size_t length) {
        std::wstring path = folder / L"db";
        while (path.size() < length) path += L"\\.";
        path.resize(length);
        if (path.back() == L'\\') path.back() = L'.';
        return path;
    };
    EXPECT_TRUE(PathExists(spelt(259)));
    EXPECT_FALSE(PathExists(spelt(260)));
}

struct PathCase {
    std::wstring path;
    std::wstring expected;
};

TEST(PathHelpers, FileNameOf) {
    for (const auto& [path, expected] : std::vector<PathCase>{{L"C:\\db\\patient.profile", L"patient.profile"},
                                                              {L"patient.profile", L"patient.profile"},
                                                              {L"C:\\db\\", L""},
                                                              {L"", L""}}) {
        EXPECT_EQ(FileNameOf(path), expected) << path;
    }
}

TEST(PathHelpers, ParentFolderOf) {
    for (const auto& [path, expected] : std::vector<PathCase>{{L"C:\\db\\emp\\photo.png", L"C:\\db\\emp"},
                                                              {L"C:/db/emp/photo.png", L"C:\\db\\emp"},
                                                              {L"\\photo.png", L"\\photo.png"},
                                                              {L"/photo.png", L"\\photo.png"},
                                                              {L"photo.png", L"photo.png"},
                                                              {L"\\\\server\\share", L"\\\\server"}}) {
        EXPECT_EQ(ParentFolderOf(path), expected) << path;
    }
}

TEST(PathHelpers, ReplaceExtension) {
    struct Case {
        std::wstring path;
        std::wstring ext;
        std::wstring expected;
    };
    for (const auto& [path, ext, expected] :
         std::vector<Case>{{L"C:\\e\\01012024120000.png", L"measure", L"C:\\e\\01012024120000.measure"},
                           {L"a.b.png", L"quodex", L"a.b.quodex"},
                           {L"name.", L"measure", L"name.measure"},
                           {L"C:\\e\\noext", L"measure", L""}}) {
        EXPECT_EQ(ReplaceExtension(path, ext), expected) << path;
    }
}

BOOL CALLBACK FindShownDialog(HWND wnd, LPARAM result) {
    wchar_t cls[16] = {};
    ::GetClassNameW(wnd, cls, 16);
    if (std::wstring(cls) != L"#32770" || !::IsWindowVisible(wnd)) return TRUE;
    *reinterpret_cast<HWND*>(result) = wnd;
    return FALSE;
}

// Waits (with a generous time-out) for the folder dialog on `thread` and acts on it.
template <typename Act>
std::thread WatchForDialog(DWORD thread, Act act) {
    return std::thread([thread, act] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            HWND found = nullptr;
            ::EnumThreadWindows(thread, FindShownDialog, reinterpret_cast<LPARAM>(&found));
            if (found) {
                act(found);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

TEST(BrowseForFolder, CancelGivesAnEmptyPath) {
    std::thread watcher =
        WatchForDialog(::GetCurrentThreadId(), [](HWND dialog) { ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(BrowseForFolder(L"Выберите папку базы данных", nullptr), L"");
    watcher.join();
}

// The text of the tree item the folder dialog shows as selected; empty when there is none.
std::wstring SelectedItemText(HWND tree) {
    wchar_t text[MAX_PATH] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    if (!item.hItem || !::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return {};
    return text;
}

TEST(BrowseForFolder, ReturnsTheChosenFolder) {
    // Directly on C:, so that no folder on the way changes while the dialog runs: the dialog
    // finds a path by comparing each level with the entry its tree listed, modification time
    // included, and the temporary folder changes whenever another test uses it.
    ScratchFolder parent(L"C:");
    const std::wstring chosen = parent.path();
    const std::wstring name = FileNameOf(chosen);
    std::thread watcher = WatchForDialog(::GetCurrentThreadId(), [chosen, name](HWND dialog) {
        // A choice the dialog cannot find in its tree is ignored, and the dialog makes a
        // selection of its own (its first item, once the tree has the focus): choose until the
        // tree shows the chosen folder selected, and only then press OK.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            HWND tree = ::FindWindowExW(dialog, nullptr, WC_TREEVIEWW, nullptr);
            if (tree && SelectedItemText(tree) == name) break;
            ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(chosen.c_str()));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    const std::wstring result = BrowseForFolder(L"Folder", nullptr);
    watcher.join();
    EXPECT_EQ(::CompareStringOrdinal(result.c_str(), -1, chosen.c_str(), -1, TRUE), CSTR_EQUAL) << result;
}

}  // namespace
