#pragma once
// The messages editor's scrolling page: one caption and one edit per message, laid out
// from the hidden template label and edit of its dialog template.
#include "framework/CDialog.h"
#include "framework/Handles.h"
#include "framework/ScrollSteps.h"
#include "setup/CKVTEdit.h"

#include <memory>
#include <string>
#include <vector>

class CSetMessagesSubDlg : public fw::CDialog {
public:
    static constexpr int kLineStep = 10;
    static constexpr int kWheelStep = 10;
    // Below this scroll limit the page does not scroll at all.
    static constexpr int kMinimumScrollLimit = 2;

    CSetMessagesSubDlg();
    ~CSetMessagesSubDlg() override;

    // Filled by the caller before the page is created, read back after OK.
    std::vector<std::wstring>& Texts() { return texts_; }
    const std::vector<std::wstring>& Texts() const { return texts_; }

    // The default texts into the edits (and the list); nothing is saved.
    void ResetToDefaults();
    // Every row's edit text, in row order, becomes the list.
    void ReadRows();

    int RowStep() const { return rowStep_; }
    int ScrollLimit() const { return scroll_.Limit(); }
    int ScrollPosition() const { return scroll_.Position(); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    struct Row {
        fw::UniqueWindow label;
        std::unique_ptr<CKVTEdit> edit;
        int index = 0;
    };

    bool AddRow(int index, const RECT& labelRect, const RECT& editRect);
    void OnSetFocus() const;
    void OnVScroll(int code, int trackPosition);
    void OnMouseWheel(int delta);

    std::vector<std::wstring> texts_;
    std::vector<Row> rows_;
    int rowStep_ = 0;
    int focusedRow_ = 0;    // the row whose edit had the focus last
    HFONT font_ = nullptr;  // a stock object: never deleted
    fw::CScrollSteps scroll_;
};

// The scroll limit of a page of rows: what is left of the total height once two and a
// half rows are in view, truncated, never negative.
int MessagesScrollLimit(int totalHeight, int rowStep);
