#pragma once
// Reading the terminal's work log and finding its temporary folder, for the tests that run
// the start routine in-process and those that run Ebrodex.exe.
#include "tests/support/TestHelpers.h"

#include <string>
#include <vector>

namespace terminal_log {

// CR LF, 91 "=", CR LF, CR LF: written each time the log is opened.
inline std::wstring Separator() { return L"\r\n" + std::wstring(91, L'=') + L"\r\n\r\n"; }

// One line of the log split at its ":\t": the time text (empty for a line without one, as
// the rest of a message that held line breaks) and the message.
struct Line {
    std::wstring time;
    std::wstring message;
};

// The complete lines (each ends with CR LF) of a log's text from `from` on.
inline std::vector<Line> LinesOf(const std::wstring& text, size_t from = 0) {
    std::vector<Line> lines;
    for (size_t at = from; at < text.size();) {
        const size_t end = text.find(L"\r\n", at);
        if (end == std::wstring::npos) break;
        const std::wstring line = text.substr(at, end - at);
        const size_t tab = line.find(L":\t");
        if (tab == std::wstring::npos) {
            lines.push_back({std::wstring(), line});
        } else {
            lines.push_back({line.substr(0, tab), line.substr(tab + 2)});
        }
        at = end + 2;
    }
    return lines;
}

// The messages of the lines after the log's last separator, without their time texts.
inline std::vector<std::wstring> Messages(const std::wstring& path) {
    const std::wstring text = testing_support::ReadUtf16File(path);
    const std::wstring separator = Separator();
    std::vector<std::wstring> messages;
    const size_t at = text.rfind(separator);
    if (at == std::wstring::npos) return messages;
    for (const Line& line : LinesOf(text, at + separator.size()))
        messages.push_back(line.time.empty() ? L"?" + line.message : line.message);
    return messages;
}

// The terminal's temporary folder: the user's temporary path + "\Korvath\Ebrodex".
inline std::wstring TempFolderPath() {
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp, length ? length - 1 : 0) + L"\\Korvath\\Ebrodex";
}

}  // namespace terminal_log
