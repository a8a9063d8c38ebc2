#pragma once
// A dialog from a template resource, run modally or created modeless. The object is
// bound before the window's first message, so a dialog may handle WM_CREATE too.
#include "framework/CWnd.h"

namespace fw {

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId) : templateId_(templateId) {
        // A derived class binds IDOK / IDCANCEL itself to replace these defaults.
        OnCommand(IDOK, [this] { OnOK(); });
        OnCommand(IDCANCEL, [this] { OnCancel(); });
    }

    // Runs the modal loop; returns the value given to EndDialog, or -1 when it failed.
    INT_PTR DoModal(HWND parent = nullptr);
    // Creates the dialog modeless (a visible template shows at once).
    bool Create(HWND parent = nullptr) { return CreateFromTemplate(MAKEINTRESOURCEW(templateId_), parent); }
    bool CreateFromTemplate(const wchar_t* templateName, HWND parent);
    // Creates the dialog as a page inside parent (a child template, DS_CONTROL so the
    // keyboard moves through its controls), placed on the rectangle in parent's client
    // coordinates, after insertAfter in the tab order (nullptr: last), and shown.
    bool CreatePage(HWND parent, const RECT& place, HWND insertAfter = nullptr);
    void EndDialog(INT_PTR result);

    UINT TemplateId() const { return templateId_; }
    bool IsModal() const { return modal_; }

    // While set, the window refuses to be shown or activated (a modal loop shows its
    // dialog on first idle whatever the template says).
    void KeepHidden(bool hidden) { keepHidden_ = hidden; }

protected:
    // WM_INITDIALOG; return TRUE to let the system set the focus.
    virtual BOOL OnInitDialog() { return TRUE; }
    // IDOK / IDCANCEL when the message map has no binding for them.
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    UINT templateId_;
    bool modal_ = false;
    bool keepHidden_ = false;
};

}  // namespace fw
