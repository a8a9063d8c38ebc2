#include "setup/CSetMessagesDlg.h"

#include "framework/Controls.h"
#include "setup/SetupResources.h"

namespace {

constexpr wchar_t kTitle[] = L"Терминал Контроля Наличия Алкоголя - Настройка сообщений";

}  // namespace

CSetMessagesDlg::CSetMessagesDlg() : CDialog(IDD_SET_MESSAGES) {
    OnCommand(IDC_RESET_MESSAGES, BN_CLICKED, [this] { page_.ResetToDefaults(); });
    // A wheel turn while a button has the focus comes up to the editor: it scrolls the page.
    OnMessage(WM_MOUSEWHEEL, [this](WPARAM keysAndDelta, LPARAM position) -> LRESULT {
        if (page_.GetSafeHwnd()) ::SendMessageW(page_.GetSafeHwnd(), WM_MOUSEWHEEL, keysAndDelta, position);
        return 0;
    });
}

CSetMessagesDlg::~CSetMessagesDlg() { DestroyWindow(); }

BOOL CSetMessagesDlg::OnInitDialog() {
    HWND dialog = GetSafeHwnd();
    const RECT place = fw::GetItemRect(dialog, IDC_MESSAGES_PAGE_FRAME);
    // After the frame in the tab order: the edits come before the buttons below them.
    page_.CreatePage(dialog, place, GetDlgItem(IDC_MESSAGES_PAGE_FRAME));
    ::SetWindowTextW(dialog, kTitle);
    return TRUE;
}

void CSetMessagesDlg::OnOK() {
    page_.ReadRows();
    EndDialog(IDOK);
}
