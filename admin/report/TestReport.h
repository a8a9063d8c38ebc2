#pragma once
// The report of the tests a database holds: who was tested in a date range, and whether
// the files the terminal left say the employee was admitted or refused.
#include <cstdint>
#include <string>
#include <vector>

// A calendar day as yyyymmdd, a moment as yyyymmddhhmmss: both compare in time order.
using ReportDay = std::uint32_t;
using ReportMoment = std::uint64_t;

// A test stamp "ddmmyyyyhhmmss" (14 characters, read as the terminal reads it) as a
// moment; false when it is not a valid local time.
bool StampMoment(const std::wstring& stamp, ReportMoment& moment);
// "dd.mm.yyyy" as a day; false when it is not a valid date.
bool ParseReportDay(const std::wstring& text, ReportDay& day);
inline ReportDay DayOf(ReportMoment moment) { return static_cast<ReportDay>(moment / 1000000); }
std::wstring DateText(ReportMoment moment);  // "dd.mm.yyyy"
std::wstring TimeText(ReportMoment moment);  // "hh:mm:ss"

enum class TestVerdict { Admitted, Refused, Unknown };
const wchar_t* VerdictText(TestVerdict verdict);

struct ReportedTest {
    ReportMoment moment = 0;
    std::wstring stamp;
    std::wstring name;
    std::wstring employeeId;
    std::wstring folder;  // relative to the database folder
    TestVerdict verdict = TestVerdict::Unknown;
    std::wstring photo;  // full path of the photo; empty when the test has none
    std::wstring note;   // why the verdict is unknown, or what else the files say
};

struct TestReport {
    std::wstring databaseFolder;
    ReportDay from = 0;
    ReportDay to = 0;
    std::vector<ReportedTest> tests;       // in time order
    std::vector<std::wstring> unreadable;  // employee folders whose files could not be listed
    unsigned employees = 0;

    unsigned Count(TestVerdict verdict) const;
};

// Reads the database's card index through a copy in workFolder (the database's own file
// is only copied, as the terminals do) and every indexed employee's folder. Nothing in
// the database is written. False with `error` set when the card index cannot be read.
bool CollectTests(const std::wstring& databaseFolder, ReportDay from, ReportDay to, const std::wstring& workFolder,
                  TestReport& report, std::wstring& error);
