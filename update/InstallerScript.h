#pragma once
// The installer script "\autoinstall.cmd" that Restarter runs once the terminal has
// ended: it runs the installer silently into the terminal's own folder, starts the
// terminal again when the installer failed, waits a second and deletes every
// "autoinstall.*" below the work folder, itself included.
//
// cmd.exe reads a batch file in the console's code page (the OEM code page unless
// changed), so the script is written in that code page; a path it cannot spell exactly
// makes no script rather than one naming a wrong path. Values go into a batch file
// unquoted or quoted, so each is checked for the characters that would change what the
// script does.
#include <optional>
#include <string>

// "filename" of an update description: a plain file name that is safe inside quotes in
// a script (no path separators, quotes, & | < > ^ % ! or control characters), names a
// file rather than a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9 with any extension) and
// does not end in a dot or a space. The terminal and the publishing tool share this rule.
bool IsPlainInstallerName(const std::wstring& name);
// A folder that stands inside quotes in the script (no " % ^).
bool IsSafeQuotedFolder(const std::wstring& folder);
// A folder that stands unquoted after "del /s" (none of space , ; = & | < > ^ % and no
// control characters, so it stays one path to cmd).
bool IsSafeUnquotedFolder(const std::wstring& folder);

// A folder that stands unquoted after "/D=" at the end of the installer's command line
// and quoted after "start" (no " % ^ & | < > ! or control characters; spaces are fine).
bool IsSafeInstallFolder(const std::wstring& folder);

// The script text in the console's code page, or nothing when a value is unsafe or
// cannot be spelled in that code page. It runs the installer (a copy in the work folder)
// silently into the program folder, starts the terminal again from there with
// "/updatefailed <exit code>" when the installer failed or could not start, and cleans the
// work folder of every "autoinstall.*".
std::optional<std::string> InstallerScript(const std::wstring& installer, const std::wstring& language,
                                           const std::wstring& workFolder, const std::wstring& programFolder);

// The text in the given code page with no character replaced by a look-alike or a
// default; nothing when a character cannot be spelled there.
std::optional<std::string> ToCodePageExactly(const std::wstring& text, unsigned codePage);
// The code page cmd.exe reads a batch file in on this system.
unsigned ScriptCodePage();

// Writes the script to folder + "\autoinstall.cmd" (created or truncated, exclusive);
// true only when the whole script was written.
bool WriteInstallerScript(const std::string& script, const std::wstring& scriptFolder);
// Starts Restarter hidden from programFolder with "/exec <script> /proc <our ID>".
bool StartRestarter(const std::wstring& programFolder, const std::wstring& scriptFolder);
