#pragma once
// The program's folders, resolved once at start and read by everyone afterwards.
// Full paths without a trailing backslash; empty until PrepareFolders has run.
#include <string>

extern std::wstring ModuleFolder;  // folder of the running program file
extern std::wstring DataFolder;    // program data + "\Korvath" + "\" + application name
extern std::wstring TempFolder;    // temporary path + "\Korvath" + "\" + application name

// Fills the folder values and creates the folders; the application's temporary folder
// starts empty. Reports nothing: a folder that cannot be made is met later as missing files.
void PrepareFolders(const std::wstring& appName);
