// The kiosk's background-job protocol: start, stop flag, brief waits, the wait on
// release, notices sent with a time-out, and the hand-over of the picture list.
#include "kiosk/CBackgroundJob.h"
#include "kiosk/CJobSet.h"
#include "kiosk/CJobSlot.h"
#include "kiosk/CQueuedResultsJob.h"

#include "kiosk/KioskMessages.h"
#include "app/EventLog.h"
#include "framework/CWnd.h"
#include "framework/WindowNotice.h"
#include "storage/CKVTKeyFile.h"
#include "tests/app/TerminalLog.h"
#include "tests/database/CardIndexFiles.h"
#include "tests/database/LookupFixtures.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A job of passes, like the tester worker's: each pass takes passMs, the flag is read between passes.
void RunPasses(const std::atomic<bool>& stop, std::atomic<int>& passes, int passMs) {
    while (!stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(passMs));
        ++passes;
    }
}

TEST(KioskJobSlot, StoppingDuringAPassReturnsAtOnceAndReleaseWaitsForThePass) {
    std::atomic<int> passes{0};
    auto slot = std::make_unique<CJobSlot>();
    slot->Start([&] { RunPasses(slot->StopFlag(), passes, 400); });
    while (passes.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const auto stopAt = Clock::now();
    slot->RequestStop();
    slot->WaitBriefly(10);
    EXPECT_LT(MsSince(stopAt), 200) << "closing the window must not wait for the pass";
    EXPECT_TRUE(slot->IsRunning());

    slot.reset();                 // the dialog object's destruction
    EXPECT_GE(passes.load(), 2);  // the pass under way was finished
}

TEST(KioskJobSlot, StopFlagEndsAListJobAfterTheEntryItIsOn) {
    std::atomic<int> entries{0};
    std::atomic<bool> release{false};
    CJobSlot slot;
    slot.Start([&] {
        for (int i = 0; i < 1000; ++i) {
            if (slot.StopFlag().load()) return;
            ++entries;
            while (entries.load() == 3 && !release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (entries.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    slot.RequestStop();
    release = true;
    slot.Wait();
    EXPECT_EQ(entries.load(), 3);
}

TEST(KioskJobSlot, AJobThatThrowsEndsQuietly) {
    CJobSlot slot;
    slot.Start([] { throw std::runtime_error("share went away"); });
    slot.Wait();
    EXPECT_FALSE(slot.HasJob());
}

// A window on the test thread, which then blocks: the job's notice gives up after 1000 ms.
TEST(KioskJobSlot, NoticeToABlockedWindowTimesOutAndTheJobEnds) {
    HWND window = ::CreateWindowExW(0, L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    std::atomic<bool> answered{true};
    CJobSlot slot;
    const auto start = Clock::now();
    slot.Start([&] { answered = fw::SendNotice(window, WM_BACKGROUNDS_READY); });
    slot.Wait();  // the window thread waits for the job instead of answering
    const long long waited = MsSince(start);
    EXPECT_FALSE(answered.load());
    EXPECT_GE(waited, 900);
    EXPECT_LT(waited, 5000);
    ::DestroyWindow(window);
}

// Shutting down: the second job is asked to stop while the first still winds down
// (here the first waits for the second to have seen its stop), and WaitAll ends both.
TEST(KioskJobSet, EveryJobIsAskedToStopBeforeAnyIsWaitedFor) {
    CJobSlot first, second;
    std::atomic<bool> secondStopped{false}, firstSawSecondStop{false};
    first.Start([&] {
        while (!first.StopFlag().load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        firstSawSecondStop = testing_support::WaitUntil([&] { return secondStopped.load(); }, 5000, 1);
    });
    second.Start([&] {
        while (!second.StopFlag().load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        secondStopped = true;
    });
    CJobSet jobs;
    jobs.Add(first);
    jobs.Add(second);

    jobs.StopAll(20000);
    jobs.WaitAll();
    EXPECT_TRUE(firstSawSecondStop.load());
    EXPECT_FALSE(first.HasJob());
    EXPECT_FALSE(second.HasJob());
}

TEST(KioskBackgroundJob, FirstListIsTakenByWaiting) {
    CBackgroundJob job;
    job.Start([](CBackgroundJob::List& list, const std::atomic<bool>&) { list = {L"a.jpg", L"b.jpg"}; }, nullptr);
    EXPECT_EQ(job.WaitForList(), (CBackgroundJob::List{L"a.jpg", L"b.jpg"}));
    CBackgroundJob::List taken;
    EXPECT_FALSE(job.TakeFinished(taken)) << "its notice, handled later, finds nothing to take";
}

// A window that takes the list on the job's notice, as the kiosk does.
class ListWindow : public fw::CWnd {
public:
    explicit ListWindow(CBackgroundJob& job) : job_(job) {
        OnMessage(WM_BACKGROUNDS_READY, [this](WPARAM, LPARAM) -> LRESULT {
            CBackgroundJob::List list;
            if (job_.TakeFinished(list)) shown = std::move(list);
            return 1;
        });
    }
    bool Create() { return CreateEx(0, L"Static", L"", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0); }
    // Handles messages here, on the window's thread, until the condition holds.
    static bool PumpUntil(const std::function<bool()>& condition) {
        return testing_support::WaitUntil(
            [&] {
                MSG msg;
                while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
                return condition();
            },
            10000, 1);
    }
    CBackgroundJob::List shown;

private:
    CBackgroundJob& job_;
};

// The loader sends its notice from inside the job: the window must take the list then,
// while the job still waits for the answer.
TEST(KioskBackgroundJob, ARenewedListArrivesWithItsNoticeAndReplacesTheShownOne) {
    CBackgroundJob job;
    ListWindow window(job);
    ASSERT_TRUE(window.Create());
    const HWND hwnd = window.GetSafeHwnd();
    std::atomic<int> answered{0};
    const auto notify = [hwnd, &answered] {
        if (fw::SendNotice(hwnd, WM_BACKGROUNDS_READY)) ++answered;
    };

    job.Start([](CBackgroundJob::List& list, const std::atomic<bool>&) { list = {L"a.jpg", L"b.jpg"}; }, notify);
    window.shown = job.WaitForList();  // the first list, taken by waiting; its notice goes unanswered
    EXPECT_EQ(window.shown, (CBackgroundJob::List{L"a.jpg", L"b.jpg"}));

    answered = 0;
    job.Start([](CBackgroundJob::List& list, const std::atomic<bool>&) { list = {L"c.jpg"}; }, notify);
    ASSERT_TRUE(ListWindow::PumpUntil([&] { return answered.load() == 1; }));
    EXPECT_EQ(window.shown, (CBackgroundJob::List{L"c.jpg"}));

    job.Start([](CBackgroundJob::List&, const std::atomic<bool>&) {}, notify);
    ASSERT_TRUE(ListWindow::PumpUntil([&] { return answered.load() == 2; }));
    EXPECT_EQ(window.shown, (CBackgroundJob::List{L"c.jpg"})) << "an empty renewal keeps the list";
    job.Wait();
}

TEST(KioskBackgroundJob, LateNoticeOfAnOlderRunTakesNothingFromANewerOne) {
    CBackgroundJob job;
    job.Start([](CBackgroundJob::List& list, const std::atomic<bool>&) { list = {L"old.jpg"}; }, nullptr);
    job.Wait();  // the old run finished; its notice has not been handled yet

    std::atomic<bool> release{false};
    std::atomic<bool> filling{false};
    job.Start(
        [&](CBackgroundJob::List& list, const std::atomic<bool>&) {
            list.push_back(L"new-1.jpg");
            filling = true;
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            list.push_back(L"new-2.jpg");
        },
        nullptr);
    while (!filling.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    CBackgroundJob::List shown{L"shown.jpg"};
    EXPECT_FALSE(job.TakeFinished(shown));  // the old run's late notice
    EXPECT_EQ(shown, (CBackgroundJob::List{L"shown.jpg"}));

    release = true;
    job.Wait();
    EXPECT_TRUE(job.TakeFinished(shown));  // the new run's own notice
    EXPECT_EQ(shown, (CBackgroundJob::List{L"new-1.jpg", L"new-2.jpg"}));
}

TEST(KioskBackgroundJob, AnEmptyNewListKeepsTheOldOne) {
    CBackgroundJob job;
    job.Start([](CBackgroundJob::List&, const std::atomic<bool>&) {}, nullptr);
    job.Wait();
    CBackgroundJob::List shown{L"keep.jpg"};
    EXPECT_FALSE(job.TakeFinished(shown));
    EXPECT_EQ(shown, (CBackgroundJob::List{L"keep.jpg"}));
}

TEST(KioskBackgroundJob, ANewRunStopsAndWaitsForTheOneStillGoing) {
    CBackgroundJob job;
    std::atomic<bool> firstSawStop{false};
    std::atomic<bool> firstStarted{false};
    job.Start(
        [&](CBackgroundJob::List&, const std::atomic<bool>& stop) {
            firstStarted = true;
            while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            firstSawStop = true;
        },
        nullptr);
    while (!firstStarted.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job.Start(
        [](CBackgroundJob::List& list, const std::atomic<bool>& stop) {
            if (!stop.load()) list = {L"fresh.jpg"};
        },
        nullptr);
    EXPECT_TRUE(firstSawStop.load());
    EXPECT_EQ(job.WaitForList(), (CBackgroundJob::List{L"fresh.jpg"}));
}

// The queued results' job saves off the window thread and tells the window, which
// writes the log line; a result whose database is not available stays queued.
class QueueWindow : public fw::CWnd {
public:
    explicit QueueWindow(CQueuedResultsJob& job) {
        OnMessage(WM_QUEUED_RESULT_SAVED, [this, &job](WPARAM, LPARAM) -> LRESULT {
            saved += job.TakeSaved();
            return 1;
        });
    }
    int saved = 0;
};

// One queued red result for "emp" of a database, and a window on this thread to tell.
class KioskQueuedResults : public ::testing::Test {
protected:
    void SetUp() override {
        ::CreateDirectoryW((database / L"emp").c_str(), nullptr);
        ASSERT_TRUE(WritePatientProfile(database / L"emp", {{L"EbrodexDate", L"01012027080000"}}));
        ASSERT_TRUE(job.Queue({database.path(), L"emp", L"10032027091500", kAlcoholBad, {}, {}, {}}));
        ASSERT_TRUE(window.CreateEx(0, L"Static", L"", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0));
    }
    TestFolder database{L"queued-job-db"}, data{L"queued-job-data"};
    CQueuedResultsJob job{data / L"ResultQueue"};
    QueueWindow window{job};
};

TEST_F(KioskQueuedResults, ASavedResultIsToldToTheWindowAndLeavesTheQueue) {
    job.Retry({L"X:\\elsewhere"}, window.GetSafeHwnd(), {10, 10});
    job.Wait();
    EXPECT_FALSE(job.IsEmpty()) << "its database was not available";

    std::wstring upper = database.path();
    for (auto& c : upper) c = static_cast<wchar_t>(::towupper(c));
    job.Retry({upper}, window.GetSafeHwnd(), {10, 10});  // the list may spell the folder otherwise
    ASSERT_TRUE(ListWindow::PumpUntil([&] { return window.saved == 1; }));
    job.Wait();
    EXPECT_TRUE(job.IsEmpty());
    EXPECT_EQ(ProfileValue(database / L"emp\\patient.profile", L"EbrodexDate"), L"10032027091500");
    EXPECT_EQ(ProfileValue(database / L"emp\\patient.profile", L"QuodexUserRestrictQuantity"), L"1");
}

// Each save writes a log line when the window hears of it: a window thread busy for
// longer than a sent notice waits must still hear of it once it handles messages again.
TEST_F(KioskQueuedResults, ASaveWhileTheWindowIsBusyIsToldOnceItHandlesMessagesAgain) {
    job.Retry({database.path()}, window.GetSafeHwnd(), {10, 10});
    job.Wait();  // busy: no message is handled until the job has ended
    ASSERT_TRUE(ListWindow::PumpUntil([&] { return window.saved == 1; }));
}

// A result the data folder cannot take is held, counts as waiting, and is written to
// the queue once the folder can be written (here a file stood where the queue's folder goes).
TEST(KioskQueuedResultsHeld, AResultTheFolderCannotTakeIsHeldUntilItCan) {
    TestFolder data(L"queued-held-data");
    ASSERT_TRUE(testing_support::WriteFileBytes(data / L"ResultQueue", "in the way"));
    CQueuedResultsJob job(data / L"ResultQueue");
    EXPECT_TRUE(job.IsEmpty());
    EXPECT_FALSE(job.Queue({L"C:\\db", L"emp", L"10032027091500", kAlcoholGood, {}, {}, {}}));
    EXPECT_FALSE(job.Queue({L"C:\\db", L"emp", L"10032027091600", kAlcoholBad, {}, {}, {}}));
    EXPECT_FALSE(job.IsEmpty()) << "held results wait too";
    EXPECT_EQ(job.QueueHeldBack(), 0);
    ASSERT_TRUE(::DeleteFileW((data / L"ResultQueue").c_str()));
    EXPECT_EQ(job.QueueHeldBack(), 2);
    EXPECT_EQ(job.QueueHeldBack(), 0);
    const std::vector<QueuedResult> queued = CResultQueue(data / L"ResultQueue").List();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].stamp, L"10032027091500");
    EXPECT_EQ(queued[1].alcoholState, kAlcoholBad);
}

// Hostile entries in the queue's folder (as another program or a damaged disk could leave
// them): an employee folder that leads out of the database folder onto a real profile,
// a photo named anywhere. The retry acts on none of them, touches nothing outside the
// database and queue folders, and the work log says why each was set aside.
TEST(KioskQueuedResultsHostile, HostileEntriesAreSetAsideWithAWorkLogLineAndNothingIsTouched) {
    using testing_support::FileExists;
    using testing_support::ReadFileBytes;
    using testing_support::WideToUtf8;
    TestFolder root(L"queued-hostile");
    const std::wstring database = root / L"db", queueFolder = root / L"data\\ResultQueue";
    ::CreateDirectoryW(database.c_str(), nullptr);
    ::CreateDirectoryW((root / L"data").c_str(), nullptr);
    ::CreateDirectoryW(queueFolder.c_str(), nullptr);
    ASSERT_TRUE(WritePatientProfile(root / L"outside", {{L"Name", L"Чужой"}}));
    const std::string outsideProfile = ReadFileBytes(root / L"outside\\patient.profile");
    ASSERT_TRUE(testing_support::WriteFileBytes(root / L"victim.png", "not a kept photo"));
    ASSERT_TRUE(WritePatientProfile(database + L"\\emp", {{L"Name", L"Свой"}}));
    const std::string ownProfile = ReadFileBytes(database + L"\\emp\\patient.profile");
    const struct {
        const wchar_t* employee;
        std::wstring photo;
        const wchar_t* why;
    } entries[] = {
        {L"..\\outside", L"", L"the employee folder leads out of the database folder"},
        {L"emp", root / L"victim.png", L"the photo lies outside the queue's folder"},
    };
    int n = 0;
    for (const auto& entry : entries) {
        CKVTKeyFile file;
        const std::wstring path = queueFolder + L"\\hostile" + std::to_wstring(++n) + L".result";
        file.Open(path, 0, 0);
        for (const auto& [key, value] : {std::pair<const wchar_t*, std::wstring>{L"DatabaseFolder", database},
                                         {L"EmployeeFolder", entry.employee},
                                         {L"EbrodexDate", L"10032027091500"},
                                         {L"AlcoholState", L"1"},
                                         {L"Photo", entry.photo},
                                         {L"Result", L"x"}})
            if (!value.empty()) file.SetValue(key, value, CKVTKeyFile::PlainMarker);
        ASSERT_TRUE(file.Save());
    }
    const std::wstring log = root / L"Ebrodex.log";
    OpenLog(log);
    CQueuedResultsJob job(queueFolder);
    job.Retry({database}, nullptr, {1, 1});
    job.Wait();
    const std::vector<std::wstring> lines = terminal_log::Messages(log);
    LogPath.clear();

    EXPECT_TRUE(job.IsEmpty());
    EXPECT_EQ(ReadFileBytes(root / L"outside\\patient.profile"), outsideProfile);
    EXPECT_FALSE(FileExists(root / L"outside\\10032027091500.quodex"));
    EXPECT_EQ(ReadFileBytes(root / L"victim.png"), "not a kept photo");
    EXPECT_EQ(ReadFileBytes(database + L"\\emp\\patient.profile"), ownProfile);
    EXPECT_FALSE(FileExists(database + L"\\emp\\10032027091500.ebrodex.png"));
    n = 0;
    for (const auto& entry : entries) {
        const std::wstring path = queueFolder + L"\\hostile" + std::to_wstring(++n) + L".result";
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            L"A queued result was set aside, it cannot be trusted: " + path + L": " + entry.why),
                  lines.end())
            << WideToUtf8(entry.why);
        EXPECT_TRUE(FileExists(path + L".aside"));
    }
}

}  // namespace
