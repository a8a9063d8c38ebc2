#pragma once
// The kiosk: a full-screen dialog that walks each employee through one test.
#include "framework/CDialog.h"
#include "setup/CSetupDialog.h"

class CEbrodexDlg : public fw::CDialog {
public:
    CEbrodexDlg();
    ~CEbrodexDlg() override;

    CSetupDialog& SetupDialog() { return setupHolder_; }

protected:
    BOOL OnInitDialog() override;

private:
    CSetupDialog setupHolder_;
    HICON icon_;
};
