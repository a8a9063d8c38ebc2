// The D2XX binding, the card reader and its poll, all through the simulated
// ftd2xx.dll loaded the way the terminal loads the real one.
#include "devices/CCardPoller.h"
#include "devices/CCardReader.h"
#include "devices/CKVTFtdiWrapper.h"
#include "tests/devices/SimDriver.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* Serial = "KR000123";
constexpr const char* ReaderDescription = "KRVRFID Card Reader";

bool DriverInProcess() { return ::GetModuleHandleW(L"ftd2xx.dll") != nullptr; }

TEST(FtdiBinding, MissingLibraryFails) {
    SimDriver sim(L"none");
    CKVTFtdiWrapper driver;
    EXPECT_EQ(driver.LoadDriver(), E_FAIL);
    EXPECT_FALSE(driver.IsLoaded());
    EXPECT_EQ(driver.FtClose(nullptr), d2xx::FT_NOT_SUPPORTED);
}

TEST(FtdiBinding, LoadsEveryNameOnce) {
    SimDriver sim;
    {
        CKVTFtdiWrapper driver;
        ASSERT_EQ(driver.LoadDriver(), S_OK);
        EXPECT_TRUE(driver.IsLoaded());
        for (std::size_t f = 0; f < CKVTFtdiWrapper::FunctionCount; ++f)
            EXPECT_TRUE(driver.Has(static_cast<CKVTFtdiWrapper::Function>(f))) << CKVTFtdiWrapper::FunctionNames[f];
        EXPECT_EQ(driver.LoadDriver(), S_OK);
        EXPECT_TRUE(DriverInProcess());
    }
    EXPECT_FALSE(DriverInProcess());
}

TEST(FtdiBinding, LibraryLackingACalledFunctionIsFreedAndRetried) {
    CKVTFtdiWrapper driver;
    {
        SimDriver sim(L"noread");
        EXPECT_EQ(driver.LoadDriver(), E_FAIL);
        EXPECT_FALSE(driver.IsLoaded());
        EXPECT_FALSE(driver.Has(CKVTFtdiWrapper::OpenEx));
        EXPECT_FALSE(DriverInProcess());
        DWORD waiting = 0;
        EXPECT_NE(driver.FtGetQueueStatus(nullptr, &waiting), d2xx::FT_OK);
    }
    SimDriver sim;
    EXPECT_EQ(driver.LoadDriver(), S_OK);
}

TEST(FtdiBinding, LibraryWithoutTheDeviceListStillServesTheReader) {
    SimDriver sim(L"nolist");
    sim.AddDevice(Serial, ReaderDescription);
    CKVTFtdiWrapper driver;
    ASSERT_EQ(driver.LoadDriver(), S_OK);
    EXPECT_FALSE(driver.Has(CKVTFtdiWrapper::CreateDeviceInfoList));
    CCardReader reader;
    EXPECT_EQ(reader.Open(Serial, 100), CCardReader::ResultOk);
}

TEST(CardReader, OpenWithoutDriverGives6) {
    SimDriver sim(L"none");
    CCardReader reader;
    EXPECT_EQ(reader.Open(Serial, 100), CCardReader::ResultNoDriver);
    EXPECT_FALSE(reader.IsOpen());
}

TEST(CardReader, OpenConfiguresThePortInOrder) {
    SimDriver sim;
    sim.AddDevice(Serial, ReaderDescription);
    CCardReader reader;
    ASSERT_EQ(reader.Open(Serial, 100), CCardReader::ResultOk);
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(sim.CallLog(), std::string("FT_OpenEx KR000123\r\nFT_ResetPort\r\nFT_Purge 3\r\n"
                                         "FT_SetBaudRate 9600\r\nFT_SetTimeouts 100 200\r\n"));
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_NE(sim.CallLog().find("FT_Close"), std::string::npos);
}

TEST(CardReader, AbsentDeviceGives3WithinTheBudget) {
    SimDriver sim;
    sim.AddDevice(Serial, ReaderDescription, "absent");
    CCardReader reader;
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(reader.Open(Serial, 100), CCardReader::ResultFailed);
    const DWORD elapsed = ::GetTickCount() - start;
    EXPECT_GE(elapsed, 90u);
    EXPECT_LT(elapsed, 1000u);
    EXPECT_FALSE(reader.IsOpen());
    // Tried every 10 ms or so, not once.
    std::string log = sim.CallLog();
    std::size_t tries = 0;
    for (std::size_t at = log.find("FT_OpenEx"); at != std::string::npos; at = log.find("FT_OpenEx", at + 1)) ++tries;
    EXPECT_GE(tries, 3u);
}

TEST(CardReader, HeldOrStartingDeviceGives3) {
    SimDriver sim;
    sim.AddDevice(Serial, ReaderDescription, "busy");
    CCardReader reader;
    EXPECT_EQ(reader.Open(Serial, 100), CCardReader::ResultFailed);
    sim.SetOptions(Serial, "starting");
    EXPECT_EQ(reader.Open(Serial, 100), CCardReader::ResultFailed);
    // A slow answer within the budget still opens.
    sim.SetOptions(Serial, "opendelay=30");
    EXPECT_EQ(reader.Open(Serial, 100), CCardReader::ResultOk);
    reader.Close();
    sim.SetOptions(Serial, "");
    EXPECT_EQ(reader.Open(Serial, 100), CCardReader::ResultOk);
}

TEST(CardReader, ReadWithoutReaderGives11) {
    CCardReader reader;
    std::uint64_t id = 1;
    EXPECT_EQ(reader.ReadCard(id), CCardReader::ResultNotOpen);
}

class OpenReader : public ::testing::Test {
protected:
    void SetUp() override {
        sim.AddDevice(Serial, ReaderDescription);
        ASSERT_EQ(reader.Open(Serial, 100), CCardReader::ResultOk);
    }
    std::uint64_t Read(std::wstring* raw = nullptr) {
        std::uint64_t id = 0xDEAD;
        EXPECT_EQ(reader.ReadCard(id, raw), CCardReader::ResultOk);
        return id;
    }
    SimDriver sim;
    CCardReader reader;
};

TEST_F(OpenReader, DataSentBeforeTheOpenIsDiscarded) {
    reader.Close();
    sim.Send(Serial, "Mifare[04A1B2C3]\r\n");
    ASSERT_EQ(reader.Open(Serial, 100), CCardReader::ResultOk);
    EXPECT_EQ(Read(), 0u);
}

TEST_F(OpenReader, ReadsTheWorkedExample) {
    EXPECT_EQ(Read(), 0u);
    sim.Send(Serial, "Em-Marine[0012] 018,34567\r\n");
    std::wstring raw;
    EXPECT_EQ(Read(&raw), 0x12128707u);
    EXPECT_EQ(raw, L"Em-Marine[0012] 018,34567\r\n");
    EXPECT_EQ(reader.PendingTextSize(), 0u);
    EXPECT_EQ(Read(), 0u);
}

TEST_F(OpenReader, NoCardStaysUnconsumed) {
    sim.Send(Serial, "No card\r\n");
    std::wstring raw;
    EXPECT_EQ(Read(&raw), 0u);
    EXPECT_EQ(reader.PendingTextSize(), 9u);
    sim.Send(Serial, "Mifare[04A1B2C3]\r\n");
    EXPECT_EQ(Read(&raw), 0x04A1B2C3u);
    EXPECT_EQ(raw, L"No card\r\nMifare[04A1B2C3]\r\n");
    EXPECT_EQ(reader.PendingTextSize(), 0u);
}

TEST_F(OpenReader, TwoCardLinesInOneRead) {
    sim.Send(Serial, "Mifare[04A1B2C3]\r\nMifare[123,45678]\r\n");
    EXPECT_EQ(Read(), (123u << 16) | (45678u & 0xFFFF));
    EXPECT_EQ(reader.PendingTextSize(), 0u);
}

TEST_F(OpenReader, ChunkIsCutAtItsFirstNul) {
    sim.Send(Serial, std::string("Mifare[0A]\r\n\0Mifare[0C]\r\n", 25));
    std::wstring raw;
    EXPECT_EQ(Read(&raw), 0xAu);
    EXPECT_EQ(raw, L"Mifare[0A]\r\n");
    sim.Send(Serial, "Mifare[0B]\r\n");
    EXPECT_EQ(Read(), 0xBu);
}

TEST_F(OpenReader, CardLineSplitAcrossReadsWaitsForItsEnding) {
    sim.Send(Serial, "Em-Marine[0012] 018,345");
    EXPECT_EQ(Read(), 0u);
    sim.Send(Serial, "67\r\n");
    EXPECT_EQ(Read(), 0x12128707u);
    EXPECT_EQ(reader.PendingTextSize(), 0u);
}

TEST_F(OpenReader, LineWithoutEndingIsReadOnePollLater) {
    sim.Send(Serial, "Mifare[04A1B2C3]");
    EXPECT_EQ(Read(), 0u);
    std::wstring raw;
    EXPECT_EQ(Read(&raw), 0x04A1B2C3u);
    EXPECT_EQ(raw, L"Mifare[04A1B2C3]");
    EXPECT_EQ(reader.PendingTextSize(), 0u);
    EXPECT_EQ(Read(), 0u);
}

TEST_F(OpenReader, SingleLineFeedEndingsKeepTheNextLineWhole) {
    sim.Send(Serial, "Mifare[0A]\nMifare[0B]");
    EXPECT_EQ(Read(), 0xAu);
    EXPECT_EQ(Read(), 0xBu);
}

TEST_F(OpenReader, TextStaysBoundedUnderAnEndlessNoCardStream) {
    std::string chunk;
    for (int i = 0; i < 1000; ++i) chunk += "No card\r\n";
    for (int round = 0; round < 100; ++round) {  // 100,000 lines
        sim.Send(Serial, chunk);
        ASSERT_EQ(Read(), 0u);
        ASSERT_LE(reader.PendingTextSize(), CCardReader::TextLimit);
    }
    sim.Send(Serial, "Em-Marine[0012] 018,34567\r\n");
    EXPECT_EQ(Read(), 0x12128707u);
}

TEST_F(OpenReader, FailingReadGives3) {
    sim.Send(Serial, "Mifare[0A]\r\n");
    sim.SetOptions(Serial, "failread");
    std::uint64_t id = 0;
    EXPECT_EQ(reader.ReadCard(id), CCardReader::ResultFailed);
    sim.SetOptions(Serial, "failqueue");
    EXPECT_EQ(reader.ReadCard(id), CCardReader::ResultFailed);
}

TEST_F(OpenReader, UnpluggedReaderFailsItsRead) {
    sim.SetOptions(Serial, "absent");
    std::uint64_t id = 0;
    EXPECT_EQ(reader.ReadCard(id), CCardReader::ResultFailed);
    // The handle stays dead when the device comes back: it must be opened anew.
    sim.SetOptions(Serial, "");
    EXPECT_EQ(reader.ReadCard(id), CCardReader::ResultFailed);
    EXPECT_EQ(reader.Open(Serial, 100), CCardReader::ResultOk);
    EXPECT_EQ(reader.ReadCard(id), CCardReader::ResultOk);
}

TEST(CardReader, DestructionClosesTheDevice) {
    SimDriver sim;
    sim.AddDevice(Serial, ReaderDescription);
    {
        CCardReader first;
        ASSERT_EQ(first.Open(Serial, 100), CCardReader::ResultOk);
        CCardReader second;
        EXPECT_EQ(second.Open(Serial, 50), CCardReader::ResultFailed);  // held by the first
    }
    EXPECT_NE(sim.CallLog().find("FT_Close"), std::string::npos);
    EXPECT_FALSE(DriverInProcess());
    CCardReader again;
    EXPECT_EQ(again.Open(Serial, 100), CCardReader::ResultOk);
}

// The kiosk's attachment and poll steps.
class CardPoll : public ::testing::Test {
protected:
    SimDriver sim;
    CCardReader reader;
    CCardPoller poller{reader};
};

TEST_F(CardPoll, AttachesOnlyAReaderAnnouncement) {
    sim.AddDevice(Serial, ReaderDescription);
    EXPECT_FALSE(poller.OnDeviceArrived(L"KR000123", L"KRVRFID", 1));
    EXPECT_FALSE(poller.OnDeviceArrived(L"KR000123", L"USB KRVRFID", 0));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_TRUE(poller.OnDeviceArrived(L"KR000123", L"KRVRFID Card Reader", 0));
    EXPECT_TRUE(reader.IsOpen());
    // Already open: the announcement is ignored and the device not opened again.
    EXPECT_FALSE(poller.OnDeviceArrived(L"KR000123", L"KRVRFID", 0));
    const std::string log = sim.CallLog();
    EXPECT_EQ(log.find("FT_OpenEx"), log.rfind("FT_OpenEx"));
}

TEST_F(CardPoll, ReaderThatCannotBeOpenedOrReadStaysClosed) {
    sim.AddDevice(Serial, ReaderDescription, "absent");
    EXPECT_FALSE(poller.OnDeviceArrived(L"KR000123", L"KRVRFID", 0));
    EXPECT_FALSE(reader.IsOpen());
    sim.SetOptions(Serial, "failqueue");
    EXPECT_FALSE(poller.OnDeviceArrived(L"KR000123", L"KRVRFID", 0));
    EXPECT_FALSE(reader.IsOpen());
}

TEST_F(CardPoll, CardWhileWaitingStartsTheSearch) {
    sim.AddDevice(Serial, ReaderDescription);
    ASSERT_TRUE(poller.OnDeviceArrived(L"KR000123", L"KRVRFID", 0));
    CardPollStep step = poller.Poll(true);
    EXPECT_EQ(step.outcome, CardPollStep::Outcome::NoCard);
    EXPECT_TRUE(step.pollAgain);
    EXPECT_TRUE(step.logLines.empty());

    sim.Send(Serial, "Em-Marine[0012] 018,34567\r\n");
    step = poller.Poll(true);
    EXPECT_EQ(step.outcome, CardPollStep::Outcome::Card);
    ASSERT_EQ(step.logLines.size(), 1u);
    EXPECT_EQ(step.logLines[0], L"Query Card ID = [0000000012128707] 018,34567, raw = 'Em-Marine[0012] 018,34567\r\n'");
    EXPECT_TRUE(step.startSearch);
    EXPECT_TRUE(step.pollAgain);
    EXPECT_EQ(reader.cardId, 0x12128707u);
    EXPECT_EQ(reader.cardHexText, L"0000000012128707");
    EXPECT_EQ(reader.cardPairText, L"018,34567");
}

TEST_F(CardPoll, CardWhileBusyIsLoggedAndIgnored) {
    sim.AddDevice(Serial, ReaderDescription);
    ASSERT_TRUE(poller.OnDeviceArrived(L"KR000123", L"KRVRFID", 0));
    sim.Send(Serial, "Mifare[04A1B2C3]\r\n");
    const CardPollStep step = poller.Poll(false);
    EXPECT_EQ(step.outcome, CardPollStep::Outcome::Card);
    ASSERT_EQ(step.logLines.size(), 2u);
    EXPECT_EQ(step.logLines[0], L"Query Card ID = [0000000004A1B2C3] 161,45763, raw = 'Mifare[04A1B2C3]\r\n'");
    EXPECT_EQ(step.logLines[1], L"Busy now, try later");
    EXPECT_FALSE(step.startSearch);
    EXPECT_TRUE(step.pollAgain);
    EXPECT_EQ(reader.cardId, 0u);
}

TEST_F(CardPoll, UnpluggedReaderIsClosedAndPollingStops) {
    sim.AddDevice(Serial, ReaderDescription);
    ASSERT_TRUE(poller.OnDeviceArrived(L"KR000123", L"KRVRFID", 0));
    sim.SetOptions(Serial, "absent");
    const CardPollStep step = poller.Poll(true);
    EXPECT_EQ(step.outcome, CardPollStep::Outcome::ReaderLost);
    EXPECT_FALSE(step.pollAgain);
    EXPECT_FALSE(reader.IsOpen());
    // Back again: the next announcement opens it.
    sim.SetOptions(Serial, "");
    EXPECT_TRUE(poller.OnDeviceArrived(L"KR000123", L"KRVRFID", 0));
}

}  // namespace
