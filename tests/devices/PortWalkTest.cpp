// The discovery walk's order and its remembered-port rule, on a port list of the test's own.
#include "devices/CAlcoTester.h"

#include "framework/WideFormat.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// A port that "exists" opens as a temporary file taken without sharing, so whether the
// walk still holds it shows in whether anybody else can take it.
class FakePorts final : public IComPortList {
public:
    std::vector<ComPortEntry> entries;
    std::set<int> existing;
    mutable std::vector<int> opened;
    mutable int lastOpened = 0;

    std::vector<ComPortEntry> Entries() const override { return entries; }
    fw::UniqueFile Open(int portNumber) const override {
        opened.push_back(portNumber);
        lastOpened = portNumber;
        if (!existing.contains(portNumber)) return {};
        return TakeExclusively(portNumber);
    }

    bool IsHeld(int portNumber) const { return !TakeExclusively(portNumber); }
    std::vector<int> Held() const {
        std::vector<int> held;
        for (const int number : existing)
            if (IsHeld(number)) held.push_back(number);
        return held;
    }

private:
    static fw::UniqueFile TakeExclusively(int portNumber) {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        const std::wstring path = fw::Format(L"%sebx-port-walk-%lu-%d", temp, ::GetCurrentProcessId(), portNumber);
        return fw::UniqueFile(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    }
};

class PortWalkTest : public testing::Test {
protected:
    // The tester answers on this port only (0: nowhere).
    int answeringPort = 0;
    FakePorts ports;
    CAlcoTester tester{ports};

    bool Walk() {
        return tester.FindPort([this] { return ports.lastOpened == answeringPort; });
    }
};

ComPortEntry Readable(const wchar_t* portName) { return {true, portName}; }
ComPortEntry Unreadable() { return {false, L"COM9"}; }

TEST_F(PortWalkTest, NoPortsFindNothingAndLeaveNothingOpen) {
    EXPECT_FALSE(Walk());
    EXPECT_FALSE(tester.IsOpen());
    EXPECT_TRUE(ports.opened.empty());
}

TEST_F(PortWalkTest, TriesEachComPortInListOrderAndSkipsTheRest) {
    ports.entries = {Unreadable(),      Readable(L"COM5"), Readable(L"LPT1"), Readable(L"COM"),
                     Readable(L"COMx"), Readable(L""),     Readable(L"com12")};
    ports.existing = {5, 9, 12};
    EXPECT_FALSE(Walk());
    EXPECT_EQ(ports.opened, (std::vector<int>{5, 12}));
    EXPECT_FALSE(tester.IsOpen());
    EXPECT_EQ(tester.RememberedPort(), 0);
    EXPECT_TRUE(ports.Held().empty());
}

TEST_F(PortWalkTest, OnlyTheSecondPortAnswersSoItStaysOpenAndIsRemembered) {
    ports.entries = {Readable(L"COM3"), Readable(L"COM4"), Readable(L"COM7")};
    ports.existing = {3, 4, 7};
    answeringPort = 4;
    EXPECT_TRUE(Walk());
    EXPECT_EQ(ports.opened, (std::vector<int>{3, 4}));
    EXPECT_TRUE(tester.IsOpen());
    EXPECT_EQ(tester.RememberedPort(), 4);
    EXPECT_EQ(ports.Held(), (std::vector<int>{4}));  // the first port was closed again
    EXPECT_TRUE(tester.Close());
    EXPECT_FALSE(tester.Close());
    EXPECT_TRUE(ports.Held().empty());
}

TEST_F(PortWalkTest, PortThatCannotBeOpenedIsSkipped) {
    ports.entries = {Readable(L"COM3"), Readable(L"COM4")};
    ports.existing = {4};
    answeringPort = 3;  // it would answer, but it cannot be opened
    EXPECT_FALSE(Walk());
    answeringPort = 4;
    EXPECT_TRUE(Walk());
    EXPECT_EQ(tester.RememberedPort(), 4);
}

TEST_F(PortWalkTest, RememberedPortIsTriedInPlaceOfTheFirstReadableEntry) {
    ports.entries = {Readable(L"COM3"), Readable(L"COM4")};
    ports.existing = {3, 4};
    answeringPort = 4;
    ASSERT_TRUE(Walk());
    tester.Close();

    ports.entries = {Unreadable(), Readable(L"COM3"), Readable(L"COM4")};
    ports.opened.clear();
    EXPECT_TRUE(Walk());
    EXPECT_EQ(ports.opened, (std::vector<int>{4}));
}

TEST_F(PortWalkTest, RememberedPortThatStoppedAnsweringIsSpentOnceThenEveryEntryCounts) {
    ports.entries = {Readable(L"COM3"), Readable(L"COM4"), Readable(L"COM6")};
    ports.existing = {3, 4, 6};
    answeringPort = 4;
    ASSERT_TRUE(Walk());
    tester.Close();

    answeringPort = 0;
    ports.entries = {Unreadable(), Readable(L"COM3"), Readable(L"COM4"), Readable(L"COM6")};
    ports.opened.clear();
    EXPECT_FALSE(Walk());
    // COM3's turn went to the remembered COM4; COM4 then had its own turn as well.
    EXPECT_EQ(ports.opened, (std::vector<int>{4, 4, 6}));
    EXPECT_EQ(tester.RememberedPort(), 0);

    ports.opened.clear();
    EXPECT_FALSE(Walk());
    EXPECT_EQ(ports.opened, (std::vector<int>{3, 4, 6}));
}

TEST_F(PortWalkTest, WalkStartsByClosingThePortItHolds) {
    ports.entries = {Readable(L"COM3")};
    ports.existing = {3};
    answeringPort = 3;
    ASSERT_TRUE(Walk());
    ASSERT_TRUE(Walk());  // would fail to take the port if the walk had not let it go first
    EXPECT_EQ(ports.Held(), (std::vector<int>{3}));
    answeringPort = 0;
    EXPECT_FALSE(Walk());
    EXPECT_FALSE(tester.IsOpen());
    EXPECT_TRUE(ports.Held().empty());
}

TEST(AlcoTester, LampQueryWithoutAPortFails) {
    const FakePorts ports;
    CAlcoTester tester(ports);
    LampCode code = LampRed;
    EXPECT_FALSE(tester.GetLamp(code));
    EXPECT_FALSE(tester.Close());
}

}  // namespace
