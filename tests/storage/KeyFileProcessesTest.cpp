// Profile files shared with other processes: killed writers, concurrent readers, held files.
#include "framework/Handles.h"
#include "framework/Win32.h"
#include "framework/WideFormat.h"
#include "storage/CKVTKeyFile.h"
#include "tests/storage/KeyFileChecks.h"
#include "tests/support/RawFiles.h"
#include "tests/storage/SaveVersions.h"
#include "tests/storage/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>

namespace {

constexpr DWORD kGenerousWaitMs = 60000;

std::wstring WriterExe() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring exe = path;
    return exe.substr(0, exe.rfind(L'\\')) + L"\\storage_test_writer.exe";
}

fw::UniqueHandle StartWriter(const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + WriterExe() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // Wine now and then refuses a process start while it is still tearing down one that was
    // just killed; a start that fails is tried again for a while before the test gives up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &info)) {
            ::CloseHandle(info.hThread);
            return fw::UniqueHandle(info.hProcess);
        }
        ::Sleep(50);
    }
    ADD_FAILURE() << "the writer process does not start, error " << ::GetLastError();
    return {};
}

std::wstring UniqueName(const wchar_t* what) {
    static unsigned counter = 0;
    return fw::Format(L"ebx-storage-%s-%lu-%u", what, ::GetCurrentProcessId(), ++counter);
}

fw::UniqueHandle NamedEvent(const std::wstring& name) {
    return fw::UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
}

DWORD ExitCodeOf(HANDLE process) {
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(process, &code);
    return code;
}

void SaveVersionHere(const std::wstring& path, int version) {
    CKVTKeyFile file;
    file.Open(path, 1, 0);
    save_versions::SetVersion(file, version);
    ASSERT_TRUE(file.Save());
}

int WholeVersionOnDisk(const std::wstring& path) {
    CKVTKeyFile file;
    if (!file.Open(path, 100, 5)) return -2;
    return save_versions::WholeVersionIn(file);
}

TEST(KeyFileAcrossProcesses, WriterKilledWhileSavingLeavesAWholeFile) {
    ScratchFolder folder;
    const std::wstring path = folder / L"patient.profile";
    SaveVersionHere(path, 0);
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<DWORD> moment(0, 12);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    for (int kill = 0; kill < 1000; ++kill) {
        const std::wstring readyName = UniqueName(L"ready");
        fw::UniqueHandle ready = NamedEvent(readyName);
        fw::UniqueHandle writer = StartWriter(L"save-forever \"" + path + L"\" " + readyName);
        ASSERT_TRUE(writer);
        ASSERT_EQ(::WaitForSingleObject(ready.get(), kGenerousWaitMs), WAIT_OBJECT_0) << "kill " << kill;
        ::WaitForSingleObject(writer.get(), moment(random));  // lets it run on into a random point of a save
        ::TerminateProcess(writer.get(), 9);
        ASSERT_EQ(::WaitForSingleObject(writer.get(), kGenerousWaitMs), WAIT_OBJECT_0);
        ASSERT_GE(WholeVersionOnDisk(path), 0) << "kill " << kill;
    }
    // The killed writers' temporary files stay until they are old enough to be sure no
    // writer is about to rename them; then the next save removes them.
    for (const auto& name : FilesIn(folder.path())) {
        if (name != L"patient.profile") {
            ASSERT_TRUE(SetWrittenAgo(folder / name, 120));
        }
    }
    SaveVersionHere(path, 1);
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::wstring>{L"patient.profile"});
    EXPECT_EQ(WholeVersionOnDisk(path), 1);
}

TEST(KeyFileAcrossProcesses, ReaderNeverSeesAPartialFile) {
    ScratchFolder folder;
    const std::wstring path = folder / L"patient.profile";
    SaveVersionHere(path, 1);
    fw::UniqueHandle writer = StartWriter(L"save-times \"" + path + L"\" 1000");
    ASSERT_TRUE(writer);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    int reads = 0;
    bool seen[2] = {false, false};
    while (::WaitForSingleObject(writer.get(), 0) == WAIT_TIMEOUT) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer did not finish";
        const int version = WholeVersionOnDisk(path);
        ASSERT_GE(version, 0) << "read " << reads;
        seen[version] = true;
        ++reads;
    }
    EXPECT_EQ(ExitCodeOf(writer.get()), 0u) << "every save of the writer succeeds";
    EXPECT_TRUE(seen[0] && seen[1]) << reads << " reads";
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::wstring>{L"patient.profile"});
}

TEST(KeyFileAcrossProcesses, SaveWaitsForAnotherProcessAndKeepsItsKeys) {
    ScratchFolder folder;
    const std::wstring path = folder / L"patient.profile";
    ASSERT_TRUE(WriteBytes(path, ProfileBytes(CKVTKeyFile::PlainMarker, L"keep=1\r\nchange=old\r\n")));
    const std::wstring heldName = UniqueName(L"held");
    const std::wstring releaseName = UniqueName(L"release");
    fw::UniqueHandle held = NamedEvent(heldName);
    fw::UniqueHandle release = NamedEvent(releaseName);
    fw::UniqueHandle holder = StartWriter(L"hold \"" + path + L"\" " + heldName + L" " + releaseName);
    ASSERT_TRUE(holder);
    ASSERT_EQ(::WaitForSingleObject(held.get(), kGenerousWaitMs), WAIT_OBJECT_0);

    CKVTKeyFile file;
    EXPECT_FALSE(file.Open(path, 1, 0));
    ASSERT_TRUE(file.SetValue(L"Change", L"new", CKVTKeyFile::ScrambledMarker));
    ASSERT_TRUE(file.SetValue(L"mine", L"3", CKVTKeyFile::ScrambledMarker));
    EXPECT_FALSE(file.Save());
    auto retry = std::async(std::launch::async, [&] { return file.SaveRetry(1200, 50); });
    ::SetEvent(release.get());
    EXPECT_TRUE(retry.get());
    ASSERT_EQ(::WaitForSingleObject(holder.get(), kGenerousWaitMs), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCodeOf(holder.get()), 0u);

    ExpectValuesIn(path, {{L"keep", L"1"}, {L"other", L"kept"}, {L"change", L"new"}, {L"mine", L"3"}});
}

}  // namespace
