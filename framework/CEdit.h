#pragma once
// An edit control as a window object: created by the program or bound to one that a
// dialog template created.
#include "framework/CWnd.h"

#include <string>

namespace fw {

class CEdit : public CWnd {
public:
    ~CEdit() override { DestroyWindow(); }

    bool Create(DWORD style, DWORD exStyle, const RECT& rect, HWND parent, UINT id) {
        return CreateEx(exStyle, L"EDIT", L"", style | WS_CHILD, rect, parent, id);
    }

    std::wstring GetText() const;
    void SetText(const std::wstring& text) const { ::SetWindowTextW(GetSafeHwnd(), text.c_str()); }
    // The formatting rectangle of a multi-line edit (EM_GETRECT / EM_SETRECT).
    static RECT FormattingRectOf(HWND edit);
    void SetFormattingRect(const RECT& rect) const;
};

}  // namespace fw
