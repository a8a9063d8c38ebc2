#pragma once
// The test stamp: the local date and time of a test as "%d%m%Y%H%M%S" (14 digits). It
// names the test's files and is stored as the employee's "EbrodexDate".
#include "framework/Win32.h"

#include <string>

constexpr std::size_t kTestStampLength = 14;

std::wstring FormatTestStamp(const SYSTEMTIME& localTime);

// Day, month, year, hour, minute and second from the fixed positions of the first 14
// characters (each read as a decimal integer from its leading digits); false when those
// do not form a valid date and time.
bool ParseTestStamp(const std::wstring& text, SYSTEMTIME& localTime);

// Whole days from `from` to `to`: the span rounded to the nearest half second, then
// truncated toward zero.
long long WholeDaysBetween(const SYSTEMTIME& from, const SYSTEMTIME& to);

// The stamp's date and time in whole seconds, for comparing stamps as dates (as integers,
// so no floating-point excess precision can tip a comparison); -1 when it is no stamp.
long long StampSeconds(const std::wstring& stamp);

// The later of two stamps as dates; a text that is no stamp loses to one that is.
const std::wstring& LaterStamp(const std::wstring& a, const std::wstring& b);
