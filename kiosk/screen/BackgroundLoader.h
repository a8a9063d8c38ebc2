#pragma once
// The background loader: collects the paths of the background pictures off the window
// thread. The configured folder wins (any file in it is tried, picture or not); only
// when it gives nothing are the built-in pictures used. The list is sorted by ordinal
// comparison of the UTF-16 paths.
#include <atomic>
#include <string>
#include <vector>

namespace screen {

// ModuleFolder + "\gfx\*.jpg".
std::wstring BuiltInBackgroundsPattern(const std::wstring& moduleFolder);

// Fills pending (the configured folder's files are appended to what it holds); checks
// stop before each folder entry and ends early, with what it has, once stop is set.
void LoadBackgroundList(const std::wstring& builtInPattern, const std::wstring& backgroundsPath,
                        std::vector<std::wstring>& pending, const std::atomic<bool>& stop);

}  // namespace screen
