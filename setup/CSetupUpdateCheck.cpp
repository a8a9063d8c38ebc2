#include "setup/CSetupUpdateCheck.h"

#include "storage/DataFolders.h"
#include "update/CMd5.h"
#include "update/CUpdater.h"

namespace {

constexpr DWORD kStopWaitMs = 1000;
constexpr wchar_t kQuestion[] = L"Доступна новая версия программы.\nВыполнить обновление ?";
constexpr wchar_t kCaption[] = L"Проверка обновлений";

// The thread's work; it holds the updater and the dialog's handle itself, so a check
// blocked on a silent server outlives the dialog harmlessly.
void CheckForUpdate(const fw::CStoppableThread::Control& control, const std::shared_ptr<CUpdater>& updater, HWND dialog,
                    const std::wstring& moduleFolder, const std::wstring& dataFolder) {
    if (!updater->CheckInternet(moduleFolder + L"\\Version", moduleFolder, dataFolder)) return;
    if (control.stop.load()) return;
    // Sent without a time-out: the handler may wait for the administrator's answer. The
    // dialog's own waits for this thread let the message through.
    const LRESULT close = ::SendMessageW(dialog, WM_UPDATE_FOUND, 0, 0);
    if (close != 0 && !control.stop.load()) ::PostMessageW(dialog, WM_CLOSE, 0, 0);
}

}  // namespace

CSetupUpdateCheck::~CSetupUpdateCheck() { Stop(); }

void CSetupUpdateCheck::Start(HWND dialog) {
    thread_.Stop(kStopWaitMs, true);
    stopping_ = false;
    // A fresh updater: an earlier check that was let go of may still be writing into its own.
    updater_ = std::make_shared<CUpdater>();
    thread_.Start([updater = updater_, dialog, module = ModuleFolder,
                   data = DataFolder](const fw::CStoppableThread::Control& control) {
        CheckForUpdate(control, updater, dialog, module, data);
    });
}

void CSetupUpdateCheck::Stop() {
    stopping_ = true;
    thread_.Stop(kStopWaitMs, true);
}

LRESULT CSetupUpdateCheck::OnUpdateFound(const AskFn& ask) {
    if (stopping_ || !updater_) return 0;
    if (FileMatchesMd5(DataFolder + L"\\autoinstall.exe", updater_->RemoteMd5())) {
        if (ask(kQuestion, kCaption, MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) != IDYES) return 0;
        return updater_->LaunchDownloaded(L"RU") ? 1 : 0;
    }
    updater_->StartDownload();
    return 0;
}
