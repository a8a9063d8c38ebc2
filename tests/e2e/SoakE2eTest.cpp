// The kiosk exe under Wine for a stretch of a working day: a scripted visit (card, breath
// with the simulated webcam running, result) every few seconds, employees in turn with
// green and red lamps and now and then an unknown card; the kiosk's handles, committed
// private memory, threads and its own count of GDI and GDI+ objects taken at every
// sample must stay flat after warm-up.
// Run by ctest for a few minutes; tools/soak/soak.sh runs it for an hour or a day:
//   EBX_SOAK_MINUTES (default 4), EBX_SOAK_SAMPLE_SECONDS (default 15),
//   EBX_SOAK_VISIT_SECONDS (default 5: a visit starts at most this often; the kiosk's
//   ten-second result screen sets the pace), EBX_SOAK_WARMUP_MINUTES (default 1).
#include "storage/CKVTKeyFile.h"
#include "tests/e2e/KioskWithDevices.h"
#include "tests/support/CameraSimControl.h"
#include "tools/simulators/camera-sim/CameraSimArea.h"
#include "tests/support/ProcessFigures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace testing_support;

namespace {

unsigned Setting(const wchar_t* name, unsigned fallback) {
    wchar_t value[32] = {};
    if (!::GetEnvironmentVariableW(name, value, 32)) return fallback;
    return static_cast<unsigned>(std::wcstoul(value, nullptr, 10));
}

size_t Occurrences(const std::wstring& text, const std::wstring& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

struct Visits {
    unsigned made = 0, admitted = 0, refused = 0, unknown = 0, unrecorded = 0;
};

// Wine 8's DirectShow keeps, in the process that uses it, registry keys open for every
// enumeration of the video input category and for every device it hands out from it (the
// category's entries and, once the prefix has one, the user's device-enumerator cache),
// and one event for every filter graph made; the kiosk releases all of them (a program
// that only makes and releases a graph or an enumerator shows the same). Those handles are
// counted on their own: the keys by their names, the events by the graphs the simulated
// camera saw connected.
bool IsDeviceEnumeratorKey(const std::wstring& handle) {
    const bool key = handle.rfind(L"Key ", 0) == 0;
    return key && (handle.find(L"{860BB310-5D01-11D0-BD3B-00A0C911CE86}") != std::wstring::npos ||
                   handle.find(L"\\ActiveMovie\\devenum") != std::wstring::npos);
}

struct Sample {
    ULONGLONG secondsIn;
    long handles;
    long enumeratorKeys;
    long graphs;
    std::uint64_t privateBytes;
    long threads;
    fw::ObjectCounts objects;
    Visits visits;
};

// The figures that must not grow: the smallest reading of a span, so that what one
// moment holds (a photo being saved, a background being loaded) does not count as growth.
long OwnHandles(const Sample& s) { return s.handles - s.enumeratorKeys - s.graphs; }

struct Floor {
    long handles = 0, threads = 0, gdi = 0, gdiplus = 0;
    std::uint64_t privateBytes = 0;
};
Floor FloorOf(std::vector<Sample>::const_iterator from, std::vector<Sample>::const_iterator to) {
    Floor floor{OwnHandles(*from), from->threads, from->objects.gdiLive, from->objects.gdiplusLive, from->privateBytes};
    for (auto s = from; s != to; ++s) {
        floor.handles = std::min(floor.handles, OwnHandles(*s));
        floor.threads = std::min(floor.threads, s->threads);
        floor.gdi = std::min<long>(floor.gdi, s->objects.gdiLive);
        floor.gdiplus = std::min<long>(floor.gdiplus, s->objects.gdiplusLive);
        floor.privateBytes = std::min(floor.privateBytes, s->privateBytes);
    }
    return floor;
}

class KioskSoak : public KioskWithDevices {
protected:
    void SetUp() override {
        KioskWithDevices::SetUp();
        if (HasFatalFailure()) return;
        // No repeat-test block: the same employees come back every minute.
        ASSERT_TRUE(CKVTKeyFile().WriteValue(L"UserBlockTime", L"0", DataFolderPath() + L"\\ebrodex.profile",
                                             CKVTKeyFile::ScrambledMarker));
        ASSERT_TRUE(cameraArea_.ok());
        cameraArea_.Reset();
        ASSERT_TRUE(camera_.Register(1));
    }
    void TearDown() override {
        KioskWithDevices::TearDown();
        camera_.Unregister();
    }

    std::wstring Profile(const wchar_t* employee) const {
        return work_ + L"\\База\\" + employee + L"\\patient.profile";
    }

    // One visit of an employee: the lamp set, the card shown until the kiosk takes it
    // (it is busy for the ten seconds of the previous result screen), the result in the
    // employee's profile. Every seventh visit is a card nobody holds.
    void Visit(Visits& visits) {
        struct Employee {
            const wchar_t* folder;
            const char* line;
        } static const employees[] = {{L"Цех 1\\Иванов Иван Иванович", "Em-Marine[0000] 026,11068"},
                                      {L"Цех 1\\Петров Пётр Петрович", "Em-Marine[0000] 012,34567"},
                                      {L"Цех 2\\Смена А\\Сидорова Анна Сергеевна", "Mifare[ABCDEF01]"}};
        const unsigned n = visits.made++;
        if (n % 7 == 6) return VisitUnknown(visits);
        const Employee& employee = employees[n % 3];
        const bool red = n % 4 == 3;
        const std::wstring profile = Profile(employee.folder);
        const std::wstring before = ProfileValue(profile, L"EbrodexDate");
        SetTesters(red ? "lamp red" : "lamp green");
        const bool recorded = WaitUntil(
            [&] {
                PresentCard(employee.line);
                return WaitUntil([&] { return ProfileValue(profile, L"EbrodexDate") != before; }, 3000, 250);
            },
            60000, 0);
        SetTesters("lamp none");
        if (!recorded) ++visits.unrecorded;
        else if (red) ++visits.refused;
        else ++visits.admitted;
    }

    // An unknown card leaves no file behind: its error screen is seen in the work log,
    // read only while the kiosk is quiet (it drops a line it cannot open the log for).
    void VisitUnknown(Visits& visits) {
        const std::wstring notFound = L":\tCard ID not found\r\n";
        WaitForQuietLog();
        const size_t before = Occurrences(ReadUtf16File(log_), notFound);
        const bool shown = WaitUntil(
            [&] {
                PresentCard("Em-Marine[0000] 001,00001");
                WaitForQuietLog();
                return Occurrences(ReadUtf16File(log_), notFound) > before;
            },
            60000, 1000);
        if (shown) ++visits.unknown;
        else ++visits.unrecorded;
    }

    Sample Take(ULONGLONG start, const Visits& visits) const {
        Sample s{(::GetTickCount64() - start) / 1000,    HandleCount(kiosk_.Id()), 0,  cameraArea_->connections,
                 CommittedPrivateBytes(kiosk_.Handle()), ThreadCount(kiosk_.Id()), {}, visits};
        for (const auto& [handle, count] : HandleCountsByName(kiosk_.Id()))
            if (IsDeviceEnumeratorKey(handle)) s.enumeratorKeys += count;
        ReadObjectCounts(kiosk_.Id(), s.objects);
        return s;
    }

    static void PrintHeading() {
        std::printf("%7s %7s %6s %6s %6s %9s %7s %5s %7s %6s %8s %6s %8s %7s %7s\n", "seconds", "handles", "wineDS",
                    "graphs", "own", "privateMB", "threads", "gdi", "gdiMade", "gdi+", "gdi+Made", "visits", "admitted",
                    "refused", "unknown");
    }
    static void Print(const Sample& s) {
        std::printf("%7llu %7ld %6ld %6ld %6ld %9.2f %7ld %5ld %7ld %6ld %8ld %6u %8u %7u %7u\n", s.secondsIn,
                    s.handles, s.enumeratorKeys + s.graphs, s.graphs, OwnHandles(s), s.privateBytes / 1048576.0,
                    s.threads, s.objects.gdiLive, s.objects.gdiMade, s.objects.gdiplusLive, s.objects.gdiplusMade,
                    s.visits.made, s.visits.admitted, s.visits.refused, s.visits.unknown);
        std::fflush(stdout);
    }

    const std::wstring cameraAreaName_ = L"Local\\EbrodexKioskSoakCamera";
    camera_sim::AreaView cameraArea_{cameraAreaName_};
    CameraSimControl camera_{EBX_CAMERA_SIM_DLL};
};

TEST_F(KioskSoak, HandlesMemoryThreadsAndDrawingObjectsStayFlat) {
    const unsigned minutes = std::max(2u, Setting(L"EBX_SOAK_MINUTES", 4));
    const unsigned sampleSeconds = std::max(1u, Setting(L"EBX_SOAK_SAMPLE_SECONDS", 15));
    const unsigned visitSeconds = Setting(L"EBX_SOAK_VISIT_SECONDS", 5);
    const unsigned warmupMinutes = std::min(minutes - 1, Setting(L"EBX_SOAK_WARMUP_MINUTES", 1));
    logPollMs_ = 1000;
    StartKiosk({std::wstring(camera_sim::AreaVariable) + L"=" + cameraAreaName_});
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    const HWND window = kiosk_.WaitForVisibleWindow(L"#32770", 30000);
    ASSERT_NE(window, nullptr);

    std::vector<Sample> samples;
    std::map<std::wstring, long> handlesAfterWarmup;
    Visits visits;
    const ULONGLONG start = ::GetTickCount64();
    const ULONGLONG end = start + minutes * 60000ull;
    ULONGLONG nextSample = start, nextVisit = start;
    PrintHeading();
    while (::GetTickCount64() < end && kiosk_.IsRunning()) {
        if (::GetTickCount64() >= nextSample) {
            // Between visits, with the camera's graph gone: a breath test in flight holds
            // its graph's buffers and handles, which is not growth.
            WaitUntil([&] { return cameraArea_->liveObjects == 0 && cameraArea_->streamingThreads == 0; }, 30000);
            samples.push_back(Take(start, visits));
            Print(samples.back());
            if (handlesAfterWarmup.empty() && samples.back().secondsIn >= warmupMinutes * 60ull)
                handlesAfterWarmup = HandleCountsByName(kiosk_.Id());
            while (nextSample <= ::GetTickCount64()) nextSample += sampleSeconds * 1000ull;
        }
        if (::GetTickCount64() >= nextVisit) {
            nextVisit = ::GetTickCount64() + visitSeconds * 1000ull;
            Visit(visits);
        }
        WaitUntil([&] { return ::GetTickCount64() >= std::min({nextVisit, nextSample, end}); }, 600000, 100);
    }
    if (!kiosk_.IsRunning()) {
        // Kept for the reader: the fixture wipes the program folder with the log in it.
        const std::wstring kept = BinFolder() + L"\\kiosk-soak-ended.log";
        ::CopyFileW(log_.c_str(), kept.c_str(), FALSE);
        FAIL() << "the kiosk ended during the run with exit code " << kiosk_.ExitCode() << " after " << visits.made
               << " visits; its work log is kept as " << WideToUtf8(kept);
    }
    samples.push_back(Take(start, visits));
    Print(samples.back());
    // What changed, kind by kind, for the reader who looks for a leak.
    std::map<std::wstring, long> handlesAtEnd = HandleCountsByName(kiosk_.Id());
    for (const auto& [handle, count] : handlesAfterWarmup) handlesAtEnd.try_emplace(handle, 0);
    for (const auto& [handle, count] : handlesAtEnd)
        if (count != handlesAfterWarmup[handle])
            std::printf("handles after warm-up -> at the end: %ld -> %ld %s\n", handlesAfterWarmup[handle], count,
                        WideToUtf8(handle).c_str());

    // The kiosk's own account of the day, read once it has stopped writing.
    kiosk_.Close(window);
    ASSERT_TRUE(LogShows({L"Terminal stopped"}, 120000));
    ASSERT_TRUE(kiosk_.WaitForExit(60000));
    const std::wstring log = ReadUtf16File(log_);
    const size_t admitted = Occurrences(log, L"RESULT = ADMITTED\r\n");
    const size_t refused = Occurrences(log, L"RESULT = NOT ADMITTED\r\n");
    const size_t notFound = Occurrences(log, L"Card ID not found\r\n");
    std::printf(
        "visits %u: admitted %u, not admitted %u, unknown cards %u, not recorded %u; the work log: "
        "%zu admitted, %zu not admitted, %zu not found, %zu saved\n",
        visits.made, visits.admitted, visits.refused, visits.unknown, visits.unrecorded, admitted, refused, notFound,
        Occurrences(log, L"Test data successfully saved to patient.profile.\r\n"));

    EXPECT_EQ(visits.unrecorded, 0u) << "every visit came to its result";
    EXPECT_EQ(admitted, visits.admitted);
    EXPECT_EQ(refused, visits.refused);
    EXPECT_EQ(notFound, visits.unknown);

    // Warm-up: the first minute or so (the first screen pictures, fonts, the camera's first
    // graph). After it the floors of the first and of the last quarter of the samples
    // may differ by noise, not by what the visits between them would leave behind.
    const auto warm = std::find_if(samples.begin(), samples.end(),
                                   [&](const Sample& s) { return s.secondsIn >= warmupMinutes * 60ull; });
    ASSERT_GE(samples.end() - warm, 4) << "too few samples after warm-up";
    const auto quarter = (samples.end() - warm) / 4;
    const Floor early = FloorOf(warm, warm + quarter), late = FloorOf(samples.end() - quarter, samples.end());
    ASSERT_GT(early.handles, 0) << "the system's handle table was not readable";
    ASSERT_GT(samples.back().objects.gdiplusMade, 0) << "the kiosk published no object counts";
    std::printf(
        "floors after warm-up (%llu s) -> last quarter: own handles %ld -> %ld, private %.2f -> %.2f MB, "
        "threads %ld -> %ld, GDI %ld -> %ld, GDI+ %ld -> %ld\n",
        warm->secondsIn, early.handles, late.handles, early.privateBytes / 1048576.0, late.privateBytes / 1048576.0,
        early.threads, late.threads, early.gdi, late.gdi, early.gdiplus, late.gdiplus);
    EXPECT_LE(late.handles, early.handles + 20) << "handles, less those Wine's DirectShow keeps";
    EXPECT_LE(late.privateBytes, early.privateBytes + 6ull * 1024 * 1024) << "committed private memory";
    EXPECT_LE(late.threads, early.threads + 2) << "threads";
    EXPECT_LE(late.gdi, early.gdi + 2) << "GDI objects";
    EXPECT_LE(late.gdiplus, early.gdiplus + 6) << "GDI+ objects";
}

}  // namespace
