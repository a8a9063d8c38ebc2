#pragma once
// Records owned by the items of a list view: each item's data points to one record,
// which the list frees when the item is deleted (LVN_DELETEITEM). A record is handed
// over at insertion and taken back only by detaching it.
#include "framework/Controls.h"

#include <commctrl.h>

#include <memory>
#include <string>

template <typename T>
struct OwnedListItems {
    // Inserts an item that owns the record; a record the list refused is freed here.
    static int Insert(const fw::CListViewCtrl& list, int index, const std::wstring& text, std::unique_ptr<T> record) {
        const int item = list.InsertItem(index, text, reinterpret_cast<LPARAM>(record.get()));
        if (item >= 0) record.release();  // NOLINT(bugprone-unused-return-value): the list owns it now
        return item;
    }

    // The record of an item, still owned by the list; nullptr when none is set.
    static T* Get(const fw::CListViewCtrl& list, int item) { return reinterpret_cast<T*>(list.GetItemData(item)); }

    // Takes the record back: the item's data is cleared, so deleting it frees nothing.
    static std::unique_ptr<T> Detach(const fw::CListViewCtrl& list, int item) {
        T* record = Get(list, item);
        if (!record || !list.SetItemData(item, 0)) return nullptr;
        return std::unique_ptr<T>(record);
    }

    // The LVN_DELETEITEM handler's part: frees the deleted item's record.
    static void FreeDeleted(const NMHDR* header) {
        const auto* notice = reinterpret_cast<const NMLISTVIEW*>(header);
        std::unique_ptr<T> record(reinterpret_cast<T*>(notice->lParam));
    }
};
