#include "kiosk/screen/BackgroundLoader.h"

#include "storage/FolderListing.h"

#include <algorithm>

namespace screen {

namespace {

// Every plain file matching pattern, with its full path, into list.
void ListFiles(const std::wstring& pattern, std::vector<std::wstring>& list, const std::atomic<bool>& stop) {
    if (stop.load()) return;
    const size_t slash = pattern.find_last_of(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : pattern.substr(0, slash + 1);
    ForEachEntry(pattern, [&](const WIN32_FIND_DATAW& entry) {
        if (stop.load()) return false;
        if (!IsFolderEntry(entry)) list.push_back(folder + entry.cFileName);
        return true;
    });
}

}  // namespace

std::wstring BuiltInBackgroundsPattern(const std::wstring& moduleFolder) { return moduleFolder + L"\\gfx\\*.jpg"; }

void LoadBackgroundList(const std::wstring& builtInPattern, const std::wstring& backgroundsPath,
                        std::vector<std::wstring>& pending, const std::atomic<bool>& stop) {
    std::vector<std::wstring> builtIn;
    ListFiles(builtInPattern, builtIn, stop);
    if (!backgroundsPath.empty()) ListFiles(backgroundsPath + L"\\*.*", pending, stop);
    if (pending.empty()) pending = std::move(builtIn);
    // wchar_t is 16 bits here: this is the ordinal order of the UTF-16 code units.
    std::sort(pending.begin(), pending.end());
}

}  // namespace screen
