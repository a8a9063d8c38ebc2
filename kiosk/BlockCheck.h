#pragma once
// The repeat-test guard: whether an employee whose last test is stamped lastTestDate
// ("EbrodexDate", "%d%m%Y%H%M%S") may be tested now under a block of blockMinutes.
#include "framework/Win32.h"

#include <string>

enum class BlockVerdict { Allowed, Blocked };

// An empty or unreadable date allows the test; a date after now blocks it whatever the
// period; a period of 0 or less allows it; otherwise the test is allowed only when more
// whole minutes than the period have passed (the span rounded to the nearest half
// second, then truncated to whole minutes).
BlockVerdict CheckRepeatTest(const std::wstring& lastTestDate, int blockMinutes, const SYSTEMTIME& now);
