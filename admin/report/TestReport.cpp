#include "admin/report/TestReport.h"

#include "database/CardIndex.h"
#include "database/TestStamp.h"
#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "storage/CKVTKeyFile.h"
#include "storage/MeasureRecord.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <set>

namespace {

constexpr wchar_t kIndexFile[] = L"database.$id";

bool Digits(const std::wstring& text, size_t from, size_t count, unsigned& value) {
    if (text.size() < from + count) return false;
    value = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        value = value * 10 + static_cast<unsigned>(text[i] - L'0');
    }
    return true;
}

bool ValidDate(unsigned year, unsigned month, unsigned day) {
    static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1601 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::wstring Lower(std::wstring text) {
    for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// What one stamp left in an employee's folder.
struct Traces {
    std::wstring photo;
    bool measure = false;
    bool quodex = false;
};

struct Employee {
    std::wstring folder;
    std::wstring indexName;
    std::wstring indexId;
};

struct Profile {
    bool readable = false;
    std::wstring name;
    std::wstring id;
    std::wstring lastTest;     // "EbrodexDate"
    std::wstring lastRefusal;  // "QuodexDate"
};

Profile ReadProfile(const std::wstring& folder) {
    Profile profile;
    CKVTKeyFile file;  // nothing is set, so releasing it writes nothing
    if (!file.Open(folder + L"\\patient.profile", 1, 0)) return profile;
    profile.readable = true;
    file.GetValue(L"Name", profile.name);
    file.GetValue(L"ID", profile.id);
    file.GetValue(L"EbrodexDate", profile.lastTest);
    file.GetValue(L"QuodexDate", profile.lastRefusal);
    return profile;
}

// The test files of the folder, by stamp: photos "<stamp>.ebrodex.png" and the data
// files "<stamp>.measure" and "<stamp>.quodex". False when the folder cannot be listed.
bool ListTraces(const std::wstring& folder, std::map<std::wstring, Traces>& traces) {
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::wstring name = entry.cFileName;
        ReportMoment moment = 0;
        if (name.size() <= kTestStampLength || !StampMoment(name.substr(0, kTestStampLength), moment)) continue;
        const std::wstring stamp = name.substr(0, kTestStampLength);
        const std::wstring rest = Lower(name.substr(kTestStampLength));
        if (rest == L".ebrodex.png") traces[stamp].photo = folder + L"\\" + name;
        else if (rest == L".measure") traces[stamp].measure = true;
        else if (rest == L".quodex") traces[stamp].quodex = true;
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return true;
}

// The verdict the files and the profile give for one of the employee's tests.
void Classify(const std::wstring& folder, const std::wstring& stamp, ReportMoment moment, const Traces& traces,
              const Profile& profile, ReportedTest& test) {
    bool alcohol = false;
    std::wstring problem;
    if (traces.measure) {
        MeasureRecord record;
        if (!record.LoadMeasure(folder + L"\\" + stamp + L".measure")) problem = L"файл измерения не читается";
        else if (!(record.alcohol > 0.0f)) problem = L"в файле измерения нет результата «алкоголь обнаружен»";
        else if (!traces.quodex) problem = L"запись не завершена: нет файла данных .quodex";
        else alcohol = true;
    } else if (traces.quodex) {
        alcohol = true;  // the measurement file's write is not checked by the terminal
    } else if (stamp == profile.lastRefusal) {
        problem = L"QuodexDate указывает на этот тест, но файлов данных нет";
    }

    ReportMoment last = 0;
    if (!profile.readable) {
        problem += std::wstring(problem.empty() ? L"" : L"; ") + L"patient.profile не читается";
    } else if (!StampMoment(profile.lastTest, last) || moment > last) {
        // EbrodexDate is written after every test: a later test is missing from it.
        problem += std::wstring(problem.empty() ? L"" : L"; ") +
                   L"результат не записан в patient.profile (экран показал ошибку связи)";
        if (alcohol) problem += L"; по файлам: алкоголь обнаружен";
    }

    if (!problem.empty()) {
        test.verdict = TestVerdict::Unknown;
        test.note = problem;
    } else {
        test.verdict = alcohol ? TestVerdict::Refused : TestVerdict::Admitted;
        if (!alcohol && traces.photo.empty()) test.note = L"без фото";
    }
}

void CollectEmployee(const std::wstring& databaseFolder, const Employee& employee, TestReport& report) {
    const std::wstring folder = databaseFolder + L"\\" + employee.folder;
    std::map<std::wstring, Traces> traces;
    if (!ListTraces(folder, traces)) {
        report.unreadable.push_back(folder);
        return;
    }
    const Profile profile = ReadProfile(folder);
    ReportMoment moment = 0;
    // A test without a camera leaves no photo: the profile's last test stands for it.
    if (StampMoment(profile.lastTest, moment)) traces[profile.lastTest];
    for (const auto& [stamp, found] : traces) {
        if (!StampMoment(stamp, moment)) continue;
        // A data file alone may be another of the family's terminals' (they share the format).
        if (found.photo.empty() && !found.measure && stamp != profile.lastTest) continue;
        const ReportDay day = DayOf(moment);
        if (day < report.from || day > report.to) continue;
        ReportedTest test;
        test.moment = moment;
        test.stamp = stamp;
        test.name = profile.name.empty() ? employee.indexName : profile.name;
        test.employeeId = profile.id.empty() ? employee.indexId : profile.id;
        test.folder = employee.folder;
        test.photo = found.photo;
        Classify(folder, stamp, moment, found, profile, test);
        report.tests.push_back(std::move(test));
    }
}

}  // namespace

bool StampMoment(const std::wstring& stamp, ReportMoment& moment) {
    SYSTEMTIME time{};
    if (stamp.size() != kTestStampLength || !ParseTestStamp(stamp, time)) return false;
    const ReportMoment day = time.wYear * 10000ULL + time.wMonth * 100ULL + time.wDay;
    const ReportMoment clock = time.wHour * 10000ULL + time.wMinute * 100ULL + time.wSecond;
    moment = day * 1000000ULL + clock;
    return true;
}

bool ParseReportDay(const std::wstring& text, ReportDay& day) {
    unsigned d = 0, m = 0, y = 0;
    if (text.size() != 10 || text[2] != L'.' || text[5] != L'.' || !Digits(text, 0, 2, d) || !Digits(text, 3, 2, m) ||
        !Digits(text, 6, 4, y) || !ValidDate(y, m, d))
        return false;
    day = y * 10000 + m * 100 + d;
    return true;
}

std::wstring DateText(ReportMoment moment) {
    const ReportDay day = DayOf(moment);
    return fw::Format(L"%.2u.%.2u.%.4u", day % 100, day / 100 % 100, day / 10000);
}

std::wstring TimeText(ReportMoment moment) {
    const unsigned time = static_cast<unsigned>(moment % 1000000);
    return fw::Format(L"%.2u:%.2u:%.2u", time / 10000, time / 100 % 100, time % 100);
}

const wchar_t* VerdictText(TestVerdict verdict) {
    switch (verdict) {
        case TestVerdict::Admitted: return L"допущен";
        case TestVerdict::Refused: return L"не допущен (алкоголь)";
        case TestVerdict::Unknown: break;
    }
    return L"не определён";
}

unsigned TestReport::Count(TestVerdict verdict) const {
    return static_cast<unsigned>(
        std::count_if(tests.begin(), tests.end(), [verdict](const ReportedTest& t) { return t.verdict == verdict; }));
}

bool CollectTests(const std::wstring& databaseFolder, ReportDay from, ReportDay to, const std::wstring& workFolder,
                  TestReport& report, std::wstring& error) {
    report = TestReport{};
    report.databaseFolder = databaseFolder;
    report.from = from;
    report.to = to;
    const std::wstring copy = workFolder + L"\\" + kIndexFile;
    if (!::CopyFileW((databaseFolder + L"\\" + kIndexFile).c_str(), copy.c_str(), FALSE)) {
        error = L"The card index " + databaseFolder + L"\\" + kIndexFile + L" cannot be read.";
        return false;
    }
    std::vector<Employee> employees;
    {
        CardIndex index(workFolder);
        index.Load(kIndexFile);
        std::set<std::wstring> seen;
        for (bool more = index.FirstRecord(); more; more = index.NextRecord()) {
            const CardRecordView& record = index.Record();
            if (record.Kind() != 2) continue;
            if (!seen.insert(Lower(record.Text1())).second) continue;  // one folder, several cards
            employees.push_back({record.Text1(), record.Text2(),
                                 record.EmployeeId() ? std::to_wstring(record.EmployeeId()) : std::wstring()});
        }
        if (!index.HasData()) error = L"The card index " + databaseFolder + L"\\" + kIndexFile + L" is not readable.";
    }
    ::DeleteFileW(copy.c_str());
    if (!error.empty()) return false;
    report.employees = static_cast<unsigned>(employees.size());
    for (const auto& employee : employees) CollectEmployee(databaseFolder, employee, report);
    std::stable_sort(report.tests.begin(), report.tests.end(),
                     [](const ReportedTest& a, const ReportedTest& b) { return a.moment < b.moment; });
    return true;
}
