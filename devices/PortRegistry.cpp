#include "devices/PortRegistry.h"

#include <algorithm>
#include <climits>
#include <cwchar>

namespace {

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

int LeadingDigits(const std::wstring& text) {
    long long value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') break;
        value = std::min<long long>(value * 10 + (c - L'0'), INT_MAX);
    }
    return static_cast<int>(value);
}

}  // namespace

bool QueryStringValue(HKEY key, const wchar_t* valueName, std::wstring& text) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return false;
    if (!IsStringType(type)) return false;

    // The stored value need not end in a NUL: leave room for one.
    std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    const std::size_t room = buffer.size() * sizeof(wchar_t);
    DWORD size = static_cast<DWORD>(room);
    const LSTATUS status =
        ::RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (status != ERROR_SUCCESS || !IsStringType(type)) return false;
    buffer.resize(std::wcslen(buffer.c_str()));
    text = std::move(buffer);
    return true;
}

bool PortNumberFromName(const std::wstring& portName, int& number) {
    if (portName.size() < 3 || _wcsnicmp(portName.c_str(), L"COM", 3) != 0) return false;
    std::wstring tail = portName.substr(3);
    std::erase(tail, L':');
    if (tail.empty()) return false;
    number = LeadingDigits(tail);
    return true;
}

bool GetPortNumber(HKEY deviceKey, int& number) {
    std::wstring portName;
    return QueryStringValue(deviceKey, L"PortName", portName) && PortNumberFromName(portName, number);
}
