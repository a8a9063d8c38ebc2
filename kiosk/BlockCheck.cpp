#include "kiosk/BlockCheck.h"

#include "database/TestStamp.h"
#include "framework/OleDate.h"

#include <cmath>

namespace {

constexpr long long kHalfSecondMs = 500;
constexpr long long kMinuteMs = 60000;

// To the nearest half second (exactly between two rounds up), then cut to whole minutes.
long long WholeMinutes(long long elapsedMs) {
    const long long halfSeconds = (elapsedMs + kHalfSecondMs / 2) / kHalfSecondMs;
    return halfSeconds * kHalfSecondMs / kMinuteMs;
}

// Whole milliseconds: compared and subtracted as integers, so no floating-point
// excess precision can move a date across an edge.
long long Milliseconds(const SYSTEMTIME& time) { return std::llround(fw::OleDateFromSystemTime(time) * fw::kMsPerDay); }

}  // namespace

BlockVerdict CheckRepeatTest(const std::wstring& lastTestDate, int blockMinutes, const SYSTEMTIME& now) {
    if (lastTestDate.empty()) return BlockVerdict::Allowed;
    SYSTEMTIME last{};
    // Not a date: nothing says the employee was tested, so the test goes ahead.
    if (!ParseTestStamp(lastTestDate, last)) return BlockVerdict::Allowed;
    const long long elapsedMs = Milliseconds(now) - Milliseconds(last);
    if (elapsedMs < 0) return BlockVerdict::Blocked;
    if (blockMinutes <= 0) return BlockVerdict::Allowed;
    return WholeMinutes(elapsedMs) > blockMinutes ? BlockVerdict::Allowed : BlockVerdict::Blocked;
}
