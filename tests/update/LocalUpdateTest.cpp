// The network folder road with real files: the description file, the installer's digest,
// the script, and Restarter's start (ArgRecorder stands in for Restarter and records how
// it was started).
#include "storage/CKVTKeyFile.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"
#include "update/CMd5.h"
#include "update/CUpdateRecord.h"
#include "update/CUpdater.h"
#include "update/InstallerScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

const std::string kInstallerBytes = "MZ pretend installer \x01\x02\x03";

class LocalUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = MakeTempFolder(L"upd-program");
        work_ = MakeTempFolder(L"upd-work");
        updates_ = MakeTempFolder(L"upd-folder");
        record_ = work_ + L"\\restarter.txt";
        ASSERT_TRUE(WriteFileBytes(program_ + L"\\Version", "[Product]\r\nBuild=1.0.52\r\n"));
        ASSERT_TRUE(WriteFileBytes(updates_ + L"\\setup.exe", kInstallerBytes));
        md5_ = Md5OfFile(updates_ + L"\\setup.exe");
        ASSERT_EQ(md5_.size(), 32u);
        ::SetEnvironmentVariableW(L"EBX_ARG_RECORD", record_.c_str());
    }
    void TearDown() override {
        ::SetEnvironmentVariableW(L"EBX_ARG_RECORD", nullptr);
        for (const auto& folder : {program_, work_, updates_}) WipeFolder(folder);
    }

    void WriteDescription(const std::vector<std::pair<std::wstring, std::wstring>>& keys,
                          uint32_t marker = CKVTKeyFile::PlainMarker) const {
        CKVTKeyFile file;
        file.Open(Description(), 1, 0);
        for (const auto& [key, value] : keys) ASSERT_TRUE(file.SetValue(key, value, marker));
        ASSERT_TRUE(file.Save());
    }
    std::wstring Description() const { return updates_ + L"\\ebrodex.lanupdate"; }
    bool Check(CUpdater& updater) const {
        return updater.CheckLocal(program_ + L"\\Version", Description(), program_, work_);
    }
    void InstallRestarterStandIn() const {
        ASSERT_TRUE(
            ::CopyFileW((BinFolder() + L"\\ArgRecorder.exe").c_str(), (program_ + L"\\Restarter.exe").c_str(), FALSE));
    }

    std::wstring program_, work_, updates_, record_, md5_;
};

TEST_F(LocalUpdate, NewerVersionWithMatchingInstallerIsFound) {
    WriteDescription({{L"version", L"1.0.53"}, {L"filename", L"setup.exe"}, {L"md5", md5_}},
                     CKVTKeyFile::ScrambledMarker);
    CUpdater updater;
    EXPECT_TRUE(Check(updater));
    EXPECT_EQ(updater.UpdateFolder(), updates_);
}

// What finds no update; each case changes one thing of a found update.
struct NoUpdateCase {
    const char* name;
    const wchar_t* version;
    const wchar_t* fileName;
    bool rightDigest;
};

TEST_F(LocalUpdate, NothingFoundUnlessEverythingHolds) {
    const NoUpdateCase cases[] = {
        {"equal version", L"1.0.52", L"setup.exe", true},
        {"older version", L"1.0.9", L"setup.exe", true},
        {"digest mismatch", L"1.0.53", L"setup.exe", false},
        {"missing installer", L"1.0.53", L"other.exe", true},
        {"name with a separator", L"1.0.53", L"..\\upd-folder\\setup.exe", true},
        {"name with an ampersand", L"1.0.53", L"setup.exe&calc.exe", true},
        {"empty version", L"", L"setup.exe", true},
        {"empty name", L"1.0.53", L"", true},
    };
    for (const NoUpdateCase& c : cases) {
        WriteDescription({{L"version", c.version},
                          {L"filename", c.fileName},
                          {L"md5", c.rightDigest ? md5_ : L"00000000000000000000000000000000"}});
        CUpdater updater;
        EXPECT_FALSE(Check(updater)) << c.name;
        EXPECT_FALSE(updater.LaunchLocal(L"RU")) << c.name;
        ::DeleteFileW(Description().c_str());
    }
    CUpdater updater;
    EXPECT_FALSE(Check(updater)) << "no description file";
    WriteDescription({{L"version", L"1.0.53"}, {L"filename", L"setup.exe"}});
    EXPECT_FALSE(Check(updater)) << "no md5";
    WriteDescription({{L"version", L"1.0.53"}, {L"filename", L"setup.exe"}, {L"md5", md5_}});
    ::DeleteFileW((program_ + L"\\Version").c_str());
    EXPECT_FALSE(Check(updater)) << "no version file";
}

// One line of a share's description file must not take every terminal down: a device
// name reads as an empty file, and a name Windows trims names another file.
TEST_F(LocalUpdate, DeviceNamesTrimmedNamesAndEmptyInstallersFindNothing) {
    const std::wstring emptyDigest = L"d41d8cd98f00b204e9800998ecf8427e";
    ASSERT_TRUE(WriteFileBytes(updates_ + L"\\empty.exe", ""));
    const std::pair<const wchar_t*, std::wstring> cases[] = {
        {L"NUL", emptyDigest},  {L"nul.exe", emptyDigest},   {L"CON", emptyDigest}, {L"COM1.exe", emptyDigest},
        {L"LPT9", emptyDigest}, {L"empty.exe", emptyDigest}, {L"setup.exe.", md5_}, {L"setup.exe ", md5_},
    };
    InstallRestarterStandIn();
    for (const auto& [name, digest] : cases) {
        WriteDescription({{L"version", L"1.0.53"}, {L"filename", name}, {L"md5", digest}});
        CUpdater updater;
        EXPECT_FALSE(Check(updater)) << WideToUtf8(name);
        EXPECT_FALSE(updater.LaunchLocal(L"RU")) << WideToUtf8(name);
        ::DeleteFileW(Description().c_str());
    }
    EXPECT_FALSE(FileExists(record_)) << "Restarter was started";
}

TEST_F(LocalUpdate, UpdateFolderWrittenWithSlashesIsUsedWithBackslashes) {
    WriteDescription({{L"version", L"2"}, {L"filename", L"setup.exe"}, {L"md5", md5_}});
    std::wstring slashed = Description();
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    CUpdater updater;
    EXPECT_TRUE(updater.CheckLocal(program_ + L"\\Version", slashed, program_, work_));
    EXPECT_EQ(updater.UpdateFolder(), updates_);
}

TEST_F(LocalUpdate, LaunchWritesTheScriptAndStartsRestarterHiddenWithItsCommand) {
    WriteDescription({{L"version", L"1.0.53"}, {L"filename", L"setup.exe"}, {L"md5", md5_}});
    InstallRestarterStandIn();
    CUpdater updater;
    ASSERT_TRUE(Check(updater));
    ASSERT_TRUE(updater.LaunchLocal(L"RU"));

    const std::optional<std::string> expected =
        InstallerScript(work_ + L"\\autoinstall.lan.exe", L"RU", work_, program_);
    ASSERT_TRUE(expected);
    EXPECT_EQ(ReadFileBytes(work_ + L"\\autoinstall.cmd"), *expected);
    EXPECT_EQ(ReadFileBytes(work_ + L"\\autoinstall.lan.exe"), kInstallerBytes) << "the checked copy is run";
    ASSERT_TRUE(WaitForFile(record_, 20000));
    const std::vector<std::string> lines = ReadLines(record_);
    ASSERT_EQ(lines.size(), 7u) << ReadFileBytes(record_);
    EXPECT_EQ(Utf8ToWide(lines[1]), program_) << "working folder";
    EXPECT_EQ(lines[2], std::to_string(SW_HIDE));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"/exec", WideToUtf8(work_) + "\\autoinstall.cmd", "/proc",
                                        std::to_string(::GetCurrentProcessId())}));
}

TEST_F(LocalUpdate, LaunchFailsWhenRestarterCannotStart) {
    WriteDescription({{L"version", L"1.0.53"}, {L"filename", L"setup.exe"}, {L"md5", md5_}});
    CUpdater updater;
    ASSERT_TRUE(Check(updater));
    EXPECT_FALSE(updater.LaunchLocal(L"RU")) << "no Restarter.exe in the program folder";
    EXPECT_FALSE(updater.LaunchLocal(L"")) << "no language";
}

TEST_F(LocalUpdate, LaunchFailsForAWorkFolderThatDelWouldSplit) {
    const std::wstring spaced = MakeTempFolder(L"upd work spaced");
    WriteDescription({{L"version", L"1.0.53"}, {L"filename", L"setup.exe"}, {L"md5", md5_}});
    InstallRestarterStandIn();
    CUpdater updater;
    ASSERT_TRUE(updater.CheckLocal(program_ + L"\\Version", Description(), program_, spaced));
    EXPECT_FALSE(updater.LaunchLocal(L"RU"));
    EXPECT_FALSE(FileExists(spaced + L"\\autoinstall.cmd"));
    EXPECT_FALSE(FileExists(record_)) << "Restarter was not started";
    WipeFolder(spaced);
}

// The script as cmd.exe runs it: an update folder with a letter outside ASCII is found
// (the script is in the console's code page), the installer gets its switches, and every
// "autoinstall.*" below the work folder goes, the script included.
TEST_F(LocalUpdate, ScriptRunsTheInstallerAndCleansTheWorkFolder) {
    const std::wstring accented = MakeTempFolder(L"upd-donn\u00e9es");
    ASSERT_TRUE(::CopyFileW((BinFolder() + L"\\ArgRecorder.exe").c_str(), (accented + L"\\setup.exe").c_str(), FALSE));
    ASSERT_TRUE(::CreateDirectoryW((work_ + L"\\sub").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(work_ + L"\\sub\\autoinstall.log", "x"));
    ASSERT_TRUE(WriteFileBytes(work_ + L"\\keep.txt", "x"));
    const auto script = InstallerScript(accented + L"\\setup.exe", L"RU", work_, program_);
    ASSERT_TRUE(script);
    ASSERT_TRUE(WriteFileBytes(work_ + L"\\autoinstall.cmd", *script));

    TestProcess cmd;
    const std::wstring scriptPath = work_ + L"\\autoinstall.cmd";
    ASSERT_TRUE(cmd.Start(L"C:\\windows\\system32\\cmd.exe", {L"/c", scriptPath}, work_));
    ASSERT_TRUE(cmd.WaitForExit(60000));
    ASSERT_TRUE(FileExists(record_)) << "the installer did not run";
    const std::vector<std::string> lines = ReadLines(record_);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"/S", "/SILENT", "/LANG=RU", "/D=" + WideToUtf8(program_)}));
    EXPECT_FALSE(FileExists(scriptPath));
    EXPECT_FALSE(FileExists(work_ + L"\\sub\\autoinstall.log"));
    EXPECT_TRUE(FileExists(work_ + L"\\keep.txt"));
    WipeFolder(accented);
}

// An installer that cannot even start: the script starts the terminal again from its own
// folder and tells it the installer's exit code.
TEST_F(LocalUpdate, ScriptStartsTheTerminalAgainWhenTheInstallerFails) {
    ASSERT_TRUE(
        ::CopyFileW((BinFolder() + L"\\ArgRecorder.exe").c_str(), (program_ + L"\\Ebrodex.exe").c_str(), FALSE));
    const auto script = InstallerScript(work_ + L"\\missing.exe", L"RU", work_, program_);
    ASSERT_TRUE(script);
    const std::wstring scriptPath = work_ + L"\\autoinstall.cmd";
    ASSERT_TRUE(WriteFileBytes(scriptPath, *script));
    TestProcess cmd;
    ASSERT_TRUE(cmd.Start(L"C:\\windows\\system32\\cmd.exe", {L"/c", scriptPath}, work_));
    ASSERT_TRUE(cmd.WaitForExit(60000));
    ASSERT_TRUE(WaitForFile(record_, 20000)) << "the terminal was not started again";
    const std::vector<std::string> lines = ReadLines(record_);
    ASSERT_EQ(lines.size(), 5u) << ReadFileBytes(record_);
    EXPECT_EQ(lines[3], "/updatefailed");
    EXPECT_NE(lines[4], "0");
    EXPECT_FALSE(FileExists(scriptPath));
}

// The installer is copied into the work folder, the copy checked and run: a file swapped
// on the share after the check never runs, and a copy that fails its digest is removed.
TEST_F(LocalUpdate, TheCheckedCopyRunsNotTheFileOnTheShare) {
    WriteDescription({{L"version", L"1.0.53"}, {L"filename", L"setup.exe"}, {L"md5", md5_}});
    InstallRestarterStandIn();
    CUpdater updater;
    ASSERT_TRUE(Check(updater));
    ASSERT_TRUE(WriteFileBytes(updates_ + L"\\setup.exe", "MZ swapped in after the check"));
    ASSERT_TRUE(updater.LaunchLocal(L"RU"));
    EXPECT_EQ(ReadFileBytes(work_ + L"\\autoinstall.lan.exe"), kInstallerBytes);
    EXPECT_EQ(ReadFileBytes(work_ + L"\\autoinstall.cmd").find(WideToUtf8(updates_)), std::string::npos)
        << "the script names nothing on the share";

    CUpdater again;
    EXPECT_FALSE(Check(again)) << "the swapped file fails its digest";
    EXPECT_NE(again.NotFoundReason().find(L"digest"), std::wstring::npos) << WideToUtf8(again.NotFoundReason());
    EXPECT_FALSE(FileExists(work_ + L"\\autoinstall.lan.exe"));
    EXPECT_FALSE(FileExists(work_ + L"\\autoinstall.lan.exe.part"));
}

// Each way of finding nothing says why, for the line before "New version not found".
TEST_F(LocalUpdate, EveryWayOfFindingNothingSaysWhy) {
    const auto reason = [&](const std::wstring& description) {
        CUpdater updater;
        EXPECT_FALSE(updater.CheckLocal(program_ + L"\\Version", description, program_, work_));
        return updater.NotFoundReason();
    };
    EXPECT_NE(reason(L"Q:\\nowhere\\ebrodex.lanupdate").find(L"cannot be reached"), std::wstring::npos);
    EXPECT_NE(reason(Description()).find(L"no description file"), std::wstring::npos);
    ASSERT_TRUE(WriteFileBytes(Description(), "version=1.0.53\r\nfilename=setup.exe\r\nmd5=" + WideToUtf8(md5_)));
    EXPECT_NE(reason(Description()).find(L"UTF-8"), std::wstring::npos);
    ::DeleteFileW(Description().c_str());
    WriteDescription({{L"version", L"1.0.53"}, {L"filename", L"NUL"}, {L"md5", md5_}});
    EXPECT_NE(reason(Description()).find(L"refused: NUL"), std::wstring::npos);
    WriteDescription({{L"filename", L"setup.exe"}, {L"version", L"1.0.52"}});
    EXPECT_NE(reason(Description()).find(L"not newer than the installed version 1.0.52"), std::wstring::npos);
    WriteDescription({{L"version", L"1.0.53"}, {L"md5", L"00000000000000000000000000000000"}});
    EXPECT_NE(reason(Description()).find(L"digest does not match"), std::wstring::npos);
    ::DeleteFileW(Description().c_str());
    WriteDescription({{L"version", L"1.0.53"}});
    EXPECT_NE(reason(Description()).find(L"lacks"), std::wstring::npos);
}

// A version that failed to install is not handed over again at once; a newer one is.
TEST_F(LocalUpdate, AVersionThatFailedIsHeldBackAndANewerOneIsNot) {
    CUpdateRecord(work_).Begin(L"1.0.53", CUpdateRecord::Now());
    CUpdateRecord(work_).Settle(L"1.0.52", L"4");
    WriteDescription({{L"version", L"1.0.53"}, {L"filename", L"setup.exe"}, {L"md5", md5_}});
    CUpdater held;
    EXPECT_FALSE(Check(held));
    EXPECT_NE(held.NotFoundReason().find(L"Version 1.0.53 failed to install"), std::wstring::npos)
        << WideToUtf8(held.NotFoundReason());
    EXPECT_FALSE(FileExists(work_ + L"\\autoinstall.lan.exe")) << "nothing copied for a held version";
    WriteDescription({{L"version", L"1.0.54"}});
    CUpdater newer;
    EXPECT_TRUE(Check(newer));
}

}  // namespace
