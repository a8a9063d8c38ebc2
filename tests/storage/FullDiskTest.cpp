// Writes that fail half-way: a full disk is never reported as a saved file.
#include "framework/Win32.h"
#include "storage/MeasureRecord.h"
#include "storage/ProductFile.h"
#include "tests/support/RawFiles.h"

#include <gtest/gtest.h>

namespace {

// The test run mounts a small file system beside the test program and fills it up with
// one file, "filler" (see CMakeLists.txt): a file can be created there, but not written.
std::wstring FullDiskFolder() {
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::wstring path = exe;
    return path.substr(0, path.rfind(L'\\')) + L"\\full-disk";
}

const std::vector<std::wstring> kOnlyFiller{L"filler"};

class FullDisk : public testing::Test {
protected:
    void SetUp() override {
        if (FilesIn(folder) != kOnlyFiller) GTEST_SKIP() << "no full file system here";
    }
    const std::wstring folder = FullDiskFolder();
};

TEST_F(FullDisk, MeasureRecordSaveFailsAndLeavesNoFile) {
    MeasureRecord record;
    record.alcohol = 1.0f;
    EXPECT_FALSE(record.SaveMeasure(folder + L"\\14112023221320.png"));
    EXPECT_EQ(FilesIn(folder), kOnlyFiller);
}

TEST_F(FullDisk, ProductFileWriteFailsAndLeavesNoFile) {
    const char nothing = 0;
    EXPECT_FALSE(WriteProductFile(folder + L"\\14112023221320.quodex", &nothing, 0));
    EXPECT_EQ(FilesIn(folder), kOnlyFiller);
}

}  // namespace
