// EbrodexReport <database folder> <from dd.mm.yyyy> <to dd.mm.yyyy> <report file>: lists the
// alcohol tests of the date range that the database's employee folders hold, with the
// verdict the files tell, as "<report file>.csv" and "<report file>.html". It only reads
// the database. Exit code 0: written; 3: written, some tests could not be classified;
// 1: the database or the report files could not be read or written; 2: wrong arguments.
//
// EbrodexReport /site <status folder> <page.html>: the site page of the terminals that
// write their status there, with today's alerts. Exit code 0: written; 1: the folder could
// not be read or the page not written; 2: wrong arguments.
#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "storage/FileWriting.h"
#include "admin/report/ReportWriters.h"
#include "admin/report/SitePage.h"
#include "admin/report/TestReport.h"

#include <cstdio>

namespace {

void Print(FILE* stream, const std::wstring& line) {
    const std::string text = fw::ToCodePage(line + L"\n", CP_UTF8);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// A folder of this run's own under the temp folder, for the card index copy.
std::wstring MakeWorkFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return {};
    std::wstring folder = fw::Format(L"%sEbrodexReport-%lu-%lu", temp, ::GetCurrentProcessId(), ::GetTickCount());
    return ::CreateDirectoryW(folder.c_str(), nullptr) ? folder : std::wstring();
}

bool WriteReportFile(const std::wstring& path, const std::string& bytes) {
    if (WriteNewFile(path, bytes.data(), bytes.size())) return true;
    Print(stderr, L"Cannot write " + path);
    return false;
}

std::wstring WithoutTrailingSlash(std::wstring folder) {
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder;
}

// Written beside and then put in place, so a browser that reloads the page meanwhile
// reads the old page or the new one, never half of one.
bool ReplaceReportFile(const std::wstring& path, const std::string& bytes) {
    const std::wstring temp = path + L".new";
    if (WriteNewFile(temp, bytes.data(), bytes.size()) &&
        ::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    ::DeleteFileW(temp.c_str());
    Print(stderr, L"Cannot write " + path);
    return false;
}

int SitePage(const std::wstring& folder, const std::wstring& page) {
    SYSTEMTIME local{}, utc{};
    ReadClock(utc, local);
    SiteView view;
    if (!CollectSite(WithoutTrailingSlash(folder), local, utc, view)) {
        Print(stderr, L"Cannot read the status folder " + folder);
        return 1;
    }
    if (!ReplaceReportFile(page, SitePageHtml(view))) return 1;
    Print(stdout, fw::Format(L"%u terminals, %u alerts today.", static_cast<unsigned>(view.terminals.size()),
                             static_cast<unsigned>(view.alertsToday.size())));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && ::_wcsicmp(argv[1], L"/site") == 0) {
        if (argc == 4) return SitePage(argv[2], argv[3]);
        Print(stderr, L"Usage: EbrodexReport /site <status folder> <page.html>");
        return 2;
    }
    ReportDay from = 0, to = 0;
    if (argc != 5 || !ParseReportDay(argv[2], from) || !ParseReportDay(argv[3], to) || from > to) {
        Print(stderr, L"Usage: EbrodexReport <database folder> <from dd.mm.yyyy> <to dd.mm.yyyy> <report file>");
        return 2;
    }
    const std::wstring folder = WithoutTrailingSlash(argv[1]);
    const std::wstring work = MakeWorkFolder();
    if (work.empty()) {
        Print(stderr, L"Cannot create a temporary folder.");
        return 1;
    }
    TestReport report;
    std::wstring error;
    const bool collected = CollectTests(folder, from, to, work, report, error);
    ::RemoveDirectoryW(work.c_str());
    if (!collected) {
        Print(stderr, error);
        return 1;
    }
    const std::wstring base = argv[4];
    if (!WriteReportFile(base + L".csv", CsvReport(report)) || !WriteReportFile(base + L".html", HtmlReport(report)))
        return 1;
    for (const auto& unreadable : report.unreadable) Print(stderr, L"Folder not readable: " + unreadable);
    for (const auto& test : report.tests) {
        if (test.verdict == TestVerdict::Unknown)
            Print(stderr, L"Not classified: " + test.folder + L" " + test.stamp + L": " + test.note);
    }
    Print(stdout, fw::Format(L"%u tests: %u admitted, %u refused, %u not classified.",
                             static_cast<unsigned>(report.tests.size()), report.Count(TestVerdict::Admitted),
                             report.Count(TestVerdict::Refused), report.Count(TestVerdict::Unknown)));
    const bool complete = report.Count(TestVerdict::Unknown) == 0 && report.unreadable.empty();
    return complete ? 0 : 3;
}
