#pragma once
// What a terminal tells its site: one "<computer name>.status" file per terminal in the
// status folder, a plain profile file (readable in Notepad) that the site page reads.
#include "framework/Win32.h"

#include <string>

enum class TerminalMode { Running, Setup, Ended };
enum class CameraState { Present, Absent, NoPicture };

struct TerminalStatus {
    std::wstring computer;
    std::wstring version;
    std::wstring started;      // local "dd.mm.yyyy hh:mm:ss"
    std::wstring lastSeen;     // local, as started
    std::wstring lastSeenUtc;  // "yyyy-mm-ddThh:mm:ssZ": what "down" is judged by
    TerminalMode mode = TerminalMode::Running;
    bool readerPresent = false;
    bool testerPresent = false;
    CameraState camera = CameraState::Absent;
    int databasesAvailable = 0;
    int databasesConfigured = 0;
    std::wstring lastTestStamp;  // the test stamp; empty: no test since the start
    bool lastTestRefused = false;
    int testsToday = 0;
    int positivesToday = 0;
    int queued = 0;              // results waiting in the terminal's queue
    std::wstring lastError;      // the last error screen, as the work log names it
    std::wstring lastErrorTime;  // local, as started
};

constexpr wchar_t kStatusExtension[] = L".status";

// The moment now in UTC and in local time, from one reading of the clock.
void ReadClock(SYSTEMTIME& utc, SYSTEMTIME& local);
SYSTEMTIME LocalNow();

// "dd.mm.yyyy hh:mm:ss" and "yyyy-mm-ddThh:mm:ssZ".
std::wstring LocalTimeText(const SYSTEMTIME& local);
std::wstring UtcTimeText(const SYSTEMTIME& utc);
// False for a text that is not of the UTC form.
bool ParseUtcTimeText(const std::wstring& text, SYSTEMTIME& utc);

// The texts the file holds: "running" / "setup" / "ended", "present" / "absent" /
// "no picture", "admitted" / "refused".
const wchar_t* ModeText(TerminalMode mode);
const wchar_t* CameraText(CameraState camera);
const wchar_t* VerdictText(bool refused);

// A computer name made fit to name a file: characters a file name cannot hold become "_".
std::wstring FileNamePart(const std::wstring& text);
std::wstring StatusFileName(const std::wstring& computer);

// Written the crash-safe way (temporary file beside it, then replaced), plain form; true
// once the file holds the whole status.
bool WriteStatusFile(const std::wstring& path, const TerminalStatus& status);
// False when the file cannot be read or names no computer.
bool ReadStatusFile(const std::wstring& path, TerminalStatus& status);
