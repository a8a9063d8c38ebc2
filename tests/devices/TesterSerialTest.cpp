// The tester link end to end: the real port list, the real serial calls, and simulated
// testers on pseudo-terminals that the prefix shows as COM21, COM22 and COM23.
#include "tests/support/TesterSimControl.h"

#include "devices/CAlcoTester.h"
#include "devices/CSystemComPortList.h"
#include "devices/PortRegistry.h"
#include "devices/SerialIo.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const std::vector<std::string> kSimPorts = {"COM21", "COM22", "COM23"};

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class TesterSerialTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Connected()) << "tester simulator not reachable";
        for (const std::string& port : kSimPorts) {
            ASSERT_TRUE(sim.Set(port, "plug"));
            ASSERT_TRUE(sim.Set(port, "silent"));
            ASSERT_TRUE(sim.Set(port, "reset"));
        }
    }

    int Queries(const std::string& port) { return sim.Count(port, "queries"); }

    // Finds the tester on the port that alone answers, with no lamp lit.
    void FindOn(const std::string& port) {
        ASSERT_TRUE(sim.Set(port, "lamp none"));
        ASSERT_TRUE(tester.FindPort());
        ASSERT_EQ(tester.RememberedPort(), std::stoi(port.substr(3)));
    }

    TesterSimControl sim;
    CAlcoTester tester;
};

std::vector<int> ListedPortNumbers() {
    std::vector<int> numbers;
    for (const ComPortEntry& entry : CSystemComPortList().Entries()) {
        int number = 0;
        if (entry.keyReadable && PortNumberFromName(entry.portName, number)) numbers.push_back(number);
    }
    return numbers;
}

TEST_F(TesterSerialTest, PortsWithoutADeviceInterfaceAreListedFromSerialComm) {
    const std::vector<int> numbers = ListedPortNumbers();
    const std::vector<int> simulated = {21, 22, 23};
    const auto at = std::search(numbers.begin(), numbers.end(), simulated.begin(), simulated.end());
    EXPECT_NE(at, numbers.end()) << "COM21..COM23 not listed in order";
}

struct WireCase {
    const char* simReply;  // as given to the simulator (escapes allowed)
    bool recognised;
    LampCode code;
};

TEST_F(TesterSerialTest, RepliesOnTheWireGiveTheirLamps) {
    FindOn("COM21");
    const WireCase cases[] = {
        {"true", true, LampGreen},   {"TRUE\\r\\n", true, LampGreen},   {"false", true, LampNone},
        {"R1G0B0", true, LampRed},   {"R0G255B0", true, LampGreen},     {"R0G0B0", true, LampNone},
        {"R1G1B0", false, LampNone}, {"RG0B0", false, LampNone},        {"G1R0B0", false, LampNone},
        {"R0G0", false, LampNone},   {"\\x07~%noise", false, LampNone},
    };
    for (const WireCase& c : cases) {
        ASSERT_TRUE(sim.Set("COM21", std::string("reply ") + c.simReply));
        LampCode code = LampRed;
        if (c.code == LampRed) code = LampGreen;
        EXPECT_EQ(tester.GetLamp(code), c.recognised) << c.simReply;
        EXPECT_EQ(code, c.code) << c.simReply;
    }
    ASSERT_TRUE(sim.Set("COM21", "silent"));
    LampCode code = LampRed;
    EXPECT_FALSE(tester.GetLamp(code));
    EXPECT_EQ(code, LampNone);
}

TEST_F(TesterSerialTest, LampQueryTakesOneWriteThePauseAndOneRead) {
    FindOn("COM21");
    ASSERT_TRUE(sim.Set("COM21", "lamp green"));
    ASSERT_TRUE(sim.Set("COM21", "reset"));
    constexpr int kQueries = 10;
    const auto start = Clock::now();
    for (int i = 0; i < kQueries; ++i) {
        LampCode code = LampNone;
        ASSERT_TRUE(tester.GetLamp(code));
        EXPECT_EQ(code, LampGreen);
    }
    const double each = MsSince(start) / kQueries;
    std::printf("GETLAMP round trip: %.1f ms per query\n", each);
    EXPECT_EQ(Queries("COM21"), kQueries);
    EXPECT_GE(each, 100.0);
    EXPECT_LT(each, 400.0);
}

TEST_F(TesterSerialTest, NoTesterAnsweringFindsNothingAfterProbingEveryPort) {
    const auto start = Clock::now();
    EXPECT_FALSE(tester.FindPort());
    std::printf("walk over %zu listed ports, none answering: %.0f ms\n", ListedPortNumbers().size(), MsSince(start));
    EXPECT_FALSE(tester.IsOpen());
    for (const std::string& port : kSimPorts) EXPECT_EQ(Queries(port), 1) << port;
}

TEST_F(TesterSerialTest, OnlyTheSecondPortAnswersSoItIsKeptAndRemembered) {
    ASSERT_TRUE(sim.Set("COM22", "lamp red"));
    EXPECT_TRUE(tester.FindPort());
    EXPECT_TRUE(tester.IsOpen());
    EXPECT_EQ(tester.RememberedPort(), 22);
    EXPECT_EQ(Queries("COM21"), 1);
    EXPECT_EQ(Queries("COM22"), 1);
    EXPECT_EQ(Queries("COM23"), 0);

    LampCode code = LampNone;
    EXPECT_TRUE(tester.GetLamp(code));
    EXPECT_EQ(code, LampRed);
    EXPECT_EQ(Queries("COM21"), 1);  // the kept port is COM22's alone
    EXPECT_EQ(Queries("COM22"), 2);
}

TEST_F(TesterSerialTest, RememberedPortThatFellSilentTakesTheFirstTurnThenEveryPortHasItsOwn) {
    FindOn("COM22");
    tester.Close();
    ASSERT_TRUE(sim.Set("COM22", "silent"));
    ASSERT_TRUE(sim.Set("COM23", "lamp green"));
    for (const std::string& port : kSimPorts) ASSERT_TRUE(sim.Set(port, "reset"));

    EXPECT_TRUE(tester.FindPort());
    EXPECT_EQ(tester.RememberedPort(), 23);
    // COM21's turn went to the remembered COM22, which then had its own turn too.
    EXPECT_EQ(Queries("COM21"), 0);
    EXPECT_EQ(Queries("COM22"), 2);
    EXPECT_EQ(Queries("COM23"), 1);
}

TEST_F(TesterSerialTest, TesterGoneWhileOpenFailsTheQueryAndIsFoundAgainWhenBack) {
    FindOn("COM21");
    ASSERT_TRUE(sim.Set("COM21", "lamp green"));
    ASSERT_TRUE(sim.Set("COM21", "unplug"));
    LampCode code = LampRed;
    EXPECT_FALSE(tester.GetLamp(code));
    EXPECT_TRUE(tester.Close());
    EXPECT_FALSE(tester.FindPort());

    ASSERT_TRUE(sim.Set("COM21", "plug"));
    EXPECT_TRUE(tester.FindPort());
    EXPECT_EQ(tester.RememberedPort(), 21);
    EXPECT_TRUE(tester.GetLamp(code));
    EXPECT_EQ(code, LampGreen);
}

TEST_F(TesterSerialTest, LateReplyIsReadInFrontOfTheNextOne) {
    FindOn("COM21");
    ASSERT_TRUE(sim.Set("COM21", "late 600 R1G0B0"));
    ASSERT_TRUE(sim.Set("COM21", "reset"));
    LampCode code = LampGreen;
    EXPECT_FALSE(tester.GetLamp(code));  // nothing within the reply pause
    ASSERT_TRUE(testing_support::WaitUntil([&] { return sim.Count("COM21", "replies") == 1; }, 10000));

    ASSERT_TRUE(sim.Set("COM21", "lamp green"));
    EXPECT_TRUE(tester.GetLamp(code));
    EXPECT_EQ(code, LampRed);  // the late red reply, with the green one behind it
}

TEST(SerialIo, WritesAndReadsTextOnAnOpenPort) {
    TesterSimControl sim;
    ASSERT_TRUE(sim.Connected());
    ASSERT_TRUE(sim.Set("COM23", "plug"));
    ASSERT_TRUE(sim.Set("COM23", "reply R0G1B0"));
    const fw::UniqueFile port = OpenTesterPort(23);
    ASSERT_TRUE(port);
    EXPECT_EQ(ReadText(port.get()), L"");  // nothing queued: no read is started
    EXPECT_TRUE(WriteText(port.get(), L"GETLAMP"));
    std::wstring reply;
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] {
            reply += ReadText(port.get());
            return reply.size() >= 6;
        },
        5000));
    EXPECT_EQ(reply, L"R0G1B0");
    ASSERT_TRUE(sim.Set("COM23", "silent"));
}

TEST(SerialIo, MissingPortDoesNotOpen) { EXPECT_FALSE(OpenTesterPort(199)); }

}  // namespace
