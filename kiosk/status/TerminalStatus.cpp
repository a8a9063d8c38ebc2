#include "kiosk/status/TerminalStatus.h"

#include "database/TestStamp.h"
#include "framework/WideFormat.h"
#include "storage/CKVTKeyFile.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <iterator>

namespace {

namespace key {
constexpr wchar_t kComputer[] = L"Computer";
constexpr wchar_t kVersion[] = L"Version";
constexpr wchar_t kStarted[] = L"Started";
constexpr wchar_t kLastSeen[] = L"LastSeen";
constexpr wchar_t kLastSeenUtc[] = L"LastSeenUtc";
constexpr wchar_t kMode[] = L"Mode";
constexpr wchar_t kReader[] = L"Reader";
constexpr wchar_t kTester[] = L"Tester";
constexpr wchar_t kCamera[] = L"Camera";
constexpr wchar_t kDatabases[] = L"Databases";
constexpr wchar_t kLastTest[] = L"LastTest";
constexpr wchar_t kLastTestVerdict[] = L"LastTestVerdict";
constexpr wchar_t kTestsToday[] = L"TestsToday";
constexpr wchar_t kPositivesToday[] = L"PositivesToday";
constexpr wchar_t kQueued[] = L"Queued";
constexpr wchar_t kLastError[] = L"LastError";
constexpr wchar_t kLastErrorTime[] = L"LastErrorTime";
}  // namespace key

constexpr wchar_t kPresent[] = L"present";
constexpr wchar_t kAbsent[] = L"absent";
constexpr wchar_t kNoPicture[] = L"no picture";

const wchar_t* PresenceText(bool present) { return present ? kPresent : kAbsent; }

std::wstring Value(const CKVTKeyFile& file, const wchar_t* name) {
    std::wstring value;
    file.GetValue(name, value);
    return value;
}

int Number(const CKVTKeyFile& file, const wchar_t* name) {
    const std::wstring text = Value(file, name);
    return text.empty() ? 0 : static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

bool Same(const std::wstring& text, const wchar_t* word) { return ::_wcsicmp(text.c_str(), word) == 0; }

TerminalMode ModeOf(const std::wstring& text) {
    if (Same(text, ModeText(TerminalMode::Setup))) return TerminalMode::Setup;
    if (Same(text, ModeText(TerminalMode::Ended))) return TerminalMode::Ended;
    return TerminalMode::Running;
}

CameraState CameraOf(const std::wstring& text) {
    if (Same(text, kPresent)) return CameraState::Present;
    if (Same(text, kNoPicture)) return CameraState::NoPicture;
    return CameraState::Absent;
}

}  // namespace

void ReadClock(SYSTEMTIME& utc, SYSTEMTIME& local) {
    ::GetSystemTime(&utc);
    if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) ::GetLocalTime(&local);
}

SYSTEMTIME LocalNow() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return now;
}

std::wstring LocalTimeText(const SYSTEMTIME& local) {
    return fw::Format(L"%02u.%02u.%04u %02u:%02u:%02u", local.wDay, local.wMonth, local.wYear, local.wHour,
                      local.wMinute, local.wSecond);
}

std::wstring UtcTimeText(const SYSTEMTIME& utc) {
    return fw::Format(L"%04u-%02u-%02uT%02u:%02u:%02uZ", utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute,
                      utc.wSecond);
}

// The form is fixed: the digits are put into a test stamp's order, whose reading checks
// the date.
bool ParseUtcTimeText(const std::wstring& text, SYSTEMTIME& utc) {
    constexpr wchar_t kForm[] = L"dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != std::size(kForm) - 1) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool fits = kForm[i] == L'd' ? std::iswdigit(text[i]) != 0 : text[i] == kForm[i];
        if (!fits) return false;
    }
    const std::wstring stamp = text.substr(8, 2) + text.substr(5, 2) + text.substr(0, 4) + text.substr(11, 2) +
                               text.substr(14, 2) + text.substr(17, 2);
    return ParseTestStamp(stamp, utc);
}

const wchar_t* ModeText(TerminalMode mode) {
    switch (mode) {
        case TerminalMode::Setup: return L"setup";
        case TerminalMode::Ended: return L"ended";
        case TerminalMode::Running: break;
    }
    return L"running";
}

const wchar_t* CameraText(CameraState camera) {
    switch (camera) {
        case CameraState::Present: return kPresent;
        case CameraState::NoPicture: return kNoPicture;
        case CameraState::Absent: break;
    }
    return kAbsent;
}

const wchar_t* VerdictText(bool refused) { return refused ? L"refused" : L"admitted"; }

std::wstring FileNamePart(const std::wstring& text) {
    std::wstring part = text;
    for (wchar_t& c : part) {
        if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c)) c = L'_';
    }
    return part.empty() ? std::wstring(L"_") : part;
}

std::wstring StatusFileName(const std::wstring& computer) { return FileNamePart(computer) + kStatusExtension; }

bool WriteStatusFile(const std::wstring& path, const TerminalStatus& status) {
    CKVTKeyFile file;
    file.Open(path, 1, 0);  // a missing file is made by the save
    const auto set = [&](const wchar_t* name, const std::wstring& value) {
        file.SetValue(name, value, CKVTKeyFile::PlainMarker);
    };
    set(key::kComputer, status.computer);
    set(key::kVersion, status.version);
    set(key::kStarted, status.started);
    set(key::kLastSeen, status.lastSeen);
    set(key::kLastSeenUtc, status.lastSeenUtc);
    set(key::kMode, ModeText(status.mode));
    set(key::kReader, PresenceText(status.readerPresent));
    set(key::kTester, PresenceText(status.testerPresent));
    set(key::kCamera, CameraText(status.camera));
    set(key::kDatabases, fw::Format(L"%d of %d", status.databasesAvailable, status.databasesConfigured));
    set(key::kLastTest, status.lastTestStamp);
    set(key::kLastTestVerdict, status.lastTestStamp.empty() ? L"" : VerdictText(status.lastTestRefused));
    set(key::kTestsToday, fw::Format(L"%d", status.testsToday));
    set(key::kPositivesToday, fw::Format(L"%d", status.positivesToday));
    set(key::kQueued, fw::Format(L"%d", status.queued));
    set(key::kLastError, status.lastError);
    set(key::kLastErrorTime, status.lastError.empty() ? std::wstring() : status.lastErrorTime);
    const bool saved = file.Save();
    file.Clear();
    return saved;
}

bool ReadStatusFile(const std::wstring& path, TerminalStatus& status) {
    CKVTKeyFile file;
    if (!file.Open(path, 1, 0)) return false;
    TerminalStatus read;
    read.computer = Value(file, key::kComputer);
    if (read.computer.empty()) return false;
    read.version = Value(file, key::kVersion);
    read.started = Value(file, key::kStarted);
    read.lastSeen = Value(file, key::kLastSeen);
    read.lastSeenUtc = Value(file, key::kLastSeenUtc);
    read.mode = ModeOf(Value(file, key::kMode));
    read.readerPresent = Same(Value(file, key::kReader), kPresent);
    read.testerPresent = Same(Value(file, key::kTester), kPresent);
    read.camera = CameraOf(Value(file, key::kCamera));
    const std::wstring databases = Value(file, key::kDatabases);
    if (std::swscanf(databases.c_str(), L"%d of %d", &read.databasesAvailable, &read.databasesConfigured) != 2) {
        read.databasesAvailable = read.databasesConfigured = 0;
    }
    read.lastTestStamp = Value(file, key::kLastTest);
    read.lastTestRefused = Same(Value(file, key::kLastTestVerdict), VerdictText(true));
    read.testsToday = Number(file, key::kTestsToday);
    read.positivesToday = Number(file, key::kPositivesToday);
    read.queued = Number(file, key::kQueued);
    read.lastError = Value(file, key::kLastError);
    read.lastErrorTime = Value(file, key::kLastErrorTime);
    status = std::move(read);
    return true;
}
