// The start-up services of the real program: Windows Sockets, message boxes, the updater.
#include "app/IStartupServices.h"
#include "app/CrashRecorder.h"

#include "framework/Win32.h"
#include "update/CUpdateRecord.h"
#include "update/CUpdater.h"
#include "update/VersionFile.h"

namespace {

// The start routine's view of the updater: the network-folder road only.
class CLocalUpdateCheck : public IUpdateCheck {
public:
    bool CheckLocal(const std::wstring& versionFile, const std::wstring& descriptionFile,
                    const std::wstring& programFolder, const std::wstring& workFolder) override {
        return updater_.CheckLocal(versionFile, descriptionFile, programFolder, workFolder);
    }
    std::wstring NotFoundReason() const override { return updater_.NotFoundReason(); }
    bool LaunchLocal(const std::wstring& language) override { return updater_.LaunchLocal(language); }

private:
    CUpdater updater_;
};

}  // namespace

bool CStartupServices::StartNetwork() {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

void CStartupServices::StopNetwork() { ::WSACleanup(); }

void CStartupServices::ShowMessage(const std::wstring& text, const std::wstring& caption) {
    ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

std::unique_ptr<IUpdateCheck> CStartupServices::CreateUpdater() { return std::make_unique<CLocalUpdateCheck>(); }

std::wstring CStartupServices::SettleLastUpdate(const std::wstring& versionFile, const std::wstring& workFolder,
                                                const std::wstring& installerCode) {
    return CUpdateRecord(workFolder).Settle(ReadBuild(versionFile), installerCode);
}

// Only after a crash or a hang: an update runs through Restarter, and a start after a
// reboot belongs to the site's own autostart.
bool CStartupServices::RegisterRestart(const std::wstring& arguments) {
    return SUCCEEDED(::RegisterApplicationRestart(arguments.empty() ? nullptr : arguments.c_str(),
                                                  RESTART_NO_PATCH | RESTART_NO_REBOOT));
}

void CStartupServices::UnregisterRestart() { ::UnregisterApplicationRestart(); }

void CStartupServices::RecordCrashes(const std::wstring& dumpFolder) { CrashRecorder::Install(dumpFolder); }
