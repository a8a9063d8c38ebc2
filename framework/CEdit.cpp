#include "framework/CEdit.h"

#include "framework/Controls.h"

namespace fw {

std::wstring CEdit::GetText() const { return GetWindowTextString(GetSafeHwnd()); }

RECT CEdit::FormattingRectOf(HWND edit) {
    RECT rect{};
    ::SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
    return rect;
}

void CEdit::SetFormattingRect(const RECT& rect) const {
    ::SendMessageW(GetSafeHwnd(), EM_SETRECT, 0, reinterpret_cast<LPARAM>(&rect));
}

}  // namespace fw
