#pragma once
// Reading the terminal's work log and finding its temporary folder, for the tests that run
// the start routine in-process and those that run Ebrodex.exe.
#include "tests/support/TestHelpers.h"

#include <string>
#include <vector>

namespace terminal_log {

// CR LF, 91 "=", CR LF, CR LF: written each time the log is opened.
inline std::wstring Separator() { return L"\r\n" + std::wstring(91, L'=') + L"\r\n\r\n"; }

// The messages of the lines after the log's last separator, without their time texts.
inline std::vector<std::wstring> Messages(const std::wstring& path) {
    const std::wstring text = testing_support::ReadUtf16File(path);
    const std::wstring separator = Separator();
    std::vector<std::wstring> messages;
    size_t at = text.rfind(separator);
    if (at == std::wstring::npos) return messages;
    for (at += separator.size(); at < text.size();) {
        const size_t end = text.find(L"\r\n", at);
        if (end == std::wstring::npos) break;
        const std::wstring line = text.substr(at, end - at);
        const size_t tab = line.find(L":\t");
        messages.push_back(tab == std::wstring::npos ? L"?" + line : line.substr(tab + 2));
        at = end + 2;
    }
    return messages;
}

// The terminal's temporary folder: the user's temporary path + "\Korvath\Ebrodex".
inline std::wstring TempFolderPath() {
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp, length ? length - 1 : 0) + L"\\Korvath\\Ebrodex";
}

}  // namespace terminal_log
