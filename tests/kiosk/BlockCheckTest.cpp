// The repeat-test guard as a table: last-test stamps around the period's edge, dates in
// the future, periods of 0 or less, and stamps that are no date.
#include "kiosk/BlockCheck.h"

#include <gtest/gtest.h>

namespace {

struct BlockCase {
    const char* name;
    const wchar_t* lastTest;
    int minutes;
    BlockVerdict verdict;
};

// Now: 15 March 2027, 12:00:00.
SYSTEMTIME Now() {
    SYSTEMTIME now{};
    now.wYear = 2027;
    now.wMonth = 3;
    now.wDay = 15;
    now.wHour = 12;
    return now;
}

class BlockCheck : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockCheck, DecidesAsTheGuardSays) {
    const BlockCase& c = GetParam();
    EXPECT_EQ(CheckRepeatTest(c.lastTest, c.minutes, Now()), c.verdict) << c.lastTest << " / " << c.minutes;
}

constexpr BlockVerdict Allowed = BlockVerdict::Allowed;
constexpr BlockVerdict Blocked = BlockVerdict::Blocked;

const BlockCase kCases[] = {
    {"NeverTested", L"", 30, Allowed},
    {"TwentyNineMinutesAgo", L"15032027113100", 30, Blocked},
    {"ThirtyMinutesAgo", L"15032027113000", 30, Blocked},
    {"ThirtyMinutesFortySecondsAgo", L"15032027112920", 30, Blocked},
    {"ThirtyOneMinutesAgo", L"15032027112900", 30, Allowed},
    {"ThirtyMinutesFiftyNineSecondsAgo", L"15032027112901", 30, Blocked},
    {"JustTested", L"15032027120000", 30, Blocked},
    {"JustTestedWithoutABlock", L"15032027120000", 0, Allowed},
    {"NegativePeriodAllows", L"15032027115900", -5, Allowed},
    {"FutureDateBlocksWithPeriodZero", L"15032027120001", 0, Blocked},
    {"FutureDayBlocks", L"16032027080000", 30, Blocked},
    {"YesterdayAllowed", L"14032027120000", 30, Allowed},
    {"OverMidnight", L"14032027235000", 1440, Blocked},
    {"CustomPeriodPassed", L"15032027095900", 120, Allowed},
    {"MonthThirteenIsNoDate", L"15132027115900", 30, Allowed},
    {"February30IsNoDate", L"30022027115900", 30, Allowed},
    {"LettersAreNoDate", L"xx032027115900", 30, Allowed},
    {"TooShortIsNoDate", L"1503202711", 30, Allowed},
};

INSTANTIATE_TEST_SUITE_P(Cases, BlockCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

}  // namespace
