#include "app/RunMode.h"

#include "framework/WideFormat.h"
#include "framework/Win32.h"

#include <cwchar>
#include <cwctype>

bool HasSwitch(const std::wstring& arguments, const wchar_t* name) {
    return arguments.find(name) != std::wstring::npos;
}

std::wstring SwitchValue(const std::wstring& arguments, const wchar_t* name) {
    const size_t at = arguments.find(name);
    if (at == std::wstring::npos) return {};
    size_t start = at + std::wcslen(name);
    while (start < arguments.size() && (arguments[start] == L' ' || arguments[start] == L'\t')) ++start;
    size_t end = start;
    while (end < arguments.size() && arguments[end] != L' ' && arguments[end] != L'\t') ++end;
    return arguments.substr(start, end - start);
}

RunMode ChooseRunMode(const std::wstring& arguments, bool settingsFileExists) {
    const bool installGuard = HasSwitch(arguments, L"/install") && settingsFileExists;
    return HasSwitch(arguments, L"/setup") && !installGuard ? RunMode::Setup : RunMode::Runtime;
}

std::wstring ArgumentsOf(const std::wstring& commandLine) {
    size_t i = 0;
    // The program path ends at its closing quote, or at the first blank when unquoted.
    if (i < commandLine.size() && commandLine[i] == L'"') {
        const size_t close = commandLine.find(L'"', 1);
        i = close == std::wstring::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && commandLine[i] != L' ' && commandLine[i] != L'\t') ++i;
    }
    while (i < commandLine.size() && (commandLine[i] == L' ' || commandLine[i] == L'\t')) ++i;
    return commandLine.substr(i);
}

std::wstring BuildInstanceName() {
    std::wstring name = L"EBRODEX-890A21A3-38C9-482C-AF1B-732B773E2E7F";
    wchar_t user[64] = {};
    DWORD userLength = 64;
    if (::GetUserNameW(user, &userLength)) {
        wchar_t domain[64] = {};
        const DWORD needed = ::ExpandEnvironmentStringsW(L"%USERDOMAIN%", domain, 64);
        if (needed == 0 || needed > 64) domain[0] = L'\0';
        name += fw::Format(L"-%s-%s", domain, user);
    }
    return name;
}
