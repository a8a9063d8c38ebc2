#include "app/IStartupServices.h"

#include "framework/Win32.h"

namespace {

// Stands in for the network-folder updater until it exists: never finds a newer version.
class CNoUpdateCheck : public IUpdateCheck {
public:
    bool CheckLocal(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) override {
        return false;
    }
    bool LaunchLocal(const std::wstring&) override { return false; }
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

std::unique_ptr<IUpdateCheck> CStartupServices::CreateUpdater() { return std::make_unique<CNoUpdateCheck>(); }
