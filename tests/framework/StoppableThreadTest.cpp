// Threads stopped by their flag and a bounded wait: an owner that gives up waiting lets
// go and the thread ends by itself; a wait that handles sent messages cannot deadlock
// with a thread that sends to the owner's window.
#include "framework/CStoppableThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > end) return false;
        ::Sleep(10);
    }
    return true;
}

TEST(StoppableThread, StopEndsAThreadThatWatchesItsFlag) {
    fw::CStoppableThread thread;
    auto passes = std::make_shared<std::atomic<int>>(0);
    ASSERT_TRUE(thread.Start([passes](const fw::CStoppableThread::Control& c) {
        while (!c.stop.load()) {
            ++*passes;
            ::Sleep(5);
        }
    }));
    EXPECT_TRUE(thread.Running());
    ASSERT_TRUE(WaitFor([&] { return passes->load() > 2; }, 5000));
    EXPECT_TRUE(thread.Stop(5000, false));
    EXPECT_FALSE(thread.Running());
}

TEST(StoppableThread, AThreadThatEndsAloneClosesItsOwnHandle) {
    fw::CStoppableThread thread;
    ASSERT_TRUE(thread.Start([](const fw::CStoppableThread::Control&) {}));
    EXPECT_TRUE(WaitFor([&] { return !thread.Running(); }, 5000));
    EXPECT_TRUE(thread.Stop(0, false));
}

TEST(StoppableThread, AnOwnerThatGivesUpReturnsInTimeAndTheThreadEndsLater) {
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    {
        fw::CStoppableThread thread;
        // Blocked in something that ignores the flag, as a read from a silent server.
        ASSERT_TRUE(thread.Start([release, ended](const fw::CStoppableThread::Control&) {
            while (!release->load()) ::Sleep(5);
            ended->store(true);
        }));
        const auto before = Clock::now();
        EXPECT_FALSE(thread.Stop(300, false));
        EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(2000));
        EXPECT_FALSE(thread.Running());
    }  // the owner is gone; the thread only holds what it captured
    release->store(true);
    EXPECT_TRUE(WaitFor([&] { return ended->load(); }, 5000));
}

TEST(StoppableThread, WaitHandlingSentMessagesLetsTheThreadsMessageThrough) {
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    auto answered = std::make_shared<std::atomic<bool>>(false);
    fw::CStoppableThread thread;
    ASSERT_TRUE(thread.Start([window, answered](const fw::CStoppableThread::Control&) {
        ::SendMessageW(window, WM_NULL, 0, 0);  // waits for the owner's thread
        answered->store(true);
    }));
    EXPECT_TRUE(thread.Stop(5000, true));
    EXPECT_TRUE(answered->load());
    ::DestroyWindow(window);
}

}  // namespace
