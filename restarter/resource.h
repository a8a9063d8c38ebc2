#pragma once
// Resource IDs of Restarter.exe.
#define IDD_RESTARTER_DIALOG 102
#define IDI_RESTARTER 130
#define IDC_RESTARTER_EDIT 1002
