#pragma once
// The alert of a positive test: "<stamp>-<computer name>.alert", a plain profile file the
// terminal puts into "<status folder>\Alerts" and, when an address is set, sends as JSON.
#include <string>

struct AlertRecord {
    std::wstring stamp;     // the test stamp
    std::wstring time;      // local "dd.mm.yyyy hh:mm:ss" of the verdict
    std::wstring computer;  // the terminal
    std::wstring employeeName;
    std::wstring employeeId;
    std::wstring photo;  // the test photo's path
};

constexpr wchar_t kAlertExtension[] = L".alert";
constexpr wchar_t kAlertsFolder[] = L"\\Alerts";

std::wstring AlertFileName(const AlertRecord& alert);
// Crash-safe, plain form; true once the file holds the whole alert.
bool WriteAlertFile(const std::wstring& path, const AlertRecord& alert);
// False when the file cannot be read or lacks the stamp or the computer.
bool ReadAlertFile(const std::wstring& path, AlertRecord& alert);
// The body of the alert's POST, UTF-8: an object of strings, "id" being the file name,
// by which a receiver can tell a repeat (a send whose answer was lost is sent again).
std::string AlertJson(const AlertRecord& alert);
