// SiteTerminalSim <data folder> <status folder> <computer> [options]: one round of a
// terminal's site reports under a computer name of the caller's, so one prefix stands in
// for a site's several terminals. It runs the kiosk's own status model and round (the
// status file, then the queued alerts); only the facts and the clock are the caller's.
//   /age:SECONDS        the status is as of this long ago (a terminal gone quiet)
//   /noreader /notester /nocamera /nopicture
//   /databases:A/C      available of configured (default 1/1)
//   /queued:N           results waiting in its queue
//   /positive:NAME;ID   a positive test of that employee just shown (alert queued first)
//   /url:ADDRESS        the alert address
// Exit code 0: the round ended and wrote the status; 1: it did not; 2: wrong arguments.
#include "kiosk/status/CSiteReporter.h"
#include "kiosk/status/CStatusModel.h"
#include "database/TestStamp.h"
#include "framework/WideFormat.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr unsigned kRoundWaitMs = 60000;

SYSTEMTIME Shifted(const SYSTEMTIME& time, long long seconds) {
    FILETIME file{};
    ::SystemTimeToFileTime(&time, &file);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = file.dwLowDateTime;
    ticks.HighPart = file.dwHighDateTime;
    ticks.QuadPart -= static_cast<ULONGLONG>(seconds) * 10000000ull;
    file.dwLowDateTime = ticks.LowPart;
    file.dwHighDateTime = ticks.HighPart;
    SYSTEMTIME shifted{};
    ::FileTimeToSystemTime(&file, &shifted);
    return shifted;
}

bool Option(const std::wstring& arg, const wchar_t* name, std::wstring& value) {
    const std::wstring prefix = name;
    if (arg.compare(0, prefix.size(), prefix) != 0) return false;
    value = arg.substr(prefix.size());
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fwprintf(stderr, L"Usage: SiteTerminalSim <data folder> <status folder> <computer> [options]\n");
        return 2;
    }
    const std::wstring data = argv[1], statusFolder = argv[2], computer = argv[3];
    long long age = 0;
    bool reader = true, tester = true;
    CameraState camera = CameraState::Present;
    int available = 1, configured = 1, queued = 0;
    std::wstring positive, url;
    for (int i = 4; i < argc; ++i) {
        const std::wstring arg = argv[i];
        std::wstring value;
        if (Option(arg, L"/age:", value)) {
            age = std::wcstoll(value.c_str(), nullptr, 10);
        } else if (arg == L"/noreader") {
            reader = false;
        } else if (arg == L"/notester") {
            tester = false;
        } else if (arg == L"/nocamera") {
            camera = CameraState::Absent;
        } else if (arg == L"/nopicture") {
            camera = CameraState::NoPicture;
        } else if (Option(arg, L"/databases:", value)) {
            std::swscanf(value.c_str(), L"%d/%d", &available, &configured);
        } else if (Option(arg, L"/queued:", value)) {
            queued = static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
        } else if (Option(arg, L"/positive:", value)) {
            positive = value;
        } else if (Option(arg, L"/url:", value)) {
            url = value;
        } else {
            std::fwprintf(stderr, L"Unknown option %ls\n", arg.c_str());
            return 2;
        }
    }

    SYSTEMTIME local{}, utc{};
    ReadClock(utc, local);
    local = Shifted(local, age);
    utc = Shifted(utc, age);
    CStatusModel model(computer, L"1.0.0", Shifted(local, 3600));
    model.SetDevices(reader, tester, camera);
    model.SetDatabases(available, configured);
    model.SetQueued(queued);
    CSiteReporter reporter(data + L"\\AlertQueue");
    if (!positive.empty()) {
        const std::wstring stamp = FormatTestStamp(local);
        const size_t split = positive.find(L';');
        const AlertRecord alert{stamp,
                                LocalTimeText(local),
                                computer,
                                positive.substr(0, split),
                                split == std::wstring::npos ? L"" : positive.substr(split + 1),
                                data + L"\\" + stamp + L".ebrodex.png"};
        model.OnTest(stamp, true, local);
        if (!reporter.Alerts().Add(alert)) return 1;
    }
    if (!reporter.StartRound({statusFolder, url}, model.Snapshot(TerminalMode::Running, local, utc)) ||
        !reporter.WaitBriefly(kRoundWaitMs))
        return 1;
    int result = 0;
    for (const auto& line : reporter.TakeLogLines()) {
        std::fwprintf(stdout, L"%ls\n", line.c_str());
        if (line.find(L"could not") != std::wstring::npos) result = 1;
    }
    return result;
}
