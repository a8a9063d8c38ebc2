#include "setup/CKVTEdit.h"

#include <commctrl.h>
#include <windowsx.h>

CKVTEdit::CKVTEdit() : backBrush_(::CreateSolidBrush(RGB(255, 255, 255))) {
    OnReflect(WM_CTLCOLOREDIT, [this](WPARAM dc, LPARAM) { return OnControlColour(reinterpret_cast<HDC>(dc)); });
    OnReflect(WM_CTLCOLORSTATIC, [this](WPARAM dc, LPARAM) { return OnControlColour(reinterpret_cast<HDC>(dc)); });
    OnMessage(WM_KEYDOWN, [this](WPARAM key, LPARAM flags) { return OnKeyDown(key, flags); });
    OnMessage(WM_CHAR, [this](WPARAM, LPARAM) { return OnChar(); });
    OnMessage(WM_KEYUP, [this](WPARAM, LPARAM) {
        swallowingKey_ = false;
        return Default();
    });
    OnMessage(WM_CREATE, [this](WPARAM, LPARAM) { return OnCreate(); });
    OnMessage(WM_MOUSEMOVE, [this](WPARAM keys, LPARAM position) { return OnMouseMove(keys, position); });
    OnMessage(WM_MOUSEWHEEL, [this](WPARAM keys, LPARAM position) { return OnMouseWheel(keys, position); });
    OnMessage(WM_KILLFOCUS, [this](WPARAM, LPARAM) { return OnKillFocus(); });
    OnMessage(WM_NCPAINT, [this](WPARAM, LPARAM) { return OnNcPaint(); });
}

// The window goes before the brush it may still be asked for.
CKVTEdit::~CKVTEdit() {
    DestroyWindow();
    font_ = nullptr;
}

LRESULT CKVTEdit::OnControlColour(HDC dc) const {
    ::SetBkColor(dc, backColour);
    ::SetTextColor(dc, textColour);
    return reinterpret_cast<LRESULT>(backBrush_.get());
}

LRESULT CKVTEdit::OnKeyDown(WPARAM key, LPARAM flags) {
    NMKEY notice{};
    notice.hdr.hwndFrom = GetSafeHwnd();
    notice.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(GetSafeHwnd()));
    notice.hdr.code = static_cast<UINT>(NM_KEYDOWN);
    notice.nVKey = static_cast<UINT>(key);
    notice.uFlags = HIWORD(flags);
    const LRESULT answer =
        ::SendMessageW(::GetParent(GetSafeHwnd()), WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
    swallowingKey_ = answer != 0;
    return swallowingKey_ ? 0 : Default();
}

LRESULT CKVTEdit::OnChar() { return swallowingKey_ ? 0 : Default(); }

LRESULT CKVTEdit::OnCreate() {
    const LRESULT result = Default();
    if (result == -1) return result;
    font_ = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    ::SendMessageW(GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    return result;
}

LRESULT CKVTEdit::OnMouseMove(WPARAM keys, LPARAM position) {
    const LRESULT result = Default();
    if (forwardMouseMove) {
        POINT point{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
        HWND parent = ::GetParent(GetSafeHwnd());
        ::MapWindowPoints(GetSafeHwnd(), parent, &point, 1);
        ::SendMessageW(parent, WM_MOUSEMOVE, keys, MAKELPARAM(point.x, point.y));
    }
    return result;
}

LRESULT CKVTEdit::OnMouseWheel(WPARAM keysAndDelta, LPARAM position) const {
    if (forwardWheel) ::SendMessageW(::GetParent(GetSafeHwnd()), WM_MOUSEWHEEL, keysAndDelta, position);
    return 0;
}

LRESULT CKVTEdit::OnKillFocus() {
    const LRESULT result = Default();
    ::SendMessageW(::GetParent(GetSafeHwnd()), WM_KILLFOCUS, 0, 0);
    return result;
}

// No frame of the system's: at most a black line along the bottom edge.
LRESULT CKVTEdit::OnNcPaint() const {
    if (bottomLine != 1) return 0;
    RECT window{};
    ::GetWindowRect(GetSafeHwnd(), &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    const fw::ScopedGetDc dc(GetSafeHwnd(), true);
    const fw::UniquePen pen(::CreatePen(PS_SOLID, kBottomLineWidth, RGB(0, 0, 0)));
    const fw::ScopedSelect selected(dc.get(), pen.get());
    ::MoveToEx(dc.get(), 0, height, nullptr);
    ::LineTo(dc.get(), width, height);
    return 0;
}
