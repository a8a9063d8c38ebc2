#pragma once
// The parsers the fuzzing tool feeds: each with real inputs of its kind as seeds and the
// promises it must keep for any input.
#include "tools/fuzz/Mutator.h"

#include <string>
#include <vector>

struct FuzzTarget {
    const char* name;
    std::vector<Bytes> (*seeds)();
    std::size_t maxSize;
    // Feeds one input. False, with the broken promise in `fault`, when the parser
    // answered something it must not (a crash or a hang is caught by the runner).
    bool (*feed)(const Bytes& input, std::string& fault);
};

const std::vector<FuzzTarget>& FuzzTargets();

// Folder for the inputs that parsers read from files; made on first use.
const std::wstring& FuzzScratchFolder();
// Removes it with what the parsers left in it.
void RemoveFuzzScratchFolder();
