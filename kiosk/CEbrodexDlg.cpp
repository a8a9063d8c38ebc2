#include "kiosk/CEbrodexDlg.h"

#include "app/InstanceWindow.h"
#include "kiosk/KioskResources.h"

CEbrodexDlg::CEbrodexDlg()
    : CDialog(IDD_EBRODEX_DIALOG), icon_(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))) {}

CEbrodexDlg::~CEbrodexDlg() = default;

BOOL CEbrodexDlg::OnInitDialog() {
    SetInstanceWindow(GetSafeHwnd());
    ::SendMessageW(GetSafeHwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    ::SendMessageW(GetSafeHwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    ::ShowWindow(GetSafeHwnd(), SW_SHOWMAXIMIZED);
    return TRUE;
}
