#pragma once
// Dates and times as OLE dates (days since 30 December 1899, the time as the day's
// fraction), the form the terminal keeps a test's time in, to the millisecond.
#include "framework/Win32.h"

namespace fw {

double OleDateFromSystemTime(const SYSTEMTIME& time);
// False for a date before 1601 or past 30827, which SYSTEMTIME cannot hold.
bool SystemTimeFromOleDate(double date, SYSTEMTIME& time);
// The local date and time now.
double LocalNowOleDate();

constexpr double kMsPerDay = 86400000.0;

}  // namespace fw
