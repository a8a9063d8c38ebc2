#include "kiosk/BlockCheck.h"

#include "database/TestStamp.h"
#include "framework/OleDate.h"

#include <cmath>

namespace {

constexpr double kHalfSecondInDays = 0.5 / 86400.0;
constexpr double kMinutesPerDay = 1440.0;

}  // namespace

BlockVerdict CheckRepeatTest(const std::wstring& lastTestDate, int blockMinutes, const SYSTEMTIME& now) {
    if (lastTestDate.empty()) return BlockVerdict::Allowed;
    SYSTEMTIME last{};
    // Not a date: nothing says the employee was tested, so the test goes ahead.
    if (!ParseTestStamp(lastTestDate, last)) return BlockVerdict::Allowed;
    const double elapsedDays = fw::OleDateFromSystemTime(now) - fw::OleDateFromSystemTime(last);
    if (elapsedDays < 0) return BlockVerdict::Blocked;
    if (blockMinutes <= 0) return BlockVerdict::Allowed;
    const double elapsedMinutes = std::trunc((elapsedDays + kHalfSecondInDays) * kMinutesPerDay);
    return elapsedMinutes > blockMinutes ? BlockVerdict::Allowed : BlockVerdict::Blocked;
}
