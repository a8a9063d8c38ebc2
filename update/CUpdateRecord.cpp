#include "update/CUpdateRecord.h"

#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "storage/CKVTKeyFile.h"
#include "storage/FileOperations.h"
#include "update/VersionCompare.h"

#include <cwchar>

namespace {

constexpr wchar_t kFileName[] = L"\\update.profile";
constexpr wchar_t kInstalled[] = L"installed";
constexpr wchar_t kFailed[] = L"failed";
constexpr unsigned kTries = 3;
constexpr unsigned kWaitMs = 1000;

bool SameVersion(const std::wstring& a, const std::wstring& b) { return ParseVersion(a) == ParseVersion(b); }

// Local date and time "dd.mm.yyyy hh:mm" of FILETIME ticks.
std::wstring LocalTimeText(unsigned long long ticks) {
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    FILETIME local{};
    SYSTEMTIME time{};
    if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &time)) return L"?";
    return fw::Format(L"%02u.%02u.%04u %02u:%02u", time.wDay, time.wMonth, time.wYear, time.wHour, time.wMinute);
}

}  // namespace

CUpdateRecord::CUpdateRecord(std::wstring workFolder) : workFolder_(std::move(workFolder)) { Load(); }

std::wstring CUpdateRecord::Path() const { return workFolder_ + kFileName; }

void CUpdateRecord::Load() {
    CKVTKeyFile file;
    if (workFolder_.empty() || !PathExists(Path()) || !file.Open(Path(), kTries, kWaitMs)) return;
    std::wstring started;
    file.GetValue(L"Version", version_);
    file.GetValue(L"Started", started);
    file.GetValue(L"Result", result_);
    file.GetValue(L"Reason", reason_);
    file.Clear();
    started_ = std::wcstoull(started.c_str(), nullptr, 10);
}

bool CUpdateRecord::Store() const {
    if (workFolder_.empty()) return false;
    CKVTKeyFile file;
    file.Open(Path(), PathExists(Path()) ? kTries : 1, kWaitMs);
    const auto set = [&](const wchar_t* key, const std::wstring& value) {
        return file.SetValue(key, value, CKVTKeyFile::ScrambledMarker);
    };
    const bool set_all = set(L"Version", version_) && set(L"Started", std::to_wstring(started_)) &&
                         set(L"Result", result_) && set(L"Reason", reason_);
    return set_all && file.SaveRetry(kTries, kWaitMs);
}

bool CUpdateRecord::Begin(const std::wstring& version, unsigned long long now) {
    version_ = version;
    started_ = now;
    result_.clear();
    reason_.clear();
    return Store();
}

void CUpdateRecord::Fail(const std::wstring& reason) {
    result_ = kFailed;
    reason_ = reason;
    Store();
}

std::wstring CUpdateRecord::Settle(const std::wstring& installedBuild, const std::wstring& installerCode) {
    const bool pending = !version_.empty() && result_.empty();
    if (!pending) {
        if (installerCode.empty()) return {};
        return L"Update failed: " + InstallerFailure(installerCode) + L".";
    }
    if (!IsOlderVersion(installedBuild, version_) && installerCode.empty()) {
        result_ = kInstalled;
        Store();
        return L"Update to version " + version_ + L" installed.";
    }
    Fail(installerCode.empty() ? L"it did not complete (the terminal was started again before the installer ended)"
                               : InstallerFailure(installerCode));
    return L"Update to version " + version_ + L" failed: " + reason_ + L". Continue with version " + installedBuild +
           L"; the same version is tried again after " + LocalTimeText(started_ + kRetryAfterTicks) + L".";
}

std::wstring CUpdateRecord::Holds(const std::wstring& offeredVersion, unsigned long long now) const {
    if (result_ != kFailed || !SameVersion(offeredVersion, version_)) return {};
    // A clock set back since counts as the time having passed.
    if (now < started_ || now - started_ >= kRetryAfterTicks) return {};
    return L"Version " + version_ + L" failed to install on " + LocalTimeText(started_) + L" (" + reason_ +
           L"); it is tried again after " + LocalTimeText(started_ + kRetryAfterTicks) +
           L", or at once when a newer version is published.";
}

unsigned long long CUpdateRecord::Now() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

std::wstring CUpdateRecord::InstallerFailure(const std::wstring& code) {
    const long value = std::wcstol(code.c_str(), nullptr, 10);
    switch (value) {
        case 1: return L"the installer was cancelled (code 1)";
        case 2: return L"the installer is damaged or was aborted (code 2)";
        case 3: return L"a program file could not be replaced (code 3)";
        case 4: return L"a program file stayed in use by another program (code 4)";
        default: return L"the installer ended with code " + code + L" or could not be started";
    }
}
