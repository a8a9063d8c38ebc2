#include "database/TestStamp.h"

#include "framework/LeadingInteger.h"
#include "framework/OleDate.h"

#include <cmath>
#include <ctime>
#include <cwchar>

namespace {

constexpr wchar_t kStampFormat[] = L"%d%m%Y%H%M%S";

constexpr double kTicksPerSecond = 10000000.0;
constexpr double kSecondsPerDay = 86400.0;

int Part(const std::wstring& text, std::size_t first, std::size_t count) {
    return fw::LeadingInteger(text.substr(first, count));
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

double Ticks(const FILETIME& time) {
    return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

std::wstring FormatTestStamp(const SYSTEMTIME& localTime) {
    std::tm parts{};
    parts.tm_mday = localTime.wDay;
    parts.tm_mon = localTime.wMonth - 1;
    parts.tm_year = localTime.wYear - 1900;
    parts.tm_hour = localTime.wHour;
    parts.tm_min = localTime.wMinute;
    parts.tm_sec = localTime.wSecond;
    wchar_t text[32] = {};
    const std::size_t length = std::wcsftime(text, std::size(text), kStampFormat, &parts);
    return std::wstring(text, length);
}

bool ParseTestStamp(const std::wstring& text, SYSTEMTIME& localTime) {
    if (text.size() < kTestStampLength) return false;
    const int day = Part(text, 0, 2), month = Part(text, 2, 2), year = Part(text, 4, 4);
    const int hour = Part(text, 8, 2), minute = Part(text, 10, 2), second = Part(text, 12, 2);
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return false;
    }
    SYSTEMTIME parsed{};
    parsed.wYear = static_cast<WORD>(year);
    parsed.wMonth = static_cast<WORD>(month);
    parsed.wDay = static_cast<WORD>(day);
    parsed.wHour = static_cast<WORD>(hour);
    parsed.wMinute = static_cast<WORD>(minute);
    parsed.wSecond = static_cast<WORD>(second);
    localTime = parsed;
    return true;
}

long long WholeDaysBetween(const SYSTEMTIME& from, const SYSTEMTIME& to) {
    FILETIME a{};
    FILETIME b{};
    if (!::SystemTimeToFileTime(&from, &a) || !::SystemTimeToFileTime(&to, &b)) return 0;
    const double seconds = (Ticks(b) - Ticks(a)) / kTicksPerSecond;
    const double halfSeconds = std::round(seconds * 2.0) / 2.0;
    return static_cast<long long>(std::trunc(halfSeconds / kSecondsPerDay));
}

long long StampSeconds(const std::wstring& stamp) {
    SYSTEMTIME time{};
    return ParseTestStamp(stamp, time) ? std::llround(fw::OleDateFromSystemTime(time) * 86400.0) : -1;
}

const std::wstring& LaterStamp(const std::wstring& a, const std::wstring& b) {
    return StampSeconds(b) > StampSeconds(a) ? b : a;
}
