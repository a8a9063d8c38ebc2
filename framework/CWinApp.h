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

    static HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }
};

// Registers the standard and common control classes (list view, progress, ...).
bool InitCommonControls();

}  // namespace fw
