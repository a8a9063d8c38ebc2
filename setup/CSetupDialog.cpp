#include "setup/CSetupDialog.h"

#include "app/InstanceWindow.h"
#include "setup/SetupResources.h"

CSetupDialog::CSetupDialog() : CDialog(IDD_SETUP_DIALOG) {}

bool CSetupDialog::CreateHidden(HWND parent) {
    hiddenHolder_ = true;
    KeepHidden(true);
    if (!Create(parent)) return false;
    ::ShowWindow(GetSafeHwnd(), SW_HIDE);
    return true;
}

BOOL CSetupDialog::OnInitDialog() {
    if (!hiddenHolder_) SetInstanceWindow(GetSafeHwnd());
    return TRUE;
}
