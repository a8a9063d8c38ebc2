#pragma once
// Resource IDs of the setup dialog and its pages.
#define IDD_SETUP_DIALOG 102
