#pragma once
// The application object: start routine, exit routine, and the process's entry into them.
#include "framework/Win32.h"

namespace fw {

class CWinApp {
public:
    CWinApp() = default;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    virtual ~CWinApp() = default;

    // Start: runs the program's work (usually one modal dialog); false skips nothing but says so.
    virtual bool InitInstance() = 0;
    // Exit: releases what the start acquired; its value is the process's exit code.
    virtual int ExitInstance() { return 0; }

    // The start routine and then the exit routine.
    int Run() {
        InitInstance();
        return ExitInstance();
    }
};

// Registers the common control classes of the given ICC_ set (by default the standard
// classes and the list view, progress and other Windows 95 classes).
bool InitCommonControls(DWORD classes = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES);

}  // namespace fw
