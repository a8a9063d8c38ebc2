#pragma once
// The platform services whose failure the start routine handles, behind one seam so a
// test can make them fail; the product uses CStartupServices.
#include <memory>
#include <string>

// The network-folder update check and the hand-over to the installer.
class IUpdateCheck {
public:
    virtual ~IUpdateCheck() = default;
    // True when the update folder holds a newer version than the version file names.
    virtual bool CheckLocal(const std::wstring& versionFile, const std::wstring& descriptionFile,
                            const std::wstring& programFolder, const std::wstring& workFolder) = 0;
    // Why the last CheckLocal found no newer version, as a work-log line.
    virtual std::wstring NotFoundReason() const = 0;
    // Starts the installer hand-over; true when Restarter has taken over.
    virtual bool LaunchLocal(const std::wstring& language) = 0;
};

class IStartupServices {
public:
    virtual ~IStartupServices() = default;
    // Windows Sockets 1.1.
    virtual bool StartNetwork() = 0;
    virtual void StopNetwork() = 0;
    // A message box with no owner and only an OK button.
    virtual void ShowMessage(const std::wstring& text, const std::wstring& caption) = 0;
    virtual std::unique_ptr<IUpdateCheck> CreateUpdater() = 0;
    // What became of the update handed over before this start, as a work-log line (empty:
    // nothing to say). installerCode: what the update script passed after "/updatefailed".
    virtual std::wstring SettleLastUpdate(const std::wstring& versionFile, const std::wstring& workFolder,
                                          const std::wstring& installerCode) = 0;
    // Windows' application restart: after a crash or a hang of a process that has run for
    // at least a minute, Windows starts the program again with these arguments.
    virtual bool RegisterRestart(const std::wstring& arguments) = 0;
    virtual void UnregisterRestart() = 0;
    // From here on an unhandled exception is logged and dumped into the folder (app/CrashRecorder.h).
    virtual void RecordCrashes(const std::wstring& dumpFolder) = 0;
};

// The real services.
class CStartupServices : public IStartupServices {
public:
    bool StartNetwork() override;
    void StopNetwork() override;
    void ShowMessage(const std::wstring& text, const std::wstring& caption) override;
    std::unique_ptr<IUpdateCheck> CreateUpdater() override;
    std::wstring SettleLastUpdate(const std::wstring& versionFile, const std::wstring& workFolder,
                                  const std::wstring& installerCode) override;
    bool RegisterRestart(const std::wstring& arguments) override;
    void UnregisterRestart() override;
    void RecordCrashes(const std::wstring& dumpFolder) override;
};
