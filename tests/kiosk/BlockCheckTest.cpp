// The repeat-test guard as a table: last-test stamps around the period's edge, dates in
// the future, periods of 0 or less, and stamps that are no date. Stamps are whole
// seconds but the clock has milliseconds: the span is rounded to the nearest half
// second before it is cut to whole minutes, so 30:59.5 is still 30 minutes and
// 30:59.75 already 31.
#include "kiosk/BlockCheck.h"

#include <gtest/gtest.h>

namespace {

struct BlockCase {
    const char* name;
    const wchar_t* lastTest;
    int minutes;
    BlockVerdict verdict;
    int nowEarlierMs = 0;  // the clock this much before 12:00:00
};

// Now: 15 March 2027, 12:00:00, or earlier by less than a second.
SYSTEMTIME Now(int earlierMs) {
    SYSTEMTIME now{};
    now.wYear = 2027;
    now.wMonth = 3;
    now.wDay = 15;
    now.wHour = 12;
    if (earlierMs > 0) {
        now.wHour = 11;
        now.wMinute = 59;
        now.wSecond = 59;
        now.wMilliseconds = static_cast<WORD>(1000 - earlierMs);
    }
    return now;
}

class BlockCheck : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockCheck, DecidesAsTheGuardSays) {
    const BlockCase& c = GetParam();
    EXPECT_EQ(CheckRepeatTest(c.lastTest, c.minutes, Now(c.nowEarlierMs)), c.verdict)
        << c.lastTest << " / " << c.minutes;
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
    // 11:29:00 to 11:59:59.xxx: the half-second edge below the 31st minute.
    {"ThirtyMinutesFiftyNinePointFourNineNineAgo", L"15032027112900", 30, Blocked, 501},
    {"ThirtyMinutesFiftyNinePointFiveAgo", L"15032027112900", 30, Blocked, 500},
    {"ThirtyMinutesFiftyNinePointSevenFourNineAgo", L"15032027112900", 30, Blocked, 251},
    {"ThirtyMinutesFiftyNinePointSevenFiveAgo", L"15032027112900", 30, Allowed, 250},
    {"ThirtyMinutesFiftyNinePointNineAgo", L"15032027112900", 30, Allowed, 100},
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
