#pragma once
// Helpers for the standard controls of a dialog: edits, buttons, list views.
#include "framework/Win32.h"

#include <string>

namespace fw {

std::wstring GetWindowTextString(HWND wnd);
std::wstring GetItemText(HWND dialog, int id);
void SetItemText(HWND dialog, int id, const std::wstring& text);
bool IsItemChecked(HWND dialog, int id);
void SetItemChecked(HWND dialog, int id, bool checked);
void EnableItem(HWND dialog, int id, bool enabled);
// The control's window rectangle in the dialog's client coordinates.
RECT GetItemRect(HWND dialog, int id);

// Thin wrapper over a list-view control's messages; the control is owned by its dialog.
class CListViewCtrl {
public:
    CListViewCtrl() = default;
    explicit CListViewCtrl(HWND wnd) : wnd_(wnd) {}
    void Attach(HWND wnd) { wnd_ = wnd; }
    HWND GetSafeHwnd() const { return wnd_; }

    void SetExtendedStyle(DWORD style) const;
    // The "Explorer" visual style (needs Common Controls 6 from the manifest).
    void SetExplorerTheme() const;
    int InsertColumn(int index, const std::wstring& title, int width, int format = LVCFMT_LEFT) const;
    int InsertItem(int index, const std::wstring& text, LPARAM data) const;
    bool SetItemText(int item, int subItem, const std::wstring& text) const;
    std::wstring GetItemText(int item, int subItem) const;
    LPARAM GetItemData(int item) const;
    bool SetItemData(int item, LPARAM data) const;
    bool DeleteItem(int item) const;
    bool DeleteAllItems() const;
    int GetItemCount() const;
    int GetSelectedIndex() const;
    void SelectItem(int item) const;

private:
    HWND wnd_ = nullptr;
};

}  // namespace fw
