#include "admin/report/SitePage.h"

#include "database/TestStamp.h"
#include "framework/WideFormat.h"
#include "storage/FileOperations.h"
#include "storage/FolderListing.h"
#include "admin/report/ReportWriters.h"

#include <algorithm>

namespace {

constexpr unsigned kRefreshSeconds = 60;

long long Seconds(const SYSTEMTIME& time) {
    FILETIME file{};
    if (!::SystemTimeToFileTime(&time, &file)) return 0;
    ULARGE_INTEGER ticks{};
    ticks.LowPart = file.dwLowDateTime;
    ticks.HighPart = file.dwHighDateTime;
    return static_cast<long long>(ticks.QuadPart / 10000000ull);
}

bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

// "dd.mm.yyyy" of a local time text: the day the terminal's counts belong to.
bool IsToday(const std::wstring& localText, const SYSTEMTIME& today) {
    return localText.size() >= 10 && localText.substr(0, 10) == LocalTimeText(today).substr(0, 10);
}

const char* HealthClass(TerminalHealth health) {
    switch (health) {
        case TerminalHealth::Warning: return "warning";
        case TerminalHealth::Down: return "down";
        case TerminalHealth::Ended: return "ended";
        case TerminalHealth::Up: break;
    }
    return "up";
}

const wchar_t* HealthText(TerminalHealth health, TerminalMode mode) {
    switch (health) {
        case TerminalHealth::Down: return L"НЕТ СВЯЗИ";
        case TerminalHealth::Ended: return L"Остановлен";
        case TerminalHealth::Warning:
        case TerminalHealth::Up: break;
    }
    return mode == TerminalMode::Setup ? L"Настройка" : L"Работает";
}

const wchar_t* PresenceWord(bool present) { return present ? L"есть" : L"НЕТ"; }

const wchar_t* CameraWord(CameraState camera) {
    switch (camera) {
        case CameraState::Present: return L"есть";
        case CameraState::NoPicture: return L"НЕТ ИЗОБРАЖЕНИЯ";
        case CameraState::Absent: break;
    }
    return L"НЕТ";
}

std::string Cell(const char* name, const std::wstring& text) {
    return std::string("<td class=\"") + name + "\">" + Html(text) + "</td>";
}

std::wstring StampText(const std::wstring& stamp) {
    SYSTEMTIME time{};
    return ParseTestStamp(stamp, time) ? LocalTimeText(time) : stamp;
}

std::wstring Joined(const std::vector<std::wstring>& parts) {
    std::wstring text;
    for (const auto& part : parts) text += (text.empty() ? L"" : L"; ") + part;
    return text;
}

std::string TerminalRow(const SiteTerminal& terminal, const SYSTEMTIME& today) {
    const TerminalStatus& s = terminal.status;
    const bool countsToday = IsToday(s.lastSeen, today);
    const std::wstring lastTest =
        s.lastTestStamp.empty() ? L""
                                : StampText(s.lastTestStamp) + (s.lastTestRefused ? L" ПОЛОЖИТЕЛЬНЫЙ" : L" норма");
    const std::wstring lastError = s.lastError.empty() ? L"" : s.lastErrorTime + L" " + s.lastError;
    std::string row =
        std::string("<tr class=\"") + HealthClass(terminal.health) + "\" data-computer=\"" + Html(s.computer) + "\">";
    row += Cell("computer", s.computer);
    row += Cell("state", HealthText(terminal.health, s.mode));
    row += Cell("seen", s.lastSeen);
    // Setup mode does not look at the devices.
    const bool setup = s.mode == TerminalMode::Setup;
    row += Cell("reader", setup ? L"—" : PresenceWord(s.readerPresent));
    row += Cell("tester", setup ? L"—" : PresenceWord(s.testerPresent));
    row += Cell("camera", setup ? L"—" : CameraWord(s.camera));
    row += Cell("databases", fw::Format(L"%d из %d", s.databasesAvailable, s.databasesConfigured));
    row += Cell("queued", fw::Format(L"%d", s.queued));
    row += Cell("tests", fw::Format(L"%d", countsToday ? s.testsToday : 0));
    const int positives = countsToday ? s.positivesToday : 0;
    row += std::string("<td class=\"positives") + (positives > 0 ? " alarm" : "") + "\">" +
           fw::ToCodePage(fw::Format(L"%d", positives), CP_UTF8) + "</td>";
    row += Cell("lasttest", lastTest);
    row += Cell("warnings", Joined(terminal.warnings));
    row += Cell("lasterror", lastError);
    row += Cell("version", s.version);
    return row + "</tr>\n";
}

std::string AlertRow(const AlertRecord& alert) {
    const std::string photo =
        alert.photo.empty() ? std::string() : "<a href=\"" + FileUrl(alert.photo) + "\">" + Html(alert.photo) + "</a>";
    return "<tr class=\"alert\">" + Cell("time", alert.time) + Cell("terminal", alert.computer) +
           Cell("employee", alert.employeeName) + Cell("id", alert.employeeId) + "<td class=\"photo\">" + photo +
           "</td></tr>\n";
}

constexpr char kStyle[] =
    "body{font-family:Arial,'Liberation Sans',sans-serif;margin:16px;background:#f4f6f8;color:#222}"
    "h1{font-size:22px;margin:0 0 4px}h2{font-size:18px;margin:20px 0 6px}.made{color:#555;margin:0 0 12px}"
    "table{border-collapse:collapse;background:#fff;font-size:13px}"
    "th,td{border:1px solid #c8ced4;padding:4px 8px;text-align:left;vertical-align:top}"
    "th{background:#e3e8ed}tr.up td.state{background:#d4f2d4}"
    "tr.warning td{background:#fff4cc}tr.down td{background:#f8d0d0}tr.ended td{background:#e4e4e4;color:#555}"
    "td.alarm{background:#e31e24 !important;color:#fff;font-weight:bold}"
    "tr.alert td{background:#fde2e2}.none{color:#555}";

}  // namespace

SiteTerminal JudgeTerminal(const TerminalStatus& status, const SYSTEMTIME& nowUtc) {
    SiteTerminal terminal{status, TerminalHealth::Up, {}};
    SYSTEMTIME seen{};
    const bool known = ParseUtcTimeText(status.lastSeenUtc, seen);
    const bool quiet = !known || Seconds(nowUtc) - Seconds(seen) > kDownAfterSeconds;
    if (status.mode == TerminalMode::Ended) {
        terminal.health = TerminalHealth::Ended;
        return terminal;
    }
    if (status.mode == TerminalMode::Setup) {
        // Setup mode knows nothing of the devices; it is no test station meanwhile.
        terminal.health = quiet ? TerminalHealth::Down : TerminalHealth::Warning;
        terminal.warnings.emplace_back(L"режим настройки");
        return terminal;
    }
    if (!status.readerPresent) terminal.warnings.emplace_back(L"нет считывателя карт");
    if (!status.testerPresent) terminal.warnings.emplace_back(L"нет алкотестера");
    if (status.camera == CameraState::Absent) terminal.warnings.emplace_back(L"нет камеры");
    if (status.camera == CameraState::NoPicture) terminal.warnings.emplace_back(L"камера без изображения");
    if (status.databasesAvailable < status.databasesConfigured)
        terminal.warnings.push_back(
            fw::Format(L"доступно баз данных: %d из %d", status.databasesAvailable, status.databasesConfigured));
    if (status.queued > 0) terminal.warnings.push_back(fw::Format(L"результатов в очереди: %d", status.queued));
    if (quiet) {
        terminal.health = TerminalHealth::Down;
    } else if (!terminal.warnings.empty()) {
        terminal.health = TerminalHealth::Warning;
    }
    return terminal;
}

bool CollectSite(const std::wstring& statusFolder, const SYSTEMTIME& nowLocal, const SYSTEMTIME& nowUtc,
                 SiteView& view) {
    if (!PathExists(statusFolder)) return false;
    view.madeLocal = nowLocal;
    ForEachEntry(statusFolder + L"\\*" + kStatusExtension, [&](const WIN32_FIND_DATAW& entry) {
        if (IsFolderEntry(entry)) return true;
        TerminalStatus status;
        if (ReadStatusFile(statusFolder + L"\\" + entry.cFileName, status)) {
            view.terminals.push_back(JudgeTerminal(status, nowUtc));
        } else {
            view.unreadable.emplace_back(entry.cFileName);
        }
        return true;
    });
    std::sort(view.terminals.begin(), view.terminals.end(), [](const SiteTerminal& a, const SiteTerminal& b) {
        return ::_wcsicmp(a.status.computer.c_str(), b.status.computer.c_str()) < 0;
    });
    const std::wstring alerts = statusFolder + kAlertsFolder;
    ForEachEntry(alerts + L"\\*" + kAlertExtension, [&](const WIN32_FIND_DATAW& entry) {
        AlertRecord alert;
        SYSTEMTIME tested{};
        if (!IsFolderEntry(entry) && ReadAlertFile(alerts + L"\\" + entry.cFileName, alert) &&
            ParseTestStamp(alert.stamp, tested) && SameDay(tested, nowLocal))
            view.alertsToday.push_back(alert);
        return true;
    });
    std::sort(view.alertsToday.begin(), view.alertsToday.end(), [](const AlertRecord& a, const AlertRecord& b) {
        SYSTEMTIME ta{}, tb{};
        ParseTestStamp(a.stamp, ta);
        ParseTestStamp(b.stamp, tb);
        return Seconds(ta) > Seconds(tb);
    });
    return true;
}

std::string SitePageHtml(const SiteView& view) {
    const std::string made = Html(LocalTimeText(view.madeLocal));
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"refresh\" content=\"" +
        std::to_string(kRefreshSeconds) +
        "\">\n"
        "<title>" +
        Html(L"Терминалы площадки") + " " + made + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" +
        Html(L"Терминалы площадки") +
        "</h1>\n"
        "<p class=\"made\" id=\"made\">" +
        Html(L"Страница составлена: ") + made +
        Html(L" (обновляется каждую минуту; терминал без связи дольше 3 минут помечен «НЕТ СВЯЗИ»)") +
        "</p>\n<table id=\"terminals\">\n<tr>";
    for (const wchar_t* head : {L"Терминал", L"Состояние", L"Последняя связь", L"Считыватель", L"Алкотестер", L"Камера",
                                L"Базы данных", L"В очереди", L"Тестов сегодня", L"Положительных сегодня",
                                L"Последний тест", L"Предупреждения", L"Последняя ошибка", L"Версия"})
        page += "<th>" + Html(head) + "</th>";
    page += "</tr>\n";
    for (const auto& terminal : view.terminals) page += TerminalRow(terminal, view.madeLocal);
    page += "</table>\n";
    if (view.terminals.empty())
        page += "<p class=\"none\">" + Html(L"Ни один терминал не записал состояние.") + "</p>\n";
    for (const auto& name : view.unreadable)
        page += "<p class=\"unreadable\">" + Html(L"Файл состояния не читается: " + name) + "</p>\n";
    page += "<h2>" + Html(L"Положительные тесты сегодня") + "</h2>\n";
    if (view.alertsToday.empty()) {
        page += "<p class=\"none\" id=\"no-alerts\">" + Html(L"Нет.") + "</p>\n";
    } else {
        page += "<table id=\"alerts\">\n<tr>";
        for (const wchar_t* head : {L"Время", L"Терминал", L"Сотрудник", L"Табельный номер", L"Фото"})
            page += "<th>" + Html(head) + "</th>";
        page += "</tr>\n";
        for (const auto& alert : view.alertsToday) page += AlertRow(alert);
        page += "</table>\n";
    }
    return page + "</body>\n</html>\n";
}
