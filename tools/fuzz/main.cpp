// EbrodexFuzz: feeds mutated inputs to the terminal's parsers (run by hand; a short run
// is a test). Usage:
//   EbrodexFuzz [--count N] [--first N] [--seed S] [--target NAME] [--out FOLDER] [--hang-ms N]
// Inputs first to first + count - 1 of the seed: a long run can be split into parts run side by side.
// Failing inputs go to FOLDER, by default "fuzz-cases" beside the program.
//   EbrodexFuzz --replay FILE --target NAME
//   EbrodexFuzz --list
#include "tools/fuzz/FuzzRunner.h"

#include "framework/Win32.h"
#include "framework/WideFormat.h"

#include <cstdio>
#include <cwchar>
#include <string>

// "fuzz-cases" beside the program.
std::wstring DefaultOutFolder() {
    wchar_t exe[MAX_PATH] = {};
    const std::wstring path(exe, ::GetModuleFileNameW(nullptr, exe, MAX_PATH));
    const std::wstring folder = path.substr(0, path.rfind(L'\\')) + L"\\fuzz-cases";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

int wmain(int argc, wchar_t** argv) {
    FuzzOptions options;
    std::wstring replay;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const wchar_t* value = i + 1 < argc ? argv[i + 1] : L"";
        if (arg == L"--list") {
            for (const auto& target : FuzzTargets()) std::printf("%s\n", target.name);
            return 0;
        }
        if (arg == L"--count") options.count = std::wcstoull(value, nullptr, 10);
        else if (arg == L"--first") options.first = std::wcstoull(value, nullptr, 10);
        else if (arg == L"--seed") options.seed = std::wcstoull(value, nullptr, 10);
        else if (arg == L"--target") options.only = fw::ToCodePage(value, CP_UTF8);
        else if (arg == L"--out") options.outFolder = value;
        else if (arg == L"--hang-ms") options.hangMs = static_cast<unsigned>(std::wcstoul(value, nullptr, 10));
        else if (arg == L"--replay") replay = value;
        else {
            std::printf("unknown argument\n");
            return 2;
        }
        ++i;
    }
    if (options.outFolder.empty()) options.outFolder = DefaultOutFolder();
    if (!replay.empty()) return ReplayInput(options.only, replay);
    return RunFuzz(options);
}
