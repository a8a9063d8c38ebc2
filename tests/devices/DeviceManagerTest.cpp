// The FTDI watcher that stands in for the device-manager control, and the
// device manager's choice between the two.
#include "devices/CCardPoller.h"
#include "devices/CKVTDeviceManager.h"
#include "devices/CKVTFtdiWatcher.h"
#include "tests/devices/SimDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Announcement {
    std::wstring serial;
    std::wstring tag;
    long flag;
    DWORD thread;
};

class RecordingEvents : public IKVTDeviceEvents {
public:
    void OnDeviceEvent1(unsigned long value) override { event1.push_back(value); }
    void OnDeviceEvent6(const std::wstring& serial, const std::wstring& tag, long flag) override {
        event6.push_back({serial, tag, flag, ::GetCurrentThreadId()});
        if (onEvent6) onEvent6(serial, tag, flag);
    }
    std::vector<unsigned long> event1;
    std::vector<Announcement> event6;
    std::function<void(const std::wstring&, const std::wstring&, long)> onEvent6;
};

TEST(FtdiWatcher, AnnouncesEveryReaderOnTheCallingThread) {
    SimDriver sim;
    sim.AddDevice("KR000123", "KRVRFID Card Reader");
    sim.AddDevice("FT9XYZ", "FT232R USB UART");
    sim.AddDevice("KR000777", "KRVRFID");
    sim.AddDevice("KR000999", "KRVRFID", "absent");
    RecordingEvents events;
    CKVTFtdiWatcher watcher(events, [] { return false; });
    EXPECT_NE(watcher.CallMethod(CKVTFtdiWatcher::MethodPoll, std::nullopt), 0u);
    ASSERT_EQ(events.event6.size(), 2u);
    EXPECT_EQ(events.event6[0].serial, L"KR000123");
    EXPECT_EQ(events.event6[0].tag, L"KRVRFID Card Reader");
    EXPECT_EQ(events.event6[0].flag, 0);
    EXPECT_EQ(events.event6[0].thread, ::GetCurrentThreadId());
    EXPECT_EQ(events.event6[1].serial, L"KR000777");
    EXPECT_TRUE(events.event1.empty());
    // Every call lists again.
    watcher.CallMethod(CKVTFtdiWatcher::MethodPoll, std::nullopt);
    EXPECT_EQ(events.event6.size(), 4u);
}

TEST(FtdiWatcher, SilentWhileTheReaderIsOpen) {
    SimDriver sim;
    sim.AddDevice("KR000123", "KRVRFID Card Reader");
    RecordingEvents events;
    CKVTFtdiWatcher watcher(events, [] { return true; });
    EXPECT_NE(watcher.CallMethod(CKVTFtdiWatcher::MethodPoll, std::nullopt), 0u);
    EXPECT_TRUE(events.event6.empty());
}

TEST(FtdiWatcher, OtherMethodsDoNothing) {
    SimDriver sim;
    sim.AddDevice("KR000123", "KRVRFID Card Reader");
    RecordingEvents events;
    CKVTFtdiWatcher watcher(events, [] { return false; });
    EXPECT_EQ(watcher.CallMethod(13, 0), 0u);
    EXPECT_EQ(watcher.CallMethod(4, 84), 0u);
    EXPECT_TRUE(events.event6.empty());
}

TEST(FtdiWatcher, ListsOpenDevicesTheWayTheDriverDoes) {
    SimDriver sim;
    sim.AddDevice("KR000123", "KRVRFID Card Reader");
    sim.AddDevice("KR000456", "KRVRFID Card Reader", "busy");
    CCardReader reader;
    ASSERT_EQ(reader.Open("KR000123", 100), CCardReader::ResultOk);
    RecordingEvents events;
    CKVTFtdiWatcher watcher(events, [] { return false; });
    const std::vector<FtdiDeviceEntry> devices = watcher.ListDevices();
    ASSERT_EQ(devices.size(), 2u);
    for (const FtdiDeviceEntry& d : devices) {
        EXPECT_EQ(d.flags & 1u, 1u);
        EXPECT_EQ(d.serialNumber, "");
        EXPECT_EQ(d.description, "");
    }
    watcher.CallMethod(CKVTFtdiWatcher::MethodPoll, std::nullopt);
    EXPECT_TRUE(events.event6.empty());
}

TEST(FtdiWatcher, AnnouncesNothingWithoutTheDeviceList) {
    for (const wchar_t* variant : {L"nolist", L"none"}) {
        SimDriver sim(variant);
        sim.AddDevice("KR000123", "KRVRFID Card Reader");
        RecordingEvents events;
        CKVTFtdiWatcher watcher(events, [] { return false; });
        EXPECT_NE(watcher.CallMethod(CKVTFtdiWatcher::MethodPoll, std::nullopt), 0u) << variant;
        EXPECT_TRUE(events.event6.empty()) << variant;
    }
}

// The kiosk's wiring in small: event 6 attaches, the poll reads; the watcher
// tries again a second after a failure and when the reader is back.
class WatchedReader : public ::testing::Test {
protected:
    void SetUp() override {
        events.onEvent6 = [this](const std::wstring& serial, const std::wstring& tag, long flag) {
            if (poller.OnDeviceArrived(serial, tag, flag)) ++attachments;
        };
        manager.Create(nullptr, events, [this] { return reader.IsOpen(); }, {});
    }
    // Timer 2 of the kiosk.
    void Tick() { ASSERT_NE(manager.CallMethod(CKVTDeviceManager::MethodPoll), 0u); }

    SimDriver sim;
    CCardReader reader;
    CCardPoller poller{reader};
    RecordingEvents events;
    CKVTDeviceManager manager;
    int attachments = 0;
};

TEST_F(WatchedReader, OpensAReaderThatAppearsLater) {
    EXPECT_FALSE(manager.UsesControl());
    Tick();
    EXPECT_FALSE(reader.IsOpen());
    sim.AddDevice("KR000123", "KRVRFID Card Reader");
    Tick();
    EXPECT_TRUE(reader.IsOpen());
    Tick();
    EXPECT_EQ(attachments, 1);
    EXPECT_EQ(events.event6.size(), 1u);
    sim.Send("KR000123", "Mifare[04A1B2C3]\r\n");
    const CardPollStep step = poller.Poll(true);
    EXPECT_TRUE(step.startSearch);
    EXPECT_EQ(reader.cardId, 0x04A1B2C3u);
}

TEST_F(WatchedReader, ReopensTheReaderWhenItIsBack) {
    sim.AddDevice("KR000123", "KRVRFID Card Reader");
    Tick();
    ASSERT_TRUE(reader.IsOpen());
    sim.SetOptions("KR000123", "absent");
    EXPECT_EQ(poller.Poll(true).outcome, CardPollStep::Outcome::ReaderLost);
    EXPECT_FALSE(reader.IsOpen());
    Tick();
    EXPECT_FALSE(reader.IsOpen());
    sim.SetOptions("KR000123", "");
    Tick();
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(attachments, 2);
    sim.Send("KR000123", "Em-Marine[0012] 018,34567\r\n");
    EXPECT_EQ(poller.Poll(true).outcome, CardPollStep::Outcome::Card);
}

TEST_F(WatchedReader, RetriesAReaderThatFailedToOpen) {
    sim.AddDevice("KR000123", "KRVRFID Card Reader", "starting");
    Tick();
    EXPECT_FALSE(reader.IsOpen());
    sim.SetOptions("KR000123", "");
    Tick();
    EXPECT_TRUE(reader.IsOpen());
}

class FakeControl : public IKVTDeviceSource {
public:
    explicit FakeControl(std::vector<long>& calls) : calls_(calls) {}
    unsigned long CallMethod(long dispId, std::optional<long>) override {
        calls_.push_back(dispId);
        return 7;
    }

private:
    std::vector<long>& calls_;
};

TEST(DeviceManager, UsesTheControlWhenItCanBeCreated) {
    SimDriver sim;
    sim.AddDevice("KR000123", "KRVRFID Card Reader");
    RecordingEvents events;
    std::vector<long> calls;
    HWND parentSeen = reinterpret_cast<HWND>(1);
    int idSeen = 0;
    CKVTDeviceManager manager;
    EXPECT_EQ(manager.CallMethod(CKVTDeviceManager::MethodPoll), 0u);  // not created yet
    manager.Create(
        nullptr, events, [] { return false; },
        [&](HWND parent, int id, IKVTDeviceEvents&) -> std::unique_ptr<IKVTDeviceSource> {
            parentSeen = parent;
            idSeen = id;
            return std::make_unique<FakeControl>(calls);
        });
    EXPECT_TRUE(manager.UsesControl());
    EXPECT_EQ(parentSeen, nullptr);
    EXPECT_EQ(idSeen, 105);
    EXPECT_EQ(manager.CallMethod(CKVTDeviceManager::MethodInit, 0), 7u);
    EXPECT_EQ(manager.CallMethod(CKVTDeviceManager::MethodSelectProduct, 84), 7u);
    EXPECT_EQ(manager.CallMethod(CKVTDeviceManager::MethodPoll), 7u);
    EXPECT_EQ(calls, (std::vector<long>{13, 4, 1}));
    // The watcher stays off.
    EXPECT_TRUE(events.event6.empty());
}

TEST(DeviceManager, FallsBackToTheWatcherWithoutTheControl) {
    SimDriver sim;
    sim.AddDevice("KR000123", "KRVRFID Card Reader");
    RecordingEvents events;
    CKVTDeviceManager manager;
    manager.Create(
        nullptr, events, [] { return false; },
        [](HWND, int, IKVTDeviceEvents&) { return std::unique_ptr<IKVTDeviceSource>(); });
    EXPECT_FALSE(manager.UsesControl());
    EXPECT_NE(manager.CallMethod(CKVTDeviceManager::MethodPoll), 0u);
    ASSERT_EQ(events.event6.size(), 1u);
    EXPECT_EQ(events.event6[0].serial, L"KR000123");
    manager.Destroy();
    EXPECT_FALSE(manager.IsCreated());
    EXPECT_EQ(manager.CallMethod(CKVTDeviceManager::MethodPoll), 0u);
}

}  // namespace
