#pragma once
// Listing a folder: every entry that matches a pattern (folder + "\" + wildcard), the
// "." and ".." entries left out, in the order the file system gives them.
#include "framework/Win32.h"

#include <functional>
#include <string>

using FolderVisitor = std::function<bool(const WIN32_FIND_DATAW& entry)>;

// Calls visit for each entry until it returns false; returns how many entries it was
// given (0 when nothing matched or the folder could not be read).
size_t ForEachEntry(const std::wstring& pattern, const FolderVisitor& visit);

// At least one entry matches.
bool HasEntries(const std::wstring& pattern);

inline bool IsFolderEntry(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
