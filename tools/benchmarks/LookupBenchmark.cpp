// The kiosk's search step for a card on a 100,000-employee local database, the card in the
// last record: LoadSettings, RefreshStates and FindEmployee on the hidden holder, as the
// card poll runs them. Against the floor any lookup must pay: a bare walk over the same
// records in memory and one open of the employee's profile, measured in the same run.
// Also the step with the index read again at every search (no index kept), for comparison.
//   lookup_benchmark [--rounds N] [--employees N]
#include "database/CardIndexFormat.h"
#include "database/ConnectionItem.h"
#include "database/EmployeeLookup.h"
#include "framework/GdiplusSession.h"
#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "tools/benchmarks/BenchmarkClock.h"
#include "tools/benchmarks/BenchmarkFiles.h"
#include "setup/CSetupDialog.h"
#include "storage/CKVTKeyFile.h"
#include "storage/DataFolders.h"
#include "storage/FileOperations.h"
#include "tests/support/SampleDatabase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Figures {
    double median = 0;
    double low = 0;
    double high = 0;
};

Figures Summary(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() / 10], times[times.size() * 9 / 10]};
}

Figures Measure(int rounds, const std::function<void()>& step) {
    step();  // warm-up: caches, first allocations
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const double start = NowMs();
        step();
        times.push_back(NowMs() - start);
    }
    return Summary(std::move(times));
}

// Two steps taken in turns, so a machine that gets busier or quieter during the run
// weighs on both alike; also the median of their differences round by round.
struct Pair {
    Figures first, second, difference;
};

Pair MeasureInTurns(int rounds, const std::function<void()>& first, const std::function<void()>& second) {
    first();
    second();
    std::vector<double> a, b, d;
    for (int i = 0; i < rounds; ++i) {
        double start = NowMs();
        first();
        a.push_back(NowMs() - start);
        start = NowMs();
        second();
        b.push_back(NowMs() - start);
        d.push_back(a.back() - b.back());
    }
    return {Summary(std::move(a)), Summary(std::move(b)), Summary(std::move(d))};
}

void Print(const char* what, const Figures& f) {
    std::printf("%-46s median %8.3f ms   (p10 %8.3f, p90 %8.3f)\n", what, f.median, f.low, f.high);
}

// The least a walk can do: from record to record by the length field, reading the card.
std::size_t BareWalk(const std::uint8_t* data, std::uint32_t size, std::uint64_t card) {
    std::size_t found = 0;
    for (std::uint32_t offset = 1; offset + card_index::kMinRecordLength <= size;) {
        const std::uint8_t* record = data + offset;
        const std::uint32_t length = record[0] | (record[1] << 8);
        if (length == 0) break;
        std::uint64_t number = 0;
        std::memcpy(&number, record + card_index::kCardNumberOffset, sizeof(number));
        if (number == card && record[card_index::kKindOffset] == card_index::kKindEmployee) found = offset;
        offset += length;
    }
    return found;
}

std::wstring NewTempFolder(const wchar_t* name) { return ::NewTempFolder(L"lookup-bench", name); }

int Argument(int argc, wchar_t** argv, const wchar_t* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::wstring(argv[i]) == name) return std::max(1, _wtoi(argv[i + 1]));
    }
    return fallback;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = Argument(argc, argv, L"--rounds", 200);
    const int employees = Argument(argc, argv, L"--employees", 100000);
    fw::GdiplusSession gdiplus;
    gdiplus.Startup(false);

    DataFolder = NewTempFolder(L"data");
    ModuleFolder = NewTempFolder(L"module");
    const std::wstring database = NewTempFolder(L"database");
    const std::vector<CardIndexRecord> records = GeneratedCardRecords(static_cast<std::size_t>(employees));
    const CardIndexRecord& last = records.back();
    WriteCardIndexFile(database + L"\\database.$id", BuildCardIndexFile(records));
    // Only the last employee's folder exists: only a candidate's profile is ever opened.
    std::wstring folder = database;
    for (std::size_t start = 0, slash; start <= last.text1.size(); start = slash + 1) {
        slash = last.text1.find(L'\\', start);
        if (slash == std::wstring::npos) slash = last.text1.size();
        folder = database + L"\\" + last.text1.substr(0, slash);
        MakeFolder(folder);
    }
    const std::wstring profile = folder + L"\\patient.profile";
    WriteProfileKeys(profile, {{L"Name", last.text2},
                               {L"ID", fw::Format(L"%d", last.employeeId)},
                               {L"RFID", fw::Format(L"%I64X", last.cardNumber)},
                               {L"BDate", L"01.02.1980"},
                               {L"EbrodexDate", L"01032026090507"}});
    WriteProfileKeys(DataFolder + L"\\ebrodex.profile", {{L"UserBlockTime", L"30"}, {L"UseLogFile", L"false"}});
    WriteProfileKeys(DataFolder + L"\\00000001.profile", {{L"Path", database}});
    WriteProfileKeys(DataFolder + L"\\connection.profile", {{L"1", L"00000001"}});

    CSetupDialog holder;
    if (!holder.CreateHidden(nullptr)) {
        std::printf("the hidden holder could not be created\n");
        return 1;
    }
    holder.RefreshStates();
    ConnectionItem* item = holder.ConnectionAt(0);
    if (!item || !item->index.HasData()) {
        std::printf("the card index did not load\n");
        return 1;
    }
    std::printf("%d employees, index %u bytes, card %llX in the last record\n", employees, item->index.Size(),
                last.cardNumber);

    EmployeeInfo info;
    bool allFound = true;
    const auto searchStep = [&] {
        holder.LoadSettings();
        holder.RefreshStates();
        allFound = FindEmployee(holder, last.cardNumber, info) && allFound;
    };
    std::vector<std::uint8_t> copy(holder.ConnectionAt(0)->index.Data(),
                                   holder.ConnectionAt(0)->index.Data() + holder.ConnectionAt(0)->index.Size());
    std::size_t sink = 0;
    const auto floorStep = [&] {
        sink += BareWalk(copy.data(), static_cast<std::uint32_t>(copy.size()), last.cardNumber);
        CKVTKeyFile file;
        std::wstring rfid;
        file.Open(profile, 1, 0);
        file.GetValue(L"RFID", rfid);
        file.SaveRetry(3, 1000);
        sink += rfid.size();
    };
    const Pair pair = MeasureInTurns(rounds, searchStep, floorStep);
    const Figures& step = pair.first;
    const Figures& floor = pair.second;
    const Figures walk = Measure(
        rounds, [&] { sink += BareWalk(copy.data(), static_cast<std::uint32_t>(copy.size()), last.cardNumber); });
    const Figures load = Measure(rounds, [&] { holder.LoadSettings(); });
    const Figures refresh = Measure(rounds, [&] {
        holder.LoadSettings();
        holder.RefreshStates();
    });
    const Figures find = Measure(rounds, [&] { allFound = FindEmployee(holder, last.cardNumber, info) && allFound; });
    // The former way: every search reads the local copy again, as a fresh item would.
    const Figures fresh = Measure(std::max(5, rounds / 10), [&] {
        holder.LoadSettings();
        holder.ConnectionAt(0)->indexKept = false;
        holder.ConnectionAt(0)->index.Unload();
        holder.RefreshStates();
        allFound = FindEmployee(holder, last.cardNumber, info) && allFound;
    });

    Print("search step (LoadSettings+RefreshStates+Find)", step);
    Print("floor: bare walk + one profile open", floor);
    Print("  bare walk alone", walk);
    Print("  LoadSettings alone", load);
    Print("  LoadSettings + RefreshStates", refresh);
    Print("  FindEmployee alone", find);
    Print("search step reading the index every time", fresh);
    Print("search step - floor, round by round", pair.difference);
    std::printf("search step - floor: %.3f ms (goal: at most 2 ms)%s\n", step.median - floor.median,
                allFound && info.name == last.text2 ? "" : "   EMPLOYEE NOT FOUND");
    if (sink == 1) std::printf("\n");  // keeps the measured work from being optimised away

    holder.DestroyWindow();
    DeletePath(DataFolder);
    DeletePath(ModuleFolder);
    DeletePath(database);
    return allFound ? 0 : 1;
}
