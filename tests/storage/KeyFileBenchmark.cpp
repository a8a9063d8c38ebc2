// Run by hand: reading one key of an employee file through CKVTKeyFile against the
// system's INI reader on the same content, and the time of one save.
//   wine storage_benchmark.exe [rounds]
#include "framework/Win32.h"
#include "framework/WideFormat.h"
#include "storage/CKVTKeyFile.h"
#include "tests/support/RawFiles.h"
#include "tests/storage/ScratchFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 20;  // cycled through, so that no reader serves a file from its cache
constexpr int kKeys = 30;
constexpr int kReadsPerRound = 2000;
constexpr int kSaves = 300;
constexpr wchar_t kSection[] = L"patient";

std::wstring KeyName(int i) { return fw::Format(L"EmployeeField%02d", i); }
std::wstring ValueOf(int file, int i) { return fw::Format(L"Значение поля %d сотрудника номер %d", i, file); }

std::wstring Lines(int file) {
    std::wstring text;
    for (int i = 0; i < kKeys; ++i) text += KeyName(i) + L"=" + ValueOf(file, i) + L"\r\n";
    return text;
}

using Clock = std::chrono::steady_clock;

// Time of one pass over all files, in microseconds per read.
template <typename Read>
double MicrosecondsPerRead(Read read) {
    const auto start = Clock::now();
    for (int f = 0; f < kFiles; ++f) read(f);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kFiles;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 9;
    ScratchFolder folder;
    std::vector<std::wstring> profiles;
    std::vector<std::wstring> inis;
    for (int f = 0; f < kFiles; ++f) {
        const std::wstring employee = folder / fw::Format(L"employee%02d", f);
        ::CreateDirectoryW(employee.c_str(), nullptr);
        profiles.push_back(employee + L"\\patient.profile");
        inis.push_back(employee + L"\\patient.ini");
        std::wstring scrambled = Lines(f);
        CKVTKeyFile().Scramble(scrambled.data(), scrambled.size());
        WriteBytes(profiles.back(), ProfileBytes(CKVTKeyFile::ScrambledMarker, scrambled));
        WriteBytes(inis.back(), ProfileBytes(0xFEFF, L"[" + std::wstring(kSection) + L"]\r\n" + Lines(f)));
    }

    const std::wstring key = KeyName(kKeys - 1);  // the last entry: the longest look-up
    size_t found = 0;
    const auto profileRead = [&](int f) {
        CKVTKeyFile file;
        std::wstring value;
        file.Open(profiles[f], 1, 0);
        found += file.GetValue(key, value) ? value.size() : 0;
    };
    const auto iniRead = [&](int f) {
        wchar_t value[1024];
        found += ::GetPrivateProfileStringW(kSection, key.c_str(), L"", value, 1024, inis[f].c_str());
    };
    std::vector<double> profileTimes;
    std::vector<double> iniTimes;
    // Passes of both readers in turn, so that the load of the machine weighs on both alike.
    for (int pass = 0; pass < rounds * kReadsPerRound / kFiles; ++pass) {
        profileTimes.push_back(MicrosecondsPerRead(profileRead));
        iniTimes.push_back(MicrosecondsPerRead(iniRead));
    }

    const auto saveStart = Clock::now();
    for (int i = 0; i < kSaves; ++i) {
        CKVTKeyFile file;
        file.Open(profiles[i % kFiles], 1, 0);
        file.SetValue(L"EbrodexDate", fw::Format(L"%014d", i), CKVTKeyFile::ScrambledMarker);
        file.Save();
    }
    const double saveUs = std::chrono::duration<double, std::micro>(Clock::now() - saveStart).count() / kSaves;

    const double profileUs = Median(profileTimes);
    const double iniUs = Median(iniTimes);
    std::printf("files %d, keys %d, %d reads each (median of passes over all files)\n", kFiles, kKeys,
                rounds * kReadsPerRound);
    std::printf("CKVTKeyFile Open + GetValue      %8.1f us\n", profileUs);
    std::printf("GetPrivateProfileStringW         %8.1f us\n", iniUs);
    std::printf("ratio profile / INI              %8.2f\n", profileUs / iniUs);
    std::printf("Open + SetValue + Save           %8.1f us\n", saveUs);
    return found > 0 ? 0 : 1;
}
