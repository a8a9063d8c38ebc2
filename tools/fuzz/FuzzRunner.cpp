#include "tools/fuzz/FuzzRunner.h"

#include "framework/Handles.h"
#include "framework/WideFormat.h"
#include "tests/support/RawFiles.h"
#include "tests/support/ProcessFigures.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>

namespace {

// What the crash and hang handlers need to write the input out: set before every feed.
struct CurrentInput {
    const FuzzTarget* target = nullptr;
    const Bytes* input = nullptr;
    std::uint64_t seed = 0;
    std::uint64_t index = 0;
    std::wstring outFolder;
    HANDLE feeder = nullptr;  // the thread that feeds the inputs
    std::atomic<ULONGLONG> startCpu{0};
    std::atomic<ULONGLONG> startTick{0};
    std::atomic<bool> busy{false};
};
CurrentInput g_current;

std::wstring CasePath(const wchar_t* kind) {
    return fw::Format(L"%s\\%S-%I64u-%I64u.%s", g_current.outFolder.c_str(), g_current.target->name, g_current.seed,
                      g_current.index, kind);
}

void WriteCase(const wchar_t* kind) {
    if (!g_current.target || !g_current.input) return;
    const std::wstring path = CasePath(kind);
    fw::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file && !g_current.input->empty()) {
        ::WriteFile(file.get(), g_current.input->data(), static_cast<DWORD>(g_current.input->size()), &written,
                    nullptr);
    }
    std::printf("%s: input %llu (seed %llu) written to %s\n", g_current.target->name,
                static_cast<unsigned long long>(g_current.index), static_cast<unsigned long long>(g_current.seed),
                fw::ToCodePage(path, CP_UTF8).c_str());
    std::fflush(stdout);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
    std::printf("CRASH: exception %08lX\n", exception->ExceptionRecord->ExceptionCode);
    WriteCase(L"crash");
    ::TerminateProcess(::GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

[[noreturn]] void OnTerminate() {
    std::printf("CRASH: an exception left the parser\n");
    WriteCase(L"crash");
    ::TerminateProcess(::GetCurrentProcess(), 3);
    std::abort();
}

// The thread's user and kernel time so far, in milliseconds.
ULONGLONG CpuMs(HANDLE thread) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetThreadTimes(thread, &created, &exited, &kernel, &user)) return 0;
    const auto ticks = [](const FILETIME& time) { return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime; };
    return (ticks(kernel) + ticks(user)) / 10000;
}

// Watches the feed in progress from its own thread: one that has used the bound of CPU time
// is a hang (a parser that loops). The feeder's CPU time, not the clock, so that a machine
// busy with other work does not make a quick input look hung; a feed that waits instead of
// working is a hang once the clock has run for ten times the bound.
class HangWatch {
public:
    explicit HangWatch(unsigned hangMs) : hangMs_(hangMs), thread_([this] { Watch(); }) {}
    ~HangWatch() {
        stop_ = true;
        thread_.join();
    }

private:
    void Watch() {
        while (!stop_) {
            ::Sleep(50);
            if (!g_current.busy) continue;
            const ULONGLONG cpu = CpuMs(g_current.feeder) - g_current.startCpu;
            const ULONGLONG clock = ::GetTickCount64() - g_current.startTick;
            if (cpu > hangMs_ || clock > 10ull * hangMs_) {
                std::printf("HANG: one input took over %u ms of CPU time (%llu ms), or %llu ms\n", hangMs_, cpu, clock);
                ::SuspendThread(g_current.feeder);  // so that the input written is the one it is on
                WriteCase(L"hang");
                ::TerminateProcess(::GetCurrentProcess(), 4);
            }
        }
    }
    const unsigned hangMs_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void InstallHandlers(const FuzzOptions& options) {
    g_current.outFolder = options.outFolder;
    // Kept for the process's life: the hang watch reads this thread's times.
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &g_current.feeder,
                      THREAD_QUERY_LIMITED_INFORMATION | THREAD_SUSPEND_RESUME, FALSE, 0);
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    ::SetUnhandledExceptionFilter(OnCrash);
    std::set_terminate(OnTerminate);
}

// One feed under watch; false with the fault written out when a promise broke.
bool FeedWatched(const FuzzTarget& target, const Bytes& input, std::uint64_t seed, std::uint64_t index,
                 std::string& fault) {
    g_current.target = &target;
    g_current.input = &input;
    g_current.seed = seed;
    g_current.index = index;
    g_current.startCpu = CpuMs(g_current.feeder);
    g_current.startTick = ::GetTickCount64();
    g_current.busy = true;
    const bool kept = target.feed(input, fault);
    g_current.busy = false;
    if (!kept) {
        std::printf("FAULT: %s\n", fault.c_str());
        WriteCase(L"fault");
    }
    return kept;
}

const FuzzTarget* FindTarget(const std::string& name) {
    for (const auto& target : FuzzTargets()) {
        if (name == target.name) return &target;
    }
    return nullptr;
}

}  // namespace

int RunFuzz(const FuzzOptions& options) {
    InstallHandlers(options);
    HangWatch watch(options.hangMs);
    const HANDLE self = ::GetCurrentProcess();
    bool anyFault = false;
    for (const auto& target : FuzzTargets()) {
        if (!options.only.empty() && options.only != target.name) continue;
        const Mutator mutator(target.seeds(), target.maxSize);
        std::uint64_t faults = 0;
        std::uint64_t warmMemory = 0;
        std::uint64_t peakMemory = 0;
        DWORD slowest = 0;
        const DWORD start = ::GetTickCount();
        for (std::uint64_t done = 1; done <= options.count; ++done) {
            const std::uint64_t index = options.first + done - 1;
            const Bytes input = mutator.Make(options.seed, index);
            const DWORD began = ::GetTickCount();
            std::string fault;
            if (!FeedWatched(target, input, options.seed, index, fault)) ++faults;
            slowest = std::max<DWORD>(slowest, ::GetTickCount() - began);
            if (done % 1000 == 0 || done == options.count) {
                const std::uint64_t memory = CommittedPrivateBytes(self);
                if (done == 1000 || warmMemory == 0) warmMemory = memory;
                peakMemory = std::max(peakMemory, memory);
            }
        }
        const bool grew = peakMemory > warmMemory + options.memoryGrowthBound;
        if (grew) std::printf("FAULT: %s: committed memory grew beyond the bound\n", target.name);
        anyFault = anyFault || faults || grew;
        std::printf(
            "%-18s %8llu inputs %8.1f s  slowest %5lu ms  faults %llu  private memory %.1f MB after warm-up, peak %.1f MB\n",
            target.name, static_cast<unsigned long long>(options.count), (::GetTickCount() - start) / 1000.0, slowest,
            static_cast<unsigned long long>(faults), warmMemory / 1048576.0, peakMemory / 1048576.0);
        std::fflush(stdout);
    }
    RemoveFuzzScratchFolder();
    return anyFault ? 1 : 0;
}

int ReplayInput(const std::string& name, const std::wstring& file) {
    const FuzzTarget* target = FindTarget(name);
    if (!target) {
        std::printf("no target %s\n", name.c_str());
        return 2;
    }
    FuzzOptions options;
    options.outFolder = FuzzScratchFolder();
    InstallHandlers(options);
    HangWatch watch(options.hangMs);
    if (::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::printf("cannot read the input\n");
        return 2;
    }
    const Bytes input = ReadBytes(file);
    std::string fault;
    const bool kept = FeedWatched(*target, input, 0, 0, fault);
    std::printf("%s: %s\n", target->name, kept ? "kept its promises" : fault.c_str());
    RemoveFuzzScratchFolder();
    return kept ? 0 : 1;
}
