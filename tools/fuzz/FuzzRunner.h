#pragma once
// Runs the fuzzing targets: every input within a time bound, crashes and hangs caught and
// their input written out, the process's committed memory watched.
#include "tools/fuzz/FuzzTargets.h"

#include <cstdint>
#include <string>

struct FuzzOptions {
    std::uint64_t seed = 1;
    std::uint64_t count = 100000;  // inputs per target
    std::uint64_t first = 0;       // number of the first input: runs side by side share one seed's inputs
    std::string only;              // one target's name, or all
    std::wstring outFolder;        // where failing inputs are written
    unsigned hangMs = 10000;       // an input taking this much of the parser's CPU time is a hang
    std::uint64_t memoryGrowthBound = 64ull << 20;  // after the first thousand inputs
};

// Prints one line of figures per target; the process exit code: 0 no fault, 1 faults found
// (a crash or a hang ends the process at once with 3 or 4, its input written out first).
int RunFuzz(const FuzzOptions& options);

// Feeds one written-out input to the named target again; the same exit codes.
int ReplayInput(const std::string& target, const std::wstring& file);
