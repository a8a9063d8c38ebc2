// The site page's judgement of each terminal, and what it reads from a status folder: the
// status files, today's alerts, and nothing a killed write left behind.
#include "admin/report/SitePage.h"

#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

SYSTEMTIME Utc(const wchar_t* text) {
    SYSTEMTIME time{};
    EXPECT_TRUE(ParseUtcTimeText(text, time)) << WideToUtf8(text);
    return time;
}

TerminalStatus Healthy(const wchar_t* computer, const wchar_t* seenUtc) {
    TerminalStatus status;
    status.computer = computer;
    status.lastSeen = L"25.12.2026 10:00:00";
    status.lastSeenUtc = seenUtc;
    status.readerPresent = status.testerPresent = true;
    status.camera = CameraState::Present;
    status.databasesAvailable = status.databasesConfigured = 1;
    return status;
}

}  // namespace

TEST(SitePage, ATerminalIsDownAfterThreeMinutesUnseenAndWarnedOfWhatIsMissing) {
    const SYSTEMTIME now = Utc(L"2026-12-25T07:10:00Z");
    struct Case {
        const char* name;
        void (*change)(TerminalStatus&);
        TerminalHealth health;
        std::vector<std::wstring> warnings;
    };
    const Case cases[] = {
        {"seen now", [](TerminalStatus&) {}, TerminalHealth::Up, {}},
        {"seen 180 s ago", [](TerminalStatus& s) { s.lastSeenUtc = L"2026-12-25T07:07:00Z"; }, TerminalHealth::Up, {}},
        {"seen 181 s ago",
         [](TerminalStatus& s) { s.lastSeenUtc = L"2026-12-25T07:06:59Z"; },
         TerminalHealth::Down,
         {}},
        {"unreadable time", [](TerminalStatus& s) { s.lastSeenUtc = L"yesterday"; }, TerminalHealth::Down, {}},
        {"ended", [](TerminalStatus& s) { s.mode = TerminalMode::Ended; }, TerminalHealth::Ended, {}},
        {"setup mode, devices unknown",
         [](TerminalStatus& s) {
             s.mode = TerminalMode::Setup;
             s.readerPresent = s.testerPresent = false;
         },
         TerminalHealth::Warning,
         {L"режим настройки"}},
        {"setup mode gone quiet",
         [](TerminalStatus& s) {
             s.mode = TerminalMode::Setup;
             s.lastSeenUtc = L"2026-12-25T06:00:00Z";
         },
         TerminalHealth::Down,
         {L"режим настройки"}},
        {"no reader",
         [](TerminalStatus& s) { s.readerPresent = false; },
         TerminalHealth::Warning,
         {L"нет считывателя карт"}},
        {"no tester, no picture",
         [](TerminalStatus& s) {
             s.testerPresent = false;
             s.camera = CameraState::NoPicture;
         },
         TerminalHealth::Warning,
         {L"нет алкотестера", L"камера без изображения"}},
        {"a database away, two queued",
         [](TerminalStatus& s) {
             s.databasesConfigured = 2;
             s.queued = 2;
         },
         TerminalHealth::Warning,
         {L"доступно баз данных: 1 из 2", L"результатов в очереди: 2"}},
        {"down beats a warning",
         [](TerminalStatus& s) {
             s.camera = CameraState::Absent;
             s.lastSeenUtc = L"2026-12-25T06:00:00Z";
         },
         TerminalHealth::Down,
         {L"нет камеры"}},
    };
    for (const Case& c : cases) {
        TerminalStatus status = Healthy(L"KPP-1", L"2026-12-25T07:10:00Z");
        c.change(status);
        const SiteTerminal judged = JudgeTerminal(status, now);
        EXPECT_EQ(judged.health, c.health) << c.name;
        EXPECT_EQ(judged.warnings, c.warnings) << c.name;
    }
}

TEST(SitePage, ReadsTheStatusFilesAndTodaysAlertsAndNothingAKilledWriteLeft) {
    const std::wstring folder = MakeTempFolder(L"site-page");
    ASSERT_TRUE(WriteStatusFile(folder + L"\\KPP-2.status", Healthy(L"KPP-2", L"2026-12-25T07:09:00Z")));
    ASSERT_TRUE(WriteStatusFile(folder + L"\\KPP-1.status", Healthy(L"KPP-1", L"2026-12-25T07:09:30Z")));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\KPP-3.status", "not a profile"));
    // A save killed in its middle leaves its temporary file beside the file it replaces.
    ASSERT_TRUE(WriteFileBytes(folder + L"\\KPP-1.status.1A2-3.~kvt", std::string("\xFF\xFE", 2)));
    ::CreateDirectoryW((folder + L"\\Alerts").c_str(), nullptr);
    const AlertRecord today{L"25122026070000", L"25.12.2026 07:00:00", L"KPP-1", L"Иванов <Иван>", L"42", L""};
    const AlertRecord later{L"25122026080500", L"25.12.2026 08:05:00", L"KPP-2", L"Петров", L"43", L"C:\\ф.png"};
    const AlertRecord yesterday{L"24122026235959", L"24.12.2026 23:59:59", L"KPP-1", L"Сидорова", L"44", L""};
    for (const AlertRecord* alert : {&today, &later, &yesterday})
        ASSERT_TRUE(WriteAlertFile(folder + L"\\Alerts\\" + AlertFileName(*alert), *alert));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\Alerts\\" + AlertFileName(today) + L".77-1.~kvt", "half"));

    SYSTEMTIME local{};
    local.wYear = 2026;
    local.wMonth = 12;
    local.wDay = 25;
    local.wHour = 10;
    SiteView view;
    ASSERT_TRUE(CollectSite(folder, local, Utc(L"2026-12-25T07:10:00Z"), view));
    ASSERT_EQ(view.terminals.size(), 2u);
    EXPECT_EQ(view.terminals[0].status.computer, L"KPP-1");
    EXPECT_EQ(view.terminals[1].status.computer, L"KPP-2");
    EXPECT_EQ(view.unreadable, std::vector<std::wstring>{L"KPP-3.status"});
    ASSERT_EQ(view.alertsToday.size(), 2u);
    EXPECT_EQ(view.alertsToday[0].employeeName, L"Петров") << "newest first";
    EXPECT_EQ(view.alertsToday[1].employeeName, L"Иванов <Иван>");

    const std::string page = SitePageHtml(view);
    EXPECT_NE(page.find("<meta http-equiv=\"refresh\" content=\"60\">"), std::string::npos);
    EXPECT_NE(page.find("25.12.2026 10:00:00"), std::string::npos) << "the page's own time";
    EXPECT_NE(page.find("&lt;\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD&gt;"), std::string::npos) << "text is escaped";
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("href=\"file:///C:/%D1%84.png\""), std::string::npos);

    EXPECT_FALSE(CollectSite(folder + L"\\missing", local, Utc(L"2026-12-25T07:10:00Z"), view));
    WipeFolder(folder);
}
