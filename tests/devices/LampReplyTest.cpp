// The tester's reply grammar as a table of replies.
#include "devices/LampReply.h"

#include <gtest/gtest.h>

namespace {

struct ReplyCase {
    const wchar_t* reply;
    bool recognised;
    LampCode code;
};

class LampReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(LampReplyTest, GivesTheLampOfTheReply) {
    const ReplyCase& c = GetParam();
    LampCode code = LampRed;  // anything but the expected value
    if (c.code == LampRed) code = LampGreen;
    EXPECT_EQ(ParseLampReply(c.reply, code), c.recognised);
    EXPECT_EQ(code, c.code);
}

INSTANTIATE_TEST_SUITE_P(Replies, LampReplyTest,
                         testing::Values(ReplyCase{L"true", true, LampGreen}, ReplyCase{L"TRUE\r\n", true, LampGreen},
                                         ReplyCase{L"tRuEx", true, LampGreen}, ReplyCase{L"false", true, LampNone},
                                         ReplyCase{L"FALSE\r\n", true, LampNone}, ReplyCase{L"R1G0B0", true, LampRed},
                                         ReplyCase{L"R2G0B0", true, LampRed}, ReplyCase{L"R0G255B0", true, LampGreen},
                                         ReplyCase{L"R0G3B1", true, LampGreen}, ReplyCase{L"R0G0B0", true, LampNone},
                                         ReplyCase{L"R0G0B0\r\n", true, LampNone}, ReplyCase{L"R1G0B", true, LampRed},
                                         // rejected: both lamps, a missing or misplaced letter, no text, noise
                                         ReplyCase{L"R1G1B0", false, LampNone}, ReplyCase{L"R1G1B1", false, LampNone},
                                         ReplyCase{L"R-1G0B0", false, LampNone}, ReplyCase{L"RG0B0", false, LampNone},
                                         ReplyCase{L"R0GB0", false, LampNone}, ReplyCase{L"G1R0B0", false, LampNone},
                                         ReplyCase{L"R0G0", false, LampNone}, ReplyCase{L"r1g0b0", false, LampNone},
                                         ReplyCase{L"tru", false, LampNone}, ReplyCase{L"", false, LampNone},
                                         ReplyCase{L"\x01#noise?", false, LampNone}));

// A reply that came too late is read in front of the next one: the first triple counts.
TEST(LampReply, TwoRepliesInARowGiveTheFirst) {
    LampCode code = LampNone;
    EXPECT_TRUE(ParseLampReply(L"R1G0B0R0G1B0", code));
    EXPECT_EQ(code, LampRed);
}

}  // namespace
