// The tester worker end to end: simulated testers on COM21..COM23, the worker on its own
// thread as the kiosk runs it, and a hidden window of the test that takes its notices.
#include "tests/support/TesterSimControl.h"

#include "devices/CTesterWorker.h"
#include "framework/WindowNotice.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Notice {
    Clock::time_point at;
    std::int32_t lamp;  // lastLamp as the window saw it while handling the notice
};

// The notice the worker's callback sends here, as the kiosk's sends its own.
constexpr UINT kLampNotice = WM_APP + 33;

// A message-only window that records every lamp notice it is sent.
class NoticeWindow {
public:
    explicit NoticeWindow(const std::atomic<std::int32_t>& lastLamp) : lastLamp_(lastLamp) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &NoticeWindow::Procedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"EbxTesterNoticeWindow";
        ::RegisterClassW(&windowClass);
        window_ = ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    windowClass.hInstance, this);
    }
    ~NoticeWindow() {
        if (window_) ::DestroyWindow(window_);
    }
    NoticeWindow(const NoticeWindow&) = delete;
    NoticeWindow& operator=(const NoticeWindow&) = delete;

    HWND Handle() const { return window_; }
    const std::vector<Notice>& Notices() const { return notices_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<NoticeWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == kLampNotice && self) {
            self->notices_.push_back({Clock::now(), self->lastLamp_.load()});
            return 1;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    const std::atomic<std::int32_t>& lastLamp_;
    std::vector<Notice> notices_;
    HWND window_ = nullptr;
};

// Waits for the condition while handling this thread's messages, as a window thread does.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

class TesterWorkerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Connected()) << "tester simulator not reachable";
        for (const char* port : {"COM21", "COM22", "COM23"}) {
            ASSERT_TRUE(sim.Set(port, "plug"));
            ASSERT_TRUE(sim.Set(port, "silent"));
            ASSERT_TRUE(sim.Set(port, "reset"));
        }
        ASSERT_TRUE(window.Handle());
    }
    void TearDown() override { StopWorker(); }

    void StartWorker() {
        stopTester.store(false);
        job =
            std::async(std::launch::async, CTesterWorker(
                                               tester, [hwnd = window.Handle()] { fw::SendNotice(hwnd, kLampNotice); },
                                               stopTester, testerPresent, lastLamp));
    }
    bool StopWorker() {
        if (!job.valid()) return true;
        stopTester.store(true);
        const bool ended =
            PumpUntil([this] { return job.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000);
        job = {};
        return ended;
    }

    size_t NoticeCount() const { return window.Notices().size(); }
    bool PumpUntilNotices(size_t count, DWORD timeoutMs = 6000) {
        return PumpUntil([&] { return NoticeCount() >= count; }, timeoutMs);
    }
    bool PumpUntilLamp(LampCode lamp, DWORD timeoutMs = 6000) {
        return PumpUntil([&] { return NoticeCount() > 0 && window.Notices().back().lamp == lamp; }, timeoutMs);
    }
    bool PumpUntilQueries(const char* port, int count, DWORD timeoutMs = 8000) {
        return PumpUntil([&] { return sim.Count(port, "queries") >= count; }, timeoutMs);
    }

    TesterSimControl sim;
    std::atomic<bool> stopTester{false};
    std::atomic<bool> testerPresent{false};
    std::atomic<std::int32_t> lastLamp{0};
    CAlcoTester tester;
    NoticeWindow window{lastLamp};
    std::future<void> job;
};

TEST_F(TesterWorkerTest, FindsTheTesterSoonAfterItAnswersAndReportsEveryReading) {
    StartWorker();
    ASSERT_TRUE(PumpUntilQueries("COM21", 1));  // the worker is searching
    const auto answering = Clock::now();
    ASSERT_TRUE(sim.Set("COM22", "lamp green"));
    ASSERT_TRUE(PumpUntilNotices(1));
    const double foundMs = MsBetween(answering, window.Notices()[0].at);
    std::printf("first reading %.0f ms after the tester began to answer\n", foundMs);
    EXPECT_LT(foundMs, 4000.0);
    EXPECT_EQ(window.Notices()[0].lamp, LampGreen);
    EXPECT_TRUE(testerPresent.load());

    ASSERT_TRUE(sim.Set("COM22", "lamp red"));
    ASSERT_TRUE(PumpUntilLamp(LampRed));
    EXPECT_EQ(lastLamp.load(), LampRed);

    const size_t first = NoticeCount();
    ASSERT_TRUE(PumpUntilNotices(first + 5, 10000));
    const auto& notices = window.Notices();
    const double periodMs = MsBetween(notices[first].at, notices[first + 4].at) / 4;
    std::printf("worker period with the tester present: %.0f ms\n", periodMs);
    EXPECT_GT(periodMs, 1050.0);
    EXPECT_LT(periodMs, 2000.0);
}

TEST_F(TesterWorkerTest, LosesTheTesterWhenItFallsSilentAndFindsItAgain) {
    ASSERT_TRUE(sim.Set("COM21", "lamp none"));
    StartWorker();
    ASSERT_TRUE(PumpUntilNotices(1));
    EXPECT_EQ(window.Notices()[0].lamp, LampNone);
    EXPECT_TRUE(testerPresent.load());

    ASSERT_TRUE(sim.Set("COM21", "silent"));
    ASSERT_TRUE(PumpUntil([&] { return !testerPresent.load(); }, 6000));
    const size_t notices = NoticeCount();
    const int walksBefore = sim.Count("COM23", "queries");
    ASSERT_TRUE(PumpUntilQueries("COM23", walksBefore + 2));  // two walks later
    EXPECT_EQ(NoticeCount(), notices);

    ASSERT_TRUE(sim.Set("COM21", "lamp green"));
    ASSERT_TRUE(PumpUntilLamp(LampGreen));
    EXPECT_TRUE(testerPresent.load());
}

TEST_F(TesterWorkerTest, TesterUnpluggedWhileOpenIsLostThenFoundWhenPluggedBackIn) {
    ASSERT_TRUE(sim.Set("COM23", "lamp red"));
    StartWorker();
    ASSERT_TRUE(PumpUntilLamp(LampRed));
    ASSERT_TRUE(sim.Set("COM23", "unplug"));
    ASSERT_TRUE(PumpUntil([&] { return !testerPresent.load(); }, 6000));

    ASSERT_TRUE(sim.Set("COM23", "plug"));
    ASSERT_TRUE(sim.Set("COM23", "lamp green"));
    ASSERT_TRUE(PumpUntilLamp(LampGreen, 8000));
    EXPECT_TRUE(testerPresent.load());
}

TEST_F(TesterWorkerTest, WithNoTesterNoReadingIsEverSent) {
    StartWorker();
    ASSERT_TRUE(PumpUntilQueries("COM23", 3, 10000));  // three walks over every port
    EXPECT_TRUE(StopWorker());
    EXPECT_EQ(NoticeCount(), 0u);
    EXPECT_FALSE(testerPresent.load());
    EXPECT_EQ(lastLamp.load(), LampNone);
    for (const char* port : {"COM21", "COM22"}) EXPECT_GE(sim.Count(port, "queries"), 3) << port;
}

TEST_F(TesterWorkerTest, StopEndsTheWorkerAfterItsPassAndClosesThePort) {
    ASSERT_TRUE(sim.Set("COM21", "lamp green"));
    StartWorker();
    ASSERT_TRUE(PumpUntilNotices(1));
    const auto stopping = Clock::now();
    EXPECT_TRUE(StopWorker());
    std::printf("worker ended %.0f ms after the stop flag was set\n", MsBetween(stopping, Clock::now()));
    EXPECT_FALSE(tester.IsOpen());
    const int queries = sim.Count("COM21", "queries");
    EXPECT_FALSE(PumpUntilQueries("COM21", queries + 1, 1500));
}

TEST_F(TesterWorkerTest, WindowThatDoesNotAnswerDoesNotHoldTheWorkerUp) {
    ASSERT_TRUE(sim.Set("COM21", "lamp green"));
    StartWorker();
    ASSERT_TRUE(PumpUntilNotices(1));
    // This thread stops handling messages: each notice then gives up after its time-out.
    const int queries = sim.Count("COM21", "queries");
    EXPECT_TRUE(testing_support::WaitUntil([&] { return sim.Count("COM21", "queries") >= queries + 2; }, 8000));
    EXPECT_TRUE(testerPresent.load());
}

}  // namespace
