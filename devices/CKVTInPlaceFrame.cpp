#include "devices/CKVTInPlaceFrame.h"

HRESULT CKVTInPlaceFrame::QueryInterface(REFIID iid, void** out) {
    IUnknown* found = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
        found = static_cast<IOleInPlaceFrame*>(this);
    return Answer(found, out);
}

HRESULT CKVTInPlaceFrame::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = frameWindow_;
    return S_OK;
}

HRESULT CKVTInPlaceFrame::SetBorderSpace(LPCBORDERWIDTHS widths) {
    // No space is ever given, so only "none needed" can be agreed to.
    if (!widths) return S_OK;
    const bool none = widths->left == 0 && widths->top == 0 && widths->right == 0 && widths->bottom == 0;
    return none ? S_OK : INPLACE_E_NOTOOLSPACE;
}
