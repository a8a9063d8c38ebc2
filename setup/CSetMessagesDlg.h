#pragma once
// The messages editor: a modal dialog around the scrolling page of the three terminal
// messages, with a button that brings back the default texts.
#include "framework/CDialog.h"
#include "setup/CSetMessagesSubDlg.h"

#include <string>
#include <vector>

class CSetMessagesDlg : public fw::CDialog {
public:
    CSetMessagesDlg();
    ~CSetMessagesDlg() override;

    // The page's texts: filled before the dialog runs, read back after OK.
    std::vector<std::wstring>& Texts() { return page_.Texts(); }
    CSetMessagesSubDlg& Page() { return page_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CSetMessagesSubDlg page_;
};
