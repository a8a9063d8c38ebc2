#pragma once
// Choosing how the terminal runs from its command line and the single-copy name.
#include <string>

enum class RunMode { Runtime, Setup };

// Switches are case-sensitive substrings anywhere in the argument text (no tokenising).
bool HasSwitch(const std::wstring& arguments, const wchar_t* name);

// The word after a switch ("/updatefailed 2" gives "2"); empty when the switch is missing.
std::wstring SwitchValue(const std::wstring& arguments, const wchar_t* name);

// "/setup" selects setup mode unless "/install" is given and the settings file exists.
RunMode ChooseRunMode(const std::wstring& arguments, bool settingsFileExists);

// The argument part of a command line: everything after the program path.
std::wstring ArgumentsOf(const std::wstring& commandLine);

// "EBRODEX-<guid>" + "-<domain>-<user>" when the user's name can be read: one copy per account.
std::wstring BuildInstanceName();
