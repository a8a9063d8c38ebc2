#pragma once
// The terminal's work log: UTF-16LE lines "time:\tmessage" for service staff.
// Off until OpenLog; written from the main thread only, one open and close per line.
#include <string>

extern std::wstring LogPath;  // empty: logging is off

// Switches logging on: rotates a file over the size limit to ".prev", begins a new
// or empty file with the byte-order mark, appends the start separator. Silent on failure.
void OpenLog(const std::wstring& path);

// Appends one line, the message expanded printf-style ("%s" takes a wide string).
// Does nothing while logging is off; a line that cannot be written is lost.
void Log(const wchar_t* format, ...);

// The last line of a terminal that ends because an exception escaped a message handler
// (the framework's hook, fw::SetEscapedExceptionHook).
void LogEscapedException(const wchar_t* what) noexcept;

// A local date and time (an OLE date) as the log writes its times: "%c" of the C
// run-time's locale. Empty when the date cannot be expressed.
std::wstring LogTimeText(double oleDate);

// Largest log that is still appended to at start.
constexpr unsigned long long kLogSizeLimit = 10485760;
