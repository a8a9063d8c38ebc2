#pragma once
// Drives the dialogs of a program under test from the test process as an administrator at
// the keyboard and mouse would: finds a dialog by its caption, types into edits, clicks
// buttons, check boxes and radio buttons by ID (the control gets BM_CLICK and sends the
// notification a real click sends), and reads profile files back in plain text.
#include "tests/support/TestProcess.h"

#include <string>
#include <utility>

namespace testing_support {

class DialogDriver {
public:
    explicit DialogDriver(const TestProcess& process) : process_(process) {}

    // The process's visible dialog whose caption begins with the text.
    HWND WaitForDialog(const std::wstring& captionStart, DWORD timeoutMs) const;
    // The dialog's first child dialog (a page placed inside it).
    static HWND PageOf(HWND dialog);

    // Sets the edit's text as typing would; returns once the program has handled the
    // change notification.
    static bool Type(HWND dialog, int id, const std::wstring& text);
    // A click that the program has handled when this returns; false for a missing or
    // disabled control (a user could not click it).
    static bool Click(HWND dialog, int id);
    // A click on a button that opens a modal window: posted, so the test goes on while
    // the window is open.
    static bool ClickLater(HWND dialog, int id);
    static bool IsChecked(HWND dialog, int id);
    static bool IsEnabled(HWND dialog, int id);
    // The control's text (up to 4095 characters); empty when it is missing or its program
    // does not answer.
    static std::wstring Text(HWND dialog, int id);

    // Keyboard and mouse input as the system queues it: posted to the window that has the
    // focus in the dialog's thread (or the window under the pointer), and handled by the
    // program's own message loop, dialog manager included. Nothing here waits for the
    // program: a test waits for what the input should bring about.
    static HWND Focus(HWND dialog);
    // A key pressed and released (WM_KEYDOWN, WM_KEYUP). The program's loop translates the
    // key press into its character, which it queues behind whatever was posted meanwhile:
    // a test waits for the key's effect before it types on.
    static bool PressKey(HWND dialog, UINT virtualKey);
    // Characters typed at the caret of the focused control.
    static bool TypeChars(HWND dialog, const std::wstring& text);
    // One wheel message of the delta, at the focused window, the pointer on its centre.
    static bool TurnWheel(HWND dialog, int delta);
    // A left click on the middle of the control's left edge area (the caret goes there).
    static bool ClickInto(HWND control);
    // What the window's vertical scroll bar sends for a click or drag on it.
    static bool UseScrollBar(HWND window, int code, int trackPosition = 0);
    // An edit's selection as start and end character positions.
    static std::pair<DWORD, DWORD> Selection(HWND edit);

private:
    const TestProcess& process_;
};

// A key of a profile file (either form), or "<missing>".
std::wstring ProfileValue(const std::wstring& path, const std::wstring& key);
// True when the profile file is stored in the scrambled form.
bool IsScrambledProfile(const std::wstring& path);

}  // namespace testing_support
