#pragma once
// The terminal's memory of the last update it handed over, "\update.profile" in its work
// folder: the version, when it was handed over, and what became of it. A terminal that
// comes back without that version knows the update failed, says why in its work log, and
// does not hand the same version over again at its next starts: a terminal caught in an
// update loop is as down as a stopped one. The version is tried again after a day, or at
// once when a newer one is offered.
#include <string>

class CUpdateRecord {
public:
    // Time in FILETIME ticks (100 ns, UTC).
    static constexpr unsigned long long kTicksPerSecond = 10000000ull;
    static constexpr unsigned long long kRetryAfterTicks = 24ull * 3600 * kTicksPerSecond;

    explicit CUpdateRecord(std::wstring workFolder);

    // The hand-over of the version starts now: remembered before the terminal ends.
    bool Begin(const std::wstring& version, unsigned long long now);
    // The hand-over did not happen after all (Restarter did not start).
    void Fail(const std::wstring& reason);

    // At start: what became of the update handed over last, as a work-log line (empty
    // when there is nothing to say). installerCode is the installer's exit code passed by
    // the update script when the installer failed (empty when the terminal was started
    // otherwise). A failure is remembered with its reason.
    std::wstring Settle(const std::wstring& installedBuild, const std::wstring& installerCode);

    // Why the offered version is not handed over now; empty when it may be.
    std::wstring Holds(const std::wstring& offeredVersion, unsigned long long now) const;

    static unsigned long long Now();
    // The installer's exit code in words.
    static std::wstring InstallerFailure(const std::wstring& code);

private:
    void Load();
    bool Store() const;
    std::wstring Path() const;

    std::wstring workFolder_;
    std::wstring version_;
    unsigned long long started_ = 0;
    std::wstring result_;  // empty while the update runs; "installed" or "failed"
    std::wstring reason_;
};
