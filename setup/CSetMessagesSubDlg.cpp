#include "setup/CSetMessagesSubDlg.h"

#include "framework/Controls.h"
#include "setup/SetupResources.h"
#include "setup/TerminalMessages.h"

#include <algorithm>

namespace {

int HeightOf(const RECT& rect) { return rect.bottom - rect.top; }

void Place(HWND window, const RECT& rect) {
    ::SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

LONG StyleOf(HWND window) { return ::GetWindowLongW(window, GWL_STYLE); }
LONG ExStyleOf(HWND window) { return ::GetWindowLongW(window, GWL_EXSTYLE); }

}  // namespace

int MessagesScrollLimit(int totalHeight, int rowStep) {
    return std::max(0, static_cast<int>(totalHeight - 2.5 * rowStep));
}

CSetMessagesSubDlg::CSetMessagesSubDlg() : CDialog(IDD_SET_MESSAGES_PAGE) {
    OnMessage(WM_VSCROLL, [this](WPARAM code, LPARAM) -> LRESULT {
        OnVScroll(LOWORD(code), HIWORD(code));
        return 0;
    });
    OnMessage(WM_MOUSEWHEEL, [this](WPARAM keysAndDelta, LPARAM) -> LRESULT {
        OnMouseWheel(GET_WHEEL_DELTA_WPARAM(keysAndDelta));
        return 0;
    });
    // Where the page itself is given the focus, the edit that last had it takes it back
    // with its caret and selection: the dialog manager's choice would be the first edit,
    // all of its text selected, so the next key would replace a whole message.
    OnMessage(WM_SETFOCUS, [this](WPARAM, LPARAM) -> LRESULT {
        OnSetFocus();
        return 0;
    });
    for (int index = 0; index < kTerminalMessageCount; ++index) {
        OnCommand(IDC_MESSAGE_EDIT_FIRST + index, EN_SETFOCUS, [this, index] { focusedRow_ = index; });
    }
    // A multi-line edit in a dialog asks its parent for the next control on Tab: the
    // editor's own order, which goes on from the last message to the buttons below.
    OnMessage(WM_NEXTDLGCTL, [this](WPARAM which, LPARAM handle) -> LRESULT {
        ::SendMessageW(::GetParent(GetSafeHwnd()), WM_NEXTDLGCTL, which, handle);
        return 0;
    });
    // The rows go while the page still exists.
    OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) -> LRESULT {
        rows_.clear();
        return Default();
    });
}

CSetMessagesSubDlg::~CSetMessagesSubDlg() { DestroyWindow(); }

BOOL CSetMessagesSubDlg::OnInitDialog() {
    font_ = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    HWND page = GetSafeHwnd();
    RECT labelRect = fw::GetItemRect(page, IDC_MESSAGE_LABEL_TEMPLATE);
    RECT editRect = fw::GetItemRect(page, IDC_MESSAGE_EDIT_TEMPLATE);
    rowStep_ = 3 * HeightOf(labelRect) + HeightOf(editRect);
    int totalHeight = 0;
    for (int index = 0; index < kTerminalMessageCount; ++index) {
        // A row that cannot be made is left out; the page then returns fewer texts.
        if (!AddRow(index, labelRect, editRect)) continue;
        ::OffsetRect(&labelRect, 0, rowStep_);
        ::OffsetRect(&editRect, 0, rowStep_);
        totalHeight += rowStep_;
    }
    scroll_ = fw::CScrollSteps(MessagesScrollLimit(totalHeight, rowStep_), kLineStep, rowStep_, kWheelStep,
                               kMinimumScrollLimit);
    fw::SetVerticalRange(page, scroll_);
    return TRUE;
}

bool CSetMessagesSubDlg::AddRow(int index, const RECT& labelRect, const RECT& editRect) {
    HWND page = GetSafeHwnd();
    HWND labelTemplate = GetDlgItem(IDC_MESSAGE_LABEL_TEMPLATE);
    HWND editTemplate = GetDlgItem(IDC_MESSAGE_EDIT_TEMPLATE);
    const auto message = static_cast<TerminalMessage>(index);

    Row row;
    row.index = index;
    row.label.reset(::CreateWindowExW(ExStyleOf(labelTemplate), L"STATIC", TerminalMessageCaption(message),
                                      StyleOf(labelTemplate), labelRect.left, labelRect.top,
                                      labelRect.right - labelRect.left, HeightOf(labelRect), page,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_MESSAGE_LABEL_FIRST + index)),
                                      ::GetModuleHandleW(nullptr), nullptr));
    if (!row.label) return false;
    ::SendMessageW(row.label.get(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    Place(row.label.get(), labelRect);
    ::ShowWindow(row.label.get(), SW_SHOW);

    row.edit = std::make_unique<CKVTEdit>();
    const RECT formatting = fw::CEdit::FormattingRectOf(editTemplate);
    if (!row.edit->Create(StyleOf(editTemplate), ExStyleOf(editTemplate), editRect, page,
                          IDC_MESSAGE_EDIT_FIRST + index)) {
        return false;
    }
    HWND edit = row.edit->GetSafeHwnd();
    ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    Place(edit, editRect);
    row.edit->SetFormattingRect(formatting);
    ::ShowWindow(edit, SW_SHOW);
    row.edit->forwardWheel = 1;
    row.edit->SetText(index < static_cast<int>(texts_.size()) ? texts_[index] : std::wstring());
    rows_.push_back(std::move(row));
    return true;
}

void CSetMessagesSubDlg::ResetToDefaults() {
    texts_.clear();
    for (int index = 0; index < kTerminalMessageCount; ++index) {
        texts_.emplace_back(TerminalMessageDefault(static_cast<TerminalMessage>(index)));
    }
    for (const Row& row : rows_) row.edit->SetText(texts_[row.index]);
}

void CSetMessagesSubDlg::ReadRows() {
    texts_.clear();
    for (const Row& row : rows_) texts_.push_back(row.edit->GetText());
}

void CSetMessagesSubDlg::OnSetFocus() const {
    if (rows_.empty()) return;
    const auto had = [this](const Row& row) { return row.index == focusedRow_; };
    const auto last = std::find_if(rows_.begin(), rows_.end(), had);
    ::SetFocus((last != rows_.end() ? *last : rows_.front()).edit->GetSafeHwnd());
}

// A multi-line edit in a dialog passes Escape on to its parent as a close, which ends the
// page with Cancel: the page is part of the editor and never ends alone, so OK and Cancel
// (Escape included) are the editor's own.
void CSetMessagesSubDlg::OnOK() { ::PostMessageW(::GetParent(GetSafeHwnd()), WM_COMMAND, IDOK, 0); }
void CSetMessagesSubDlg::OnCancel() { ::PostMessageW(::GetParent(GetSafeHwnd()), WM_COMMAND, IDCANCEL, 0); }

void CSetMessagesSubDlg::OnVScroll(int code, int trackPosition) {
    if (const auto position = scroll_.ForScrollCode(code, trackPosition)) {
        fw::ScrollContentsTo(GetSafeHwnd(), scroll_, *position);
    }
}

void CSetMessagesSubDlg::OnMouseWheel(int delta) {
    if (const auto position = scroll_.ForWheel(delta)) fw::ScrollContentsTo(GetSafeHwnd(), scroll_, *position);
}
