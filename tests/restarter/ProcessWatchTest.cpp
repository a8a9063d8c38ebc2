// The wait for the terminal's process: opened once, by its ID, while it is alive.
#include "restarter/CProcessWatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Events stand in for process handles: both are signalled when "ended". After the first
// open, the ID belongs to another process that never ends (the ID was reused).
TEST(ProcessWatch, WaitsOnTheProcessOpenedAtTheStartNotOnALaterOwnerOfItsId) {
    fw::UniqueHandle watched(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    fw::UniqueHandle stranger(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    int opens = 0;
    const auto open = [&](DWORD id) -> HANDLE {
        EXPECT_EQ(id, 4242u);
        HANDLE source = ++opens == 1 ? watched.get() : stranger.get();
        HANDLE copy = nullptr;
        ::DuplicateHandle(::GetCurrentProcess(), source, ::GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
        return copy;
    };
    const CProcessWatch watch(4242, open);
    EXPECT_FALSE(watch.Ended());
    EXPECT_FALSE(watch.Ended());
    ::SetEvent(watched.get());
    EXPECT_TRUE(watch.Ended());
    EXPECT_EQ(opens, 1);
}

TEST(ProcessWatch, AProcessThatCannotBeOpenedHasEnded) {
    const CProcessWatch watch(17, [](DWORD) -> HANDLE { return nullptr; });
    EXPECT_TRUE(watch.Ended());
}

TEST(ProcessWatch, ARealProcessByItsId) {
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(exe) + L"\" --gtest_list_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(::CreateProcessW(exe, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                                 &startup, &info));
    fw::UniqueHandle process(info.hProcess);
    fw::UniqueHandle thread(info.hThread);
    const CProcessWatch watch(info.dwProcessId);
    EXPECT_FALSE(watch.Ended());
    ::TerminateProcess(process.get(), 0);
    ::WaitForSingleObject(process.get(), 20000);
    EXPECT_TRUE(watch.Ended());
    EXPECT_TRUE(CProcessWatch(info.dwProcessId + 1000000).Ended()) << "no such process";
}

}  // namespace
