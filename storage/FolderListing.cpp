#include "storage/FolderListing.h"

#include "framework/Handles.h"

#include <cwchar>

namespace {

bool IsDotEntry(const wchar_t* name) { return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0; }

}  // namespace

size_t ForEachEntry(const std::wstring& pattern, const FolderVisitor& visit) {
    WIN32_FIND_DATAW entry{};
    fw::UniqueFind find(::FindFirstFileW(pattern.c_str(), &entry));
    if (!find) return 0;
    size_t visited = 0;
    do {
        if (IsDotEntry(entry.cFileName)) continue;
        ++visited;
        if (!visit(entry)) break;
    } while (::FindNextFileW(find.get(), &entry));
    return visited;
}

bool HasEntries(const std::wstring& pattern) {
    return ForEachEntry(pattern, [](const WIN32_FIND_DATAW&) { return false; }) > 0;
}
