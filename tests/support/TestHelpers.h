#pragma once
// What end-to-end tests share: waiting for conditions, files and folders, the
// program folder under test, the terminal's data folder and screenshots (dialogs: DialogDriver.h).
#include "framework/Win32.h"
#include "tests/support/RawFiles.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Polls the condition until it holds or the time is up; never a fixed sleep.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, DWORD pollMs = 25);

// Folder of the running test exe: the build's bin folder, where every exe and DLL lands.
std::wstring BinFolder();
std::wstring ParentFolder(const std::wstring& path);
// A new empty folder for one test under the temp folder.
std::wstring MakeTempFolder(const std::wstring& name);
// Copies the named files from BinFolder into a new program folder (as an installer would).
std::wstring PrepareProgramFolder(const std::wstring& name, const std::vector<std::wstring>& files);

// The terminal's data folder (program data + "\Korvath\Ebrodex"), one per Wine prefix:
// end-to-end runs of the terminal take turns and each starts by wiping it.
std::wstring DataFolderPath();
bool WipeFolder(const std::wstring& folder);

using ::FileExists;  // tests/support/RawFiles.h
using ::FilesIn;
using ::ReadFileBytes;
using ::WriteFileBytes;
// When an ended process ended, in FILETIME ticks (as ArgRecorder records its start); 0 when unknown.
unsigned long long ProcessExitTicks(HANDLE process);

// A narrow text file's lines (LF-separated, as ArgRecorder writes its record).
std::vector<std::string> ReadLines(const std::wstring& path);
// A UTF-16LE file's text without its byte-order mark.
std::wstring ReadUtf16File(const std::wstring& path);
bool WaitForFile(const std::wstring& path, DWORD timeoutMs);
bool WaitForFileContaining(const std::wstring& path, const std::wstring& text, DWORD timeoutMs);

// A log that a program still writes, read the way that costs it no line. The program opens
// the file shared with nobody for each line and drops the line when that open fails, so a
// reader holding the file at that moment loses it a line: this reads the file only after its
// size and time have changed and then stayed the same for a moment, and keeps the text of its
// last read until then.
class LiveLog {
public:
    explicit LiveLog(std::wstring path) : path_(std::move(path)) {}
    // The text as last read; read again when the file has changed and settled since.
    const std::wstring& Text();

private:
    struct Stamp {
        bool exists = false;
        unsigned long long size = 0;
        unsigned long long written = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp Look() const;

    std::wstring path_;
    std::wstring text_;
    Stamp read_;
    Stamp seen_;
    ULONGLONG seenAt_ = 0;
    bool hasRead_ = false;
    bool hasSeen_ = false;
};

// Wine without a window manager undoes a maximise made before the window was first
// mapped (as a dialog does in its initialisation), which Windows keeps. Screenshot tests
// maximise the window again from outside until it stays so for stableMs.
bool KeepMaximized(HWND window, DWORD stableMs = 1500, DWORD timeoutMs = 20000);

// PNG of the whole virtual display.
bool SaveScreenshot(const std::wstring& pngPath);

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

}  // namespace testing_support
