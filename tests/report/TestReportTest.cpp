// The report of the tests: which files make a test, which verdict they tell, the two
// report files, and that the database is only read.
#include "database/PatientProfileResult.h"
#include "database/TestDataFiles.h"
#include "storage/FolderListing.h"
#include "storage/MeasureRecord.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"
#include "tests/support/SampleDatabase.h"
#include "admin/report/ReportWriters.h"
#include "admin/report/TestReport.h"

#include <gtest/gtest.h>

#include <map>

using namespace testing_support;

namespace {

// What a test leaves in an employee's folder, written with the terminal's own recording.
void LeavePhoto(const std::wstring& folder, const std::wstring& stamp) {
    ASSERT_TRUE(WriteFileBytes(folder + L"\\" + stamp + L".ebrodex.png", "\x89PNG\r\n\x1a\n"));
}

void LeaveDataFiles(const std::wstring& folder, const std::wstring& stamp) {
    ASSERT_TRUE(WriteAlcoholDataFiles(folder + L"\\" + stamp + L".measure", 0));
}

// A positive test whose product file could not be written: the measurement file alone.
void LeaveMeasureOnly(const std::wstring& folder, const std::wstring& stamp) {
    MeasureRecord record;
    record.alcohol = 1.0f;
    ASSERT_TRUE(record.SaveMeasure(folder + L"\\" + stamp + L".measure"));
}

void SaveResult(const std::wstring& folder, const std::wstring& stamp, bool alcohol) {
    ResultDates dates;
    dates.ebrodexDate = stamp;
    if (alcohol) dates.quodexDate = stamp;
    ASSERT_TRUE(SaveResultToProfile(folder + L"\\patient.profile", alcohol ? kAlcoholBad : kAlcoholGood, dates));
}

// Every file below the folder with its size and write time.
std::map<std::wstring, std::pair<ULONGLONG, ULONGLONG>> Snapshot(const std::wstring& folder) {
    std::map<std::wstring, std::pair<ULONGLONG, ULONGLONG>> files;
    ForEachEntry(folder + L"\\*", [&](const WIN32_FIND_DATAW& entry) {
        const std::wstring name = entry.cFileName;
        if (IsFolderEntry(entry)) {
            for (const auto& [inner, data] : Snapshot(folder + L"\\" + name)) files[name + L"\\" + inner] = data;
            return true;
        }
        const ULONGLONG size = (ULONGLONG(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
        const ULONGLONG time =
            (ULONGLONG(entry.ftLastWriteTime.dwHighDateTime) << 32) | entry.ftLastWriteTime.dwLowDateTime;
        files[name] = {size, time};
        return true;
    });
    return files;
}

struct Expected {
    std::wstring folder;
    std::wstring stamp;
    TestVerdict verdict;
    bool photo;
    std::wstring note;  // a part of the note
};

class TestReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = MakeTempFolder(L"ebx-report-db");
        work_ = MakeTempFolder(L"ebx-report-work");
        ASSERT_TRUE(WriteSampleDatabase(database_, {
                                                       {L"Цех 1\\Иванов", L"Иванов Иван", L"101", L"0000000000A1B2C3"},
                                                       {L"Цех 1\\Петров", L"Петров; Пётр", L"102", L"018,34567"},
                                                       {L"Цех 2\\Сидоров", L"=Сидоров", L"103", L"0000000000000777"},
                                                       {L"Цех 2\\Кузнецов", L"Кузнецов", L"104", L"0000000000000888"},
                                                   }));
        const std::wstring ivanov = Folder(L"Цех 1\\Иванов");
        const std::wstring petrov = Folder(L"Цех 1\\Петров");
        const std::wstring sidorov = Folder(L"Цех 2\\Сидоров");
        const std::wstring kuznetsov = Folder(L"Цех 2\\Кузнецов");
        // Иванов: two passed tests on 1 March, the later one his last; one in February.
        LeavePhoto(ivanov, L"28022026070003");
        SaveResult(ivanov, L"28022026070003", false);
        LeavePhoto(ivanov, L"01032026070001");
        SaveResult(ivanov, L"01032026070001", false);
        LeavePhoto(ivanov, L"01032026150002");
        SaveResult(ivanov, L"01032026150002", false);
        // Петров: alcohol on 2 March (photo and both data files); a measurement file
        // whose data file was never written, a lone data file of another terminal.
        LeaveDataFiles(petrov, L"02032026060000");
        ASSERT_TRUE(::DeleteFileW((petrov + L"\\02032026060000.measure").c_str()));
        LeavePhoto(petrov, L"02032026075950");
        LeaveMeasureOnly(petrov, L"02032026075950");
        LeavePhoto(petrov, L"02032026080000");
        LeaveDataFiles(petrov, L"02032026080000");
        SaveResult(petrov, L"02032026080000", true);
        // Сидоров: tested without a camera (only the profile knows), then a test whose
        // result never reached his profile.
        SaveResult(sidorov, L"03032026090000", false);
        LeavePhoto(sidorov, L"03032026100000");
        // Кузнецов: files whose names are not test stamps.
        ASSERT_TRUE(WriteFileBytes(kuznetsov + L"\\32032026090000.ebrodex.png", "x"));
        ASSERT_TRUE(WriteFileBytes(kuznetsov + L"\\photo.ebrodex.png", "x"));
        ASSERT_TRUE(WriteFileBytes(kuznetsov + L"\\03032026090000.quodex.png", "x"));
    }

    std::wstring Folder(const std::wstring& employee) const { return database_ + L"\\" + employee; }

    TestReport Collect(const std::wstring& from, const std::wstring& to) {
        ReportDay first = 0, last = 0;
        EXPECT_TRUE(ParseReportDay(from, first));
        EXPECT_TRUE(ParseReportDay(to, last));
        TestReport report;
        std::wstring error;
        EXPECT_TRUE(CollectTests(database_, first, last, work_, report, error)) << WideToUtf8(error);
        return report;
    }

    std::wstring database_;
    std::wstring work_;
};

TEST_F(TestReportTest, ListsTheTestsOfTheRangeWithTheVerdictTheFilesTell) {
    const TestReport report = Collect(L"01.03.2026", L"03.03.2026");
    const std::vector<Expected> expected = {
        {L"Цех 1\\Иванов", L"01032026070001", TestVerdict::Admitted, true, L""},
        {L"Цех 1\\Иванов", L"01032026150002", TestVerdict::Admitted, true, L""},
        {L"Цех 1\\Петров", L"02032026075950", TestVerdict::Unknown, true, L"нет файла данных .quodex"},
        {L"Цех 1\\Петров", L"02032026080000", TestVerdict::Refused, true, L""},
        {L"Цех 2\\Сидоров", L"03032026090000", TestVerdict::Admitted, false, L"без фото"},
        {L"Цех 2\\Сидоров", L"03032026100000", TestVerdict::Unknown, true, L"не записан в patient.profile"},
    };
    ASSERT_EQ(report.tests.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ReportedTest& test = report.tests[i];
        SCOPED_TRACE(WideToUtf8(expected[i].folder + L" " + expected[i].stamp));
        EXPECT_EQ(test.folder, expected[i].folder);
        EXPECT_EQ(test.stamp, expected[i].stamp);
        EXPECT_EQ(test.verdict, expected[i].verdict);
        EXPECT_EQ(test.photo.empty(), !expected[i].photo);
        if (expected[i].photo) {
            EXPECT_EQ(test.photo, Folder(expected[i].folder) + L"\\" + expected[i].stamp + L".ebrodex.png");
        }
        EXPECT_NE(test.note.find(expected[i].note), std::wstring::npos) << WideToUtf8(test.note);
    }
    EXPECT_EQ(report.tests[3].name, L"Петров; Пётр");
    EXPECT_EQ(report.tests[3].employeeId, L"102");
    EXPECT_EQ(report.employees, 4u);
    EXPECT_EQ(report.Count(TestVerdict::Refused), 1u);
    EXPECT_EQ(report.Count(TestVerdict::Unknown), 2u);
    EXPECT_TRUE(report.unreadable.empty());
    EXPECT_TRUE(Snapshot(work_).empty()) << "the card index copy is removed";
}

TEST_F(TestReportTest, OneDayAndAnEarlierMonth) {
    const TestReport march1 = Collect(L"01.03.2026", L"01.03.2026");
    ASSERT_EQ(march1.tests.size(), 2u);
    const TestReport february = Collect(L"01.02.2026", L"28.02.2026");
    ASSERT_EQ(february.tests.size(), 1u);
    // Not his last test, no data files: the photo alone says he passed.
    EXPECT_EQ(february.tests[0].verdict, TestVerdict::Admitted);
    EXPECT_TRUE(Collect(L"04.03.2026", L"31.12.2026").tests.empty());
}

TEST_F(TestReportTest, ReadsTheDatabaseWithoutChangingIt) {
    const auto before = Snapshot(database_);
    Collect(L"01.01.2026", L"31.12.2026");
    EXPECT_EQ(Snapshot(database_), before);
}

TEST_F(TestReportTest, WithoutACardIndexThereIsNoReport) {
    ASSERT_TRUE(::DeleteFileW((database_ + L"\\database.$id").c_str()));
    TestReport report;
    std::wstring error;
    EXPECT_FALSE(CollectTests(database_, 20260101, 20261231, work_, report, error));
    EXPECT_NE(error.find(L"database.$id"), std::wstring::npos);
}

TEST(ReportFormats, StampsAndDays) {
    ReportMoment moment = 0;
    EXPECT_TRUE(StampMoment(L"01032026090507", moment));
    EXPECT_EQ(moment, 20260301090507ULL);
    EXPECT_EQ(DateText(moment), L"01.03.2026");
    EXPECT_EQ(TimeText(moment), L"09:05:07");
    for (const wchar_t* bad :
         {L"29022026090507", L"01132026090507", L"01032026240000", L"0103202609050", L"010320260905070"})
        EXPECT_FALSE(StampMoment(bad, moment)) << WideToUtf8(bad);
    ReportDay day = 0;
    EXPECT_TRUE(ParseReportDay(L"29.02.2028", day));
    EXPECT_EQ(day, 20280229u);
    EXPECT_FALSE(ParseReportDay(L"29.02.2026", day));
    EXPECT_FALSE(ParseReportDay(L"1.03.2026", day));
}

TEST(ReportFormats, CsvFieldsAndFileAddresses) {
    EXPECT_EQ(CsvField(L"Иванов"), "Иванов");
    EXPECT_EQ(CsvField(L"Петров; Пётр"), "\"Петров; Пётр\"");
    EXPECT_EQ(CsvField(L"say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvField(L"=1+2"), "'=1+2");
    EXPECT_EQ(CsvField(L"-x;y"), "\"'-x;y\"");
    EXPECT_EQ(FileUrl(L"C:\\db 1\\a#b.png"), "file:///C:/db%201/a%23b.png");
    EXPECT_EQ(FileUrl(L"\\\\srv\\share\\Я.png"), "file://srv/share/%D0%AF.png");
}

TEST_F(TestReportTest, TheToolWritesBothFiles) {
    const std::wstring base = work_ + L"\\март";
    TestProcess tool;
    ASSERT_TRUE(
        tool.Start(BinFolder() + L"\\EbrodexReport.exe", {database_ + L"\\", L"01.03.2026", L"03.03.2026", base}));
    ASSERT_TRUE(tool.WaitForExit(60000));
    EXPECT_EQ(tool.ExitCode(), 3u) << "two tests are not classified";

    const std::string csv = ReadFileBytes(base + L".csv");
    ASSERT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u) << "UTF-8 with its byte-order mark";
    EXPECT_NE(csv.find("Дата;Время;Сотрудник;Табельный номер;Папка;Результат;Фото;Примечание\r\n"), std::string::npos);
    EXPECT_NE(csv.find("02.03.2026;08:00:00;\"Петров; Пётр\";102;Цех 1\\Петров;не допущен (алкоголь);"),
              std::string::npos);
    EXPECT_NE(csv.find("03.03.2026;09:00:00;'=Сидоров;103;Цех 2\\Сидоров;допущен;;без фото\r\n"), std::string::npos);
    size_t lines = 0;
    for (const char c : csv) lines += c == '\n';
    EXPECT_EQ(lines, 7u);

    const std::string html = ReadFileBytes(base + L".html");
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(html.find("Петров; Пётр"), std::string::npos);
    EXPECT_NE(html.find("<img src=\"file:///"), std::string::npos);
    EXPECT_NE(html.find("02032026080000.ebrodex.png\""), std::string::npos);

    TestProcess usage;
    ASSERT_TRUE(usage.Start(BinFolder() + L"\\EbrodexReport.exe", {database_, L"03.03.2026", L"01.03.2026", base}));
    ASSERT_TRUE(usage.WaitForExit(60000));
    EXPECT_EQ(usage.ExitCode(), 2u) << "a range that ends before it starts";
}

}  // namespace
