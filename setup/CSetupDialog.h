#pragma once
// The setup dialog: shown modally in setup mode, and kept hidden by the kiosk as the
// holder of the settings and the database connections.
#include "framework/CDialog.h"

class CSetupDialog : public fw::CDialog {
public:
    CSetupDialog();

    // Modeless creation for the kiosk: the window is the hidden holder, never shown.
    bool CreateHidden(HWND parent);
    bool IsHiddenHolder() const { return hiddenHolder_; }

protected:
    BOOL OnInitDialog() override;

private:
    bool hiddenHolder_ = false;
};
