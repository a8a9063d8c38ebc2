#include "framework/CDialog.h"

#include "framework/EscapedException.h"

namespace fw {

INT_PTR CDialog::DoModal(HWND parent) {
    modal_ = true;
    HookNextCreation();
    const INT_PTR result = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), parent,
                                             &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    UnhookCreation();
    modal_ = false;
    return result;
}

bool CDialog::CreateFromTemplate(const wchar_t* templateName, HWND parent) {
    modal_ = false;
    HookNextCreation();
    HWND hwnd = ::CreateDialogParamW(::GetModuleHandleW(nullptr), templateName, parent, &CDialog::DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    UnhookCreation();
    return hwnd != nullptr;
}

bool CDialog::CreatePage(HWND parent, const RECT& place, HWND insertAfter) {
    if (!CreateFromTemplate(MAKEINTRESOURCEW(templateId_), parent)) return false;
    ::SetWindowPos(GetSafeHwnd(), insertAfter ? insertAfter : HWND_BOTTOM, place.left, place.top,
                   place.right - place.left, place.bottom - place.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    return true;
}

void CDialog::EndDialog(INT_PTR result) {
    if (!IsWindow()) return;
    ::EndDialog(GetSafeHwnd(), result);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
    // Every other message reaches the object through its subclass procedure first.
    if (msg != WM_INITDIALOG) return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    if (!dialog || dialog->GetSafeHwnd() != hwnd) return TRUE;
    try {
        return dialog->OnInitDialog();
    } catch (...) {
        EndOnEscapedException();
    }
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_WINDOWPOSCHANGING && keepHidden_) {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        pos->flags &= ~SWP_SHOWWINDOW;
        pos->flags |= SWP_NOACTIVATE;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
}

}  // namespace fw
