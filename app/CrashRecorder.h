#pragma once
// Records a crash for the people who support the terminal. An unhandled exception on any
// thread writes one work-log line "Terminal crashed: exception <code> at <module>+<offset>"
// and a minidump into the dump folder, of which the newest five are kept; the process then
// ends through the system's fail-fast reporting, with a failure code, so that a registered
// restart brings the terminal back.
#include <cstddef>
#include <string>

class CrashRecorder {
public:
    static constexpr std::size_t kKeptDumps = 5;

    // Makes this the process's unhandled-exception filter, dumping into the folder.
    static void Install(const std::wstring& dumpFolder);
    // Deletes the folder's crash dumps beyond the newest `keep` (by last write).
    static void PruneDumps(const std::wstring& folder, std::size_t keep);
};
