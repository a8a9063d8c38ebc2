#pragma once
// Shell file operations and path helpers shared by the whole terminal.
#include "framework/Win32.h"

#include <string>

// Shell operations, without any user interface. Results: 0 on success, otherwise the
// shell's (or the file system's) error code. `from` may hold wildcards where noted.
int DeletePath(const std::wstring& path);                        // permanently; wildcards allowed
int CopyPath(const std::wstring& from, const std::wstring& to);  // wildcards allowed in `from`
int RenamePath(const std::wstring& from, const std::wstring& to);

bool PathExists(const std::wstring& path);
std::wstring FileNameOf(const std::wstring& path);
std::wstring ParentFolderOf(const std::wstring& path);
std::wstring ReplaceExtension(const std::wstring& path, const std::wstring& ext);

// The shell's folder picker; empty when cancelled or when the choice has no file-system path.
std::wstring BrowseForFolder(const std::wstring& title, HWND owner);
