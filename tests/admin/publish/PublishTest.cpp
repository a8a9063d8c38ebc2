// EbrodexPublish's work with real files: what it writes is what a terminal's update check
// reads and takes, and what it refuses leaves the update folder as it was.
#include "admin/publish/CUpdatePublisher.h"
#include "storage/CKVTKeyFile.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"
#include "update/CMd5.h"
#include "update/CUpdater.h"

#include <gtest/gtest.h>

#include <string>

using namespace testing_support;

namespace {

class Publish : public ::testing::Test {
protected:
    void SetUp() override {
        source_ = MakeTempFolder(L"publish-source");
        updates_ = MakeTempFolder(L"publish-updates") + L"\\share\\updates";  // made by the tool
        program_ = MakeTempFolder(L"publish-program");
        work_ = MakeTempFolder(L"publish-work");
        // Any exe with a version resource stands in for an installer: the terminal's own.
        installer_ = source_ + L"\\EbrodexSetup-next.exe";
        ASSERT_TRUE(::CopyFileW((BinFolder() + L"\\Ebrodex.exe").c_str(), installer_.c_str(), FALSE));
        version_ = CUpdatePublisher::FileVersionOf(installer_);
        ASSERT_FALSE(version_.empty());
    }
    void TearDown() override {
        for (const auto& folder : {source_, ParentFolder(ParentFolder(updates_)), program_, work_}) WipeFolder(folder);
    }
    std::wstring Description() const { return updates_ + L"\\ebrodex.lanupdate"; }

    std::wstring source_, updates_, program_, work_, installer_, version_;
};

TEST_F(Publish, WritesWhatATerminalReadsAndTakes) {
    CUpdatePublisher publisher;
    ASSERT_EQ(publisher.Publish(installer_, updates_), CUpdatePublisher::Result::Published);
    EXPECT_EQ(ReadFileBytes(updates_ + L"\\EbrodexSetup-next.exe"), ReadFileBytes(installer_));
    EXPECT_EQ(publisher.Md5(), Md5OfFile(installer_));
    EXPECT_FALSE(FileExists(Description() + L".part"));
    EXPECT_FALSE(FileExists(updates_ + L"\\EbrodexSetup-next.exe.part"));

    // UTF-16LE with its mark and CR LF lines, as an administrator's editor would need to write it.
    const std::string bytes = ReadFileBytes(Description());
    const std::wstring text =
        L"version=" + version_ + L"\r\nfilename=EbrodexSetup-next.exe\r\nmd5=" + Md5OfFile(installer_) + L"\r\n";
    ASSERT_EQ(bytes.size(), 2 + text.size() * 2);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    for (size_t i = 0; i < text.size(); ++i) {
        EXPECT_EQ(static_cast<unsigned char>(bytes[2 + 2 * i]), static_cast<unsigned>(text[i] & 0xFF)) << i;
        EXPECT_EQ(bytes[3 + 2 * i], 0) << i;
    }

    // A terminal one version below takes it.
    ASSERT_TRUE(WriteFileBytes(program_ + L"\\Version", "[Product]\r\nBuild=0.9.9\r\n"));
    CUpdater updater;
    EXPECT_TRUE(updater.CheckLocal(program_ + L"\\Version", Description(), program_, work_))
        << WideToUtf8(updater.NotFoundReason());
    ASSERT_GE(publisher.Lines().size(), 2u);
    EXPECT_NE(publisher.Lines()[1].find(L"older than " + version_), std::wstring::npos);
}

TEST_F(Publish, ASecondPublishingReplacesTheFirstAndSaysSo) {
    CUpdatePublisher first;
    ASSERT_EQ(first.Publish(installer_, updates_), CUpdatePublisher::Result::Published);
    const std::wstring other = source_ + L"\\Setup 2.exe";
    ASSERT_TRUE(::CopyFileW((BinFolder() + L"\\EbrodexPublish.exe").c_str(), other.c_str(), FALSE));
    CUpdatePublisher second;
    ASSERT_EQ(second.Publish(other, updates_), CUpdatePublisher::Result::Published);
    EXPECT_EQ(second.Lines().at(1), L"It replaces the description of version " + version_ + L".");
    CKVTKeyFile description;
    std::wstring name;
    EXPECT_TRUE(description.ReadValue(L"filename", name, Description()));
    EXPECT_EQ(name, L"Setup 2.exe");
}

TEST_F(Publish, RefusesWhatATerminalWouldRefuseAndWritesNothing) {
    const std::wstring ampersand = source_ + L"\\setup&1.exe";
    ASSERT_TRUE(::CopyFileW(installer_.c_str(), ampersand.c_str(), FALSE));
    const std::wstring unversioned = source_ + L"\\plain.exe";
    ASSERT_TRUE(WriteFileBytes(unversioned, "MZ no version resource"));
    const std::pair<std::wstring, const wchar_t*> cases[] = {
        {ampersand, L"Terminals refuse this file name"},
        {unversioned, L"no version resource"},
        {source_ + L"\\missing.exe", L"No such installer"},
    };
    for (const auto& [path, says] : cases) {
        CUpdatePublisher publisher;
        EXPECT_EQ(publisher.Publish(path, updates_), CUpdatePublisher::Result::Refused) << WideToUtf8(path);
        ASSERT_EQ(publisher.Lines().size(), 1u);
        EXPECT_NE(publisher.Lines()[0].find(says), std::wstring::npos) << WideToUtf8(publisher.Lines()[0]);
        EXPECT_FALSE(FileExists(updates_)) << "the folder was not even made";
    }
}

// The command itself, as an administrator runs it.
TEST_F(Publish, TheCommandPrintsWhatItDidAndEndsWithItsCode) {
    TestProcess tool;
    ASSERT_TRUE(tool.Start(BinFolder() + L"\\EbrodexPublish.exe", {installer_, updates_}));
    ASSERT_TRUE(tool.WaitForExit(60000));
    EXPECT_EQ(tool.ExitCode(), 0u);
    EXPECT_TRUE(FileExists(Description()));
    TestProcess wrong;
    ASSERT_TRUE(wrong.Start(BinFolder() + L"\\EbrodexPublish.exe", {installer_}));
    ASSERT_TRUE(wrong.WaitForExit(60000));
    EXPECT_EQ(wrong.ExitCode(), 2u);
}

}  // namespace
