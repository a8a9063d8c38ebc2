#include "framework/Controls.h"

#include <uxtheme.h>

#include <vector>

namespace fw {

std::wstring GetWindowTextString(HWND wnd) {
    const int length = ::GetWindowTextLengthW(wnd);
    if (length <= 0) return {};
    std::vector<wchar_t> buffer(length + 1);
    const int copied = ::GetWindowTextW(wnd, buffer.data(), length + 1);
    return std::wstring(buffer.data(), copied > 0 ? copied : 0);
}

std::wstring GetItemText(HWND dialog, int id) { return GetWindowTextString(::GetDlgItem(dialog, id)); }

void SetItemText(HWND dialog, int id, const std::wstring& text) { ::SetDlgItemTextW(dialog, id, text.c_str()); }

bool IsItemChecked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void SetItemChecked(HWND dialog, int id, bool checked) {
    ::CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void EnableItem(HWND dialog, int id, bool enabled) { ::EnableWindow(::GetDlgItem(dialog, id), enabled); }

RECT GetItemRect(HWND dialog, int id) {
    RECT rect{};
    if (::GetWindowRect(::GetDlgItem(dialog, id), &rect)) {
        ::MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
    }
    return rect;
}

void CListViewCtrl::SetExtendedStyle(DWORD style) const { ListView_SetExtendedListViewStyleEx(wnd_, style, style); }

void CListViewCtrl::SetExplorerTheme() const { ::SetWindowTheme(wnd_, L"Explorer", nullptr); }

int CListViewCtrl::InsertColumn(int index, const std::wstring& title, int width, int format) const {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<wchar_t*>(title.c_str());
    column.iSubItem = index;
    return ListView_InsertColumn(wnd_, index, &column);
}

int CListViewCtrl::InsertItem(int index, const std::wstring& text, LPARAM data) const {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    item.lParam = data;
    return static_cast<int>(::SendMessageW(wnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

bool CListViewCtrl::SetItemText(int item, int subItem, const std::wstring& text) const {
    LVITEMW lv{};
    lv.iSubItem = subItem;
    lv.pszText = const_cast<wchar_t*>(text.c_str());
    return ::SendMessageW(wnd_, LVM_SETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv)) != 0;
}

std::wstring CListViewCtrl::GetItemText(int item, int subItem) const {
    std::vector<wchar_t> buffer(1024);
    LVITEMW lv{};
    lv.iSubItem = subItem;
    lv.pszText = buffer.data();
    lv.cchTextMax = static_cast<int>(buffer.size());
    const auto length = ::SendMessageW(wnd_, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv));
    return std::wstring(buffer.data(), static_cast<size_t>(length));
}

LPARAM CListViewCtrl::GetItemData(int item) const {
    LVITEMW lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = item;
    return ListView_GetItem(wnd_, &lv) ? lv.lParam : 0;
}

bool CListViewCtrl::SetItemData(int item, LPARAM data) const {
    LVITEMW lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = item;
    lv.lParam = data;
    return ListView_SetItem(wnd_, &lv) != FALSE;
}

bool CListViewCtrl::DeleteItem(int item) const { return ListView_DeleteItem(wnd_, item) != FALSE; }
bool CListViewCtrl::DeleteAllItems() const { return ListView_DeleteAllItems(wnd_) != FALSE; }
int CListViewCtrl::GetItemCount() const { return ListView_GetItemCount(wnd_); }
int CListViewCtrl::GetSelectedIndex() const { return ListView_GetNextItem(wnd_, -1, LVNI_SELECTED); }

void CListViewCtrl::SelectItem(int item) const {
    ListView_SetItemState(wnd_, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(wnd_, item, FALSE);
}

}  // namespace fw
