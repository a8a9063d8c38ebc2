#pragma once
// The installer script "\autoinstall.cmd" that Restarter runs once the terminal has
// ended: it runs the installer silently, waits a second and deletes every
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
// a script (no path separators, quotes, & | < > ^ % ! or control characters).
bool IsPlainInstallerName(const std::wstring& name);
// A folder that stands inside quotes in the script (no " % ^).
bool IsSafeQuotedFolder(const std::wstring& folder);
// A folder that stands unquoted after "del /s" (none of space , ; = & | < > ^ % and no
// control characters, so it stays one path to cmd).
bool IsSafeUnquotedFolder(const std::wstring& folder);

// The script text in the console's code page, or nothing when a value is unsafe or
// cannot be spelled in that code page.
// Network folder road: runs updateFolder + "\" + fileName and cleans workFolder.
std::optional<std::string> NetworkRoadScript(const std::wstring& updateFolder, const std::wstring& fileName,
                                             const std::wstring& language, const std::wstring& workFolder);
// Internet road: runs downloadFolder + "\autoinstall.exe" and cleans downloadFolder.
std::optional<std::string> InternetRoadScript(const std::wstring& downloadFolder, const std::wstring& language);

// The text in the given code page with no character replaced by a look-alike or a
// default; nothing when a character cannot be spelled there.
std::optional<std::string> ToCodePageExactly(const std::wstring& text, unsigned codePage);
// The code page cmd.exe reads a batch file in on this system.
unsigned ScriptCodePage();

// Writes the script to folder + "\autoinstall.cmd" (created or truncated, exclusive) and
// starts Restarter hidden from programFolder with "/exec <script> /proc <our ID>"; true
// only when the whole script was written and Restarter started.
bool LaunchInstallerScript(const std::string& script, const std::wstring& scriptFolder,
                           const std::wstring& programFolder);
