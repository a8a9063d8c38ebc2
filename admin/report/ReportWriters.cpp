#include "admin/report/ReportWriters.h"

#include "framework/WideFormat.h"
#include "framework/Win32.h"

namespace {

std::string Utf8(const std::wstring& text) { return fw::ToCodePage(text, CP_UTF8); }

std::string HtmlText(const std::string& utf8) {
    std::string out;
    for (const char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::wstring RangeText(const TestReport& report) {
    const auto moment = [](ReportDay day) { return static_cast<ReportMoment>(day) * 1000000; };
    return DateText(moment(report.from)) + L" – " + DateText(moment(report.to));
}

const char* VerdictClass(TestVerdict verdict) {
    switch (verdict) {
        case TestVerdict::Admitted: return "ok";
        case TestVerdict::Refused: return "bad";
        case TestVerdict::Unknown: break;
    }
    return "unknown";
}

}  // namespace

std::string Html(const std::wstring& text) { return HtmlText(Utf8(text)); }

std::string CsvField(const std::wstring& text) {
    std::wstring value = text;
    if (!value.empty() && (value[0] == L'=' || value[0] == L'+' || value[0] == L'-' || value[0] == L'@'))
        value.insert(value.begin(), L'\'');
    if (value.find_first_of(L";\"\r\n") == std::wstring::npos) return Utf8(value);
    std::wstring quoted = L"\"";
    for (const wchar_t c : value) {
        if (c == L'"') quoted += L'"';
        quoted += c;
    }
    return Utf8(quoted + L"\"");
}

std::string FileUrl(const std::wstring& path) {
    std::wstring address = path;
    for (auto& c : address) {
        if (c == L'\\') c = L'/';
    }
    // "\\server\share\..." is "file://server/share/...", "C:\..." is "file:///C:/...".
    std::string out = address.rfind(L"//", 0) == 0 ? "file:" : "file:///";
    static const char hex[] = "0123456789ABCDEF";
    for (const unsigned char c : Utf8(address)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string CsvReport(const TestReport& report) {
    std::string out = "\xEF\xBB\xBF";
    const auto row = [&out](const std::vector<std::wstring>& fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i) out += ';';
            out += CsvField(fields[i]);
        }
        out += "\r\n";
    };
    row({L"Дата", L"Время", L"Сотрудник", L"Табельный номер", L"Папка", L"Результат", L"Фото", L"Примечание"});
    for (const auto& t : report.tests) {
        row({DateText(t.moment), TimeText(t.moment), t.name, t.employeeId, t.folder, VerdictText(t.verdict), t.photo,
             t.note});
    }
    return out;
}

std::string HtmlReport(const TestReport& report) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
        Html(L"Ebrodex: тесты " + RangeText(report)) +
        "</title>\n<style>\n"
        "body{font-family:sans-serif;margin:1em}table{border-collapse:collapse}"
        "td,th{border:1px solid #999;padding:4px 8px;text-align:left;vertical-align:middle}"
        "th{background:#e4e8f0}.ok{color:#0a6b1f}.bad{color:#b00000;font-weight:bold}.unknown{color:#8a5a00}"
        "img{width:96px;height:96px;object-fit:cover}\n</style>\n</head>\n<body>\n<h1>" +
        Html(L"Тесты на алкоголь " + RangeText(report)) + "</h1>\n<p>" +
        Html(fw::Format(L"База данных: %s. Сотрудников в картотеке: %u. Тестов: %u, допущено: %u, не допущено: %u, "
                        L"не определено: %u.",
                        report.databaseFolder.c_str(), report.employees, static_cast<unsigned>(report.tests.size()),
                        report.Count(TestVerdict::Admitted), report.Count(TestVerdict::Refused),
                        report.Count(TestVerdict::Unknown))) +
        "</p>\n<table>\n<tr>";
    for (const wchar_t* head :
         {L"Дата", L"Время", L"Сотрудник", L"Табельный номер", L"Папка", L"Результат", L"Фото", L"Примечание"})
        out += "<th>" + Html(head) + "</th>";
    out += "</tr>\n";
    for (const auto& t : report.tests) {
        out += "<tr><td>" + Html(DateText(t.moment)) + "</td><td>" + Html(TimeText(t.moment)) + "</td><td>" +
               Html(t.name) + "</td><td>" + Html(t.employeeId) + "</td><td>" + Html(t.folder) + "</td><td class=\"" +
               VerdictClass(t.verdict) + "\">" + Html(VerdictText(t.verdict)) + "</td><td>";
        if (!t.photo.empty()) out += "<img src=\"" + HtmlText(FileUrl(t.photo)) + "\" alt=\"\">";
        out += "</td><td>" + Html(t.note) + "</td></tr>\n";
    }
    out += "</table>\n";
    if (!report.unreadable.empty()) {
        out += "<p>" + Html(L"Папки, которые не удалось прочитать:") + "</p>\n<ul>\n";
        for (const auto& folder : report.unreadable) out += "<li>" + Html(folder) + "</li>\n";
        out += "</ul>\n";
    }
    return out + "</body>\n</html>\n";
}
