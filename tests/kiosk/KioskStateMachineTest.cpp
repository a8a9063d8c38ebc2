// The kiosk's state machine on a virtual clock: start-up, idle checks, error screens,
// the breath test and its verdicts, timers, as the work log records them.
#include "tests/kiosk/VirtualKiosk.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::wstring>;

class KioskMachine : public ::testing::Test {
protected:
    // Started with connections and both devices ready from the first second: idle.
    void StartToIdle() {
        kiosk.readerOpen = kiosk.testerPresent = true;
        kiosk.machine.Start(true);
        kiosk.Advance(1000);
        ASSERT_EQ(kiosk.machine.ActiveMode(), ModeIdle);
        ASSERT_EQ(kiosk.machine.ActiveState(), StateIdle);
        kiosk.TakeLog();
    }
    void ExpectAt(ScreenMode mode, TerminalState state) const {
        EXPECT_EQ(kiosk.machine.ActiveMode(), mode);
        EXPECT_EQ(kiosk.machine.ActiveState(), state);
    }

    VirtualKiosk kiosk;
};

TEST_F(KioskMachine, WithoutDatabasesTheStartupEndsInNeedRestartForGood) {
    kiosk.readerOpen = kiosk.testerPresent = true;
    kiosk.machine.Start(false);
    EXPECT_EQ(kiosk.TakeLog(),
              (Lines{L"SetActiveMode: ModeInit", L"SetActiveMode: ModeNeedRestart", L"SetActiveState: StateNoDatabases",
                     L"Database connections are not configured"}));
    kiosk.Advance(60000);
    ExpectAt(ModeNeedRestart, StateNoDatabases);
    EXPECT_TRUE(kiosk.TakeLog().empty());
    EXPECT_FALSE(kiosk.IsArmed(TimerInitCountdown));
    EXPECT_EQ(kiosk.fired.count(TimerDeviceState), 0u);
    EXPECT_EQ(kiosk.fired.count(TimerRefreshConnections), 0u);
}

TEST_F(KioskMachine, DevicesReadyAfterThreeSecondsEndTheStartupThen) {
    kiosk.machine.Start(true);
    EXPECT_EQ(kiosk.TakeLog(), (Lines{L"SetActiveMode: ModeInit", L"SetActiveState: StateStartup"}));
    kiosk.Advance(500);
    EXPECT_EQ(kiosk.refreshConnections, 1);  // timer 1, then timer 2 polls the device manager
    kiosk.Advance(2000);
    EXPECT_EQ(kiosk.deviceManagerPolls, 2);  // at 1.5 s and, asked again, at 2.5 s
    ExpectAt(ModeInit, StateStartup);
    kiosk.readerOpen = kiosk.testerPresent = true;
    kiosk.Advance(499);
    ExpectAt(ModeInit, StateStartup);
    kiosk.Advance(1);  // third countdown tick at 3 s
    ExpectAt(ModeIdle, StateIdle);
    EXPECT_EQ(kiosk.machine.InitSecondsLeft(), 27);
    EXPECT_EQ(kiosk.TakeLog(),
              (Lines{L"SetActiveMode: ModeIdle", L"SetActiveState: StateCheckDevices", L"SetActiveState: StateIdle"}));
    EXPECT_TRUE(kiosk.IsArmed(TimerDeviceState));
}

TEST_F(KioskMachine, MissingTesterKeepsTheStartupThirtySecondsThenShowsIt) {
    kiosk.readerOpen = true;
    kiosk.machine.Start(true);
    kiosk.Advance(29999);
    ExpectAt(ModeInit, StateStartup);
    kiosk.Advance(1);
    ExpectAt(ModeIdle, StateNoDeviceAlco);
    kiosk.TakeLog();
    kiosk.Advance(5000);  // the device check every second changes nothing while nothing changes
    EXPECT_TRUE(kiosk.TakeLog().empty());
}

TEST_F(KioskMachine, IdleScreenFollowsDevicesComingAndGoing) {
    StartToIdle();
    kiosk.readerOpen = false;
    kiosk.Advance(1000);
    ExpectAt(ModeIdle, StateNoRFID);
    kiosk.readerOpen = true;
    kiosk.testerPresent = false;
    kiosk.Advance(1000);
    ExpectAt(ModeIdle, StateNoDeviceAlco);
    kiosk.testerPresent = true;
    kiosk.Advance(1000);
    ExpectAt(ModeIdle, StateIdle);
    EXPECT_EQ(kiosk.TakeLog(), (Lines{L"SetActiveState: StateNoRFID", L"SetActiveState: StateNoDeviceAlco",
                                      L"SetActiveState: StateIdle"}));
}

TEST_F(KioskMachine, DeviceCheckNeverLeavesABusyModeNorOverridesStartup) {
    kiosk.machine.Start(true);
    EXPECT_FALSE(kiosk.machine.UpdateDeviceState());
    ExpectAt(ModeInit, StateStartup);
    kiosk.machine.SetActiveMode(ModeIdle);
    EXPECT_FALSE(kiosk.machine.UpdateDeviceState());  // still StateStartup
    ExpectAt(ModeIdle, StateStartup);
    kiosk.machine.SetActiveState(StateReadAlco);
    kiosk.machine.SetActiveMode(ModeReadAlco);
    EXPECT_FALSE(kiosk.machine.UpdateDeviceState());
    ExpectAt(ModeReadAlco, StateReadAlco);
    kiosk.readerOpen = kiosk.testerPresent = true;
    EXPECT_TRUE(kiosk.machine.DevicesReady());
    ExpectAt(ModeReadAlco, StateReadAlco);
}

struct ErrorScreen {
    TerminalState state;
    Lines log;
    unsigned timer;
};

class KioskErrorScreens : public KioskMachine, public ::testing::WithParamInterface<ErrorScreen> {};

TEST_P(KioskErrorScreens, ShowAfterTheHandlerAndReturnToIdleAfterFiveSeconds) {
    const ErrorScreen& e = GetParam();
    StartToIdle();
    kiosk.machine.SetActiveState(StateUserSearch);
    kiosk.machine.ShowErrorLater(e.state);
    ExpectAt(ModeIdle, StateUserSearch);  // not before the current handler returns
    kiosk.Advance(1);
    ExpectAt(ModeShowError, e.state);
    Lines expected{L"SetActiveState: StateUserSearch", L"SetActiveMode: ModeShowError"};
    expected.insert(expected.end(), e.log.begin(), e.log.end());
    EXPECT_EQ(kiosk.TakeLog(), expected);
    EXPECT_TRUE(kiosk.IsArmed(e.timer));
    kiosk.Advance(4999);
    ExpectAt(ModeShowError, e.state);
    kiosk.Advance(1);
    ExpectAt(ModeIdle, StateIdle);
    EXPECT_EQ(kiosk.TakeLog(), (Lines{L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}));
}

INSTANTIATE_TEST_SUITE_P(
    States, KioskErrorScreens,
    ::testing::Values(
        ErrorScreen{
            StateNoConnection, {L"SetActiveState: StateNoConnection", L"Database connection error"}, TimerNoConnection},
        ErrorScreen{StateUserNotFound, {L"SetActiveState: StateUserNotFound", L"Card ID not found"}, TimerUserNotFound},
        ErrorScreen{StateUserBlocked, {L"SetActiveState: StateUserBlocked"}, TimerUserBlocked}));

class KioskBreathTest : public KioskMachine {
protected:
    void StartReadAlco() {
        StartToIdle();
        kiosk.machine.SetActiveState(StateReadAlco);
        kiosk.machine.SetActiveMode(ModeReadAlco);
        EXPECT_EQ(kiosk.TakeLog(), (Lines{L"SetActiveState: StateReadAlco", L"SetActiveMode: ModeReadAlco"}));
    }
};

TEST_F(KioskBreathTest, NoReadingInFifteenSecondsShowsUserNoAlcoForFive) {
    StartReadAlco();
    kiosk.Advance(14999);
    ExpectAt(ModeReadAlco, StateReadAlco);
    kiosk.Advance(1);
    ExpectAt(ModeReadAlco, StateUserNoAlco);
    EXPECT_EQ(kiosk.TakeLog(), (Lines{L"SetActiveState: StateUserNoAlco"}));
    kiosk.Advance(5000);
    ExpectAt(ModeIdle, StateIdle);
}

struct Verdict {
    LampCode lamp;
    unsigned timer;
    TerminalState state;
    const wchar_t* alcoLine;
    const wchar_t* resultLine;
};

class KioskVerdicts : public KioskBreathTest, public ::testing::WithParamInterface<Verdict> {};

// The lamp handler fixes the verdict and its time; timers 10 and 11 only show it.
TEST_P(KioskVerdicts, LampIsRegisteredAndItsTimerShowsTheResultForTenSeconds) {
    const Verdict& v = GetParam();
    StartReadAlco();
    kiosk.Advance(3000);
    const double registeredAt = kiosk.Now();
    kiosk.machine.OnLampReading(v.lamp);
    ASSERT_EQ(kiosk.registered.size(), 1u);
    EXPECT_TRUE(kiosk.IsArmed(v.timer));
    EXPECT_EQ(kiosk.machine.ActiveMode(), ModeReadAlco);  // the screen follows once the handler returned
    kiosk.Advance(1);
    ExpectAt(ModeResult, v.state);
    EXPECT_FALSE(kiosk.IsArmed(TimerReadAlco));
    EXPECT_EQ(kiosk.TakeLog(),
              (Lines{L"SetActiveMode: ModeResult", L"Testing Date = " + LogTimeText(registeredAt), v.alcoLine,
                     std::wstring(L"SetActiveState: ") + StateName(v.state), v.resultLine}));
    ASSERT_EQ(kiosk.saved.size(), 1u);
    EXPECT_EQ(kiosk.saved[0].testTime, registeredAt);
    EXPECT_EQ(kiosk.saved[0].alcoholState, AlcoholStateOfLamp(v.lamp));
    kiosk.Advance(9999);
    ExpectAt(ModeResult, v.state);
    kiosk.Advance(1);
    ExpectAt(ModeIdle, StateIdle);
}

INSTANTIATE_TEST_SUITE_P(Lamps, KioskVerdicts,
                         ::testing::Values(Verdict{LampGreen, TimerLampGreen, StateResultGood,
                                                   L"Alco state = 0 [-1 undef, 0 good, 1 bad]", L"RESULT = ADMITTED"},
                                           Verdict{LampRed, TimerLampRed, StateResultDrunk,
                                                   L"Alco state = 1 [-1 undef, 0 good, 1 bad]",
                                                   L"RESULT = NOT ADMITTED"}));

// The window thread may be busy while the tester worker stores newer readings: the
// result shown is the one registered, not what the tester says when the timer fires.
TEST_F(KioskBreathTest, ARedLampRegisteredStaysRedWhateverTheTesterSaysNext) {
    StartReadAlco();
    kiosk.machine.OnLampReading(LampRed);
    kiosk.machine.OnLampReading(LampNone);
    kiosk.Advance(1);
    ExpectAt(ModeResult, StateResultDrunk);
    EXPECT_EQ(kiosk.machine.Record().alcoholState, kAlcoholBad);
}

// A reading that arrives while the registration runs, or while a failed save keeps the
// mode, would register the same test again (a second photo, the verdict overwritten).
TEST_F(KioskBreathTest, ATestRegistersOnceUntilTheNextBreathTestBegins) {
    StartReadAlco();
    kiosk.machine.OnLampReading(LampRed);
    kiosk.machine.OnLampReading(LampGreen);
    kiosk.machine.OnLampReading(LampRed);
    EXPECT_EQ(kiosk.registered.size(), 1u);
    EXPECT_FALSE(kiosk.IsArmed(TimerLampGreen));
    kiosk.resultSaves = false;
    kiosk.Advance(1);
    ExpectAt(ModeReadAlco, StateResultDrunk);  // the save failed: the mode stays
    kiosk.machine.OnLampReading(LampGreen);
    EXPECT_EQ(kiosk.registered.size(), 1u);
    EXPECT_EQ(kiosk.saved.size(), 1u);
    kiosk.Advance(5001);
    ExpectAt(ModeIdle, StateIdle);

    kiosk.machine.SetActiveState(StateReadAlco);
    kiosk.machine.SetActiveMode(ModeReadAlco);
    kiosk.machine.OnLampReading(LampGreen);
    EXPECT_EQ(kiosk.registered.size(), 2u);
}

TEST_F(KioskBreathTest, ReadingsOutsideTheBreathTestOrWithoutALampRegisterNothing) {
    StartToIdle();
    kiosk.machine.OnLampReading(LampRed);  // idle screen
    kiosk.machine.SetActiveState(StateReadAlco);
    kiosk.machine.SetActiveMode(ModeReadAlco);
    kiosk.machine.OnLampReading(LampNone);
    EXPECT_TRUE(kiosk.registered.empty());
    EXPECT_FALSE(kiosk.IsArmed(TimerLampRed));
    EXPECT_FALSE(kiosk.IsArmed(TimerLampGreen));
}

TEST_F(KioskBreathTest, AFailedRegistrationSetsNoTimerAndTheNextReadingTriesAgain) {
    StartReadAlco();
    kiosk.registerSucceeds = false;
    kiosk.machine.OnLampReading(LampGreen);
    EXPECT_FALSE(kiosk.IsArmed(TimerLampGreen));
    kiosk.Advance(1000);
    kiosk.registerSucceeds = true;
    kiosk.machine.OnLampReading(LampGreen);
    EXPECT_EQ(kiosk.registered.size(), 2u);
    kiosk.Advance(1);
    ExpectAt(ModeResult, StateResultGood);
}

TEST_F(KioskBreathTest, ResultThatCannotBeSavedShowsTheConnectionErrorInstead) {
    StartReadAlco();
    kiosk.resultSaves = false;
    kiosk.machine.OnLampReading(LampGreen);
    kiosk.Advance(1);
    EXPECT_EQ(kiosk.machine.ActiveMode(), ModeReadAlco);  // the result mode was refused
    EXPECT_EQ(kiosk.machine.ActiveState(), StateResultGood);
    kiosk.Advance(1);
    ExpectAt(ModeShowError, StateNoConnection);
    kiosk.Advance(5000);
    ExpectAt(ModeIdle, StateIdle);
    kiosk.TakeLog();
    kiosk.Advance(10000);  // the result timer, still pending, finds no result screen
    ExpectAt(ModeIdle, StateIdle);
    EXPECT_TRUE(kiosk.TakeLog().empty());
}

TEST_F(KioskBreathTest, LampDuringUserNoAlcoIsEndedByItsFiveSecondsNotTen) {
    StartReadAlco();
    kiosk.Advance(15000);
    ExpectAt(ModeReadAlco, StateUserNoAlco);
    kiosk.Advance(2000);
    kiosk.machine.OnLampReading(LampGreen);
    kiosk.Advance(1);
    ExpectAt(ModeResult, StateResultGood);
    kiosk.Advance(2999);
    ExpectAt(ModeIdle, StateIdle);
}

TEST_F(KioskMachine, RepeatingTimersRearmThemselves) {
    kiosk.machine.Start(true);
    kiosk.SetTimer(TimerCamera, 100);
    kiosk.Advance(1000);
    EXPECT_EQ(kiosk.cameraTicks, 10);
    EXPECT_TRUE(kiosk.IsArmed(TimerCamera));

    kiosk.deviceManagerWantsMore = true;
    kiosk.Advance(3000);
    const int polls = kiosk.deviceManagerPolls;
    EXPECT_GE(polls, 3);
    kiosk.deviceManagerWantsMore = false;
    kiosk.Advance(3000);
    EXPECT_EQ(kiosk.deviceManagerPolls, polls + 1);  // the answer 0 ends the polling
    EXPECT_FALSE(kiosk.IsArmed(TimerDeviceManagerPoll));

    for (unsigned id : {TimerFadeStep, TimerNextBackground, TimerRedraw}) kiosk.SetTimer(id, 1);
    kiosk.SetTimer(TimerCardPoll, 1);
    kiosk.Advance(1);
    EXPECT_EQ(kiosk.slideshowTimers, (std::vector<unsigned>{TimerFadeStep, TimerNextBackground, TimerRedraw}));
    EXPECT_EQ(kiosk.cardPolls, 1);
    EXPECT_FALSE(kiosk.machine.OnTimer(19));
    EXPECT_FALSE(kiosk.machine.OnTimer(0));
}

TEST_F(KioskMachine, StatesOutsideTheTableAreStoredWithoutALogLine) {
    StartToIdle();
    kiosk.machine.SetActiveState(static_cast<TerminalState>(42));
    EXPECT_EQ(static_cast<std::int32_t>(kiosk.machine.ActiveState()), 42);
    EXPECT_TRUE(kiosk.TakeLog().empty());
}

}  // namespace
