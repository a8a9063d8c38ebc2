// The card index builder: which folders become records, in which order, with which
// numbers, and how the command-line tool reports folders it cannot index.
#include "database/CardIndex.h"
#include "devices/CardText.h"
#include "tests/database/CardIndexFiles.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"
#include "tests/support/SampleDatabase.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

struct Row {
    std::uint8_t kind;
    std::int32_t id;
    std::uint64_t card;
    std::wstring text1;
    std::wstring text2;
    bool operator==(const Row& o) const {
        return kind == o.kind && id == o.id && card == o.card && text1 == o.text1 && text2 == o.text2;
    }
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << int(r.kind) << " " << r.id << " " << r.card << " " << WideToUtf8(r.text1) << " / " << WideToUtf8(r.text2);
}

std::vector<Row> IndexRows(const std::wstring& folder) {
    CardIndex index(folder);
    index.Load(L"database.$id");
    std::vector<Row> rows;
    for (bool more = index.FirstRecord(); more; more = index.NextRecord()) {
        const auto& v = index.Record();
        rows.push_back({v.Kind(), v.EmployeeId(), v.CardNumber(), v.Text1(), v.Text2()});
    }
    return rows;
}

TEST(Indexer, DepthFirstParentsFirstSiblingsByName) {
    TestFolder db(L"indexer");
    const std::vector<SampleEmployee> employees = {
        {L"B\\Zed", L"Zed", L"3", L"10"},
        {L"A\\Inner\\Deep", L"Deep", L"2", L"0A"},
        {L"A\\Alpha", L"Alpha", L"1", L"012,34567"},
        {L"Top", L"Top", L"", L""},
    };
    IndexReport report;
    ASSERT_TRUE(WriteSampleDatabase(db.path(), employees, &report));
    ::CreateDirectoryW((db / L"Empty").c_str(), nullptr);  // no employee below: no record
    ::CreateDirectoryW((db / L"Empty\\Sub").c_str(), nullptr);
    ASSERT_TRUE(BuildDatabaseIndex(db.path(), report));
    EXPECT_EQ(report.employees, 4u);
    EXPECT_EQ(report.groups, 3u);
    const std::vector<Row> expected = {
        {1, 0, 0, L"A", L"A"},
        {2, 1, ParseCardNumber("012,34567"), L"A\\Alpha", L"Alpha"},
        {1, 0, 0, L"A\\Inner", L"Inner"},
        {2, 2, 0x0A, L"A\\Inner\\Deep", L"Deep"},
        {1, 0, 0, L"B", L"B"},
        {2, 3, 0x10, L"B\\Zed", L"Zed"},
        {2, 0, 0, L"Top", L"Top"},
    };
    EXPECT_EQ(IndexRows(db.path()), expected);
    EXPECT_EQ(ParseCardNumber("012,34567"), (12ull << 16) | 34567u);
}

TEST(Indexer, DemoDatabaseIndexesEveryEmployee) {
    TestFolder db(L"demo");
    // Wine maps file names through the host locale; without a UTF-8 one it cannot store Cyrillic names.
    if (!::CreateDirectoryW((db / L"Цех").c_str(), nullptr)) GTEST_SKIP() << "no Cyrillic file names here";
    ::RemoveDirectoryW((db / L"Цех").c_str());
    IndexReport report;
    ASSERT_TRUE(WriteSampleDatabase(db.path(), DemoEmployees(), &report));
    EXPECT_EQ(report.employees, DemoEmployees().size());
    size_t employees = 0;
    for (const auto& row : IndexRows(db.path())) {
        if (row.kind == 2) ++employees;
        EXPECT_TRUE(FileExists(db / row.text1)) << WideToUtf8(row.text1);
    }
    EXPECT_EQ(employees, DemoEmployees().size());
}

TEST(Indexer, ListsUnreadableProfilesAndIndexesTheRest) {
    TestFolder db(L"unreadable");
    ASSERT_TRUE(WriteSampleDatabase(db.path(), {{L"G\\Good", L"Good", L"1", L"1"}}));
    ::CreateDirectoryW((db / L"G\\Bad").c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(db / L"G\\Bad\\patient.profile", "not a profile"));
    IndexReport report;
    ASSERT_TRUE(BuildDatabaseIndex(db.path(), report));
    EXPECT_EQ(report.unreadable, std::vector<std::wstring>{db / L"G\\Bad"});
    ASSERT_EQ(IndexRows(db.path()).size(), 2u);

    TestProcess tool;
    ASSERT_TRUE(tool.Start(BinFolder() + L"\\EbrodexIndexer.exe", {db.path()}));
    ASSERT_TRUE(tool.WaitForExit(30000));
    EXPECT_EQ(tool.ExitCode(), 3u) << "written, but with unreadable profiles";
}

TEST(Indexer, RefusesMissingAndUnwritableFolders) {
    TestFolder db(L"unwritable");
    IndexReport report;
    EXPECT_FALSE(BuildDatabaseIndex(db / L"absent", report));
    EXPECT_NE(report.error.find(L"does not exist"), std::wstring::npos);

    ASSERT_TRUE(WriteSampleDatabase(db.path(), {{L"E", L"E", L"1", L"1"}}));
    ASSERT_TRUE(::DeleteFileW((db / L"database.$id").c_str()));
    ASSERT_TRUE(::CreateDirectoryW((db / L"database.$id").c_str(), nullptr));  // nothing can be written there
    EXPECT_FALSE(BuildDatabaseIndex(db.path(), report));
    EXPECT_NE(report.error.find(L"cannot be written"), std::wstring::npos);

    const struct {
        std::wstring folder;
        DWORD exitCode;
    } runs[] = {{db / L"absent", 1}, {db.path(), 1}};
    for (const auto& run : runs) {
        TestProcess tool;
        ASSERT_TRUE(tool.Start(BinFolder() + L"\\EbrodexIndexer.exe", {run.folder}));
        ASSERT_TRUE(tool.WaitForExit(30000));
        EXPECT_EQ(tool.ExitCode(), run.exitCode);
    }
    ::RemoveDirectoryW((db / L"database.$id").c_str());
    TestProcess tool;
    ASSERT_TRUE(tool.Start(BinFolder() + L"\\EbrodexIndexer.exe", {db.path()}));
    ASSERT_TRUE(tool.WaitForExit(30000));
    EXPECT_EQ(tool.ExitCode(), 0u);
    EXPECT_EQ(IndexRows(db.path()).size(), 1u);
}

}  // namespace
