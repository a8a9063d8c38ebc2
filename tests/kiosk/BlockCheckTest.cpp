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

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockCheck,
    ::testing::Values(BlockCase{"NeverTested", L"", 30, BlockVerdict::Allowed},
                      BlockCase{"TwentyNineMinutesAgo", L"15032027113100", 30, BlockVerdict::Blocked},
                      BlockCase{"ThirtyMinutesAgo", L"15032027113000", 30, BlockVerdict::Blocked},
                      BlockCase{"ThirtyMinutesFortySecondsAgo", L"15032027112920", 30, BlockVerdict::Blocked},
                      BlockCase{"ThirtyOneMinutesAgo", L"15032027112900", 30, BlockVerdict::Allowed},
                      BlockCase{"ThirtyMinutesFiftyNineSecondsAgo", L"15032027112901", 30, BlockVerdict::Blocked},
                      BlockCase{"JustTested", L"15032027120000", 30, BlockVerdict::Blocked},
                      BlockCase{"JustTestedWithoutABlock", L"15032027120000", 0, BlockVerdict::Allowed},
                      BlockCase{"NegativePeriodAllows", L"15032027115900", -5, BlockVerdict::Allowed},
                      BlockCase{"FutureDateBlocksWithPeriodZero", L"15032027120001", 0, BlockVerdict::Blocked},
                      BlockCase{"FutureDayBlocks", L"16032027080000", 30, BlockVerdict::Blocked},
                      BlockCase{"YesterdayAllowed", L"14032027120000", 30, BlockVerdict::Allowed},
                      BlockCase{"OverMidnight", L"14032027235000", 1440, BlockVerdict::Blocked},
                      BlockCase{"CustomPeriodPassed", L"15032027095900", 120, BlockVerdict::Allowed},
                      BlockCase{"MonthThirteenIsNoDate", L"15132027115900", 30, BlockVerdict::Allowed},
                      BlockCase{"February30IsNoDate", L"30022027115900", 30, BlockVerdict::Allowed},
                      BlockCase{"LettersAreNoDate", L"xx032027115900", 30, BlockVerdict::Allowed},
                      BlockCase{"TooShortIsNoDate", L"1503202711", 30, BlockVerdict::Allowed}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

}  // namespace
