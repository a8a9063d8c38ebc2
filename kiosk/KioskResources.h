#pragma once
// Resource IDs of the kiosk dialog.
#define IDD_EBRODEX_DIALOG 101
#define IDR_MAINFRAME 128
#define IDC_WEBCAM_HOLDER 104
