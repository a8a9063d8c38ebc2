#pragma once
// The maker's edit box: a standard edit control that paints its own colours, draws an
// optional thick bottom line instead of a frame, tells its parent about key presses (which
// the parent may swallow), focus loss, mouse moves and wheel turns, and always uses the
// default GUI font. The wheel never scrolls the edit itself.
#include "framework/CEdit.h"
#include "framework/Handles.h"

class CKVTEdit : public fw::CEdit {
public:
    CKVTEdit();
    ~CKVTEdit() override;

    // Plain settings for its owner to set; the edit reads them as it draws and handles input.
    // NOLINTBEGIN(cppcoreguidelines-non-private-member-variables-in-classes)
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF backColour = RGB(255, 255, 255);
    int forwardMouseMove = 0;
    int forwardWheel = 0;
    int bottomLine = 0;
    // NOLINTEND(cppcoreguidelines-non-private-member-variables-in-classes)

    static constexpr int kBottomLineWidth = 4;

private:
    LRESULT OnControlColour(HDC dc) const;
    LRESULT OnKeyDown(WPARAM key, LPARAM flags);
    LRESULT OnChar();
    LRESULT OnCreate();
    LRESULT OnMouseMove(WPARAM keys, LPARAM position);
    LRESULT OnMouseWheel(WPARAM keysAndDelta, LPARAM position) const;
    LRESULT OnKillFocus();
    LRESULT OnNcPaint() const;

    fw::UniqueBrush backBrush_;
    HFONT font_ = nullptr;  // a stock object: never deleted
    // A key the parent swallowed also keeps the characters it produces out of the text.
    bool swallowingKey_ = false;
};
