#include "framework/OleDate.h"

#include <cmath>

namespace fw {
namespace {

// Day number of a civil date counted from 1 March of year 0 (proleptic Gregorian).
long long DaysFromCivil(int year, unsigned month, unsigned day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra);
}

void CivilFromDays(long long days, int& year, unsigned& month, unsigned& day) {
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yearOfEra + era * 400) + (month <= 2);
}

const long long kOleEpoch = DaysFromCivil(1899, 12, 30);

}  // namespace

double OleDateFromSystemTime(const SYSTEMTIME& time) {
    const long long days = DaysFromCivil(time.wYear, time.wMonth, time.wDay) - kOleEpoch;
    const double ms = ((time.wHour * 60.0 + time.wMinute) * 60.0 + time.wSecond) * 1000.0 + time.wMilliseconds;
    return static_cast<double>(days) + ms / kMsPerDay;
}

bool SystemTimeFromOleDate(double date, SYSTEMTIME& time) {
    if (!std::isfinite(date)) return false;
    const double totalMs = std::floor(date * kMsPerDay + 0.5);
    long long days = static_cast<long long>(std::floor(totalMs / kMsPerDay));
    long long ms = static_cast<long long>(totalMs - static_cast<double>(days) * kMsPerDay);
    int year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(days + kOleEpoch, year, month, day);
    if (year < 1601 || year > 30827) return false;
    time = SYSTEMTIME{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 6) % 7);  // 30 Dec 1899 was a Saturday
    time.wMilliseconds = static_cast<WORD>(ms % 1000);
    ms /= 1000;
    time.wSecond = static_cast<WORD>(ms % 60);
    ms /= 60;
    time.wMinute = static_cast<WORD>(ms % 60);
    time.wHour = static_cast<WORD>(ms / 60);
    return true;
}

double LocalNowOleDate() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return OleDateFromSystemTime(now);
}

}  // namespace fw
